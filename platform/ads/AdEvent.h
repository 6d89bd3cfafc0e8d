#pragma once
// How the ad networks' events reach the game: a handler is subscribed together with the
// component that owns it, and raising an event hands every handler to the engine's main-thread
// queue. So a handler never runs inside the call that caused its event (a load that fails at
// once, a show), it runs at the start of a frame on the main thread, and it is dropped unrun if
// its component's scene has ended by then (a screen left while its request was out).
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Scene.h"

namespace racer {

/// One event of an interstitial: handlers taking the sender and the event's arguments.
template <typename Sender, typename Args>
class AdEvent {
public:
    using Handler = std::function<void(Sender& sender, const Args& args)>;

    /// Adds a handler that lives as long as `owner`'s scene.
    void Subscribe(const Component& owner, Handler handler) {
        handlers.push_back(Entry{owner.Scene().Lifetime(), std::move(handler)});
    }
    /// Adds a handler that lives as long as `owner` (tests, platform code).
    void Subscribe(MainThreadQueue::Lifetime owner, Handler handler) {
        handlers.push_back(Entry{std::move(owner), std::move(handler)});
    }
    /// True while some handler's owner is still there to hear the event.
    bool HasLiveHandler() const {
        for (const Entry& e : handlers)
            if (!e.owner.expired()) return true;
        return false;
    }
    /// Queues every live handler with a copy of the arguments; `sender` stays alive until they
    /// have run or been dropped.
    void Raise(MainThreadQueue& queue, const std::shared_ptr<Sender>& sender, const Args& args) const {
        for (const Entry& e : handlers) {
            if (e.owner.expired()) continue;
            queue.Post(e.owner, [sender, args, handler = e.handler] { handler(*sender, args); });
        }
    }

private:
    struct Entry {
        MainThreadQueue::Lifetime owner;
        Handler handler;
    };
    std::vector<Entry> handlers;
};

}  // namespace racer
