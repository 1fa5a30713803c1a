/*
 * Works out how a portal's nested views are textured, posed and cropped, keeping no state beyond
 * what callers pass by reference. planViews drives the geometry: at each level it tests the
 * partner's facing with seesFront, narrows the shown rectangle with projectedRect and intersect,
 * then moves the eye with throughPair, and the next level starts from that eye. pixelRect and
 * obliqueNearPlane turn a planned level into a pixel crop and a clip plane. The resolution must be
 * raised and clamped before makeViewTextures, which then applies only the screen limit.
 */
#include "game/portals/PortalView.h"

#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace game::portal_view {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

Vector2 raisedResolution(Vector2 resolution) {
    return {std::max(resolution.x, 1.0f), std::max(resolution.y, 1.0f)};
}

ViewTextureFormat viewTextureFormat(Vector2 resolution, DepthQualityEnum quality) {
    return {engine::math::roundToInt(resolution.x), engine::math::roundToInt(resolution.y),
            quality == DepthQualityEnum::Fast ? 16 : 24};
}

bool clampResolution(ProjectionClass& projection, const ViewTextureLimit& limit) {
    const auto most = static_cast<float>(limit.deviceMax > 0 ? limit.deviceMax : kAssumedDeviceMax);
    Vector2& r = projection.Resolution;
    if (r.x <= most && r.y <= most) return false;
    r = {std::min(r.x, most), std::min(r.y, most)};
    return true;
}

ViewTextureFormat limitedFormat(const ProjectionClass& projection, const ViewTextureLimit& limit) {
    ViewTextureFormat f = viewTextureFormat(projection.Resolution, projection.DepthQuality);
    if (limit.screenWidth > 0) f.width = std::min(f.width, limit.screenWidth);
    if (limit.screenHeight > 0) f.height = std::min(f.height, limit.screenHeight);
    return f;
}

int makeViewTextures(ProjectionClass& projection, Vector2& currentResolution,
                     std::shared_ptr<engine::RenderTexture>& scratch,
                     std::vector<std::shared_ptr<engine::RenderTexture>>& slots,
                     const std::string& surfaceName, const ViewTextureLimit& limit) {
    const ViewTextureFormat format = limitedFormat(projection, limit);
    auto make = [&] {
        return std::make_shared<engine::RenderTexture>(format.width, format.height, format.depthBits);
    };
    auto fits = [&](const std::shared_ptr<engine::RenderTexture>& t) {
        return t->width() == format.width && t->height() == format.height && t->depth() == format.depthBits;
    };
    int made = 0;
    // A texture of another size than the screen shows, or of other settings, costs memory and sharpness.
    if (scratch && !fits(scratch)) {
        scratch = make();
        ++made;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Empty slots are left alone here; they are filled further down, and only when the
        // settings differ from the recorded ones.
        if (!slots[i] || fits(slots[i])) continue;
        slots[i] = make();
        slots[i]->setName(textureName(surfaceName, static_cast<int>(i)));
        ++made;
    }
    // The recorded value is the requested resolution, not the screen-limited one, so a screen
    // change alone is handled by the replacements above. With matching settings, a slot emptied
    // later stays empty.
    if (currentResolution == projection.Resolution &&
        projection.CurrentDepthQuality == projection.DepthQuality)
        return made;
    if (!scratch) {
        scratch = make();
        ++made;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i]) continue;
        slots[i] = make();
        slots[i]->setName(textureName(surfaceName, static_cast<int>(i)));
        ++made;
    }
    currentResolution = projection.Resolution;
    projection.CurrentDepthQuality = projection.DepthQuality;
    return made;
}

std::string cameraName(const std::string& surfaceName, int index) {
    return surfaceName + " Camera " + std::to_string(index);
}

bool isCameraName(const std::string& name, const std::string& surfaceName, int index) {
    static constexpr char kMiddle[] = " Camera ";
    constexpr std::size_t kMiddleLength = sizeof(kMiddle) - 1;
    // Sixteen characters hold any 32-bit int with its sign (at most 11), so the conversion cannot
    // run out of room.
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), index);
    (void)ec;
    const std::size_t digitCount = static_cast<std::size_t>(end - digits);
    // Equal total length comes first: it keeps the offsets below within the name, where compare
    // would otherwise throw, and rules out trailing text.
    if (name.size() != surfaceName.size() + kMiddleLength + digitCount) return false;
    return name.compare(0, surfaceName.size(), surfaceName) == 0 &&
           name.compare(surfaceName.size(), kMiddleLength, kMiddle) == 0 &&
           name.compare(surfaceName.size() + kMiddleLength, digitCount, digits, digitCount) == 0;
}

std::string textureName(const std::string& surfaceName, int index) {
    return surfaceName + " RenderTexture " + std::to_string(index);
}

Vector3 cameraLocalPosition(Vector3 mainInPartner, float distance, int step) {
    // Negating x and z is the half turn. For (1, 2, -3) with distance 10 and step 1 the push is 2,
    // giving (-1, 2, 5).
    return {-mainInPartner.x, mainInPartner.y, distance / 5.0f * static_cast<float>(step) - mainInPartner.z};
}

Quaternion cameraLocalRotation(Quaternion partnerWorld, Quaternion mainWorld) {
    static const Quaternion kHalfTurn = engine::math::angleAxis(180.0f, engine::math::kUp);
    return kHalfTurn * (glm::inverse(partnerWorld) * mainWorld);
}

std::uint32_t cullingMask(std::uint32_t mainMask, const std::vector<ExcludedObjsFromRenderClass>& excluded) {
    std::uint32_t mask = mainMask;
    // Masking with 31 keeps the shift below the width of the mask, since a larger shift is
    // undefined. With main mask 63 and layer 2 excluded, bits 2 and 4 go and 43 remains.
    for (const auto& entry : excluded)
        if (entry.Obj) mask &= ~(1u << (static_cast<unsigned>(entry.Layer) & 31u));
    return mask & ~(1u << kHiddenFromViewsLayer);
}

std::optional<Vector4> obliqueNearPlane(const engine::Matrix4& worldToCamera, Vector3 cameraPosition,
                                        Vector3 surfacePosition, Vector3 surfaceForward) {
    // The camera must be behind the surface (on its wall side) by a margin: an oblique plane through or
    // behind the eye would cut away what the camera should see.
    if (glm::dot(surfaceForward, cameraPosition - surfacePosition) < kObliqueMinDistance) return std::nullopt;
    // The normal points into the room so that kept points come out positive. For a surface at z =
    // 2 facing +Z the plane is (0, 0, -1, 2): z = 1 gives 1 and is kept, z = 3 gives -1 and is
    // cut.
    const Vector3 keptNormal = -surfaceForward;
    const Vector4 worldPlane(keptNormal, -glm::dot(keptNormal, surfacePosition));
    // Planes carry through a matrix by its inverse transpose.
    return glm::transpose(glm::inverse(worldToCamera)) * worldPlane;
}

ViewRect intersect(ViewRect a, ViewRect b) {
    // Rectangles that do not meet come out inverted, such as x from 0.5 to 0.3, which empty()
    // reports; further intersecting cannot make them non-empty again.
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

ViewRect projectedRect(const engine::Matrix4& viewProjection, const engine::Matrix4& objectToWorld,
                       const engine::Bounds& localBounds) {
    constexpr float kNearW = 1e-4f;
    const engine::Matrix4 toClip = viewProjection * objectToWorld;
    Vector4 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] =
            toClip * Vector4(localBounds.center + localBounds.extents * Vector3(i & 1 ? 1.0f : -1.0f,
                                                                                i & 2 ? 1.0f : -1.0f,
                                                                                i & 4 ? 1.0f : -1.0f),
                             1.0f);
    // Starts inverted so that the first point sets both ends. If all points lie beyond one side of
    // the view, the rectangle collapses to zero width or height once clipped.
    ViewRect r{1.0f, 1.0f, 0.0f, 0.0f};
    bool any = false;
    auto add = [&](const Vector4& clip) {
        const float x = clip.x / clip.w * 0.5f + 0.5f, y = clip.y / clip.w * 0.5f + 0.5f;
        r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)};
        any = true;
    };
    for (const Vector4& c : corners)
        if (c.w > kNearW) add(c);
    // Where an edge passes behind the eye, the point where it leaves the eye's plane projects far out in the
    // direction the box reaches, so the rectangle runs to the view's edge on that side.
    for (int i = 0; i < 8; ++i)
        for (int axis = 1; axis < 8; axis <<= 1) {
            const int j = i | axis;
            // Bits 0, 1 and 2 of a corner's index pick its x, y and z side, so setting a clear bit
            // walks one edge; skipping set bits visits each of the 12 edges once.
            if (j == i) continue;
            const Vector4 &a = corners[i], &b = corners[j];
            if ((a.w > kNearW) == (b.w > kNearW)) continue;
            // Picks the point where w is twice kNearW, so the divide in add stays finite and
            // positive. The ends lie on opposite sides of kNearW, so the denominator is never
            // zero.
            const float t = (kNearW * 2.0f - a.w) / (b.w - a.w);
            add(a + (b - a) * t);
        }
    if (!any) return {0.0f, 0.0f, 0.0f, 0.0f};
    return intersect(r, ViewRect{});
}

PixelRect pixelRect(ViewRect rect, int width, int height, int margin) {
    // Must precede the margin, which would widen an empty rectangle into drawable pixels.
    if (rect.empty()) return {};
    // Rounding outward keeps partly covered pixels. For 0.25 to 0.5 of 801 pixels and margin 2, x
    // runs from 198 to 403, a width of 205.
    const int x0 = std::max(static_cast<int>(std::floor(rect.x0 * static_cast<float>(width))) - margin, 0);
    const int y0 = std::max(static_cast<int>(std::floor(rect.y0 * static_cast<float>(height))) - margin, 0);
    const int x1 = std::min(static_cast<int>(std::ceil(rect.x1 * static_cast<float>(width))) + margin, width);
    const int y1 =
        std::min(static_cast<int>(std::ceil(rect.y1 * static_cast<float>(height))) + margin, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool seesFront(Vector3 eye, Vector3 surfacePosition, Vector3 surfaceForward, float depth) {
    return glm::dot(surfaceForward, eye - surfacePosition) <= depth;
}

Pose throughPair(const engine::Matrix4& surfaceToWorld, Quaternion surfaceRotation,
                 const engine::Matrix4& worldToPartner, Quaternion partnerRotation, Pose pose) {
    // Positions pass through the full matrices, so differing surface scales rescale the offset.
    // Distance and step are 0 below, which leaves the half turn without any push.
    const Vector3 inPartner = Vector3(worldToPartner * Vector4(pose.position, 1.0f));
    const Vector3 local = cameraLocalPosition(inPartner, 0.0f, 0);
    return {Vector3(surfaceToWorld * Vector4(local, 1.0f)),
            surfaceRotation * cameraLocalRotation(partnerRotation, pose.rotation)};
}

int planViews(const ViewPlanInput& in, std::array<ViewLevel, kCameraSlots>& levels) {
    // The upper bound keeps the index inside levels; a negative count plans nothing.
    const int steps = std::clamp(in.steps, 0, kCameraSlots);
    Pose eye = in.eye;
    ViewRect shown{};
    for (int j = 0; j < steps; ++j) {
        // The partner as seen from the level above (the main camera for level 0) is where level j shows.
        if (!seesFront(eye.position, in.partnerPosition, in.partnerForward, in.partnerDepth)) return j;
        const engine::Matrix4 viewProjection =
            in.projection * glm::inverse(engine::math::trs(eye.position, eye.rotation, Vector3(1.0f)));
        // Levels share screen positions, so each can show only inside the one above and the
        // rectangle never grows.
        shown = intersect(shown, projectedRect(viewProjection, in.partnerToWorld, in.partnerBounds));
        if (shown.empty()) return j;
        // The eye moves only after the rectangle is taken, because that rectangle belongs to the
        // view from the level above. With unrotated, unscaled surfaces, the partner at the origin
        // and this one at x = 10, an eye at (0, 0, -3) moves to (10, 0, 3). That is behind the
        // partner's plane, so at zero depth the next level stops the chain with a count of 1.
        eye = throughPair(in.surfaceToWorld, in.surfaceRotation, in.worldToPartner, in.partnerRotation, eye);
        levels[static_cast<std::size_t>(j)] = {eye, shown};
    }
    return steps;
}

} // namespace game::portal_view
