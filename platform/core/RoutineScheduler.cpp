#include "platform/core/RoutineScheduler.h"

#include <cassert>

#include "platform/core/Component.h"
#include "platform/core/Time.h"

namespace racer {

void RoutineWait::await_suspend(RoutineHandle h) noexcept {
    auto& p = h.promise();
    const Time& t = p.scheduler->Clock();
    p.wait = kind;
    p.pending = std::move(pending);
    p.condition = std::move(condition);
    switch (kind) {
        case WaitKind::GameSeconds: p.wake = t.GameTime() + seconds; break;
        case WaitKind::RealSeconds: p.wake = t.RealTime() + seconds; break;
        default: p.wake = 0.0; break;
    }
    p.afterStamp = kind == WaitKind::NextFixedStep ? t.FixedStepCount() : t.FrameCount();
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineId RoutineScheduler::Start(Component& owner, Routine routine) {
    RoutineHandle h = routine.Release();
    if (!h) return 0;
    h.promise().scheduler = this;
    const RoutineId id = nextId++;
    records.push_back(Record{h, &owner, id, false, false});
    ++live;
    ++owner.routineCount;
    const std::size_t index = records.size() - 1;
    Resume(index);
    const bool waiting = static_cast<bool>(records[index].handle);
    Compact();
    return waiting ? id : 0;
}

void RoutineScheduler::Resume(std::size_t index) {
    records[index].running = true;
    const RoutineHandle h = records[index].handle;
    ++passDepth;  // no compaction while a routine runs: indices must stay put
    h.resume();   // may start or stop other routines: re-read the record by index afterwards
    --passDepth;
    Record& r = records[index];
    r.running = false;
    if (r.stopRequested || h.done()) Finish(index);
}

void RoutineScheduler::Finish(std::size_t index) {
    Record& r = records[index];
    if (!r.handle) return;
    if (r.running) {  // a routine stopping itself: destroy once it has suspended
        r.stopRequested = true;
        return;
    }
    r.handle.destroy();
    r.handle = {};
    --r.owner->routineCount;
    --live;
}

void RoutineScheduler::Stop(RoutineId id) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].id == id && records[i].handle) Finish(i);
    Compact();
}

void RoutineScheduler::StopAll(const Component& owner) {
    if (owner.routineCount == 0) return;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].owner == &owner && records[i].handle) Finish(i);
    Compact();
}

void RoutineScheduler::StopEverything() {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].handle) Finish(i);
    Compact();
}

bool RoutineScheduler::Ready(const Routine::promise_type& p, WaitKind pass) const {
    switch (p.wait) {
        case WaitKind::NextFixedStep:
            return pass == WaitKind::NextFixedStep && time.FixedStepCount() > p.afterStamp;
        case WaitKind::EndOfFrame:
            return pass == WaitKind::EndOfFrame;
        case WaitKind::NextFrame:
            return pass == WaitKind::NextFrame && time.FrameCount() > p.afterStamp;
        case WaitKind::GameSeconds:
            return pass == WaitKind::NextFrame && time.FrameCount() > p.afterStamp &&
                   time.GameTime() >= p.wake;
        case WaitKind::RealSeconds:
            return pass == WaitKind::NextFrame && time.FrameCount() > p.afterStamp &&
                   time.RealTime() >= p.wake;
        case WaitKind::Pending:
            return pass == WaitKind::NextFrame && time.FrameCount() > p.afterStamp &&
                   (!p.pending || p.pending->IsDone());
        case WaitKind::Condition:
            return pass == WaitKind::NextFrame && time.FrameCount() > p.afterStamp &&
                   (!p.condition || p.condition());
        case WaitKind::None:
            return false;
    }
    return false;
}

void RoutineScheduler::Pass(WaitKind pass) {
    ++passDepth;
    // Routines started during the pass were already run up to their first wait; they are
    // appended and, by their stamps, wait for the next pass of their kind.
    const std::size_t count = records.size();
    for (std::size_t i = 0; i < count; ++i) {
        Record& r = records[i];
        if (!r.handle || r.running) continue;
        if (!Ready(r.handle.promise(), pass)) continue;
        Resume(i);
    }
    --passDepth;
    Compact();
}

void RoutineScheduler::Compact() {
    if (passDepth > 0) return;
    if (live == records.size()) return;
    std::size_t w = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].handle) records[w++] = records[i];
    records.resize(w);
}

void RoutineScheduler::RunFixedStepPass() { Pass(WaitKind::NextFixedStep); }
void RoutineScheduler::RunFramePass() { Pass(WaitKind::NextFrame); }
void RoutineScheduler::RunEndOfFramePass() { Pass(WaitKind::EndOfFrame); }

}  // namespace racer
