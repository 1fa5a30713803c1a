#pragma once

namespace engine {

/// What the renderer did in one frame; shown in the runner's dump and used by benchmarks.
struct FrameStats {
    int drawCalls = 0;      ///< draw calls of every pass (shadow maps, skyboxes, post-processing included)
    int triangles = 0;      ///< triangles submitted by those draws
    int cameraRenders = 0;  ///< camera renders: screen cameras and render-on-request calls
    int textureCopies = 0;  ///< full copies between render textures
    int shadowMaps = 0;     ///< shadow maps the views used (one may serve several cameras)
    int shadowMapsKept = 0; ///< of those, kept from an earlier frame: nothing in them moved, none drawn
    int targetsMade = 0;    ///< render targets made (textures, multisampled images, shadow maps): a steady
                            ///< frame makes none
    /// Fragments drawn into colour targets (screen, views, post-processing; not shadow maps), counted only
    /// while Graphics::setFragmentCounting is on; 0 otherwise.
    long long shadedFragments = 0;
};

} // namespace engine
