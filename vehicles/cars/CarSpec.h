#pragma once
// A car as data (data/cars/*.json): what the showroom shows of it, its body, its four
// wheels and the driving figures of the component that drives it — the player's car
// controller for showroom cars, the opponent driver for data/cars/opponent.json. Both the
// showroom and the race scene read the same files, so their car lists cannot drift apart.
// Running state lives in the components; this is the tunable data only.
//
// Car-local axes: X right, Y up, Z forward; the car object's origin lies on the ground
// under the car at rest, midway between the axles. Every local position is relative to it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/physics/FrictionCurve.h"

namespace racer {

/// Wheel order of every wheel array of the game: front-left, front-right, rear-left, rear-right.
inline constexpr std::array<std::string_view, 4> kWheelNames{"frontLeft", "frontRight", "rearLeft", "rearRight"};

/// One physics wheel and its visible wheel.
struct WheelSpec {
    Vec3 position{0.0f};             ///< car-local mount point: the wheel centre at full compression, metres
    float radius = 0.34f;            ///< metres, > 0
    float width = 0.24f;             ///< metres, > 0; looks only
    float mass = 20.0f;              ///< kg, > 0
    float suspensionDistance = 0.25f;  ///< metres of travel, >= 0
    float spring = 35000.0f;         ///< N/m, >= 0
    float damper = 4500.0f;          ///< N s/m, >= 0
    float targetPosition = 0.5f;     ///< 0 fully extended .. 1 fully compressed: where the spring rests
    float wheelDampingRate = 0.25f;  ///< N m s of spin drag
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
};

/// The rigid body and its box.
struct CarBodySpec {
    Vec3 size{1.8f, 0.9f, 4.2f};  ///< metres, full extents of the body box (x across, y up, z along)
    Vec3 centre{0.0f, 0.8f, 0.0f};  ///< car-local centre of the body box
    float mass = 1200.0f;           ///< kg, > 0
    float drag = 0.05f;             ///< linear drag, per second (game-engine meaning), >= 0
    float angularDrag = 0.05f;      ///< per second, >= 0
    Vec3 centreOfMass{0.0f, 0.4f, 0.0f};  ///< car-local; becomes m_CentreOfMassOffset or centerOfMass
};

/// The three showroom ratings (display only; nothing drives by them).
struct CarRatings {
    int speed = 0;     ///< 0..10
    int power = 0;     ///< 0..10
    int steering = 0;  ///< 0..10
};
inline constexpr int kMaxRating = 10;

/// Figures of the player's car controller that have no code default or that each car
/// sets, named as the controller's fields. Enumerations are kept as their values so this
/// header does not depend on the controller's.
struct CarControllerFigures {
    int m_CarDriveType = 2;              ///< CarDriveType: 0 FrontWheelDrive, 1 RearWheelDrive, 2 FourWheelDrive
    float m_MaximumSteerAngle = 25.0f;   ///< degrees, 0 < x <= 60
    float m_SteerHelper = 0.65f;         ///< 0..1
    float m_TractionControl = 1.0f;      ///< 0..1
    float m_FullTorqueOverAllWheels = 2500.0f;  ///< N m, > 0
    float m_ReverseTorque = 500.0f;      ///< N m per wheel, >= 0
    float m_Downforce = 100.0f;          ///< N per m/s, >= 0
    int m_SpeedType = 1;                 ///< SpeedType: 0 MPH, 1 KPH
    float m_Topspeed = 200.0f;           ///< in m_SpeedType units, > 0
    float m_RevRangeBoundary = 1.0f;     ///< 0..1
    float m_SlipLimit = 0.3f;            ///< > 0
    float m_BrakeTorque = 6000.0f;       ///< N m per wheel, >= 0
};

/// Figures of an opponent's driver (CarPropEngine) that the opponent file sets, named as
/// its fields; the component's own defaults apply to the rest.
struct CarPropEngineFigures {
    float maxSteerAngle = 45.0f;   ///< degrees
    float turnSpeed = 5.0f;        ///< rate factor of the front wheels towards the target angle
    float maxMotorTorque = 80.0f;  ///< N m on every wheel while accelerating
    float maxBrakeTorque = 150.0f; ///< N m on each rear wheel while braking
    float maxSpeed = 100.0f;       ///< opponent speed units (1.05 x km/h)
    float sensorLength = 3.0f;     ///< metres
    Vec3 frontSensorPosition{0.0f, 0.2f, 0.5f};  ///< z along forward, y along up; x unused
    float frontSideSensorPosition = 0.2f;        ///< metres sideways of the right and left rays
    float frontSensorAngle = 30.0f;              ///< degrees
    std::uint32_t layerMask = 0;   ///< physics layers the sensor rays ignore (bit per layer)
};

/// How the car looks: a side profile by named proportions, the plan, colours and extras. Looks
/// only; nothing physical reads it (the body box, masses and wheels stay as they are). Lengths
/// and heights are metres, heights above the ground, lengths along the car from its nose.
///
///   nose ___bonnet___ windscreen  roof  rear window  deck  tail
///   noseHeight  ->  bonnetHeight  ->  roofHeight .. roofHeight  ->  deckHeight  ->  tailHeight
struct CarModelSpec {
    float length = 0.0f;            ///< nose to tail; 0 = the body box's length
    float width = 0.0f;             ///< across the widest part; 0 = the body box's width
    float clearance = 0.16f;        ///< underside above the ground
    float noseHeight = 0.6f;        ///< top of the nose at the front tip
    float bonnetLength = 1.2f;      ///< front tip to the windscreen's foot
    float bonnetHeight = 0.85f;     ///< at the windscreen's foot (the belt line in front)
    float windscreenLength = 0.7f;  ///< run of the windscreen along the car (its rake)
    float roofHeight = 1.35f;
    float roofLength = 1.2f;
    float rearWindowLength = 0.5f;  ///< run of the rear window; small for a hatchback or a cab
    float deckHeight = 0.9f;        ///< at the rear window's foot (the belt line behind)
    float tailHeight = 0.85f;       ///< top of the tail at the rear tip
    float noseTaper = 0.82f;        ///< plan: width at the nose as a share of the width, 0.3..1
    float tailTaper = 0.9f;         ///< plan: width at the tail as a share of the width, 0.3..1
    float cabinTaper = 0.78f;       ///< roof width as a share of the width at the belt line, 0.3..1
    float spoiler = 0.0f;           ///< rear wing height above the tail; 0 = none
    float scoop = 0.0f;             ///< bonnet scoop height; 0 = none
    float stripeWidth = 0.0f;       ///< centre stripe over bonnet, roof and deck; 0 = none
    bool bed = false;               ///< an open load bed behind the cab (pickup)
    bool rearSideGlass = true;      ///< side windows reach back beside the rear window
    int spokes = 5;                 ///< spokes per rim, 3..8
    Vec3 trim{0.1f, 0.1f, 0.11f};   ///< bumpers, grille, sills, underside
    Vec3 glass{0.1f, 0.14f, 0.2f};  ///< tinted windows
    Vec3 rim{0.78f, 0.78f, 0.8f};
    Vec3 stripe{0.95f, 0.95f, 0.95f};
    float tailLightWidth = 0.34f;   ///< each tail light (the brake lamp lights it)
    float tailLightHeight = 0.12f;
};

/// One car file.
struct CarSpec {
    std::string sourcePath;    ///< the file it was read from, for messages
    std::string displayName;   ///< showroom name
    int carNumber = 0;         ///< 1..8 for showroom cars (names its ownership key); 0 for the opponent car
    int price = 0;             ///< credits, >= 0
    CarRatings ratings;
    Vec3 paint{0.8f, 0.1f, 0.1f};  ///< body colour, linear RGB 0..1
    CarBodySpec body;
    std::array<WheelSpec, 4> wheels;      ///< kWheelNames order
    std::array<Vec3, 2> brakeLights{Vec3{-0.6f, 0.8f, -2.1f}, Vec3{0.6f, 0.8f, -2.1f}};  ///< car-local
    /// False when the file leaves the brake lights to the model: they then sit on its tail lights.
    bool brakeLightsGiven = false;
    CarModelSpec model;
    /// Body colours of the opponents in grid order (the opponent car only); empty = `paint` for all.
    std::vector<Vec3> liveries;
    Vec3 cameraTarget{0.0f, 1.0f, 0.0f};  ///< car-local point the chase camera looks at ("Target")
    std::optional<CarControllerFigures> controller;  ///< set for showroom (player) cars
    std::optional<CarPropEngineFigures> engine;      ///< set for the opponent car
};

/// Highest car number a showroom car may carry.
inline constexpr int kMaxCarNumber = 8;

/// Parses car JSON text; on failure sets `error` (without the file name) and returns nothing.
std::optional<CarSpec> ParseCarSpec(std::string_view text, std::string& error);

/// Reads one car file; on failure logs one line "cars: <path>: <problem>" and returns nothing.
std::optional<CarSpec> LoadCarFile(const std::string& path, Logger& log);

/// As LoadCarFile, but hands that line to the caller in `error` instead of logging it.
std::optional<CarSpec> ReadCarFile(const std::string& path, std::string& error);

/// Reads `dataDir`/cars/cars.json and every car it lists, in showroom order (car index
/// order). The list must start with car number 1, hold only showroom cars and no car
/// number twice. On any failure logs one line and returns nothing.
std::optional<std::vector<CarSpec>> LoadCarList(const std::string& dataDir, Logger& log);

/// Reads `dataDir`/cars/opponent.json, which must describe an opponent car.
std::optional<CarSpec> LoadOpponentCar(const std::string& dataDir, Logger& log);

}  // namespace racer
