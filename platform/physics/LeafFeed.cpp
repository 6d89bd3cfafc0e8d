/*
 * One thread queues items under a lock while a worker swaps the queue out whole and runs the
 * insert callback unlocked. Closing still drains what is queued, and the join then makes the
 * worker's results and exception readable without the lock.
 */
#include "platform/physics/LeafFeed.h"

#include <system_error>
#include <utility>

namespace racer {

LeafFeed::LeafFeed(Insert insertLeaf) : insert(std::move(insertLeaf)) {
    try {
        worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: Started() says so and the tree inserts in place.
    }
}

LeafFeed::~LeafFeed() {
    if (!worker.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock);
        closing = true;
    }
    wake.notify_one();
    worker.join();
}

void LeafFeed::Push(const Item& item) {
    bool wakeWorker;
    {
        std::lock_guard<std::mutex> hold(lock);
        incoming.push_back(item);
        // Clearing the flag here avoids repeat notifications: if item 64 wakes the worker, item 65
        // pushed before it runs sends none.
        wakeWorker = sleeping && incoming.size() >= kWakeBatch;
        if (wakeWorker) sleeping = false;
    }
    if (wakeWorker) wake.notify_one();
}

std::vector<LeafFeed::Item> LeafFeed::Finish() {
    {
        std::lock_guard<std::mutex> hold(lock);
        closing = true;
    }
    wake.notify_one();
    // Throws if the thread never started or was already joined, so call this once.
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return std::move(inserted);
}

void LeafFeed::Run() {
    std::vector<Item> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            // A spurious wake-up with 3 items waiting simply takes them early.
            while (incoming.empty() && !closing) {
                sleeping = true;
                wake.wait(hold);
                sleeping = false;
            }
            if (incoming.empty()) return;  // closing, and everything was inserted
            // The queue gets the emptied batch back, so its capacity is reused.
            batch.swap(incoming);
        }
        if (failure) {
            batch.clear();  // after a failed insert the tree is not to be trusted: only drain
            continue;
        }
        try {
            for (Item& item : batch) {
                item.leaf = insert(item);
                inserted.push_back(item);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        batch.clear();
    }
}

}  // namespace racer
