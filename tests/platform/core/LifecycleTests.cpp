/*
 * Checks which hooks a component receives, in what order and under which conditions, then how
 * hierarchy queries, template copies and cached world transforms behave. Most tests build a scene,
 * activate it, run frames, and compare the journal or counters their components filled. Activation
 * wakes and enables active components, while their start waits for the frames to run. Within a
 * frame the fixed steps come first, then the frame hooks, then the late ones. Component pointers
 * taken while building are used after the scene has been moved into the engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

// Writes every hook it receives into a shared journal.
struct Recorder final : Component {
    // Must be set before any hook fires, since Note writes through it without a check.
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

// Overrides nothing, so it can be found by type but has no hook to be called.
struct NoHooks final : Component {};

// The journal is set only after AddComponent has returned, so call this before the scene is
// activated: a hook fired from inside AddComponent would write through a null pointer.
Recorder& AddRecorder(SceneObject& o, std::vector<std::string>& j, std::string id) {
    auto& r = o.AddComponent<Recorder>();
    r.journal = &j;
    r.id = std::move(id);
    return r;
}

// Gives the first match, or -1 when the entry is absent, which tests also use to show that a hook
// did not run.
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
    // The recorder sits on a child whose own flag stays on; only the parent is switched off. That
    // must be enough to keep every hook away.
    AddRecorder(hidden.CreateChild("Child"), j, "H");
    hidden.SetActive(false);
    f.Activate(std::move(scene));
    f.engine.RunFrames(3);

    EXPECT_LT(IndexOf(j, "A:awake"), IndexOf(j, "A:start"));
    // B is created after A, yet its awake and enable must precede A's start. Waking is thus a full
    // pass over the scene, not done object by object.
    EXPECT_LT(IndexOf(j, "B:awake"), IndexOf(j, "A:start"));
    EXPECT_LT(IndexOf(j, "B:enable"), IndexOf(j, "A:start"));
    EXPECT_LT(IndexOf(j, "A:start"), IndexOf(j, "A:fixed"));
    // rfind from position 0 can match only at the very beginning, so this is a prefix test for
    // entries of the hidden recorder.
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

    // In a running scene, awake and enable happen inside SetActive itself. Start is left to the
    // next frame, which is why the journal holds exactly two entries here.
    o.SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"O:awake", "O:enable"}));
    f.engine.RunFrame();
    ASSERT_GE(j.size(), 3u);
    EXPECT_EQ(j[2], "O:start");
    EXPECT_EQ(IndexOf(j, "O:frame") > 2, true);

    // Emptied so that the indexes below count from the second hiding. Disable and enable come
    // first, with no new awake before them.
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
        // Testing the target's own flag makes this act once: after the first call the flag is on
        // and later frames do nothing.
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
    // The camera is still hidden when the frame hooks begin, so its start has to be made up
    // between the frame hooks and the late hooks.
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
    // Hiding a parent does not touch the child's own flag; only the combined state changes. The
    // tag and type queries go by the combined state.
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
    // The scene has not been activated here: the walk needs only the tree and its active flags.
    path.CollectActiveDescendants(nodes);
    std::vector<std::string> names;
    for (auto* n : nodes) names.push_back(n->Name());
    // n0a comes before n2 because a branch is finished before its next sibling. n1a is missing
    // although its own flag is on, because its parent n1 is hidden.
    EXPECT_EQ(names, (std::vector<std::string>{"n0", "n0a", "n2"}));
}

// Counts each per-step hook it gets; the types below override some of them only.
struct FrameOnly : Component {
    int calls = 0;
    void OnFrame() override { ++calls; }
};
struct FixedOnly : Component {
    int calls = 0;
    void OnFixedStep() override { ++calls; }
};
struct LateOnly final : Component {
    int calls = 0;
    void OnLateFrame() override { ++calls; }
};
struct InheritsFixed final : FixedOnly {};  // the hook comes from its base, not from Component
struct InheritsFrame final : FrameOnly {};

TEST(Lifecycle, EachPerStepHookReachesEveryComponentThatOverridesItEvenThroughABase) {
    EngineFixture f;
    f.clock.SetFrameSeconds(0.04f);  // two fixed steps per frame
    auto scene = f.NewScene();
    SceneObject& o = scene->CreateObject("O");
    auto& frame = o.AddComponent<FrameOnly>();
    auto& fixed = o.AddComponent<FixedOnly>();
    auto& late = o.AddComponent<LateOnly>();
    auto& inheritsFixed = o.AddComponent<InheritsFixed>();
    auto& inheritsFrame = o.AddComponent<InheritsFrame>();
    f.Activate(std::move(scene));
    f.engine.RunFrames(5);
    EXPECT_EQ(frame.calls, 5);
    // Five frames of 0.04 s are 0.2 s of game time, which makes ten steps of 0.02 s.
    EXPECT_EQ(fixed.calls, 10);
    EXPECT_EQ(late.calls, 5);
    // The two derived types declare no hook themselves. A dispatch that looked only at the most
    // derived class would leave their counters at 0.
    EXPECT_EQ(inheritsFixed.calls, 10);
    EXPECT_EQ(inheritsFrame.calls, 5);
}

// Each records the contact hooks it gets as letters; some through a base class only.
struct HearsTriggers : Component {
    std::string heard;
    void OnTriggerBegin(const ContactReport&) override { heard += "tb "; }
    void OnTriggerPersist(const ContactReport&) override { heard += "tp "; }
    void OnTriggerEnd(const ContactReport&) override { heard += "te "; }
};
struct HearsCollisions : Component {
    std::string heard;
    void OnCollisionBegin(const ContactReport&) override { heard += "cb "; }
    void OnCollisionPersist(const ContactReport&) override { heard += "cp "; }
    void OnCollisionEnd(const ContactReport&) override { heard += "ce "; }
};
struct InheritsTriggers final : HearsTriggers {};
struct InheritsCollisions final : HearsCollisions {};

TEST(Lifecycle, EachContactHookReachesEveryStartedComponentThatOverridesItEvenThroughABase) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& o = scene->CreateObject("Car");
    o.AddComponent<NoHooks>();  // listens to nothing: passed over
    auto& triggers = o.AddComponent<HearsTriggers>();
    auto& collisions = o.AddComponent<HearsCollisions>();
    auto& inheritsTriggers = o.AddComponent<InheritsTriggers>();
    auto& inheritsCollisions = o.AddComponent<InheritsCollisions>();
    auto& off = o.AddComponent<HearsTriggers>();
    // Switched off before activation, so unlike its twin of the same type it is never started.
    off.SetEnabled(false);
    f.Activate(std::move(scene));
    ContactReport c;
    // Activated but no frame has run, so nothing has started and the contact must be dropped.
    o.SendTriggerBegin(c);
    EXPECT_EQ(triggers.heard, "") << "not started yet";
    f.engine.RunFrame();
    // Calls the senders directly through member pointers, so no physics contact is needed. The
    // list order fixes the expected letters: begin, persist, end for triggers, then the same for
    // collisions.
    for (auto send : {&SceneObject::SendTriggerBegin, &SceneObject::SendTriggerPersist, &SceneObject::SendTriggerEnd,
                      &SceneObject::SendCollisionBegin, &SceneObject::SendCollisionPersist,
                      &SceneObject::SendCollisionEnd})
        (o.*send)(c);
    // Every component received all six sends, but only those of its own family may leave letters.
    EXPECT_EQ(triggers.heard, "tb tp te ");
    EXPECT_EQ(inheritsTriggers.heard, "tb tp te ");
    EXPECT_EQ(collisions.heard, "cb cp ce ");
    EXPECT_EQ(inheritsCollisions.heard, "cb cp ce ");
    EXPECT_EQ(off.heard, "") << "disabled";
}

// Writes its name into a shared list each frame and fixed step.
struct Visit final : Component {
    std::vector<std::string>* order = nullptr;
    std::string id;
    void OnFrame() override { order->push_back("frame " + id); }
    void OnFixedStep() override { order->push_back("fixed " + id); }
};

TEST(Lifecycle, PerStepHooksRunInTheOrderComponentsBecameActive) {
    std::vector<std::string> order;
    EngineFixture f;
    f.clock.SetFrameSeconds(0.02f);
    auto scene = f.NewScene();
    // Kept in creation order, so v[0] is "a" and v[1] is "b" in the changes below.
    std::vector<Visit*> v;
    for (const char* id : {"a", "b", "c", "d"}) {
        auto& c = scene->CreateObject(id).AddComponent<Visit>();
        c.order = &order;
        c.id = id;
        v.push_back(&c);
    }
    f.Activate(std::move(scene));
    f.engine.RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"fixed a", "fixed b", "fixed c", "fixed d", "frame a", "frame b",
                                               "frame c", "frame d"}));
    order.clear();
    // Switching off and on again loses a component its place. From a b c d, toggling "a" gives b c
    // d a, and hiding and showing the object of "b" gives c d a b. Both hook kinds must follow
    // this new order.
    v[0]->SetEnabled(false);
    v[0]->SetEnabled(true);  // goes to the back
    v[1]->Object().SetActive(false);
    v[1]->Object().SetActive(true);
    f.engine.RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"fixed c", "fixed d", "fixed a", "fixed b", "frame c", "frame d",
                                               "frame a", "frame b"}));
}

// Counts every per-step hook and its start.
struct AllHooks final : Component {
    int starts = 0, frames = 0, fixedSteps = 0, lateFrames = 0;
    void OnStart() override { ++starts; }
    void OnFrame() override { ++frames; }
    void OnFixedStep() override { ++fixedSteps; }
    void OnLateFrame() override { ++lateFrames; }
};

// The three ways a component can stop being active: its own flag, its object's flag, or the flag
// of an object above it.
enum class Switch { Disable, HideObject, HideParent };

// A running scene with one counting component on a child object, so that each kind of switch has
// something to act on. Frames are 0.02 s long, which gives one fixed step per frame and equal
// counts for all three hooks.
struct SwitchedComponent {
    EngineFixture f;
    SceneObject* parent = nullptr;
    AllHooks* c = nullptr;
    SwitchedComponent() {
        f.clock.SetFrameSeconds(0.02f);
        auto scene = f.NewScene();
        parent = &scene->CreateObject("Parent");
        c = &parent->CreateChild("Child").AddComponent<AllHooks>();
        f.Activate(std::move(scene));
    }
    void Set(Switch how, bool on) { Set(how, on, *c); }
    // Only Disable looks at the given component. The other two switch the shared object or its
    // parent, so they reach every component there, including one added later to the same object.
    void Set(Switch how, bool on, AllHooks& which) {
        switch (how) {
            case Switch::Disable: which.SetEnabled(on); break;
            case Switch::HideObject: c->Object().SetActive(on); break;
            case Switch::HideParent: parent->SetActive(on); break;
        }
    }
};

class SwitchedOff : public ::testing::TestWithParam<Switch> {};

// Counts go 2, 2, 5: two frames on, three off, three on again. The steps missed while off are not
// made up, and the start is not repeated.
TEST_P(SwitchedOff, AComponentGetsNoPerStepHooksUntilSwitchedOnAndStartsOnce) {
    SwitchedComponent t;
    t.f.engine.RunFrames(2);
    ASSERT_EQ(t.c->fixedSteps, 2);
    t.Set(GetParam(), false);
    t.f.engine.RunFrames(3);
    EXPECT_EQ(t.c->frames, 2);
    EXPECT_EQ(t.c->fixedSteps, 2);
    EXPECT_EQ(t.c->lateFrames, 2);
    t.Set(GetParam(), true);
    t.f.engine.RunFrames(3);
    EXPECT_EQ(t.c->frames, 5);
    EXPECT_EQ(t.c->fixedSteps, 5);
    EXPECT_EQ(t.c->lateFrames, 5);
    EXPECT_EQ(t.c->starts, 1);
}

TEST_P(SwitchedOff, BeforeItsStartAComponentDoesNotStartUntilSwitchedOnAgain) {
    SwitchedComponent t;
    // Added to the running scene: its start is due before the next step; switched off first.
    auto& late = t.c->Object().AddComponent<AllHooks>();
    // For the two hiding cases this also hides the fixture's first component, which shares the
    // object; only the new component's counters are checked.
    t.Set(GetParam(), false, late);
    t.f.engine.RunFrames(3);
    EXPECT_EQ(late.starts, 0);
    EXPECT_EQ(late.fixedSteps + late.frames + late.lateFrames, 0);
    t.Set(GetParam(), true, late);
    EXPECT_EQ(late.starts, 0);  // not at once: before its first step
    t.f.engine.RunFrames(2);
    EXPECT_EQ(late.starts, 1);
    // Both frames count in full, so the start came early enough for the new component to take part
    // in the first fixed step after it was switched on.
    EXPECT_EQ(late.fixedSteps, 2);
    EXPECT_EQ(late.frames, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, SwitchedOff, ::testing::Values(Switch::Disable, Switch::HideObject, Switch::HideParent),
                         [](const auto& info) {
                             // The returned word becomes the end of the test's name. GoogleTest
                             // wants these unique, not empty, and made of letters, digits or
                             // underscores.
                             switch (info.param) {
                                 case Switch::Disable: return "Disabled";
                                 case Switch::HideObject: return "ObjectHidden";
                                 case Switch::HideParent: return "ParentHidden";
                             }
                             return "";
                         });

TEST(Lifecycle, AComponentDisabledBeforeTheSceneBeginsIsNeitherStartedNorStepped) {
    EngineFixture f;
    f.clock.SetFrameSeconds(0.02f);
    auto scene = f.NewScene();
    auto& c = scene->CreateObject("O").AddComponent<AllHooks>();
    c.SetEnabled(false);
    f.Activate(std::move(scene));
    f.engine.RunFrames(3);
    EXPECT_EQ(c.starts, 0);
    EXPECT_EQ(c.fixedSteps + c.frames + c.lateFrames, 0);
    // Enabling between frames is enough for the very next frame to hold both the start and the
    // first fixed step.
    c.SetEnabled(true);
    f.engine.RunFrame();
    EXPECT_EQ(c.starts, 1);
    EXPECT_EQ(c.fixedSteps, 1);
}

// In one kind of per-step hook, adds a new counting component and switches a later one off.
enum class Pass { Fixed, Frame, Late };

// Changes the set of active components while the engine is going through it. The victim must be
// created after this component, so that its turn in the same pass is still to come when it is
// switched off.
struct Changer final : Component {
    Pass pass = Pass::Frame;
    AllHooks* added = nullptr;
    AllHooks* victim = nullptr;
    void Act(Pass now) {
        // The added pointer doubles as a flag: once set, later passes and frames change nothing
        // more.
        if (now != pass || added) return;
        added = &Scene().CreateObject("Added").AddComponent<AllHooks>();
        victim->SetEnabled(false);
    }
    void OnFixedStep() override { Act(Pass::Fixed); }
    void OnFrame() override { Act(Pass::Frame); }
    void OnLateFrame() override { Act(Pass::Late); }
};

// Lets one test body check whichever counter matches the pass under test.
int CallsOf(const AllHooks& c, Pass p) {
    switch (p) {
        case Pass::Fixed: return c.fixedSteps;
        case Pass::Frame: return c.frames;
        case Pass::Late: return c.lateFrames;
    }
    return -1;
}

class ChangedDuringAPass : public ::testing::TestWithParam<Pass> {};

TEST_P(ChangedDuringAPass, AddedComponentsWaitForTheNextPassAndRemovedOnesAreSkipped) {
    EngineFixture f;
    f.clock.SetFrameSeconds(0.02f);
    auto scene = f.NewScene();
    auto& changer = scene->CreateObject("Changer").AddComponent<Changer>();
    auto& victim = scene->CreateObject("Victim").AddComponent<AllHooks>();  // after the changer
    changer.pass = GetParam();
    changer.victim = &victim;
    f.Activate(std::move(scene));
    f.engine.RunFrame();
    ASSERT_NE(changer.added, nullptr);
    // The new component must not be called in the pass that created it, and the victim must
    // already be skipped in that same pass. Only the chosen pass is compared: with Pass::Late the
    // victim has already had its fixed and frame hooks in this frame.
    EXPECT_EQ(CallsOf(*changer.added, GetParam()), 0);
    EXPECT_EQ(CallsOf(victim, GetParam()), 0);
    f.engine.RunFrame();
    // Exactly one call after the second frame: the new component joined at the next pass of this
    // kind and was not called twice.
    EXPECT_EQ(CallsOf(*changer.added, GetParam()), 1);
    EXPECT_EQ(CallsOf(victim, GetParam()), 0);
    EXPECT_EQ(changer.added->starts, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedDuringAPass, ::testing::Values(Pass::Fixed, Pass::Frame, Pass::Late),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Pass::Fixed: return "FixedStep";
                                 case Pass::Frame: return "Frame";
                                 case Pass::Late: return "LateFrame";
                             }
                             return "";
                         });

// A template copy keeps references inside the template pointing into the copy.
struct Pointer final : Component {
    SceneObject* target = nullptr;
    Pointer* peer = nullptr;
};

// A component type that cannot be copied: left out of template copies.
struct NoCopy final : Component {};

TEST(Lifecycle, TemplateCopiesRemapInnerReferencesAndKeepOuterOnes) {
    EngineFixture f;
    // C++ cannot list a class's members by itself, so the two pointers are named on the type here,
    // before CopyTemplate has to find and redirect them.
    ComponentTypeOf<Pointer>().Field("target", &Pointer::target).Field("peer", &Pointer::peer);
    // Having no clone function is what marks a type as one that cannot be copied.
    ComponentTypeOf<NoCopy>().clone = nullptr;
    auto scene = f.NewScene();
    SceneObject& outside = scene->CreateObject("Outside");
    SceneObject& tmpl = scene->CreateObject("Car");
    SceneObject& wheel = tmpl.CreateChild("Wheel");
    wheel.AddComponent<NoCopy>();  // its absence from the copy must not shift the reference below
    auto& p = tmpl.AddComponent<Pointer>();
    auto& q = wheel.AddComponent<Pointer>();
    // Covers three kinds of reference: to an object inside the template, to a component inside it,
    // and, from the wheel, to an object outside it.
    p.target = &wheel;
    p.peer = &q;
    q.target = &outside;
    tmpl.SetActive(false);
    Scene& s = f.Activate(std::move(scene));

    SceneObject& copy = s.CopyTemplate(tmpl, Vec3(1, 2, 3), QuatFromYaw(90.0f));
    // The template was hidden before activation, so the copy is switched on by itself.
    copy.SetActive(true);
    auto* cp = copy.GetComponent<Pointer>();
    ASSERT_NE(cp, nullptr);
    // The first two pointers must lead to the copy's own wheel and to that wheel's component. A
    // plain member copy would still point into the template. The outside object was not copied, so
    // that pointer keeps its value.
    EXPECT_EQ(cp->target, copy.Find("Wheel"));
    EXPECT_EQ(cp->peer, copy.Find("Wheel")->GetComponent<Pointer>());
    EXPECT_EQ(cp->peer->target, &outside);
    EXPECT_NEAR(copy.Position().x, 1.0f, 1e-6f);
    EXPECT_NEAR(copy.Forward().x, 1.0f, 1e-6f);  // yaw +90 faces +X, to the right
}

// World values are cached per object: every change above or at an object shows in its next
// read, bit for bit what the walk up its parents computes.
TEST(Lifecycle, CachedWorldTransformsFollowEveryChangeUpTheChain) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& root = scene->CreateObject("Root");
    SceneObject& car = root.CreateChild("Car");
    SceneObject& wheel = car.CreateChild("Wheel");
    SceneObject& hub = wheel.CreateChild("Hub");
    // Goes up one level and relies on the parent's TransformPoint, which expectWalk checks for
    // each object against the written-out formula.
    auto walkPosition = [](const SceneObject& o) {
        return o.Parent() ? o.Parent()->TransformPoint(o.LocalPosition()) : o.LocalPosition();
    };
    // Groups the products from the object upward, as root * (car * (wheel * hub)). The exact check
    // below groups them from the top, as ((root * car) * wheel) * hub. Rounding differs between
    // the two, so this result is compared only within a tolerance.
    auto walkRotation = [](const SceneObject& o) {
        Quat r = o.LocalRotation();
        for (const SceneObject* p = o.Parent(); p; p = p->Parent()) r = p->LocalRotation() * r;
        return r;
    };
    // Reads every object at each stage, so all cached values are filled before the next change. A
    // setter that failed to reach some descendant would then show an old value at the next stage.
    // The step text tells which change went wrong.
    auto expectWalk = [&](const char* step) {
        for (const SceneObject* o : {&root, &car, &wheel, &hub}) {
            EXPECT_EQ(o->Position(), walkPosition(*o)) << step << ": " << o->Name();
            // The walk composes from the top: the same order as the cache fills.
            Quat r = o->LocalRotation();
            std::vector<const SceneObject*> chain;
            for (const SceneObject* p = o->Parent(); p; p = p->Parent()) chain.push_back(p);
            Quat top{1.0f, 0.0f, 0.0f, 0.0f};
            // The topmost rotation is taken as it is instead of being multiplied onto identity, so
            // the operations match exactly. For the root the chain is empty, the flag stays true,
            // and its own rotation is expected.
            bool first = true;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                top = first ? (*it)->LocalRotation() : top * (*it)->LocalRotation();
                first = false;
            }
            EXPECT_EQ(o->Rotation(), first ? r : top * r) << step << ": " << o->Name();
            EXPECT_NEAR(glm::length(o->Rotation() - walkRotation(*o)), 0.0f, 1e-5f) << step << ": " << o->Name();
            // Back to local space, bit for bit as the plain formula down the chain.
            const Vec3 world(3.5f, -1.25f, 8.0f);
            // Undoes one level at a time from the root down: take away the position, turn back,
            // divide by the scale. The object's own level comes last, after the loop.
            Vec3 local = world;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                local = (glm::inverse((*it)->LocalRotation()) * (local - (*it)->LocalPosition())) / (*it)->LocalScale();
            local = (glm::inverse(o->LocalRotation()) * (local - o->LocalPosition())) / o->LocalScale();
            EXPECT_EQ(o->InverseTransformPoint(world), local) << step << ": " << o->Name();
            // Scale first, then rotation, then position. The order matters once the hub has an
            // uneven scale, since turning first would squash along another axis.
            const Vec3 inParent = o->LocalPosition() + o->LocalRotation() * (o->LocalScale() * world);
            EXPECT_EQ(o->TransformPoint(world), o->Parent() ? o->Parent()->TransformPoint(inParent) : inParent)
                << step << ": " << o->Name();
        }
    };
    wheel.SetLocalPosition({0.8f, -0.2f, 1.3f});
    hub.SetLocalPosition({0.1f, 0.0f, 0.0f});
    expectWalk("built");
    // Moves an object in the middle of the chain: the wheel and hub below must follow while the
    // root stays as it was.
    car.SetLocalPosition({10.0f, 0.5f, -3.0f});
    expectWalk("car moved");
    root.SetLocalRotation(QuatFromYaw(33.0f));
    expectWalk("root turned");
    // Two changes at different levels before a single read, so both have to show up together.
    wheel.SetLocalRotation(QuatFromYaw(-12.0f));
    root.SetLocalScale({2.0f, 2.0f, 2.0f});
    expectWalk("wheel steered, root scaled");
    wheel.SetLocalRotation(QuatFromYaw(25.0f));  // turned again after its inverse was used
    // The uneven scale (1, 0.5, 1) halves only the local Y axis, which an even scale could not
    // tell apart from a wrong axis order.
    hub.SetLocalScale({1.0f, 0.5f, 1.0f});
    expectWalk("wheel steered again, hub squashed");
    // Going back to unit scale must also drop what was cached for the squashed hub.
    hub.SetLocalScale({1.0f, 1.0f, 1.0f});
    expectWalk("hub back to unit scale");
    // The root is turned by 33 degrees and scaled by 2, so the local values must be worked out
    // from the world ones. Going to local space and back rounds, hence the tolerance below.
    car.SetPositionAndRotation({-4.0f, 1.0f, 7.0f}, QuatFromYaw(170.0f));
    expectWalk("car placed in world space");
    EXPECT_NEAR(glm::length(car.Position() - Vec3(-4.0f, 1.0f, 7.0f)), 0.0f, 1e-5f);
    // A child created after its ancestors' values were cached must get the right position on its
    // very first read.
    SceneObject& late = hub.CreateChild("Late");
    late.SetLocalPosition({0.0f, 0.3f, 0.0f});
    EXPECT_EQ(late.Position(), walkPosition(late));
}

}  // namespace
}  // namespace racer
