/*
 * Checks the playback state of a sound source against the simulated clock, without a device or a
 * mixer. A typical test adds sources to a scene that is not yet active, calls Start() to attach
 * the clips and activate it, then plays and runs frames while watching IsPlaying() and time. The
 * frame in which a source starts does not advance it, so 13 frames after Play() move it by 12/60 =
 * 0.2 s. SecondsUntilStopped() takes that one frame off, and tests that measure a source already
 * under way add it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/Registration.h"
#include "platform/scene/SceneLoader.h"
#include "tests/platform/audio/AudioTestSupport.h"

namespace racer {
namespace {

using test::AudioFixture;
constexpr float kFrame = AudioFixture::kFrame;

// The playing time is the clip's length divided by the pitch: 0.65 s lasts 0.65 / 2 = 0.325 s at
// pitch 2 and 0.65 / 0.5 = 1.3 s at pitch 0.5.
TEST(AudioSource, PlaysForItsClipLengthInRealTimeOverPitch) {
    struct Case {
        const char* clip;
        float pitch;
        float seconds;  // real seconds it should play
    };
    const Case cases[] = {
        {"CountdownBeep", 1.0f, 0.18f}, {"StartBeep", 1.0f, 0.65f}, {"StartBeep", 2.0f, 0.325f},
        {"StartBeep", 0.5f, 1.3f},      {"Dc3", 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " at pitch " + std::to_string(c.pitch));
        AudioFixture f;
        AudioSource& s = f.AddSource(c.clip);
        s.pitch = c.pitch;
        f.Start();
        s.Play();
        EXPECT_TRUE(s.IsPlaying());
        // The helper gives up after 20 s, so a source that never stops fails the next check
        // instead of hanging the run.
        const float played = f.SecondsUntilStopped(s);
        EXPECT_FALSE(s.IsPlaying());
        // The frame that crosses the end stops it: up to one frame late, never early.
        EXPECT_GE(played, c.seconds - 1e-4f);
        // For the 0.18 s beep, 0.18 * 60 = 10.8 frames, so it stops in the 11th at about 0.183 s.
        // The extra 1e-4 absorbs rounding in the summed frame times.
        EXPECT_LT(played, c.seconds + kFrame + 1e-4f);
        EXPECT_EQ(s.time, 0.0f);  // rewound at its end
    }
}

// The countdown and the end-of-race slow motion change the time scale; sounds run on real time.
TEST(AudioSource, TimeScaleDoesNotChangePlayback) {
    // Game time stands still at scale 0, so a source that followed it would run into the helper's
    // limit; at 1.75 it would end after about 0.37 s.
    for (float scale : {0.0f, 0.02f, 1.75f}) {
        SCOPED_TRACE(scale);
        AudioFixture f;
        AudioSource& s = f.AddSource("StartBeep");
        f.Start();
        f.engine.MutableTime().SetTimeScale(scale);
        s.Play();
        EXPECT_NEAR(f.SecondsUntilStopped(s), 0.65f, kFrame + 1e-4f);
    }
}

TEST(AudioSource, WithoutALibraryOrForAnUnknownNameAClipLastsOneSecond) {
    {
        AudioFixture f;
        AudioSource& s = f.AddSource("CountdownBeep");
        f.Start(/*attachLibrary=*/false);
        s.Play();
        EXPECT_FLOAT_EQ(s.ClipLength(), 1.0f);
        EXPECT_NEAR(f.SecondsUntilStopped(s), 1.0f, kFrame + 1e-4f);
        EXPECT_TRUE(f.log.Lines().empty());  // no library is not an error: headless tests run so
    }
    {
        AudioFixture f;
        AudioSource& s = f.AddSource("Kazoo", false, "Band");
        f.Start();
        // Each Play() restarts the source, so the second measured below counts from the last call.
        for (int i = 0; i < 3; ++i) s.Play();
        EXPECT_TRUE(s.IsPlaying());
        EXPECT_EQ(s.Clip(), nullptr);
        EXPECT_NEAR(f.SecondsUntilStopped(s), 1.0f, kFrame + 1e-4f);
        ASSERT_EQ(f.log.Lines().size(), 1u);  // once, not once per Play()
        EXPECT_NE(f.log.Lines()[0].find("\"Kazoo\""), std::string::npos);
        EXPECT_NE(f.log.Lines()[0].find("Band"), std::string::npos);
    }
}

TEST(AudioSource, WithoutAClipNameNothingPlaysAndOneLineSaysWhere) {
    AudioFixture f;
    AudioSource& s = f.AddSource("", false, "Silent");
    f.Start();
    s.Play();
    // Repeated to show that the line is logged once for the source and not for each failed call.
    s.Play();
    f.engine.RunFrames(3);
    EXPECT_FALSE(s.IsPlaying());
    ASSERT_EQ(f.log.Lines().size(), 1u);
    EXPECT_NE(f.log.Lines()[0].find("Silent"), std::string::npos);
}

TEST(AudioSource, LoopingPlaysOnWithTimeInsideTheClip) {
    AudioFixture f;
    AudioSource& s = f.AddSource("CountdownBeep", /*loop=*/true);
    f.Start();
    s.Play();
    // The bounds are checked after each frame, so a wrap that let time reach the clip's length
    // even once would fail.
    for (int i = 0; i < 120; ++i) {  // 2 s: more than ten passes of the 0.18 s clip
        f.engine.RunFrame();
        ASSERT_TRUE(s.IsPlaying());
        ASSERT_GE(s.time, 0.0f);
        ASSERT_LT(s.time, s.ClipLength());
    }
    // 119 advanced frames at 1/60 s, wrapped by the clip's length.
    EXPECT_NEAR(s.time, std::fmod(119.0f * kFrame, s.ClipLength()), 1e-3f);

    // Switching the loop off lets the current pass finish.
    s.loop = false;
    // 119 / 60 = 1.983 s is eleven passes of 0.18 s plus about 0.003 s, so nearly a whole pass is
    // left when the loop is switched off.
    const float remaining = s.ClipLength() - s.time;
    EXPECT_NEAR(f.SecondsUntilStopped(s) + kFrame, remaining, kFrame + 1e-4f);
}

TEST(AudioSource, StopRewindsAndPauseHoldsUntilPlayResumes) {
    AudioFixture f;
    AudioSource& s = f.AddSource("StartBeep");
    f.Start();
    s.Play();
    f.engine.RunFrames(13);  // 12 advanced frames = 0.2 s
    EXPECT_NEAR(s.time, 0.2f, 1e-4f);

    s.Pause();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(s.IsPaused());
    // A held source has no run, so its PlayId is 0 just as if nothing were playing.
    EXPECT_EQ(s.PlayId(), 0u);
    f.engine.RunFrames(60);
    EXPECT_NEAR(s.time, 0.2f, 1e-4f);

    s.Play();  // resumes
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_NEAR(s.time, 0.2f, 1e-4f);
    EXPECT_NEAR(f.SecondsUntilStopped(s), 0.45f, kFrame + 1e-4f);

    // The source ran to its end just above, so this Play() starts from 0 and does not resume.
    s.Play();
    f.engine.RunFrames(13);
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_FALSE(s.IsPaused());
    EXPECT_EQ(s.time, 0.0f);
    s.Pause();  // pausing a stopped source changes nothing
    EXPECT_FALSE(s.IsPaused());

    // Play while playing starts again from the start.
    s.Play();
    f.engine.RunFrames(13);
    s.Play();
    EXPECT_EQ(s.time, 0.0f);
    EXPECT_TRUE(s.IsPlaying());
}

TEST(AudioSource, WholeOutputPauseFreezesEverySourceWithoutStoppingIt) {
    AudioFixture f;
    AudioSource& beep = f.AddSource("StartBeep", false, "A");
    AudioSource& engine = f.AddSource("EngineLoop", true, "B");
    f.Start();
    beep.Play();
    engine.Play();
    f.engine.RunFrames(13);
    const float beepAt = beep.time;
    const float engineAt = engine.time;

    f.engine.Settings().audioPaused = true;
    f.engine.RunFrames(120);  // longer than the beep
    EXPECT_TRUE(beep.IsPlaying());
    EXPECT_TRUE(engine.IsPlaying());
    // Exact equality is meant: a frozen source's time is not touched at all, while IsPlaying()
    // stays true, unlike after Pause().
    EXPECT_EQ(beep.time, beepAt);
    EXPECT_EQ(engine.time, engineAt);

    f.engine.Settings().audioPaused = false;
    // About 0.45 s of the beep is left. It was already running, so the frame the helper takes off
    // for a start is added back.
    EXPECT_NEAR(f.SecondsUntilStopped(beep) + kFrame, 0.65f - beepAt, kFrame + 1e-4f);
    EXPECT_TRUE(engine.IsPlaying());
}

TEST(AudioSource, PlayWhenActiveFollowsTheObjectBeingShownAndHidden) {
    AudioFixture f;
    AudioSource& music = f.AddSource("MenuMusic", true, "Music");
    // Set before Start(), because it is the activation that starts the source; no frame has to run
    // first. The second source has the same clip without the flag and stays silent.
    music.playWhenActive = true;
    AudioSource& idle = f.AddSource("MenuMusic", true, "Idle");
    f.Start();
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_FALSE(idle.IsPlaying());
    // Moves the music away from 0, so that the rewind checked after hiding it means something.
    f.engine.RunFrames(30);

    // The music switch hides the music's object: it stops and rewinds...
    music.Object().SetActive(false);
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(music.time, 0.0f);
    music.Play();  // ...and a hidden source does not play.
    EXPECT_FALSE(music.IsPlaying());

    // Shown again, it starts over.
    music.Object().SetActive(true);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(music.time, 0.0f);
}

TEST(AudioSource, OneShotPlaysOnceThenPlayFollowsLoopAgain) {
    AudioFixture f;
    AudioSource& s = f.AddSource("EngineLoop", /*loop=*/true);
    f.Start();
    // The one-shot replaces the clip name and suspends looping for this run, while the loop field
    // stays true. Looping() tells what the current run does.
    s.PlayOneShot("CountdownBeep");
    EXPECT_EQ(s.clip, "CountdownBeep");
    EXPECT_FALSE(s.Looping());
    EXPECT_NEAR(f.SecondsUntilStopped(s), 0.18f, kFrame + 1e-4f);

    // The source now loops the beep, as the one-shot's clip name stays. After 60 frames, or 1 s, a
    // single 0.18 s pass would be long over.
    s.Play();
    EXPECT_TRUE(s.Looping());
    f.engine.RunFrames(60);
    EXPECT_TRUE(s.IsPlaying());
}

TEST(AudioSource, SeekingMovesPlaybackAndGivesTheMixerANewRun) {
    AudioFixture f;
    AudioSource& s = f.AddSource("StartBeep");
    f.Start();
    s.Play();
    f.engine.RunFrame();
    const std::uint32_t first = s.PlayId();
    EXPECT_NE(first, 0u);
    f.engine.RunFrame();
    EXPECT_EQ(s.PlayId(), first);  // playing on: same run

    // Writing the field is the seek. The next frame notices the jump, gives out a new PlayId so
    // that the mixer moves too, and still advances by its own length: 0.6 + 1/60 = 0.617 s.
    s.time = 0.6f;
    f.engine.RunFrame();
    EXPECT_NE(s.PlayId(), first);
    EXPECT_NEAR(s.time, 0.6f + kFrame, 1e-4f);

    s.time = 99.0f;  // past the end: clamped, so it ends in the next frame
    f.engine.RunFrame();
    EXPECT_FALSE(s.IsPlaying());
}

TEST(AudioSource, SceneFilesSetItsFieldsAndButtonsCallItsOperations) {
    AudioFixture f;
    ComponentRegistry registry;
    RegisterAudioComponents(registry);
    SceneLoader loader{registry, f.log, "unused"};
    auto scene = loader.Build(f.engine, "T", 0, loader.ParseText(R"({"objects": [
        {"name": "Hud", "components": [{"type": "AudioSource", "clip": "SkidLoop", "loop": true,
                                        "volume": 0.25, "pitch": 1.5, "playWhenActive": true}]}]})",
                                                                  "scenes/t.json"));
    ASSERT_NE(scene, nullptr);
    auto* s = scene->FindObject("Hud")->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clip, "SkidLoop");
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->volume, 0.25f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    EXPECT_TRUE(s->playWhenActive);

    Scene& live = f.Activate(std::move(scene));
    // The library comes after activation here, so playWhenActive has to work whichever of the two
    // happens first.
    AttachClipLibrary(live, test::TestLibrary());
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->ClipLength(), 1.0f);
    // Operations are found by name on the component's type and called with the component, so a
    // scene file can name them without the caller knowing the class.
    const ComponentType& type = s->Type();
    ASSERT_NE(type.FindOperation("Stop"), nullptr);
    ASSERT_NE(type.FindOperation("Play"), nullptr);
    ASSERT_NE(type.FindOperation("Pause"), nullptr);
    (*type.FindOperation("Stop"))(*s);
    EXPECT_FALSE(s->IsPlaying());
    (*type.FindOperation("Play"))(*s);
    EXPECT_TRUE(s->IsPlaying());
}

TEST(AudioSource, CopiesTakeSettingsButNotPlayback) {
    AudioFixture f;
    AudioSource& s = f.AddSource("SkidLoop", true, "Wheel");
    s.volume = 0.4f;
    s.pitch = 1.2f;
    f.Start();
    s.Play();
    // Puts the original in mid-play, so the copy's zero time and stopped state cannot come from an
    // idle template.
    f.engine.RunFrames(10);
    SceneObject& copy = f.engine.ActiveScene()->CopyTemplate(s.Object(), Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* c = copy.GetComponent<AudioSource>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->clip, "SkidLoop");
    EXPECT_TRUE(c->loop);
    EXPECT_FLOAT_EQ(c->volume, 0.4f);
    EXPECT_FLOAT_EQ(c->pitch, 1.2f);
    EXPECT_FALSE(c->IsPlaying());
    EXPECT_EQ(c->time, 0.0f);
    // The copy is a source of the scene of its own: it plays and stops independently.
    c->Play();
    s.Stop();
    f.engine.RunFrames(5);
    EXPECT_TRUE(c->IsPlaying());
    // The copy has joined the scene's audio system by itself, and the original remains listed
    // although it is stopped.
    EXPECT_EQ(f.engine.ActiveScene()->System<AudioSystem>().Sources().size(), 2u);
}

}  // namespace
}  // namespace racer
