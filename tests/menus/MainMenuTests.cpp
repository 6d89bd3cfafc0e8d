// The main menu's panels, its prop-car reset and the music and sound switches.
#include <gtest/gtest.h>

#include "menus/AudioController.h"
#include "menus/Registration.h"
#include "platform/scene/ComponentRegistry.h"
#include "state/SavedStateKeys.h"
#include "tests/menus/MenuFixture.h"
#include "vehicles/CarPropEngine.h"

namespace racer {
namespace {

using test::EngineFixture;
using test::MenuScene;

// The Play button is a child of the main panel and has no state of its own changed here, so
// whether its click is counted depends on the panel's interactable flag. The click count stays at
// 0 while the options are open and reaches 1 after they close, which shows that a refused click is
// dropped and not kept for later.
TEST(MainMenu, OptionsLockTheMainPanelUntilClosed) {
    MenuScene m(std::vector<test::ShowroomCar>{{0}});
    Button& play = m.scene->CreateObject("Play", &m.mainPanel->Object()).AddComponent<Button>();
    int clicks = 0;
    play.onClickCode = [&clicks] { ++clicks; };
    m.menu->optionsMenu->SetActive(true);  // the scene may have it on; the start hides it
    // Both start values are the opposite of what is expected after the first run, so the two
    // checks below pass only if the menu's start sets them.
    m.mainPanel->interactable = false;
    m.Run(1);
    EXPECT_FALSE(m.menu->optionsMenu->OwnActive());
    EXPECT_TRUE(m.mainPanel->interactable);

    m.menu->OptionsMenuOpen();
    EXPECT_TRUE(m.menu->optionsMenu->OwnActive());
    play.Click();
    EXPECT_EQ(clicks, 0) << "the main panel takes no input while the options are open";
    m.menu->OptionsMenuClose();
    EXPECT_FALSE(m.menu->optionsMenu->OwnActive());
    play.Click();
    EXPECT_EQ(clicks, 1);
}

TEST(MainMenu, PropCarsGoBackToTheirStartEveryThirtyScaledSeconds) {
    MenuScene m(std::vector<test::ShowroomCar>{{0}});
    SceneObject* cars[3];
    // The cars stand at x = 0, 10 and 20, so a reset that mixed up two cars would leave at least
    // one of them 10 units off.
    for (int i = 0; i < 3; ++i) {
        cars[i] = &m.scene->CreateObject("Prop" + std::to_string(i));
        cars[i]->SetPosition(Vec3(10.0f * i, 0.0f, 0.0f));
        cars[i]->SetRotation(QuatFromYaw(30.0f));
    }
    auto& driver = cars[0]->AddComponent<CarPropEngine>();
    driver.SetEnabled(false);  // no wheels here: only its node index matters
    // The cars are placed and handed to the menu before the first Run, because that run activates
    // the scene and the positions held at that moment are the ones expected back.
    m.menu->car1 = cars[0];
    m.menu->car2 = cars[1];
    m.menu->car3 = cars[2];
    m.Run(1);

    // Each comparison adds 0 or 1, and the log is read from its beginning, so the count is
    // cumulative: the expected values go 0, 1, 2, 3.
    auto resets = [&m] {
        int n = 0;
        for (const std::string& line : m.f.log.Lines()) n += line == "Reset!";
        return n;
    };
    // 60 frames a second; the first reset once the timer has fallen below 0, after 30 s.
    for (int i = 0; i < 3; ++i) cars[i]->SetPosition(Vec3(5.0f, 1.0f, 7.0f));
    // Any node other than 0 will do; it makes the 0 expected after the reset a real change.
    driver.currentNode = 4;
    m.Run(29 * 60);
    EXPECT_EQ(resets(), 0);
    // With the single frame at the start this makes 1 + 1740 + 62 = 1803 frames, a little over 30
    // s, so exactly one reset fits.
    m.Run(62);
    EXPECT_EQ(resets(), 1);
    EXPECT_EQ(driver.currentNode, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(glm::distance(cars[i]->Position(), Vec3(10.0f * i, 0.0f, 0.0f)), 0.0f, 1e-4f);
        EXPECT_NEAR(cars[i]->EulerAngles().y, 30.0f, 1e-3f) << "rotation is left as it is";
    }
    m.Run(30 * 60);
    EXPECT_EQ(resets(), 2);
    // Scaled time: at half speed the next reset takes twice as long.
    m.f.engine.MutableTime().SetTimeScale(0.5f);
    // At half speed 1800 frames are only 15 scaled seconds. The 1860 frames that follow add 15.5,
    // which makes 30.5 and brings the third reset.
    m.Run(30 * 60);
    EXPECT_EQ(resets(), 2);
    m.Run(31 * 60);
    EXPECT_EQ(resets(), 3);
}

// Holds a scene with the two audio switches and their containers. Values that the start should
// find in the store must be written before Build, since Build also activates the scene and runs
// its first frame.
struct AudioScene {
    EngineFixture f;
    AudioController* audio = nullptr;
    SceneObject* music = nullptr;
    SceneObject* sounds = nullptr;
    Toggle* musicToggle = nullptr;
    Toggle* soundToggle = nullptr;
    int handlerCalls = 0;

    void Build() {
        auto s = f.NewScene("MainMenu", 2);
        SceneObject& root = s->CreateObject("Menu");
        audio = &root.AddComponent<AudioController>();
        music = &s->CreateObject("MenuMusic");
        sounds = &s->CreateObject("MenuSounds");
        musicToggle = &s->CreateObject("MusicToggle").AddComponent<Toggle>();
        soundToggle = &s->CreateObject("SoundToggle").AddComponent<Toggle>();
        musicToggle->isOn = soundToggle->isOn = true;
        // Bound as the scene binds them: a notifying change would flip the switch back.
        static ComponentRegistry registry;
        // The registry is static, so this registers into the same object again for each Build in
        // the process.
        RegisterMenuComponents(registry);
        musicToggle->onValueChanged = {UiAction{&root, "AudioController", "MusicControl"}};
        soundToggle->onValueChanged = {UiAction{&root, "AudioController", "SoundControl"}};
        audio->musicContainer = music;
        audio->soundContainer = sounds;
        audio->musicToggle = musicToggle;
        audio->soundToggle = soundToggle;
        // Ownership of the scene moves away here. The raw pointers kept in the members stay usable
        // only as long as that scene lives.
        f.Activate(std::move(s));
        f.engine.RunFrames(1);
    }
};

TEST(AudioSwitches, EmptyStoreHasMusicAndSoundsOn) {
    AudioScene a;
    a.Build();
    EXPECT_TRUE(a.music->OwnActive());
    EXPECT_TRUE(a.sounds->OwnActive());
    EXPECT_TRUE(a.musicToggle->isOn);
    EXPECT_TRUE(a.soundToggle->isOn);
    // Being on is the default for an absent key, and starting up must not write that default back.
    EXPECT_FALSE(a.f.store.HasKey(kMusicPlaying));
}

TEST(AudioSwitches, OffIsStoredAndShownOnTheNextVisitWithoutCallingTheHandlers) {
    struct Case {
        const char* name;
        // A pointer to member lets one test body drive either handler.
        void (AudioController::*flip)();
        std::string_view key;
    } cases[] = {{"music", &AudioController::MusicControl, kMusicPlaying},
                 {"sounds", &AudioController::SoundControl, kSoundPlaying}};
    for (const Case& c : cases) {
        AudioScene first;
        first.Build();
        (first.audio->*c.flip)();
        const bool isMusic = c.key == kMusicPlaying;
        EXPECT_FALSE((isMusic ? first.music : first.sounds)->OwnActive()) << c.name;
        // The default of 9 is neither 0 nor 1, so an absent key cannot pass for a stored "off".
        EXPECT_EQ(first.f.store.GetInt(c.key, 9), 0) << c.name;
        (first.audio->*c.flip)();
        EXPECT_TRUE((isMusic ? first.music : first.sounds)->OwnActive()) << c.name;
        EXPECT_EQ(first.f.store.GetInt(c.key, 9), 1) << c.name;

        AudioScene next;
        // Stored before Build, because the start that Build triggers has to find it.
        next.f.store.SetInt(c.key, 0);
        next.Build();
        Toggle* toggle = isMusic ? next.musicToggle : next.soundToggle;
        EXPECT_FALSE(toggle->isOn) << c.name;
        EXPECT_FALSE((isMusic ? next.music : next.sounds)->OwnActive()) << c.name;
        // The other switch has no stored value and stays on, so neither key affects the other's
        // container.
        EXPECT_TRUE((isMusic ? next.sounds : next.music)->OwnActive()) << c.name;
        EXPECT_EQ(isMusic ? next.audio->musicPlaying : next.audio->soundPlaying, 0) << c.name;
        // Had setting isOn during the start notified the bound handler, it would have flipped the
        // stored 0 to 1.
        EXPECT_EQ(next.f.store.GetInt(c.key, 9), 0) << c.name << ": showing it called no handler";
        // The player's click is one call: on again.
        toggle->Click();
        EXPECT_TRUE((isMusic ? next.music : next.sounds)->OwnActive()) << c.name;
        EXPECT_EQ(next.f.store.GetInt(c.key, 9), 1) << c.name;
    }
}

}  // namespace
}  // namespace racer
