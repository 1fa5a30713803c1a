#pragma once

namespace app {

/// Lets mesh colliders without their own triangles use their object's drawn mesh (physics and render
/// know nothing of each other; the app joins them).
void installMeshColliderSource();

} // namespace app
