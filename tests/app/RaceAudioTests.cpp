// The race's sound rendered offline: a shipped car driven hard through its gears and then thrown
// into a handbrake slide, its sources mixed frame by frame by the mixer without a device. The
// engine's pitch, measured from the samples, must rise with the revs and fall at a gear change;
// the skid must be silent while the tyres grip, come in with the slide, follow it and fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/WindowSounds.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/audio/Mixer.h"
#include "platform/core/InputAxes.h"
#include "platform/effects/WheelEffects.h"
#include "platform/physics/Colliders.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/CarController.h"
#include "vehicles/cars/CarBuilder.h"

namespace racer::test {
namespace {

constexpr int kRate = 48000;
constexpr int kFramesPerVideoFrame = kRate / 60;  // the fixture's clock runs 1/60 s frames

// One rendered stream of some of the scene's voices (chosen by clip name), with its own mixer.
struct Stream {
    std::string_view clip;
    Mixer mixer;
    MixSnapshot only;
    std::vector<float> samples;

    void Render(const MixSnapshot& all) {
        only = all;
        only.count = 0;
        for (int i = 0; i < all.count; ++i)
            if (all.voices[i].clip && all.voices[i].clip->name == clip) only.voices[only.count++] = all.voices[i];
        const std::size_t at = samples.size();
        samples.resize(at + kFramesPerVideoFrame);
        mixer.Mix(only, samples.data() + at, kFramesPerVideoFrame, 1, kRate);
    }
};

float Rms(const std::vector<float>& s, std::size_t from, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return static_cast<float>(std::sqrt(sum / std::max<std::size_t>(count, 1)));
}

// The fundamental of a window of a harmonic sound, by autocorrelation at a quarter of the rate:
// the shortest period whose correlation comes close to the best one (so not an octave below).
float Fundamental(const std::vector<float>& s, std::size_t from, std::size_t count) {
    std::vector<float> x;
    for (std::size_t i = from; i < from + count && i < s.size(); i += 4) x.push_back(s[i]);
    const int rate = kRate / 4;
    const int shortest = rate / 200, longest = rate / 20;
    std::vector<double> corr(static_cast<std::size_t>(longest + 1), 0.0);
    double best = 0.0;
    for (int lag = shortest; lag <= longest; ++lag) {
        double c = 0.0, e = 0.0;
        for (std::size_t i = 0; i + static_cast<std::size_t>(lag) < x.size(); ++i) {
            c += double(x[i]) * x[i + static_cast<std::size_t>(lag)];
            e += double(x[i]) * x[i];
        }
        corr[static_cast<std::size_t>(lag)] = e > 0.0 ? c / e : 0.0;
        best = std::max(best, corr[static_cast<std::size_t>(lag)]);
    }
    for (int lag = shortest; lag <= longest; ++lag) {
        const double c = corr[static_cast<std::size_t>(lag)];
        const bool peak = c >= corr[static_cast<std::size_t>(lag - 1)] && (lag == longest || c >= corr[static_cast<std::size_t>(lag + 1)]);
        if (peak && c >= 0.9 * best) return static_cast<float>(rate) / static_cast<float>(lag);
    }
    return 0.0f;
}

TEST(RaceAudio, RenderedOfflineTheEngineFollowsTheRevsAndTheSkidTheSlide) {
    Logger quiet;
    quiet.SetEchoToStderr(false);
    const std::optional<std::vector<CarSpec>> cars = LoadCarList(RACER_DATA_DIR, quiet);
    ASSERT_TRUE(cars && cars->size() > 2);

    EngineFixture f;
    auto owned = f.NewScene();
    Scene& scene = *owned;
    SceneObject& ground = scene.CreateObject("Ground");
    ground.SetLocalPosition(Vec3(0.0f, -0.5f, 0.0f));
    ground.AddComponent<BoxCollider>().size = Vec3(3000.0f, 1.0f, 3000.0f);
    SceneObject& car = scene.CreateObject("Car");
    car.SetLocalPosition(Vec3(0.0f, 0.05f, -1400.0f));
    BuiltCar built;
    std::string error;
    ASSERT_TRUE(BuildCar(car, (*cars)[2], CarBuildOptions{}, built, error)) << error;
    AttachClipLibrary(scene, std::make_shared<ClipLibrary>());
    f.Activate(std::move(owned));
    f.engine.MutableTime().SetTimeScale(1.75f);  // race pace
    WindowSounds sounds;
    sounds.SceneStarted(scene);
    ASSERT_EQ(sounds.EngineCount(), 1);
    CarController& controller = *car.GetComponent<CarController>();
    std::vector<WheelEffects*> wheels;
    scene.FindAll(wheels);

    Stream engine{"EngineLoop"}, skid{"SkidLoop"};
    std::vector<float> revs, gears, slip;
    MixSnapshot all;
    auto frame = [&](float vertical, float horizontal, float handbrake) {
        f.engine.Input().SetAxis("Vertical", InputSource::Script, vertical);
        f.engine.Input().SetAxis("Horizontal", InputSource::Script, horizontal);
        f.engine.Input().SetAxis("Jump", InputSource::Script, handbrake);
        f.engine.RunFrame();
        sounds.Update();
        all.Gather(&scene.System<AudioSystem>(), 1.0f);
        engine.Render(all);
        skid.Render(all);
        revs.push_back(controller.Revs);
        gears.push_back(static_cast<float>(controller.GearNum()));
        float most = 0.0f;
        for (const WheelEffects* w : wheels) most = std::max(most, w->SkidSoundPlaying() ? w->SlipAmount() : 0.0f);
        slip.push_back(most);
    };
    for (int i = 0; i < 30; ++i) frame(0.0f, 0.0f, 0.0f);  // settle
    controller.controlsEnabled = true;
    const int driveFrames = 60 * 9;
    for (int i = 0; i < driveFrames; ++i) frame(1.0f, 0.0f, 0.0f);
    const int slideStart = static_cast<int>(revs.size());
    for (int i = 0; i < 60; ++i) frame(0.0f, 1.0f, 1.0f);
    const int slideEnd = static_cast<int>(revs.size());
    for (int i = 0; i < 90; ++i) frame(0.0f, 0.0f, 0.0f);

    // The engine: its measured pitch against the revs, window by window (0.1 s each).
    const int window = 6;  // video frames
    std::vector<std::pair<float, float>> pitchByRevs;  // (revs, Hz)
    int gearDips = 0;
    for (int w = 30; w + window <= slideStart; w += window) {
        const float hz = Fundamental(engine.samples, static_cast<std::size_t>(w) * kFramesPerVideoFrame,
                                     static_cast<std::size_t>(window) * kFramesPerVideoFrame);
        float r = 0.0f;
        for (int i = w; i < w + window; ++i) r += revs[static_cast<std::size_t>(i)] / window;
        if (!pitchByRevs.empty() && gears[static_cast<std::size_t>(w)] > gears[static_cast<std::size_t>(w - window)] &&
            hz < pitchByRevs.back().second)
            ++gearDips;
        pitchByRevs.emplace_back(r, hz);
    }
    ASSERT_GT(pitchByRevs.size(), 20u);
    // Ranked together: the higher the revs, the higher the note, with few exceptions.
    int agree = 0, pairs = 0;
    for (std::size_t i = 0; i < pitchByRevs.size(); ++i)
        for (std::size_t j = i + 1; j < pitchByRevs.size(); ++j) {
            if (std::fabs(pitchByRevs[i].first - pitchByRevs[j].first) < 0.05f) continue;
            ++pairs;
            agree += (pitchByRevs[i].first < pitchByRevs[j].first) == (pitchByRevs[i].second < pitchByRevs[j].second);
        }
    ASSERT_GT(pairs, 50);
    EXPECT_GT(static_cast<float>(agree) / pairs, 0.9f) << agree << " of " << pairs;
    const auto [lowest, highest] = std::minmax_element(pitchByRevs.begin(), pitchByRevs.end(),
                                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_GT(highest->second, 1.6f * lowest->second) << "the note sweeps audibly";
    EXPECT_GE(gearDips, 2) << "the gear changes are heard";
    EXPECT_GE(*std::max_element(gears.begin(), gears.end()), 2.0f);

    // No gaps: the engine is never silent while the car runs.
    for (std::size_t i = 30; i + 1 < revs.size(); ++i)
        ASSERT_GT(Rms(engine.samples, i * kFramesPerVideoFrame, kFramesPerVideoFrame), 0.01f) << "silent at frame " << i;

    // The skid: silent while driving on gripping tyres, present in the slide, and fading.
    float drivingSkid = 0.0f;
    for (int i = 120; i < slideStart; ++i)
        drivingSkid = std::max(drivingSkid, Rms(skid.samples, static_cast<std::size_t>(i) * kFramesPerVideoFrame, kFramesPerVideoFrame));
    EXPECT_LT(drivingSkid, 1e-4f) << "the skid played while the tyres gripped";
    float slideSkid = 0.0f, largestStep = 0.0f, previous = 0.0f;
    for (int i = slideStart; i < slideEnd + 60; ++i) {
        const float level = Rms(skid.samples, static_cast<std::size_t>(i) * kFramesPerVideoFrame, kFramesPerVideoFrame);
        if (i < slideEnd) slideSkid = std::max(slideSkid, level);
        largestStep = std::max(largestStep, std::fabs(level - previous));
        previous = level;
    }
    EXPECT_GT(slideSkid, 0.03f) << "no skid in the slide";
    EXPECT_LT(largestStep, 0.5f * slideSkid) << "the skid jumped on or off instead of fading";
    // Its level follows the slide: louder frames go with harder slides.
    float hardLevel = 0.0f, lightLevel = 1.0f;
    for (int i = slideStart; i < slideEnd; ++i) {
        const float level = Rms(skid.samples, static_cast<std::size_t>(i) * kFramesPerVideoFrame, kFramesPerVideoFrame);
        if (slip[static_cast<std::size_t>(i)] > 0.9f) hardLevel = std::max(hardLevel, level);
        if (slip[static_cast<std::size_t>(i)] > 0.0f && slip[static_cast<std::size_t>(i)] < 0.6f) lightLevel = std::min(lightLevel, level);
    }
    if (hardLevel > 0.0f && lightLevel < 1.0f) EXPECT_GT(hardLevel, lightLevel);
    const float tail = Rms(skid.samples, static_cast<std::size_t>(revs.size() - 10) * kFramesPerVideoFrame, 10 * kFramesPerVideoFrame);
    EXPECT_LT(tail, 1e-4f) << "the skid faded out after the slide";

    // The mix leaves room for the countdown beeps (0.8 at their peak): the engine and the skid
    // stay well under them.
    float loudest = 0.0f;
    for (std::size_t i = 0; i < engine.samples.size(); ++i)
        loudest = std::max(loudest, std::fabs(engine.samples[i] + skid.samples[i]));
    EXPECT_LT(loudest, 0.6f);
}

}  // namespace
}  // namespace racer::test
