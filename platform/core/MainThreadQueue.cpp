#include "platform/core/MainThreadQueue.h"

#include <utility>

namespace racer {

void MainThreadQueue::Post(Handler handler) {
    if (!handler) return;
    std::lock_guard lock(mutex);
    posted.push_back(Entry{std::move(handler), {}, false});
}

void MainThreadQueue::Post(Lifetime owner, Handler handler) {
    if (!handler) return;
    std::lock_guard lock(mutex);
    posted.push_back(Entry{std::move(handler), std::move(owner), true});
}

std::size_t MainThreadQueue::RunPending() {
    {
        std::lock_guard lock(mutex);
        if (posted.empty()) return 0;
        running.swap(posted);
    }
    std::size_t ran = 0;
    for (Entry& e : running) {
        // An owned handler whose owner has gone is dropped; a lock() would keep the owner alive
        // during the run, but owners live on the main thread, so expired() is enough here.
        if (e.owned && e.owner.expired()) continue;
        e.handler();
        ++ran;
    }
    running.clear();
    return ran;
}

std::size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(mutex);
    return posted.size();
}

}  // namespace racer
