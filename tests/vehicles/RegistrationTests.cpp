// Scene files can set every editor field of the car, and a copied car template drives its own
// wheels, not the template's.
#include "vehicles/Registration.h"

#include <gtest/gtest.h>

#include "platform/physics/Registration.h"
#include "platform/effects/Registration.h"
#include "platform/scene/SceneLoader.h"
#include "tests/vehicles/CarTestScene.h"
#include "vehicles/Autopilot.h"
#include "vehicles/BasicWheelCar.h"
#include "vehicles/MaxSpeedLimiter.h"

namespace racer::test {
namespace {

// Loads small JSON scenes through a registry of physics, effects and vehicle components, then
// reads back the fields the loader wrote. The loader is built from the registry and the fixture's
// log, so both are declared before it, and SetUp fills the registry before a test body runs. A
// refused scene comes back as null, with the reason in the log. The last test skips the loader: it
// builds a car in code, copies it as a template and drives the copy, to show that references
// inside the copied tree point into the copy.
struct RegistrationTest : ::testing::Test {
    EngineFixture f;
    ComponentRegistry registry;
    SceneLoader loader{registry, f.log, "."};

    // GoogleTest makes a new fixture object for each test, so the registry starts empty here and
    // nothing registered by one test reaches another.
    void SetUp() override {
        RegisterPhysicsComponents(registry);
        RegisterEffectsComponents(registry);
        RegisterVehicleComponents(registry);
    }
    // The scene is built but not activated, so callers see the fields as loaded, before a frame
    // has run. Null means the text was refused.
    std::unique_ptr<Scene> Load(const std::string& text) {
        return loader.Build(f.engine, "Test", 0, loader.ParseText(text, "test.json"));
    }
};

// The two enum fields are written in both accepted forms: the drive type by name, the speed type
// by index (1 is KPH). The car's components name children that appear further down in the text, so
// a path can resolve only if the whole tree exists by then. Two mesh entries are null on purpose,
// to cover empty references.
const char* kCarScene = R"({ "objects": [ { "name": "Car", "tag": "Player", "components": [
    { "type": "RigidBody", "mass": 1200 },
    { "type": "CarController", "m_CarDriveType": "RearWheelDrive", "m_SpeedType": 1,
      "m_Wheels": ["Car/FL", "Car/FR", "Car/RL", "Car/RR"],
      "m_WheelMeshes": ["Car/FL", "Car/FR", null, null],
      "m_WheelEffects": ["Car/FL", "Car/FR", "Car/RL", "Car/RR"],
      "m_CentreOfMassOffset": [0, 0.2, 0.1], "m_MaximumSteerAngle": 30, "m_SteerHelper": 0.5,
      "m_TractionControl": 0.8, "m_FullTorqueOverAllWheels": 2400, "m_ReverseTorque": 400,
      "m_Downforce": 80, "m_Topspeed": 180, "m_RevRangeBoundary": 0.9, "m_SlipLimit": 0.35,
      "m_BrakeTorque": 5000 },
    { "type": "CarUserControl", "brakeLight1": "Car/Light1", "brakeLight2": "Car/Light2" } ],
  "children": [
    { "name": "FL", "components": [ { "type": "PhysicsWheel" }, { "type": "WheelEffects" } ] },
    { "name": "FR", "components": [ { "type": "PhysicsWheel" }, { "type": "WheelEffects" } ] },
    { "name": "RL", "components": [ { "type": "PhysicsWheel" }, { "type": "WheelEffects" } ] },
    { "name": "RR", "components": [ { "type": "PhysicsWheel" }, { "type": "WheelEffects" } ] },
    { "name": "Light1" }, { "name": "Light2" } ] } ] })";

TEST_F(RegistrationTest, ACarSceneSetsEveryEditorField) {
    auto scene = Load(kCarScene);
    // On failure the message carries the last log line, guarded because back() on an empty list is
    // undefined.
    ASSERT_NE(scene, nullptr) << (f.log.Lines().empty() ? "" : f.log.Lines().back());
    SceneObject* car = scene->FindObject("Car");
    ASSERT_NE(car, nullptr);
    const CarController* c = car->GetComponent<CarController>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_CarDriveType, CarDriveType::RearWheelDrive);
    EXPECT_EQ(c->m_SpeedType, SpeedType::KPH);
    // The field's type decides what a path yields: the same kind of path gives a PhysicsWheel
    // here, the object itself for m_WheelMeshes and a WheelEffects for m_WheelEffects.
    EXPECT_EQ(c->m_Wheels[2], scene->FindObject("Car/RL")->GetComponent<PhysicsWheel>());
    EXPECT_EQ(c->m_WheelMeshes[1], scene->FindObject("Car/FR"));
    // A null element is a legal empty reference and keeps its place in the array, unlike a path
    // that finds nothing, which is refused in the next test.
    EXPECT_EQ(c->m_WheelMeshes[3], nullptr);
    EXPECT_EQ(c->m_WheelEffects[3], scene->FindObject("Car/RR")->GetComponent<WheelEffects>());
    EXPECT_EQ(c->m_CentreOfMassOffset, Vec3(0.0f, 0.2f, 0.1f));
    EXPECT_FLOAT_EQ(c->m_MaximumSteerAngle, 30.0f);
    EXPECT_FLOAT_EQ(c->m_SteerHelper, 0.5f);
    EXPECT_FLOAT_EQ(c->m_TractionControl, 0.8f);
    EXPECT_FLOAT_EQ(c->m_FullTorqueOverAllWheels, 2400.0f);
    EXPECT_FLOAT_EQ(c->m_ReverseTorque, 400.0f);
    EXPECT_FLOAT_EQ(c->m_Downforce, 80.0f);
    EXPECT_FLOAT_EQ(c->m_Topspeed, 180.0f);
    EXPECT_FLOAT_EQ(c->m_RevRangeBoundary, 0.9f);
    EXPECT_FLOAT_EQ(c->m_SlipLimit, 0.35f);
    EXPECT_FLOAT_EQ(c->m_BrakeTorque, 5000.0f);
    const CarUserControl* user = car->GetComponent<CarUserControl>();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->brakeLight2, scene->FindObject("Car/Light2"));
}

TEST_F(RegistrationTest, BadCarFieldsAreRefusedWithOneLine) {
    // One case per kind of refusal: an unknown enum name, an enum index one past the last (MPH is
    // 0, KPH is 1), an array of the wrong length, and a path to no object. In the last case
    // element 0 resolves, which shows that the reported index counts from zero.
    struct Case { const char* field; const char* value; const char* message; } cases[] = {
        {"m_CarDriveType", "\"AllWheelDrive\"", "expected one of FrontWheelDrive, RearWheelDrive, FourWheelDrive"},
        {"m_SpeedType", "2", "expected one of MPH, KPH"},
        {"m_Wheels", "[null, null]", "expected an array of 4 elements"},
        {"m_WheelMeshes", "[\"Car\", \"Nowhere\", null, null]", "element 1: no object at path \"Nowhere\""},
    };
    for (const Case& c : cases) {
        // Without this, a line logged for an earlier case could satisfy the search for a later
        // one.
        f.log.ClearCapture();
        // For the second case the text ends in "type": "CarController", "m_SpeedType": 2 followed
        // by the closing brackets. The car has no other component, so the bad field is the only
        // thing that varies.
        const std::string text = std::string(R"({ "objects": [ { "name": "Car", "components": [ { "type": "CarController", ")") +
                                 c.field + "\": " + c.value + " } ] } ] }";
        EXPECT_EQ(Load(text), nullptr) << c.field;
        bool found = false;
        // The message may sit anywhere inside a line, so text the loader puts around it does not
        // matter.
        for (const std::string& line : f.log.Lines()) found = found || line.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.field << ": " << (f.log.Lines().empty() ? "(no line)" : f.log.Lines().back());
    }
}

TEST_F(RegistrationTest, SmallBehavioursAndTheAutopilotReadTheirFields) {
    // The kart names the same wheel four times, so one child is enough to fill the whole array;
    // repeated references are accepted.
    auto scene = Load(R"({ "objects": [
        { "name": "Zone", "components": [ { "type": "MaxSpeedLimiter", "maxSpeedLimit": 55 } ] },
        { "name": "Pilot", "components": [ { "type": "Autopilot", "pathTag": "OtherPath", "cornerGrip": 9 } ] },
        { "name": "Kart", "components": [ { "type": "RigidBody" },
            { "type": "BasicWheelCar", "maxTorque": 300, "t_CenterOfMass": "Kart/Com",
              "physicsWheels": ["Kart/W", "Kart/W", "Kart/W", "Kart/W"] } ],
          "children": [ { "name": "Com" }, { "name": "W", "components": [ { "type": "PhysicsWheel" } ] } ] } ] })");
    ASSERT_NE(scene, nullptr) << (f.log.Lines().empty() ? "" : f.log.Lines().back());
    EXPECT_FLOAT_EQ(scene->FindObject("Zone")->GetComponent<MaxSpeedLimiter>()->maxSpeedLimit, 55.0f);
    const Autopilot* pilot = scene->FindObject("Pilot")->GetComponent<Autopilot>();
    EXPECT_EQ(pilot->pathTag, "OtherPath");
    EXPECT_FLOAT_EQ(pilot->cornerGrip, 9.0f);
    const BasicWheelCar* kart = scene->FindObject("Kart")->GetComponent<BasicWheelCar>();
    EXPECT_FLOAT_EQ(kart->maxTorque, 300.0f);
    // The scene text does not set this field, so 45 is the component's own default and must
    // survive loading.
    EXPECT_FLOAT_EQ(kart->maxSteerAngle, 45.0f);
    EXPECT_EQ(kart->t_CenterOfMass, scene->FindObject("Kart/Com"));
    EXPECT_NE(kart->physicsWheels[3], nullptr);
}

// The race set-up copies the chosen car from a template: the copy must drive its own wheels.
TEST_F(RegistrationTest, ACopiedCarTemplateDrivesItsOwnWheels) {
    auto owned = f.NewScene();
    Scene& scene = *owned;
    AddGround(scene);
    TestCar templ = AddCar(scene, Vec3(0.0f, 0.0f, -50.0f));
    // Switched off before activation, so the template does not start or drive beside its copy.
    templ.object->SetActive(false);
    f.Activate(std::move(owned));
    f.engine.RunFrames(1);

    // 0.42 is the ride height AddCar uses, and the identity rotation faces the copy along +Z. The
    // template stands 50 m behind, so the two chassis do not overlap.
    SceneObject& copy = scene.CopyTemplate(*templ.object, Vec3(0.0f, 0.42f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The template is inactive, so the copy is switched on explicitly before it can run.
    copy.SetActive(true);
    // Half a second is 25 fixed steps of 0.02 s, time for the copy to start and settle on its
    // wheels before its references are read.
    RunSeconds(f, 0.5f);
    CarController* c = copy.GetComponent<CarController>();
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(c->m_Wheels[i], nullptr);
        EXPECT_EQ(&c->m_Wheels[i]->Object().Scene(), &scene);
        // A plain pointer copy would pass the null check above but have the template as parent.
        // Comparing parents is what proves each reference was redirected into the copy.
        EXPECT_EQ(c->m_Wheels[i]->Object().Parent(), &copy) << "wheel " << i;
        EXPECT_EQ(c->m_WheelMeshes[i]->Parent(), &copy) << "mesh " << i;
        EXPECT_EQ(c->m_WheelEffects[i]->Object().Parent(), &copy) << "effects " << i;
    }
    // These links join components on the same object, so they too must lead to the copy's body and
    // controller, or input given to the copy would move the template.
    EXPECT_EQ(c->m_Body, copy.GetComponent<RigidBody>());
    const CarUserControl* user = copy.GetComponent<CarUserControl>();
    EXPECT_EQ(user->m_Car, c);
    EXPECT_EQ(user->brakeLight1->Parent(), &copy);

    c->controlsEnabled = true;
    SetPlayerInput(f.engine, 0.0f, 1.0f);
    // One second at full throttle is 50 fixed steps; the check below asks only for more than 1 m/s
    // along the copy's own forward axis, so tuning changes do not break it.
    RunSeconds(f, 1.0f);
    EXPECT_GT(glm::dot(c->m_Body->Velocity(), copy.Forward()), 1.0f);
    EXPECT_EQ(templ.wheels[0]->motorTorque, 0.0f);  // the template was never touched
}

}  // namespace
}  // namespace racer::test
