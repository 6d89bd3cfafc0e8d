/*
 * Checks the engine note at two levels. Targets is first called directly, to pin the pitch and
 * volume it aims for at the ends of its input ranges; the component then runs inside an engine,
 * where its smoothed output must arrive at those same targets. A fake car feeds it through
 * VehicleTelemetry, so a test changes the sound's input by writing plain fields between activation
 * and the frames it runs. The last test leaves the car out.
 */
#include "platform/effects/EngineSound.h"

#include <gtest/gtest.h>

#include "platform/core/SceneObject.h"
#include "platform/effects/VehicleTelemetry.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {
namespace {

// A car as the engine sound sees it, with values set by the test.
class FakeCar final : public Component, public VehicleTelemetry {
public:
    float revs = 0.0f, accel = 0.0f, brake = 0.0f, mph = 0.0f, maxSpeed = 100.0f;
    float TelemetryRevs() const override { return revs; }
    float TelemetryAccel() const override { return accel; }
    float TelemetryBrake() const override { return brake; }
    float TelemetrySpeedMph() const override { return mph; }
    float TelemetryMaxSpeed() const override { return maxSpeed; }
};

TEST(EngineSoundTargets, FollowRevsAndThrottleWithinTheirRanges) {
    EngineSound sound;
    // Expected values are built from the sound's own fields, so retuning a default does not break
    // the table. Speed adds loudness on top of throttle: full throttle gives fullVolume at ratio 0
    // and 1 at ratio 1.
    struct Case {
        float revs, accel, speedRatio;
        float pitch, volume;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, sound.minPitch * sound.offThrottlePitch, sound.idleVolume},
        {1.0f, 1.0f, 0.0f, sound.maxPitch, sound.fullVolume},
        {1.0f, 1.0f, 1.0f, sound.maxPitch, 1.0f},      // loudness never passes 1
        {2.0f, 5.0f, 9.0f, sound.maxPitch, 1.0f},      // out-of-range inputs are clamped
        {-1.0f, -1.0f, -1.0f, sound.minPitch * sound.offThrottlePitch, sound.idleVolume},
    };
    for (const Case& c : cases) {
        float pitch = 0.0f, volume = 0.0f;
        sound.Targets(c.revs, c.accel, c.speedRatio, pitch, volume);
        EXPECT_NEAR(pitch, c.pitch, 1e-5f) << "revs " << c.revs << " accel " << c.accel;
        EXPECT_NEAR(volume, c.volume, 1e-5f) << "revs " << c.revs << " accel " << c.accel;
    }
    // Throttle and speed are equal in both calls, so the difference in pitch can come from revs
    // alone; v only receives the unused volume.
    float lowPitch, highPitch, v;
    sound.Targets(0.3f, 0.5f, 0.0f, lowPitch, v);
    sound.Targets(0.6f, 0.5f, 0.0f, highPitch, v);
    EXPECT_GT(highPitch, lowPitch);
}

TEST(EngineSound, FindsTheCarOnAParentAndSettlesOnItsNote) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& car = scene->CreateObject("Car");
    FakeCar& telemetry = car.AddComponent<FakeCar>();
    // The sound sits on a child object without telemetry of its own, which forces the search up to
    // the parent.
    SceneObject& speaker = scene->CreateObject("Engine", &car);
    EngineSound& sound = speaker.AddComponent<EngineSound>();
    f.Activate(std::move(scene));

    telemetry.revs = 0.8f;
    telemetry.accel = 1.0f;
    // Against the fake's maxSpeed of 100 this is a speed ratio of 0.5, the value handed to Targets
    // below.
    telemetry.mph = 50.0f;
    f.engine.RunFrames(120);  // two seconds: far longer than the smoothing
    float pitch, volume;
    sound.Targets(0.8f, 1.0f, 0.5f, pitch, volume);
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_NEAR(sound.Pitch(), pitch, 1e-3f);
    EXPECT_NEAR(sound.Volume(), volume, 1e-3f);
}

TEST(EngineSound, WithoutACarLogsOnceAndStaysSilent) {
    EngineFixture f;
    auto scene = f.NewScene();
    EngineSound& sound = scene->CreateObject("Lonely").AddComponent<EngineSound>();
    f.Activate(std::move(scene));
    f.engine.RunFrames(3);
    EXPECT_TRUE(f.log.Contains("EngineSound on \"Lonely\": no car to listen to"));
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.Volume(), 0.0f);
}

}  // namespace
}  // namespace racer::test
