#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "tests/platform/audio/AudioTestSupport.h"

namespace racer {
namespace {

using test::AudioFixture;

// SDL reads the driver name when its audio starts, which AudioOutput::Open does.
void UseAudioDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }

int LinesContaining(const Logger& log, const std::string& text) {
    int n = 0;
    for (const std::string& line : log.Lines())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

TEST(AudioOutput, OpensTheDummyDeviceMixesAndFollowsTheWholeOutputPause) {
    UseAudioDriver("dummy");
    AudioFixture f;
    AudioSource& music = f.AddSource("MenuMusic", true);
    music.playWhenActive = true;
    f.Start(/*attachLibrary=*/false);

    AudioOutput output(test::TestLibrary());
    ASSERT_TRUE(output.Open(f.log));
    EXPECT_TRUE(output.IsOpen());
    EXPECT_GT(output.OutputRate(), 0);
    EXPECT_GT(output.OutputChannels(), 0);
    EXPECT_EQ(LinesContaining(f.log, "audio: output opened"), 1);
    EXPECT_TRUE(output.IsDevicePaused());  // silent until the first frame hands it sources

    f.engine.RunFrame();
    output.Update(f.engine);
    EXPECT_FALSE(output.IsDevicePaused());
    EXPECT_FLOAT_EQ(music.ClipLength(), 8.0f);  // Update attached the library to the scene

    // The dummy driver pulls from the callback on its own thread; give it ample time.
    auto runUntilMixedBeyond = [&](std::int64_t frames) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output.MixedFrames() <= frames && std::chrono::steady_clock::now() < deadline) {
            f.engine.RunFrame();
            output.Update(f.engine);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return output.MixedFrames() > frames;
    };
    EXPECT_TRUE(runUntilMixedBeyond(0));

    // Paused, the device takes nothing more: SDL holds the callback off once the pause returns.
    f.engine.Settings().audioPaused = true;
    f.engine.RunFrame();
    output.Update(f.engine);
    EXPECT_TRUE(output.IsDevicePaused());
    const std::int64_t pausedAt = output.MixedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(output.MixedFrames(), pausedAt);

    f.engine.Settings().audioPaused = false;
    EXPECT_TRUE(runUntilMixedBeyond(pausedAt));
    EXPECT_FALSE(output.IsDevicePaused());

    output.Close();
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(output.OutputRate(), 0);
    output.Update(f.engine);  // closed: still safe every frame
}

TEST(AudioOutput, AFailedOpenIsOneLogLineAndPlayGoesOnSilently) {
    UseAudioDriver("no-such-driver");
    AudioFixture f;
    AudioSource& beep = f.AddSource("StartBeep");
    f.Start(/*attachLibrary=*/false);

    AudioOutput output(test::TestLibrary());
    EXPECT_FALSE(output.Open(f.log));
    EXPECT_FALSE(output.IsOpen());
    ASSERT_EQ(f.log.Lines().size(), 1u);
    const std::string line = f.log.Lines()[0];
    EXPECT_EQ(line.rfind("audio: no output device (", 0), 0u) << line;
    EXPECT_NE(line.find("); playing silently"), std::string::npos) << line;

    // Frames go on with the sources' state advancing as if heard, and nothing more is logged.
    beep.Play();
    const float start = f.engine.Time().RealTime();
    while (beep.IsPlaying() && f.engine.Time().RealTime() - start < 5.0f) {
        f.engine.RunFrame();
        output.Update(f.engine);
    }
    EXPECT_FALSE(beep.IsPlaying());
    EXPECT_NEAR(f.engine.Time().RealTime() - start, 0.65f + AudioFixture::kFrame, 2.0f * AudioFixture::kFrame);
    EXPECT_EQ(output.MixedFrames(), 0);
    EXPECT_EQ(f.log.Lines().size(), 1u);
    UseAudioDriver("dummy");
}

// Headless runs never open a device but call Update, which is what gives clips their lengths.
TEST(AudioOutput, WithoutADeviceUpdateStillGivesScenesTheirClips) {
    AudioFixture f;
    AudioSource& beep = f.AddSource("CountdownBeep");
    f.Start(/*attachLibrary=*/false);
    EXPECT_FLOAT_EQ(beep.ClipLength(), 1.0f);  // no library yet

    AudioOutput output;  // the built-in clips
    output.Update(f.engine);
    EXPECT_NEAR(beep.ClipLength(), 0.18f, 1e-3f);
    ASSERT_NE(output.Library(), nullptr);
    EXPECT_EQ(beep.Clip(), output.Library()->Find("CountdownBeep"));
    EXPECT_TRUE(f.log.Lines().empty());

    output.SetMasterVolume(2.0f);
    EXPECT_FLOAT_EQ(output.MasterVolume(), 1.0f);
    output.SetMasterVolume(0.3f);
    EXPECT_FLOAT_EQ(output.MasterVolume(), 0.3f);
}

}  // namespace
}  // namespace racer
