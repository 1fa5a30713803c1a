#pragma once
#include "engine/core/Math.h"
#include "engine/physics/RaycastHit.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace engine {

class Collider;

/// A solid collider that another one sinks into.
struct Penetration {
    Collider* other = nullptr;
    float depth = 0.0f;   ///< m, how far the two overlap at their deepest point
    Vector3 normal{0.0f}; ///< the way out at that point: from the other collider towards this one
};

/// Whether a cast hits trigger volumes: as queriesHitTriggers says, never, or always.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

/// Physics settings shared by every scene, and casts into the active scene's world. Casts see the world as
/// of the last step plus every transform moved since.
/// A NaN or infinite value handed to the physics API (a cast's origin, direction or radius, a velocity,
/// force, torque, pose or gravity; a distance may be +infinity) is a programmer error and the call does
/// nothing.
class Physics {
public:
    /// Every layer but 2 ("Ignore Raycast").
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);
    static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// Closest hit along a ray (direction need not be unit length); rays miss colliders they start inside.
    static bool raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        std::uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        std::uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider along a ray, nearest first.
    static std::vector<RaycastHit>
    raycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
               std::uint32_t layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Closest hit of a sphere swept from `origin`; colliders the start sphere overlaps are not hit.
    static bool sphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, std::uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Colliders overlapping a sphere, in the order they were registered.
    static std::vector<Collider*>
    overlapSphere(Vector3 centre, float radius, std::uint32_t layerMask = kAllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    /// Solid colliders that `collider` sinks into by more than `minDepth` m, each with its deepest overlap:
    /// only those its layer touches, never triggers or colliders of its own body. Empty when it is not in
    /// the active scene's world.
    static std::vector<Penetration> penetrations(const Collider& collider, float minDepth = 0.0f);
    /// Solid colliders on `layerMask` (triggers never) that a box of `halfExtents`, turned by `rotation`,
    /// at `centre` would sink into by more than `minDepth` m, each with its deepest overlap.
    static std::vector<Penetration> boxPenetrations(Vector3 centre, Vector3 halfExtents, Quaternion rotation,
                                                    std::uint32_t layerMask, float minDepth = 0.0f);
    /// The collider's world bounding box as the simulation holds it, m; false when it is not registered.
    static bool bounds(const Collider& collider, Vector3& min, Vector3& max);

    /// m/s^2, (0, -9.81, 0) at first; setting it changes every world.
    static Vector3 gravity();
    static void setGravity(Vector3 gravity);
    /// What UseGlobal means for casts; true at first.
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool hit);

    /// Makes two layers pass through each other (or touch again), in every world from its next step.
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getIgnoreLayerCollision(int a, int b);
    /// Bit b of row a: layers a and b touch. Read from assets/physics.json when first needed.
    static const std::array<std::uint32_t, 32>& layerMatrix();
    /// Parses the physics settings file: {"ignore": [[a, b], ...]}. Returns an error message or "".
    static std::string parseLayerMatrix(const std::string& text, std::array<std::uint32_t, 32>& out);

    /// Pushes transforms moved since the last step into the active world now.
    static void syncTransforms();
    /// Forgets the settings: gravity, the trigger switch and the layer matrix, which is read again from the
    /// main asset store's physics.json (tests, a new assets folder).
    static void resetSettings();
};

} // namespace engine
