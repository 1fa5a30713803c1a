#pragma once
#include <string>
#include <string_view>

namespace engine {

// Number text. Every function here writes "." as the decimal separator whatever the process locale,
// so the same value gives the same text on every phone and in every test.

/// The default text of a float: general format with at most 7 significant digits, no trailing zeros
/// and no trailing point ("5.25", "59.5", "5", "0.3333333"). The exponent form is used when the decimal
/// exponent is >= 7 or <= -5, with a sign and at least two digits ("1E+07", "1.5E+08", "1E-05").
/// Negative zero prints "0". NaN and infinities print "NaN", "Infinity" and "-Infinity".
std::string formatFloat(float value);

/// The shortest text that reads back as the same 32-bit float, for JSON records: 0.43f -> "0.43",
/// 1.0f -> "1", 1e7f -> "1e+07", -0.0f -> "-0" (the sign survives the round trip). Valid JSON for every
/// finite value; NaN and infinities print as in formatFloat (JSON has no such numbers).
std::string formatShortest(float value);

/// Reads a float written by formatShortest or formatFloat (or any general-format number: "-1.5",
/// "2e3", "inf"); the whole text must be the number, with no leading space, "+" or "0x". False, with
/// value untouched, for anything else or a value out of a float's range.
bool parseFloat(std::string_view text, float& value);

/// A value under a custom numeric pattern such as "0.0", "0.00", "0", "0." or "00".
/// The value is first cut to 7 significant digits (the precision of a float) and then rounded half
/// away from zero to the number of digit places after the point: "0.0" gives 5 -> "5.0", 5.25 -> "5.3";
/// "0.00" gives 1.005 -> "1.01"; "0." gives 2.5 -> "3" (a point with no digit after it is dropped).
/// Pattern characters: '0' a digit that is always written, '#' a digit written only when significant,
/// the first '.' the decimal point; text in '...' or "..." and a character after '\' are literal; any
/// other character is literal too. The group separator ',', percent and per-mille signs, exponents
/// ("E0", "e+0") and ';' sections are not supported (an assertion). An empty pattern is formatFloat. A
/// negative value that rounds to zero prints without a sign ("0.0"). NaN and infinities print as in
/// formatFloat, whatever the pattern.
std::string formatPattern(double value, std::string_view pattern);

/// Decimal text of an integer, with a leading "-" when negative.
std::string formatInt(long value);

} // namespace engine
