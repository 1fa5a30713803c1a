#pragma once
#include "engine/ui/Graphic.h"

#include <memory>

namespace engine {
class Texture;
}

namespace engine::ui {

/// Simple fills the rect; Filled shows the part `fillAmount` of it (a progress bar).
enum class ImageType { Simple = 0, Filled = 1 };
/// The axis a Filled image grows along.
enum class FillMethod { Horizontal = 0, Vertical = 1 };

/// A rectangle of colour, with an optional texture stretched over it. Owned by its object.
class Image final : public Graphic {
    GW_REFLECT(Image);
    Image();
    ~Image() override;

    /// Drawn over the rect, times `color`; none draws plain colour.
    std::shared_ptr<Texture> texture;
    /// "imageType" in scene files ("type" names the component there).
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Where a Filled image starts: 0 left or bottom, 1 right or top.
    int fillOrigin = 0;
    /// Shown part of a Filled image, 0 to 1.
    float fillAmount = 1.0f;
    /// Shrinks the drawn quad to the texture's aspect, centred in the rect.
    bool preserveAspect = false;

    void populate(detail::UiGeometry& out, const Canvas& root) override;
};

} // namespace engine::ui
