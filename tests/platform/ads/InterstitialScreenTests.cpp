// The interstitial screen: over the active scene and every widget, input taken, the close
// button after its delay, across a scene change, closed by itself in headless runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ads/InterstitialScreen.h"
#include "platform/net/WebOpener.h"
#include "platform/ui/Widgets.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

// An engine, a recording browser, the screen under test and counters for its callbacks. The member
// order matters: the opener is built from f.log, and on destruction the screen goes first, while
// the opener and the engine still exist.
struct ScreenFixture {
    test::EngineFixture f;
    RecordingOpener opener{f.log};
    std::optional<InterstitialScreen> screen;
    Scene* scene = nullptr;
    int closed = 0, onScreen = 0, touched = 0;

    // The browser is set before the screen is built, which is why the screen is an optional filled
    // in here. With no autoClose value the screen never closes by itself.
    explicit ScreenFixture(std::optional<double> autoClose = std::nullopt) {
        f.engine.SetBrowser(&opener);
        screen.emplace(f.engine, autoClose);
        scene = &f.Activate(f.NewScene("Menu", 2));
        // A button of the scene, under where the advertisement goes.
        scene->CreateObject("Canvas").CreateChild("Pause").AddComponent<Button>();
    }
    // Returns the number that Remove() takes. The callbacks capture this, so the fixture must stay
    // in place while an advertisement waits or shows. The picture takes width * height * 4 bytes,
    // here 4 * 2 * 4 = 32.
    int Show() {
        InterstitialShow show;
        show.network = "AdMob";
        show.picture.width = 4;
        show.picture.height = 2;
        show.picture.rgba.assign(4 * 2 * 4, 200);
        show.clickUrl = "https://127.0.0.1/ads/click";
        show.onClosed = [this] { ++closed; };
        show.onScreen = [this] { ++onScreen; };
        show.onTouched = [this] { ++touched; };
        return screen->Show(std::move(show));
    }
    // Searches the scene that is active now, not the one in `scene`, and gives null until a frame
    // has run after the first Show().
    SceneObject* Cover() const { return f.engine.ActiveScene()->FindObject("Interstitial"); }
    void Run(float seconds) { f.engine.RunFor(seconds); }
};

TEST(InterstitialScreen, CoversTheSceneAboveEveryWidgetAndTakesAllInput) {
    ScreenFixture s;
    // Held down before the cover appears, so the 0 read under it shows blocked input; after the
    // close it reads 1 again without being set anew.
    s.f.engine.Input().SetAxis("Vertical", InputSource::Keyboard, 1.0f);
    s.Show();
    EXPECT_EQ(s.Cover(), nullptr) << "it appears at the start of the next frame";
    s.f.engine.RunFrames(1);
    SceneObject* cover = s.Cover();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->ActiveInHierarchy());
    EXPECT_EQ(s.scene->Roots().back().get(), cover) << "drawn last: over every widget";
    EXPECT_EQ(s.scene->ModalObject(), cover);
    EXPECT_FALSE(s.scene->TakesInput(*s.scene->FindObject("Canvas/Pause")));
    EXPECT_TRUE(s.scene->TakesInput(*s.scene->FindObject("Interstitial/Creative")));
    EXPECT_EQ(s.f.engine.Input().GetAxis("Vertical"), 0.0f) << "a car in a running race coasts";
    EXPECT_NE(s.scene->FindObject("Interstitial/Creative")->GetComponent<Image>()->pixelWidth, 0);

    s.f.engine.RunFrames(1);
    EXPECT_EQ(s.onScreen, 1);
    s.Run(1.0f);
    EXPECT_EQ(s.onScreen, 1) << "reported once";
    EXPECT_FALSE(s.scene->FindObject("Interstitial/Close")->OwnActive()) << "the close button waits";
    // The whole delay is run on top of the second already passed, so the button is due whatever
    // the rounding of frames.
    s.Run(InterstitialScreen::kCloseDelaySeconds);
    SceneObject* close = s.scene->FindObject("Interstitial/Close");
    ASSERT_TRUE(close->OwnActive());
    close->GetComponent<Button>()->Click();
    EXPECT_EQ(s.closed, 1);
    // Closing hides the cover and does not destroy it, so the pointer taken earlier can still be
    // used.
    EXPECT_FALSE(cover->OwnActive());
    EXPECT_EQ(s.scene->ModalObject(), nullptr);
    EXPECT_EQ(s.f.engine.Input().GetAxis("Vertical"), 1.0f);
}

TEST(InterstitialScreen, ATouchOnTheCreativeOpensItsAddressAndTheCoverStays) {
    ScreenFixture s;
    s.Show();
    s.f.engine.RunFrames(2);
    s.scene->FindObject("Interstitial/Creative")->GetComponent<Button>()->Click();
    EXPECT_EQ(s.opener.opened, (std::vector<std::string>{"https://127.0.0.1/ads/click"}));
    EXPECT_EQ(s.touched, 1);
    EXPECT_TRUE(s.Cover()->OwnActive());
    EXPECT_EQ(s.closed, 0);
}

TEST(InterstitialScreen, OutlivesTheSceneThatShowedIt) {
    ScreenFixture s;
    s.Show();
    s.f.engine.RunFrames(2);
    // From here s.scene still points at the first scene, so the checks go through ActiveScene().
    s.f.engine.SetActiveScene(s.f.NewScene("Next", 3));  // the next scene, loaded in the same step
    s.f.engine.RunFrames(1);
    Scene& next = *s.f.engine.ActiveScene();
    ASSERT_NE(next.FindObject("Interstitial"), nullptr);
    EXPECT_TRUE(next.FindObject("Interstitial")->OwnActive());
    EXPECT_EQ(next.ModalObject(), next.FindObject("Interstitial"));
    EXPECT_EQ(s.onScreen, 1) << "the same advertisement, not a new one";
    s.Run(2.0f);
    next.FindObject("Interstitial/Close")->GetComponent<Button>()->Click();
    EXPECT_EQ(s.closed, 1);
}

TEST(InterstitialScreen, OneAtATimeAndRemovedWithoutAClose) {
    ScreenFixture s;
    const int first = s.Show();
    s.Show();
    s.f.engine.RunFrames(2);
    s.screen->Remove(first);  // disposed while on screen
    // Remove() takes the advertisement down without calling onClosed; only a close counts.
    EXPECT_EQ(s.closed, 0);
    EXPECT_FALSE(s.Cover()->OwnActive());
    s.f.engine.RunFrames(2);
    EXPECT_TRUE(s.Cover()->OwnActive()) << "the next one comes up";
    // Both advertisements share the counters: one report for the removed one and one for its
    // successor.
    EXPECT_EQ(s.onScreen, 2);
}

TEST(InterstitialScreen, HeadlessRunsCloseItAfterTheSettingsRealSeconds) {
    struct Case {
        std::optional<double> autoClose;
        float after;
        int closed;
    };
    // The first two cases bracket a 3 s setting, 0 closes within the first few frames, and no
    // setting leaves the cover up for the whole 30 s.
    const Case cases[] = {{3.0, 2.9f, 0}, {3.0, 3.1f, 1}, {0.0, 0.05f, 1}, {std::nullopt, 30.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        ScreenFixture s(c.autoClose);
        s.f.engine.MutableTime().SetTimeScale(0.0f);  // real time, not game time: a paused race too
        s.Show();
        s.Run(c.after);
        EXPECT_EQ(s.closed, c.closed);
    }
}

}  // namespace
}  // namespace racer
