/*
 * Runs the mixing code by hand, with no audio device, on clips whose output can be worked out
 * exactly. The first tests take the full path: playing sources are gathered into a MixSnapshot,
 * which Mixer::Mix turns into interleaved samples. The next ones build snapshots directly, to
 * check positions, rates and loops. A Mixer keeps each voice's position between calls under its
 * playId, so the ids and the choice between a fresh and a reused Mixer are part of each test. The
 * last tests cover LatestValue, which passes whole values from one writing thread to one reading
 * thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/LatestValue.h"
#include "platform/audio/Mixer.h"
#include "tests/platform/audio/AudioTestSupport.h"

namespace racer {
namespace {

using test::AudioFixture;

// ---- summing, volume, master volume, clamping: from a scene's playing sources ----

TEST(Mixer, SumsPlayingSourcesAppliesVolumesAndClamps) {
    struct Source {
        int dc;  // the clip "Dc<dc>" holds dc / 10
        float volume;
        bool paused;
    };
    struct Case {
        const char* what;
        std::vector<Source> sources;
        float master;
        float expected;
    };
    // Each expected value is the sum of dc / 10 times volume, times master, then clamped: 0.3 *
    // 0.5 + 0.4 = 0.55. The master case tells the order of steps: (0.8 + 0.8) * 0.5 = 0.8, whereas
    // clamping first would give 0.5.
    const Case cases[] = {
        {"two sources sum", {{3, 1.0f, false}, {4, 1.0f, false}}, 1.0f, 0.7f},
        {"volume scales its source", {{3, 0.5f, false}, {4, 1.0f, false}}, 1.0f, 0.55f},
        {"opposite signals cancel", {{5, 1.0f, false}, {-5, 1.0f, false}}, 1.0f, 0.0f},
        {"the sum is clamped above", {{6, 1.0f, false}, {7, 1.0f, false}}, 1.0f, 1.0f},
        {"the sum is clamped below", {{-6, 1.0f, false}, {-7, 1.0f, false}}, 1.0f, -1.0f},
        {"master applies before the clamp", {{8, 1.0f, false}, {8, 1.0f, false}}, 0.5f, 0.8f},
        {"volume above 1 counts as 1", {{5, 3.0f, false}}, 1.0f, 0.5f},
        {"negative volume is silent", {{5, -1.0f, false}}, 1.0f, 0.0f},
        {"a paused source is not heard", {{5, 1.0f, true}, {2, 1.0f, false}}, 1.0f, 0.2f},
        {"nothing playing is silence", {}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioFixture f;
        std::vector<AudioSource*> sources;
        for (std::size_t i = 0; i < c.sources.size(); ++i) {
            // A constant clip makes every output sample equal wherever playback stands, and
            // interpolating from 1000 Hz up to 48000 Hz changes nothing. The library holds dc
            // values from -10 to 10 only.
            AudioSource& s = f.AddSource("Dc" + std::to_string(c.sources[i].dc), true, "S" + std::to_string(i));
            s.volume = c.sources[i].volume;
            sources.push_back(&s);
        }
        f.Start();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            sources[i]->Play();
            // Pause comes after Play because pausing a stopped source has no effect.
            if (c.sources[i].paused) sources[i]->Pause();
        }
        f.engine.RunFrame();

        MixSnapshot snapshot;
        snapshot.Gather(f.engine.ActiveScene()->FindSystem<AudioSystem>(), c.master);
        Mixer mixer;
        // Sized in samples, not frames: 512 frames of two channels are 1024 floats.
        std::vector<float> out(2 * 512, 123.0f);  // stale content must be overwritten
        mixer.Mix(snapshot, out.data(), 512, 2, 48000);
        for (float x : out) ASSERT_NEAR(x, c.expected, 1e-5f);
    }
}

TEST(Mixer, GatherTakesEachSourcesPositionPitchAndLoop) {
    AudioFixture f;
    AudioSource& engine = f.AddSource("EngineLoop", true, "Engine");
    engine.pitch = 9.0f;  // beyond the top rate
    AudioSource& beep = f.AddSource("CountdownBeep", false, "Beep");
    AudioSource& unknown = f.AddSource("Kazoo", false, "Unknown");
    f.Start();
    engine.Play();
    beep.PlayOneShot("StartBeep");
    unknown.Play();
    f.engine.RunFrames(2);

    MixSnapshot snapshot;
    snapshot.Gather(f.engine.ActiveScene()->FindSystem<AudioSystem>(), 2.0f);
    // Must stop the test on failure, since both voices are indexed below.
    ASSERT_EQ(snapshot.count, 2);  // an unknown clip has nothing to mix
    EXPECT_FLOAT_EQ(snapshot.masterVolume, 1.0f);
    for (int i = 0; i < snapshot.count; ++i) {
        const MixVoice& v = snapshot.voices[i];
        // Voices are matched by clip name, so the test does not depend on the order in which they
        // are gathered. The beep is found under StartBeep, the name its one-shot gave it.
        const AudioSource& s = v.clip->name == "EngineLoop" ? engine : beep;
        EXPECT_EQ(v.playId, s.PlayId());
        EXPECT_EQ(v.clip, s.Clip());
        EXPECT_FLOAT_EQ(v.startTime, s.time);
        EXPECT_EQ(v.loop, s.Looping());
    }
    const MixVoice& e = snapshot.voices[0].clip->name == "EngineLoop" ? snapshot.voices[0] : snapshot.voices[1];
    EXPECT_FLOAT_EQ(e.pitch, kMaxPitch);
    EXPECT_TRUE(e.loop);

    EXPECT_EQ(MixSnapshot{}.count, 0);
    // Without an audio system the gather still resets the snapshot; otherwise the two voices from
    // the call above would go on sounding.
    snapshot.Gather(nullptr, 1.0f);
    EXPECT_EQ(snapshot.count, 0);
}

TEST(Mixer, MoreSourcesThanVoicesAreCountedAsDropped) {
    AudioFixture f;
    std::vector<AudioSource*> sources;
    // Three more than the snapshot's fixed array can hold. They all play a known clip, so the
    // surplus can only be due to the limit.
    for (int i = 0; i < MixSnapshot::kMaxVoices + 3; ++i)
        sources.push_back(&f.AddSource("Dc1", true, "S" + std::to_string(i)));
    f.Start();
    for (AudioSource* s : sources) s->Play();
    MixSnapshot snapshot;
    snapshot.Gather(f.engine.ActiveScene()->FindSystem<AudioSystem>(), 1.0f);
    EXPECT_EQ(snapshot.count, MixSnapshot::kMaxVoices);
    EXPECT_EQ(snapshot.dropped, 3);
}

// ---- resampling and positions: hand-made voices over known clips ----

AudioClip Ramp(int rate, int count) {
    // Each sample holds its own position divided by the count, so an output value tells where the
    // mixer read: 0.25 from a 1000-sample ramp is sample 250.
    AudioClip c{"Ramp", rate, false, std::vector<float>(static_cast<std::size_t>(count))};
    for (int i = 0; i < count; ++i) c.samples[static_cast<std::size_t>(i)] = static_cast<float>(i) / count;
    return c;
}

// A snapshot with a single voice. It keeps only a pointer to the clip, so the clip must outlive
// it; pass a named clip, not a temporary.
MixSnapshot OneVoice(const AudioClip& clip, std::uint32_t id, float pitch = 1.0f, bool loop = false,
                     float startTime = 0.0f) {
    MixSnapshot s;
    s.count = 1;
    s.voices[0] = MixVoice{id, &clip, startTime, 1.0f, pitch, loop};
    return s;
}

TEST(Mixer, PitchAndRatesResampleWithInterpolation) {
    const AudioClip ramp = Ramp(1000, 1000);  // sample i holds i / 1000
    struct Case {
        float pitch;
        int outputRate;
        float startTime;
        float slope;  // clip samples per output frame
        float offset; // clip samples at frame 0
    };
    // The slope is pitch * clip rate / output rate, as in 1.5 * 1000 / 500 = 3, and the offset is
    // startTime * 1000. The furthest read, 199 * 3 = 597, stays inside the ramp, so no end of clip
    // interferes.
    const Case cases[] = {
        {1.0f, 1000, 0.0f, 1.0f, 0.0f},   {2.0f, 1000, 0.0f, 2.0f, 0.0f},   {0.5f, 1000, 0.0f, 0.5f, 0.0f},
        {1.0f, 2000, 0.0f, 0.5f, 0.0f},   {1.5f, 500, 0.0f, 3.0f, 0.0f},    {1.0f, 1000, 0.25f, 1.0f, 250.0f},
        {0.0f, 1000, 0.1f, 0.0f, 100.0f},  // pitch 0 holds still
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + " at " + std::to_string(c.outputRate) + " Hz");
        // A fresh mixer for each case: all of them use id 1, and a reused mixer would play on from
        // the previous position.
        Mixer mixer;
        std::vector<float> out(200);
        mixer.Mix(OneVoice(ramp, 1, c.pitch, false, c.startTime), out.data(), 200, 1, c.outputRate);
        // Neighbouring samples differ by 0.001, so picking the nearest one at a half position
        // would be 0.0005 off and fail this tolerance.
        for (int i = 0; i < 200; ++i) ASSERT_NEAR(out[i], (c.offset + c.slope * i) / 1000.0f, 1e-5f) << "frame " << i;
    }
}

TEST(Mixer, AVoicePlaysOnAcrossCallsAndRestartsOnlyForANewRun) {
    const AudioClip ramp = Ramp(1000, 1000);
    Mixer mixer;
    std::vector<float> out(100);
    // Plays samples 0 to 99, so the next call for the same id must begin at sample 100.
    mixer.Mix(OneVoice(ramp, 7), out.data(), 100, 1, 1000);
    mixer.Mix(OneVoice(ramp, 7, 1.0f, false, 0.9f), out.data(), 100, 1, 1000);
    EXPECT_NEAR(out[0], 0.100f, 1e-5f);  // same run: startTime is ignored, it plays on

    mixer.Mix(OneVoice(ramp, 8, 1.0f, false, 0.5f), out.data(), 100, 1, 1000);
    EXPECT_NEAR(out[0], 0.500f, 1e-5f);  // a new run (start, resume, seek) starts at its time

    MixSnapshot none;
    mixer.Mix(none, out.data(), 100, 1, 1000);
    for (float x : out) ASSERT_EQ(x, 0.0f);  // stopped
    // Id 8 had reached sample 600 before the silent call. Reading 0.5 and not 0.6 shows that its
    // position was dropped and startTime counted again.
    mixer.Mix(OneVoice(ramp, 8, 1.0f, false, 0.5f), out.data(), 100, 1, 1000);
    EXPECT_NEAR(out[0], 0.500f, 1e-5f);  // a voice that went away is forgotten
}

TEST(Mixer, LoopsWrapAndOneShotsEndInSilence) {
    const AudioClip four{"Four", 1000, true, {0.1f, 0.2f, 0.3f, 0.4f}};
    {
        Mixer mixer;
        std::vector<float> out(10);
        mixer.Mix(OneVoice(four, 1, 1.0f, /*loop=*/true), out.data(), 10, 1, 1000);
        const float expected[10] = {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f};
        for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
        // Half-speed across the join interpolates from the last sample into the first.
        Mixer slow;
        std::vector<float> half(8);
        // Starts at 0.003 s, which is sample 3. At half speed frame 1 falls on position 3.5,
        // giving (0.4 + 0.1) / 2 = 0.25.
        slow.Mix(OneVoice(four, 2, 0.5f, true, 0.003f), half.data(), 8, 1, 1000);
        EXPECT_NEAR(half[1], 0.25f, 1e-6f);  // between 0.4 and 0.1
    }
    {
        Mixer mixer;
        std::vector<float> out(10);
        // The clip is marked loopable but the voice is not looping: the voice's flag decides.
        const MixSnapshot once = OneVoice(four, 3);
        mixer.Mix(once, out.data(), 10, 1, 1000);
        const float expected[10] = {0.1f, 0.2f, 0.3f, 0.4f, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
        // Still in the snapshot (the main thread has not seen the end yet): stays silent.
        mixer.Mix(once, out.data(), 10, 1, 1000);
        for (float x : out) EXPECT_EQ(x, 0.0f);
    }
}

TEST(Mixer, EveryChannelGetsTheSameSignal) {
    const AudioClip ramp = Ramp(1000, 1000);
    Mixer mixer;
    std::vector<float> out(6 * 50);
    mixer.Mix(OneVoice(ramp, 1), out.data(), 50, 6, 1000);
    // Samples are interleaved, so channel c of frame f is at f * 6 + c.
    for (int f = 0; f < 50; ++f)
        for (int c = 0; c < 6; ++c) ASSERT_NEAR(out[f * 6 + c], f / 1000.0f, 1e-6f);
}

// ---- the hand-over between the main thread and the callback ----

TEST(LatestValue, ReaderSeesTheNewestPublishedValueOrKeepsItsOwn) {
    // Reading before anything is published gives a value-initialised 0. A writer fills Back() and
    // then calls Publish(); until then the reader does not see the change.
    LatestValue<int> v;
    EXPECT_EQ(v.Read(), 0);
    v.Back() = 1;
    v.Publish();
    v.Back() = 2;
    v.Publish();
    EXPECT_EQ(v.Read(), 2);  // 1 was never read and is skipped
    EXPECT_EQ(v.Read(), 2);  // nothing new: the same value again
    v.Back() = 3;
    v.Publish();
    EXPECT_EQ(v.Read(), 3);
}

TEST(LatestValue, ConcurrentReadsNeverSeeAHalfWrittenValue) {
    struct Pair {
        // The initial 0 and 0 also satisfy b == -a, so reads made before the first Publish() pass
        // the check.
        long a = 0;
        long b = 0;  // always -a once written
    };
    LatestValue<Pair> v;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (long i = 1; i <= 200000; ++i) {
            // Back() is fetched again for each value and both fields are written before Publish(),
            // so nothing from an earlier round is relied on.
            Pair& p = v.Back();
            p.a = i;
            p.b = -i;
            v.Publish();
        }
        done = true;
    });
    long last = 0;
    // The results are collected and checked after the join. A failed ASSERT in the loop would
    // leave the test while the thread is still joinable, and its destructor would then terminate
    // the program.
    bool consistent = true, ordered = true;
    while (!done) {
        const Pair& p = v.Read();
        consistent = consistent && p.b == -p.a;
        // Equal is allowed because the reader may see one value several times; it may also skip
        // values, but never go back.
        ordered = ordered && p.a >= last;
        last = p.a;
    }
    writer.join();
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(ordered);
    // The loop can end on done without having read the last value, so it is read once more after
    // the join.
    EXPECT_EQ(v.Read().a, 200000);
}

}  // namespace
}  // namespace racer
