/*
 * Checks the quick JSON reader against nlohmann's parser, which is the reference for values,
 * number types and error wording. ParseJsonQuickly may refuse a text, but what it accepts has to
 * equal Json::parse, and ParseJsonObject has to give nlohmann's result or message for an object
 * text either way. Typed turns a value into a string that also shows its number types, so trees
 * are compared as strings. The shipped data files come first, then hand-picked values, then texts
 * the quick reader must refuse.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scene/JsonFields.h"
#include "platform/scene/JsonText.h"

namespace racer {
namespace {

using Json = nlohmann::json;

// dump() tells the number types apart (1, 1.0) where == does not.
std::string Typed(const Json& j) {
    std::string out = j.dump();
    // ...and says which whole numbers are signed, which dump() alone does not.
    std::vector<const Json*> todo{&j};
    // The marks follow the order in which the stack is popped, last child first: a parsed [1, -2]
    // gives "[1,-2] i u". Equal trees are walked alike, so their marks line up.
    while (!todo.empty()) {
        const Json* v = todo.back();
        todo.pop_back();
        if (v->is_number_unsigned()) out += " u";
        // nlohmann counts unsigned numbers as integers too; without the second test a parsed 1
        // would be marked both u and i.
        if (v->is_number_integer() && !v->is_number_unsigned()) out += " i";
        if (v->is_structured())
            for (const Json& child : *v) todo.push_back(&child);
    }
    return out;
}

TEST(JsonText, ReadsEveryShippedDataFileAsNlohmannDoes) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RACER_DATA_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::string text;
        ASSERT_TRUE(ReadTextFile(entry.path().string(), text));
        Json quick;
        ASSERT_TRUE(ParseJsonQuickly(text, quick)) << entry.path() << " is left to the slow reader";
        EXPECT_EQ(Typed(quick), Typed(Json::parse(text))) << entry.path();
        ++files;
    }
    // A data directory with no JSON in it would pass the loop without one check, so at least 11
    // files are required.
    EXPECT_GT(files, 10);
}

TEST(JsonText, ValuesAndNumberTypesMatchNlohmann) {
    const char* cases[] = {
        R"({})",
        R"([])",
        R"( { "a" : [ 1 , -2 , 3.5 , -0 , -0.0 , 0 , 1e3 , 1E-2 , 2.5e+1 ] } )",
        R"({"big": 18446744073709551615, "bigger": 18446744073709551616, "low": -9223372036854775808,)"
        R"( "lower": -9223372036854775809})",
        R"({"pi": 3.141592653589793238462643383279, "tiny": 4.9e-324, "near max": 1.7976931348623157e308})",
        R"({"rounds to zero": 1e-400})",
        R"({"s": "a\"b\\c\/d\be\ff\ng\rh\ti", "": "", "del": "\u007f"})",
        "{\"t\": true, \"f\": false, \"n\": null, \"x\": [[[]], {}, [{}]]}",
        R"({"twice": 1, "twice": [2]})",
        "\t\r\n [1]\n",
        R"("just a string")",
        R"(12)",
    };
    for (const char* text : cases) {
        const Json expected = Json::parse(text);
        Json quick;
        // Whatever the quick reader takes must be what nlohmann reads; what it leaves, the
        // object reader still reads as nlohmann does.
        if (ParseJsonQuickly(text, quick)) {
            EXPECT_EQ(Typed(quick), Typed(expected)) << text;
        }
        if (expected.is_object()) {
            std::string error;
            const auto object = ParseJsonObject(text, error);
            ASSERT_TRUE(object.has_value()) << text << ": " << error;
            EXPECT_EQ(Typed(*object), Typed(expected)) << text;
        }
    }
    // The plain forms our files use are taken, not left to the slow reader.
    Json quick;
    // The indexes count array elements: the two adjacent literals of the "big" case join into one,
    // so 8 is the repeated key. A case inserted before them shifts all three.
    EXPECT_TRUE(ParseJsonQuickly(cases[2], quick));
    EXPECT_TRUE(ParseJsonQuickly(cases[3], quick));
    EXPECT_TRUE(ParseJsonQuickly(cases[8], quick));
}

TEST(JsonText, WhatItLeavesIsAnsweredAndWordedByNlohmann) {
    // Built from the limit itself, so the nesting stays too deep for the quick reader when the
    // constant changes.
    const std::string deep = std::string(kQuickJsonMaxDepth + 5, '[') + std::string(kQuickJsonMaxDepth + 5, ']');
    const std::vector<std::string> left = {
        "{\"e\": \"\\u00e9\"}",         // \u escapes
        "{\"e\": \"\xc3\xa9\"}",        // UTF-8
        "\xef\xbb\xbf{\"bom\": 1}",     // a byte order mark
        "{\"d\": " + deep + "}",        // deeper than the quick reader goes
    };
    for (const std::string& text : left) {
        Json quick;
        EXPECT_FALSE(ParseJsonQuickly(text, quick)) << text;
        std::string error;
        const auto object = ParseJsonObject(text, error);
        ASSERT_TRUE(object.has_value()) << text << ": " << error;
        EXPECT_EQ(Typed(*object), Typed(Json::parse(text))) << text;
    }

    const char* malformed[] = {
        "", "{", "{\"a\" 1}", "{\"a\": 1,}", "[1 2]", "{\"a\": 01}", "{\"a\": 1.}", "{\"a\": .5}", "{\"a\": -}",
        "{\"a\": 1e}", "{\"a\": tru}", "{\"a\": nul}", "{\"a\": \"x}", "{\"a\": \"\t\"}", "{\"a\": \"\\x\"}",
        "{} {}", "{\"a\": 1e400}", "{\"a\": 1} // note", "{'a': 1}", "{\"a\": NaN}", "{\"a\": +1}",
    };
    for (const char* text : malformed) {
        Json quick;
        EXPECT_FALSE(ParseJsonQuickly(text, quick)) << text;
        std::string error;
        EXPECT_FALSE(ParseJsonObject(text, error).has_value()) << text;
        std::string expected;
        // The base exception is caught because nlohmann reports 1e400 as out of range and not as a
        // parse error; either wording must come back from ParseJsonObject after the same prefix.
        try {
            const Json unexpected = Json::parse(text);
            ADD_FAILURE() << text << " read as " << unexpected.dump();
        } catch (const Json::exception& e) {
            expected = std::string("malformed JSON: ") + e.what();
        }
        EXPECT_EQ(error, expected) << text;
    }
}

}  // namespace
}  // namespace racer
