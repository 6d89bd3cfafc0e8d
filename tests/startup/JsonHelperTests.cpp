/*
 * Pins down how JsonHelper cuts objects out of a text by key and by matching braces. A table hands
 * the same text and key to all three operations and compares copies of the results, and a further
 * test checks that the results point into the caller's text. The key matchers are held against
 * std::regex on small inputs, where both have to report the same positions. Very long and deeply
 * nested texts go to the helper alone, since the regular expression library would recurse too
 * deeply on them.
 */
#include "startup/JsonHelper.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace racer {
namespace {

using Texts = std::optional<std::vector<std::string>>;

// Makes strings that own their characters, for comparison with the table. A missing result stays
// nullopt and does not become an empty list, so the two cannot be confused.
Texts Copy(const std::optional<std::vector<std::string_view>>& views) {
    if (!views) return std::nullopt;
    return std::vector<std::string>(views->begin(), views->end());
}
std::optional<std::string> Copy(const std::optional<std::string_view>& view) {
    if (!view) return std::nullopt;
    return std::string(*view);
}

// One text and key with the result expected from each operation; nullopt means that the operation
// has to report nothing.
struct ExtractCase {
    const char* name;
    std::string text;
    std::string handle;
    std::optional<std::string> object;  // GetJsonObject
    Texts objects;                      // GetJsonObjects
    Texts array;                        // GetJsonObjectArray
};

const std::vector<ExtractCase>& Cases() {
    // Braces inside strings count too: in {"s": "}", "t": 1} the depth falls to 0 at the quoted
    // brace, so the object ends there. GetJsonObjects lists its finds in the order of their keys,
    // nested ones included, and a single unclosed object voids its whole result, while
    // GetJsonObject still returns a complete first one. An array counts only if an object follows
    // its bracket, which is why [] and ["a", {"b": 1}] give nothing.
    static const std::vector<ExtractCase> cases = {
        {"handle absent", R"({"Other": {"a": 1}, "List": [{"b": 2}]})", "Ads", std::nullopt, std::nullopt, std::nullopt},
        {"spaces and line breaks around the colon", "{\"Ads\" \n\t:\r\n {\"k\": \"v\"}}", "Ads",
         R"({"k": "v"})", Texts{{R"({"k": "v"})"}}, std::nullopt},
        {"array of objects is not an object", R"({"Ads": [{"k": 1}, {"k": 2}]})", "Ads", std::nullopt, std::nullopt,
         Texts{{R"({"k": 1})", R"({"k": 2})"}}},
        {"empty array", R"({"AdGroup": []})", "AdGroup", std::nullopt, std::nullopt, std::nullopt},
        {"array of strings", R"({"AdGroup": ["a", {"b": 1}]})", "AdGroup", std::nullopt, std::nullopt, std::nullopt},
        {"nested objects returned whole", R"({"Ads": {"a": {"b": {}}, "c": 1}, "z": 2})", "Ads",
         R"({"a": {"b": {}}, "c": 1})", Texts{{R"({"a": {"b": {}}, "c": 1})"}}, std::nullopt},
        {"lone closing brace in a string ends early", R"({"Ads": {"s": "}", "t": 1}})", "Ads", R"({"s": "})",
         Texts{{R"({"s": "})"}}, std::nullopt},
        {"lone opening brace in a string runs on", R"({"Ads": {"s": "{"}, "x": {}})", "Ads",
         R"({"s": "{"}, "x": {}})", Texts{{R"({"s": "{"}, "x": {}})"}}, std::nullopt},
        {"empty object", R"({"Ads":{}})", "Ads", "{}", Texts{{"{}"}}, std::nullopt},
        {"three elements over commas and line breaks", "{\"AdGroup\": [\n  {\"a\": 1},\n  {\"b\": {\"c\": 2}},\r\n{}\n]}",
         "AdGroup", std::nullopt, std::nullopt, Texts{{R"({"a": 1})", R"({"b": {"c": 2}})", "{}"}}},
        {"nested key of the same name after the outer", R"({"Ads": {"x": 1, "Ads": {"y": 2}}, "Ads": {"z": 3}})",
         "Ads", R"({"x": 1, "Ads": {"y": 2}})",
         Texts{{R"({"x": 1, "Ads": {"y": 2}})", R"({"y": 2})", R"({"z": 3})"}}, std::nullopt},
        {"other characters between elements are passed over", R"(["AdGroup":[{"a":1} x , "s" {"b":2}] , {"c":3}])",
         "AdGroup", std::nullopt, std::nullopt, Texts{{R"({"a":1})", R"({"b":2})"}}},
        {"case matters", R"({"ads": {"a": 1}})", "Ads", std::nullopt, std::nullopt, std::nullopt},
        {"first array counts", R"({"L": [{"a": 1}], "L": [{"b": 2}]})", "L", std::nullopt, std::nullopt,
         Texts{{R"({"a": 1})"}}},
        {"unterminated object", R"({"Ads": {"a": {"b": 1})", "Ads", std::nullopt, std::nullopt, std::nullopt},
        {"unterminated inner object after a whole one", R"({"Ads": {"a": 1}, "Ads": {"b": 2)", "Ads",
         R"({"a": 1})", std::nullopt, std::nullopt},
        {"unterminated array", R"({"AdGroup": [{"a": 1}, {"b": 2})", "AdGroup", std::nullopt, std::nullopt,
         std::nullopt},
        {"unterminated array element", R"({"AdGroup": [{"a": 1}, {"b": 2)", "AdGroup", std::nullopt, std::nullopt,
         std::nullopt},
        {"text ends right after the brace", R"("Ads":{)", "Ads", std::nullopt, std::nullopt, std::nullopt},
        {"text ends inside the key", R"({"Ads" :)", "Ads", std::nullopt, std::nullopt, std::nullopt},
    };
    return cases;
}

TEST(JsonHelper, EdgeCasesOfTheThreeOperations) {
    for (const ExtractCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Copy(JsonHelper::GetJsonObject(c.text, c.handle)), c.object);
        EXPECT_EQ(Copy(JsonHelper::GetJsonObjects(c.text, c.handle)), c.objects);
        EXPECT_EQ(Copy(JsonHelper::GetJsonObjectArray(c.text, c.handle)), c.array);
    }
}

TEST(JsonHelper, ResultsAreViewsIntoTheText) {
    // The text is a named variable because the views point into it and would dangle once a
    // temporary was gone.
    const std::string text = R"({"AdGroup": [{"a": 1}, {"Ads": {"b": 2}}]})";
    const auto array = JsonHelper::GetJsonObjectArray(text, "AdGroup");
    ASSERT_TRUE(array);
    for (std::string_view element : *array) {
        EXPECT_GE(element.data(), text.data());
        // Equality is allowed because a view's end lies one past its last character, which can be
        // the end of the text.
        EXPECT_LE(element.data() + element.size(), text.data() + text.size());
    }
}

// The search the matcher stands in for, as a regular expression would run it (small inputs
// only: the library's matcher recurses once per character).
std::vector<std::pair<std::size_t, std::size_t>> RegexMatches(const std::string& text, const std::string& pattern) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    // The handle goes into the pattern unescaped, so handles used here must not contain characters
    // with a special meaning in regular expressions.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.emplace_back(static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->position() + it->length()));
    return out;
}

template <typename FindFn>
std::vector<std::pair<std::size_t, std::size_t>> OwnMatches(const std::string& text, const std::string& handle, FindFn find) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    // The search resumes at the end of the last match, as sregex_iterator does, so both lists line
    // up. A match takes in at least the key's quotes, so the loop moves forward each time.
    for (auto m = find(text, handle, 0); m; m = find(text, handle, m->end)) out.emplace_back(m->begin, m->end);
    return out;
}

TEST(JsonKeyMatcher, FindsWhatTheRegularExpressionsFind) {
    // In "Ads""Ads":{ the first key has no colon after it, so the one object match runs from 5 to
    // 12. The last text puts bytes above 0x7F where whitespace may stand, and both sides have to
    // agree on them.
    const std::vector<std::string> texts = {
        "",
        "\"Ads\"",
        "\"Ads\":{",
        "\"Ads\" :\t{ }",
        "\"Ads\"\n:\n\n{\"Ads\":{}}",
        "\"Ads\"\v:\f{\r}",
        "\"Ads\": [{",
        "\"Ads\":[ \n {",
        "\"Ads\":[ \n x{",
        "\"Ads\": []",
        "\"Ads\"\"Ads\":{",
        "\"\"Ads\":{",
        "\"Ad\":{\"Ads\"::{\"Ads\":{",
        "x\"Ads\" : {\"Ads\"  : [ {\"Ads\":{\"Ads\":[{",
        "\"ADS\":{\"ads\":{",
        "\"Ads \":{\" Ads\":{",
        "\"Ads\":\n[\n{}, {\"Ads\": [{}]}]",
        "\"AdGroup\":[{\"Ads\":{}}]",
        "\"Ads\":{\"Ads\":{\"Ads\":{",
        "\"Ads\"\xa0:{\"Ads\":\xc2\xa0{",
    };
    // The empty handle looks for two quotes in a row. Two of the texts contain them, but without a
    // colon next, so nothing may match there.
    for (const std::string& handle : {std::string("Ads"), std::string("AdGroup"), std::string("")}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE("handle \"" + handle + "\" text \"" + text + "\"");
            EXPECT_EQ(OwnMatches(text, handle, json_key::FindObjectKey),
                      RegexMatches(text, "\"" + handle + "\"\\s*:\\s*\\{"));
            // The array pattern takes in the first element's opening brace as well, so neither
            // "Ads": [] nor "Ads":[ x{ is a match.
            EXPECT_EQ(OwnMatches(text, handle, json_key::FindArrayKey),
                      RegexMatches(text, "\"" + handle + "\"\\s*:\\s*\\[\\s*\\{"));
        }
    }
}

// A broken or hostile document of the largest size the client accepts must neither crash nor
// take long; these used to overflow the stack of a regular-expression search.
TEST(JsonHelper, LongRunsOfWhitespaceAndDeepNestingAreHandled) {
    const std::string spaces = "\"Ads\"" + std::string(300000, ' ') + ":" + std::string(300000, '\n') + "{}";
    EXPECT_EQ(Copy(JsonHelper::GetJsonObject(spaces, "Ads")), std::optional<std::string>("{}"));
    // Without a colon the whitespace has to be crossed to the end of the text before the key can
    // be given up.
    const std::string noColon = "\"Ads\"" + std::string(600000, ' ');
    EXPECT_FALSE(JsonHelper::GetJsonObjects(noColon, "Ads"));

    std::string nested;
    const int depth = 50000;
    for (int i = 0; i < depth; ++i) nested += "\"Ads\":{";
    // Keeps the text as it is before the closing braces are added, for the last check below.
    const std::string open = nested;
    nested += std::string(depth, '}');
    // The result stays as views here: the 50000 objects lie inside one another, and copying them
    // all would take about 10 GB.
    const auto all = JsonHelper::GetJsonObjects(nested, "Ads");
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), static_cast<std::size_t>(depth));
    // Each level adds 7 opening characters and 1 closing brace, 400000 in all. The outermost
    // object starts at its brace, after the 6 characters of "Ads":, which leaves 399994.
    EXPECT_EQ(all->front().size(), nested.size() - 6);
    EXPECT_EQ(all->back(), "{}");
    EXPECT_FALSE(JsonHelper::GetJsonObjects(open, "Ads"));  // none of them closes
}

}  // namespace
}  // namespace racer
