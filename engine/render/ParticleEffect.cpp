/*
 * Simulates one particle effect on the CPU and turns its live particles into quads for the scene's
 * RenderSystem, with which it registers while enabled. Each frame update() passes the frame time
 * to simulate(), which ages and moves the particles, emits new ones through spawn() and ends with
 * rebuildMesh(). play(), clear() and emit() also rebuild, so the mesh follows a change without
 * waiting for the next frame. Live particles fill the first m_count slots of m_particles, and
 * every loop here relies on that.
 */
#include "engine/render/ParticleEffect.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr Vector3 kGravity{0.0f, -9.81f, 0.0f};

// Linear in all four channels. t is not clamped here; rebuildMesh() limits it to 0..1 first.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
} // namespace

GW_DEFINE_TYPE(ParticleBurst)

void ParticleBurst::reflect(TypeBuilder<ParticleBurst>& b) {
    b.field("time", &ParticleBurst::time)
        .field("count", &ParticleBurst::count)
        .range(0, ParticleEffect::kMaxParticles);
}

GW_DEFINE_TYPE(ParticleEffect)

void ParticleEffect::reflect(TypeBuilder<ParticleEffect>& b) {
    // Each range() bounds the field named just before it, so keep the pairs together when
    // inserting a field.
    b.field("playOnAwake", &ParticleEffect::playOnAwake)
        .field("looping", &ParticleEffect::looping)
        .field("duration", &ParticleEffect::duration)
        .field("startLifetime", &ParticleEffect::startLifetime)
        .field("startSpeed", &ParticleEffect::startSpeed)
        .field("startSize", &ParticleEffect::startSize)
        .field("endSize", &ParticleEffect::endSize)
        .field("startColor", &ParticleEffect::startColor)
        .field("endColor", &ParticleEffect::endColor)
        .field("emissionRate", &ParticleEffect::emissionRate)
        .range(0, kMaxEmissionRate)
        .field("bursts", &ParticleEffect::bursts)
        .field("shapeAngle", &ParticleEffect::shapeAngle)
        .range(0, 180)
        .field("shapeRadius", &ParticleEffect::shapeRadius)
        .field("gravityModifier", &ParticleEffect::gravityModifier)
        .field("maxParticles", &ParticleEffect::maxParticles)
        .range(0, kMaxParticles)
        .field("material", &ParticleEffect::material)
        .method("Play", &ParticleEffect::play)
        .method("Stop", &ParticleEffect::stop)
        .method("Clear", &ParticleEffect::clear)
        .method("Emit", &ParticleEffect::emit);
}

ParticleEffect::ParticleEffect() : m_mesh(std::make_unique<Mesh>("Particles")) {
    m_mesh->setDynamic(true);
}
// Defined here, where Mesh is a complete type: the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::awake() {
    // Seeded from the engine's random source, so a run with --seed repeats its particles.
    m_rng = static_cast<std::uint32_t>(Random::range(1, 0x7fffffff));
    // Must follow the seeding, since play() may spawn bursts at once and these draw on m_rng.
    if (playOnAwake) play();
}

void ParticleEffect::onEnable() {
    gameObject().scene().system<RenderSystem>().add(*this);
}

void ParticleEffect::onDisable() {
    if (auto* system = gameObject().scene().findSystem<RenderSystem>()) system->remove(*this);
}

void ParticleEffect::update() {
    simulate(Time::deltaTime());
}

void ParticleEffect::play() {
    // Calling play() while already playing changes nothing: the cycle goes on and no burst
    // repeats. After a stop the cycle starts from zero, and particles still alive are kept.
    if (!m_playing) {
        m_cycleTime = 0.0f;
        m_emitDebt = 0.0f;
        // Bursts at time 0 fire at once.
        for (const ParticleBurst& burst : bursts) {
            if (burst.time <= 0.0f) spawn(burst.count);
        }
        rebuildMesh();
    }
    m_playing = true;
}

void ParticleEffect::stop() {
    m_playing = false;
}

void ParticleEffect::clear() {
    m_count = 0;
    rebuildMesh();
}

void ParticleEffect::emit(int count) {
    spawn(count);
    rebuildMesh();
}

// A xorshift step on m_rng, whose state must not be zero, because zero would yield zero for ever.
// The low 24 bits fit a float exactly, so the result runs from 0 to 1 with both ends possible.
float ParticleEffect::random01() {
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 17;
    m_rng ^= m_rng << 5;
    return static_cast<float>(m_rng & 0xffffffu) / static_cast<float>(0xffffff);
}

void ParticleEffect::spawn(int count) {
    // Clamped again because values set from code bypass the reflected range. Lowering maxParticles
    // kills nothing: new particles are refused until enough old ones have died.
    const int limit = std::clamp(maxParticles, 0, kMaxParticles);
    if (static_cast<int>(m_particles.size()) < limit) m_particles.resize(static_cast<std::size_t>(limit));
    const Vector3 origin = transform().position();
    const Quaternion rotation = transform().rotation();
    const float cosAngle = std::cos(std::clamp(shapeAngle, 0.0f, 180.0f) * math::kDeg2Rad);
    // A zero or negative count emits nothing, and whatever exceeds the limit is dropped, not
    // queued.
    for (int i = 0; i < count && m_count < limit; ++i) {
        // A direction in the cone, uniform over the cap; a start point on the disc across it.
        const float z = 1.0f + (cosAngle - 1.0f) * random01();
        const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float phi = random01() * 2.0f * math::kPi;
        const Vector3 dir{ring * std::cos(phi), ring * std::sin(phi), z};
        // The square root evens out the disc: a draw of 0.25 gives half the radius, and that inner
        // circle holds a quarter of the area. Without it particles would crowd the centre.
        const float r = shapeRadius * std::sqrt(random01());
        const float a = random01() * 2.0f * math::kPi;
        Particle& p = m_particles[static_cast<std::size_t>(m_count++)];
        p.position = origin + rotation * Vector3(r * std::cos(a), r * std::sin(a), 0.0f);
        p.velocity = rotation * dir * startSpeed;
        p.age = 0.0f;
        // Kept above zero because rebuildMesh() divides by it.
        p.lifetime = std::max(startLifetime, 1e-3f);
    }
}

void ParticleEffect::simulate(float dt) {
    // Written as a negation so that NaN, which fails every comparison, becomes 0 along with
    // negative times.
    if (!(dt >= 0.0f)) dt = 0.0f;
    const Vector3 pull = kGravity * gravityModifier * dt;
    for (int i = 0; i < m_count;) {
        Particle& p = m_particles[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last live particle fills the gap, so removal is cheap but order is not kept. i
            // stays put because the particle moved in has not been aged yet.
            p = m_particles[static_cast<std::size_t>(--m_count)];
            continue;
        }
        p.velocity += pull;
        p.position += p.velocity * dt;
        ++i;
    }
    if (m_playing) {
        const float before = m_cycleTime;
        m_cycleTime += dt;
        for (const ParticleBurst& burst : bursts) {
            // Open at the start and closed at the end, so a burst landing exactly on a frame
            // boundary fires once. A burst at time 0 never passes this test; play() and the wrap
            // below handle it.
            if (burst.time > before && burst.time <= m_cycleTime) spawn(burst.count);
        }
        // Cut before the conversion: a huge rate or frame time must not make a float no int can hold.
        const float rate =
            emissionRate >= 0.0f ? std::min(emissionRate, kMaxEmissionRate) : 0.0f; // NaN: none
        // Carries fractions between frames: 10 per second at 0.016 s adds 0.16 a frame, so the
        // seventh frame reaches 1.12, emits one particle and keeps 0.12.
        m_emitDebt = std::min(m_emitDebt + rate * dt, static_cast<float>(kMaxParticles));
        // Catches NaN, for example from a zero rate times an infinite dt, before the conversion to
        // int.
        if (!(m_emitDebt >= 0.0f)) m_emitDebt = 0.0f;
        const int due = static_cast<int>(m_emitDebt);
        m_emitDebt -= static_cast<float>(due);
        spawn(due);
        if (m_cycleTime >= duration) {
            if (looping && duration > 0.0f) {
                // Keeps the overshoot so the cycle does not drift: with a duration of 5, a time of
                // 5.2 becomes 0.2, and bursts from 0 to 0.2 fire now. The check for a positive
                // duration avoids fmod by zero; such an effect stops instead.
                m_cycleTime = std::fmod(m_cycleTime, duration);
                for (const ParticleBurst& burst : bursts) {
                    if (burst.time <= m_cycleTime) spawn(burst.count);
                }
            } else {
                m_playing = false;
            }
        }
    }
    rebuildMesh();
}

void ParticleEffect::rebuildMesh() {
    // The vectors hold whatever the last swap handed back, so they are emptied first; clear()
    // keeps their capacity.
    m_positions.clear();
    m_corners.clear();
    m_uvs.clear();
    m_colors.clear();
    m_indices.clear();
    Bounds bounds(transform().position(), Vector3(0.0f));
    bool first = true;
    for (int i = 0; i < m_count; ++i) {
        const Particle& p = m_particles[static_cast<std::size_t>(i)];
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float half = 0.5f * (startSize + (endSize - startSize) * t);
        const Color colour = mix(startColor, endColor, t);
        const auto base = static_cast<std::uint32_t>(m_positions.size());
        const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vector2& c : corners) {
            // All four vertices share the particle's centre, and the offset travels separately in
            // m_corners. Halfway from size 0.2 to 0.05 the size is 0.125, so the offsets are
            // 0.0625.
            m_positions.push_back(p.position);
            m_corners.emplace_back(c.x * half, c.y * half, 0.0f);
            m_uvs.emplace_back(c.x * 0.5f + 0.5f, c.y * 0.5f + 0.5f);
            m_colors.push_back(colour);
        }
        // Two triangles per quad; the second particle, with base 4, gives 4 5 6 and 4 6 7.
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            m_indices.push_back(base + k);
        const Bounds b(p.position, Vector3(half));
        // The first particle replaces the starting box, so the object's own position does not
        // stretch the bounds once particles have moved away.
        if (first)
            bounds = b;
        else
            bounds.encapsulate(b);
        first = false;
    }
    m_mesh->swapGeometry(m_positions, m_corners, m_uvs, m_colors, m_indices, bounds);
}

Mesh& ParticleEffect::mesh() {
    return *m_mesh;
}

std::shared_ptr<Material> ParticleEffect::ownMaterial() {
    // A repeated call returns the same copy. Assigning another material afterwards makes the next
    // call copy that one.
    if (!material || material == m_ownMaterial) return material;
    m_ownMaterial = std::make_shared<Material>(*material);
    m_ownMaterial->setName(material->name() + " (Instance)");
    material = m_ownMaterial;
    return material;
}

const std::shared_ptr<Material>& ParticleEffect::drawMaterial() {
    if (material) return material;
    // Built on first need and kept apart from `material`, which stays null, so ownMaterial() still
    // returns null for such an effect.
    if (!m_defaultMaterial) {
        m_defaultMaterial =
            std::make_shared<Material>(Shader::find("Particles/Additive"), "Default-Particle");
        m_defaultMaterial->setMainTexture(procedural::builtin("particle"));
    }
    return m_defaultMaterial;
}

} // namespace engine
