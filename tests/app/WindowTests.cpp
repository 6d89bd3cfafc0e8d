// The race scene as the game ships it, in a real window (SDL's offscreen driver and Mesa, unless
// SDL_VIDEODRIVER says otherwise): what is drawn, and what the mouse, fingers and keys do to it.
// The tests skip when no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "app/WindowInput.h"
#include "app/WindowSounds.h"
#include "platform/ads/InterstitialScreen.h"
#include "platform/audio/AudioSource.h"
#include "platform/effects/EngineSound.h"
#include "platform/effects/WheelEffects.h"
#include "platform/input/InputNames.h"
#include "platform/input/SteeringWheelControl.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/WidgetDrawer.h"
#include "platform/render/Window.h"
#include "platform/scene/SceneLoader.h"
#include "race/GameController.h"
#include "race/OnScreenDisplay.h"
#include "race/circuits/CircuitLayout.h"
#include "state/SavedStateKeys.h"
#include "state/SceneTable.h"
#include "tests/platform/render/GlTestSupport.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RunRacer.h"
#include "vehicles/Autopilot.h"
#include "vehicles/CarController.h"
#include "vehicles/CarPropEngine.h"

namespace racer {
namespace {

using test::Rgb;

// The shipped scenes with every component of the game, on the simulated clock.
struct ShippedScenes {
    test::EngineFixture f;
    ComponentRegistry registry;
    std::unique_ptr<SceneLoader> loader;
    std::unique_ptr<BuildOrder> order;

    ShippedScenes() {
        RegisterAllComponents(registry);
        loader = std::make_unique<SceneLoader>(registry, f.log, RACER_DATA_DIR);
        order = std::make_unique<BuildOrder>(*loader, f.log);
        order->Load(std::string(RACER_DATA_DIR) + "/build.json");
        f.engine.SetSceneProvider(order.get());
    }
    /// Loads the race on a circuit (the first unless given) with the given control set (0
    /// wheel, 1 arrows).
    Scene* LoadRace(int controls, int circuit = 1) {
        f.store.SetInt(kControlsSelected, controls);
        f.store.SetInt(kLevelChosen, circuit);
        f.engine.LoadScene(kRaceSceneIndex);
        f.engine.RunFrame();
        return f.engine.ActiveSceneName() == kRaceSceneName ? f.engine.ActiveScene() : nullptr;
    }
};

TEST(RaceSceneLayout, EveryShownWidgetStaysInsideTinyWideAndPortraitWindows) {
    for (const int controls : {0, 1}) {
        ShippedScenes s;
        Scene* race = s.LoadRace(controls);
        ASSERT_NE(race, nullptr);
        // Show every panel the race can open, so they are checked too.
        for (const char* path : {"Canvas/PauseMenu", "Canvas/PauseBG", "Canvas/QuitMenu"})
            race->FindObject(path)->SetActive(true);
        auto check = [&](glm::ivec2 px, const UiInsets& safe) {
            const UiCanvas canvas = UiCanvas::For(px, safe);
            int seen = 0;
            VisitWidgets(*race, canvas, [&](const WidgetVisit& v) {
                ++seen;
                const ScreenRect r = canvas.ToScreen(v.rect);
                const glm::vec2 end = r.position + r.size;
                const float slack = 0.01f;
                EXPECT_TRUE(r.position.x >= -slack && r.position.y >= -slack && end.x <= px.x + slack &&
                            end.y <= px.y + slack)
                    << v.widget.Object().Path() << " at " << px.x << "x" << px.y << ", safe area from "
                    << safe.left;
            });
            EXPECT_GT(seen, 30);
        };
        for (const glm::ivec2 px : {glm::ivec2(1280, 720), glm::ivec2(2400, 1000), glm::ivec2(540, 960),
                                    glm::ivec2(320, 480), glm::ivec2(40, 30)}) {
            check(px, UiInsets{});
            // A notch on each side and a bottom bar: what keeps inside the safe area stays on screen.
            const float notch = static_cast<float>(px.x) * 0.05f, bar = static_cast<float>(px.y) * 0.04f;
            check(px, UiInsets{notch, 0.0f, notch, bar});
        }
    }
}

// At the end of the race the panel must not be covered by what the race showed: the speed
// readout and the HUD's plates keep clear of it on every shape of screen.
TEST(RaceSceneLayout, TheEndOfRacePanelIsClearOfTheSpeedReadoutAndTheHudPlates) {
    ShippedScenes s;
    Scene* race = s.LoadRace(1);
    ASSERT_NE(race, nullptr);
    auto rectOf = [&](const char* path, const UiCanvas& canvas) {
        return LayoutWidget(*FirstWidget(*race->FindObject(path)), canvas);
    };
    for (const glm::ivec2 px : {glm::ivec2(1280, 720), glm::ivec2(2340, 1080), glm::ivec2(960, 720),
                                glm::ivec2(1080, 1920)})
        for (const UiInsets& safe : {UiInsets{}, UiInsets{80.0f, 0.0f, 40.0f, 36.0f}}) {
            const UiCanvas canvas = UiCanvas::For(px, safe);
            const UiRect panel = rectOf("Canvas/EndRace/Background", canvas);
            for (const char* path : {"Canvas/HUD/Speed", "Canvas/HUD/SpeedPlate", "Canvas/HUD/InfoPlate",
                                     "Canvas/HUD/ClockPlate", "Canvas/HUD/BestLapTime", "Canvas/HUD/Position"}) {
                const UiRect overlap = Intersect(panel, rectOf(path, canvas));
                EXPECT_TRUE(overlap.size.x <= 0.0f || overlap.size.y <= 0.0f)
                    << path << " under the end-of-race panel at " << px.x << "x" << px.y << ", notch " << safe.left;
            }
            // And the panel holds its own lines and buttons.
            for (const char* path : {"Canvas/EndRace/RaceComplete", "Canvas/EndRace/NewCredits", "Canvas/EndRace/NextRace",
                                     "Canvas/EndRace/Quit"}) {
                const UiRect inside = Intersect(panel, rectOf(path, canvas));
                EXPECT_NEAR(inside.size.x * inside.size.y, rectOf(path, canvas).size.x * rectOf(path, canvas).size.y, 0.5f)
                    << path;
            }
        }
}

// The opponents blink after the start (and after each respawn) by switching off the mesh
// components found through their material slots: the shipped cars' real meshes must be found,
// hidden for the flicker and shown again.
TEST(ShippedOpponents, TheirMeshesFlickerAfterTheStartAndEndShown) {
    ShippedScenes s;
    Scene* race = s.LoadRace(0);
    ASSERT_NE(race, nullptr);
    std::vector<CarPropEngine*> opponents;
    race->FindAll(opponents);
    ASSERT_EQ(opponents.size(), 5u);
    std::vector<SceneObject*> parts{&opponents[0]->Object()};
    opponents[0]->Object().CollectActiveDescendants(parts);
    std::vector<MeshRenderer*> meshes;
    for (SceneObject* part : parts)
        if (auto* mesh = part->GetComponent<MeshRenderer>()) meshes.push_back(mesh);
    ASSERT_FALSE(meshes.empty());

    int hiddenFrames = 0;
    const float started = s.f.engine.Time().GameTime();
    while (s.f.engine.Time().GameTime() - started < 2.5f) {
        s.f.engine.RunFrame();
        bool allHidden = true;
        for (MeshRenderer* mesh : meshes) allHidden = allHidden && !mesh->IsEnabled();
        hiddenFrames += allHidden ? 1 : 0;
    }
    EXPECT_GT(hiddenFrames, 0);
    for (MeshRenderer* mesh : meshes) EXPECT_TRUE(mesh->IsEnabled()) << mesh->Object().Path();
}

TEST(WindowSounds, TheCarsEngineNoteAndEachWheelsSkidPlayTheirLoops) {
    ShippedScenes s;
    Scene* race = s.LoadRace(1);
    ASSERT_NE(race, nullptr);
    WindowSounds sounds;
    sounds.SceneStarted(*race);
    EXPECT_EQ(sounds.EngineCount(), 1) << "the player's car";
    EXPECT_EQ(sounds.SkidCount(), 4) << "one per wheel";
    for (int i = 0; i < 10; ++i) {
        s.f.engine.RunFrame();
        sounds.Update();
    }
    const auto* engineSound = race->FindWithTag("Player")->GetComponent<EngineSound>();
    ASSERT_NE(engineSound, nullptr);
    const auto* note = engineSound->Object().GetComponent<AudioSource>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->clip, "EngineLoop");
    EXPECT_TRUE(note->IsPlaying());
    EXPECT_TRUE(note->Looping());
    EXPECT_FLOAT_EQ(note->pitch, engineSound->Pitch());
    EXPECT_FLOAT_EQ(note->volume, engineSound->Volume() * WindowSounds::kEngineMix);

    std::vector<WheelEffects*> wheels;
    race->FindAll(wheels);
    ASSERT_FALSE(wheels.empty());
    WheelEffects* wheel = wheels.front();
    const auto* skid = wheel->Object().GetComponent<AudioSource>();
    ASSERT_NE(skid, nullptr);
    EXPECT_EQ(skid->clip, "SkidLoop");
    EXPECT_FALSE(skid->IsPlaying());
    wheel->PlayAudio();  // what the car controller does when the wheel slips
    s.f.engine.RunFrame();
    sounds.Update();
    EXPECT_TRUE(skid->IsPlaying());
    const float full = WindowSounds::SkidLevel(wheel->skidVolume, wheel->SlipAmount());
    EXPECT_GT(skid->volume, 0.0f);
    EXPECT_LT(skid->volume, full) << "the skid fades in";
    for (int i = 0; i < 30; ++i) {
        s.f.engine.RunFrame();
        sounds.Update();
    }
    EXPECT_FLOAT_EQ(skid->volume, WindowSounds::SkidLevel(wheel->skidVolume, wheel->SlipAmount()));
    wheel->StopAudio();
    s.f.engine.RunFrame();
    sounds.Update();
    EXPECT_TRUE(skid->IsPlaying()) << "and fades out rather than stopping dead";
    for (int i = 0; i < 30; ++i) {
        s.f.engine.RunFrame();
        sounds.Update();
    }
    EXPECT_FALSE(skid->IsPlaying());
    EXPECT_LT(WindowSounds::SkidLevel(1.0f, 0.4f), WindowSounds::SkidLevel(1.0f, 0.9f)) << "harder slides are louder";
}

class WindowedRace : public ::testing::Test {
protected:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 540;

    /// The window's size when it opens (SDL's offscreen driver keeps its GL surface at this
    /// size: a later resize moves the layout and the pointers, not the pixels drawn).
    virtual glm::ivec2 OpenSize() const { return {kWidth, kHeight}; }

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        s = std::make_unique<ShippedScenes>();
        if (!window.Open("window test", OpenSize().x, OpenSize().y, s->f.log)) {
            const auto lines = s->f.log.Lines();
            GTEST_SKIP() << "no GL context: " << (lines.empty() ? std::string("?") : lines.back());
        }
        SDL_Event e;
        while (window.PollEvent(e)) {
        }
        test::PinLoadedLibraries();
        ASSERT_TRUE(renderer.Init(s->f.log));
        ASSERT_TRUE(overlay.Init(s->f.log));
        drawer = std::make_unique<SceneDrawer>(renderer, s->f.log);
        widgets = std::make_unique<WidgetDrawer>(overlay);
        input = std::make_unique<WindowInput>(window, s->f.log);
        s->f.engine.SetFrameRenderer([this](Scene& scene) {
            test::CountAllocations(countDrawing);
            drawer->Draw(scene, window.DrawableSize());
            widgets->Draw(scene, window.DrawableSize(), window.SafeArea());
            test::CountAllocations(false);
        });
    }
    void TearDown() override {
        if (s) s->f.engine.SetFrameRenderer(nullptr);
        input.reset();
        widgets.reset();
        drawer.reset();
        overlay.Shutdown();
        renderer.Shutdown();
        s.reset();  // the scenes go before the window
        window.Close();
    }

    Scene* Load(int controls, int circuit = 1) {
        race = s->LoadRace(controls, circuit);
        if (race) {
            hud = race->Find<OnScreenDisplay>();
            game = race->Find<GameController>();
        }
        return race;
    }
    // One frame as the window runs it: the queued events, the axes, the frame.
    void Frame() {
        SDL_Event e;
        while (window.PollEvent(e)) input->HandleEvent(e, s->f.engine);
        input->BeforeFrame(s->f.engine, s->f.engine.Time().RealDelta());
        s->f.engine.RunFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Where a widget is on the framebuffer, in pixels (y down).
    ScreenRect RectOf(const char* path) {
        const Widget* w = FirstWidget(*race->FindObject(path));
        const UiCanvas canvas = UiCanvas::For(window.DrawableSize(), window.SafeArea());
        return canvas.ToScreen(LayoutWidget(*w, canvas));
    }
    static glm::vec2 Centre(const ScreenRect& r) { return r.position + r.size * 0.5f; }

    SDL_Event Mouse(Uint32 type, glm::vec2 pixel) {
        SDL_Event e{};
        e.type = type;
        const glm::vec2 ratio = glm::vec2(window.DrawableSize()) / glm::vec2(window.WindowSize());
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<Sint32>(pixel.x / ratio.x);
            e.motion.y = static_cast<Sint32>(pixel.y / ratio.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<Sint32>(pixel.x / ratio.x);
            e.button.y = static_cast<Sint32>(pixel.y / ratio.y);
        }
        return e;
    }
    void Finger(Uint32 type, SDL_FingerID id, glm::vec2 pixel) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        const glm::vec2 drawable(window.DrawableSize());
        e.tfinger.x = pixel.x / drawable.x;
        e.tfinger.y = pixel.y / drawable.y;
        input->HandleEvent(e, s->f.engine);
    }
    // Drags a finger round the wheel's centre from straight up to `degrees` clockwise.
    void TurnWheel(SDL_FingerID id, float degrees) {
        const ScreenRect wheel = RectOf("Canvas/WheelControl/Wheel");
        const glm::vec2 c = Centre(wheel);
        const float r = wheel.size.x * 0.4f;
        auto at = [&](float deg) {
            return c + r * glm::vec2(std::sin(glm::radians(deg)), -std::cos(glm::radians(deg)));
        };
        Finger(SDL_FINGERDOWN, id, at(0.0f));
        for (int i = 1; i <= 10; ++i) Finger(SDL_FINGERMOTION, id, at(degrees * static_cast<float>(i) / 10.0f));
    }
    float Axis(std::string_view name) { return s->f.engine.Input().GetAxis(name); }

    // Pixels of the current frame (read before any swap), top row first.
    void Capture() {
        size = window.DrawableSize();
        ASSERT_TRUE(ReadFramebufferRgba(size.x, size.y, pixels));
    }
    Rgb Pixel(glm::ivec2 p) const {
        p = glm::clamp(p, glm::ivec2(0), size - 1);
        const size_t at = (static_cast<size_t>(p.y) * static_cast<size_t>(size.x) + static_cast<size_t>(p.x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }
    glm::ivec2 PixelOf(Vec3 world) const {
        const Camera& camera = drawer->ViewCamera();
        const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
        const glm::vec4 clip = ProjectionMatrix(camera, aspect) * ViewMatrix(camera) * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(size.x)),
                static_cast<int>((0.5f - ndc.y * 0.5f) * static_cast<float>(size.y))};
    }
    int WhitePixelsIn(const ScreenRect& r) const {
        int n = 0;
        for (int y = static_cast<int>(r.position.y); y < static_cast<int>(r.position.y + r.size.y); ++y)
            for (int x = static_cast<int>(r.position.x); x < static_cast<int>(r.position.x + r.size.x); ++x) {
                const Rgb c = Pixel({x, y});
                if (c.r > 235 && c.g > 235 && c.b > 235) ++n;
            }
        return n;
    }

    std::unique_ptr<ShippedScenes> s;
    Window window;
    Renderer renderer;
    Overlay2D overlay;
    std::unique_ptr<SceneDrawer> drawer;
    std::unique_ptr<WidgetDrawer> widgets;
    std::unique_ptr<WindowInput> input;
    Scene* race = nullptr;
    OnScreenDisplay* hud = nullptr;
    GameController* game = nullptr;
    glm::ivec2 size{0};
    std::vector<uint8_t> pixels;
    bool countDrawing = false;  // count allocations while a frame is drawn
};

TEST_F(WindowedRace, TheCountdownFrameShowsTheRoadThePlayersCarAndTheThree) {
    ASSERT_NE(Load(1), nullptr);
    for (int i = 0; i < 600 && hud->countDownText->text != "3"; ++i) Frame();
    ASSERT_EQ(hud->countDownText->text, "3");
    Capture();

    // The car: the middle of its tail, low on the body shell, shows the car's paint.
    const SceneObject* car = race->FindWithTag("Player");
    ASSERT_NE(car, nullptr);
    const SceneObject* body = car->Find("Body");
    const auto* looks = body->GetComponent<MeshRenderer>();
    ASSERT_TRUE(looks && looks->Mesh());
    Vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : looks->Mesh()->positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The paint is the colour covering most of the body (glass, trim and lights cover less).
    std::map<std::array<float, 3>, float> colourCount;
    const MeshData& m = *looks->Mesh();
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec3 a = m.positions[m.indices[i]];
        const glm::vec4 c = m.colors[m.indices[i]];
        colourCount[{c.r, c.g, c.b}] +=
            glm::length(glm::cross(m.positions[m.indices[i + 1]] - a, m.positions[m.indices[i + 2]] - a));
    }
    const auto commonest = std::max_element(colourCount.begin(), colourCount.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    const Vec3 paint(commonest->first[0], commonest->first[1], commonest->first[2]);
    const Vec3 tail = body->TransformPoint(Vec3(0.0f, lo.y + 0.3f * (hi.y - lo.y), lo.z + 0.01f));
    const Rgb seen = Pixel(PixelOf(tail));
    const Vec3 seenColour(seen.r, seen.g, seen.b);
    ASSERT_GT(seen.Brightness(), 60) << seen;
    EXPECT_GT(glm::dot(glm::normalize(seenColour), glm::normalize(paint)), 0.97f)
        << "paint " << paint.r << " " << paint.g << " " << paint.b << ", seen " << seen;

    // The road: beside the car and a little behind it, plain asphalt grey.
    const SceneObject* start = race->FindObject("Road1/StartPoint");
    ASSERT_NE(start, nullptr);
    Vec3 beside = start->Position() + start->Right() * 3.0f - start->Forward() * 1.0f;
    beside.y -= 0.3f;  // the start point stands a path node's height above the road
    const Rgb road = Pixel(PixelOf(beside));
    const int spread = std::max({road.r, road.g, road.b}) - std::min({road.r, road.g, road.b});
    EXPECT_LT(spread, 25) << "grey, not grass or sky: " << road;
    EXPECT_GT(road.Brightness(), 3 * 40) << road;
    EXPECT_LT(road.Brightness(), 3 * 170) << road;

    // The "3": white glyph pixels in the countdown label's box, which go when the text does.
    const ScreenRect label = RectOf("Canvas/HUD/CountDown");
    const int withDigit = WhitePixelsIn(label);
    hud->countDownText->text.clear();
    drawer->Draw(*race, size);
    widgets->Draw(*race, size);
    Capture();
    const int without = WhitePixelsIn(label);
    EXPECT_GT(withDigit - without, 400) << withDigit << " white pixels with the digit, " << without << " without";
}

// Each circuit in its own setting: its own sky fills the top of the frame, and beside the grid
// its run-off shows in its own colour, apart from the asphalt.
TEST_F(WindowedRace, EachCircuitShowsItsOwnSkyAndItsRunOffAtTheStart) {
    std::vector<glm::vec3> skies;
    for (int circuit = 1; circuit <= 3; ++circuit) {
        SCOPED_TRACE(circuit);
        std::optional<CircuitLayout> layout = LoadCircuit(RACER_DATA_DIR, circuit, s->f.log);
        ASSERT_TRUE(layout.has_value());
        const CircuitLook& look = layout->definition.look;
        ASSERT_NE(Load(1, circuit), nullptr);
        Frames(5);
        Capture();
        EXPECT_EQ(drawer->FrameEnvironment().skyColor, look.sky);
        skies.push_back(look.sky);

        // The sky: a good share of the top tenth of the frame in the circuit's sky colour.
        const Rgb sky{static_cast<uint8_t>(std::lround(look.sky.r * 255.0f)),
                      static_cast<uint8_t>(std::lround(look.sky.g * 255.0f)),
                      static_cast<uint8_t>(std::lround(look.sky.b * 255.0f))};
        int skyPixels = 0, topPixels = 0;
        for (int y = 0; y < size.y / 10; y += 2)
            for (int x = 0; x < size.x; x += 2, ++topPixels) {
                const Rgb c = Pixel({x, y});
                skyPixels += std::abs(c.r - sky.r) + std::abs(c.g - sky.g) + std::abs(c.b - sky.b) < 12;
            }
        EXPECT_GT(skyPixels, topPixels / 5) << skyPixels << " of " << topPixels;

        // The run-off beside the road ahead of the grid, right of the player's column, against
        // the asphalt next to it.
        const SceneObject* car = race->FindWithTag("Player");
        ASSERT_NE(car, nullptr);
        const float ahead = layout->Project(car->Position()).distance + 14.0f;
        const CentreSample at = layout->SampleAt(ahead);
        const Vec2 runOff = layout->RunOffAt(ahead);
        const Rgb grass = Pixel(PixelOf(at.position + at.right * (at.width * 0.5f + runOff.y * 0.5f)));
        const Rgb asphalt = Pixel(PixelOf(at.position + at.right * (at.width * 0.25f)));
        const int apart = std::abs(grass.r - asphalt.r) + std::abs(grass.g - asphalt.g) + std::abs(grass.b - asphalt.b);
        EXPECT_GT(apart, 60) << "run-off " << grass << ", road " << asphalt;
        const glm::vec3 lit = look.runOff * (look.ambient + look.sunColour * std::max(0.0f, -glm::normalize(look.sunDirection).y));
        const glm::vec3 seen(grass.r, grass.g, grass.b);
        EXPECT_GT(glm::dot(glm::normalize(seen), glm::normalize(lit)), 0.97f) << "run-off " << grass;
    }
    // Three settings, three skies.
    EXPECT_NE(skies[0], skies[1]);
    EXPECT_NE(skies[1], skies[2]);
    EXPECT_NE(skies[0], skies[2]);
}

TEST_F(WindowedRace, AMouseClickOnThePauseButtonPausesAndEscapeResumes) {
    ASSERT_NE(Load(1), nullptr);
    Frames(3);
    ASSERT_FLOAT_EQ(s->f.engine.Time().TimeScale(), GameController::kRaceTimeScale);
    const glm::vec2 pause = Centre(RectOf("Canvas/HUD/PauseButton"));
    // Through SDL's own queue, as a real click arrives.
    SDL_Event down = Mouse(SDL_MOUSEBUTTONDOWN, pause), up = Mouse(SDL_MOUSEBUTTONUP, pause);
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    ASSERT_EQ(SDL_PushEvent(&up), 1);
    Frames(2);
    EXPECT_TRUE(game->pause);
    EXPECT_FLOAT_EQ(s->f.engine.Time().TimeScale(), 0.0f);
    EXPECT_TRUE(race->FindObject("Canvas/PauseMenu")->ActiveInHierarchy());

    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.type = SDL_KEYDOWN;
    esc.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    input->HandleEvent(esc, s->f.engine);
    Frames(1);
    EXPECT_FALSE(game->pause);
    EXPECT_FLOAT_EQ(s->f.engine.Time().TimeScale(), GameController::kRaceTimeScale);
}

// An advertisement over a running race: drawn over every widget, it takes the clicks, the pause
// key and the driving keys until its own close button, which appears after its delay.
TEST_F(WindowedRace, AnInterstitialCoversTheRaceAndTakesAllInputUntilItsCloseButton) {
    ASSERT_NE(Load(1), nullptr);
    Frames(3);
    InterstitialScreen screen(s->f.engine, std::nullopt);
    int closed = 0;
    InterstitialShow show;
    show.network = "AdMob";
    show.picture.width = 16;
    show.picture.height = 9;
    for (int i = 0; i < 16 * 9; ++i) show.picture.rgba.insert(show.picture.rgba.end(), {250, 0, 250, 255});
    show.onClosed = [&] { ++closed; };
    screen.Show(std::move(show));
    Frames(2);
    Capture();
    const Rgb middle = Pixel(size / 2);
    EXPECT_TRUE(middle.r > 200 && middle.g < 60 && middle.b > 200) << middle;

    const glm::vec2 pause = Centre(RectOf("Canvas/HUD/PauseButton"));
    SDL_Event down = Mouse(SDL_MOUSEBUTTONDOWN, pause), up = Mouse(SDL_MOUSEBUTTONUP, pause);
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    ASSERT_EQ(SDL_PushEvent(&up), 1);
    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.type = SDL_KEYDOWN;
    esc.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    input->HandleEvent(esc, s->f.engine);
    SDL_Event gas{};
    gas.type = SDL_KEYDOWN;
    gas.key.type = SDL_KEYDOWN;
    gas.key.keysym.scancode = SDL_SCANCODE_UP;
    input->HandleEvent(gas, s->f.engine);
    Frames(2);
    EXPECT_FALSE(game->pause) << "nothing beneath the advertisement reacts";
    EXPECT_EQ(Axis(kVerticalAxis), 0.0f);

    for (int i = 0; i < 200 && !race->FindObject("Interstitial/Close")->OwnActive(); ++i) Frame();
    const glm::vec2 close = Centre(RectOf("Interstitial/Close"));
    SDL_Event closeDown = Mouse(SDL_MOUSEBUTTONDOWN, close), closeUp = Mouse(SDL_MOUSEBUTTONUP, close);
    ASSERT_EQ(SDL_PushEvent(&closeDown), 1);
    ASSERT_EQ(SDL_PushEvent(&closeUp), 1);
    Frames(2);
    EXPECT_EQ(closed, 1);
    EXPECT_GT(Axis(kVerticalAxis), 0.0f) << "the held key drives again";
    input->HandleEvent(esc, s->f.engine);
    Frames(1);
    EXPECT_TRUE(game->pause);
}

// When the race ends the pause button goes with the driving controls, so a touch meant for the
// end-of-race panel cannot open the pause panel over it; Escape still pauses.
TEST_F(WindowedRace, AtTheEndOfTheRaceThePauseButtonGoesWithTheControlsAndEscapeStillPauses) {
    ASSERT_NE(Load(1), nullptr);
    Frames(3);
    SceneObject* button = race->FindObject("Canvas/HUD/PauseButton");
    const ScreenRect rect = RectOf("Canvas/HUD/PauseButton");
    auto drawnWithout = [&](bool hidden) {
        button->SetActive(!hidden);
        drawer->Draw(*race, size);
        widgets->Draw(*race, size, window.SafeArea());
        Capture();
        std::vector<Rgb> out;
        for (int y = int(rect.position.y); y < int(rect.position.y + rect.size.y); ++y)
            for (int x = int(rect.position.x); x < int(rect.position.x + rect.size.x); ++x) out.push_back(Pixel({x, y}));
        button->SetActive(true);
        return out;
    };
    auto differing = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 30;
        return n;
    };
    Capture();
    EXPECT_GT(differing(drawnWithout(false), drawnWithout(true)), 200) << "shown while the race runs";

    hud->ShowCreditsEarned(5000, 1000, 6000);
    hud->EndRaceInfo();
    Frames(1);
    EXPECT_EQ(differing(drawnWithout(false), drawnWithout(true)), 0) << "nothing of it is drawn over the end panel";
    const glm::vec2 pause = Centre(rect);
    input->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, pause), s->f.engine);
    input->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, pause), s->f.engine);
    Frames(2);
    EXPECT_FALSE(game->pause) << "a touch where it was does not pause";
    EXPECT_FALSE(race->FindObject("Canvas/PauseMenu")->ActiveInHierarchy());

    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.type = SDL_KEYDOWN;
    esc.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    input->HandleEvent(esc, s->f.engine);
    Frames(1);
    EXPECT_TRUE(game->pause) << "Escape still pauses";
    EXPECT_TRUE(race->FindObject("Canvas/PauseMenu")->ActiveInHierarchy());
}

TEST_F(WindowedRace, ArrowKeysAndLettersDriveThroughTheKeyboardSource) {
    ASSERT_NE(Load(1), nullptr);
    auto key = [&](Uint32 type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.keysym.scancode = code;
        input->HandleEvent(e, s->f.engine);
    };
    key(SDL_KEYDOWN, SDL_SCANCODE_W);
    key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
    key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    Frames(60);  // the keyboard's axes glide in over a third of a second
    InputAxes& in = s->f.engine.Input();
    EXPECT_FLOAT_EQ(in.GetAxis(kVerticalAxis), 1.0f);
    EXPECT_FLOAT_EQ(in.GetAxis(kHorizontalAxis), 1.0f);
    EXPECT_FLOAT_EQ(in.GetAxis(kJumpAxis), 1.0f);

    // Losing the focus lets go of every key: their key-up events go to another window.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input->HandleEvent(focus, s->f.engine);
    Frames(60);
    EXPECT_FLOAT_EQ(in.GetAxis(kVerticalAxis), 0.0f);
    EXPECT_FLOAT_EQ(in.GetAxis(kJumpAxis), 0.0f);
}

TEST_F(WindowedRace, DraggingTheOnScreenWheelToTheRightSteersRight) {
    ASSERT_NE(Load(0), nullptr);
    ASSERT_TRUE(race->FindObject("Canvas/WheelControl")->ActiveInHierarchy());
    Frames(2);
    TurnWheel(5, 60.0f);
    Frames(1);
    EXPECT_GT(Axis(kHorizontalAxis), 0.3f);
    const auto* wheel = race->FindObject("Canvas/WheelControl/Wheel")->GetComponent<SteeringWheelControl>();
    EXPECT_NEAR(wheel->Angle(), 60.0f, 1.0f);

    Finger(SDL_FINGERUP, 5, Centre(RectOf("Canvas/WheelControl/Wheel")));
    Frames(30);  // half a second: back at the centre
    EXPECT_FLOAT_EQ(Axis(kHorizontalAxis), 0.0f);
}

struct TwoTouchCase {
    const char* name;
    int controls;
};

class WindowedRaceTwoTouches : public WindowedRace, public ::testing::WithParamInterface<TwoTouchCase> {};

TEST_P(WindowedRaceTwoTouches, OneFingerSteersWhileTheOtherAccelerates) {
    const int controls = GetParam().controls;
    ASSERT_NE(Load(controls), nullptr);
    Frames(2);
    const char* gas = controls == 0 ? "Canvas/WheelControl/Accelerate" : "Canvas/ArrowControl/Accelerate";
    if (controls == 0)
        TurnWheel(1, 90.0f);
    else
        Finger(SDL_FINGERDOWN, 1, Centre(RectOf("Canvas/ArrowControl/Right")));
    Finger(SDL_FINGERDOWN, 2, Centre(RectOf(gas)));
    Frames(controls == 0 ? 1 : 20);  // the arrows' steering glides out to full lock
    EXPECT_GT(Axis(kHorizontalAxis), 0.5f);
    EXPECT_FLOAT_EQ(Axis(kVerticalAxis), 1.0f);

    // Held through the countdown, the throttle drives the car off once it is released.
    auto* car = race->FindWithTag("Player")->GetComponent<CarController>();
    for (int i = 0; i < 600 && !car->controlsEnabled; ++i) Frame();
    ASSERT_TRUE(car->controlsEnabled);
    Frames(60);
    EXPECT_GT(car->speed, 5.0f) << "the touch throttle reached the car";

    Finger(SDL_FINGERUP, 1, glm::vec2(0.0f));
    Frames(40);
    EXPECT_FLOAT_EQ(Axis(kHorizontalAxis), 0.0f) << "the steering finger lifted";
    EXPECT_FLOAT_EQ(Axis(kVerticalAxis), 1.0f) << "the other still on the throttle";
}

INSTANTIATE_TEST_SUITE_P(Sets, WindowedRaceTwoTouches,
                         ::testing::Values(TwoTouchCase{"wheel", 0}, TwoTouchCase{"arrows", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowedRace, ButtonsInAGroupThatIsNotInteractableDoNothing) {
    ASSERT_NE(Load(1), nullptr);
    Frames(2);
    // The end-of-race panel, made visible but left not interactable as the race keeps it.
    auto* panel = race->FindObject("Canvas/EndRace")->GetComponent<WidgetGroup>();
    panel->alpha = 1.0f;
    ASSERT_FALSE(panel->interactable);
    const glm::vec2 restart = Centre(RectOf("Canvas/EndRace/Restart"));
    input->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, restart), s->f.engine);
    input->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, restart), s->f.engine);
    Frames(2);
    EXPECT_EQ(s->f.engine.ActiveScene(), race) << "no restart: the race scene was not reloaded";

    // The driving controls while their group is not interactable (as while paused).
    game->controlButtons->interactable = false;
    Finger(SDL_FINGERDOWN, 9, Centre(RectOf("Canvas/ArrowControl/Accelerate")));
    Frames(1);
    EXPECT_FALSE(race->FindObject("Canvas/ArrowControl/Accelerate")->GetComponent<Button>()->pressed);
    EXPECT_FLOAT_EQ(Axis(kVerticalAxis), 0.0f);
}

TEST_F(WindowedRace, DrawingARunningRaceAllocatesNothing) {
    ASSERT_NE(Load(0), nullptr);
    race->CreateObject("Autopilot").AddComponent<Autopilot>();
    auto* car = race->FindWithTag("Player")->GetComponent<CarController>();
    for (int i = 0; i < 600 && !car->controlsEnabled; ++i) Frame();
    ASSERT_TRUE(car->controlsEnabled);
    Frames(240);  // moving: smoke, skid marks and every label at its running length
    test::TakeAllocationCount();
    countDrawing = true;
    Frames(240);
    countDrawing = false;
    EXPECT_EQ(test::TakeAllocationCount(), 0) << "the drawers reuse their lists";
}

// The race at the screen shapes of phones and tablets: the layers that dim the race reach every
// edge, and the driving controls sit in the bottom corners of the safe area, where the thumbs
// are, and answer there.
struct ShapeCase {
    const char* name;
    glm::ivec2 pixels;
    UiInsets safeArea;  // pixels
};

class WindowedRaceShapes : public WindowedRace, public ::testing::WithParamInterface<ShapeCase> {
protected:
    // How far from a safe corner the controls of that corner may reach, in reference units:
    // the span of a thumb on a phone held in both hands.
    static constexpr float kThumbReach = 400.0f;

    glm::ivec2 OpenSize() const override { return GetParam().pixels; }
    // The screen's pixels inside the safe area, y down.
    ScreenRect SafePixels() const {
        const UiInsets& in = GetParam().safeArea;
        const glm::vec2 px(window.DrawableSize());
        return ScreenRect{glm::vec2(in.left, in.top), px - glm::vec2(in.left + in.right, in.top + in.bottom)};
    }
    Rgb Corner(int which) const {
        return Pixel({(which & 1) ? size.x - 1 : 0, (which & 2) ? size.y - 1 : 0});
    }
};

TEST_P(WindowedRaceShapes, BackdropsReachTheEdgesAndControlsSitInTheSafeBottomCorners) {
    ASSERT_EQ(window.DrawableSize(), GetParam().pixels);
    window.SetSafeArea(GetParam().safeArea);
    const float reach = kThumbReach * UiCanvas::For(GetParam().pixels).scale;
    const ScreenRect safe = SafePixels();
    const glm::vec2 screen(GetParam().pixels);

    struct Control {
        const char* path;
        bool left;  // in the bottom-left corner (steering), else bottom-right (pedals)
    };
    const Control wheelSet[] = {{"Canvas/WheelControl/Wheel", true},
                                {"Canvas/WheelControl/Accelerate", false},
                                {"Canvas/WheelControl/Brake", false},
                                {"Canvas/WheelControl/Handbrake", false}};
    const Control arrowSet[] = {{"Canvas/ArrowControl/Left", true},
                                {"Canvas/ArrowControl/Right", true},
                                {"Canvas/ArrowControl/Accelerate", false},
                                {"Canvas/ArrowControl/Brake", false}};
    for (const int controls : {0, 1}) {
        ASSERT_NE(Load(controls), nullptr);
        Frames(2);
        for (const Control& c : controls == 0 ? wheelSet : arrowSet) {
            const ScreenRect r = RectOf(c.path);
            const glm::vec2 end = r.position + r.size;
            const float slack = 0.01f;
            EXPECT_TRUE(r.position.x >= -slack && r.position.y >= -slack && end.x <= screen.x + slack &&
                        end.y <= screen.y + slack)
                << c.path << " is off the screen";
            const float safeRight = safe.position.x + safe.size.x, safeBottom = safe.position.y + safe.size.y;
            EXPECT_LE(end.y, safeBottom + slack) << c.path << " under the bottom bar";
            EXPECT_GE(r.position.y, safeBottom - reach - slack) << c.path << " too high for a thumb";
            if (c.left) {
                EXPECT_GE(r.position.x, safe.position.x - slack) << c.path << " under the notch";
                EXPECT_LE(end.x, safe.position.x + reach + slack) << c.path << " too far in from the left";
            } else {
                EXPECT_LE(end.x, safeRight + slack) << c.path << " under the notch";
                EXPECT_GE(r.position.x, safeRight - reach - slack) << c.path << " too far in from the right";
            }
        }
        // A finger on the throttle where it is drawn presses it: hit-testing follows the shape.
        const char* gas = controls == 0 ? "Canvas/WheelControl/Accelerate" : "Canvas/ArrowControl/Accelerate";
        Finger(SDL_FINGERDOWN, 3, Centre(RectOf(gas)));
        Frames(1);
        EXPECT_FLOAT_EQ(Axis(kVerticalAxis), 1.0f) << gas;
        Finger(SDL_FINGERUP, 3, Centre(RectOf(gas)));
        Frames(1);
    }

    // The layers that cover the race cover the whole screen, notch or not.
    for (const char* path : {"Canvas/PauseBG", "Canvas/QuitMenu", "Canvas/QuitMenu/Cover"}) {
        const ScreenRect r = RectOf(path);
        EXPECT_NEAR(r.position.x, 0.0f, 0.01f) << path;
        EXPECT_NEAR(r.position.y, 0.0f, 0.01f) << path;
        EXPECT_NEAR(r.size.x, screen.x, 0.01f) << path;
        EXPECT_NEAR(r.size.y, screen.y, 0.01f) << path;
    }

    // Paused, every corner pixel is the race dimmed by the backdrop's colour: drawn again
    // without the backdrop and its menu, the same frame gives the undimmed pixels.
    const glm::vec2 pause = Centre(RectOf("Canvas/HUD/PauseButton"));
    input->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, pause), s->f.engine);
    input->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, pause), s->f.engine);
    Frames(2);
    SceneObject* backdrop = race->FindObject("Canvas/PauseBG");
    ASSERT_TRUE(backdrop->ActiveInHierarchy());
    Capture();
    Rgb dimmed[4];
    for (int i = 0; i < 4; ++i) dimmed[i] = Corner(i);
    backdrop->SetActive(false);
    race->FindObject("Canvas/PauseMenu")->SetActive(false);
    drawer->Draw(*race, size);
    widgets->Draw(*race, size, window.SafeArea());
    Capture();
    const Vec4 tint = backdrop->GetComponent<Image>()->color;
    ASSERT_GT(tint.a, 0.3f) << "a backdrop that shows";
    for (int i = 0; i < 4; ++i) {
        const Rgb plain = Corner(i);
        const Vec3 expected = Vec3(plain.r, plain.g, plain.b) * (1.0f - tint.a) + Vec3(tint) * 255.0f * tint.a;
        EXPECT_NEAR(dimmed[i].r, expected.r, 3.0f) << "corner " << i << ": " << plain << " -> " << dimmed[i];
        EXPECT_NEAR(dimmed[i].g, expected.g, 3.0f) << "corner " << i << ": " << plain << " -> " << dimmed[i];
        EXPECT_NEAR(dimmed[i].b, expected.b, 3.0f) << "corner " << i << ": " << plain << " -> " << dimmed[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WindowedRaceShapes,
    ::testing::Values(ShapeCase{"wide16by9", {1280, 720}, {}}, ShapeCase{"phone19by9", {1560, 720}, {}},
                      ShapeCase{"tablet4by3", {960, 720}, {}},
                      // A phone with a notch on the left and a gesture bar along the bottom.
                      ShapeCase{"notchedPhone", {1560, 720}, {64.0f, 0.0f, 24.0f, 30.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Resizing the window (or turning full screen on) moves the widgets and where they take
// pointers from the next frame on.
TEST_F(WindowedRace, AResizedWindowLaysOutAndTakesPointersAtItsNewSize) {
    ASSERT_NE(Load(1), nullptr);
    Frames(2);
    const ScreenRect before = RectOf("Canvas/ArrowControl/Accelerate");
    SDL_SetWindowSize(window.NativeWindow(), 1560, 720);
    SDL_Event e;
    while (window.PollEvent(e)) input->HandleEvent(e, s->f.engine);
    ASSERT_EQ(window.DrawableSize(), glm::ivec2(1560, 720)) << "the window took the new size";
    const ScreenRect after = RectOf("Canvas/ArrowControl/Accelerate");
    EXPECT_NEAR(after.position.x + after.size.x, 1560.0f - 40.0f, 0.01f) << "still pinned to the right edge";
    // Where the pedal was before the resize is now the 3D view; where it is now presses it.
    Finger(SDL_FINGERDOWN, 4, Centre(before));
    Frames(1);
    EXPECT_FLOAT_EQ(Axis(kVerticalAxis), 0.0f);
    Finger(SDL_FINGERUP, 4, Centre(before));
    Finger(SDL_FINGERDOWN, 5, Centre(after));
    Frames(1);
    EXPECT_FLOAT_EQ(Axis(kVerticalAxis), 1.0f);
}

TEST(RacerWindow, TheBinaryWritesAScreenshotAndWithoutADisplaySaysSoOnce) {
    const std::string dir = test::MakeTempDir();
    const std::string png = dir + "/race.png";
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", driver && *driver ? driver : "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The picture has the window's size: 1280 x 720 unless --window says otherwise.
    auto pngSize = [&png]() {
        std::ifstream file(png, std::ios::binary);
        unsigned char head[24] = {};
        file.read(reinterpret_cast<char*>(head), sizeof head);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
        auto word = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
        return glm::ivec2(word(16), word(20));  // the IHDR chunk's width and height
    };
    auto shot = test::RunRacer({"--state-dir", dir, "--scene", "Race", "--frames", "3", "--screenshot", png});
    if (shot.err.find("no display") != std::string::npos) GTEST_SKIP() << "no GL context: " << shot.err;
    EXPECT_EQ(shot.exitCode, 0) << shot.err;
    EXPECT_EQ(pngSize(), glm::ivec2(1280, 720));
    auto phone = test::RunRacer(
        {"--state-dir", dir, "--scene", "Race", "--frames", "3", "--screenshot", png, "--window", "2340x1080"});
    EXPECT_EQ(phone.exitCode, 0) << phone.err;
    EXPECT_EQ(pngSize(), glm::ivec2(2340, 1080));

    // No display at all: one line that says so and points at --headless, exit code 1.
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto none = test::RunRacer({"--state-dir", dir, "--scene", "Race"});
    EXPECT_EQ(none.exitCode, 1);
    size_t lines = 0;
    for (size_t at = none.err.find("no display"); at != std::string::npos; at = none.err.find("no display", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << none.err;
    EXPECT_NE(none.err.find("--headless"), std::string::npos) << none.err;

    if (saved.empty())
        unsetenv("SDL_VIDEODRIVER");
    else
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    if (!savedDisplay.empty()) setenv("DISPLAY", savedDisplay.c_str(), 1);
    std::remove(png.c_str());
    std::remove((dir + "/state.db").c_str());
    std::remove((dir + "/racer.log").c_str());
}

}  // namespace
}  // namespace racer
