#pragma once
// Number text through the C library, for toolchains whose <charconv> has no floating-point overloads
// (the web build's). Each function gives exactly the text of the <charconv> call it stands for, so a
// record saved on one platform is byte-identical on every other; they are built everywhere so that the
// native tests can hold them to <charconv>.
#include <string>
#include <string_view>

namespace engine::detail {

/// std::to_chars(first, last, value): the shortest text that reads back as the same float, in fixed or
/// scientific form, whichever is shorter (fixed on a tie). Finite values only.
std::string printfShortest(float value);

/// std::to_chars(first, last, value, std::chars_format::general, precision). Finite values only.
std::string printfGeneral(float value, int precision);

/// std::to_chars(first, last, value, std::chars_format::scientific, precision). Finite values only.
std::string printfScientific(double value, int precision);

/// std::from_chars(first, last, value) over the whole text: true when all of it is a number in the
/// general format ("-1.5", "2e3", "inf", "nan"; no leading space, "+" or "0x") that fits a float.
bool strtofWhole(std::string_view text, float& value);

} // namespace engine::detail
