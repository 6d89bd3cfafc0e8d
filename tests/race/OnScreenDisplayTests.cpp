/*
 * Checks what the on-screen display shows from the countdown to the end panel. The tests step the
 * race scene frame by frame and compare label texts, widget groups and sounds with the state of
 * the race and game controllers. The countdown and its digits run on scaled time at 1.75, while
 * the race and lap clocks count real seconds, so frame counts convert differently for the two. One
 * test runs a drawn and a headless race side by side, because the headless display makes its
 * per-frame texts only when they are read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/RigidBody.h"
#include "state/SavedStateKeys.h"
#include "tests/race/RaceSceneFixture.h"

namespace racer {
namespace {

using test::RaceOptions;
using test::RaceSceneFixture;

// What the countdown showed and played, frame by frame.
struct CountdownLog {
    // A label text together with the game time of the frame in which it was first seen.
    struct Change {
        std::string text;
        float gameTime;
    };
    std::vector<Change> texts;        // every change of the countdown label
    std::vector<std::string> sounds;  // clip of every playback started
    // Id of the playback seen at the last call; 0 stands for no playback.
    std::uint32_t lastPlay = 0;

    // Has to be called after each frame of interest, since a text or sound that comes and goes
    // between two calls is not recorded. Playbacks are told apart by their id and not by the clip,
    // because the three digits use the same clip and would otherwise count as one sound.
    void Observe(const RaceSceneFixture& r) {
        const float t = r.f.engine.Time().GameTime();
        // The first call records the label even when it is blank, which is why the expected order
        // starts with an empty text.
        if (texts.empty() || texts.back().text != r.countDown->text) texts.push_back({r.countDown->text, t});
        const std::uint32_t id = r.sounds->PlayId();
        if (id != 0 && id != lastPlay) sounds.push_back(r.sounds->clip);
        lastPlay = id;
    }
    // Gives the first entry with this text, or nullptr if it was not shown. The pointer leads into
    // texts, so a later Observe() that adds an entry can invalidate it.
    const Change* Find(const std::string& text) const {
        for (const Change& c : texts)
            if (c.text == text) return &c;
        return nullptr;
    }
};

TEST(HudCountdown, DigitsFromFiveSecondsAndGoAtEightOfScaledTimeEachWithItsSound) {
    RaceSceneFixture r;
    r.Begin();
    CountdownLog log;
    // At 1.75 the "GO!" at 8 scaled seconds comes after about 4.6 real seconds and its clearing at
    // 9 after about 5.1, so 480 frames cover both.
    for (int i = 0; i < 60 * 8; ++i) {  // 8 s of real time: well past "GO!" and its clearing
        r.Run(1);
        log.Observe(r);
    }

    // Scaled time runs at 1.75 from the second frame; each tolerance is one frame of it.
    const float frame = 1.75f / 60.0f + 1e-4f;
    ASSERT_NE(log.Find("3"), nullptr);
    ASSERT_NE(log.Find("2"), nullptr);
    ASSERT_NE(log.Find("1"), nullptr);
    ASSERT_NE(log.Find("GO!"), nullptr);
    // The digit is the time left on the countdown from 8: at game time 5 there are 3 seconds left,
    // hence "3".
    EXPECT_NEAR(log.Find("3")->gameTime, 5.0f, frame);
    EXPECT_NEAR(log.Find("2")->gameTime, 6.0f, frame);
    EXPECT_NEAR(log.Find("1")->gameTime, 7.0f, frame);
    EXPECT_NEAR(log.Find("GO!")->gameTime, 8.0f, frame);
    // About 2.9 s of real time before "3".
    ASSERT_EQ(log.texts.front().text, "");
    const std::vector<std::string> order = {"", "3", "2", "1", "GO!", ""};
    ASSERT_EQ(log.texts.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(log.texts[i].text, order[i]);
    EXPECT_NEAR(log.texts.back().gameTime - log.Find("GO!")->gameTime, 1.0f, frame);  // cleared 1 s later

    EXPECT_EQ(log.sounds, (std::vector<std::string>{"CountdownBeep", "CountdownBeep", "CountdownBeep", "StartBeep"}));
    EXPECT_TRUE(r.hud->raceStarted);
    // "GO!" and the release of the cars come within a frame of each other.
    EXPECT_TRUE(r.carController->controlsEnabled);
}

TEST(HudCountdown, AFrameThatJumpsFromAboveThreeToBelowTwoShowsTwoWithItsSound) {
    RaceSceneFixture r;
    r.Begin();
    CountdownLog log;
    // Stops just above 3, before the first digit. A frame takes only about 0.03 off the countdown,
    // so the first value below 3.3 is still well over 3.
    ASSERT_TRUE(r.RunUntil([&] { return r.game->startRaceCountDown < 3.3f; }));
    log.Observe(r);
    r.game->startRaceCountDown = 1.9f;  // a long hitch: the countdown lands on 1.9 - one frame
    r.Run(1);
    log.Observe(r);

    EXPECT_EQ(r.countDown->text, "2");
    EXPECT_EQ(log.Find("3"), nullptr);
    // Two digits became due in one frame, yet a single beep is expected: the skipped "3" is
    // neither shown nor heard afterwards.
    EXPECT_EQ(log.sounds, (std::vector<std::string>{"CountdownBeep"}));
    EXPECT_TRUE(r.hud->soundPlaying);
}

TEST(HudCountdown, PauseFreezesTheCountdownAndResumingContinuesIt) {
    RaceSceneFixture r;
    r.Begin();
    // Between 3 and 2, so a digit is on the label when the pause begins and the test can see that
    // it stays.
    ASSERT_TRUE(r.RunUntil([&] { return r.game->startRaceCountDown < 2.5f; }));
    r.game->Pause();
    r.Run(1);
    EXPECT_TRUE(r.pauseMenu->OwnActive());
    EXPECT_TRUE(r.pauseBG->OwnActive());
    EXPECT_EQ(r.f.engine.Time().TimeScale(), 0.0f);
    r.Run(1);  // the first frame at time scale 0
    const float frozen = r.game->startRaceCountDown;
    const std::string shown = r.countDown->text;
    // Ten seconds of frames, longer than the whole countdown, so a countdown still running on real
    // time would reach its end here.
    r.Run(600);
    EXPECT_EQ(r.game->startRaceCountDown, frozen);
    EXPECT_EQ(r.countDown->text, shown);
    EXPECT_FALSE(r.carController->controlsEnabled);

    r.game->Pause();
    r.Run(1);
    EXPECT_FALSE(r.pauseMenu->OwnActive());
    EXPECT_FLOAT_EQ(r.f.engine.Time().TimeScale(), 1.75f);
    ASSERT_TRUE(r.RunUntil([&] { return r.countDown->text == "GO!"; }));
    // Allows two frames, because the display and the release of the cars can reach the end of the
    // countdown a frame apart.
    EXPECT_TRUE(r.RunUntil([&] { return r.carController->controlsEnabled; }, 2));
}

TEST(HudStart, ChosenControlSetIsShownAndTheOtherHidden) {
    // Only 0 selects the wheel. The 7 is no known choice and has to end up with the arrows, like
    // 1.
    for (int controls : {0, 1, 7}) {
        RaceSceneFixture r;
        r.f.store.SetInt(kControlsSelected, controls);
        r.Begin();
        r.Run(1);
        const bool wheel = controls == 0;
        EXPECT_EQ(r.wheelControl->OwnActive(), wheel) << controls;
        EXPECT_EQ(r.arrowControl->OwnActive(), !wheel) << controls;
        // The display and the game controller have to hold the same group: one hides it at the end
        // of the race, the other locks and unlocks it for pause and release.
        WidgetGroup* used = (wheel ? r.wheelControl : r.arrowControl)->GetComponent<WidgetGroup>();
        EXPECT_EQ(r.hud->controlsGroup, used);
        EXPECT_EQ(r.game->controlButtons, used);
        EXPECT_EQ(used->alpha, 1.0f);
    }
}

TEST(HudStart, FirstFrameShowsSpeedZeroLapZeroLastPlaceAndAClosedPanel) {
    RaceSceneFixture r(RaceOptions{.laps = 5, .opponentsPerRoad = 2});
    r.Begin();
    r.Run(1);
    EXPECT_EQ(r.speed->text, "0");
    EXPECT_EQ(r.lapDisplay->text, "Lap: 0/5");
    // Two opponents and the player make three cars, and the player is shown last before the race
    // has sorted the places. The colour tag is part of the label text.
    EXPECT_EQ(r.position->text, "<color=#FFD900>Pos:</color> 3/3");
    EXPECT_EQ(r.countDown->text, "");
    EXPECT_EQ(r.endRaceGroup->alpha, 0.0f);
    EXPECT_FALSE(r.endRaceGroup->interactable);
    EXPECT_FALSE(r.panelBG->IsEnabled());
    EXPECT_EQ(r.raceComplete->text, "");
    EXPECT_EQ(r.newCredits->text, "");
}

TEST(HudSpeed, SpeedometerRunsFromGoAndShows27Point8MetresPerSecondAs250) {
    RaceSceneFixture r(RaceOptions{.carBody = true});
    r.Begin();
    r.Run(1);
    auto* body = r.car->GetComponent<RigidBody>();
    ASSERT_NE(body, nullptr);
    body->SetVelocity(Vec3(0.0f, 0.0f, 27.8f));
    r.Run(10);
    EXPECT_EQ(r.speed->text, "0") << "the speedometer starts at GO!";
    ASSERT_TRUE(r.RunUntil([&] { return r.hud->raceStarted; }));
    // Set again because the car has been through the rest of the countdown since the first time
    // and may have lost its speed.
    body->SetVelocity(Vec3(0.0f, 0.0f, 27.8f));
    r.Run(1);
    // The shown value is nine times the speed in metres per second: 27.8 * 9 = 250.2, displayed as
    // 250.
    EXPECT_EQ(r.speed->text, "250");
    // The length of the vector counts and not its direction: the root of 9 + 16 is 5, and 5 * 9 =
    // 45, without a minus sign.
    body->SetVelocity(Vec3(-3.0f, 0.0f, -4.0f));  // 5 m/s backwards: 45
    r.Run(1);
    EXPECT_EQ(r.speed->text, "45");
}

TEST(HudClocks, ClockLabelsFollowTheRaceAndTheBestLapChangesAfterTheSecondCrossing) {
    RaceSceneFixture r;
    r.Begin();
    r.RunCountdown();
    r.Cross(r.startTrigger);
    EXPECT_EQ(r.bestLapTime->text, "00:00:00");  // the first crossing closes no lap
    r.Run(150);  // 2.5 s of real time
    const std::string joined = r.race->raceMinutes + ":" + r.race->raceSeconds + ":" + r.race->raceMiliseconds;
    EXPECT_EQ(r.raceTime->text, joined);
    EXPECT_EQ(r.lapTime->text, r.race->lapMinutes + ":" + r.race->lapSeconds + ":" + r.race->lapMiliseconds);
    // rfind with start 0 tests for a prefix. The hundredths are left open, since they depend on
    // the frame in which the crossing was noticed.
    EXPECT_EQ(r.raceTime->text.rfind("00:02:", 0), 0u) << r.raceTime->text;  // two real seconds

    r.Cross(r.startTrigger);
    EXPECT_EQ(r.bestLapTime->text,
              r.race->bestLapMinutes + ":" + r.race->bestLapSeconds + ":" + r.race->bestLapMiliseconds);
    EXPECT_NE(r.bestLapTime->text, "00:00:00");
}

// The same race twice in lockstep, one drawn and one headless: the headless HUD makes its
// per-frame texts only when they are read, and they read as the drawn one's.
TEST(HudWhileNothingDraws, PerFrameLabelsAreMadeWhenReadAndReadAsDrawnOnes) {
    RaceSceneFixture drawn(RaceOptions{.carBody = true});
    RaceSceneFixture idle(RaceOptions{.carBody = true});
    idle.f.engine.SetDraws(false);
    // Sends each step to both fixtures in turn, so they go through the same number of frames and
    // their clocks agree to the hundredth.
    auto both = [&](auto&& step) {
        step(drawn);
        step(idle);
    };
    both([](RaceSceneFixture& r) { r.Begin(); });
    both([](RaceSceneFixture& r) { r.RunCountdown(); });
    both([](RaceSceneFixture& r) { r.Cross(r.startTrigger); });
    both([](RaceSceneFixture& r) {
        r.car->GetComponent<RigidBody>()->SetVelocity(Vec3(0.0f, 0.0f, 27.8f));
        r.Run(150);
    });
    auto pairs = [&] {
        return std::vector<std::pair<Label*, Label*>>{{drawn.speed, idle.speed},
                                                      {drawn.lapDisplay, idle.lapDisplay},
                                                      {drawn.position, idle.position},
                                                      {drawn.raceTime, idle.raceTime},
                                                      {drawn.lapTime, idle.lapTime}};
    };
    // Reads the stored string directly and has to come before the loop below, where Text() makes
    // the pending texts.
    EXPECT_NE(idle.raceTime->text, drawn.raceTime->text) << "not made in every frame";
    for (auto [shown, lazy] : pairs()) EXPECT_EQ(lazy->Text(), shown->text);
    EXPECT_EQ(drawn.speed->text, "250");

    // The countdown and the end panel are not per-frame texts: written as they happen.
    both([](RaceSceneFixture& r) { r.Cross(r.startTrigger); });
    // Compares the stored strings without Text(): the crossing itself has written them, even in
    // the headless race.
    EXPECT_EQ(idle.lapDisplay->text, drawn.lapDisplay->text);
    EXPECT_EQ(idle.bestLapTime->text, drawn.bestLapTime->text);

    // Hidden, the HUD leaves its labels with the texts of that moment and writes them no more.
    both([](RaceSceneFixture& r) { r.Run(20); });
    // Going inactive writes the pending texts a last time and withdraws the display as their
    // writer, so the stored strings can be compared directly afterwards.
    idle.hud->Object().SetActive(false);
    EXPECT_EQ(idle.raceTime->Writer(), nullptr);
    EXPECT_EQ(idle.raceTime->text, drawn.raceTime->text);
}

// The number of cars includes the player, so the fixture gets one opponent fewer.
struct PanelCase {
    int position;
    int cars;
    bool nextRace;
};

class HudEndPanel : public ::testing::TestWithParam<PanelCase> {};

TEST_P(HudEndPanel, OpensWithCreditsLinesAndNextRaceOnlyForThePodium) {
    const PanelCase c = GetParam();
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = c.cars - 1});
    r.f.store.SetInt(kCreditsTotal, 1200);
    r.Begin();
    r.Run(1);
    // Written after the last frame and followed directly by EndRace(), so the chosen place is the
    // one that the bonus and the button are based on.
    r.check->position = c.position;
    r.race->raceTime = 42.0f;
    r.race->EndRace();

    EXPECT_EQ(r.endRaceGroup->alpha, 1.0f);
    EXPECT_TRUE(r.endRaceGroup->interactable);
    EXPECT_TRUE(r.panelBG->IsEnabled());
    EXPECT_EQ(r.hud->controlsGroup->alpha, 0.0f);
    EXPECT_FALSE(r.hud->controlsGroup->interactable);
    EXPECT_EQ(r.nextRaceButton->interactable, c.nextRace);
    EXPECT_EQ(r.creditsTitle->text, "total credits");
    EXPECT_EQ(r.currentCredits->text, "1200 cr");
    EXPECT_EQ(r.raceBonus->text, std::to_string(3000 / c.position) + " cr");
    // Third place, for example, ends at 1200 + 1000 = 2200 credits and fourth at 1200 + 750 =
    // 1950.
    EXPECT_EQ(r.newCredits->text, std::to_string(1200 + 3000 / c.position) + " cr");
    EXPECT_EQ(r.raceComplete->text, "well done!");  // for every place
}

// Third and fourth lie on either side of the limit for the next race; first and last are the ends
// of the range.
INSTANTIATE_TEST_SUITE_P(Cases, HudEndPanel,
                         ::testing::Values(PanelCase{1, 6, true}, PanelCase{3, 6, true}, PanelCase{4, 6, false},
                                           PanelCase{6, 6, false}));

TEST(HudEndPanel, FirstRaceOnTheCircuitUsesTheNewRecordFormLaterRacesTheRaceTimeForm) {
    // A first race: no stored record.
    {
        RaceSceneFixture r;
        r.Begin();
        r.RunCountdown();
        r.Cross(r.startTrigger);
        r.Run(90);
        // Lowered after the first crossing has started lap 1, so the next crossing closes the last
        // lap and ends the race.
        r.race->laps = 1;
        r.Cross(r.startTrigger);
        ASSERT_TRUE(r.race->raceCompleted);
        const std::string joined = r.race->raceMinutes + ":" + r.race->raceSeconds + ":" + r.race->raceMiliseconds;
        EXPECT_EQ(r.newRecord->text, "New Record!: " + joined);
        EXPECT_EQ(r.raceTime->text, joined);
        EXPECT_EQ(r.bestRaceTime->text, joined);
        EXPECT_EQ(r.raceComplete->text, "well done!");
    }
    // A slower race than the stored one.
    {
        RaceSceneFixture r;
        // Above one second on purpose: a stored race time of 1 s or less counts as no record, and
        // the race would then get the "New Record!" line.
        r.f.store.SetFloat(BestRaceTimeKey(1), 1.5f);
        r.Begin();
        r.RunCountdown();
        r.race->laps = 1;
        r.Cross(r.startTrigger);
        r.Run(150);  // 2.5 s: slower than the stored 1.5 s
        r.Cross(r.startTrigger);
        ASSERT_TRUE(r.race->raceCompleted);
        const std::string joined = r.race->raceMinutes + ":" + r.race->raceSeconds + ":" + r.race->raceMiliseconds;
        EXPECT_EQ(r.newRecord->text, "Race Time: " + joined);
        EXPECT_EQ(r.bestRaceTime->text, "00:01:50");
        EXPECT_EQ(r.raceComplete->text, "well done!");
    }
}

}  // namespace
}  // namespace racer
