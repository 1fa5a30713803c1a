#pragma once

namespace engine {

/// Registers the render module with the engine: component types (MeshFilter, MeshRenderer, Camera,
/// Skybox, Light, PostProcessVolume, ParticleEffect) and their enums, asset loaders for meshes
/// ("builtin:cube"...), textures (PNG or JPEG files, "builtin:checker"...) and materials (JSON files),
/// and the scene settings "ambient" and "skybox". Idempotent; the app and tests call it before loading.
void registerRenderTypes();

} // namespace engine
