#include "game/portals/PortalView.h"

#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace game::portal_view {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

Vector2 raisedResolution(Vector2 resolution) {
    return {std::max(resolution.x, 1.0f), std::max(resolution.y, 1.0f)};
}

ViewTextureFormat viewTextureFormat(Vector2 resolution, PortalManager::DepthQualityEnum quality) {
    return {engine::math::roundToInt(resolution.x), engine::math::roundToInt(resolution.y),
            quality == PortalManager::DepthQualityEnum::Fast ? 16 : 24};
}

int makeViewTextures(PortalManager::ProjectionClass& projection, Vector2& currentResolution,
                     std::shared_ptr<engine::RenderTexture>& scratch,
                     std::vector<std::shared_ptr<engine::RenderTexture>>& slots,
                     const std::string& surfaceName) {
    if (currentResolution == projection.Resolution &&
        projection.CurrentDepthQuality == projection.DepthQuality)
        return 0;
    const ViewTextureFormat format = viewTextureFormat(projection.Resolution, projection.DepthQuality);
    auto make = [&] {
        return std::make_shared<engine::RenderTexture>(format.width, format.height, format.depthBits);
    };
    int made = 0;
    if (!scratch) {
        scratch = make();
        ++made;
    }
    std::size_t slotsMade = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i]) continue;
        slots[i] = make();
        slots[i]->setName(textureName(surfaceName, static_cast<int>(i)));
        ++slotsMade;
    }
    if (slotsMade == slots.size()) {
        currentResolution = projection.Resolution;
        projection.CurrentDepthQuality = projection.DepthQuality;
    }
    return made + static_cast<int>(slotsMade);
}

std::string cameraName(const std::string& surfaceName, int index) {
    return surfaceName + " Camera " + std::to_string(index);
}

bool isCameraName(const std::string& name, const std::string& surfaceName, int index) {
    static constexpr char kMiddle[] = " Camera ";
    constexpr std::size_t kMiddleLength = sizeof(kMiddle) - 1;
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), index);
    (void)ec;
    const std::size_t digitCount = static_cast<std::size_t>(end - digits);
    if (name.size() != surfaceName.size() + kMiddleLength + digitCount) return false;
    return name.compare(0, surfaceName.size(), surfaceName) == 0 &&
           name.compare(surfaceName.size(), kMiddleLength, kMiddle) == 0 &&
           name.compare(surfaceName.size() + kMiddleLength, digitCount, digits, digitCount) == 0;
}

std::string textureName(const std::string& surfaceName, int index) {
    return surfaceName + " RenderTexture " + std::to_string(index);
}

Vector3 cameraLocalPosition(Vector3 mainInPartner, float distance, int step) {
    return {-mainInPartner.x, mainInPartner.y, distance / 5.0f * static_cast<float>(step) - mainInPartner.z};
}

Quaternion cameraLocalRotation(Quaternion partnerWorld, Quaternion mainWorld) {
    static const Quaternion kHalfTurn = engine::math::angleAxis(180.0f, engine::math::kUp);
    return kHalfTurn * (glm::inverse(partnerWorld) * mainWorld);
}

std::uint32_t cullingMask(std::uint32_t mainMask,
                          const std::vector<PortalManager::ExcludedObjsFromRenderClass>& excluded) {
    std::uint32_t mask = mainMask;
    for (const auto& entry : excluded)
        if (entry.Obj) mask &= ~(1u << (static_cast<unsigned>(entry.Layer) & 31u));
    return mask & ~(1u << PortalManager::kHiddenFromViewsLayer);
}

std::optional<Vector4> obliqueNearPlane(const engine::Matrix4& worldToCamera, Vector3 cameraPosition,
                                        Vector3 surfacePosition, Vector3 surfaceForward) {
    // The camera must be behind the surface (on its wall side) by a margin: an oblique plane through or
    // behind the eye would cut away what the camera should see.
    if (glm::dot(surfaceForward, cameraPosition - surfacePosition) < kObliqueMinDistance) return std::nullopt;
    const Vector3 keptNormal = -surfaceForward;
    const Vector4 worldPlane(keptNormal, -glm::dot(keptNormal, surfacePosition));
    // Planes carry through a matrix by its inverse transpose.
    return glm::transpose(glm::inverse(worldToCamera)) * worldPlane;
}

} // namespace game::portal_view
