/*
 * Parses, stores and hands out typed settings driven by one constant key table. A key's position
 * in that table is also its position in the object's vector of values, so lookups by name end in a
 * shared index. Built-in values, command-line text and JSON members all pass through SetFromText,
 * which holds the type and range checks. LoadFile reads a file and passes its text to LoadJson,
 * which fills a copy and replaces the object once every member has been accepted. Typed getters
 * and setters go straight to the vector through IndexOf.
 */
#include "platform/core/GameSettings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace racer {

namespace {

// The one table of keys. The AdMob values are the ad network's published test identifiers, so
// a build that nobody configured never asks for real advertisements.
constexpr std::array kKeys{
    SettingKey{settings::kRemoteConfigUrl, SettingType::Text, "",
               "address of the remote configuration document; empty: no request at all"},
    SettingKey{settings::kCaBundle, SettingType::Text, "",
               "PEM file of the certificate authorities HTTPS trusts; empty: the system's"},
    SettingKey{settings::kHttpConnectTimeoutSeconds, SettingType::Seconds, "10",
               "longest wait for an HTTP connection to be set up"},
    SettingKey{settings::kHttpTimeoutSeconds, SettingType::Seconds, "20", "longest time one HTTP request may take"},
    SettingKey{settings::kAdmobDefaultAppId, SettingType::Text, "ca-app-pub-3940256099942544~3347511713",
               "built-in AdMob application identifier (until a document or an earlier run gives one)"},
    SettingKey{settings::kAdmobDefaultInterstitial1, SettingType::Text, "ca-app-pub-3940256099942544/1033173712",
               "built-in first AdMob interstitial unit"},
    SettingKey{settings::kAdmobDefaultInterstitial2, SettingType::Text, "ca-app-pub-3940256099942544/8691691433",
               "built-in second AdMob interstitial unit"},
};

// Accepts text that strtod consumes to the end and that gives a finite value; on failure `out` is
// left alone. "10s" stops at the 's' and is refused, and "1e999" overflows to infinity and is
// refused. Empty text needs its own test, because strtod would stop at the terminator and it would
// pass as 0.
bool ParseNumber(std::string_view text, double& out) {
    if (text.empty() || text.size() > 64) return false;
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

GameSettings::GameSettings() {
    // Must come before the loop: SetFromText writes to an existing element and never grows the
    // vector.
    values.resize(kKeys.size());
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        std::string error;
        // With NDEBUG the assert disappears and `ok` goes unused, hence the attribute; the call
        // itself must stay outside the assert or no built-in value would be set.
        [[maybe_unused]] const bool ok = SetFromText(kKeys[i].name, kKeys[i].builtIn, error);
        assert(ok && "a built-in setting value does not fit its type");
    }
}

std::span<const SettingKey> GameSettings::Keys() { return kKeys; }

// The pointer leads into the static table, so it stays valid for the whole run. SetFromText
// depends on this to turn it into an index.
const SettingKey* GameSettings::Find(std::string_view name) {
    for (const SettingKey& k : kKeys)
        if (k.name == name) return &k;
    return nullptr;
}

std::string_view GameSettings::TypeName(SettingType type) {
    switch (type) {
        case SettingType::Text: return "text";
        case SettingType::Seconds: return "seconds";
        case SettingType::Number: return "number";
        case SettingType::Boolean: return "true|false";
    }
    return "?";
}

// Each key takes two lines, for example "httpTimeoutSeconds (seconds, built-in 20)" indented by
// six spaces, then its help text indented by ten.
std::string GameSettings::HelpText() {
    std::string out;
    for (const SettingKey& k : kKeys) {
        out += "      ";
        out += k.name;
        out += " (";
        out += TypeName(k.type);
        out += k.builtIn.empty() ? std::string(", built-in empty") : ", built-in " + std::string(k.builtIn);
        out += ")\n          ";
        out += k.help;
        out += '\n';
    }
    return out;
}

// Two types are accepted because Seconds and Number share one field; callers with a single type
// pass it twice. With asserts compiled out, an unknown key gives the table size, which the
// callers' bounds checks catch, while a wrong type still gives the key's index.
std::size_t GameSettings::IndexOf(std::string_view key, [[maybe_unused]] SettingType a,
                                  [[maybe_unused]] SettingType b) const {
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (kKeys[i].name != key) continue;
        assert((kKeys[i].type == a || kKeys[i].type == b) && "setting read or written with the wrong type");
        return i;
    }
    assert(false && "unknown setting key");
    return kKeys.size();
}

// The reference points into `values`, or to a static empty string for an unknown key. Don't keep
// it across a successful LoadJson, which replaces the vector.
const std::string& GameSettings::String(std::string_view key) const {
    static const std::string none;
    const std::size_t i = IndexOf(key, SettingType::Text, SettingType::Text);
    return i < values.size() ? values[i].text : none;
}

double GameSettings::Number(std::string_view key) const {
    const std::size_t i = IndexOf(key, SettingType::Seconds, SettingType::Number);
    return i < values.size() ? values[i].number : 0.0;
}

bool GameSettings::Boolean(std::string_view key) const {
    const std::size_t i = IndexOf(key, SettingType::Boolean, SettingType::Boolean);
    return i < values.size() && values[i].flag;
}

void GameSettings::SetString(std::string_view key, std::string value) {
    const std::size_t i = IndexOf(key, SettingType::Text, SettingType::Text);
    if (i < values.size()) values[i].text = std::move(value);
}

void GameSettings::SetNumber(std::string_view key, double value) {
    const std::size_t i = IndexOf(key, SettingType::Seconds, SettingType::Number);
    // Indexing the table is in range here, since an unknown key has already stopped at the assert
    // in IndexOf.
    assert(std::isfinite(value) && (kKeys[i].type != SettingType::Seconds || value > 0.0));
    if (i < values.size()) values[i].number = value;
}

void GameSettings::SetBoolean(std::string_view key, bool value) {
    const std::size_t i = IndexOf(key, SettingType::Boolean, SettingType::Boolean);
    if (i < values.size()) values[i].flag = value;
}

bool GameSettings::SetFromText(std::string_view key, std::string_view text, std::string& error) {
    const SettingKey* k = Find(key);
    if (!k) {
        error = "unknown setting \"" + std::string(key) + "\" (see --help)";
        return false;
    }
    // Find returns an element of the table, so its distance from the start is the index of the
    // matching value.
    Value& v = values[static_cast<std::size_t>(k - kKeys.data())];
    switch (k->type) {
        case SettingType::Text: v.text = std::string(text); return true;
        case SettingType::Seconds:
        case SettingType::Number: {
            double n = 0.0;
            // Zero parses, so Seconds needs the extra test: "0" suits a Number key but not a
            // Seconds key. The stored number is assigned after both checks, so a refusal keeps the
            // old one.
            if (!ParseNumber(text, n) || (k->type == SettingType::Seconds && n <= 0.0)) {
                error = "setting " + std::string(key) + " needs " +
                        (k->type == SettingType::Seconds ? "a number of seconds above 0" : "a number") + ", not \"" +
                        std::string(text) + "\"";
                return false;
            }
            v.number = n;
            return true;
        }
        case SettingType::Boolean:
            // The match is exact: "True" and "1" are refused.
            if (text != "true" && text != "false") {
                error = "setting " + std::string(key) + " needs true or false, not \"" + std::string(text) + "\"";
                return false;
            }
            v.flag = text == "true";
            return true;
    }
    return false;
}

bool GameSettings::LoadFile(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // An empty file that opens gets past this test and is refused by LoadJson as not being an
    // object.
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    return LoadJson(text.str(), path, error);
}

bool GameSettings::LoadJson(std::string_view json, std::string_view origin, std::string& error) {
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    // An array parses but fails the object test; "{}" succeeds and changes nothing.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = std::string(origin) + ": not a JSON object";
        return false;
    }
    // Checked whole before anything changes, so a bad file leaves every value as it was.
    GameSettings next = *this;
    for (const auto& [key, value] : doc.items()) {
        const SettingKey* k = Find(key);
        const std::string where = std::string(origin) + ": ";
        if (!k) {
            error = where + "unknown setting \"" + key + "\"";
            return false;
        }
        // The value is turned back into text so that SetFromText applies the same rules as for the
        // command line.
        std::string text;
        bool typeOk = false;
        switch (k->type) {
            case SettingType::Text:
                typeOk = value.is_string();
                if (typeOk) text = value.get<std::string>();
                break;
            case SettingType::Seconds:
            case SettingType::Number:
                // The JSON type must match too: the quoted string "10" is refused for a Seconds
                // key, though the command line accepts 10 as text.
                typeOk = value.is_number();
                if (typeOk) {
                    std::ostringstream s;
                    // Seventeen significant digits bring a double back unchanged; the default six
                    // would turn 1234567 into 1.23457e+06, read back as 1234570.
                    s.precision(17);
                    s << value.get<double>();
                    text = s.str();
                }
                break;
            case SettingType::Boolean:
                typeOk = value.is_boolean();
                if (typeOk) text = value.get<bool>() ? "true" : "false";
                break;
        }
        std::string why;
        // A wrong JSON type stops before SetFromText; a value such as -1 for Seconds is a proper
        // JSON number and is caught by SetFromText. The text in `why` is dropped for a message
        // that also names the origin.
        if (!typeOk || !next.SetFromText(key, text, why)) {
            error = where + "setting " + key + " needs " +
                    (k->type == SettingType::Seconds ? std::string("a number of seconds above 0")
                                                     : "a value of type " + std::string(TypeName(k->type)));
            return false;
        }
    }
    *this = std::move(next);
    return true;
}

}  // namespace racer
