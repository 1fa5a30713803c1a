#pragma once
// The rules of a portal's view, as plain functions of their inputs: texture making, camera names and the
// pose, culling and near plane of each virtual camera. PortalViews applies them every after-frame pass.
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "game/portals/PortalViewSettings.h"

#include <array>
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
ViewTextureFormat viewTextureFormat(engine::Vector2 resolution, DepthQualityEnum quality);

/// The largest view texture worth making: the screen's size (a view shows at most a screen's pixels),
/// and what the device can make. A component of 0 sets no limit.
struct ViewTextureLimit {
    int screenWidth = 0;
    int screenHeight = 0;
    int deviceMax = 0;
};

/// The most a device is taken to make when none is attached to ask.
inline constexpr int kAssumedDeviceMax = 16384;

/// Holds `projection.Resolution` to what the device can make (limit.deviceMax, or kAssumedDeviceMax),
/// writing the clamped value back. Returns true when it had to clamp.
bool clampResolution(ProjectionClass& projection, const ViewTextureLimit& limit);

/// The format the view and scratch textures are made at: viewTextureFormat of the settings, no larger
/// than the screen in either direction.
ViewTextureFormat limitedFormat(const ProjectionClass& projection, const ViewTextureLimit& limit);

/// Texture making of one after-frame pass. Existing textures of another format than limitedFormat (the
/// screen or the settings changed) are made again at once. When the recorded resolution or depth quality
/// differs from the settings, the scratch texture is made if there is none and every empty view slot is
/// made (named "<surface> RenderTexture <slot>"); the settings are recorded once every slot holds a
/// texture of the format. Returns the number of textures made.
int makeViewTextures(ProjectionClass& projection, engine::Vector2& currentResolution,
                     std::shared_ptr<engine::RenderTexture>& scratch,
                     std::vector<std::shared_ptr<engine::RenderTexture>>& slots,
                     const std::string& surfaceName, const ViewTextureLimit& limit = {});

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
std::uint32_t cullingMask(std::uint32_t mainMask, const std::vector<ExcludedObjsFromRenderClass>& excluded);

/// Distance from the surface plane under which a virtual camera keeps its ordinary projection, units.
inline constexpr float kObliqueMinDistance = 0.05f;
/// The surface's plane in the camera's space, kept side (the room, the surface's -Z side) positive, for an
/// oblique near plane; nothing when the camera is on the room side or nearer than kObliqueMinDistance to the
/// plane, where the ordinary projection must stay. `surfaceForward` is the surface's world +Z (unit).
std::optional<engine::Vector4> obliqueNearPlane(const engine::Matrix4& worldToCamera,
                                                engine::Vector3 cameraPosition,
                                                engine::Vector3 surfacePosition,
                                                engine::Vector3 surfaceForward);

/// A part of a view in viewport fractions (0 to 1 across, from the bottom left).
struct ViewRect {
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};
/// Pixels of a target: x, y from the bottom left, width, height.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
ViewRect intersect(ViewRect a, ViewRect b);
/// Where a box (`localBounds` under `objectToWorld`) lands in a view: the rectangle around its projected
/// corners, clipped to the view (empty when it lies outside); the whole view when a corner lies at or
/// behind the eye, where projecting says nothing.
ViewRect projectedRect(const engine::Matrix4& viewProjection, const engine::Matrix4& objectToWorld,
                       const engine::Bounds& localBounds);
/// `rect` in a target of width x height pixels, widened by `margin` pixels on each side and kept inside the
/// target (bilinear filtering of the shown image reads a pixel beyond the edge).
PixelRect pixelRect(ViewRect rect, int width, int height, int margin);
/// True when `eye` is on the side a surface shows (its -Z side, the room), or less than `depth` units behind
/// its plane, inside the hollow behind the surface that keeps showing the view while the eye passes through.
bool seesFront(engine::Vector3 eye, engine::Vector3 surfacePosition, engine::Vector3 surfaceForward,
               float depth = 0.0f);

struct Pose {
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation = engine::math::identity();
};
/// `pose` carried through the pair: what stands in front of the partner seen from `pose` is what stands in
/// front of this surface seen from the result (the partner's local pose, turned half about the vertical,
/// as a local pose of this surface).
Pose throughPair(const engine::Matrix4& surfaceToWorld, engine::Quaternion surfaceRotation,
                 const engine::Matrix4& worldToPartner, engine::Quaternion partnerRotation, Pose pose);

/// What a portal's views need this frame. The surface whose cameras render is "this"; the partner is the
/// surface that shows the view.
struct ViewPlanInput {
    engine::Matrix4 surfaceToWorld{1.0f};
    engine::Quaternion surfaceRotation = engine::math::identity();
    engine::Matrix4 partnerToWorld{1.0f};
    engine::Matrix4 worldToPartner{1.0f};
    engine::Quaternion partnerRotation = engine::math::identity();
    engine::Vector3 partnerPosition{0.0f};
    engine::Vector3 partnerForward{0.0f, 0.0f, 1.0f};
    /// How far behind its plane the partner surface reaches, world units.
    float partnerDepth = 0.0f;
    /// The partner's mesh bounds, in its local space.
    engine::Bounds partnerBounds;
    /// The main camera's projection (every view camera shares its lens) and pose.
    engine::Matrix4 projection{1.0f};
    Pose eye;
    /// Recursion steps with a camera to render them.
    int steps = 1;
};
/// One recursion level: the pose of its camera and the part of its image that is shown.
struct ViewLevel {
    Pose pose;
    ViewRect shown;
};
/// Plans a portal's recursion: level 0 is drawn from the main camera's pose carried through the pair,
/// each deeper level from the level above's pose carried through again, so that the partner surface
/// seen inside a level shows the next level at the same screen position. A level is needed only where
/// the partner shows in every level above it, so the chain stops early where the partner leaves the view
/// or is seen from behind. Returns the number of levels to render (0 when the main camera does not see the
/// partner's front) and fills `levels` from 0.
int planViews(const ViewPlanInput& input, std::array<ViewLevel, kCameraSlots>& levels);

} // namespace game::portal_view
