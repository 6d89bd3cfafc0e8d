// Once a scene's sounds play, neither the frame nor the audio callback may allocate: the race
// keeps the engine note and skid loops going for minutes. This file counts every operator new
// of the test binary (any thread) while a window-like run goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "tests/platform/audio/AudioTestSupport.h"

// GCC cannot see that these replacements pair malloc with free throughout the program.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

    allocations = 0;
    counting = true;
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
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    if (open) {
        EXPECT_GT(output.MixedFrames(), 0);
    }
}

}  // namespace
}  // namespace racer
