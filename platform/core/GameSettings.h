#pragma once
// The game's deployment settings: the remote configuration address, the trust and time limits
// of the HTTP client, the built-in ad identifiers, and whatever later parts of the game add.
// Read once at launch from data/settings.json (a JSON object of known keys); `racer --setting
// KEY=VALUE` overrides one key for a run. Components reach them through their engine:
//
//   const GameSettings& s = Engine().GameSettings();
//   const std::string& url = s.String(settings::kRemoteConfigUrl);
//
// Every key is declared once, with its type, built-in value and help line, in the table of
// GameSettings.cpp; a new key is one line there (and one in data/settings.json). Asking for a
// key that is not in the table, or with the wrong type, is a fault in our own code (assert).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace racer {

enum class SettingType : std::uint8_t {
    Text,     ///< any string (JSON string; on the command line the text as written)
    Seconds,  ///< a finite number of seconds above 0 (JSON number; "0.25" on the command line)
    Number,   ///< any finite number (JSON number)
    Boolean,  ///< true or false (JSON true/false; "true"/"false" on the command line)
};

/// One known key.
struct SettingKey {
    std::string_view name;
    SettingType type;
    std::string_view builtIn;  ///< the value when neither the file nor the command line sets it, as text
    std::string_view help;     ///< one line for --help
};

/// The key names (interfaces: acceptance runs and deployments use them as they stand).
namespace settings {
inline constexpr std::string_view kRemoteConfigUrl = "remoteConfigUrl";  ///< Text; empty: no request at all
inline constexpr std::string_view kCaBundle = "caBundle";                ///< Text: PEM file; empty: the system's CAs
inline constexpr std::string_view kHttpConnectTimeoutSeconds = "httpConnectTimeoutSeconds";  ///< Seconds (10)
inline constexpr std::string_view kHttpTimeoutSeconds = "httpTimeoutSeconds";                ///< Seconds (20)
inline constexpr std::string_view kAdmobDefaultAppId = "admobDefaultAppId";                  ///< Text
inline constexpr std::string_view kAdmobDefaultInterstitial1 = "admobDefaultInterstitial1";  ///< Text
inline constexpr std::string_view kAdmobDefaultInterstitial2 = "admobDefaultInterstitial2";  ///< Text
}  // namespace settings

class GameSettings {
public:
    /// Every known key at its built-in value.
    GameSettings();

    /// The known keys, in the order --help lists them.
    static std::span<const SettingKey> Keys();
    /// The key of this name, or null.
    static const SettingKey* Find(std::string_view name);
    /// "text", "seconds", "number" or "true|false", for help and error lines.
    static std::string_view TypeName(SettingType type);
    /// The --help section: one line per key with its type, built-in value and help.
    static std::string HelpText();

    /// The value of a Text key.
    const std::string& String(std::string_view key) const;
    /// The value of a Seconds or Number key.
    double Number(std::string_view key) const;
    /// The value of a Boolean key.
    bool Boolean(std::string_view key) const;

    /// Sets a key from text as the command line writes it. An unknown key or a value not of the
    /// key's type returns false with one line in `error` and changes nothing.
    bool SetFromText(std::string_view key, std::string_view text, std::string& error);
    /// Reads a settings file: a JSON object whose members are known keys with values of their
    /// types; keys it leaves out keep their values. A missing file is not an error (nothing
    /// changes); an unreadable or broken file, an unknown key or a wrong type returns false with
    /// one line in `error` naming the file and the key, and changes nothing.
    bool LoadFile(const std::string& path, std::string& error);
    /// The same on text; `origin` names it in error lines.
    bool LoadJson(std::string_view json, std::string_view origin, std::string& error);

    /// Direct setters for tests and code; assert that the key exists with a matching type
    /// (and, for Seconds, that the value is above 0).
    void SetString(std::string_view key, std::string value);
    void SetNumber(std::string_view key, double value);
    void SetBoolean(std::string_view key, bool value);

private:
    struct Value {
        std::string text;
        double number = 0.0;
        bool flag = false;
    };
    std::size_t IndexOf(std::string_view key, SettingType a, SettingType b) const;
    std::vector<Value> values;  // parallel to Keys()
};

}  // namespace racer
