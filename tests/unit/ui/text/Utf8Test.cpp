/*
 * Checks UTF-8 decoding against a table of well-formed and malformed byte strings, then encoding
 * by a round trip, by exact bytes and by a lone surrogate. Results are compared as whole strings,
 * and a failed table case prints its decoded code points.
 */
#include "engine/ui/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Writes each code point as a decimal number and a space, so U+00E9 prints as "233 ".
std::string hex(const std::u32string& s) {
    std::string out;
    for (char32_t c : s)
        out += std::to_string(static_cast<unsigned>(c)) + " ";
    return out;
}

struct Case {
    std::string bytes;
    std::u32string expected;
};

TEST(Utf8, DecodesWellFormedAndReplacesMalformedBytes) {
    constexpr char32_t R = kReplacementCharacter;
    // Each byte of a malformed sequence gives its own replacement character: the three bytes of an
    // encoded surrogate give three, not one.
    const Case cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9", U"\u00E9"},                                // é, two bytes
        {"\xE2\x86\x92", U"\u2192"},                            // →, three bytes
        {"\xF0\x9F\x98\x80", U"\U0001F600"},                    // four bytes
        {"a\xE2\x86", std::u32string(U"a") + R + R},            // truncated at the end
        {"\xE2\x86z", std::u32string() + R + R + U"z"},         // truncated before ASCII
        {"\x80x", std::u32string() + R + U"x"},                 // stray continuation byte
        {"\xC0\xAF", std::u32string() + R + R},                 // overlong '/'
        {"\xED\xA0\x80", std::u32string() + R + R + R},         // a surrogate
        {"\xF4\x90\x80\x80", std::u32string() + R + R + R + R}, // past U+10FFFF
        {"\xFF", std::u32string() + R},
        {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeUtf8(c.bytes), c.expected) << hex(decodeUtf8(c.bytes));
}

TEST(Utf8, EncodingRoundTrips) {
    // Takes code points on both sides of each change in encoded length: 7F/80, 7FF/800 and
    // FFFF/10000.
    const std::u32string text =
        U"Level \u00E9\u2192\U0001F600 \u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF";
    EXPECT_EQ(decodeUtf8(encodeUtf8(text)), text);
    EXPECT_EQ(encodeUtf8(U"\u00E9\u2192"), "\xC3\xA9\xE2\x86\x92");
    // A surrogate has no UTF-8 form, so the replacement character's bytes come out.
    EXPECT_EQ(encodeUtf8(std::u32string(1, static_cast<char32_t>(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
} // namespace engine
