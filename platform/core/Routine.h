#pragma once
// Timed routines: C++20 coroutines started by a component. A routine's first part runs at once;
// each co_await names what it waits for. A routine ends with its object's deactivation, its
// component's StopRoutine or its scene.
//
//   Routine CountDown() {
//       co_await WaitSeconds(0.6f);      // game time: stops while the time scale is 0
//       co_await WaitRealSeconds(1.0f);  // real time: goes on during a pause
//       co_await NextFrame();
//   }
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace racer {

class Component;
class RoutineScheduler;

using RoutineId = std::uint64_t;

enum class WaitKind : std::uint8_t {
    None,          // runnable now (only while starting)
    GameSeconds,   // until game time >= wake
    RealSeconds,   // until real time >= wake
    NextFrame,     // next frame's routine pass
    NextFixedStep, // next fixed step's routine pass
    EndOfFrame,    // this frame's end (after drawing)
    Pending,       // until an engine operation completes (HTTP request, background load)
    Condition,     // until a predicate holds, tested each frame
};

/// Something the engine completes later; a routine can `co_await WaitFor(op)` on it.
class PendingOperation {
public:
    virtual ~PendingOperation() = default;
    /// Polled on the main thread once per frame.
    virtual bool IsDone() const = 0;
};

class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        WaitKind wait = WaitKind::None;
        double wake = 0.0;          // seconds, of the clock the wait names
        long afterStamp = 0;        // frame or step count at suspension
        std::shared_ptr<PendingOperation> pending;
        std::function<bool()> condition;

        // Frames come from a pool of reused blocks, so a routine started in a step (a touch
        // that slows a car for a second) allocates nothing once that size has been used before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }  // routines run inside frame code: no exceptions
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = o.handle;
            o.handle = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }
    /// Hands the coroutine to the scheduler (which then owns it).
    std::coroutine_handle<promise_type> Release() {
        auto h = handle;
        handle = {};
        return h;
    }

private:
    std::coroutine_handle<promise_type> handle;
};

using RoutineHandle = std::coroutine_handle<Routine::promise_type>;

/// The awaiter every wait below builds; the scheduler reads the promise to know when to resume.
struct RoutineWait {
    WaitKind kind;
    double seconds = 0.0;
    std::shared_ptr<PendingOperation> pending;
    std::function<bool()> condition;

    bool await_ready() const noexcept { return false; }
    void await_suspend(RoutineHandle h) noexcept;
    void await_resume() const noexcept {}
};

/// Waits this many seconds of scaled game time (frozen while the time scale is 0).
inline RoutineWait WaitSeconds(float seconds) { return {WaitKind::GameSeconds, seconds, nullptr, nullptr}; }
/// Waits this many seconds of real time.
inline RoutineWait WaitRealSeconds(float seconds) { return {WaitKind::RealSeconds, seconds, nullptr, nullptr}; }
inline RoutineWait NextFrame() { return {WaitKind::NextFrame, 0.0, nullptr, nullptr}; }
inline RoutineWait NextFixedStep() { return {WaitKind::NextFixedStep, 0.0, nullptr, nullptr}; }
inline RoutineWait EndOfFrame() { return {WaitKind::EndOfFrame, 0.0, nullptr, nullptr}; }
/// Waits until the operation reports done (checked once per frame).
inline RoutineWait WaitFor(std::shared_ptr<PendingOperation> op) {
    return {WaitKind::Pending, 0.0, std::move(op), nullptr};
}
/// Waits until the predicate holds (checked once per frame, first on the next frame).
inline RoutineWait WaitUntil(std::function<bool()> condition) {
    return {WaitKind::Condition, 0.0, nullptr, std::move(condition)};
}

}  // namespace racer
