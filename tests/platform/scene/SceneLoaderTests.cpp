/*
 * Loads scenes from JSON texts held in the tests and checks the objects, references, hook order
 * and log lines that result. A text goes through ParseText and Build, which give a scene that is
 * not yet running, or null and a log line; Activate then hands it to the engine, and first inits
 * run. Generators marked to run when first shown are followed through a journal that their
 * components share. The last tests swap the scene texts behind a provider and ask the engine to
 * change scenes, at once or in the background.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/SceneLoader.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

// Has one field of each kind the loader fills: whole number, float, string, object, component on
// another object, and list of objects. The defaults matter, since a field the file leaves out
// keeps its own; awoke is not registered, so a file cannot set it.
struct Laps final : Component {
    int laps = 3;
    float limit = 0.0f;
    std::string label;
    SceneObject* target = nullptr;
    Laps* peer = nullptr;
    std::vector<SceneObject*> nodes;
    bool awoke = false;
    void OnFirstInit() override { awoke = true; }
};

// The registry is declared before the loader because members are built in that order and the
// loader is constructed from it. Component types and generators are registered after the loader
// exists, some of them inside a test, so the loader must see additions made up to the moment of a
// load.
struct Fixture : EngineFixture {
    ComponentRegistry registry;
    SceneLoader loader{registry, log, "unused"};
    Fixture() {
        registry.Register<Laps>("Laps")
            .Field("laps", &Laps::laps)
            .Field("limit", &Laps::limit)
            .Field("label", &Laps::label)
            .Field("target", &Laps::target)
            .Field("peer", &Laps::peer)
            .Field("nodes", &Laps::nodes);
    }
    // A malformed text makes ParseText return null, and that null goes straight on to Build, which
    // has to answer with no scene and no second log line. The file name given here is the one the
    // failure tests look for in the log.
    std::unique_ptr<Scene> Load(const std::string& text) {
        return loader.Build(engine, "T", 0, loader.ParseText(text, "scenes/t.json"));
    }
};

TEST(SceneLoader, BuildsObjectsComponentsAndReferencesByPath) {
    Fixture f;
    auto scene = f.Load(R"({"objects": [
        {"name": "Race", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Laps", "laps": 5, "limit": 1.5, "label": "hi",
                         "target": "Race/Path/N1", "peer": "Other", "nodes": ["Race/Path/N0", "Race/Path/N1"]}],
         "children": [{"name": "Path", "children": [{"name": "N0"}, {"name": "N1", "active": false}]}]},
        {"name": "Other", "components": [{"type": "Laps"}]}]})");
    ASSERT_NE(scene, nullptr);
    SceneObject* race = scene->FindObject("Race");
    ASSERT_NE(race, nullptr);
    auto* laps = race->GetComponent<Laps>();
    ASSERT_NE(laps, nullptr);
    EXPECT_EQ(laps->laps, 5);
    EXPECT_FLOAT_EQ(laps->limit, 1.5f);
    EXPECT_EQ(laps->label, "hi");
    // Paths start at a root object and go down by name. The target is a child of the very object
    // that holds the component, so references can only be filled once the children exist.
    EXPECT_EQ(laps->target, scene->FindObject("Race/Path/N1"));
    // The file names just the object "Other"; the field's type, Laps*, decides which component on
    // it the pointer gets.
    EXPECT_EQ(laps->peer, scene->FindObject("Other")->GetComponent<Laps>());
    EXPECT_EQ(laps->nodes.size(), 2u);
    EXPECT_FALSE(scene->FindObject("Race/Path/N1")->OwnActive());
    EXPECT_EQ(race->Tag(), "Player");
    // The angles are degrees: a quarter turn about Y brings the forward direction onto +x. The
    // tolerance covers rounding in the rotation.
    EXPECT_NEAR(race->Forward().x, 1.0f, 1e-6f);
    EXPECT_FALSE(laps->awoke);  // hooks run only when the scene becomes active
    f.Activate(std::move(scene));
    EXPECT_TRUE(laps->awoke);
}

// A generated list (three made below "Cars") carries the same components on each of its
// objects, and a field can name them all, in order, without listing them.
TEST(SceneLoader, EachChildComponentsAndChildrenOfLists) {
    Fixture f;
    // The generator ignores its parameters and makes three bare children. The 7 laps checked below
    // can therefore only come from "eachChild", because the default is 3.
    f.registry.RegisterGenerator("Three", [](SceneObject& target, const FieldSource&, const SceneBuildContext&, std::string&) {
        for (const char* name : {"A", "B", "C"}) target.CreateChild(name);
        return true;
    });
    auto scene = f.Load(R"({"objects": [
        {"name": "Cars", "generate": {"type": "Three"}, "eachChild": {"components": [{"type": "Laps", "laps": 7}]}},
        {"name": "Race", "components": [{"type": "Laps", "nodes": {"childrenOf": "Cars"}}]}]})");
    ASSERT_NE(scene, nullptr) << f.log.Lines().back();
    const auto& nodes = scene->FindObject("Race")->GetComponent<Laps>()->nodes;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->Name(), "A");
    EXPECT_EQ(nodes[2]->Name(), "C");
    for (const SceneObject* n : nodes) {
        ASSERT_NE(n->GetComponent<Laps>(), nullptr) << n->Name();
        EXPECT_EQ(n->GetComponent<Laps>()->laps, 7);
    }
    // Three ways to get it wrong: a list source that does not exist, a key other than
    // "childrenOf", and an "eachChild" that is an array where an object is expected. Each must
    // refuse the whole scene.
    for (const char* bad : {R"({"objects": [{"name": "R", "components": [{"type": "Laps", "nodes": {"childrenOf": "Nope"}}]}]})",
                            R"({"objects": [{"name": "R", "components": [{"type": "Laps", "nodes": {"of": "R"}}]}]})",
                            R"({"objects": [{"name": "R", "eachChild": []}]})"})
        EXPECT_EQ(f.Load(bad), nullptr) << bad;
}

// Generators that run when their object is first shown. "Lazy" makes "Start" with a Witness
// below its object and counts its runs; each Witness notes its first init and start in one
// journal, so the tests read the order the hooks ran in.
struct Witness final : Component {
    std::string label;
    SceneObject* hide = nullptr;   // hidden by this one's first init (a race set-up hiding roads)
    SceneObject* build = nullptr;  // built early by this one's first init, then `seen` read
    SceneObject* seen = nullptr;   // may name an object inside content built when first shown
    std::vector<std::string>* journal = nullptr;
    SceneObject* seenAtFirstInit = nullptr;
    void OnFirstInit() override {
        // The order of these steps is what the tests rely on: the hidden object must be switched
        // off before the first-init pass reaches it, and the pending content must be built before
        // `seen` is copied, since a reference into that content is null until then.
        if (hide) hide->SetActive(false);
        if (build) build->BuildPendingContent();
        seenAtFirstInit = seen;
        Note("init");
    }
    void OnStart() override { Note("start"); }
    void OnFixedStep() override {}
    void Note(const char* what) {
        // Without a journal the hooks still run but leave no trace, so the journal has to be set
        // before the first init for "init" to be noted.
        if (journal) journal->push_back(label + " " + what);
    }
};

// Adds a generator that runs late and counts its runs. The generator captures this fixture and
// gives its Witness a pointer to the journal, so the fixture has to outlive each scene that still
// runs hooks.
struct LazyFixture : Fixture {
    std::vector<std::string> journal;
    int runs = 0;
    bool failNext = false;
    LazyFixture() {
        registry.Register<Witness>("Witness")
            .Field("label", &Witness::label)
            .Field("hide", &Witness::hide)
            .Field("build", &Witness::build)
            .Field("seen", &Witness::seen);
        registry.RegisterGenerator(
            "Lazy",
            [this](SceneObject& target, const FieldSource& params, const SceneBuildContext&, std::string& error) {
                // Counted before the failure check, so a run that fails is counted too. failNext
                // is not cleared here: once set, it fails each later run as well.
                ++runs;
                if (failNext) {
                    error = "no such circuit";
                    return false;
                }
                Witness& w = target.CreateChild("Start").AddComponent<Witness>();
                // Get gives null when the file has no "label" beside the generator type; the
                // Witness is then called "gen".
                const FieldSource* label = params.Get("label");
                w.label = label ? label->AsString() : "gen";
                // Content built late does not exist yet when Run hands out the journal, so the
                // generator has to set it itself.
                w.journal = &journal;
                return true;
            },
            GeneratorRuns::WhenFirstShown);
    }
    // Loads a scene, gives the journal to the witnesses that came from the file, then activates
    // it. The journal must be handed out before Activate, which is where the first inits write to
    // it. Ownership moves into Activate, so the returned reference is what tests use afterwards.
    Scene& Run(const std::string& text) {
        auto scene = Load(text);
        EXPECT_NE(scene, nullptr) << (log.Lines().empty() ? "" : log.Lines().back());
        std::vector<Witness*> all;
        scene->FindAll(all, true);
        for (Witness* w : all) w->journal = &journal;
        return Activate(std::move(scene));
    }
};

// The hidden road of a race: nothing built while hidden; shown in a running scene, it is built
// and first-initialised at once and started before the next step; hidden and shown again, it
// is not built again.
TEST(LazyGenerators, BuiltWhenFirstShownThenStartedBeforeTheNextStep) {
    LazyFixture f;
    Scene& scene = f.Run(R"({"objects": [
        {"name": "Race", "components": [{"type": "Witness", "label": "race", "seen": "Road/Start"}]},
        {"name": "Road", "active": false, "generate": {"type": "Lazy", "label": "road"}}]})");
    f.engine.RunFrame();
    SceneObject* road = scene.FindObject("Road");
    EXPECT_EQ(f.runs, 0);
    EXPECT_TRUE(road->Children().empty());
    Witness* race = scene.FindObject("Race")->GetComponent<Witness>();
    EXPECT_EQ(race->seen, nullptr);  // read once the road is built

    // Drops what "race" noted at scene start, so the journal from here on holds entries of the
    // road alone.
    f.journal.clear();
    road->SetActive(true);
    // No frame has run since SetActive, so the run count, the filled reference and the "road init"
    // entry all show that the work is done inside that call. The start is left to the next frame.
    EXPECT_EQ(f.runs, 1);
    ASSERT_NE(scene.FindObject("Road/Start"), nullptr);
    EXPECT_EQ(race->seen, scene.FindObject("Road/Start"));
    EXPECT_EQ(f.journal, (std::vector<std::string>{"road init"}));
    f.engine.RunFrame();
    EXPECT_EQ(f.journal, (std::vector<std::string>{"road init", "road start"}));

    road->SetActive(false);
    road->SetActive(true);
    f.engine.RunFrame();
    EXPECT_EQ(f.runs, 1);
    EXPECT_EQ(road->Children().size(), 1u);
    // Still just the first init and the start: being shown a second time repeats neither of them,
    // and the single child shows that no content was added.
    EXPECT_EQ(f.journal.size(), 2u);
}

// At scene start an active object's content is built at its place in tree order, so its
// components wake and start between the objects before and after it, even when an earlier
// first init had it built early to read inside it; an object an earlier first init hid is
// never built.
TEST(LazyGenerators, FirstInitPassBuildsInTreeOrderAndSkipsWhatWasHidden) {
    LazyFixture f;
    Scene& scene = f.Run(R"({"objects": [
        {"name": "A", "components": [{"type": "Witness", "label": "a", "hide": "Road2", "build": "Road1",
                                      "seen": "Road1/Start"}]},
        {"name": "Road1", "generate": {"type": "Lazy", "label": "road1"}},
        {"name": "Road2", "generate": {"type": "Lazy", "label": "road2"}},
        {"name": "B", "components": [{"type": "Witness", "label": "b"}]}]})");
    f.engine.RunFrame();
    // Road1 is built once although A's first init asks for it and the pass over the tree reaches
    // it later. Road2 adds no run because A hid it before the pass got there.
    EXPECT_EQ(f.runs, 1);
    EXPECT_TRUE(scene.FindObject("Road2")->Children().empty());
    // The copy taken during A's first init is compared, not the field itself, which would also
    // pass if the reference had been filled afterwards.
    EXPECT_EQ(scene.FindObject("A")->GetComponent<Witness>()->seenAtFirstInit, scene.FindObject("Road1/Start"));
    // All first inits come before the first start, and both follow tree order A, Road1, B.
    // Building Road1 early from within A does not move its hooks forward.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"a init", "road1 init", "b init", "a start", "road1 start", "b start"}));
}

// What the file says around the generator still holds when it runs late: its children and
// components come after the generated ones, as at load, and "eachChild" components are added
// to what it made.
TEST(LazyGenerators, EachChildAndTheFilesOwnChildrenKeepTheirPlaces) {
    LazyFixture f;
    Scene& scene = f.Run(R"({"objects": [
        {"name": "Road", "active": false, "generate": {"type": "Lazy"},
         "eachChild": {"components": [{"type": "Laps", "laps": 9}]},
         "children": [{"name": "FromFile"}]}]})");
    SceneObject* road = scene.FindObject("Road");
    road->SetActive(true);
    ASSERT_EQ(road->Children().size(), 2u);
    // The generated child stands before "FromFile", just as it would if the generator had run
    // during the load.
    EXPECT_EQ(road->Children()[0]->Name(), "Start");
    EXPECT_EQ(road->Children()[1]->Name(), "FromFile");
    Laps* laps = road->Children()[0]->GetComponent<Laps>();
    ASSERT_NE(laps, nullptr);
    EXPECT_EQ(laps->laps, 9);
    // Components added through "eachChild" get their first init with the generated content, inside
    // SetActive; no frame has run here.
    EXPECT_TRUE(laps->awoke);
    // "eachChild" reaches the generated children alone; a child written in the file gets nothing
    // from it.
    EXPECT_EQ(road->Children()[1]->GetComponent<Laps>(), nullptr);
}

// Failures come after the load: one line naming file, object and what failed; the scene runs on.
TEST(LazyGenerators, FailuresWhenShownAreOneLineEach) {
    {
        LazyFixture f;
        f.failNext = true;
        Scene& scene = f.Run(R"({"objects": [{"name": "Road", "active": false, "generate": {"type": "Lazy"}}]})");
        scene.FindObject("Road")->SetActive(true);
        // The extra frame shows that a failed generator is not tried and reported again: the log
        // still holds one line afterwards.
        f.engine.RunFrame();
        ASSERT_EQ(f.log.Lines().size(), 1u);
        EXPECT_NE(f.log.Lines()[0].find("scenes/t.json: object Road: generate: no such circuit"), std::string::npos)
            << f.log.Lines()[0];
    }
    {
        LazyFixture f;
        // "Road/Finish" lies below content still to be built, so the load has to accept it. The
        // generator makes just "Start", so the path turns out to be wrong when the road is shown,
        // and the line names the object that holds the reference and not the road.
        Scene& scene = f.Run(R"({"objects": [
            {"name": "Race", "components": [{"type": "Witness", "seen": "Road/Finish"}]},
            {"name": "Road", "active": false, "generate": {"type": "Lazy"}}]})");
        scene.FindObject("Road")->SetActive(true);
        ASSERT_EQ(f.log.Lines().size(), 1u);
        EXPECT_NE(f.log.Lines()[0].find("object Race: component Witness: field seen"), std::string::npos)
            << f.log.Lines()[0];
    }
    LazyFixture f;  // a path that is not below content still to build fails the load, as always
    EXPECT_EQ(f.Load(R"({"objects": [{"name": "Race", "components": [{"type": "Witness", "seen": "Nowhere/Start"}]},
                                     {"name": "Road", "generate": {"type": "Lazy"}}]})"),
              nullptr);
}

// A template copied before it was ever shown is copied whole.
TEST(LazyGenerators, ACopyOfATemplateNeverShownIsComplete) {
    LazyFixture f;
    Scene& scene = f.Run(R"({"objects": [{"name": "Template", "active": false, "generate": {"type": "Lazy"}}]})");
    // The template stays hidden throughout, so its content has to be made for the copy without the
    // template ever being shown.
    SceneObject& copy = scene.CopyTemplate(*scene.FindObject("Template"), Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    copy.SetActive(true);
    // One run in total, even after the copy is shown: the copy must not generate its content a
    // second time.
    EXPECT_EQ(f.runs, 1);
    ASSERT_NE(copy.Find("Start"), nullptr);
    ASSERT_NE(copy.Find("Start")->GetComponent<Witness>(), nullptr);
}

// One row of the table below: `what` is printed when a check fails, and `expectedInLog` is a part
// of the single log line, so a row can leave out wording it does not care about.
struct BadCase {
    const char* what;
    const char* json;
    const char* expectedInLog;
};

class BadSceneFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSceneFiles, FailWithOneLineNamingFileObjectAndField) {
    Fixture f;
    const BadCase c = GetParam();
    auto scene = f.Load(c.json);
    EXPECT_EQ(scene, nullptr) << c.what;
    const auto lines = f.log.Lines();
    // Exactly one line: an error must not bring follow-up messages from later stages of the load.
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find("scenes/t.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.expectedInLog), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadSceneFiles,
    ::testing::Values(
        BadCase{"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "object A: unknown component \"Nope\""},
        BadCase{"missing reference", R"({"objects": [{"name": "A", "components": [{"type": "Laps", "target": "B/C"}]}]})",
                "object A: component Laps: field target: no object at path \"B/C\""},
        BadCase{"component reference to an object without it",
                R"({"objects": [{"name": "A", "components": [{"type": "Laps", "peer": "B"}]}, {"name": "B"}]})",
                "field peer: object \"B\" has no Laps"},
        BadCase{"wrong field type", R"({"objects": [{"name": "A", "children": [{"name": "K", "components": [{"type": "Laps", "laps": "three"}]}]}]})",
                "object A/K: component Laps: field laps: expected a number"},
        BadCase{"fraction for an int", R"({"objects": [{"name": "A", "components": [{"type": "Laps", "laps": 2.5}]}]})",
                "field laps: expected a whole number"},
        BadCase{"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Laps", "lapz": 2}]}]})",
                "unknown field \"lapz\""},
        BadCase{"bad position", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
                "object A: field position"},
        // Numbers out of range: each once passed as something else.
        BadCase{"layer beyond 32 bits", R"({"objects": [{"name": "A", "layer": 4294967296}]})",
                "object A: field layer: expected a whole number 0..31, not 4294967296"},
        BadCase{"negative layer", R"({"objects": [{"name": "A", "layer": -1}]})", "expected a whole number 0..31, not -1"},
        BadCase{"int field beyond 32 bits", R"({"objects": [{"name": "A", "components": [{"type": "Laps", "laps": 4294967299}]}]})",
                "field laps: expected a whole number within -2147483648..2147483647"},
        BadCase{"int field far beyond", R"({"objects": [{"name": "A", "components": [{"type": "Laps", "laps": -1e300}]}]})",
                "field laps: expected a whole number within"},
        BadCase{"float field beyond a float", R"({"objects": [{"name": "A", "components": [{"type": "Laps", "limit": 1e300}]}]})",
                "field limit: expected a finite number"},
        BadCase{"position far away", R"({"objects": [{"name": "A", "position": [0, 1e20, 0]}]})",
                "object A: field position: expected numbers within -1e+06..1e+06"},
        BadCase{"scale beyond a float", R"({"objects": [{"name": "A", "scale": [1, 1, 1e300]}]})",
                "object A: field scale: expected numbers within"},
        BadCase{"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "line 2, column 16"}));

TEST(SceneLoader, ATreeDeeperThanAnySceneIsOneLineNotAStackOverflow) {
    Fixture f;
    std::string text = R"({"objects": [)";
    // Each level opens an object and an array, so the text nests about 40000 brackets deep; both
    // the JSON reading and the scene building have to survive it.
    constexpr int kDepth = 20000;
    for (int i = 0; i < kDepth; ++i) text += R"({"name": "N", "children": [)";
    for (int i = 0; i < kDepth; ++i) text += "]}";
    text += "]}";
    EXPECT_EQ(f.Load(text), nullptr);
    ASSERT_EQ(f.log.Lines().size(), 1u);
    EXPECT_NE(f.log.Lines()[0].find("children nested more than 64 levels deep"), std::string::npos) << f.log.Lines()[0];

    // The deepest tree allowed loads; one level more does not.
    for (const int depth : {64, 65}) {
        f.log.ClearCapture();
        text = R"({"objects": [)";
        for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
        for (int i = 0; i < depth; ++i) text += "]}";
        text += "]}";
        EXPECT_EQ(f.Load(text) != nullptr, depth == 64) << depth;
    }
}

TEST(SceneLoader, NotJsonIsOneLineAndNoScene) {
    Fixture f;
    // Calls ParseText directly to show that the parse step itself reports the error, under the
    // name passed to it, before any Build.
    EXPECT_EQ(f.loader.ParseText("{nope", "scenes/x.json"), nullptr);
    ASSERT_EQ(f.log.Lines().size(), 1u);
    EXPECT_NE(f.log.Lines()[0].find("scenes/x.json"), std::string::npos);
}

// A provider over in-memory scene texts, to test scene management without files.
struct TextScenes final : SceneProvider {
    // Holds a reference only, so the loader has to outlive the provider.
    SceneLoader& loader;
    std::vector<std::pair<std::string, std::string>> scenes;  // name, json
    explicit TextScenes(SceneLoader& l) : loader(l) {}
    int SceneCount() const override { return static_cast<int>(scenes.size()); }
    // The index is the position in the list, and -1 means no such name. With two equal names the
    // first one is found.
    int IndexOf(std::string_view n) const override {
        for (size_t i = 0; i < scenes.size(); ++i)
            if (scenes[i].first == n) return static_cast<int>(i);
        return -1;
    }
    // There is no range check here or in Prepare: the index must already have been compared with
    // SceneCount.
    std::string NameOf(int i) const override { return scenes[static_cast<size_t>(i)].first; }
    // Loading has two steps: Prepare parses the text, and Build turns the result into a scene for
    // the engine. The scene's name stands in for a file name, so a parse error would be logged
    // under it.
    std::shared_ptr<void> Prepare(int i) override { return loader.ParseText(scenes[static_cast<size_t>(i)].second, NameOf(i)); }
    std::unique_ptr<Scene> Build(Engine& e, int i, std::shared_ptr<void> p) override {
        return loader.Build(e, NameOf(i), i, p);
    }
};

// Asks for a scene load in its fixed step and notes which scene the rest of the step ran in.
struct Loader final : Component {
    int target = 1;
    bool background = false;
    int requests = 0;
    std::string sceneAfterRequest;
    std::shared_ptr<SceneLoadOperation> op;
    void OnFixedStep() override {
        // Asks once only. Without this, each further fixed step in the old scene would ask for the
        // load again.
        if (requests > 0) return;
        ++requests;
        if (background) op = Engine().LoadSceneInBackground(target);
        else Engine().LoadScene(target);
        // Read straight after the request, in the same step, so a scene switched too early would
        // show up here.
        sceneAfterRequest = Engine().ActiveSceneName();
    }
};

TEST(SceneManager, ALoadAskedInAStepTakesEffectAfterTheFrame) {
    Fixture f;
    TextScenes provider(f.loader);
    provider.scenes = {{"First", "{}"}, {"Second", "{}"}};
    f.engine.SetSceneProvider(&provider);
    auto first = f.NewScene("First", 0);
    auto& l = first->CreateObject("L").AddComponent<Loader>();
    f.Activate(std::move(first));
    // The frame has to be long enough to hold a fixed step, because the Loader makes its request
    // in one.
    f.clock.SetFrameSeconds(0.02f);
    f.engine.RunFrame();
    // The Loader belongs to the scene that has just ended. That scene is freed at the start of the
    // next frame, so this read must come before another RunFrame.
    EXPECT_EQ(l.sceneAfterRequest, "First");
    EXPECT_EQ(f.engine.ActiveSceneName(), "Second");
    EXPECT_EQ(f.engine.ActiveSceneIndex(), 1);
}

TEST(SceneManager, ABackgroundLoadKeepsTheOldSceneRunningUntilReadyAndIsNotStartedTwice) {
    Fixture f;
    TextScenes provider(f.loader);
    provider.scenes = {{"First", "{}"}, {"Second", "{}"}};
    f.engine.SetSceneProvider(&provider);
    auto first = f.NewScene("First", 0);
    auto& l = first->CreateObject("L").AddComponent<Loader>();
    l.background = true;
    f.Activate(std::move(first));
    f.clock.SetFrameSeconds(0.02f);
    f.engine.RunFrame();
    EXPECT_EQ(f.engine.ActiveSceneName(), "First");  // at least one frame later
    auto again = f.engine.LoadSceneInBackground(1);
    // Asking again for a scene that is already loading gives back the same operation, not a second
    // load. The Loader is still alive here, since its scene has not been left yet.
    EXPECT_EQ(again, l.op);
    // The bound of 200 frames lets a load that never finishes fail the test instead of hanging it.
    for (int i = 0; i < 200 && f.engine.ActiveSceneName() == "First"; ++i) f.engine.RunFrame();
    EXPECT_EQ(f.engine.ActiveSceneName(), "Second");
    // Read through the test's own shared pointer, as the Loader and its copy go away with the old
    // scene.
    EXPECT_TRUE(again->IsDone());
}

TEST(SceneManager, ALoadAtOnceAfterABackgroundLoadWinsAndTheBackgroundOneEnds) {
    Fixture f;
    TextScenes provider(f.loader);
    provider.scenes = {{"First", "{}"}, {"Second", "{}"}, {"Third", "{}"}};
    f.engine.SetSceneProvider(&provider);
    f.Activate(f.NewScene("First", 0));
    auto background = f.engine.LoadSceneInBackground(1);
    f.engine.LoadScene(2);
    // Both requests are waiting before the first frame. Ten frames, more than one switch needs,
    // would also let a background scene that wrongly came in later replace "Third".
    for (int i = 0; i < 10; ++i) f.engine.RunFrame();
    EXPECT_EQ(f.engine.ActiveSceneName(), "Third");
    // A load that gave way must still report itself done, or code waiting on it would wait for
    // ever.
    EXPECT_TRUE(background->IsDone());
}

TEST(SceneManager, UnknownScenesAreOneLineAndTheSceneStays) {
    Fixture f;
    TextScenes provider(f.loader);
    provider.scenes = {{"First", "{}"}};
    f.engine.SetSceneProvider(&provider);
    f.Activate(f.NewScene("First", 0));
    // One request by an unknown name and one by an index past the single scene; each adds its own
    // log line, which makes the two expected below.
    f.engine.LoadScene("Nowhere");
    f.engine.LoadScene(7);
    f.engine.RunFrame();
    EXPECT_EQ(f.engine.ActiveSceneName(), "First");
    EXPECT_EQ(f.log.Lines().size(), 2u);
}

}  // namespace
}  // namespace racer
