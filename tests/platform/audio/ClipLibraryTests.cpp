#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/audio/ClipLibrary.h"

namespace racer {
namespace {

const ClipLibrary& Library() {
    static const ClipLibrary library;
    return library;
}

float Rms(const AudioClip& c) {
    double sum = 0.0;
    for (float s : c.samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(c.samples.size())));
}

// Sign changes per second: twice the frequency of a pure tone.
float CrossingsPerSecond(const AudioClip& c) {
    int crossings = 0;
    for (std::size_t i = 1; i < c.samples.size(); ++i)
        if ((c.samples[i - 1] < 0.0f) != (c.samples[i] < 0.0f)) ++crossings;
    return static_cast<float>(crossings) / c.Duration();
}

struct ClipCase {
    const char* name;
    float seconds;
    bool loopable;
};

const ClipCase kClips[] = {
    {"CountdownBeep", 0.18f, false}, {"StartBeep", 0.65f, false}, {"EngineLoop", 1.0f, true},
    {"SkidLoop", 1.0f, true},        {"MenuMusic", 8.0f, true},   {"ButtonClick", 0.04f, false},
};

TEST(ClipLibrary, EveryClipIsAudibleBoundedAndOfItsLength) {
    for (const ClipCase& expected : kClips) {
        SCOPED_TRACE(expected.name);
        const AudioClip* c = Library().Find(expected.name);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->sampleRate == 44100 || c->sampleRate == 48000);
        EXPECT_NEAR(c->Duration(), expected.seconds, 0.001f);
        EXPECT_EQ(c->loopable, expected.loopable);
        EXPECT_GT(Rms(*c), 0.05f) << "too quiet to hear";
        for (float s : c->samples) {
            ASSERT_TRUE(std::isfinite(s));
            ASSERT_LE(std::fabs(s), 1.0f);
        }
    }
    EXPECT_EQ(Library().Find("NoSuchClip"), nullptr);
}

// A run without sound keeps time by the clips' lengths alone: they must be the synthesised
// clips' to the frame, or a source would end (or loop) at another moment than in a window.
TEST(ClipLibrary, LengthsOnlyMatchTheSynthesisedClipsExactly) {
    const ClipLibrary lengths(ClipContent::LengthsOnly);
    ASSERT_EQ(lengths.Clips().size(), Library().Clips().size());
    for (std::size_t i = 0; i < lengths.Clips().size(); ++i) {
        const AudioClip& made = Library().Clips()[i];
        const AudioClip& known = lengths.Clips()[i];
        SCOPED_TRACE(made.name);
        EXPECT_EQ(known.name, made.name);
        EXPECT_EQ(known.sampleRate, made.sampleRate);
        EXPECT_EQ(known.loopable, made.loopable);
        EXPECT_TRUE(known.samples.empty());
        EXPECT_EQ(known.Frames(), made.samples.size());
        EXPECT_EQ(known.Duration(), made.Duration());
        EXPECT_EQ(lengths.Find(made.name), &known);
    }
}

// A loop must join without a click: the step from its last sample back to its first is no
// larger than the steps the clip takes inside itself. One-shots must start and end near silence.
TEST(ClipLibrary, LoopsJoinSeamlesslyAndOneShotsEndSilently) {
    for (const ClipCase& expected : kClips) {
        SCOPED_TRACE(expected.name);
        const AudioClip& c = *Library().Find(expected.name);
        const std::size_t n = c.samples.size();
        if (expected.loopable) {
            float largestStep = 0.0f;
            for (std::size_t i = 1; i < n; ++i)
                largestStep = std::max(largestStep, std::fabs(c.samples[i] - c.samples[i - 1]));
            EXPECT_LE(std::fabs(c.samples[0] - c.samples[n - 1]), largestStep);
            // Engine and skid loops play on top of each other for minutes: the join must be as
            // quiet as a typical step, not just the worst one.
            EXPECT_LT(std::fabs(c.samples[0] - c.samples[n - 1]), 0.25f);
        } else {
            EXPECT_LT(std::fabs(c.samples.front()), 0.05f);
            EXPECT_LT(std::fabs(c.samples.back()), 0.05f);
        }
    }
}

TEST(ClipLibrary, CountdownBeepsFitTheirSecondAndGoIsHigherAndLonger) {
    const AudioClip& digit = *Library().Find("CountdownBeep");
    const AudioClip& go = *Library().Find("StartBeep");
    // One digit is shown per second: its beep must be over before the next digit's.
    EXPECT_LT(digit.Duration(), 0.5f);
    EXPECT_GT(go.Duration(), digit.Duration());
    // 880 Hz and 1760 Hz tones; the octave partial adds no extra sign changes.
    EXPECT_NEAR(CrossingsPerSecond(digit), 2.0f * 880.0f, 100.0f);
    EXPECT_NEAR(CrossingsPerSecond(go), 2.0f * 1760.0f, 150.0f);
}

TEST(ClipLibrary, SynthesisIsDeterministic) {
    const ClipLibrary again;
    ASSERT_EQ(again.Clips().size(), Library().Clips().size());
    for (std::size_t i = 0; i < again.Clips().size(); ++i) {
        EXPECT_EQ(again.Clips()[i].name, Library().Clips()[i].name);
        EXPECT_EQ(again.Clips()[i].samples, Library().Clips()[i].samples) << again.Clips()[i].name;
    }
}

TEST(ClipLibrary, AddReplacesByNameAndKeepsEarlierClipsInPlace) {
    ClipLibrary library;
    const AudioClip* engine = library.Find("EngineLoop");
    library.Add(AudioClip{"Horn", 48000, false, std::vector<float>(480, 0.5f)});
    for (int i = 0; i < 50; ++i) library.Add(AudioClip{"Extra" + std::to_string(i), 48000, false, {0.1f}});
    EXPECT_EQ(library.Find("EngineLoop"), engine);  // the mixer may hold this pointer
    ASSERT_NE(library.Find("Horn"), nullptr);
    EXPECT_FLOAT_EQ(library.Find("Horn")->Duration(), 0.01f);

    library.Add(AudioClip{"Horn", 48000, false, std::vector<float>(4800, 0.5f)});
    EXPECT_FLOAT_EQ(library.Find("Horn")->Duration(), 0.1f);
    EXPECT_EQ(library.Clips().size(), 6u + 51u);
}

}  // namespace
}  // namespace racer
