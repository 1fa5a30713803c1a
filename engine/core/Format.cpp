/*
 * Turns numbers into text and back without consulting the locale. The plain float functions pass
 * finite values to small wrappers, which have one version for <charconv> and one for the C
 * library. formatPattern() works on decimal digits instead: parsePattern() splits the pattern into
 * tokens, toDecimal() cuts the value to seven digits, roundDigits() rounds again to the places the
 * pattern offers, and a last pass over the tokens writes the digits out. Integer and fraction
 * digits are split only after that rounding, because a carry can add an integer digit.
 */
#include "engine/core/Format.h"

#include "engine/core/Assert.h"
#include "engine/core/detail/PrintfNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace engine {
namespace {

// Shared by formatFloat() and toDecimal(), so plain and patterned text start from the same
// precision.
constexpr int kFloatDigits = 7;

// Toolchains without floating-point <charconv> (the web build's) take the C library path, which gives
// the same text.
#if defined(__cpp_lib_to_chars)
std::string shortestText(float value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}
std::string generalText(float value, int precision) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    return std::string(buf, res.ptr);
}
std::string scientificText(double value, int precision) {
    // 30 decimals need at most 37 characters for a non-negative double: one digit, the point, 30
    // digits and an exponent such as "e+308".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
    return std::string(buf, res.ptr);
}
#else
std::string shortestText(float value) {
    return detail::printfShortest(value);
}
std::string generalText(float value, int precision) {
    return detail::printfGeneral(value, precision);
}
std::string scientificText(double value, int precision) {
    return detail::printfScientific(value, precision);
}
#endif

// std::to_chars never looks at the locale, unlike printf and iostreams.
std::string nonFinite(double value) {
    // NaN must be tested first: it compares false with 0 and would otherwise print as "Infinity".
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

// A decimal number: digits without leading or trailing zeros, value = 0.digits x 10^scale.
struct Decimal {
    // 5.25 is held as "525" with scale 1, and 0.05 as "5" with scale -1. Zero is an empty string
    // with scale 0.
    std::string digits;
    int scale = 0;
    bool negative = false;
};

// Rounds d to `keep` significant digits, half away from zero (the sign is not involved: magnitude only).
void roundDigits(Decimal& d, int keep) {
    // A negative count means that even the first digit lies below half of the last place kept:
    // 0.04 under "0" has scale -1, so it becomes zero.
    if (keep < 0) {
        d.digits.clear();
    } else if (keep < static_cast<int>(d.digits.size())) {
        // With keep 0 this looks at the first digit: 0.5 under "0" is cut to nothing, then the
        // carry below makes it "1" with scale 1.
        const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
        d.digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
                d.digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++d.digits[static_cast<size_t>(i)];
            } else {
                // All the kept digits were nines: 9.99 kept to two digits goes from "99" to "00",
                // then "100" with scale 2, which is 10 once the zeros are stripped.
                d.digits.insert(d.digits.begin(), '1');
                ++d.scale;
            }
        }
    }
    // Restores the rule that digits never end in zeros, which formatPattern() relies on to tell
    // whether any fraction is left.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) d.scale = 0;
}

// The value cut to a float's 7 significant digits. Thirty digits of the exact binary value are far more
// than a near-half case needs, so the cut rounds as if it saw the exact value.
Decimal toDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    const std::string scientific = scientificText(std::fabs(value), 30);
    const std::string_view text(scientific);
    const size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    // Scientific text has one digit before the point while Decimal has none, hence the 1:
    // "5.25...e+00" gives scale 1.
    d.scale = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
    // This first cut hides binary noise: the double nearest 1.005 lies just below it, but becomes
    // "1005" here, so "0.00" then gives 1.01.
    roundDigits(d, kFloatDigits);
    return d;
}

enum class TokenKind { Literal, Digit, ZeroDigit, Point };

struct Token {
    TokenKind kind;
    std::string text; // literal text only
};

// Returns the tokens in pattern order. An unsupported character asserts and, if the handler
// returns, ends the parse with the tokens read so far.
std::vector<Token> parsePattern(std::string_view pattern) {
    std::vector<Token> tokens;
    auto literal = [&](std::string_view text) {
        // Neighbouring literal characters share one token, so a multi-byte UTF-8 character copied
        // byte by byte stays whole.
        if (tokens.empty() || tokens.back().kind != TokenKind::Literal)
            tokens.push_back({TokenKind::Literal, {}});
        tokens.back().text += text;
    };
    bool seenPoint = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        switch (c) {
        case '0':
            tokens.push_back({TokenKind::ZeroDigit, {}});
            break;
        case '#':
            tokens.push_back({TokenKind::Digit, {}});
            break;
        case '.':
            // Only the first point is the decimal point; later ones are dropped.
            if (!seenPoint) tokens.push_back({TokenKind::Point, {}});
            seenPoint = true;
            break;
        case '\\':
            // A lone backslash at the end of the pattern is dropped.
            if (i + 1 < pattern.size()) literal(pattern.substr(++i, 1));
            break;
        case '\'':
        case '"': {
            // The text ends at the same kind of quote that opened it, and a backslash inside is
            // ordinary text. Without a closing quote, the rest of the pattern is literal.
            const size_t end = pattern.find(c, i + 1);
            literal(
                pattern.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
            i = end == std::string_view::npos ? pattern.size() : end;
            break;
        }
        case ',':
        case '%':
        case ';':
            GW_ASSERT(false, "formatPattern(): group separators, percent and sections are not supported");
            return tokens;
        case 'E':
        case 'e':
            // Only an E followed by 0, + or - reads as an exponent; in a word such as "metres" it
            // is plain text.
            if (i + 1 < pattern.size() &&
                (pattern[i + 1] == '0' || pattern[i + 1] == '+' || pattern[i + 1] == '-')) {
                GW_ASSERT(false, "formatPattern(): exponent patterns are not supported");
                return tokens;
            }
            literal(pattern.substr(i, 1));
            break;
        default:
            // The per-mille sign (UTF-8 E2 80 B0) scales like percent in other formatters; refuse it too.
            if (pattern.substr(i, 3) == "\xE2\x80\xB0") {
                GW_ASSERT(false, "formatPattern(): the per-mille sign is not supported");
                return tokens;
            }
            literal(pattern.substr(i, 1));
        }
    }
    return tokens;
}

} // namespace

std::string formatFloat(float value) {
    if (!std::isfinite(value)) return nonFinite(value);
    // Handled apart because the general format would keep the sign and give "-0".
    if (value == 0.0f) return "0"; // negative zero too
    std::string text = generalText(value, kFloatDigits);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

std::string formatShortest(float value) {
    if (!std::isfinite(value)) return nonFinite(value);
    return shortestText(value);
}

bool parseFloat(std::string_view text, float& value) {
#if defined(__cpp_lib_to_chars)
    float parsed = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Parsing may stop early and still succeed, as with "1.5x", so the end pointer must be checked
    // too. The result sits in a local until then, which leaves value untouched on failure.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    value = parsed;
    return true;
#else
    return detail::strtofWhole(text, value);
#endif
}

// Example: 5.25 under "0.0" is "525" with scale 1; keeping 1 + 1 digits rounds it to "53", which
// splits into "5" and "3" and prints "5.3".
std::string formatPattern(double value, std::string_view pattern) {
    if (!std::isfinite(value)) return nonFinite(value);
    if (pattern.empty()) return formatFloat(static_cast<float>(value));
    const std::vector<Token> tokens = parsePattern(pattern);

    // Placeholders before the point take the integer part, those after it the fraction.
    int intPlaces = 0, fracPlaces = 0, firstIntZero = -1, lastFracZero = -1;
    bool afterPoint = false;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Point) afterPoint = true;
        if (t.kind != TokenKind::Digit && t.kind != TokenKind::ZeroDigit) continue;
        const bool zero = t.kind == TokenKind::ZeroDigit;
        if (afterPoint) {
            // Fraction places up to the last '0' are always written: in "0.0#" that is place 0, so
            // 5 gives "5.0".
            if (zero) lastFracZero = fracPlaces;
            ++fracPlaces;
        } else {
            // Integer places from the first '0' on are always written: "#00" gives "05" for 5.
            if (zero && firstIntZero < 0) firstIntZero = intPlaces;
            ++intPlaces;
        }
    }

    Decimal d = toDecimal(value);
    // scale counts the digits before the point (negative for leading fraction zeros), so adding
    // the fraction places gives the significant digits to keep.
    roundDigits(d, d.scale + fracPlaces);
    std::string intDigits, fracDigits;
    if (d.scale > 0) {
        intDigits = d.digits.substr(0, static_cast<size_t>(d.scale));
        // Puts back the integer zeros that Decimal strips: "1" with scale 3 becomes "100".
        intDigits.resize(static_cast<size_t>(d.scale), '0');
        if (d.digits.size() > intDigits.size()) fracDigits = d.digits.substr(intDigits.size());
    } else if (!d.digits.empty()) {
        // A scale of -1 means one zero after the point, so 0.05 gives the fraction "05".
        fracDigits = std::string(static_cast<size_t>(-d.scale), '0') + d.digits;
    }

    std::string out;
    // The sign comes before any leading literal: -5 under "x0" gives "-x5". No digits left means
    // the value rounded to zero, which takes no sign.
    if (d.negative && !d.digits.empty()) out += '-';
    const int intCount = static_cast<int>(intDigits.size());
    int intIndex = 0, fracIndex = 0;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case TokenKind::Literal:
            out += t.text;
            break;
        case TokenKind::Point:
            if (intPlaces == 0) out += intDigits; // ".00" still shows the whole part
            if (!fracDigits.empty() || lastFracZero >= 0) out += '.';
            break;
        case TokenKind::Digit:
        case TokenKind::ZeroDigit:
            // The first intPlaces placeholders are the integer ones, so a count is enough to tell
            // the two sides apart.
            if (intIndex < intPlaces) {
                // Digits beyond the placeholders all go where the first placeholder stands.
                if (intIndex == 0 && intCount > intPlaces)
                    out += intDigits.substr(0, static_cast<size_t>(intCount - intPlaces));
                // Lines the digits up on the right; a negative index means the number is shorter
                // than the pattern. For 1235 under "0", the lines above write "123" and this index
                // is 3, the final '5'.
                const int digit = intCount - (intPlaces - intIndex);
                if (digit >= 0)
                    out += intDigits[static_cast<size_t>(digit)];
                else if (firstIntZero >= 0 && intIndex >= firstIntZero)
                    out += '0';
                ++intIndex;
            } else {
                // Fraction digits line up on the left; once they run out, only places up to the
                // last '0' are filled.
                if (fracIndex < static_cast<int>(fracDigits.size()))
                    out += fracDigits[static_cast<size_t>(fracIndex)];
                else if (fracIndex <= lastFracZero)
                    out += '0';
                ++fracIndex;
            }
            break;
        }
    }
    return out;
}

std::string formatInt(long value) {
    return std::to_string(value);
}

} // namespace engine
