#pragma once
// Runs the routines of one scene at the points of the frame loop that their waits name.
#include <cstddef>
#include <vector>

#include "platform/core/Routine.h"

namespace racer {

class Time;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the first part now; keeps the routine if it waits. Returns its id, 0 if it ended.
    RoutineId Start(Component& owner, Routine routine);
    void Stop(RoutineId id);
    /// Stops every routine the component owns.
    void StopAll(const Component& owner);
    void StopEverything();

    // Passes of the frame loop.
    void RunFixedStepPass();
    void RunFramePass();
    void RunEndOfFramePass();

    std::size_t Count() const { return live; }
    const Time& Clock() const { return time; }

private:
    struct Record {
        RoutineHandle handle;
        Component* owner;
        RoutineId id;
        bool running;
        bool stopRequested;
    };
    void Resume(std::size_t index);
    void Finish(std::size_t index);
    bool Ready(const Routine::promise_type& p, WaitKind pass) const;
    void Pass(WaitKind pass);
    void Compact();

    const Time& time;
    std::vector<Record> records;  // dead entries have a null handle until compacted
    std::size_t live = 0;
    RoutineId nextId = 1;
    int passDepth = 0;
};

}  // namespace racer
