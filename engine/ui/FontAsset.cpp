/*
 * Wraps loaded fonts as shared assets and keeps one process-wide default for text that names none.
 * The default is loaded lazily through the main asset store; a bad path or font file comes back as
 * null with an error text.
 */
#include "engine/ui/FontAsset.h"

#include "engine/core/Log.h"
#include "engine/scene/AssetStore.h"
#include "engine/ui/text/Font.h"

namespace engine::ui {
namespace {
std::shared_ptr<FontAsset> s_default;
// Limits the log to one line. A failed load leaves s_default null, so later calls try again,
// silently.
bool s_warned = false;
} // namespace

FontAsset::FontAsset(std::shared_ptr<Font> font) : m_font(std::move(font)) {}
FontAsset::~FontAsset() = default;

std::shared_ptr<FontAsset> FontAsset::defaultFont() {
    if (s_default) return s_default;
    std::string error;
    s_default = AssetStore::main().load<FontAsset>(kDefaultPath, &error);
    if (!s_default && !s_warned) {
        s_warned = true;
        Log::error("interface text has no font: " + error);
    }
    return s_default;
}

// Null drops the default, and the next defaultFont() call loads kDefaultPath again.
void FontAsset::setDefaultFont(std::shared_ptr<FontAsset> font) {
    s_default = std::move(font);
}

std::shared_ptr<Asset> FontAsset::load(AssetStore& store, const std::string& path, std::string& error) {
    auto file = store.resolve(path);
    if (!file) {
        error = "not a path inside the assets folder";
        return nullptr;
    }
    FontLoadResult result = Font::load(file->string());
    if (!result.ok()) {
        error = result.error;
        return nullptr;
    }
    return std::make_shared<FontAsset>(result.font);
}

} // namespace engine::ui
