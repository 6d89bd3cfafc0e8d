#pragma once
// Work handed to the main thread by other threads (network completions, ad network events,
// background scene preparation). Any thread posts; the engine runs what was posted at one fixed
// point of the frame (see Engine::RunFrame). This is the one place of the engine with a lock:
// everything else runs on the main thread.
//
// A handler may outlive what it was posted for (a response arriving after its scene is gone).
// Post it with an owner's lifetime (Scene::Lifetime(), or any shared_ptr the poster keeps): the
// handler is dropped unrun once the owner has gone. The check is made on the main thread just
// before the handler would run, so nothing can go between the check and the run.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace racer {

class MainThreadQueue {
public:
    using Handler = std::function<void()>;
    /// What a handler depends on; expired means the handler is dropped.
    using Lifetime = std::weak_ptr<const void>;

    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    /// Any thread. Runs at the next run point of the main thread.
    void Post(Handler handler);
    /// Any thread. Runs at the next run point unless the owner has gone by then.
    void Post(Lifetime owner, Handler handler);

    /// Main thread: runs, in posting order, what was posted before the call; handlers posted
    /// while these run wait for the next call (a handler re-posting itself cannot stall the
    /// frame). Returns how many ran.
    std::size_t RunPending();
    /// Handlers waiting (any thread; a snapshot).
    std::size_t PendingCount() const;

private:
    struct Entry {
        Handler handler;
        Lifetime owner;
        bool owned = false;
    };
    mutable std::mutex mutex;
    std::vector<Entry> posted;   // guarded by mutex
    std::vector<Entry> running;  // main thread only; kept to reuse its storage
};

}  // namespace racer
