/*
 * Feeds small markup strings to ParseRichText, StripRichText and ParseColorValue and compares the
 * results with hand-written values. Most parsing rules live in one table, where a markup string is
 * paired with the runs it must split into, and a single parameterised test walks that table.
 * Separate tests cover what a table row cannot show: very deep nesting, reuse of the output
 * vector, and runs that point into the caller's string.
 */
#include "platform/render/RichText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace racer {
namespace {

// Four different channel values, none of them a tag colour used below, so a run that wrongly fell
// back to the base, or wrongly left it, shows up in the comparison.
const glm::vec4 kBase(0.2f, 0.4f, 0.6f, 1.0f);

// Owns its text, unlike a parsed run, whose text points into the markup it came from.
struct ExpectedRun {
    std::string text;
    glm::vec4 color;
};

struct ParseCase {
    const char* name;
    std::string markup;
    std::vector<ExpectedRun> runs;
};

// Maps 0..255 channels to 0..1, so Rgb(255, 136, 0) is about (1, 0.533, 0, 1). Alpha is opaque
// unless given.
glm::vec4 Rgb(int r, int g, int b, int a = 255) { return glm::vec4(r, g, b, a) / 255.0f; }

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ParseCase.
// Failures then print the case name instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, SplitsIntoColouredRuns) {
    const ParseCase& c = GetParam();
    const std::vector<RichTextRun> runs = ParseRichText(c.markup, kBase);
    // Stops here on a wrong count, since the loop would otherwise index past the end of the
    // shorter list.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.markup;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(std::string(runs[i].text), c.runs[i].text) << c.markup << " run " << i;
        for (int k = 0; k < 4; ++k) {
            // The tolerance is below one 8-bit step (1/255 is about 0.0039), so a channel that is
            // off by one still fails.
            EXPECT_NEAR(runs[i].color[k], c.runs[i].color[k], 1e-3f) << c.markup << " run " << i << " channel " << k;
        }
    }
}

// A recognised tag ends a run even when the colour stays the same, so "a</color>b" gives two base
// runs, not one. Empty stretches give no run. Short hex doubles each digit: F80 becomes FF 88 00,
// which is 255, 136, 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParse,
    ::testing::Values(
        ParseCase{"plain", "3/8", {{"3/8", kBase}}},
        ParseCase{"empty", "", {}},
        // The position label as the HUD writes it.
        ParseCase{"position label", "<color=#FFD900>Pos:</color> 3/8", {{"Pos:", Rgb(255, 217, 0)}, {" 3/8", kBase}}},
        ParseCase{"lower-case hex and tag name", "<COLOR=#ffd900>a</Color>", {{"a", Rgb(255, 217, 0)}}},
        ParseCase{"alpha in hex", "<color=#FF000080>a</color>", {{"a", Rgb(255, 0, 0, 128)}}},
        ParseCase{"short hex", "<color=#F80>a</color>", {{"a", Rgb(255, 136, 0)}}},
        ParseCase{"short hex with alpha", "<color=#F808>a</color>", {{"a", Rgb(255, 136, 0, 136)}}},
        ParseCase{"named colour", "<color=red>a</color>b", {{"a", Rgb(255, 0, 0)}, {"b", kBase}}},
        ParseCase{"quoted value", "<color=\"#00FF00\">a</color>", {{"a", Rgb(0, 255, 0)}}},
        ParseCase{"nested colours return to the outer one",
                  "x<color=red>a<color=blue>b</color>c</color>d",
                  {{"x", kBase}, {"a", Rgb(255, 0, 0)}, {"b", Rgb(0, 0, 255)}, {"c", Rgb(255, 0, 0)}, {"d", kBase}}},
        ParseCase{"unclosed colour lasts to the end", "a<color=#00FF00>b c", {{"a", kBase}, {"b c", Rgb(0, 255, 0)}}},
        ParseCase{"stray close is dropped", "a</color>b", {{"a", kBase}, {"b", kBase}}},
        ParseCase{"unreadable colour keeps the current one and still pairs",
                  "<color=red>a<color=#GGHHII>b</color>c</color>d",
                  {{"a", Rgb(255, 0, 0)}, {"b", Rgb(255, 0, 0)}, {"c", Rgb(255, 0, 0)}, {"d", kBase}}},
        ParseCase{"other tags are stripped", "<b>bold</b> <size=30>big</size><i>!</i>",
                  {{"bold", kBase}, {" ", kBase}, {"big", kBase}, {"!", kBase}}},
        ParseCase{"less-than that is no tag stays text", "a < b <3 <> c", {{"a < b <3 <> c", kBase}}},
        ParseCase{"unterminated tag stays text", "a <color=red b", {{"a <color=red b", kBase}}},
        ParseCase{"a tag cannot contain another opening", "<color=<b>x", {{"<color=", kBase}, {"x", kBase}}},
        ParseCase{"tag only", "<color=red></color>", {}},
        ParseCase{"utf-8 passes through", "<color=red>¡Ñ!</color>", {{"¡Ñ!", Rgb(255, 0, 0)}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) {
        // Test names may hold only letters, digits and underscores, so the rest is replaced. Two
        // case names must not differ only in punctuation, or they would collide. The unsigned char
        // cast matters because isalnum is undefined for negative values.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(RichText, DeepNestingKeepsPairingPastTheStoredDepth) {
    // Deeper than the parser stores: the innermost colours collapse, but every close still
    // pops one level, so the text after all closes is the base colour again.
    std::string markup;
    for (int i = 0; i < 40; ++i) markup += "<color=red>";
    markup += "in";
    for (int i = 0; i < 40; ++i) markup += "</color>";
    markup += "out";
    const std::vector<RichTextRun> runs = ParseRichText(markup, kBase);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].color, Rgb(255, 0, 0));
    EXPECT_EQ(std::string(runs[1].text), "out");
    EXPECT_EQ(runs[1].color, kBase);
}

TEST(RichText, ReusedVectorIsClearedAndRunsPointIntoTheSource) {
    // The first call leaves two runs, "first" and " second", so a parser that appended would end
    // with three.
    std::vector<RichTextRun> runs;
    ParseRichText("<color=red>first</color> second", kBase, runs);
    // Named rather than passed as a temporary, because the run is read after the call and needs
    // its source alive.
    const std::string markup = "only";
    ParseRichText(markup, kBase, runs);
    ASSERT_EQ(runs.size(), 1u);
    // Compares addresses, not characters: a copied "only" would fail.
    EXPECT_EQ(runs[0].text.data(), markup.data());
}

TEST(RichText, StripKeepsOnlyVisibleText) {
    EXPECT_EQ(StripRichText("<color=#FFD900>Pos:</color> 3/8"), "Pos: 3/8");
    EXPECT_EQ(StripRichText("<b>a</b> < b"), "a < b");
}

TEST(RichText, ColourValues) {
    struct Case {
        const char* value;
        bool readable;
        glm::vec4 color;
    };
    // Blanks around the value and a matching pair of quotes are accepted, and names ignore case.
    // Hex needs its # sign, and five or seven digits are refused. The colour of an unreadable row
    // is not looked at.
    const Case cases[] = {
        {"#000000", true, Rgb(0, 0, 0)},      {"#FFFFFF", true, Rgb(255, 255, 255)},
        {"  #fff ", true, Rgb(255, 255, 255)}, {"'yellow'", true, Rgb(255, 255, 0)},
        {"Grey", true, Rgb(128, 128, 128)},   {"clear", true, Rgb(0, 0, 0, 0)},
        {"#12345", false, {}},                {"#1234567", false, {}},
        {"#", false, {}},                     {"", false, {}},
        {"notacolour", false, {}},            {"FFD900", false, {}},
        {"\"red", false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<glm::vec4> parsed = ParseColorValue(c.value);
        ASSERT_EQ(parsed.has_value(), c.readable) << "'" << c.value << "'";
        if (parsed) {
            for (int k = 0; k < 4; ++k) EXPECT_NEAR((*parsed)[k], c.color[k], 1e-3f) << c.value;
        }
    }
}

}  // namespace
}  // namespace racer
