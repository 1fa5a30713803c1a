/*
 * Draws a rectangle, textured or plain, as a single quad. The local rect is first shrunk to the
 * texture's shape if asked, then cut to the fill amount together with its texture coordinates, and
 * last taken to world space. The order matters: the fill is a share of the fitted picture, not of
 * the whole rect.
 */
#include "engine/ui/Image.h"

#include "engine/render/Texture.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/UiGeometry.h"

namespace engine::ui {

GW_DEFINE_TYPE(Image)
void Image::reflect(TypeBuilder<Image>& b) {
    b.base<Graphic>()
        .field("texture", &Image::texture)
        .field("imageType", &Image::imageType)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillAmount", &Image::fillAmount)
        .range(0, 1)
        .field("preserveAspect", &Image::preserveAspect);
}

Image::Image() = default;
Image::~Image() = default;

void Image::populate(detail::UiGeometry& out, const Canvas&) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Vector2 uv0(0, 0), uv1(1, 1);
    // The size checks keep the divisions below away from zero.
    if (preserveAspect && texture && texture->width() > 0 && texture->height() > 0 && r.width > 0 &&
        r.height > 0) {
        const float aspect = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
        // Taken before the size changes, so the fitted rect stays centred: a square texture in a
        // 200x100 rect becomes 100x100 with 50 free on either side.
        const Vector2 c = r.center();
        if (r.width / r.height > aspect)
            r.width = r.height * aspect;
        else
            r.height = r.width / aspect;
        r.x = c.x - r.width * 0.5f;
        r.y = c.y - r.height * 0.5f;
    }
    if (imageType == ImageType::Filled) {
        const float amount = math::clamp01(fillAmount);
        if (amount <= 0) return;
        const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        Vector2 min = r.min(), max = r.max();
        // Rect and texture coordinates are cut by the same share, so the picture is cropped, not
        // squeezed. At amount 0.25 over 0 to 100, origin 1 keeps 75 to 100 with coordinates from
        // 0.75; other origins keep 0 to 25 with coordinates up to 0.25.
        if (fillOrigin == 1) {
            min[axis] = max[axis] - (max[axis] - min[axis]) * amount;
            uv0[axis] = 1 - amount;
        } else {
            max[axis] = min[axis] + (max[axis] - min[axis]) * amount;
            uv1[axis] = amount;
        }
        r = Rect::fromMinMax(min, max);
    }
    const Matrix4& m = transform().localToWorldMatrix();
    // The corners run around the rect from its minimum corner, first along y; changing the order
    // would mismatch them with the texture coordinates.
    const Vector3 corners[4] = {
        Vector3(m * Vector4(r.xMin(), r.yMin(), 0, 1)), Vector3(m * Vector4(r.xMin(), r.yMax(), 0, 1)),
        Vector3(m * Vector4(r.xMax(), r.yMax(), 0, 1)), Vector3(m * Vector4(r.xMax(), r.yMin(), 0, 1))};
    detail::UiTextureKey key;
    key.texture = texture;
    out.addQuad(corners, uv0, uv1, drawColor(), key);
}

} // namespace engine::ui
