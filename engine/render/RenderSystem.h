#pragma once
#include "engine/core/Math.h"
#include "engine/scene/SceneSystem.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Camera;
class Light;
class Material;
class MeshRenderer;
class ParticleEffect;
class PostProcessVolume;

namespace detail {
class SceneRenderer;
}

/// The scene's renderer: knows the scene's cameras, renderers, lights, post-processing volumes and
/// particle effects (they register while enabled and active), draws the enabled cameras in the drawing
/// phase and any camera on request. Made on first use by those components; owned by the scene.
class RenderSystem final : public SceneSystem {
public:
    explicit RenderSystem(Scene& scene);
    ~RenderSystem() override;

    /// After physics and routines; drawing has no ordering needs against other systems.
    int order() const override { return 2000; }
    /// Draws every enabled camera in ascending depth (equal depths in the order they were made).
    void render() override;
    /// Closes the frame's figures (see Graphics::lastFrame()).
    void endFrame() override;

    /// Draws one camera now into its target (render-on-request); counts one camera render.
    void renderCamera(Camera& camera);
    /// Asks for one shadow map to serve several views of this frame: the first camera drawn with shadows
    /// after this call makes a map that covers its own view and every view named so far (the lens of
    /// `lens` at this pose), and every later camera of the frame whose view it covers uses it. Cameras it
    /// does not cover draw their own map as usual; a map that would grow much wider than the views is not
    /// shared. Forgotten at the end of the frame.
    void shareShadows(const Camera& lens, Vector3 position, Quaternion rotation);

    /// Ambient light from the sky, on surfaces that face up; from the scene setting "ambient".
    Color ambientLight() const { return m_ambient; }
    void setAmbientLight(Color colour) { m_ambient = colour; }
    /// Ambient light bounced off the ground, on surfaces that face down (sides get the mean of the two);
    /// from the scene setting "groundAmbient", else the sky's, so the ambient is flat.
    Color groundAmbientLight() const { return m_groundAmbient.value_or(m_ambient); }
    void setGroundAmbientLight(Color colour) { m_groundAmbient = colour; }
    /// The scene's skybox material (setting "skybox"); cameras clearing to the skybox draw it unless their
    /// own Skybox component names another. Null draws the built-in procedural sky.
    const std::shared_ptr<Material>& skybox() const { return m_skybox; }
    void setSkybox(std::shared_ptr<Material> material) { m_skybox = std::move(material); }

    /// Registered components (in registration order; cameras are sorted when drawn).
    const std::vector<Camera*>& cameras() const { return m_cameras; }
    const std::vector<MeshRenderer*>& renderers() const { return m_renderers; }
    const std::vector<Light*>& lights() const { return m_lights; }
    const std::vector<PostProcessVolume*>& volumes() const { return m_volumes; }
    const std::vector<ParticleEffect*>& particleEffects() const { return m_particles; }

    /// The light that lights the scene: the first registered enabled directional light, or null.
    Light* mainLight() const;
    /// The post-processing volume in effect: the first registered one, or null.
    PostProcessVolume* activeVolume() const;

    // Registration, by the components themselves.
    void add(Camera& c) { m_cameras.push_back(&c); }
    void remove(Camera& c);
    void add(MeshRenderer& r) { m_renderers.push_back(&r); }
    void remove(MeshRenderer& r);
    void add(Light& l) { m_lights.push_back(&l); }
    void remove(Light& l);
    void add(PostProcessVolume& v) { m_volumes.push_back(&v); }
    void remove(PostProcessVolume& v);
    void add(ParticleEffect& p) { m_particles.push_back(&p); }
    void remove(ParticleEffect& p);

private:
    Color m_ambient{0.212f, 0.227f, 0.259f, 1.0f};
    std::optional<Color> m_groundAmbient;
    std::shared_ptr<Material> m_skybox;
    std::vector<Camera*> m_cameras;
    std::vector<Camera*> m_drawOrder; // reused every frame
    std::vector<MeshRenderer*> m_renderers;
    std::vector<Light*> m_lights;
    std::vector<PostProcessVolume*> m_volumes;
    std::vector<ParticleEffect*> m_particles;
    std::unique_ptr<detail::SceneRenderer> m_renderer;
};

} // namespace engine
