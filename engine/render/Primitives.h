#pragma once
#include "engine/render/Mesh.h"

#include <memory>
#include <string_view>

namespace engine::primitives {

/// Unit cube centred on the origin (1 x 1 x 1), each face with its own 0..1 texture square. "Cube".
std::shared_ptr<Mesh> cube();
/// Flat square of 10 x 10 units in the XZ plane facing +Y, 10 x 10 cells, texture 0..1 across. "Plane".
std::shared_ptr<Mesh> plane();
/// 1 x 1 square in the XY plane facing -Z (towards a camera that looks along +Z). "Quad".
std::shared_ptr<Mesh> quad();
/// Sphere of diameter 1, 32 segments by 16 rings. "Sphere".
std::shared_ptr<Mesh> sphere();
/// Cylinder of radius 0.5 and height 2 along Y, with caps. "Cylinder".
std::shared_ptr<Mesh> cylinder();
/// Capsule of radius 0.5 and total height 2 along Y (the character's shape). "Capsule".
std::shared_ptr<Mesh> capsule();
/// The portal surface: an oval 1 wide and 1.5 tall in the XY plane at z = 0, facing -Z (the room side),
/// with a shallow dome `depth` deep behind it (+Z, into the wall) so that its convex hull has volume.
/// Texture 0..1 across the oval's box. Bounds extents (0.5, 0.75, depth / 2). "PortalSurface".
std::shared_ptr<Mesh> portalSurface(float depth = 0.02f, int segments = 48);

/// A flat ring around the portal surface's oval, `width` wide, in the XY plane at z = 0 facing -Z: a rim
/// or an edge glow under the same scale as the surface. Texture u runs round the ring, v from inside (0)
/// to outside (1). "PortalRim".
std::shared_ptr<Mesh> portalRim(float width = 0.06f, int segments = 48);

/// The built-in mesh for a name after "builtin:" ("cube", "plane", "quad", "sphere", "cylinder", "capsule",
/// "portal", "portalrim"); one shared instance per name. Null for an unknown name.
std::shared_ptr<Mesh> builtin(std::string_view name);

} // namespace engine::primitives
