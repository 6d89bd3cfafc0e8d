// Reading circuit files. Kept apart from the geometry so only this file pays for the
// JSON parser.
//
// A circuit file is one object:
//   { "name": "Easy", "width": 14, "nodeSpacing": 30,
//     "points": [ { "x": 0, "z": 0 }, { "x": 0, "z": 200, "width": 16, "y": 0.5 }, ... ] }
// "width" is the default road width of points that give none; every CircuitDefinition
// figure may be given by its field name. Unknown fields are an error, so a misspelt
// figure cannot be silently ignored. An optional "look" object sets the circuit's setting
// (CircuitLook, by field name): colours as [r, g, b], "scenery" one of "pine", "broadleaf",
// "cactus", "snowpine".
#include "platform/scene/JsonFields.h"
#include "race/circuits/CircuitLayout.h"

namespace racer {
namespace {

// Reads the "look" object over whatever `look` already holds. Problems go into the caller's
// `error` string, which the caller tests once everything is read. Value ranges are not tested
// here: CheckLook does that when the layout is built.
void ReadLook(const nlohmann::json& object, CircuitLook& look, std::string& error) {
    JsonFieldReader r(object, " in look", error);
    r.Allow("comment");
    struct Colour {
        const char* key;
        Vec3* value;
    };
    // Each row pairs a JSON key with the field it fills. "sunDirection" is no colour but shares
    // the table because it is a Vec3 too. A colour added here also needs a row in CheckLook, or
    // its range goes unchecked.
    const Colour colours[] = {
        {"sky", &look.sky},           {"fog", &look.fog},
        {"sunColour", &look.sunColour}, {"sunDirection", &look.sunDirection},
        {"ambient", &look.ambient},   {"ground", &look.ground},
        {"runOff", &look.runOff},     {"hills", &look.hills},
        {"hillTops", &look.hillTops}, {"clouds", &look.clouds},
        {"grandstand", &look.grandstand}, {"barrier", &look.barrier},
        {"barrierStripe", &look.barrierStripe}, {"foliage", &look.foliage},
    };
    for (const Colour& c : colours) r.Vector(c.key, *c.value);
    r.Number("fogStart", look.fogStart);
    r.Number("fogEnd", look.fogEnd);
    r.Number("sceneryShare", look.sceneryShare);
    r.Integer("hillCount", look.hillCount);
    r.Integer("cloudCount", look.cloudCount);
    r.Integer("grandstandCount", look.grandstandCount);
    // The choice is read as an int and cast straight back, so the order of the names has to match
    // the values of SceneryKind.
    int scenery = static_cast<int>(look.scenery);
    r.Choice("scenery", scenery, {"pine", "broadleaf", "cactus", "snowpine"});
    look.scenery = static_cast<SceneryKind>(scenery);
    r.Finish();
}

}  // namespace

// Success is judged at the end by `error` still being empty, which is why it is cleared first.
// Whatever was read before a problem is thrown away with `def`.
std::optional<CircuitDefinition> ParseCircuitDefinition(std::string_view text, std::string& error) {
    error.clear();
    const std::optional<nlohmann::json> root = ParseJsonObject(text, error);
    if (!root) return std::nullopt;
    CircuitDefinition def;
    struct Figure {
        const char* key;
        float* value;
    };
    // No limits are given for these figures; CheckFigures holds their ranges, so that definitions
    // made in code are held to them as well.
    const Figure figures[] = {
        {"sampleSpacing", &def.sampleSpacing},   {"nodeSpacing", &def.nodeSpacing},
        {"nodeHeight", &def.nodeHeight},         {"kerbWidth", &def.kerbWidth},
        {"barrierGap", &def.barrierGap},         {"barrierHeight", &def.barrierHeight},
        {"barrierThickness", &def.barrierThickness}, {"volumeHeight", &def.volumeHeight},
        {"triggerDepth", &def.triggerDepth},     {"brakeZoneMaxRadius", &def.brakeZoneMaxRadius},
        {"brakeZoneLength", &def.brakeZoneLength}, {"cornerGrip", &def.cornerGrip},
        {"gridSpacing", &def.gridSpacing},       {"runOffCorner", &def.runOffCorner},
    };
    JsonFieldReader r(*root, "", error);
    r.Allow("comment");
    r.Text("name", def.name, true);
    for (const Figure& f : figures) r.Number(f.key, *f.value);
    float defaultWidth = 0.0f;
    // Decides whether points may omit their width. With a default of 14, a point giving 16 gets 16
    // and one giving none keeps 14; without a default, each point must give its own.
    const bool hasDefaultWidth = root->contains("width");
    r.Number("width", defaultWidth, kMinRoadWidth, kMaxRoadWidth);
    if (const nlohmann::json* points = r.Array("points", true)) {
        for (size_t i = 0; i < points->size() && r.Ok(); ++i) {
            const nlohmann::json& p = (*points)[i];
            if (!p.is_object()) {
                error = "point " + std::to_string(i) + " must be an object with \"x\" and \"z\"";
                break;
            }
            CircuitControlPoint point;
            point.width = defaultWidth;
            // Shares `error` with the outer reader, so one bad point ends the loop. Points are
            // numbered from 0, as in the messages of CheckFigures.
            JsonFieldReader pr(p, " in point " + std::to_string(i), error);
            pr.Number("x", point.position.x, -kMaxCircuitExtent, kMaxCircuitExtent, true);
            pr.Number("z", point.position.z, -kMaxCircuitExtent, kMaxCircuitExtent, true);
            pr.Number("y", point.position.y, -kMaxCircuitHeight, kMaxCircuitHeight);
            pr.Number("width", point.width, kMinRoadWidth, kMaxRoadWidth, !hasDefaultWidth);
            pr.Finish();
            def.points.push_back(point);
        }
    }
    if (const nlohmann::json* look = r.Object("look"); look && r.Ok()) ReadLook(*look, def.look, error);
    // Has to follow the last field read, since a key not yet asked for would count as unknown.
    r.Finish();
    if (!error.empty()) return std::nullopt;
    return def;
}

namespace {

// Parses, then builds, with `problem` taking the message of whichever stage fails. A file with
// three points gives "circuit: <sourceName>: needs at least 4 control points, has 3". On success
// `error` is left untouched.
std::optional<CircuitLayout> BuildFromText(std::string_view text, const std::string& sourceName, std::string& error) {
    std::string problem;
    std::optional<CircuitDefinition> def = ParseCircuitDefinition(text, problem);
    std::optional<CircuitLayout> layout;
    if (def) layout = BuildCircuitLayout(*def, problem);
    if (!layout) {
        error = "circuit: " + sourceName + ": " + problem;
        return std::nullopt;
    }
    // BuildCircuitLayout knows only the definition, so the source is filled in here.
    layout->sourceName = sourceName;
    return layout;
}

}  // namespace

std::optional<CircuitLayout> LoadCircuitText(std::string_view text, const std::string& sourceName, Logger& log) {
    std::string error;
    std::optional<CircuitLayout> layout = BuildFromText(text, sourceName, error);
    if (!layout) log.Info(error);
    return layout;
}

// Leaves reporting to the caller and logs nothing; LoadCircuitFile is the variant that logs. The
// path doubles as the source name in messages.
std::optional<CircuitLayout> ReadCircuitFile(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadTextFile(path, text)) {
        error = "circuit: " + path + ": cannot open the file";
        return std::nullopt;
    }
    return BuildFromText(text, path, error);
}

std::optional<CircuitLayout> LoadCircuitFile(const std::string& path, Logger& log) {
    std::string error;
    std::optional<CircuitLayout> layout = ReadCircuitFile(path, error);
    if (!layout) log.Info(error);
    return layout;
}

}  // namespace racer
