#pragma once
#include "engine/scene/Asset.h"

#include <memory>
#include <string>

namespace engine {
class AssetStore;
class Font;
} // namespace engine

namespace engine::ui {

/// A font as a shared asset, so that text components can name one by path in scene files
/// ("fonts/DejaVuSans.ttf"). Holds the loaded FreeType font and its glyph atlases.
class FontAsset final : public Asset {
public:
    /// The font the game ships, below the assets folder.
    static constexpr const char* kDefaultPath = "fonts/DejaVuSans.ttf";

    explicit FontAsset(std::shared_ptr<Font> font);
    ~FontAsset() override;

    Font& font() const { return *m_font; }
    const std::shared_ptr<Font>& sharedFont() const { return m_font; }

    /// The font of text that names none: set by setDefaultFont, else kDefaultPath from the main asset
    /// store (loaded once and kept for the run). Null, with one error line, when it cannot be loaded.
    static std::shared_ptr<FontAsset> defaultFont();
    static void setDefaultFont(std::shared_ptr<FontAsset> font);

    /// The asset store's loader for fonts (registered by registerUiTypes).
    static std::shared_ptr<Asset> load(AssetStore& store, const std::string& path, std::string& error);

private:
    std::shared_ptr<Font> m_font;
};

} // namespace engine::ui
