// Reading circuit files. Kept apart from the geometry so only this file pays for the
// JSON parser.
//
// A circuit file is one object:
//   { "name": "Easy", "width": 14, "nodeSpacing": 30,
//     "points": [ { "x": 0, "z": 0 }, { "x": 0, "z": 200, "width": 16, "y": 0.5 }, ... ] }
// "width" is the default road width of points that give none; every CircuitDefinition
// figure may be given by its field name. Unknown fields are an error, so a misspelt
// figure cannot be silently ignored.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "race/circuits/CircuitLayout.h"

namespace racer {
namespace {

using Json = nlohmann::json;

bool ReadNumber(const Json& object, const char* key, float& out, bool required, std::string& error,
                const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) error = "missing field \"" + std::string(key) + "\"" + where;
        return !required;
    }
    if (!it->is_number()) {
        error = "field \"" + std::string(key) + "\"" + where + " must be a number";
        return false;
    }
    out = it->get<float>();
    return true;
}

}  // namespace

std::optional<CircuitDefinition> ParseCircuitDefinition(std::string_view text, std::string& error) {
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        error = std::string("malformed JSON: ") + e.what();
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = "the file must hold one JSON object";
        return std::nullopt;
    }
    CircuitDefinition def;
    struct Figure {
        const char* key;
        float* value;
    };
    const Figure figures[] = {
        {"sampleSpacing", &def.sampleSpacing},   {"nodeSpacing", &def.nodeSpacing},
        {"nodeHeight", &def.nodeHeight},         {"kerbWidth", &def.kerbWidth},
        {"barrierGap", &def.barrierGap},         {"barrierHeight", &def.barrierHeight},
        {"barrierThickness", &def.barrierThickness}, {"volumeHeight", &def.volumeHeight},
        {"triggerDepth", &def.triggerDepth},     {"brakeZoneMaxRadius", &def.brakeZoneMaxRadius},
        {"brakeZoneLength", &def.brakeZoneLength}, {"cornerGrip", &def.cornerGrip},
        {"gridSpacing", &def.gridSpacing},
    };
    for (const auto& [key, value] : root.items()) {
        bool known = key == "name" || key == "width" || key == "points" || key == "comment";
        for (const Figure& f : figures) known = known || key == f.key;
        if (!known) {
            error = "unknown field \"" + key + "\"";
            return std::nullopt;
        }
    }
    const auto name = root.find("name");
    if (name == root.end() || !name->is_string()) {
        error = "missing field \"name\" (a string)";
        return std::nullopt;
    }
    def.name = name->get<std::string>();
    for (const Figure& f : figures)
        if (!ReadNumber(root, f.key, *f.value, false, error, "")) return std::nullopt;
    float defaultWidth = 0.0f;
    const bool hasDefaultWidth = root.contains("width");
    if (!ReadNumber(root, "width", defaultWidth, false, error, "")) return std::nullopt;

    const auto points = root.find("points");
    if (points == root.end() || !points->is_array()) {
        error = "missing field \"points\" (an array of control points)";
        return std::nullopt;
    }
    for (size_t i = 0; i < points->size(); ++i) {
        const Json& p = (*points)[i];
        const std::string where = " in point " + std::to_string(i);
        if (!p.is_object()) {
            error = "point " + std::to_string(i) + " must be an object with \"x\" and \"z\"";
            return std::nullopt;
        }
        for (const auto& [key, value] : p.items()) {
            if (key != "x" && key != "y" && key != "z" && key != "width") {
                error = "unknown field \"" + key + "\"" + where;
                return std::nullopt;
            }
        }
        CircuitControlPoint point;
        point.width = defaultWidth;
        if (!ReadNumber(p, "x", point.position.x, true, error, where) ||
            !ReadNumber(p, "z", point.position.z, true, error, where) ||
            !ReadNumber(p, "y", point.position.y, false, error, where) ||
            !ReadNumber(p, "width", point.width, !hasDefaultWidth, error, where))
            return std::nullopt;
        def.points.push_back(point);
    }
    return def;
}

namespace {

std::optional<CircuitLayout> BuildFromText(std::string_view text, const std::string& sourceName, std::string& error) {
    std::string problem;
    std::optional<CircuitDefinition> def = ParseCircuitDefinition(text, problem);
    std::optional<CircuitLayout> layout;
    if (def) layout = BuildCircuitLayout(*def, problem);
    if (!layout) {
        error = "circuit: " + sourceName + ": " + problem;
        return std::nullopt;
    }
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

std::optional<CircuitLayout> ReadCircuitFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "circuit: " + path + ": cannot open the file";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return BuildFromText(text.str(), path, error);
}

std::optional<CircuitLayout> LoadCircuitFile(const std::string& path, Logger& log) {
    std::string error;
    std::optional<CircuitLayout> layout = ReadCircuitFile(path, error);
    if (!layout) log.Info(error);
    return layout;
}

}  // namespace racer
