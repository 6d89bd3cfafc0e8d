// Meshes left to be made on first use: made once by whoever asks first, shared by the copies
// of a template, letting go of what they were made from; one that cannot be made costs one
// line and its looks, nothing else.
#include "platform/render/MeshRenderer.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/Scene.h"
#include "platform/render/MeshBuilder.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace racer {
namespace {

MeshRenderer& LooksOf(SceneObject& car) { return *car.Find("Body")->GetComponent<MeshRenderer>(); }

TEST(LazyMeshRenderer, IsMadeOnceByTheFirstToAskAndSharedByTheCopiesOfATemplate) {
    test::EngineFixture f;
    auto pending = f.NewScene();
    SceneObject& original = pending->CreateObject("Template");
    int made = 0;
    // Stands for the circuit layout or car figures a maker holds.
    auto figures = std::make_shared<Vec3>(1.0f, 2.0f, 3.0f);
    const std::weak_ptr<Vec3> held = figures;
    original.CreateChild("Body").AddComponent<MeshRenderer>().SetMesh(MakeLazyMesh([&made, figures] {
        ++made;
        return BuildBox(*figures, Vec4(1.0f));
    }));
    figures.reset();
    Scene& scene = f.Activate(std::move(pending));
    SceneObject& first = scene.CopyTemplate(original, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    SceneObject& second = scene.CopyTemplate(original, Vec3(5.0f, 0.0f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    f.engine.RunFrame();

    // Copying and running make nothing.
    EXPECT_EQ(made, 0);
    for (SceneObject* car : {&original, &first, &second}) {
        EXPECT_TRUE(LooksOf(*car).HasMesh());
        EXPECT_FALSE(LooksOf(*car).MeshIsMade()) << car->Name();
    }
    EXPECT_FALSE(held.expired());

    // A copy asks: made once, for the template and every copy.
    const MeshData* mesh = LooksOf(second).Mesh().get();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->TriangleCount(), 12u);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(held.expired()) << "the maker let go of what it was made from";
    for (SceneObject* car : {&original, &first, &second}) {
        EXPECT_TRUE(LooksOf(*car).MeshIsMade()) << car->Name();
        EXPECT_EQ(LooksOf(*car).Mesh().get(), mesh) << car->Name();
    }
    // A copy taken after the mesh was made shares it too.
    SceneObject& third = scene.CopyTemplate(original, Vec3(-5.0f, 0.0f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(LooksOf(third).Mesh().get(), mesh);
    EXPECT_EQ(made, 1);

    // A mesh given later replaces the one made.
    auto given = std::make_shared<const MeshData>(BuildQuad(glm::vec2(1.0f), Vec4(1.0f)));
    const int version = LooksOf(first).meshVersion;
    LooksOf(first).SetMesh(given);
    EXPECT_EQ(LooksOf(first).Mesh(), given);
    EXPECT_GT(LooksOf(first).meshVersion, version);
    EXPECT_EQ(LooksOf(second).Mesh().get(), mesh);
}

TEST(LazyMeshRenderer, AMeshThatCannotBeMadeIsOneLineNamingTheObjectAndDrawsNothing) {
    test::EngineFixture f;
    auto pending = f.NewScene();
    int tries = 0;
    auto broken = MakeLazyMesh([&tries]() -> MeshData {
        ++tries;
        throw std::length_error("too many vertices");
    });
    SceneObject& road = pending->CreateObject("Road2");
    MeshRenderer& kerbs = road.CreateChild("Kerbs").AddComponent<MeshRenderer>();
    kerbs.SetMesh(broken);
    MeshRenderer& markings = road.CreateChild("Markings").AddComponent<MeshRenderer>();
    markings.SetMesh(broken);  // shares the maker, as a livery's cars do
    f.Activate(std::move(pending));

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kerbs.Mesh(), nullptr);
        EXPECT_EQ(markings.Mesh(), nullptr);
    }
    EXPECT_EQ(tries, 1) << "tried once, not once per ask";
    EXPECT_TRUE(kerbs.HasMesh());
    EXPECT_TRUE(kerbs.MeshIsMade());
    int lines = 0;
    for (const std::string& line : f.log.Lines()) {
        if (line.find("looks: ") == std::string::npos) continue;
        ++lines;
        EXPECT_NE(line.find("Road2/Kerbs"), std::string::npos) << line;
        EXPECT_NE(line.find("too many vertices"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace racer
