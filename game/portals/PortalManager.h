#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Codec.h"
#include "engine/scene/GameObject.h"
#include "game/portals/PortalViewSettings.h"
#include "game/portals/PortalViews.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class BoxCollider;
class Camera;
class Collider;
class Material;
class Mesh;
class MeshCollider;
class MeshRenderer;
class RenderTexture;
} // namespace engine

namespace game {

/// One portal surface of a linked pair. It shows, live, the view out of its partner and lets objects pass
/// to the partner's side. Sits on the surface object below a portal root ("Portal1" or "Portal2") that
/// also holds "PortalFront" and "PortalBack"; the surface carries a mesh, a renderer, a convex trigger mesh
/// collider and a kinematic rigid body. The two surfaces name each other in `PairedPortal`.
///
/// Each after-frame pass first keeps the pair link up, then (while live) its views (PortalViews) render the
/// view out of this surface into its view texture with lazily made virtual cameras; the partner's surface
/// shows that texture. On every physics step it tracks the objects in its trigger volume, one crossing slot
/// each, keeps a crossing clone of each at the partner, and hands an object that leaves the volume beyond
/// the surface over to its clone's place. Owns its material, view and scratch textures and camera objects,
/// and never destroys them; it destroys the proximity detectors and clones it makes when their slot closes.
class PortalManager : public engine::Behaviour {
public:
    GW_REFLECT(PortalManager);

    using DepthQualityEnum = game::DepthQualityEnum;
    using ProjectionClass = game::ProjectionClass;
    using RecursionClass = game::RecursionClass;
    using DistorsionClass = game::DistorsionClass;
    using ViewSettingsClass = game::ViewSettingsClass;
    using ExcludedObjsFromRenderClass = game::ExcludedObjsFromRenderClass;

    /// Pairing by the partner's name.
    struct AutoPairClass {
        GW_REFLECT(AutoPairClass);
        bool Enable = false;
        /// Name of the partner surface to look for while `Enable` is set.
        std::string PortalPairedName;
    };

    struct PortalSettingsClass {
        GW_REFLECT(PortalSettingsClass);
        /// This surface is drawn, and its partner renders the view this surface shows.
        bool EnableRender = true;
        /// Kept for level files; nothing reads it.
        bool EnableObjsTrigger = true;
        /// Tracked objects' entry materials are saved and put back on hand-over.
        bool EnableClipPlane = true;
    };

    struct SceneAsyncLoadClass {
        GW_REFLECT(SceneAsyncLoadClass);
        /// Kept for level files; nothing in the game loads scenes from a portal.
        bool Enable = false;
        int SceneIndex = 0;
    };

    struct PortalFunctionalityClass {
        GW_REFLECT(PortalFunctionalityClass);
        /// Objects never tracked; each is expected to have a collider.
        std::vector<engine::Handle<engine::GameObject>> ExcludedObjsFromTrigger;
        std::vector<ExcludedObjsFromRenderClass> ExcludedObjsFromRender;
        SceneAsyncLoadClass SceneAsyncLoad;
    };

    /// Shared materials a tracked object had when it entered.
    struct InitMaterialsList {
        GW_REFLECT(InitMaterialsList);
        std::vector<std::shared_ptr<engine::Material>> Materials;
    };

    static constexpr int kCameraSlots = portal_view::kCameraSlots;
    static constexpr int kHiddenFromViewsLayer = portal_view::kHiddenFromViewsLayer;
    /// Near clip distance of the virtual cameras, and the most the main camera may have.
    static constexpr float kNearClip = 0.01f;
    /// Layers of objects tracked by the first ("Portal1" root) and the second portal.
    static constexpr int kFirstCrossingLayer = 12;
    static constexpr int kSecondCrossingLayer = 16;
    /// True while `object` is on a crossing layer: a portal tracks it.
    static bool crossing(const engine::GameObject& object) {
        return object.layer() == kFirstCrossingLayer || object.layer() == kSecondCrossingLayer;
    }
    /// Layers of each portal's frame colliders: they touch only that portal's crossing layer.
    static constexpr int kFirstFrameLayer = 10;
    static constexpr int kSecondFrameLayer = 17;
    /// Layer of the surfaces that take portals; crossing objects pass through it.
    static constexpr int kPlaceableLayer = 8;
    /// Normal layers an object gets back on leaving a volume, by tag "Player", "EnergyBall", "Box".
    static constexpr int kPlayerLayer = 0;
    static constexpr int kEnergyBallLayer = 21;
    static constexpr int kBoxLayer = 13;

    PortalManager();
    ~PortalManager() override;

    // Designers' settings.
    AutoPairClass AutoPair;
    /// The partner surface.
    engine::Handle<engine::GameObject> PairedPortal;
    /// Sky of the cameras that show the partner's side.
    std::shared_ptr<engine::Material> PairedPortalSkybox;
    ViewSettingsClass ViewSettings;
    PortalSettingsClass PortalSettings;
    /// Objects on these layers are not tracked.
    engine::LayerMask ignorecollisionlayermask{0u};
    PortalFunctionalityClass PortalFunctionality;

    // Working state that other components and the partner read and write.
    /// This portal has been placed.
    bool tarnickputted = false;
    /// The pair is live: views render and objects are tracked only while set.
    bool tarnickactive = false;
    /// Virtual camera objects, slot c is "<surface> Camera c"; 21 empty slots after each enabling.
    std::vector<engine::Handle<engine::GameObject>> PortalCamObjs;
    engine::Vector3 CollidedObjsParentPreviousFirstPos{0.0f};
    engine::Vector3 CollidedObjsParentPreviousSecondPos{0.0f};
    bool CollidedObjsExternalParent = false;
    int EnterTriggerTimes = 0;

    /// The view out of this surface (what the partner shows), or null before it is made.
    std::shared_ptr<engine::RenderTexture> viewTexture() const { return m_views.viewTexture(); }
    /// Every view texture slot (one).
    const std::vector<std::shared_ptr<engine::RenderTexture>>& renderTexts() const {
        return m_views.renderTexts();
    }
    /// Target of every virtual camera render, copied into the view texture after each.
    const std::shared_ptr<engine::RenderTexture>& tempRenderText() const { return m_views.tempRenderText(); }
    /// Resolution the view textures were made with (0, 0 before).
    engine::Vector2 currentProjectionResolution() const { return m_views.currentProjectionResolution(); }
    /// The surface's own material ("Trelix/UV Remap").
    const std::vector<std::shared_ptr<engine::Material>>& portalMaterials() const {
        return m_views.portalMaterials();
    }
    /// The pair was valid at the last after-frame pass.
    bool clearPairedPortal() const { return ClearPairedPortal; }
    /// The main camera the views follow, once found.
    engine::Camera* inGameCamera() const;
    /// The partner component found before the first frame, or null.
    PortalManager* pairedManager() const { return pppm.get(); }

    /// A collider tagged "Portal" (another portal) touching this one sends its root out of the level and
    /// ends this portal's live state; any other collider of a live portal may open a tracking slot.
    void onTriggerEnter(engine::Collider& other) override;
    /// Updates every open tracking slot: crossing layer, proximity detector, side test, crossing clone.
    void onTriggerStay(engine::Collider& other) override;
    /// Hands a tracked object that passed the portal plane over to the partner and closes its slot.
    void onTriggerExit(engine::Collider& other) override;

    /// Empties the tracking tables. With `checkFree` set (what the game uses) only when the tables are not
    /// empty and no slot holds a live object; cleared, it first destroys every clone and detector and
    /// switches a tracked player's camera back on, and empties them unconditionally.
    void ResetVars(bool checkFree);

    /// True while the pair is live and `point` lies in this surface's opening, within `depth` metres of its
    /// plane on either side: there the surface behind the portal is no wall to what crosses.
    bool inOpening(engine::Vector3 point, float depth) const;

    /// Where a pose past this surface's plane comes out of the partner: the pose its crossing clone would
    /// have. False (and nothing changed) while the pair is not live.
    bool throughPartner(engine::Vector3& position, engine::Quaternion& rotation) const;

    /// The crossing clone of `object` while it straddles this surface with `point` (its eye) already past
    /// the portal plane, or null.
    const engine::GameObject* cloneBeyond(const engine::GameObject& object, engine::Vector3 point) const;

    /// Lets go of everything this surface tracks, handing nothing over: each object gets its own name,
    /// layer and materials back and, come from the room side, is moved out in front of the surface when
    /// it reaches past it. Called before the portal is moved or taken out of the level, so nothing is left
    /// inside the wall or floor it was on.
    void letGo();

    /// Number of tracking slots.
    std::size_t trackingSlots() const { return m_slots.size(); }

protected:
    void onEnable() override;
    void start() override;
    void lateUpdate() override;

private:
    friend class PortalViews;

    /// One object in the trigger volume, from its entry until its slot closes. Files and dumps list each
    /// member across the slots under its own name (the name in the comment).
    struct CrossingSlot {
        engine::Handle<engine::GameObject> object; ///< CollidedObjs
        std::string initName;                      ///< CollidedObjsInitName
        /// Its shared materials at entry; an empty list stands for "none saved".
        InitMaterialsList initMaterials; ///< CollidedObjsInitMaterials
        bool standardShader = false;     ///< StandardObjShader
        /// It first touched the volume from the room side, so it crosses.
        bool alwaysTeleport = false;                 ///< CollidedObjsAlwaysTeleport
        bool firstTrig = false;                      ///< CollidedObjsFirstTrig
        float firstTrigDist = 0.0f;                  ///< CollidedObjsFirstTrigDist
        engine::Handle<engine::GameObject> detector; ///< ProxDetCollidedObjs
        engine::Handle<engine::GameObject> clone;    ///< CloneCollidedObjs
        engine::Vector3 velocity{0.0f};              ///< CollidedObjVelocity
        bool continueTriggerEvents = false;          ///< ContinueTriggerEvents
    };

    /// Keeps the pair link; true when the view should render this pass.
    bool upkeepPairLink();
    /// Moves the root of another portal whose collider touches this one out of the level.
    void overlapRule(engine::Collider& other);

    // Crossing (PortalCrossing.cpp, PortalCrossingRules.cpp).
    static void reflectCrossing(engine::TypeBuilder<PortalManager>& b);
    void enterCrossing(engine::Collider& other);
    void updateSlots();
    void exitCrossing(engine::Collider& other);
    int crossingLayer() const;
    engine::GameObject* partnerSurface() const;
    /// The tracked camera: slot 1 of the list when it holds an object, otherwise slot 0.
    static engine::GameObject* trackedCamera(const std::vector<engine::Handle<engine::GameObject>>& slots);
    static void bookkeepCameras(engine::GameObject& object,
                                std::vector<engine::Handle<engine::GameObject>>& slots);
    void makeDetector(std::size_t slot, engine::GameObject& object);
    void updateDetector(engine::GameObject& detector, engine::GameObject& object);
    void makeClone(std::size_t slot, engine::GameObject& object);
    void poseClone(engine::GameObject& clone, engine::GameObject& object);
    void orderCloneCamera(engine::GameObject& clone);
    void handOver(std::size_t slot, engine::GameObject& object, engine::GameObject& clone);
    /// The object's name and shared materials as they were when it entered the slot.
    void giveBack(std::size_t slot, engine::GameObject& object);
    void closeSlot(std::size_t slot);
    /// Signed distance of the object's origin from the portal plane, m; the room side is negative.
    static float planeDistance(const engine::GameObject& object, const engine::GameObject& detector);
    static float entrySide(const engine::GameObject& object, const engine::GameObject& detector);
    static bool restsPastPlane(const engine::GameObject& object, const engine::GameObject& detector);
    /// Moves `object` out along the surface's outward normal until its box, or its capsule and skin, is
    /// wholly in front of the plane.
    static void settleInFront(engine::GameObject& object, const engine::Transform& surface);
    /// Normal layer by tag: "Player" 0, "EnergyBall" 21, "Box" 13; other objects keep theirs.
    static void restoreLayer(engine::GameObject& object);
    static void dropClone(engine::GameObject& clone);
    /// Fits this portal's guard slabs under the placeable surfaces that meet the opening's sides.
    void placeGuards();
    /// Notes an object the partner has just put at this surface: it does not cross back until it has
    /// left this surface's volume once.
    void arrived(const engine::GameObject& object);
    /// True when `object` entering is such an arrival (and from then on until it leaves).
    bool refuseArrival(const engine::GameObject& object);
    void forgetArrival(const engine::GameObject& object);

    /// An object the partner handed over to this surface.
    struct Arrival {
        int id = 0;
        float time = 0.0f; ///< When it was put here, s.
        bool inside =
            false; ///< Its entry into this volume has been refused; it stays refused until it leaves.
    };
    std::vector<Arrival> m_arrivals;

    PortalViews m_views{*this};
    bool ClearPairedPortal = false;
    engine::Handle<engine::Camera> InGameCamera;
    /// The surface's mesh, taken at each view pass; crossing waits for it.
    std::shared_ptr<engine::Mesh> PortalMesh;
    engine::Handle<PortalManager> pppm;
    engine::Handle<engine::MeshRenderer> mr;
    engine::Handle<engine::MeshCollider> meshcollider;
    engine::Handle<engine::Camera> playercam;
    engine::Handle<engine::GameObject> player;
    engine::Handle<engine::BoxCollider> portalfront;
    engine::Handle<engine::BoxCollider> portalback;

    /// Objects in the trigger volume, one slot each.
    std::vector<CrossingSlot> m_slots;

    // Crossing state shared by every tracking slot.
    bool AllowTrigger = false;
    std::vector<engine::Handle<engine::GameObject>> ObjCollidedCamObj;
    std::vector<engine::Handle<engine::GameObject>> ObjCloneCollidedCamObj;
    bool AcquireNextPos = false;
    engine::Vector3 PreviousCollidedObjsInternalParentPos{0.0f};
    /// Collider slabs standing in for placeable surfaces beside the opening, made on first use.
    std::vector<engine::Handle<engine::GameObject>> guards;
};

} // namespace game
