#pragma once
#include "engine/core/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A stretch of shown text in one colour.
struct TextRun {
    /// Code points to draw, tags removed.
    std::u32string text;
    /// Colour of every glyph of the run.
    Color color;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

/// Splits UTF-8 label text with colour markup into runs of one colour each, tags removed.
///
/// Colour tags (tag names and hex digits in either case):
///   `<#RRGGBB>` `<#RRGGBBAA>` `<#RGB>` `<#RGBA>`, `<color=#...>` with the same digit counts, optionally
///   in double quotes, and `<color=NAME>` for a few common names (red, green, blue, white, black, yellow,
///   cyan, magenta, grey, orange, ...). `</color>` returns to the colour before the last open tag.
/// Text outside every tag has `baseColor`. A tag's own alpha is multiplied by the base alpha, so fading a
/// label fades its coloured words too. A tag left open colours the rest of the text; `</color>` with no
/// tag open is dropped. `<b>` `</b>` `<i>` `</i>` `<size=N>` `</size>` are recognised and dropped: the
/// text shows in the label's regular face and size. Anything else in angle brackets (an unknown tag,
/// a bad colour, a `<` with no `>`) prints literally. Adjacent runs of one colour are merged; no run is
/// empty.
std::vector<TextRun> parseRichText(std::string_view utf8, Color baseColor);

/// The same runs for code points already decoded.
std::vector<TextRun> parseRichText(std::u32string_view text, Color baseColor);

/// Parses a colour value as the tags take it: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a known name.
/// Returns false, leaving `out` alone, for anything else.
bool parseTagColor(std::u32string_view value, Color& out);

} // namespace engine
