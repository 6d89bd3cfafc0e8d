// The start and the run-off of the race scene as the game ships it, headless on the simulated
// clock: the grid starts without anyone driving into the waiting player or through the chase
// camera; the gantry's lamps follow the countdown; a car that leaves the road for the run-off
// is off the circuit, by the player's and the opponents' rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SceneCamera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/MemoryStore.h"
#include "race/GameController.h"
#include "race/OnScreenDisplay.h"
#include "race/StartLights.h"
#include "race/circuits/CircuitLayout.h"
#include "state/SceneTable.h"
#include "tests/support/ShippedRaceScene.h"
#include "vehicles/CarController.h"
#include "vehicles/CarPropEngine.h"

namespace racer {
namespace {

struct ShippedRace : test::ShippedRaceScene {
    std::vector<std::string> lines;

    explicit ShippedRace(int circuit) {
        log.SetListener([this](std::string_view line) { lines.emplace_back(line); });
        store.SetInt("LevelChosen", circuit);
    }
    Scene& Load() {
        EXPECT_TRUE(ShippedRaceScene::Load());
        return *engine.ActiveScene();
    }
    int Count(std::string_view text) const {
        int n = 0;
        for (const std::string& l : lines) n += l == text;
        return n;
    }
};

// A car's body: its root object and the solid box collider on it.
struct Body {
    SceneObject* car = nullptr;
    const BoxCollider* box = nullptr;
    // True if the world point lies inside the body box grown by `margin` metres.
    bool Contains(const Vec3& point, float margin) const {
        const Vec3 local = glm::inverse(car->Rotation()) * (point - car->Position()) - box->center;
        const Vec3 half = box->size * 0.5f + Vec3(margin);
        return std::abs(local.x) < half.x && std::abs(local.y) < half.y && std::abs(local.z) < half.z;
    }
};

std::vector<Body> Cars(Scene& scene) {
    std::vector<SceneObject*> found;
    scene.FindAllWithTag("Player", found);
    scene.FindAllWithTag("Enemy", found);
    std::vector<Body> cars;
    for (SceneObject* car : found) {
        const BoxCollider* box = nullptr;
        for (const auto& c : car->Components())
            if (auto* b = dynamic_cast<const BoxCollider*>(c.get()); b && !b->isTrigger) box = b;
        if (box && car->ActiveInHierarchy()) cars.push_back({car, box});
    }
    return cars;
}

class ShippedStart : public testing::TestWithParam<int> {};

// The player waits at "GO!": for five seconds nobody's centre comes inside another car, no
// car's body touches the player's, and the chase camera never comes within its near distance
// of a car.
TEST_P(ShippedStart, NoCarPassesThroughAnotherOrTheCameraWhileThePlayerWaits) {
    ShippedRace r(GetParam());
    Scene& scene = r.Load();
    auto* hud = scene.Find<OnScreenDisplay>();
    ASSERT_NE(hud, nullptr);
    const std::vector<Body> cars = Cars(scene);
    ASSERT_EQ(cars.size(), 6u);
    std::vector<SceneCamera*> lenses;
    scene.FindAll(lenses);
    ASSERT_FALSE(lenses.empty());
    SceneObject* camera = &lenses.front()->Object();
    ASSERT_NE(camera, nullptr);
    const Body* player = nullptr;
    for (const Body& b : cars) player = b.car->HasTag("Player") ? &b : player;
    ASSERT_NE(player, nullptr);

    for (int i = 0; i < 60 * 20 && !hud->raceStarted; ++i) r.engine.RunFrame();
    ASSERT_TRUE(hud->raceStarted);
    const Vec3 waitingAt = player->car->Position();
    const float nearClip = 0.3f;
    const float goAt = r.engine.Time().GameTime();
    int frames = 0;
    while (r.engine.Time().GameTime() - goAt < 5.0f) {
        r.engine.RunFrame();
        ++frames;
        for (size_t a = 0; a < cars.size(); ++a) {
            ASSERT_FALSE(cars[a].Contains(camera->Position(), nearClip))
                << cars[a].car->Name() << " reaches the camera, frame " << frames;
            for (size_t b = 0; b < cars.size(); ++b) {
                if (a == b) continue;
                ASSERT_FALSE(cars[a].Contains(cars[b].car->Position(), 0.0f))
                    << cars[b].car->Name() << " drives through " << cars[a].car->Name() << ", frame " << frames;
            }
        }
    }
    EXPECT_GT(frames, 100);
    // Nobody rammed the waiting car: it has hardly moved and met no opponent.
    EXPECT_LT(glm::length(player->car->Position() - waitingAt), 0.5f);
    EXPECT_EQ(r.Count("fuera del circuito"), 0);
}

// The gantry over the start line is dark, then lights a red lamp at each of "3", "2", "1" and
// the greens at "GO!", as the countdown the HUD shows.
TEST_P(ShippedStart, TheGantryLampsFollowTheCountdown) {
    ShippedRace r(GetParam());
    Scene& scene = r.Load();
    auto* hud = scene.Find<OnScreenDisplay>();
    auto* game = scene.Find<GameController>();
    std::vector<StartLights*> all;
    scene.FindAll(all);
    ASSERT_EQ(all.size(), 1u);  // the chosen circuit's; the others are switched off
    StartLights* lights = all.front();
    ASSERT_NE(lights, nullptr);
    ASSERT_NE(game, nullptr);
    auto reds = [&] {
        int n = 0;
        for (SceneObject* o : lights->reds) n += o->OwnActive();
        return n;
    };
    auto greens = [&] {
        int n = 0;
        for (SceneObject* o : lights->greens) n += o->OwnActive();
        return n;
    };
    std::vector<int> seen;
    for (int i = 0; i < 60 * 20 && !hud->raceStarted; ++i) {
        r.engine.RunFrame();
        const float t = game->startRaceCountDown;
        if (t >= 3.0f) {
            ASSERT_EQ(reds() + greens(), 0) << t;
        } else if (t > 0.0f && !hud->raceStarted) {
            ASSERT_EQ(greens(), 0) << t;
            ASSERT_EQ(reds(), 4 - static_cast<int>(std::floor(t + 1.0f))) << t;
        }
        if (seen.empty() || seen.back() != reds()) seen.push_back(reds());
    }
    r.engine.RunFrame();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0}));  // the reds go out at "GO!"
    EXPECT_EQ(reds(), 0);
    EXPECT_EQ(greens(), StartLights::kColumns);
    // It stays green once the countdown's field is set back.
    for (int i = 0; i < 120; ++i) r.engine.RunFrame();
    EXPECT_EQ(greens(), StartLights::kColumns);
}

// Table of the edges of the start-of-countdown rule, one digit step each.
TEST(StartLightsStage, MatchesTheDigitsTheHudShows) {
    struct Case {
        float t;
        bool started;
        int stage;
    } cases[] = {{8.0f, false, 0}, {3.0f, false, 0}, {2.999f, false, 1}, {2.0f, false, 1}, {1.999f, false, 2},
                 {1.0f, false, 2}, {0.999f, false, 3}, {0.001f, false, 3}, {0.0f, false, 4}, {5.0f, true, 4}};
    for (const Case& c : cases) EXPECT_EQ(StartLights::StageFor(c.t, c.started), c.stage) << c.t;
}

INSTANTIATE_TEST_SUITE_P(Circuits, ShippedStart, testing::Values(1, 2, 3));

// Where the run-off is widest on a circuit, a car heading out of the road at 35 degrees.
struct Exit {
    Vec3 position;
    Quat rotation;
    Vec3 velocity;
    float roadHalf;
    float runOff;
    const CircuitLayout* layout;
};

Exit ExitAtWidestRunOff(const CircuitLayout& layout) {
    size_t widest = 0;
    for (size_t k = 0; k < layout.runOff.size(); ++k)
        if (layout.runOff[k].y > layout.runOff[widest].y) widest = k;
    const CentreSample& s = layout.centreLine[widest];
    const float heading = 0.6f;  // radians towards the right
    const Vec3 direction = s.forward * std::cos(heading) + s.right * std::sin(heading);
    Exit e;
    e.position = s.position + s.right * (s.width * 0.5f - 2.5f) + kUp * 0.35f;
    e.rotation = LookRotation(direction);
    e.velocity = direction * 14.0f;
    e.roadHalf = s.width * 0.5f;
    e.runOff = layout.runOff[widest].y;
    e.layout = &layout;
    return e;
}

class ShippedRunOff : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        Logger quiet;
        quiet.SetEchoToStderr(false);
        std::optional<CircuitLayout> loaded = LoadCircuit(RACER_DATA_DIR, GetParam(), quiet);
        ASSERT_TRUE(loaded.has_value());
        layout = std::move(*loaded);
        // A real run-off: several metres of it outside the widest corner.
        Vec2 widest(0.0f);
        for (const Vec2& r : layout.runOff) widest = glm::max(widest, r);
        ASSERT_GT(std::max(widest.x, widest.y), layout.definition.barrierGap + 3.0f);
    }
    static void Launch(SceneObject& car, const Exit& e) {
        car.SetPositionAndRotation(e.position, e.rotation);
        RigidBody* body = car.GetComponent<RigidBody>();
        ASSERT_NE(body, nullptr);
        body->SetVelocity(e.velocity);
        body->SetAngularVelocity(Vec3(0.0f));
    }
    CircuitLayout layout;
};

// The player's car: once off the road it logs leaving the circuit and drags at 0.35.
TEST_P(ShippedRunOff, ThePlayersCarOnTheRunOffIsOffTheCircuitAndSlowed) {
    ShippedRace r(GetParam());
    Scene& scene = r.Load();
    auto* hud = scene.Find<OnScreenDisplay>();
    for (int i = 0; i < 60 * 20 && !hud->raceStarted; ++i) r.engine.RunFrame();
    SceneObject* car = scene.FindWithTag("Player");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetComponent<CarController>(), nullptr);
    const Exit exit = ExitAtWidestRunOff(layout);
    Launch(*car, exit);
    r.engine.RunFrame();
    EXPECT_EQ(r.Count("fuera del circuito"), 0) << "still on the road";
    bool wasOut = false;
    for (int i = 0; i < 60 && !wasOut; ++i) {
        r.engine.RunFrame();
        wasOut = r.Count("fuera del circuito") > 0;
    }
    ASSERT_TRUE(wasOut) << "never left the circuit";
    const CircuitProjection p = layout.Project(car->Position());
    EXPECT_GT(std::abs(p.lateral), exit.roadHalf) << "left the circuit while on the road";
    EXPECT_LT(std::abs(p.lateral), exit.roadHalf + exit.runOff) << "went past the barrier";
    EXPECT_EQ(r.Count("fuera del circuito"), 1);
    EXPECT_FLOAT_EQ(car->GetComponent<RigidBody>()->Drag(), 0.35f);
}

// An opponent: off the road its limit is divided by three and its drag is 0.3.
TEST_P(ShippedRunOff, AnOpponentOnTheRunOffIsOffTheCircuitAndSlowed) {
    ShippedRace r(GetParam());
    Scene& scene = r.Load();
    auto* hud = scene.Find<OnScreenDisplay>();
    for (int i = 0; i < 60 * 20 && !hud->raceStarted; ++i) r.engine.RunFrame();
    for (int i = 0; i < 30; ++i) r.engine.RunFrame();
    std::vector<CarPropEngine*> drivers;
    scene.FindAll(drivers);
    ASSERT_FALSE(drivers.empty());
    CarPropEngine* opponent = drivers.front();
    ASSERT_FALSE(opponent->circuitOut);
    const Exit exit = ExitAtWidestRunOff(layout);
    Launch(opponent->Object(), exit);
    r.engine.RunFrame();
    const float before = opponent->maxSpeed;
    bool wasOut = false;
    for (int i = 0; i < 60 && !wasOut; ++i) {
        r.engine.RunFrame();
        wasOut = opponent->circuitOut;
    }
    ASSERT_TRUE(wasOut) << "never left the circuit";
    const CircuitProjection p = layout.Project(opponent->Object().Position());
    EXPECT_GT(std::abs(p.lateral), exit.roadHalf);
    EXPECT_NEAR(opponent->maxSpeed, before / 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(opponent->Object().GetComponent<RigidBody>()->Drag(), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Circuits, ShippedRunOff, testing::Values(1, 2, 3));

}  // namespace
}  // namespace racer
