#pragma once
#include <string>
#include <string_view>

namespace engine {

/// The replacement character that stands for each byte of malformed UTF-8.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// Decodes UTF-8 into code points. Malformed input (a stray continuation byte, a truncated or overlong
/// sequence, a surrogate, a value past U+10FFFF) becomes one U+FFFD per offending byte, so text never
/// disappears silently.
std::u32string decodeUtf8(std::string_view text);

/// Encodes code points as UTF-8; a surrogate or a value past U+10FFFF is written as U+FFFD.
std::string encodeUtf8(std::u32string_view text);

} // namespace engine
