// What a new scene's first frame sees: its starts run in that frame, so the frame advances at
// normal speed rather than at the scale the old scene left, and the scene-changed listeners
// have heard of it once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

struct FrameDeltas final : Component {
    std::vector<float>* deltas = nullptr;
    float setOnStart = -1.0f;
    void OnStart() override {
        if (setOnStart >= 0.0f) MutableTime().SetTimeScale(setOnStart);
    }
    void OnFrame() override { deltas->push_back(Time().FrameDelta()); }
};

struct SwitchCase {
    const char* name;
    float oldScale;        // left by the old scene (end of race 0.02, paused 0)
    float setAfterSwitch;  // < 0: nobody sets it between the switch and the first frame
    float setOnStart;      // < 0: the new scene's start leaves it
    float firstFrameScale;
    float secondFrameScale;
};

class FirstFrameOfANewScene : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(FirstFrameOfANewScene, AdvancesAtNormalSpeedUnlessTheScaleWasSetSinceTheSwitch) {
    const SwitchCase c = GetParam();
    EngineFixture f;
    f.clock.SetFrameSeconds(0.02f);
    f.Activate(f.NewScene("Old", 0));
    f.engine.RunFrames(3);
    f.engine.MutableTime().SetTimeScale(c.oldScale);
    f.engine.RunFrame();
    std::vector<float> deltas;
    auto next = f.NewScene("New", 1);
    auto& probe = next->CreateObject("D").AddComponent<FrameDeltas>();
    probe.deltas = &deltas;
    probe.setOnStart = c.setOnStart;
    f.Activate(std::move(next));
    if (c.setAfterSwitch >= 0.0f) f.engine.MutableTime().SetTimeScale(c.setAfterSwitch);
    f.engine.RunFrames(2);
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_FLOAT_EQ(deltas[0], 0.02f * c.firstFrameScale);
    EXPECT_FLOAT_EQ(deltas[1], 0.02f * c.secondFrameScale);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstFrameOfANewScene,
    ::testing::Values(
        SwitchCase{"AfterTheRaceSlowMotion", 0.02f, -1.0f, 1.75f, 1.0f, 1.75f},
        SwitchCase{"FromThePause", 0.0f, -1.0f, 1.0f, 1.0f, 1.0f},
        // A scene that sets no scale of its own keeps the inherited one after its first frame.
        SwitchCase{"KeepsTheInheritedScaleAfterwards", 0.02f, -1.0f, -1.0f, 1.0f, 0.02f},
        SwitchCase{"ScaleSetSinceTheSwitchCounts", 0.02f, 0.5f, -1.0f, 0.5f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneChanged, ListenersHearOfEachNewSceneOnceAfterItsFirstInitialisation) {
    struct Woken final : Component {
        bool woke = false;
        void OnFirstInit() override { woke = true; }
    };
    EngineFixture f;
    std::vector<std::string> heard;
    bool wokenBeforeHeard = false;
    const int id = f.engine.AddSceneChangedListener([&](Scene& s) {
        heard.push_back(s.Name());
        if (auto* w = s.Find<Woken>()) wokenBeforeHeard = w->woke;
    });
    auto first = f.NewScene("First", 0);
    first->CreateObject("W").AddComponent<Woken>();
    f.Activate(std::move(first));
    f.engine.RunFrame();
    f.Activate(f.NewScene("Second", 1));
    f.engine.RemoveSceneChangedListener(id);
    f.Activate(f.NewScene("Third", 2));
    EXPECT_EQ(heard, (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(wokenBeforeHeard);
}

}  // namespace
}  // namespace racer
