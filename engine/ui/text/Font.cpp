/*
 * Opens scalable fonts with FreeType and hands out one glyph atlas per pixel size. load() only
 * reads the bytes; fromMemory() opens the face and checks it, so both routes keep the same rules.
 * A font that reaches the caller has a scalable face with its Unicode map selected, and the
 * getters rely on this when they use the face without a test. Failures come back as a null font
 * with a message.
 */
#include "engine/ui/text/Font.h"

#include "engine/core/Assert.h"
#include "engine/ui/text/GlyphAtlas.h"
#include "engine/ui/text/detail/FontFace.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace engine {

namespace {

std::string describe(FT_Error error) {
    // Debian's FreeType may be built without error strings; the number still helps.
    const char* text = FT_Error_String(error);
    return text ? std::string(text) : "FreeType error " + std::to_string(error);
}

} // namespace

struct Font::Impl {
    // Declared before the atlases so that it outlives them: each atlas holds a size of this face.
    detail::FontFace face;
    std::map<int, std::unique_ptr<GlyphAtlas>> atlases;
};

Font::Font() : m_impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

FontLoadResult Font::load(const std::string& path) {
    // With an error code the lookup does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return {nullptr, "Font::load(): no font file at '" + path + "'"};
    std::vector<std::uint8_t> data;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return {nullptr, "Font::load(): cannot open font file '" + path + "'"};
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return {nullptr, "Font::load(): cannot read font file '" + path + "'"};
    } catch (const std::exception& e) {
        // The standard library reports some read failures by throwing; none may cross the engine's API.
        return {nullptr, "Font::load(): cannot read font file '" + path + "': " + e.what()};
    }
    return fromMemory(std::move(data), path);
}

FontLoadResult Font::fromMemory(std::vector<std::uint8_t> data, const std::string& name) {
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<Font> font(new Font());
    detail::FontFace& face = font->m_impl->face;
    face.name = name;
    // FreeType does not copy a memory face's bytes but reads them as long as the face is open.
    // They must stay in place, unchanged, next to it.
    face.data.assign(data.begin(), data.end());

    if (FT_Error error = FT_Init_FreeType(&face.library))
        return {nullptr, "Font::load(): cannot start FreeType for '" + name + "': " + describe(error)};
    if (face.data.empty()) return {nullptr, "Font::load(): '" + name + "' is empty, not a font"};
    // Index 0 opens the first face when the data holds a collection of several.
    if (FT_Error error = FT_New_Memory_Face(face.library, face.data.data(),
                                            static_cast<FT_Long>(face.data.size()), 0, &face.face)) {
        face.face = nullptr;
        return {nullptr, "Font::load(): '" + name + "' is not a font FreeType can read: " + describe(error)};
    }
    // Atlases are made at whatever pixel size a text asks for, which takes outlines; bitmap
    // strikes exist only in their own sizes.
    if (!FT_IS_SCALABLE(face.face))
        return {nullptr, "Font::load(): '" + name + "' holds only fixed-size bitmaps, not a scalable font"};
    // Unicode maps are the only ones the text module speaks; most faces select one on their own.
    if (FT_Select_Charmap(face.face, FT_ENCODING_UNICODE) != 0)
        return {nullptr, "Font::load(): '" + name + "' has no Unicode character map"};
    return {std::move(font), {}};
}

const std::string& Font::name() const {
    return m_impl->face.name;
}

std::string Font::familyName() const {
    const char* family = m_impl->face.face->family_name;
    // FreeType leaves the family name null when the face has none, and a string cannot be built
    // from null.
    return family ? family : "";
}

bool Font::hasKerning() const {
    return FT_HAS_KERNING(m_impl->face.face);
}

bool Font::hasGlyph(char32_t codepoint) const {
    // FreeType returns glyph index 0 for a code point the character map does not contain.
    return FT_Get_Char_Index(m_impl->face.face, static_cast<FT_ULong>(codepoint)) != 0;
}

GlyphAtlas& Font::atlas(int pixelSize) {
    GW_ASSERT(pixelSize >= 1 && pixelSize <= 1024, "Font::atlas(): pixel size must be 1 to 1024");
    // Holds the range even if the assert lets execution go on: 0 becomes 1 and 2000 becomes 1024.
    pixelSize = pixelSize < 1 ? 1 : (pixelSize > 1024 ? 1024 : pixelSize);
    // A size not seen before gets a null slot, filled just below. The map owns atlases through
    // pointers and no slot is erased here, so references returned earlier stay valid as sizes are
    // added.
    auto& slot = m_impl->atlases[pixelSize];
    if (!slot) slot.reset(new GlyphAtlas(m_impl->face, pixelSize));
    return *slot;
}

} // namespace engine
