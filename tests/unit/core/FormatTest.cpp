/*
 * Checks number formatting against tables of expected text and, over large sets of generated
 * values, against the standard library's own conversions. The first half pins the public
 * formatters: seven-digit general text, shortest round-trip text, and pattern text with its
 * rounding, literals and rejected characters. The second half runs the C library implementations
 * next to charconv and takes charconv's output as the reference. The random generators use fixed
 * seeds, so a failing value comes up again on the next run. The locale test changes process-wide
 * state and puts it back before it checks its results.
 */
#include "engine/core/Format.h"
#include "engine/core/detail/PrintfNumbers.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <stdexcept>
#include <vector>

using namespace engine;

namespace {

struct FloatCase {
    float value;
    const char* text;
};

// The notation switches on the size of the number: 0.0001 and 9999999 stay plain, while 1e-5 and
// 1e7 take an E with a sign and at least two exponent digits. What lies past the seventh digit is
// rounded, so 2/3 ends in 7, and trailing zeros go. Zero loses its sign here, unlike in
// formatShortest().
TEST(FormatFloat, SevenSignificantDigitsGeneralFormat) {
    const FloatCase cases[] = {
        {5.25f, "5.25"},
        {59.5f, "59.5"},
        {std::fmod(65.0f, 60.0f), "5"},
        {1.0f / 3.0f, "0.3333333"},
        {2.0f / 3.0f, "0.6666667"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {0.43f, "0.43"},
        {100.0f, "100"},
        {9999999.0f, "9999999"},
        {0.0001f, "0.0001"},
        {1e7f, "1E+07"},
        {1.5e8f, "1.5E+08"},
        {123456789.0f, "1.234568E+08"},
        {1e-5f, "1E-05"},
        {-0.000012345f, "-1.2345E-05"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(formatFloat(c.value), c.text) << "value " << c.value;
}

TEST(FormatShortest, KnownTexts) {
    const FloatCase cases[] = {
        {0.43f, "0.43"},
        {1.0f, "1"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {16777216.0f, "16777216"},
        {1e7f, "1e+07"},
        {-0.0f, "-0"},
        {-12.365378f, "-12.365378"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(formatShortest(c.value), c.text) << "value " << c.value;
}

TEST(FormatShortest, ReadsBackAsTheSameFloatDirectlyAndThroughADouble) {
    // JSON readers parse numbers as doubles and narrow them; the text must survive that path too.
    std::mt19937 rng(1234);
    for (int i = 0; i < 200000; ++i) {
        // Random bits reach subnormals, huge values and both signs, where random numbers from a
        // range would hardly hit the tiny ones. The patterns that turn out as NaN or infinity are
        // skipped, as they have no digits to read back.
        const uint32_t bits = rng();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = formatShortest(value);
        float direct = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), direct);
        ASSERT_EQ(res.ptr, text.data() + text.size()) << text;
        // This path rounds twice, to double and then to float, which could land on a neighbouring
        // float if the text lay too close to the midpoint between two.
        const float viaDouble = static_cast<float>(std::strtod(text.c_str(), nullptr));
        // Bits are compared rather than values, because 0 == -0 would hide a lost sign.
        uint32_t directBits, viaDoubleBits;
        std::memcpy(&directBits, &direct, sizeof direct);
        std::memcpy(&viaDoubleBits, &viaDouble, sizeof viaDouble);
        ASSERT_EQ(directBits, bits) << text;
        ASSERT_EQ(viaDoubleBits, bits) << text;
    }
}

struct PatternCase {
    double value;
    const char* pattern;
    const char* text;
};

TEST(FormatPattern, CutsToSevenDigitsThenRoundsHalfAwayFromZero) {
    const PatternCase cases[] = {
        {5, "0.0", "5.0"},
        {5.25, "0.0", "5.3"},
        {0.05, "0.0", "0.1"},
        {0.05f, "0.0", "0.1"},
        {1.005, "0.00", "1.01"},   // the double is 1.00499999999999989...
        {1.005f, "0.00", "1.01"},  // the float is 1.00499999523...
        {0.125, "0.00", "0.13"},   // an exact half
        {-0.125, "0.00", "-0.13"}, // away from zero, not up
        {0.95f, "0.0", "1.0"},     // the carry reaches the units
        {5.5, "0.", "6"},
        {2.5, "0.", "3"},
        {5.25, "0.", "5"},
        {-2.5, "0", "-3"},
        {5, "00", "05"},
        {123, "00", "123"},
        {1234567.89, "0.0", "1234568.0"}, // only seven digits survive the cut
        {9999999.5, "0", "10000000"},
        {1e20, "0", "100000000000000000000"},
        {1e-10, "0.00", "0.00"},
        {-0.01, "0.0", "0.0"}, // no sign on a zero result
        {-0.06, "0.0", "-0.1"},
        {0, "0.0", "0.0"},
        {12.3456, "0.000", "12.346"},
        {0.001234, "0.00000", "0.00123"},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(formatPattern(c.value, c.pattern), c.text) << c.value << " as \"" << c.pattern << '"';
}

// A # drops out where it would print a leading or trailing zero, so 0 under a lone # gives empty
// text. Digits fill the places around literals from the right: 1234 in 0-00 puts 34 after the dash
// and 12 before it. NaN and infinity ignore the pattern, and an empty pattern falls back to the
// general form.
TEST(FormatPattern, OptionalDigitsAndLiteralText) {
    const PatternCase cases[] = {
        {0.5, "#.##", ".5"},
        {0, "#", ""},
        {0, "#0", "0"},
        {1.5, "0.##", "1.5"},
        {2, "0.##", "2"},
        {2.004, "0.0#", "2.0"},
        {5.25, ".00", "5.25"},
        {12.345, "Time: 0.0s", "Time: 12.3s"},
        {-12.345, "Time: 0.0s", "-Time: 12.3s"}, // the sign leads the whole text
        {5, "'#'0", "#5"},
        {5, "\"0.0\" 0", "0.0 5"},
        {5, "\\#0", "#5"},
        {1234, "0-00", "12-34"},
        {7, "Level 0", "Level 7"},
        {3.5, "0.0.0", "3.50"}, // a second point is dropped, its digits stay
        {std::numeric_limits<double>::quiet_NaN(), "0.0", "NaN"},
        {-std::numeric_limits<double>::infinity(), "0.0", "-Infinity"},
        {59.5, "", "59.5"},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(formatPattern(c.value, c.pattern), c.text) << c.value << " as \"" << c.pattern << '"';
}

// Swallows the exception so that control returns to EXPECT_NONFATAL_FAILURE, which then inspects
// the failure recorded before the throw.
void formatUnsupported(const char* pattern) {
    try {
        formatPattern(1234.5, pattern);
    } catch (const std::runtime_error&) {
        // The test main turns the assertion into a failure plus this exception.
    }
}

// The macro passes if the call records exactly one non-fatal failure whose message contains the
// given text, so rewording those assertion messages breaks this test.
TEST(FormatPattern, UnsupportedPatternCharactersAssert) {
    EXPECT_NONFATAL_FAILURE(formatUnsupported("#,##0"), "formatPattern(): group separators");
    EXPECT_NONFATAL_FAILURE(formatUnsupported("0%"), "formatPattern(): group separators");
    EXPECT_NONFATAL_FAILURE(formatUnsupported("0;(0)"), "formatPattern(): group separators");
    EXPECT_NONFATAL_FAILURE(formatUnsupported("0.0E+0"), "formatPattern(): exponent");
    EXPECT_NONFATAL_FAILURE(formatUnsupported("0\xE2\x80\xB0"), "formatPattern(): the per-mille sign");
}

// A numpunct that writes ',' for the point, as several phone languages do.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(Format, IgnoresTheProcessLocale) {
    // The new locale takes ownership of the facet, so the bare new needs no delete.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const std::string a = formatFloat(5.25f), b = formatShortest(0.43f), c = formatPattern(5.25, "0.0");
    // Restored before the checks, so that neither a failure message nor a later test runs under
    // the comma locale.
    std::locale::global(previous);
    EXPECT_EQ(a, "5.25");
    EXPECT_EQ(b, "0.43");
    EXPECT_EQ(c, "5.3");
}

TEST(FormatInt, Decimal) {
    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-42), "-42");
}

} // namespace

// The C library path stands in for floating-point <charconv> where a toolchain lacks it (the web build):
// its text must be <charconv>'s to the byte, or a record saved there would differ from one saved here.
namespace {

// to_chars writes no terminating zero, so the string is built from the start of the buffer up to
// the returned end pointer.
std::string charconvShortest(float v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::vector<float> awkwardFloats() {
    std::vector<float> values = {0.0f,  -0.0f, 0.43f,      1.0f,  1e7f,          123456789.0f,    0.1f,
                                 1e-5f, 1e-4f, 9999999.0f, 1e16f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f,
                                 2.5f,  0.3f};
    // -149 is the exponent of the smallest subnormal, 127 that of the largest finite power of two.
    for (int e = -149; e <= 127; ++e)
        values.push_back(std::ldexp(1.0f, e)); // powers of two: a narrow interval below
    // 1e-45 still rounds to the smallest subnormal rather than to zero, and 1e39 would already
    // overflow.
    for (int e = -45; e <= 38; ++e)
        values.push_back(std::strtof(("1e" + std::to_string(e)).c_str(), nullptr));
    std::mt19937 rng(1234);
    for (int i = 0; i < 400000; ++i) {
        const uint32_t bits = rng();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (int i = 0; i < 100000; ++i) // short decimals, as a player's settings hold
        values.push_back(static_cast<float>(rng() % 100000) / std::pow(10.0f, static_cast<float>(rng() % 6)));
    return values;
}

} // namespace

TEST(PrintfNumbers, ShortestMatchesCharconv) {
    int mismatches = 0;
    for (float v : awkwardFloats()) {
        const std::string expected = charconvShortest(v);
        const std::string got = engine::detail::printfShortest(v);
        // The short circuit counts mismatches alone, and the messages stop after ten so that a
        // broken formatter does not flood the log; the check after the loop still shows the full
        // total.
        if (got != expected && ++mismatches <= 10)
            ADD_FAILURE() << "bits of " << expected << ": printf path gave " << got;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PrintfNumbers, GeneralAndScientificMatchCharconv) {
    const std::vector<float> values = awkwardFloats();
    int mismatches = 0;
    for (size_t i = 0; i < values.size(); i += 7) {
        const float v = values[i];
        for (int precision : {1, 6, 7, 9}) {
            char buf[64];
            const std::string expected(
                buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision).ptr);
            if (engine::detail::printfGeneral(v, precision) != expected && ++mismatches <= 10)
                ADD_FAILURE() << expected << " at precision " << precision;
        }
        char buf[96];
        // Scaling in double brings in bits below float precision, so the 30 decimals are tried on
        // values with longer expansions than a float has.
        const double d = static_cast<double>(v) * 1.0000001;
        const std::string expected(
            buf, std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 30).ptr);
        if (engine::detail::printfScientific(d, 30) != expected && ++mismatches <= 10)
            ADD_FAILURE() << expected << " in scientific form";
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PrintfNumbers, WholeTextParseMatchesCharconv) {
    const char* texts[] = {
        "0.43", "-1.5",     "1",     "1e+07", "2E3",  "-0",           "0",   ".5",    "5.",    "inf", "-inf",
        "nan",  "infinity", "1e-40", "1e-50", "1e39", "3.4028235e38", "",    "-",     "+1",    " 1",  "1 ",
        "0x10", "1.5f",     "1,5",   "abc",   "1e",   "e5",           "--1", "0.1.2", "00012", "1e+", "NaN"};
    for (const char* text : texts) {
        const std::string_view s(text);
        float expected = 42.0f;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), expected);
        // Accepted means no error and nothing left over: 1.5f parses as 1.5 but stops at the f,
        // and 1e39 overflows, so both count as refused.
        const bool expectedOk = res.ec == std::errc() && res.ptr == s.data() + s.size();
        float got = 42.0f;
        const bool ok = engine::detail::strtofWhole(s, got);
        EXPECT_EQ(ok, expectedOk) << '"' << text << '"';
        if (ok && expectedOk) {
            // NaN is unequal to itself, so it is matched by kind and kept out of the value
            // comparison.
            EXPECT_EQ(std::isnan(got), std::isnan(expected)) << text;
            if (!std::isnan(got)) {
                EXPECT_EQ(got, expected) << text;
            }
        }
        float viaEngine = 42.0f;
        EXPECT_EQ(parseFloat(s, viaEngine), expectedOk) << text;
    }
}
