/*
 * Checks how parseRichText splits a UTF-8 string into runs of one colour, and how parseTagColor
 * reads a single hex value. Most of the work is a table: each row gives an input and the runs
 * expected under one base colour, and a parameterised test compares the number of runs and then
 * each run's text and colour. Two plain tests add the label's alpha and the rejected colour
 * values.
 */
#include "engine/ui/text/RichText.h"

#include "engine/ui/text/Utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace engine {

// Kept outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup when
// it prints a run.
void PrintTo(const TextRun& run, std::ostream* os) {
    *os << '"' << encodeUtf8(run.text) << "\" (" << run.color.r << ", " << run.color.g << ", " << run.color.b
        << ", " << run.color.a << ")";
}

namespace {

// No channel but alpha is 0 or 1, so text left in the base colour cannot pass for a tag's colour.
// The full alpha leaves the tags' own alpha unchanged in the table.
constexpr Color kBase{0.25f, 0.5f, 0.75f, 1.0f};

// Unpacks red, green, blue and alpha from the highest byte down: 0xff8800ff gives 1, 136/255, 0
// and 1.
Color rgba(std::uint32_t v) {
    return {static_cast<float>(v >> 24) / 255.0f, static_cast<float>((v >> 16) & 0xff) / 255.0f,
            static_cast<float>((v >> 8) & 0xff) / 255.0f, static_cast<float>(v & 0xff) / 255.0f};
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Case {
    const char* name;
    const char* input;
    std::vector<TextRun> expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RichTextCases : public testing::TestWithParam<Case> {};

TEST_P(RichTextCases, SplitsIntoColourRuns) {
    const Case& c = GetParam();
    const std::vector<TextRun> runs = parseRichText(std::string_view(c.input), kBase);
    // Fatal on purpose: the loop below indexes both lists by the same counter.
    ASSERT_EQ(runs.size(), c.expected.size()) << testing::PrintToString(runs);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(encodeUtf8(runs[i].text), encodeUtf8(c.expected[i].text));
        EXPECT_NEAR(runs[i].color.r, c.expected[i].color.r, 1e-6f);
        EXPECT_NEAR(runs[i].color.g, c.expected[i].color.g, 1e-6f);
        EXPECT_NEAR(runs[i].color.b, c.expected[i].color.b, 1e-6f);
        EXPECT_NEAR(runs[i].color.a, c.expected[i].color.a, 1e-6f);
    }
}

const Color kRed = rgba(0xff0000ff);
const Color kGreen = rgba(0x00ff00ff);

// Open colours behave as a stack. In the nested row red is opened, then green; the first close
// returns d to red and the second returns e to the base. Short forms double each digit, so F80 is
// FF8800 and F808 adds an alpha of 88. Neighbours of equal colour become one run, which is why
// dropped style tags leave a single run.
INSTANTIATE_TEST_SUITE_P(
    Tags, RichTextCases,
    testing::Values(
        Case{"plain", "no tags here", {{U"no tags here", kBase}}}, Case{"empty", "", {}},
        Case{"level_button", "Level <#E0C587>3</color>", {{U"Level ", kBase}, {U"3", rgba(0xE0C587ff)}}},
        Case{"nested",
             "a<#FF0000>b<color=#00FF00>c</color>d</color>e",
             {{U"a", kBase}, {U"b", kRed}, {U"c", kGreen}, {U"d", kRed}, {U"e", kBase}}},
        Case{"unclosed_runs_to_end", "a<#FF0000>bc", {{U"a", kBase}, {U"bc", kRed}}},
        Case{"close_with_nothing_open", "a</color>b", {{U"ab", kBase}}},
        Case{"extra_close", "<#FF0000>a</color></color>b", {{U"a", kRed}, {U"b", kBase}}},
        Case{"eight_digits", "<#00FF0080>x", {{U"x", rgba(0x00ff0080)}}},
        Case{"long_form_eight_digits", "<color=#FF000040>x</color>", {{U"x", rgba(0xff000040)}}},
        Case{"short_forms", "<#F80>a<#F808>b", {{U"a", rgba(0xff8800ff)}, {U"b", rgba(0xff880088)}}},
        Case{"lower_case_and_quotes",
             "<COLOR=\"#00ff00\">a</Color><#ff0000>b",
             {{U"a", kGreen}, {U"b", kRed}}},
        Case{"named", "<color=red>a</color><color=Yellow>b", {{U"a", kRed}, {U"b", rgba(0xffff00ff)}}},
        Case{"same_colour_merges", "<#FF0000>a</color><#FF0000>b", {{U"ab", kRed}}},
        Case{"style_tags_dropped",
             "<b>bold</b> <i>it</i> <size=20>big</size> <size=1.5px>px</size>",
             {{U"bold it big px", kBase}}},
        Case{"five_digits_literal", "<#FF000>x", {{U"<#FF000>x", kBase}}},
        Case{"bad_hex_literal", "<#GG0000>x", {{U"<#GG0000>x", kBase}}},
        Case{"bad_long_form_literal", "<color=#12345>x", {{U"<color=#12345>x", kBase}}},
        Case{"unknown_name_literal", "<color=chartreuse>x", {{U"<color=chartreuse>x", kBase}}},
        Case{"no_closing_bracket_literal", "a <#FF0000 b", {{U"a <#FF0000 b", kBase}}},
        Case{"unknown_tag_literal", "<u>x</u>", {{U"<u>x</u>", kBase}}},
        Case{"spaces_inside_literal", "<color = #FF0000>x", {{U"<color = #FF0000>x", kBase}}},
        Case{"bad_size_literal", "<size=big>x", {{U"<size=big>x", kBase}}},
        Case{"comparison_literal", "1 < 2 > 0", {{U"1 < 2 > 0", kBase}}},
        Case{"literal_then_tag", "<<#FF0000>x", {{U"<", kBase}, {U"x", kRed}}},
        Case{"utf8_inside",
             "caf\u00e9 <#00FF00>\u2192</color>",
             {{U"caf\u00e9 ", kBase}, {U"\u2192", kGreen}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RichText, TagAlphaFollowsTheLabelAlpha) {
    // A fading label fades its coloured words with it.
    const Color faded{1, 1, 1, 0.5f};
    const std::vector<TextRun> runs = parseRichText(std::string_view("a<#FF000080>b"), faded);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FLOAT_EQ(runs[0].color.a, 0.5f);
    // The tag's 0x80 is 128/255, about 0.502, and is multiplied by the label's 0.5 to give about
    // 0.251.
    EXPECT_FLOAT_EQ(runs[1].color.a, 0.5f * 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(runs[1].color.r, 1.0f);
    EXPECT_FLOAT_EQ(runs[1].color.g, 0.0f);
}

TEST(RichText, ParsesColourValues) {
    Color c;
    EXPECT_TRUE(parseTagColor(U"#102030", c));
    EXPECT_EQ(c, rgba(0x102030ff));
    // c already holds a parsed colour, so a failed parse that reset or partly wrote it would show.
    const Color untouched = c;
    // Digit counts of 0, 2, 5, 7 and 9 are refused, as are a missing # and a digit that is not
    // hexadecimal.
    for (const char32_t* bad :
         {U"", U"#", U"#12", U"#12345", U"#1234567", U"#123456789", U"102030", U"#12g"}) {
        EXPECT_FALSE(parseTagColor(bad, c)) << encodeUtf8(bad);
        EXPECT_EQ(c, untouched);
    }
}

} // namespace
} // namespace engine
