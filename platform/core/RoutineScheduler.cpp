#include "platform/core/RoutineScheduler.h"

#include <cassert>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RACER_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define RACER_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define RACER_POISON(p, n) ((void)(p), (void)(n))
#define RACER_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "platform/core/Component.h"
#include "platform/core/Time.h"

namespace racer {

namespace {

// Routine frames by size class (multiples of kFrameGrain up to kLargestPooled); a freed frame
// waits in its class's list for the next routine of that size. Per thread, as frames are made
// and freed on the thread that runs the scene; what a thread kept is freed when it ends.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kLargestPooled = 4096;
constexpr std::size_t kFrameClasses = kLargestPooled / kFrameGrain;

struct FreeFrame {
    FreeFrame* next;
};

struct FramePool {
    FreeFrame* lists[kFrameClasses] = {};
    ~FramePool() {
        for (FreeFrame*& head : lists) {
            while (head) {
                RACER_UNPOISON(head, sizeof(FreeFrame));
                FreeFrame* next = head->next;
                ::operator delete(static_cast<void*>(head));
                head = next;
            }
        }
    }
};

thread_local FramePool framePool;

std::size_t FrameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain - 1; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (size == 0 || size > kLargestPooled) return ::operator new(size);
    const std::size_t c = FrameClass(size);
    if (FreeFrame* frame = framePool.lists[c]) {
        RACER_UNPOISON(frame, (c + 1) * kFrameGrain);
        framePool.lists[c] = frame->next;
        return frame;
    }
    return ::operator new((c + 1) * kFrameGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    if (size == 0 || size > kLargestPooled) {
        ::operator delete(frame);
        return;
    }
    const std::size_t c = FrameClass(size);
    auto* free = static_cast<FreeFrame*>(frame);
    free->next = framePool.lists[c];
    framePool.lists[c] = free;
    // A resumed dead routine still shows in a sanitizer build: everything but the link is off
    // limits until the block is handed out again.
    RACER_POISON(reinterpret_cast<char*>(frame) + sizeof(FreeFrame), (c + 1) * kFrameGrain - sizeof(FreeFrame));
}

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
