#pragma once
// Set-up work of one physics world done on worker threads. Internal to the physics layer.
//
// A circuit's big meshes each need Bullet's tree and our triangle grid, milliseconds of work
// that nothing reads before the first step, the first ray or the first trigger test, while the
// main thread still has the barriers, the cars and the rest of the scene to set up. A job's
// `work` runs on a thread of its own and builds only data of its own from inputs that nobody
// changes until the job is finished; its `done` part, which hands the result over, runs on the
// world's thread in Finish, after the thread was joined. The same data is built as it would
// be in place, so results cannot depend on the threads' speed.
//
// The world calls Finish before anything reads what a job builds (PhysicsWorld::FinishSetup);
// destruction joins whatever is still running. No thread is detached, none outlives its world,
// and a world that never makes a big mesh starts none. Where no thread can be started, the job
// runs at once on the calling thread.
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/SetupCrew.h"

namespace racer {

class SetupJobs {
public:
    /// `crew` must outlive the jobs.
    explicit SetupJobs(SetupCrew& crew) : crew(crew) {}
    ~SetupJobs();
    SetupJobs(const SetupJobs&) = delete;
    SetupJobs& operator=(const SetupJobs&) = delete;

    /// Starts `work` on a hand of the crew, or runs it and `done` at once when `worthAThread`
    /// is false (small work costs less than a thread) or the crew has no thread to give (one
    /// core, or a limit on threads).
    void Start(std::function<void()> work, std::function<void()> done, bool worthAThread = true);
    /// Waits for every started job (doing here those no hand has taken yet), then runs their
    /// `done` parts in the order they were started. An exception thrown by a job's work comes
    /// out here, after all of them have run.
    void Finish();
    /// Jobs started and not yet finished.
    bool Pending() const { return !jobs.empty(); }

private:
    struct Job {
        SetupCrew::Ticket task;
        std::function<void()> done;
    };
    SetupCrew& crew;
    std::vector<Job> jobs;
};

}  // namespace racer
