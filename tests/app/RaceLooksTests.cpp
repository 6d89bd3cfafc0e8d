// The race scene as the game ships it, with the game's own mesh sink, headless: the circuit
// and the cars hold looks that are not made; asking makes each once, and cars that share a
// model (one livery, a template and its copy) share one mesh.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/MemoryStore.h"
#include "race/RaceController.h"
#include "state/SceneTable.h"
#include "tests/support/ShippedRaceScene.h"

namespace racer {
namespace {

struct HeadlessRace : test::ShippedRaceScene {
    HeadlessRace(int circuit, int opponents) : ShippedRaceScene(opponents) {
        log.BeginCapture();
        store.SetInt("LevelChosen", circuit);
        engine.SetDraws(false);
    }
    Scene& Load() {
        EXPECT_TRUE(ShippedRaceScene::Load());
        return *engine.ActiveScene();
    }
};

MeshRenderer* LooksAt(const Scene& scene, const std::string& path) {
    SceneObject* object = scene.FindObject(path);
    return object ? object->GetComponent<MeshRenderer>() : nullptr;
}

TEST(HeadlessRaceLooks, AreNotMadeUntilAskedThenMadeOnceAndSharedByCarsOfOneModel) {
    // One more opponent than there are liveries: the last wears the first one's again.
    HeadlessRace r(2, 6);
    Scene& scene = r.Load();
    for (int i = 0; i < 120; ++i) r.engine.RunFrame();  // the countdown runs, the cars step

    std::vector<MeshRenderer*> renderers;
    scene.FindAll(renderers, true);
    int generated = 0;
    for (const MeshRenderer* looks : renderers) {
        if (!looks->HasMesh()) continue;
        ++generated;
        EXPECT_FALSE(looks->MeshIsMade()) << looks->Object().Path();
    }
    // The circuit's ten looks, and a body and four wheels on each of seven cars at least.
    EXPECT_GE(generated, 10 + 7 * 5);
    for (const char* part : {"RoadSurface", "Kerbs", "Markings", "StartLine", "Terrain", "RunOff", "Scenery", "Skyline",
                             "StartGantry", "Barriers"}) {
        const MeshRenderer* looks = LooksAt(scene, std::string("Road2/") + part);
        ASSERT_NE(looks, nullptr) << part;
        EXPECT_TRUE(looks->HasMesh()) << part;
    }

    // Asking makes a circuit mesh, once.
    MeshRenderer* kerbs = LooksAt(scene, "Road2/Kerbs");
    const MeshData* kerbMesh = kerbs->Mesh().get();
    ASSERT_NE(kerbMesh, nullptr);
    EXPECT_GT(kerbMesh->TriangleCount(), 0u);
    EXPECT_EQ(kerbs->Mesh().get(), kerbMesh);
    EXPECT_FALSE(LooksAt(scene, "Road2/Markings")->MeshIsMade()) << "asking makes only what was asked for";

    // Opponents 1 and 6 wear one livery: the first to be asked makes the model for both.
    MeshRenderer* first = LooksAt(scene, "Road2/Opponents/Opponent1/Body");
    MeshRenderer* again = LooksAt(scene, "Road2/Opponents/Opponent6/Body");
    MeshRenderer* other = LooksAt(scene, "Road2/Opponents/Opponent2/Body");
    ASSERT_TRUE(first && again && other);
    ASSERT_NE(again->Mesh(), nullptr);
    EXPECT_TRUE(first->MeshIsMade());
    EXPECT_EQ(first->Mesh(), again->Mesh());
    EXPECT_FALSE(other->MeshIsMade()) << "another livery is another model";
    EXPECT_NE(other->Mesh(), first->Mesh());

    // The player's car is a copy of its template: they share one mesh, whoever asks first.
    const auto* race = scene.Find<RaceController>();
    ASSERT_TRUE(race && race->PlayerCar);
    const SceneObject* original = race->playerCars.at(static_cast<size_t>(race->activeCar));
    ASSERT_NE(original, race->PlayerCar);
    for (const char* part : {"Body", "WheelMeshFL", "WheelMeshRR"}) {
        MeshRenderer* copy = race->PlayerCar->Find(part)->GetComponent<MeshRenderer>();
        MeshRenderer* templ = original->Find(part)->GetComponent<MeshRenderer>();
        ASSERT_TRUE(copy && templ) << part;
        EXPECT_FALSE(templ->MeshIsMade()) << part;
        ASSERT_NE(copy->Mesh(), nullptr) << part;
        EXPECT_TRUE(templ->MeshIsMade()) << part;
        EXPECT_EQ(templ->Mesh(), copy->Mesh()) << part;
    }

    // Made meshes are whole: every index within its mesh.
    for (MeshRenderer* looks : {kerbs, first, other}) {
        const MeshData& m = *looks->Mesh();
        std::set<uint32_t> used(m.indices.begin(), m.indices.end());
        EXPECT_EQ(m.indices.size() % 3, 0u);
        EXPECT_LT(*used.rbegin(), m.positions.size()) << looks->Object().Path();
    }
    for (const std::string& line : r.log.Lines()) EXPECT_EQ(line.find("looks: "), std::string::npos) << line;
}

}  // namespace
}  // namespace racer
