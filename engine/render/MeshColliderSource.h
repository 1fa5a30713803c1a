#pragma once

namespace engine {

/// Lets mesh colliders without their own triangles use their object's drawn mesh (its MeshFilter's),
/// converted once per mesh and version. Physics knows nothing of the renderer; this joins them. Call once
/// at start-up, after the physics and render types are registered.
void installMeshColliderSource();

} // namespace engine
