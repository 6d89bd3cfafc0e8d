#include "platform/ads/AudienceNetwork.h"

namespace racer {

void AudienceNetworkInterstitialAd::Raise(Callback which, std::string error) {
    if (!AnyoneListens()) return;  // its object's scene has gone
    auto self = shared_from_this();
    // The callback as installed now; the queue keeps the interstitial alive until it has run.
    std::function<void()> run;
    switch (which) {
        case Callback::Loaded: if (interstitialAdDidLoad) run = interstitialAdDidLoad; break;
        case Callback::Impression: if (interstitialAdWillLogImpression) run = interstitialAdWillLogImpression; break;
        case Callback::Clicked: if (interstitialAdDidClick) run = interstitialAdDidClick; break;
        case Callback::Closed: if (interstitialAdDidClose) run = interstitialAdDidClose; break;
        case Callback::Failed:
            if (interstitialAdDidFailWithError)
                run = [f = interstitialAdDidFailWithError, error = std::move(error)] { f(error); };
            break;
    }
    if (!run) return;
    auto task = [self, run = std::move(run)] { run(); };
    if (registered) queue.Post(owner, std::move(task));
    else queue.Post(std::move(task));
}

}  // namespace racer
