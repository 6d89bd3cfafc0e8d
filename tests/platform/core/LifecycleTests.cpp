#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

// Writes every hook it receives into a shared journal.
struct Recorder final : Component {
    std::vector<std::string>* journal = nullptr;
    std::string id;
    void Note(const char* what) { journal->push_back(id + ":" + what); }
    void OnFirstInit() override { Note("awake"); }
    void OnBecameActive() override { Note("enable"); }
    void OnBecameInactive() override { Note("disable"); }
    void OnStart() override { Note("start"); }
    void OnFrame() override { Note("frame"); }
    void OnFixedStep() override { Note("fixed"); }
};

struct NoHooks final : Component {};

Recorder& AddRecorder(SceneObject& o, std::vector<std::string>& j, std::string id) {
    auto& r = o.AddComponent<Recorder>();
    r.journal = &j;
    r.id = std::move(id);
    return r;
}

int IndexOf(const std::vector<std::string>& j, const std::string& s) {
    for (size_t i = 0; i < j.size(); ++i)
        if (j[i] == s) return static_cast<int>(i);
    return -1;
}

TEST(Lifecycle, EveryAwakeComesBeforeAnyStartAndInactiveObjectsGetNoHooks) {
    std::vector<std::string> j;  // outlives the engine, which disables everything at the end
    EngineFixture f;
    auto scene = f.NewScene();
    AddRecorder(scene->CreateObject("A"), j, "A");
    SceneObject& b = scene->CreateObject("B");
    AddRecorder(b, j, "B");
    SceneObject& hidden = scene->CreateObject("Hidden");
    AddRecorder(hidden.CreateChild("Child"), j, "H");
    hidden.SetActive(false);
    f.Activate(std::move(scene));
    f.engine.RunFrames(3);

    EXPECT_LT(IndexOf(j, "A:awake"), IndexOf(j, "A:start"));
    EXPECT_LT(IndexOf(j, "B:awake"), IndexOf(j, "A:start"));
    EXPECT_LT(IndexOf(j, "B:enable"), IndexOf(j, "A:start"));
    EXPECT_LT(IndexOf(j, "A:start"), IndexOf(j, "A:fixed"));
    for (const auto& e : j) EXPECT_NE(e.rfind("H:", 0), 0u) << e;
}

TEST(Lifecycle, ShowingAnObjectEnablesItAndStartsItOnceBeforeItsNextFrame) {
    std::vector<std::string> j;  // outlives the engine, which disables everything at the end
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& o = scene->CreateObject("O");
    AddRecorder(o, j, "O");
    o.SetActive(false);
    f.Activate(std::move(scene));
    f.engine.RunFrames(2);
    EXPECT_TRUE(j.empty());

    o.SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"O:awake", "O:enable"}));
    f.engine.RunFrame();
    ASSERT_GE(j.size(), 3u);
    EXPECT_EQ(j[2], "O:start");
    EXPECT_EQ(IndexOf(j, "O:frame") > 2, true);

    j.clear();
    o.SetActive(false);
    o.SetActive(true);
    f.engine.RunFrame();
    EXPECT_EQ(IndexOf(j, "O:start"), -1);  // start runs once only
    EXPECT_EQ(j[0], "O:disable");
    EXPECT_EQ(j[1], "O:enable");
}

// Shown from a frame hook: started before the late frame of that same frame.
struct LateRecorder final : Component {
    std::vector<std::string>* journal = nullptr;
    void OnStart() override { journal->push_back("start"); }
    void OnLateFrame() override { journal->push_back("late"); }
};
struct ShowsInItsFrame final : Component {
    SceneObject* target = nullptr;
    void OnFrame() override {
        if (target && !target->OwnActive()) target->SetActive(true);
    }
};

TEST(Lifecycle, AnObjectShownDuringAFrameStartsBeforeItsFirstLateFrame) {
    std::vector<std::string> j;
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& camera = scene->CreateObject("Camera");
    camera.AddComponent<LateRecorder>().journal = &j;
    camera.SetActive(false);
    scene->CreateObject("Switch").AddComponent<ShowsInItsFrame>().target = &camera;
    f.Activate(std::move(scene));
    f.engine.RunFrames(2);
    ASSERT_GE(j.size(), 2u);
    EXPECT_EQ(j[0], "start");
    EXPECT_EQ(j[1], "late");
}

TEST(Lifecycle, HidingAParentHidesItsChildrenAndQueriesSkipThem) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& parent = scene->CreateObject("Parent");
    SceneObject& child = parent.CreateChild("Child");
    child.SetTag("Enemy");
    child.AddComponent<NoHooks>();
    Scene& s = f.Activate(std::move(scene));
    EXPECT_EQ(s.FindWithTag("Enemy"), &child);
    EXPECT_NE(s.Find<NoHooks>(), nullptr);
    parent.SetActive(false);
    EXPECT_TRUE(child.OwnActive());
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_EQ(s.FindWithTag("Enemy"), nullptr);
    EXPECT_EQ(s.Find<NoHooks>(), nullptr);
}

TEST(Lifecycle, ActiveDescendantsAreDepthFirstWithoutTheRootOrHiddenBranches) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = scene->CreateObject("Path");
    SceneObject& n0 = path.CreateChild("n0");
    n0.CreateChild("n0a");
    SceneObject& n1 = path.CreateChild("n1");
    n1.SetActive(false);
    n1.CreateChild("n1a");
    path.CreateChild("n2");
    std::vector<SceneObject*> nodes;
    path.CollectActiveDescendants(nodes);
    std::vector<std::string> names;
    for (auto* n : nodes) names.push_back(n->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"n0", "n0a", "n2"}));
}

TEST(Lifecycle, OnlyComponentsWithPerStepHooksAreVisited) {
    EXPECT_EQ(ComponentTypeOf<NoHooks>().hooks, 0u);
    EXPECT_EQ(ComponentTypeOf<Recorder>().hooks, kHookFrame | kHookFixedStep);
}

// A template copy keeps references inside the template pointing into the copy.
struct Pointer final : Component {
    SceneObject* target = nullptr;
    Pointer* peer = nullptr;
};

// A component type that cannot be copied: left out of template copies.
struct NoCopy final : Component {};

TEST(Lifecycle, TemplateCopiesRemapInnerReferencesAndKeepOuterOnes) {
    EngineFixture f;
    ComponentTypeOf<Pointer>().Field("target", &Pointer::target).Field("peer", &Pointer::peer);
    ComponentTypeOf<NoCopy>().clone = nullptr;
    auto scene = f.NewScene();
    SceneObject& outside = scene->CreateObject("Outside");
    SceneObject& tmpl = scene->CreateObject("Car");
    SceneObject& wheel = tmpl.CreateChild("Wheel");
    wheel.AddComponent<NoCopy>();  // its absence from the copy must not shift the reference below
    auto& p = tmpl.AddComponent<Pointer>();
    auto& q = wheel.AddComponent<Pointer>();
    p.target = &wheel;
    p.peer = &q;
    q.target = &outside;
    tmpl.SetActive(false);
    Scene& s = f.Activate(std::move(scene));

    SceneObject& copy = s.CopyTemplate(tmpl, Vec3(1, 2, 3), QuatFromYaw(90.0f));
    copy.SetActive(true);
    auto* cp = copy.GetComponent<Pointer>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->target, copy.Find("Wheel"));
    EXPECT_EQ(cp->peer, copy.Find("Wheel")->GetComponent<Pointer>());
    EXPECT_EQ(cp->peer->target, &outside);
    EXPECT_NEAR(copy.Position().x, 1.0f, 1e-6f);
    EXPECT_NEAR(copy.Forward().x, 1.0f, 1e-6f);  // yaw +90 faces +X, to the right
}

}  // namespace
}  // namespace racer
