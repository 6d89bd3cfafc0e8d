// The circuits built as scene objects, and what cars meet on them in the physics world.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "race/circuits/CircuitBuilder.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/AIPositionController.h"
#include "vehicles/CarPropEngine.h"
#include "vehicles/MaxSpeedLimiter.h"

namespace racer::test {
namespace {

const CircuitLayout& Layout(int number) {
    static std::map<int, CircuitLayout> cache;
    auto it = cache.find(number);
    if (it == cache.end()) {
        Logger log;
        std::optional<CircuitLayout> layout = LoadCircuit(RACER_DATA_DIR, number, log);
        EXPECT_TRUE(layout.has_value());
        it = cache.emplace(number, layout ? std::move(*layout) : CircuitLayout{}).first;
    }
    return it->second;
}

CarSpec Car(const std::string& file) {
    Logger log;
    std::optional<CarSpec> car = LoadCarFile(std::string(RACER_DATA_DIR) + "/cars/" + file, log);
    EXPECT_TRUE(car.has_value()) << file;
    return car.value_or(CarSpec{});
}

// Keeps every trigger begin and end as "<begin|end> <tag> <object name>", and solid contacts.
struct ContactLog final : Component {
    std::vector<std::string> triggers;
    std::vector<std::string> collisions;
    void OnTriggerBegin(const ContactReport& c) override { Add("begin", c); }
    void OnTriggerEnd(const ContactReport& c) override { Add("end", c); }
    void OnCollisionBegin(const ContactReport& c) override { collisions.push_back(std::string(c.OtherTag())); }
    int Count(const std::string& phase, std::string_view tag) const {
        int n = 0;
        for (const std::string& t : triggers) n += t.rfind(phase + " " + std::string(tag) + " ", 0) == 0;
        return n;
    }
    std::vector<std::string> Names(const std::string& phase, std::string_view tag) const {
        std::vector<std::string> out;
        const std::string prefix = phase + " " + std::string(tag) + " ";
        for (const std::string& t : triggers)
            if (t.rfind(prefix, 0) == 0) out.push_back(t.substr(prefix.size()));
        return out;
    }

private:
    void Add(const char* phase, const ContactReport& c) {
        triggers.push_back(std::string(phase) + " " + std::string(c.OtherTag()) + " " + c.otherObject->Name());
    }
};

// Moves its object along the centre line by a fixed distance every fixed step, facing the
// direction of travel: a car at a steady speed with no physics of its own.
struct LapDriver final : Component {
    const CircuitLayout* layout = nullptr;
    float distance = 0.0f;  // metres along the circuit
    float perStep = 1.4f;   // 70 m/s at 0.02 s steps
    float stopAt = 0.0f;
    void OnFixedStep() override {
        if (distance >= stopAt) return;
        distance += perStep;
        const CentreSample s = layout->SampleAt(distance);
        Object().SetPositionAndRotation(s.position + kUp * 0.3f, LookRotation(s.forward));
    }
};

struct CircuitScene : ::testing::Test {
    EngineFixture f;
    std::unique_ptr<Scene> scene = f.NewScene();
    BuiltCircuit built;
    int meshes = 0;

    SceneObject& Build(const CircuitLayout& layout, const CarSpec* opponents = nullptr) {
        SceneObject& road = scene->CreateObject("Road1");
        CircuitBuildOptions options;
        options.opponentCar = opponents;
        options.meshSink = [this](SceneObject&, std::shared_ptr<LazyMesh> mesh) {
            ++meshes;
            ASSERT_NE(mesh->Get(), nullptr);
            EXPECT_EQ(FindMeshDataErrorHere(*mesh->Get()), nullptr);
        };
        std::string error;
        EXPECT_TRUE(BuildCircuit(road, layout, options, built, error)) << error;
        return road;
    }
    // A stand-in for a car body: the box of the shipped cars, no gravity, moved by code.
    SceneObject& Probe(const Vec3& at, const Quat& rotation) {
        SceneObject& probe = scene->CreateObject("Probe");
        probe.SetTag("Player");
        probe.SetLocalPosition(at);
        probe.SetLocalRotation(rotation);
        RigidBody& body = probe.AddComponent<RigidBody>();
        body.mass = 1200.0f;
        body.useGravity = false;
        BoxCollider& box = probe.AddComponent<BoxCollider>();
        box.size = {1.8f, 0.85f, 4.2f};
        box.center = {0.0f, 0.45f, 0.0f};  // bottom 0.3 m above the road, as on the cars
        probe.AddComponent<ContactLog>();
        return probe;
    }
    // The mesh checks of the renderer, without linking it: sizes agree, indices in range.
    static const char* FindMeshDataErrorHere(const MeshData& m) {
        if (m.normals.size() != m.positions.size() || m.colors.size() != m.positions.size()) return "sizes";
        if (m.indices.empty() || m.indices.size() % 3 != 0) return "indices";
        for (uint32_t i : m.indices)
            if (i >= m.positions.size()) return "index range";
        return nullptr;
    }
};

TEST_F(CircuitScene, ObjectsCarryTheTagsAndFiguresOfTheLayout) {
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE(number);
        EngineFixture g;
        std::unique_ptr<Scene> s = g.NewScene();
        scene = std::move(s);
        built = {};
        const CircuitLayout& layout = Layout(number);
        SceneObject& road = Build(layout);
        Scene& active = g.Activate(std::move(scene));
        std::vector<SceneObject*> found;
        auto count = [&](const char* tag) {
            found.clear();
            active.FindAllWithTag(tag, found);
            return found.size();
        };
        EXPECT_EQ(count("StartTrigger"), 1u);
        EXPECT_EQ(count("CheckPoint"), layout.playerNodes.size() - 1);
        EXPECT_EQ(count("CircuitBarrier"), layout.barriers.size());
        EXPECT_EQ(count("Circuit"), 1u);
        EXPECT_EQ(count("Terrain"), 2u);  // the ground and the run-off
        EXPECT_EQ(count("BrakeZone"), layout.brakeZones.size());
        for (size_t i = 0; i < found.size(); ++i) {
            const MaxSpeedLimiter* limiter = found[i]->GetComponent<MaxSpeedLimiter>();
            ASSERT_NE(limiter, nullptr);
            EXPECT_FLOAT_EQ(limiter->maxSpeedLimit, layout.brakeZones[i].maxSpeedLimit);
            EXPECT_EQ(found[i]->Layer(), kCircuitTriggerLayer);
        }
        ASSERT_EQ(active.FindWithTag("PlayerPath"), built.playerPath);

        // The node paths as the race reads them: active objects below the path, depth first.
        std::vector<SceneObject*> player, opponent;
        built.playerPath->CollectActiveDescendants(player);
        built.opponentPath->CollectActiveDescendants(opponent);
        ASSERT_EQ(player.size(), layout.playerNodes.size());
        ASSERT_EQ(opponent.size(), layout.opponentNodes.size());
        for (size_t i = 0; i < player.size(); ++i) {
            EXPECT_EQ(player[i]->Name(), "Node" + std::to_string(i));
            EXPECT_LT(glm::length(player[i]->Position() - layout.playerNodes[i]), 1e-3f);
            EXPECT_LT(glm::length(opponent[i]->Position() - layout.opponentNodes[i]), 1e-3f);
        }
        EXPECT_LT(glm::length(built.startPoint->Position() - layout.playerStart.position), 1e-3f);
        EXPECT_GT(glm::dot(built.startPoint->Forward(), layout.SampleAt(0.0f).forward), 0.99f);
        EXPECT_EQ(active.FindObject("Road1/CheckPoints/CheckPoint1"), built.checkPoints.front());
        EXPECT_EQ(built.startTrigger->Layer(), kCircuitTriggerLayer);
        // Road, kerbs, markings, start line, terrain, run-off, barriers, the circuit-side
        // scenery, the skyline and the start gantry have looks.
        EXPECT_EQ(meshes, 10);
        meshes = 0;
        (void)road;
    }
}

TEST_F(CircuitScene, OpponentsStandOnTheGridWithTheirPathAndLapCounter) {
    const CarSpec opponent = Car("opponent.json");
    const CircuitLayout& layout = Layout(2);
    Build(layout, &opponent);
    Scene& active = f.Activate(std::move(scene));
    std::vector<SceneObject*> enemies;
    active.FindAllWithTag("Enemy", enemies);
    ASSERT_EQ(enemies.size(), static_cast<size_t>(kOpponentGridSize));
    for (size_t i = 0; i < enemies.size(); ++i) {
        const CarPropEngine* engine = enemies[i]->GetComponent<CarPropEngine>();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->path, built.opponentPath);
        EXPECT_NE(enemies[i]->GetComponent<AIPositionController>(), nullptr);
        // The sensor rays leave the circuit's triggers out.
        EXPECT_NE(opponent.engine->layerMask & (1u << kCircuitTriggerLayer), 0u);
    }
    // Let them settle (they blink with body colliders off for the first second and more).
    f.engine.RunFor(4.0f);
    for (size_t i = 0; i < enemies.size(); ++i) {
        EXPECT_LT(glm::length(enemies[i]->Position() - layout.opponentGrid[i].position), 0.6f) << "opponent " << i;
        std::vector<PhysicsWheel*> wheels;
        enemies[i]->GetComponentsInChildren(wheels);
        for (PhysicsWheel* w : wheels) EXPECT_TRUE(w->IsGrounded()) << "opponent " << i;
    }
}

// A field holds one model per livery: opponents in the same livery draw the same meshes, the
// next livery its own.
TEST_F(CircuitScene, OpponentsInOneLiveryShareTheirModel) {
    CarSpec opponent = Car("opponent.json");
    ASSERT_GE(opponent.liveries.size(), 2u);
    std::map<const SceneObject*, std::shared_ptr<const MeshData>> drawn;
    SceneObject& road = scene->CreateObject("Road2");
    CircuitBuildOptions options;
    options.opponentCar = &opponent;
    options.opponentCount = static_cast<int>(opponent.liveries.size()) + 1;
    options.meshSink = [&drawn](SceneObject& object, std::shared_ptr<LazyMesh> mesh) { drawn[&object] = mesh->Get(); };
    std::string error;
    ASSERT_TRUE(BuildCircuit(road, Layout(2), options, built, error)) << error;
    ASSERT_EQ(built.opponents.size(), opponent.liveries.size() + 1);
    auto meshOf = [&](const SceneObject* car, const char* part) { return drawn.at(car->Find(part)); };
    const SceneObject* first = built.opponents.front();
    const SceneObject* second = built.opponents[1];
    const SceneObject* again = built.opponents.back();  // the first livery once more
    EXPECT_EQ(meshOf(first, "Body"), meshOf(again, "Body"));
    EXPECT_EQ(meshOf(first, "WheelMeshRL"), meshOf(again, "WheelMeshRL"));
    EXPECT_NE(meshOf(first, "Body"), meshOf(second, "Body"));
    ASSERT_FALSE(meshOf(second, "Body")->colors.empty());
    EXPECT_NE(meshOf(first, "Body")->colors, meshOf(second, "Body")->colors);
}

class CircuitLap : public CircuitScene, public testing::WithParamInterface<int> {};

TEST_P(CircuitLap, ACarAt70MetresPerSecondCrossesEveryTriggerInOrderAndNeverLeavesTheCircuit) {
    const CircuitLayout& layout = Layout(GetParam());
    Build(layout);
    SceneObject& probe = Probe(layout.playerStart.position, layout.playerStart.rotation);
    LapDriver& driver = probe.AddComponent<LapDriver>();
    driver.layout = &layout;
    driver.distance = layout.Project(layout.playerStart.position).distance;
    driver.stopAt = 2.0f * layout.length + 20.0f;  // from the grid, a lap and well past the start trigger again
    ContactLog& log = *probe.GetComponent<ContactLog>();
    f.Activate(std::move(scene));
    const int steps = static_cast<int>((driver.stopAt - driver.distance + 10.0f) / driver.perStep) + 5;
    f.engine.RunFor(static_cast<float>(steps) * 0.02f);
    ASSERT_GE(driver.distance, driver.stopAt);

    // Once at the start of the lap and once at its end: laps count on these exits.
    EXPECT_EQ(log.Count("end", "StartTrigger"), 2);
    std::vector<std::string> expected;
    for (size_t i = 1; i < layout.playerNodes.size(); ++i) expected.push_back("CheckPoint" + std::to_string(i));
    EXPECT_EQ(log.Names("end", "CheckPoint"), expected);
    EXPECT_EQ(log.Count("begin", "Circuit"), 1);
    EXPECT_EQ(log.Count("end", "Circuit"), 0);
    EXPECT_EQ(log.Count("begin", "BrakeZone"), static_cast<int>(layout.brakeZones.size()));
    EXPECT_EQ(log.Count("end", "BrakeZone"), static_cast<int>(layout.brakeZones.size()));
    EXPECT_TRUE(log.collisions.empty()) << log.collisions.front();

    // Put beyond the barrier, the car is off the circuit.
    const CentreSample s = layout.SampleAt(driver.distance);
    probe.SetPosition(s.position + s.right * (s.width * 0.5f + layout.RunOffAt(driver.distance).y + 4.0f) + kUp * 0.3f);
    f.engine.RunFor(0.1f);
    EXPECT_EQ(log.Count("end", "Circuit"), 1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, CircuitLap, testing::Values(1, 2, 3));

TEST_F(CircuitScene, APlayerCarAtTheStartPointSettlesOnTheRoadInsideTheCircuit) {
    const CircuitLayout& layout = Layout(1);
    Build(layout);
    SceneObject& car = scene->CreateObject("PlayerCar");
    car.SetLocalPosition(layout.playerStart.position);
    car.SetLocalRotation(layout.playerStart.rotation);
    BuiltCar parts;
    std::string error;
    ASSERT_TRUE(BuildCar(car, Car("comet.json"), {}, parts, error)) << error;
    ContactLog& log = car.AddComponent<ContactLog>();
    f.Activate(std::move(scene));
    f.engine.RunFor(3.0f);
    for (PhysicsWheel* w : parts.wheels) EXPECT_TRUE(w->IsGrounded());
    // Origin on the ground at rest: the road surface is at y = 0.
    EXPECT_NEAR(car.Position().y, 0.0f, 0.08f);
    EXPECT_LT(glm::length(parts.body->Velocity()), 0.05f);
    EXPECT_EQ(log.Count("begin", "Circuit"), 1);
    EXPECT_EQ(log.Count("end", "Circuit"), 0);
    EXPECT_EQ(log.Count("begin", "StartTrigger"), 0);  // it starts clear behind the line
    EXPECT_TRUE(log.collisions.empty());
}

TEST_F(CircuitScene, BoxVolumesReportAnEndAtEveryBoundaryThatTheSheetAvoids) {
    // Why the circuit is one trigger mesh: with boxes a car crossing from one volume into
    // the next is told it left the circuit, and the drivers slow down for it.
    const CircuitLayout& layout = Layout(1);
    SceneObject& road = scene->CreateObject("Road1");
    CircuitBuildOptions options;
    options.circuitVolumesAsBoxes = true;
    std::string error;
    ASSERT_TRUE(BuildCircuit(road, layout, options, built, error));
    SceneObject& probe = Probe(layout.playerStart.position, layout.playerStart.rotation);
    LapDriver& driver = probe.AddComponent<LapDriver>();
    driver.layout = &layout;
    driver.distance = layout.Project(layout.playerStart.position).distance;
    driver.stopAt = driver.distance + 400.0f;
    f.Activate(std::move(scene));
    f.engine.RunFor(400.0f / 70.0f + 0.2f);
    EXPECT_GT(probe.GetComponent<ContactLog>()->Count("end", "Circuit"), 1);
}

}  // namespace
}  // namespace racer::test
