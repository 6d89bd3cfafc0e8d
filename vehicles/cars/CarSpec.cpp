/*
 * Turns a car's JSON text into a CarSpec and refuses any text with a fault in it. One error string
 * is handed through the readers of the nested objects; ParseCarSpec tests it at the end and
 * returns either a complete spec or nothing. Order matters there: the body is read before the
 * model, which borrows its size, and the shared wheel figures before each wheel's own. ReadCarFile
 * adds the path to the message, LoadCarFile logs it, and the two outermost loaders add the rules
 * for the showroom list and the opponent car.
 */
#include "vehicles/cars/CarSpec.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

#include "platform/scene/JsonFields.h"

namespace racer {
namespace {

using Json = nlohmann::json;

// Ranges of the figures, set generously around the shipped cars (a body 4.4 m long, 1,050 to
// 1,500 kg, springs up to 48,000 N/m, torques up to 7,000 N m, top speeds up to 250): they keep
// out what would wreck the physics, not unusual cars.
constexpr float kMaxOffset = 10.0f;     // m from the car's origin: parts, lights, sensors
constexpr float kMaxTorque = 1e6f;      // N m
constexpr float kMaxSpeed = 1000.0f;    // km/h or mph
// Bounds the slips of the friction curves and also the controller's m_SlipLimit.
constexpr float kMaxSlip = 100.0f;
constexpr float kMaxFriction = 100.0f;
// Stays below 2,147,483,647, so a price at the limit still fits a 32-bit int.
constexpr int kMaxPrice = 1000000000;   // credits

// Overlays one friction curve on what `curve` already holds; without the key the curve stays as it
// was, which is how a wheel keeps the shared one. The key goes in front of `where`, so a message
// from the shared figures ends in " in forwardFriction in wheelDefaults".
void ReadCurve(JsonFieldReader& parent, const char* key, FrictionCurve& curve, const std::string& where, std::string& error) {
    const Json* json = parent.Object(key);
    if (!json) return;
    JsonFieldReader r(*json, " in " + std::string(key) + where, error);
    r.Number("extremumSlip", curve.extremumSlip, 0.0f, kMaxSlip);
    r.Number("extremumValue", curve.extremumValue, 0.0f, kMaxFriction);
    r.Number("asymptoteSlip", curve.asymptoteSlip, 0.0f, kMaxSlip);
    r.Number("asymptoteValue", curve.asymptoteValue, 0.0f, kMaxFriction);
    r.Number("stiffness", curve.stiffness, 0.0f, kMaxFriction);
    r.Check(curve.extremumSlip > 0.0f, "extremumSlip must be above 0");
    // Compares the merged figures, not just those in this object: a wheel that raises only
    // extremumSlip above the asymptoteSlip it took from the shared figures is refused. Equal slips
    // pass.
    r.Check(curve.asymptoteSlip >= curve.extremumSlip, "asymptoteSlip must not be below extremumSlip");
    r.Check(curve.extremumValue >= 0.0f && curve.asymptoteValue >= 0.0f, "friction values must not be negative");
    r.Check(curve.stiffness >= 0.0f, "stiffness must not be negative");
    r.Finish();
}

// Serves both the shared figures and a single wheel, so no field is marked as needed here: what
// one object leaves out may come from the other. CheckWheel judges the merged result.
void ReadWheel(const Json& json, WheelSpec& wheel, const std::string& where, std::string& error) {
    JsonFieldReader r(json, where, error);
    r.Vector("position", wheel.position, -kMaxOffset, kMaxOffset);
    r.Number("radius", wheel.radius, 0.05f, 3.0f);
    r.Number("width", wheel.width, 0.02f, 2.0f);
    r.Number("mass", wheel.mass, 0.5f, 2000.0f);
    r.Number("suspensionDistance", wheel.suspensionDistance, 0.0f, 3.0f);
    r.Number("spring", wheel.spring, 0.0f, 1e7f);
    r.Number("damper", wheel.damper, 0.0f, 1e6f);
    r.Number("targetPosition", wheel.targetPosition, 0.0f, 1.0f);
    r.Number("wheelDampingRate", wheel.wheelDampingRate, 0.0f, 100.0f);
    ReadCurve(r, "forwardFriction", wheel.forwardFriction, where, error);
    ReadCurve(r, "sidewaysFriction", wheel.sidewaysFriction, where, error);
    r.Finish();
}

// Checks a wheel once the shared and own figures are merged, and reports the first fault found.
// Even indices are the left wheels: index 2 with x = 0.7 gives true against false and is refused.
void CheckWheel(const WheelSpec& w, int index, std::string& error) {
    // An earlier message stays, since the figures read after a fault may be incomplete and would
    // only hide the real cause.
    if (!error.empty()) return;
    const std::string name = "wheel \"" + std::string(kWheelNames[index]) + "\"";
    // Written as a negated comparison so that NaN, for which every ordering test is false, is
    // refused too.
    if (!(w.radius > 0.0f)) error = name + " needs a radius above 0";
    else if (!(w.width > 0.0f)) error = name + " needs a width above 0";
    else if (!(w.mass > 0.0f)) error = name + " needs a mass above 0";
    else if (w.suspensionDistance < 0.0f || w.spring < 0.0f || w.damper < 0.0f || w.wheelDampingRate < 0.0f)
        error = name + " has a negative suspension figure";
    else if (w.targetPosition < 0.0f || w.targetPosition > 1.0f) error = name + " needs a targetPosition of 0..1";
    // Swapped wheels would steer the rear axle or mirror the car.
    else if ((index % 2 == 0) != (w.position.x < 0.0f))
        error = name + (index % 2 == 0 ? " must lie left of the centre (x < 0)" : " must lie right of the centre (x > 0)");
}

// Reads an optional true/false field straight from `object`, which must be the object `r` was made
// for. The key is named to the reader first, even if absent, because the reader takes no part in
// the lookup. Only a JSON boolean will do: 0, 1 or "true" in quotes is an error, and a missing key
// leaves `out` alone.
void ReadFlag(const Json& object, JsonFieldReader& r, const char* key, bool& out, const std::string& where, std::string& error) {
    r.Allow(key);
    const auto it = object.find(key);
    if (it == object.end() || !error.empty()) return;
    if (!it->is_boolean()) error = "field \"" + std::string(key) + "\"" + where + " must be true or false";
    else out = it->get<bool>();
}

std::string FormatNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Both ends count as valid, and a NaN component fails.
bool IsColour(const Vec3& c) {
    return c.x >= 0.0f && c.x <= 1.0f && c.y >= 0.0f && c.y <= 1.0f && c.z >= 0.0f && c.z <= 1.0f;
}

// The model's proportions, each checked against sane limits: a wrong figure gives a broken car
// shape, not a crash, but the line naming it saves a search. Limits that hang on other figures
// (the roof above bonnet and deck, the parts within the length) are checked once all are read.
void ReadModel(const Json& json, const CarBodySpec& body, CarModelSpec& m, std::string& error) {
    const std::string where = " in model";
    JsonFieldReader r(json, where, error);
    r.Number("length", m.length, 2.0f, 7.0f);
    r.Number("width", m.width, 1.0f, 3.0f);
    r.Number("clearance", m.clearance, 0.02f, 0.6f);
    r.Number("noseHeight", m.noseHeight, 0.1f, 2.5f);
    r.Number("bonnetLength", m.bonnetLength, 0.1f, 7.0f);
    r.Number("bonnetHeight", m.bonnetHeight, 0.1f, 2.5f);
    r.Number("windscreenLength", m.windscreenLength, 0.05f, 7.0f);
    r.Number("roofHeight", m.roofHeight, 0.3f, 3.0f);
    r.Number("roofLength", m.roofLength, 0.1f, 7.0f);
    r.Number("rearWindowLength", m.rearWindowLength, 0.02f, 7.0f);
    r.Number("deckHeight", m.deckHeight, 0.1f, 2.5f);
    r.Number("tailHeight", m.tailHeight, 0.1f, 2.5f);
    r.Number("noseTaper", m.noseTaper, 0.3f, 1.0f);
    r.Number("tailTaper", m.tailTaper, 0.3f, 1.0f);
    r.Number("cabinTaper", m.cabinTaper, 0.3f, 1.0f);
    r.Number("spoiler", m.spoiler, 0.0f, 0.8f);
    r.Number("scoop", m.scoop, 0.0f, 0.3f);
    r.Number("stripeWidth", m.stripeWidth, 0.0f, 2.0f);
    r.Integer("spokes", m.spokes, 3, 8);
    r.Vector("trim", m.trim, 0.0f, 1.0f);
    r.Vector("glass", m.glass, 0.0f, 1.0f);
    r.Vector("rim", m.rim, 0.0f, 1.0f);
    r.Vector("stripe", m.stripe, 0.0f, 1.0f);
    r.Number("tailLightWidth", m.tailLightWidth, 0.05f, 1.0f);
    r.Number("tailLightHeight", m.tailLightHeight, 0.03f, 0.4f);
    ReadFlag(json, r, "bed", m.bed, where, error);
    ReadFlag(json, r, "rearSideGlass", m.rearSideGlass, where, error);
    // Zero means the file gave no length, as a given one starts at 2; the body's size then steps
    // in. This has to happen before the checks below, which measure the parts, the stripe and the
    // lamps against length and width.
    if (m.length == 0.0f) m.length = body.size.z;
    if (m.width == 0.0f) m.width = body.size.x;
    // Reports a figure below a limit worked out from other figures, naming both the number and its
    // origin. With a clearance of 0.2 a noseHeight of 0.25 gives: must be at least 0.3 (0.1 above
    // the clearance). Figures the file left out are checked as well, so raising the clearance
    // alone can fail on a height that was never written.
    auto above = [&](float v, float low, const char* name, const char* what) {
        r.Check(v >= low, "field \"" + std::string(name) + "\" must be at least " + FormatNumber(low) + " (" + what + ")");
    };
    above(m.noseHeight, m.clearance + 0.1f, "noseHeight", "0.1 above the clearance");
    above(m.bonnetHeight, m.clearance + 0.15f, "bonnetHeight", "0.15 above the clearance");
    above(m.deckHeight, m.clearance + 0.15f, "deckHeight", "0.15 above the clearance");
    above(m.tailHeight, m.clearance + 0.1f, "tailHeight", "0.1 above the clearance");
    // The higher of the two decides: bonnet 0.9 and deck 1.0 call for a roof of at least 1.1.
    above(m.roofHeight, std::max(m.bonnetHeight, m.deckHeight) + 0.1f, "roofHeight", "0.1 above bonnet and deck");
    // Keeps at least 0.05 of the length over once the four parts are laid end to end. At a length
    // of 4.4 they may add up to 4.35; 1.2 + 0.8 + 1.2 + 0.7 = 3.9 leaves 0.5.
    r.Check(m.bonnetLength + m.windscreenLength + m.roofLength + m.rearWindowLength <= m.length - 0.05f,
            "bonnetLength + windscreenLength + roofLength + rearWindowLength must stay under the length");
    r.Check(m.stripeWidth <= m.width * 0.8f, "field \"stripeWidth\" must stay under 0.8 of the width");
    // This is the width of one lamp. At a car width of 1.8 each may take 0.72, so the pair leaves
    // at least a fifth of the width free.
    r.Check(m.tailLightWidth <= m.width * 0.4f, "field \"tailLightWidth\" must stay under 0.4 of the width");
    r.Finish();
}

}  // namespace

// Reads the whole text even after a fault in one section, then decides once at the end. On failure
// `error` says why, without the file's path, which is not known here.
std::optional<CarSpec> ParseCarSpec(std::string_view text, std::string& error) {
    error.clear();
    const std::optional<Json> root = ParseJsonObject(text, error);
    if (!root) return std::nullopt;
    CarSpec car;
    JsonFieldReader r(*root, "", error);
    r.Text("displayName", car.displayName, true);
    r.Integer("carNumber", car.carNumber, 0, kMaxCarNumber);
    r.Integer("price", car.price, 0, kMaxPrice);
    r.Vector("paint", car.paint, 0.0f, 1.0f);
    r.Vector("cameraTarget", car.cameraTarget, -kMaxOffset, kMaxOffset);
    if (const Json* ratings = r.Object("ratings")) {
        JsonFieldReader rr(*ratings, " in ratings", error);
        rr.Integer("speed", car.ratings.speed, true);
        rr.Integer("power", car.ratings.power, true);
        rr.Integer("steering", car.ratings.steering, true);
        for (const int v : {car.ratings.speed, car.ratings.power, car.ratings.steering})
            rr.Check(v >= 0 && v <= kMaxRating, "ratings must be 0.." + std::to_string(kMaxRating));
        rr.Finish();
    }
    if (const Json* lights = r.Object("brakeLights")) {
        JsonFieldReader lr(*lights, " in brakeLights", error);
        lr.Vector("left", car.brakeLights[0], -kMaxOffset, kMaxOffset, true);
        lr.Vector("right", car.brakeLights[1], -kMaxOffset, kMaxOffset, true);
        lr.Finish();
        // Records that the positions came from the file. It is set even if one of them was faulty,
        // which does no harm because the spec is then dropped at the end.
        car.brakeLightsGiven = true;
    }
    // Must come before the model, whose length and width fall back on this size.
    if (const Json* body = r.Object("body", true)) {
        JsonFieldReader br(*body, " in body", error);
        br.Vector("size", car.body.size, 0.1f, 2.0f * kMaxOffset, true);
        br.Vector("centre", car.body.centre, -kMaxOffset, kMaxOffset);
        br.Number("mass", car.body.mass, 10.0f, 100000.0f, true);
        br.Number("drag", car.body.drag, 0.0f, 100.0f);
        br.Number("angularDrag", car.body.angularDrag, 0.0f, 100.0f);
        br.Vector("centreOfMass", car.body.centreOfMass, -kMaxOffset, kMaxOffset);
        br.Check(car.body.mass > 0.0f, "mass must be above 0");
        br.Check(car.body.size.x > 0.0f && car.body.size.y > 0.0f && car.body.size.z > 0.0f, "size must be above 0");
        br.Check(car.body.drag >= 0.0f && car.body.angularDrag >= 0.0f, "drag must not be negative");
        br.Finish();
    }
    // Three cases: a model and no error so far is read; no model at all takes length and width
    // from the body; a model after an earlier error is left unread, as the spec will be dropped
    // anyway.
    if (const Json* model = r.Object("model"); model && error.empty()) ReadModel(*model, car.body, car.model, error);
    else if (!model) {
        car.model.length = car.body.size.z;
        car.model.width = car.body.size.x;
    }
    if (const Json* liveries = r.Array("liveries"); liveries && error.empty()) {
        for (const Json& l : *liveries) {
            // The order of the tests matters: the entries are indexed only once the value is known
            // to be an array of three.
            if (!l.is_array() || l.size() != 3 || !l[0].is_number() || !l[1].is_number() || !l[2].is_number()) {
                error = "every entry of \"liveries\" must be [r, g, b]";
                break;
            }
            const Vec3 c(l[0].get<float>(), l[1].get<float>(), l[2].get<float>());
            if (!IsColour(c)) {
                error = "liveries must be 0..1";
                break;
            }
            car.liveries.push_back(c);
        }
    }
    // Shared wheel figures first, then each wheel's own.
    WheelSpec defaults;
    // The shared figures are not put through CheckWheel: they may lack what each wheel supplies,
    // and one shared position could not suit both sides of the car.
    if (const Json* shared = r.Object("wheelDefaults")) ReadWheel(*shared, defaults, " in wheelDefaults", error);
    if (const Json* wheels = r.Object("wheels", true)) {
        JsonFieldReader wr(*wheels, " in wheels", error);
        for (int i = 0; i < 4; ++i) {
            const std::string name(kWheelNames[i]);
            // The copy comes before the wheel's own object is read over it. With a shared radius
            // of 0.33 and 0.36 given for one wheel, that wheel gets 0.36 and the others keep 0.33.
            car.wheels[i] = defaults;
            const Json* wheel = wr.Object(name.c_str());
            if (!wheel) {
                // Every wheel needs its own entry, even if the shared figures cover most of it. A
                // message already set is kept.
                if (error.empty()) error = "wheel \"" + name + "\" is missing";
                break;
            }
            ReadWheel(*wheel, car.wheels[i], " in wheel \"" + name + "\"", error);
            CheckWheel(car.wheels[i], i, error);
        }
        wr.Finish();
        // Compares front with rear on each side, 0 with 2 and 1 with 3. Equal z fails.
        if (error.empty() && !(car.wheels[0].position.z > car.wheels[2].position.z &&
                               car.wheels[1].position.z > car.wheels[3].position.z))
            error = "the front wheels must lie ahead of the rear wheels (larger z)";
    }
    const Json* controller = r.Object("controller");
    const Json* engine = r.Object("engine");
    // The two tests differ only when one object is present, so both and neither are refused. A
    // spec that is returned therefore holds either a controller or an engine, which LoadCarList
    // and LoadOpponentCar use to tell the cars apart.
    r.Check((controller != nullptr) != (engine != nullptr),
            "a car needs exactly one of \"controller\" (a showroom car) or \"engine\" (the opponent car)");
    if (controller && error.empty()) {
        CarControllerFigures f;
        JsonFieldReader cr(*controller, " in controller", error);
        cr.Choice("m_CarDriveType", f.m_CarDriveType, {"FrontWheelDrive", "RearWheelDrive", "FourWheelDrive"});
        cr.Number("m_MaximumSteerAngle", f.m_MaximumSteerAngle, 0.0f, 60.0f, true);
        cr.Number("m_SteerHelper", f.m_SteerHelper, 0.0f, 1.0f, true);
        cr.Number("m_TractionControl", f.m_TractionControl, 0.0f, 1.0f, true);
        cr.Number("m_FullTorqueOverAllWheels", f.m_FullTorqueOverAllWheels, 0.0f, kMaxTorque, true);
        cr.Number("m_ReverseTorque", f.m_ReverseTorque, 0.0f, kMaxTorque, true);
        cr.Number("m_Downforce", f.m_Downforce, 0.0f, 10000.0f);
        cr.Choice("m_SpeedType", f.m_SpeedType, {"MPH", "KPH"});
        cr.Number("m_Topspeed", f.m_Topspeed, 0.0f, kMaxSpeed);
        cr.Number("m_RevRangeBoundary", f.m_RevRangeBoundary, 0.0f, 1.0f);
        cr.Number("m_SlipLimit", f.m_SlipLimit, 0.0f, kMaxSlip, true);
        cr.Number("m_BrakeTorque", f.m_BrakeTorque, 0.0f, kMaxTorque, true);
        cr.Check(f.m_MaximumSteerAngle > 0.0f && f.m_MaximumSteerAngle <= 60.0f, "m_MaximumSteerAngle must be 0..60");
        cr.Check(f.m_SteerHelper >= 0.0f && f.m_SteerHelper <= 1.0f, "m_SteerHelper must be 0..1");
        cr.Check(f.m_TractionControl >= 0.0f && f.m_TractionControl <= 1.0f, "m_TractionControl must be 0..1");
        cr.Check(f.m_FullTorqueOverAllWheels > 0.0f && f.m_Topspeed > 0.0f && f.m_SlipLimit > 0.0f,
                 "m_FullTorqueOverAllWheels, m_Topspeed and m_SlipLimit must be above 0");
        cr.Check(f.m_ReverseTorque >= 0.0f && f.m_BrakeTorque >= 0.0f && f.m_Downforce >= 0.0f,
                 "m_ReverseTorque, m_BrakeTorque and m_Downforce must not be negative");
        cr.Check(f.m_RevRangeBoundary >= 0.0f && f.m_RevRangeBoundary <= 1.0f, "m_RevRangeBoundary must be 0..1");
        cr.Finish();
        car.controller = f;
        // Only showroom cars need a number. The read above accepts 0, so a car without a valid one
        // is caught here, while an opponent car may do without.
        r.Check(car.carNumber >= 1 && car.carNumber <= kMaxCarNumber,
                "a showroom car needs a carNumber of 1.." + std::to_string(kMaxCarNumber));
        r.Check(car.price >= 0, "price must not be negative");
    }
    if (engine && error.empty()) {
        CarPropEngineFigures f;
        JsonFieldReader er(*engine, " in engine", error);
        er.Number("maxSteerAngle", f.maxSteerAngle, 0.0f, 60.0f);
        er.Number("turnSpeed", f.turnSpeed, 0.0f, 100.0f);
        er.Number("maxMotorTorque", f.maxMotorTorque, 0.0f, kMaxTorque);
        er.Number("maxBrakeTorque", f.maxBrakeTorque, 0.0f, kMaxTorque);
        er.Number("maxSpeed", f.maxSpeed, 0.0f, kMaxSpeed);
        er.Number("sensorLength", f.sensorLength, 0.0f, 100.0f);
        er.Vector("frontSensorPosition", f.frontSensorPosition, -kMaxOffset, kMaxOffset);
        er.Number("frontSideSensorPosition", f.frontSideSensorPosition, -kMaxOffset, kMaxOffset);
        er.Number("frontSensorAngle", f.frontSensorAngle, 0.0f, 90.0f);
        // Goes through a signed int for the reader, so a file can set bits 0 to 30 but not the top
        // one.
        int mask = static_cast<int>(f.layerMask);
        er.Integer("layerMask", mask, 0, std::numeric_limits<int>::max());
        f.layerMask = static_cast<std::uint32_t>(mask);
        er.Check(f.maxSpeed > 0.0f && f.sensorLength > 0.0f && f.maxSteerAngle > 0.0f,
                 "maxSpeed, sensorLength and maxSteerAngle must be above 0");
        er.Check(f.maxMotorTorque >= 0.0f && f.maxBrakeTorque >= 0.0f && f.turnSpeed >= 0.0f,
                 "torques and turnSpeed must not be negative");
        er.Finish();
        car.engine = f;
    }
    r.Finish();
    // The one place where faults found after the root was parsed turn into a failure; a partly
    // filled spec never leaves this function.
    if (!error.empty()) return std::nullopt;
    return car;
}

// Does not log, so a caller can use the message in its own way. On failure `error` holds the path
// and the cause; on success the spec also gets its sourcePath, which the parser cannot know.
std::optional<CarSpec> ReadCarFile(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadTextFile(path, text)) {
        error = "cars: " + path + ": cannot open the file";
        return std::nullopt;
    }
    std::string problem;
    std::optional<CarSpec> car = ParseCarSpec(text, problem);
    if (!car) {
        error = "cars: " + path + ": " + problem;
        return std::nullopt;
    }
    car->sourcePath = path;
    return car;
}

std::optional<CarSpec> LoadCarFile(const std::string& path, Logger& log) {
    std::string error;
    std::optional<CarSpec> car = ReadCarFile(path, error);
    if (!car) log.Info(error);
    return car;
}

// All or nothing: one bad entry fails the whole list. The cars come back in the order of the list,
// whose first must have number 1; after that numbers may come in any order with gaps, but not
// twice. 1, 3, 2 loads, while 1, 2, 2 stops at the third entry.
std::optional<std::vector<CarSpec>> LoadCarList(const std::string& dataDir, Logger& log) {
    const std::string folder = dataDir + "/cars/";
    const std::string listPath = folder + "cars.json";
    std::string text;
    if (!ReadTextFile(listPath, text)) {
        log.Info("cars: " + listPath + ": cannot open the file");
        return std::nullopt;
    }
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& e) {  // a number too large for a double is out_of_range
        log.Info("cars: " + listPath + ": malformed JSON: " + e.what());
        return std::nullopt;
    }
    // If the root is no object, end() is a mere placeholder: the next line tests is_object first
    // and so never looks through it.
    const auto files = root.is_object() ? root.find("cars") : root.end();
    if (!root.is_object() || files == root.end() || !files->is_array() || files->empty() || root.size() != 1) {
        log.Info("cars: " + listPath + ": needs exactly one field \"cars\", a non-empty list of car files");
        return std::nullopt;
    }
    std::vector<CarSpec> cars;
    std::set<int> numbers;
    for (const Json& file : *files) {
        if (!file.is_string()) {
            log.Info("cars: " + listPath + ": every entry of \"cars\" must be a file name");
            return std::nullopt;
        }
        std::optional<CarSpec> car = LoadCarFile(folder + file.get<std::string>(), log);
        // LoadCarFile has already logged the reason.
        if (!car) return std::nullopt;
        std::string problem;
        // The order counts: the number is entered in the set only for a car that passed the first
        // two tests, and insert reports false in `second` if it was there already.
        if (!car->controller) problem = "is not a showroom car (it has no \"controller\")";
        else if (cars.empty() && car->carNumber != 1) problem = "must be car number 1: the first car is owned from the start";
        else if (!numbers.insert(car->carNumber).second)
            problem = "repeats car number " + std::to_string(car->carNumber);
        if (!problem.empty()) {
            log.Info("cars: " + listPath + ": " + file.get<std::string>() + " " + problem);
            return std::nullopt;
        }
        cars.push_back(std::move(*car));
    }
    return cars;
}

// A file that fails to load has been logged by then, so only a valid car of the wrong kind gets
// the message here. Since a parsed car has exactly one of the two objects, a missing engine means
// it has a controller.
std::optional<CarSpec> LoadOpponentCar(const std::string& dataDir, Logger& log) {
    const std::string path = dataDir + "/cars/opponent.json";
    std::optional<CarSpec> car = LoadCarFile(path, log);
    if (car && !car->engine) {
        log.Info("cars: " + path + ": the opponent car needs an \"engine\", not a \"controller\"");
        return std::nullopt;
    }
    return car;
}

}  // namespace racer
