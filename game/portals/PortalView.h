#pragma once
// The rules of a portal's view, as plain functions of their inputs: texture making, camera names and the
// pose, culling and near plane of each virtual camera. PortalManager applies them every after-frame pass.
#include "engine/core/Math.h"
#include "game/portals/PortalManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class RenderTexture;
}

namespace game::portal_view {

/// Size in pixels and depth buffer bits of a portal's view and scratch textures.
struct ViewTextureFormat {
    int width = 0;
    int height = 0;
    int depthBits = 0;
    friend bool operator==(const ViewTextureFormat&, const ViewTextureFormat&) = default;
};

/// The resolution with each component raised to at least 1 pixel.
engine::Vector2 raisedResolution(engine::Vector2 resolution);
/// Texture size and depth for these settings: each component rounded to the nearest integer (halves to
/// the even neighbour); 16 bits of depth for Fast, 24 for High.
ViewTextureFormat viewTextureFormat(engine::Vector2 resolution, PortalManager::DepthQualityEnum quality);

/// Texture making of one after-frame pass. When the recorded resolution or depth quality differs from the
/// settings: makes the scratch texture if there is none, makes every empty view slot (named "<surface>
/// RenderTexture <slot>"), and records the settings only when every slot was made in this call. Textures
/// that exist are never remade, so a later change of the settings is never recorded and makes nothing.
/// Returns the number of textures made.
int makeViewTextures(PortalManager::ProjectionClass& projection, engine::Vector2& currentResolution,
                     std::shared_ptr<engine::RenderTexture>& scratch,
                     std::vector<std::shared_ptr<engine::RenderTexture>>& slots,
                     const std::string& surfaceName);

/// "<surface> Camera <index>".
std::string cameraName(const std::string& surfaceName, int index);
/// True when `name` is cameraName(surfaceName, index) (compares without making the text).
bool isCameraName(const std::string& name, const std::string& surfaceName, int index);
/// "<surface> RenderTexture <index>".
std::string textureName(const std::string& surfaceName, int index);

/// Local position, relative to this surface, of the virtual camera of recursion step `step`: the main
/// camera's position in the partner surface's local space (`mainInPartner`) turned half about the vertical,
/// then pushed `step` x distance / 5 local units along the surface's forward axis. `distance` is the world
/// distance between the two surfaces.
engine::Vector3 cameraLocalPosition(engine::Vector3 mainInPartner, float distance, int step);
/// Local rotation of every virtual camera: a half turn about +Y times (partner's world rotation inverted
/// times the main camera's world rotation).
engine::Quaternion cameraLocalRotation(engine::Quaternion partnerWorld, engine::Quaternion mainWorld);
/// The main camera's mask without the layers of the set entries of `excluded` and without layer 4.
std::uint32_t cullingMask(std::uint32_t mainMask,
                          const std::vector<PortalManager::ExcludedObjsFromRenderClass>& excluded);

/// Distance from the surface plane under which a virtual camera keeps its ordinary projection, units.
inline constexpr float kObliqueMinDistance = 0.05f;
/// The surface's plane in the camera's space, kept side (the room, the surface's -Z side) positive, for an
/// oblique near plane; nothing when the camera is on the room side or nearer than kObliqueMinDistance to the
/// plane, where the ordinary projection must stay. `surfaceForward` is the surface's world +Z (unit).
std::optional<engine::Vector4> obliqueNearPlane(const engine::Matrix4& worldToCamera,
                                                engine::Vector3 cameraPosition,
                                                engine::Vector3 surfacePosition,
                                                engine::Vector3 surfaceForward);

} // namespace game::portal_view
