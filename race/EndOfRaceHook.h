#pragma once
// The hook through which the race ends. The position tracker does not end the race itself: it
// calls the scene's end-of-race hook, which the race's ad component implements (it may show an
// advertisement first). The ad layer sits above the race layer, so the tracker knows the hook
// only through this interface.

namespace racer {

class EndOfRaceHook {
public:
    virtual ~EndOfRaceHook() = default;
    /// Called once, in the frame step in which the player finishes the last lap (after the race
    /// controller's raceCompleted is set). Must end the race with RaceController::EndRace().
    virtual void EndRaceAd() = 0;
};

}  // namespace racer
