// Once a scene's sounds play, neither the frame nor the audio callback may allocate: the race
// keeps the engine note and skid loops going for minutes. This file counts every operator new
// of the test binary (any thread) while a window-like run goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "tests/platform/audio/AudioTestSupport.h"
#include "tests/support/AllocationCount.h"

namespace racer {
namespace {

using test::AudioFixture;

TEST(AudioAllocation, PlayingFramesAndTheMixerAllocateNothing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioFixture f;
    AudioSource& engine = f.AddSource("EngineLoop", true, "Engine");
    AudioSource& skid = f.AddSource("SkidLoop", true, "Skid");
    AudioSource& hud = f.AddSource("CountdownBeep", false, "Hud");
    f.Start(/*attachLibrary=*/false);
    AudioOutput output(test::TestLibrary());
    const bool open = output.Open(f.log);  // silent play is fine too: the frame path is the same
    engine.Play();
    skid.Play();
    for (int i = 0; i < 10; ++i) {
        f.engine.RunFrame();
        output.Update(f.engine);
    }

    test::TakeAllocationCount();
    test::CountAllocations(true);
    for (int i = 0; i < 240; ++i) {
        engine.pitch = 0.6f + 0.01f * static_cast<float>(i % 160);  // following the revs
        if (i % 60 == 0) hud.PlayOneShot("CountdownBeep");          // the countdown's digits
        if (i % 90 == 0) skid.Stop();
        if (i % 90 == 45) skid.Play();
        f.engine.Settings().audioPaused = (i >= 200 && i < 210);
        f.engine.RunFrame();
        output.Update(f.engine);
        if (open) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let the callback run
    }
    test::CountAllocations(false);
    EXPECT_EQ(test::TakeAllocationCount(), 0);
    if (open) {
        EXPECT_GT(output.MixedFrames(), 0);
    }
}

}  // namespace
}  // namespace racer
