/*
 * Checks that the built-in settings equal the shipped file, that a file or command-line text can
 * change single keys, and that refused input changes nothing. Each key has a type, and the type
 * decides which values pass. Loading and setting return false on refusal and describe the reason
 * in the caller's error string. The tables use new settings for each row, so no row depends on an
 * earlier one.
 */
#include <gtest/gtest.h>

#include "platform/core/GameSettings.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

TEST(GameSettings, BuiltInValuesAreTheShippedFileAndTheEngineStartsWithThem) {
    GameSettings shipped;
    std::string error;
    // A refused file would leave the built-in values in place and the comparisons below would then
    // pass without proving anything, so the test stops here on failure.
    ASSERT_TRUE(shipped.LoadFile(std::string(RACER_DATA_DIR) + "/settings.json", error)) << error;
    const GameSettings builtIn;
    // Going through the key list covers a newly added text or seconds key without a change here. A
    // new key type needs its own comparison in this loop.
    for (const SettingKey& k : GameSettings::Keys()) {
        if (k.type == SettingType::Text) {
            EXPECT_EQ(shipped.String(k.name), builtIn.String(k.name)) << k.name;
        }
        if (k.type == SettingType::Seconds) {
            EXPECT_EQ(shipped.Number(k.name), builtIn.Number(k.name)) << k.name;
        }
    }
    // Shipped empty: no run, test or CI job reaches for an outside address.
    EXPECT_EQ(builtIn.String(settings::kRemoteConfigUrl), "");
    EXPECT_EQ(builtIn.String(settings::kCaBundle), "");
    EXPECT_EQ(builtIn.Number(settings::kHttpConnectTimeoutSeconds), 10.0);
    EXPECT_EQ(builtIn.Number(settings::kHttpTimeoutSeconds), 20.0);
    EXPECT_FALSE(builtIn.String(settings::kAdmobDefaultAppId).empty());

    test::EngineFixture f;
    EXPECT_EQ(f.engine.GameSettings().Number(settings::kHttpTimeoutSeconds), 20.0);
    f.engine.MutableGameSettings().SetString(settings::kRemoteConfigUrl, "https://127.0.0.1:1/c.json");
    EXPECT_EQ(f.engine.GameSettings().String(settings::kRemoteConfigUrl), "https://127.0.0.1:1/c.json");
    // Storing an address in the settings does not create a client: both pointers are still null.
    EXPECT_EQ(f.engine.Http(), nullptr);
    EXPECT_EQ(f.engine.Browser(), nullptr);
}

TEST(GameSettings, AFileSetsTheKeysItNamesAndLeavesTheOthers) {
    GameSettings s;
    std::string error;
    ASSERT_TRUE(s.LoadJson(R"({"remoteConfigUrl": "https://127.0.0.1:8443/config.json", "httpTimeoutSeconds": 0.25})",
                           "test.json", error))
        << error;
    EXPECT_EQ(s.String(settings::kRemoteConfigUrl), "https://127.0.0.1:8443/config.json");
    EXPECT_EQ(s.Number(settings::kHttpTimeoutSeconds), 0.25);
    EXPECT_EQ(s.Number(settings::kHttpConnectTimeoutSeconds), 10.0);
    // A missing file counts as success and keeps the current values, not just the defaults: the
    // timeout stays at the 0.25 loaded above instead of going back to 20.
    EXPECT_TRUE(s.LoadFile("/nonexistent/settings.json", error)) << "a missing file keeps the built-in values";
    EXPECT_EQ(s.Number(settings::kHttpTimeoutSeconds), 0.25);
}

TEST(GameSettings, ABadFileChangesNothingAndNamesFileAndKey) {
    struct Case {
        const char* json;
        // Searched for inside the error text, so a row may give only the part of the message that
        // matters to it.
        const char* expected;
    };
    // Zero is refused like a negative number. 1e999 is too large for a double, and that row
    // expects only the file name in the error. In the "typo" row a valid key comes before the
    // unknown one, so the whole file must be checked before any value is stored.
    const Case cases[] = {
        {R"({"remoteConfigUrl": 1})", "t.json: setting remoteConfigUrl needs a value of type text"},
        {R"({"httpTimeoutSeconds": "20"})", "t.json: setting httpTimeoutSeconds needs a number of seconds above 0"},
        {R"({"httpTimeoutSeconds": 0})", "t.json: setting httpTimeoutSeconds needs a number of seconds above 0"},
        {R"({"httpConnectTimeoutSeconds": -2})", "httpConnectTimeoutSeconds needs a number of seconds above 0"},
        {R"({"httpTimeoutSeconds": 1e999})", "t.json:"},
        {R"({"caBundle": null})", "setting caBundle needs a value of type text"},
        {R"({"remoteConfigUrl": "x", "typo": ""})", "t.json: unknown setting \"typo\""},
        {R"(["remoteConfigUrl"])", "t.json: not a JSON object"},
        {R"({"remoteConfigUrl": )", "t.json: not a JSON object"},
        {"", "t.json: not a JSON object"},
    };
    for (const Case& c : cases) {
        GameSettings s;
        std::string error;
        EXPECT_FALSE(s.LoadJson(c.json, "t.json", error)) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " gave: " << error;
        EXPECT_EQ(s.String(settings::kRemoteConfigUrl), "") << "a refused file changed a value: " << c.json;
        EXPECT_EQ(s.Number(settings::kHttpTimeoutSeconds), 20.0) << c.json;
    }
}

TEST(GameSettings, CommandLineTextIsCheckedAgainstTheKeyType) {
    struct Case {
        const char* key;
        const char* text;
        bool ok;
    };
    // The whole text must be a number: "1e1" passes as 10, while "3s" fails on its last letter.
    // "nan" and "inf" are refused although common number parsers accept them. Empty text is a
    // valid value for a text key but not for seconds.
    const Case cases[] = {
        {"remoteConfigUrl", "https://127.0.0.1:9/config.json", true},
        {"remoteConfigUrl", "", true},
        {"caBundle", "/some/cert.pem", true},
        {"httpTimeoutSeconds", "0.2", true},
        {"httpTimeoutSeconds", "1e1", true},
        {"httpTimeoutSeconds", "0", false},
        {"httpTimeoutSeconds", "-1", false},
        {"httpTimeoutSeconds", "nan", false},
        {"httpTimeoutSeconds", "inf", false},
        {"httpTimeoutSeconds", "3s", false},
        {"httpTimeoutSeconds", "", false},
        {"HttpTimeoutSeconds", "3", false},  // keys are case-sensitive
        {"", "3", false},
    };
    for (const Case& c : cases) {
        GameSettings s;
        std::string error;
        EXPECT_EQ(s.SetFromText(c.key, c.text, error), c.ok) << c.key << "=" << c.text;
        // The error text is filled exactly when the value is refused.
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (!c.ok) {
            EXPECT_EQ(s.Number(settings::kHttpTimeoutSeconds), 20.0) << "a refused value was kept";
        }
    }
    GameSettings s;
    std::string error;
    ASSERT_TRUE(s.SetFromText("httpTimeoutSeconds", "0.2", error));
    // The table checks only that good text is accepted; this checks that the value is also stored.
    EXPECT_DOUBLE_EQ(s.Number(settings::kHttpTimeoutSeconds), 0.2);
}

}  // namespace
}  // namespace racer
