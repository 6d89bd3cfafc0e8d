#pragma once
// Set-up work handed, item after item, to a hand of the world's crew (SetupCrew.h) while the
// scene is still being set up. Internal to the physics layer.
//
// A circuit's barriers become active one after another, some nine hundred of them, each made
// into a Bullet object and a leaf of our tree of static solids. Putting the object into Bullet's
// broadphase and the leaf into our tree each walk down a tree that grows along the circuit, about
// as long as everything else a barrier costs; a feed lets a worker do such walks while the
// world's thread goes on with the next barrier. The worker does the items in the order they were
// pushed, one at a time, so what it builds is what doing them in place would have built.
//
// The world's thread pushes items and must not touch what the work changes until Finish has
// returned; Finish waits for the worker (or, if no hand took the feed yet, works the items
// itself) and gives the items back in push order. A feed that cannot have a thread says so
// (Started() is false) and is not to be used.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/SetupCrew.h"

namespace racer {

template <typename Item>
class SetupFeed {
public:
    /// Called on the worker for each item in turn; may fill in the item's results.
    using Work = std::function<void(Item&)>;

    /// Gives the worker's loop to the crew, which must outlive the feed; check Started().
    SetupFeed(SetupCrew& crew, Work work) : crew(crew), work(std::move(work)) {
        std::function<void()> loop = [this] { Run(); };
        worker = crew.Post(loop);  // null: no thread to be had, and the caller works in place
    }
    /// Waits for the worker if Finish was not called (the owner is going: what the worker did
    /// is not handed over).
    ~SetupFeed() {
        if (!worker) return;
        Close();
        crew.Wait(worker);
    }
    SetupFeed(const SetupFeed&) = delete;
    SetupFeed& operator=(const SetupFeed&) = delete;

    /// Whether the worker runs (false: no thread could be had).
    bool Started() const { return worker != nullptr; }
    /// Hands an item to the worker (the world's thread; allocates as the queue grows).
    void Push(const Item& item) {
        bool wakeWorker;
        {
            std::lock_guard<std::mutex> hold(lock);
            incoming.push_back(item);
            wakeWorker = sleeping && incoming.size() >= kWakeBatch;
            if (wakeWorker) sleeping = false;
        }
        if (wakeWorker) wake.notify_one();
    }
    /// Waits until every pushed item was worked and returns the items in push order. Rethrows
    /// what the work threw (the items after it were not worked).
    std::vector<Item> Finish() {
        Close();
        crew.Wait(worker);
        worker = nullptr;
        if (failure) std::rethrow_exception(failure);
        return std::move(worked);
    }

private:
    // The worker sleeps until this many items wait, or until Finish: a wake-up costs the
    // world's thread a system call, a batch costs it nothing.
    static constexpr std::size_t kWakeBatch = 64;

    void Close() {
        {
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
        }
        wake.notify_one();
    }

    void Run() {
        std::vector<Item> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock);
                while (incoming.empty() && !closing) {
                    sleeping = true;
                    wake.wait(hold);
                    sleeping = false;
                }
                if (incoming.empty()) return;  // closing, and everything was worked
                batch.swap(incoming);
            }
            // After a failure what the work builds is not to be trusted: only drain.
            if (!failure) {
                try {
                    for (Item& item : batch) {
                        work(item);
                        worked.push_back(item);
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            batch.clear();
        }
    }

    SetupCrew& crew;
    Work work;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<Item> incoming;   // under lock
    bool closing = false;         // under lock
    bool sleeping = false;        // under lock
    std::vector<Item> worked;     // the worker's until it has returned
    std::exception_ptr failure;   // the worker's until it has returned
    SetupCrew::Ticket worker;     // the loop's task
};

}  // namespace racer
