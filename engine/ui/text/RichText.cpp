/*
 * Turns label text with colour markup into runs of one colour. A single pass looks for '<', finds
 * the matching '>' within a short distance and has the text between them classified as opening a
 * colour, closing one, being dropped, or not being a tag. Open colours live on a stack whose top
 * colours the text that follows, with the base colour beneath it. Text is copied out only when a
 * tag is accepted or the input ends, so rejected brackets stay in the literal text around them.
 */
#include "engine/ui/text/RichText.h"

#include "engine/ui/text/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace engine {

namespace {

// A tag longer than this is not one we know; stopping early keeps a stray '<' in long text cheap.
constexpr std::size_t kMaxTagLength = 32;

// Colours are packed as 0xRRGGBBAA, the layout fromRgba() unpacks.
struct NamedColor {
    std::u32string_view name;
    std::uint32_t rgba;
};

// The array size must match the number of entries: a leftover slot would have an empty name, which
// an empty value such as `<color=>` would match.
constexpr std::array<NamedColor, 23> kNamedColors{{
    {U"aqua", 0x00ffffff},    {U"black", 0x000000ff},    {U"blue", 0x0000ffff},      {U"brown", 0xa52a2aff},
    {U"cyan", 0x00ffffff},    {U"darkblue", 0x0000a0ff}, {U"fuchsia", 0xff00ffff},   {U"green", 0x008000ff},
    {U"grey", 0x808080ff},    {U"gray", 0x808080ff},     {U"lightblue", 0xadd8e6ff}, {U"lime", 0x00ff00ff},
    {U"magenta", 0xff00ffff}, {U"maroon", 0x800000ff},   {U"navy", 0x000080ff},      {U"olive", 0x808000ff},
    {U"orange", 0xffa500ff},  {U"purple", 0x800080ff},   {U"red", 0xff0000ff},       {U"silver", 0xc0c0c0ff},
    {U"teal", 0x008080ff},    {U"white", 0xffffffff},    {U"yellow", 0xffff00ff},
}};

// Folds ASCII letters only, which is enough for tag names, colour names and hex digits.
char32_t lower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
}

bool equalsIgnoreCase(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool startsWithIgnoreCase(std::u32string_view text, std::u32string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

int hexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    c = lower(c);
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    return -1;
}

Color fromRgba(std::uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xff) / 255.0f,
            static_cast<float>((rgba >> 16) & 0xff) / 255.0f, static_cast<float>((rgba >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgba & 0xff) / 255.0f};
}

// Accepts "12", "1.5px", "80%" and ".5"; refuses an empty value, a lone "." and "-3". The "px"
// suffix must be lower case.
bool isSizeValue(std::u32string_view value) {
    // A number, optionally with a fraction, optionally followed by "px" or "%".
    if (value.ends_with(U"px"))
        value.remove_suffix(2);
    else if (value.ends_with(U"%"))
        value.remove_suffix(1);
    bool digits = false;
    bool point = false;
    for (char32_t c : value) {
        if (c >= U'0' && c <= U'9')
            digits = true;
        else if (c == U'.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// Ignored still removes the tag from the shown text. Text that is no tag at all is reported by
// parseTag() as an empty optional instead.
enum class TagKind { Push, Pop, Ignored };

struct Tag {
    TagKind kind = TagKind::Ignored;
    Color color;
};

// Takes the text between the angle brackets, without them. An empty result makes the caller print
// the brackets literally.
std::optional<Tag> parseTag(std::u32string_view body) {
    if (!body.empty() && body[0] == U'#') {
        Color c;
        if (!parseTagColor(body, c)) return std::nullopt;
        return Tag{TagKind::Push, c};
    }
    if (startsWithIgnoreCase(body, U"color=")) {
        std::u32string_view value = body.substr(6);
        // Quotes are stripped only as a pair; a lone one stays in the value and makes the colour
        // fail to parse.
        if (value.size() >= 2 && value.front() == U'"' && value.back() == U'"')
            value = value.substr(1, value.size() - 2);
        Color c;
        if (!parseTagColor(value, c)) return std::nullopt;
        return Tag{TagKind::Push, c};
    }
    if (equalsIgnoreCase(body, U"/color")) return Tag{TagKind::Pop, {}};
    for (std::u32string_view plain : {U"b", U"/b", U"i", U"/i", U"/size"})
        if (equalsIgnoreCase(body, plain)) return Tag{};
    if (startsWithIgnoreCase(body, U"size=") && isSizeValue(body.substr(5))) return Tag{};
    return std::nullopt;
}

} // namespace

bool parseTagColor(std::u32string_view value, Color& out) {
    if (!value.empty() && value[0] == U'#') {
        const std::u32string_view digits = value.substr(1);
        const std::size_t n = digits.size();
        if (n != 3 && n != 4 && n != 6 && n != 8) return false;
        std::uint32_t rgba = 0;
        // Traced for #F80: 0xFF, 0xFF88, 0xFF8800, then the opaque alpha below gives 0xFF8800FF.
        // At most eight digits are shifted in, so 32 bits are enough.
        for (char32_t c : digits) {
            const int d = hexDigit(c);
            if (d < 0) return false;
            rgba = (rgba << 4) | static_cast<std::uint32_t>(d);
            // Short forms repeat each digit: #F80 is #FF8800.
            if (n <= 4) rgba = (rgba << 4) | static_cast<std::uint32_t>(d);
        }
        if (n == 3 || n == 6) rgba = (rgba << 8) | 0xff;
        out = fromRgba(rgba);
        return true;
    }
    for (const NamedColor& named : kNamedColors) {
        if (equalsIgnoreCase(value, named.name)) {
            out = fromRgba(named.rgba);
            return true;
        }
    }
    return false;
}

std::vector<TextRun> parseRichText(std::string_view utf8, Color baseColor) {
    // The decoded string lives until this call returns, which suffices because the runs hold
    // copies of their text.
    return parseRichText(std::u32string_view(decodeUtf8(utf8)), baseColor);
}

std::vector<TextRun> parseRichText(std::u32string_view text, Color baseColor) {
    std::vector<TextRun> runs;
    std::vector<Color> stack;
    auto current = [&] { return stack.empty() ? baseColor : stack.back(); };
    auto append = [&](std::u32string_view chars) {
        if (chars.empty()) return;
        const Color color = current();
        // Joining equal colours means dropped tags do not split text: `a<b>b</b>c` gives the
        // single run "abc".
        if (runs.empty() || runs.back().color != color) runs.push_back({{}, color});
        runs.back().text.append(chars);
    };

    // Start of the text that has been scanned but not yet appended to a run.
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != U'<') {
            ++i;
            continue;
        }
        // Lets the '>' be at most i + 33, which allows a tag body of 32 characters.
        const std::size_t limit = std::min(text.size(), i + 2 + kMaxTagLength);
        std::size_t close = i + 1;
        // Stopping at another '<' keeps a stray one from swallowing a real tag, as in "a < b
        // <#F00>c".
        while (close < limit && text[close] != U'>' && text[close] != U'<')
            ++close;
        std::optional<Tag> tag;
        if (close < limit && text[close] == U'>') tag = parseTag(text.substr(i + 1, close - i - 1));
        if (!tag) {
            ++i; // not a tag: the '<' is shown, and scanning goes on right after it
            continue;
        }
        // Flushed before the stack changes, so this text keeps the colour that was in force ahead
        // of the tag.
        append(text.substr(literalStart, i - literalStart));
        if (tag->kind == TagKind::Push) {
            Color c = tag->color;
            // Scaled by the base alpha and not by the enclosing tag's, so nesting does not fade
            // text further: alpha 0.8 on a base of 0.5 gives 0.4 at any depth.
            c.a *= baseColor.a;
            stack.push_back(c);
        } else if (tag->kind == TagKind::Pop && !stack.empty()) {
            stack.pop_back();
        }
        i = close + 1;
        literalStart = i;
    }
    append(text.substr(literalStart));
    return runs;
}

} // namespace engine
