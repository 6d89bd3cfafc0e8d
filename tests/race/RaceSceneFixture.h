#pragma once
// A small race scene built in code, on the simulated clock: the race components on one object,
// a HUD of plain widgets, three roads (each with its own opponents), three start points, two
// player car templates kept under a switched-off parent, a straight player path along +Z, and a
// start trigger and a checkpoint that crossings are sent from. Scene loads go to a provider that
// records them and builds empty scenes.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Widgets.h"
#include "race/CheckPosition.h"
#include "race/EarningsController.h"
#include "race/GameController.h"
#include "race/OnScreenDisplay.h"
#include "race/PlayerWealth.h"
#include "race/RaceController.h"
#include "state/SceneTable.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/AIPositionController.h"
#include "vehicles/CarController.h"
#include "vehicles/CarPropEngine.h"

namespace racer::test {

/// The game's build order, with every scene built empty; remembers which were loaded.
class RecordingSceneProvider final : public SceneProvider {
public:
    std::vector<int> built;  ///< build indices, in load order

    int SceneCount() const override { return kSceneCount; }
    int IndexOf(std::string_view name) const override {
        for (int i = 0; i < kSceneCount; ++i)
            if (kSceneNames[static_cast<std::size_t>(i)] == name) return i;
        return -1;
    }
    std::string NameOf(int index) const override {
        return index >= 0 && index < kSceneCount ? std::string(kSceneNames[static_cast<std::size_t>(index)]) : "";
    }
    std::shared_ptr<void> Prepare(int index) override { return std::make_shared<int>(index); }
    std::unique_ptr<Scene> Build(Engine& engine, int index, std::shared_ptr<void>) override {
        built.push_back(index);
        return std::make_unique<Scene>(engine, NameOf(index), index);
    }
};

struct RaceOptions {
    int laps = 3;
    int opponentsPerRoad = 0;  ///< opponents on each of the three roads
    int pathNodes = 4;         ///< player path nodes, 50 m apart along +Z from the start line
    bool carBody = false;      ///< give the car templates a gravity-free rigid body (speedometer)
    std::string sceneName = std::string(kRaceSceneName);
    int sceneIndex = kRaceSceneIndex;
};

class RaceSceneFixture {
public:
    EngineFixture f;
    RecordingSceneProvider scenes;
    Scene* scene = nullptr;

    SceneObject* root = nullptr;  // carries the race components
    RaceController* race = nullptr;
    EarningsController* earnings = nullptr;
    PlayerWealth* wallet = nullptr;
    GameController* game = nullptr;
    OnScreenDisplay* hud = nullptr;

    SceneObject* roads[3] = {};
    SceneObject* starts[3] = {};
    std::vector<SceneObject*> opponents[3];  // per road
    std::vector<SceneObject*> carTemplates;
    std::vector<SceneObject*> pathNodes;
    SceneObject* startTrigger = nullptr;
    SceneObject* checkPoint = nullptr;

    // HUD widgets.
    Label *raceTime = nullptr, *bestRaceTime = nullptr, *lapTime = nullptr, *bestLapTime = nullptr,
          *countDown = nullptr, *raceComplete = nullptr, *newRecord = nullptr, *creditsTitle = nullptr,
          *currentCredits = nullptr, *raceBonus = nullptr, *newCredits = nullptr, *speed = nullptr,
          *lapDisplay = nullptr, *position = nullptr;
    WidgetGroup* endRaceGroup = nullptr;
    Button* nextRaceButton = nullptr;
    Image* panelBG = nullptr;
    SceneObject* wheelControl = nullptr;
    SceneObject* arrowControl = nullptr;
    SceneObject* pauseMenu = nullptr;
    SceneObject* pauseBG = nullptr;
    SceneObject* quitMenu = nullptr;
    AudioSource* sounds = nullptr;

    // Set by Begin(): the copy of the chosen car.
    SceneObject* car = nullptr;
    CheckPosition* check = nullptr;
    CarController* carController = nullptr;

    explicit RaceSceneFixture(const RaceOptions& options = {}) {
        f.engine.SetSceneProvider(&scenes);
        owned = f.NewScene(options.sceneName, options.sceneIndex);
        scene = owned.get();
        Build(options);
    }

    /// Makes the scene active (the first-initialisation pass runs) and picks up the placed car.
    /// Set up the store before calling it.
    void Begin() {
        f.Activate(std::move(owned));
        car = race->PlayerCar;
        check = car ? car->GetComponent<CheckPosition>() : nullptr;
        carController = car ? car->GetComponent<CarController>() : nullptr;
    }

    void Run(int frames) { f.engine.RunFrames(frames); }

    /// Runs frames until the predicate holds; false if it did not within the limit.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            f.engine.RunFrame();
        }
        return done();
    }

    /// The car leaves a trigger volume (as the physics would report it).
    void Leave(SceneObject* trigger) {
        ContactReport c;
        c.otherObject = trigger;
        car->SendTriggerEnd(c);
    }

    /// Waits for the position check that reopens crossings, leaves the volume, and runs the
    /// frame that counts it.
    void Cross(SceneObject* trigger) {
        RunUntil([&] { return !check->nodePassed; });
        Leave(trigger);
        Run(1);
    }

    /// Runs until the cars are released at the end of the countdown.
    void RunCountdown() {
        RunUntil([&] { return carController && carController->controlsEnabled; });
    }

    CarPropEngine* Driver(int road, int i) const { return opponents[road][static_cast<std::size_t>(i)]->GetComponent<CarPropEngine>(); }
    AIPositionController* Tracker(int road, int i) const {
        return opponents[road][static_cast<std::size_t>(i)]->GetComponent<AIPositionController>();
    }

private:
    std::unique_ptr<Scene> owned;

    template <typename T>
    T& Widget(SceneObject& parent, const char* name) {
        return parent.CreateChild(name).AddComponent<T>();
    }

    void Build(const RaceOptions& o) {
        root = &scene->CreateObject("Race");
        race = &root->AddComponent<RaceController>();
        earnings = &root->AddComponent<EarningsController>();
        wallet = &root->AddComponent<PlayerWealth>();
        game = &root->AddComponent<GameController>();
        hud = &root->AddComponent<OnScreenDisplay>();
        race->laps = o.laps;

        for (int n = 0; n < 3; ++n) {
            roads[n] = &scene->CreateObject("Road" + std::to_string(n + 1));
            for (int i = 0; i < o.opponentsPerRoad; ++i) {
                SceneObject& opp = roads[n]->CreateChild("Opponent" + std::to_string(i));
                opp.SetTag("Enemy");
                opp.AddComponent<CarPropEngine>();
                opp.AddComponent<AIPositionController>();
                opponents[n].push_back(&opp);
            }
            starts[n] = &scene->CreateObject("Start" + std::to_string(n + 1));
            starts[n]->SetPositionAndRotation(Vec3(10.0f * static_cast<float>(n + 1), 0.5f, -5.0f),
                                              QuatFromYaw(30.0f * static_cast<float>(n + 1)));
        }
        race->Road1 = roads[0];
        race->Road2 = roads[1];
        race->Road3 = roads[2];
        race->level1StartPosition = starts[0];
        race->level2StartPosition = starts[1];
        race->level3StartPosition = starts[2];

        SceneObject& templates = scene->CreateObject("Templates");
        for (const char* name : {"CarA", "CarB"}) {
            SceneObject& t = templates.CreateChild(name);
            t.SetTag("Player");
            t.AddComponent<CarController>();
            t.AddComponent<CheckPosition>();
            if (o.carBody) t.AddComponent<RigidBody>().useGravity = false;
            carTemplates.push_back(&t);
        }
        templates.SetActive(false);
        race->playerCars = carTemplates;

        SceneObject& path = scene->CreateObject("PlayerPath");
        path.SetTag("PlayerPath");
        for (int i = 0; i < o.pathNodes; ++i) {
            SceneObject& node = path.CreateChild("Node" + std::to_string(i));
            node.SetLocalPosition(Vec3(0.0f, 0.0f, 50.0f * static_cast<float>(i)));
            pathNodes.push_back(&node);
        }
        startTrigger = &scene->CreateObject("StartTrigger");
        startTrigger->SetTag("StartTrigger");
        checkPoint = &scene->CreateObject("CheckPoint");
        checkPoint->SetTag("CheckPoint");

        SceneObject& canvas = scene->CreateObject("Canvas");
        raceTime = &Widget<Label>(canvas, "RaceTime");
        raceTime->text = "--:--:--";
        bestRaceTime = &Widget<Label>(canvas, "BestRaceTime");
        lapTime = &Widget<Label>(canvas, "LapTime");
        lapTime->text = "--:--:--";
        bestLapTime = &Widget<Label>(canvas, "BestLapTime");
        countDown = &Widget<Label>(canvas, "CountDown");
        speed = &Widget<Label>(canvas, "Speed");
        lapDisplay = &Widget<Label>(canvas, "Lap");
        position = &Widget<Label>(canvas, "Position");
        wheelControl = &canvas.CreateChild("WheelControl");
        wheelControl->AddComponent<WidgetGroup>();
        arrowControl = &canvas.CreateChild("ArrowControl");
        arrowControl->AddComponent<WidgetGroup>();
        SceneObject& panel = canvas.CreateChild("EndRace");
        endRaceGroup = &panel.AddComponent<WidgetGroup>();
        panelBG = &Widget<Image>(panel, "Background");
        nextRaceButton = &Widget<Button>(panel, "NextRace");
        raceComplete = &Widget<Label>(panel, "RaceComplete");
        newRecord = &Widget<Label>(panel, "Record");
        creditsTitle = &Widget<Label>(panel, "CreditsTitle");
        currentCredits = &Widget<Label>(panel, "CurrentCredits");
        raceBonus = &Widget<Label>(panel, "RaceBonus");
        newCredits = &Widget<Label>(panel, "NewCredits");
        pauseMenu = &canvas.CreateChild("Pause");
        pauseMenu->SetActive(false);
        pauseBG = &canvas.CreateChild("PauseBG");
        pauseBG->SetActive(false);
        quitMenu = &canvas.CreateChild("Quit");
        quitMenu->SetActive(false);
        sounds = &root->AddComponent<AudioSource>();

        hud->raceTimeText = raceTime;
        hud->bestRaceTimeText = bestRaceTime;
        hud->lapTimeText = lapTime;
        hud->bestLapTimeText = bestLapTime;
        hud->countDownText = countDown;
        hud->endRaceGroup = endRaceGroup;
        hud->nextRaceButton = nextRaceButton;
        hud->panelBG = panelBG;
        hud->raceCompleteText = raceComplete;
        hud->newCircuitRecordText = newRecord;
        hud->totalCreditsTitle = creditsTitle;
        hud->currentCreditsText = currentCredits;
        hud->raceBonusText = raceBonus;
        hud->newCreditsText = newCredits;
        hud->speedText = speed;
        hud->lapDisplay = lapDisplay;
        hud->positionText = position;
        hud->wheelControl = wheelControl;
        hud->arrowControl = arrowControl;
        hud->soundsPlayer = sounds;
        hud->countdownClip = "CountdownBeep";
        hud->startClip = "StartBeep";

        game->pauseMenu = pauseMenu;
        game->pauseBG = pauseBG;
        game->quitMenu = quitMenu;
    }
};

}  // namespace racer::test
