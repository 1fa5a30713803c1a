#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Material;
class Mesh;

/// A burst of particles emitted at a moment of each cycle.
struct ParticleBurst {
    GW_REFLECT(ParticleBurst);
    float time = 0.0f; ///< seconds after the cycle starts
    int count = 10;
};

/// Camera-facing particles for impacts and the exit. Particles leave the object's position in a cone
/// around its forward axis and live in world space. Stop() ends emission; live particles finish their
/// lives (fading by the colour over life). Drawn by the scene's RenderSystem with `material`.
class ParticleEffect final : public Component {
    GW_REFLECT(ParticleEffect);
    /// Most live particles one effect holds, and most emitted per second; scene files and scripts are
    /// held to these, and values set from code are cut to them.
    static constexpr int kMaxParticles = 100000;
    static constexpr float kMaxEmissionRate = 100000.0f;

    ParticleEffect();
    ~ParticleEffect() override;

    bool playOnAwake = true;
    bool looping = true;
    float duration = 5.0f;      ///< seconds of one emission cycle
    float startLifetime = 1.5f; ///< seconds a particle lives
    float startSpeed = 3.0f;    ///< units per second
    float startSize = 0.2f;     ///< units, at birth
    float endSize = 0.05f;      ///< units, at death (size over life is linear)
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0}; ///< colour over life runs from startColor to this
    float emissionRate = 10.0f; ///< particles per second while playing
    std::vector<ParticleBurst> bursts;
    float shapeAngle = 25.0f;     ///< half-angle of the emission cone, degrees
    float shapeRadius = 0.1f;     ///< radius of the disc particles start from, units
    float gravityModifier = 0.0f; ///< times world gravity (-9.81 on Y)
    int maxParticles = 500;
    /// How particles draw; null uses "Particles/Additive" with a white texture.
    std::shared_ptr<Material> material;

    void play();
    /// Stops emitting; live particles finish their lives.
    void stop();
    /// Removes every live particle.
    void clear();
    /// Emits `count` particles now (playing or not).
    void emit(int count);
    bool isPlaying() const { return m_playing; }
    /// Playing, or particles still alive.
    bool isAlive() const { return m_playing || m_count > 0; }
    int particleCount() const { return m_count; }

    /// Renderer internals: the particle quads in world space (centres, with corner offsets in the normals)
    /// and the material they draw with.
    Mesh& mesh();
    const std::shared_ptr<Material>& drawMaterial();
    /// This effect's own copy of `material` (named "<name> (Instance)"), made on first call and put in
    /// `material`, so that changing it leaves other users of the shared one alone; null without a material.
    std::shared_ptr<Material> ownMaterial();

    /// Advances the simulation by `dt` seconds (update() calls it with the frame time).
    void simulate(float dt);

protected:
    void awake() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;

private:
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age;
        float lifetime;
    };
    float random01();
    void spawn(int count);
    void rebuildMesh();

    std::vector<Particle> m_particles; // m_count live ones first; capacity kept
    int m_count = 0;
    bool m_playing = false;
    float m_cycleTime = 0.0f;
    float m_emitDebt = 0.0f;
    std::uint32_t m_rng = 0x9e3779b9u;
    std::unique_ptr<Mesh> m_mesh;
    std::shared_ptr<Material> m_defaultMaterial;
    std::shared_ptr<Material> m_ownMaterial; // the copy ownMaterial() made
    // Buffers swapped with the mesh each rebuild, so nothing is allocated per frame once warm.
    std::vector<Vector3> m_positions, m_corners;
    std::vector<Vector2> m_uvs;
    std::vector<Color> m_colors;
    std::vector<std::uint32_t> m_indices;
};

} // namespace engine
