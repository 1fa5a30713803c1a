#pragma once
#include "engine/core/Math.h"

#include <memory>
#include <span>
#include <vector>

namespace engine {
class Camera;
class Material;
class RenderTexture;
} // namespace engine

namespace game {

class PortalManager;

namespace portal_view {
struct ViewLevel;
}

/// The live view out of one portal surface: its view and scratch textures, its surface material, its
/// virtual cameras and the recursive render of each after-frame pass. Part of the surface's
/// PortalManager, whose settings it follows; the partner's surface shows the view texture.
class PortalViews {
public:
    explicit PortalViews(PortalManager& owner) : m_owner(owner) {}
    PortalViews(const PortalViews&) = delete;
    PortalViews& operator=(const PortalViews&) = delete;

    /// Fresh, empty view and material slots, the surface material made and put on the surface's renderer.
    void reset();
    /// One after-frame pass of a live pair, following `main`.
    void render(engine::Camera& main);

    std::shared_ptr<engine::RenderTexture> viewTexture() const;
    const std::vector<std::shared_ptr<engine::RenderTexture>>& renderTexts() const { return m_renderTexts; }
    const std::shared_ptr<engine::RenderTexture>& tempRenderText() const { return m_tempRenderText; }
    engine::Vector2 currentProjectionResolution() const { return m_currentProjectionResolution; }
    const std::vector<std::shared_ptr<engine::Material>>& portalMaterials() const {
        return m_portalMaterials;
    }

private:
    /// What the partner surface shows when seen inside a level: the next level's image at the same screen
    /// place, the last level-0 image laid onto it, or nothing (the wall behind shows).
    enum class Continuation { None = 0, LastImage = 1, Wall = 2 };

    void upkeepCameras(engine::Camera& main);
    void renderCamera(engine::Camera& camera, engine::Camera& main, const portal_view::ViewLevel& level,
                      Continuation below);
    void shareShadows(engine::Camera& main, std::span<const portal_view::ViewLevel> levels);

    PortalManager& m_owner;
    std::vector<std::shared_ptr<engine::Material>> m_portalMaterials;
    std::vector<std::shared_ptr<engine::RenderTexture>> m_renderTexts;
    std::shared_ptr<engine::RenderTexture> m_tempRenderText;
    engine::Vector2 m_currentProjectionResolution{0.0f};
    /// Frame in which the views were last drawn: older images are stale (skipped, not live, hidden).
    long m_viewsDrawnFrame = -2;
    /// The main camera's view-projection when level 0 was last drawn: maps the partner surface onto it.
    engine::Matrix4 m_lastLevel0ViewProjection{1.0f};
};

} // namespace game
