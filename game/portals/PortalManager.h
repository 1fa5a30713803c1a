#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Codec.h"
#include "engine/scene/GameObject.h"

#include <array>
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
class Texture;
} // namespace engine

namespace game {

namespace portal_view {
struct ViewLevel;
}

/// One portal surface of a linked pair. It shows, live, the view out of its partner and lets objects pass
/// to the partner's side. Sits on the surface object below a portal root ("Portal1" or "Portal2") that
/// also holds "PortalFront" and "PortalBack"; the surface carries a mesh, a renderer, a convex trigger mesh
/// collider and a kinematic rigid body. The two surfaces name each other in `PairedPortal`.
///
/// Each after-frame pass first keeps the pair link up, then (while live) renders the view out of this
/// surface into its view texture with lazily made virtual cameras; the partner's surface shows that texture.
/// On every physics step it tracks the objects in its trigger volume, keeps a crossing clone of each at the
/// partner, and hands an object that leaves the volume beyond the surface over to its clone's place.
/// Owns its material, view and scratch textures and camera objects, and never destroys them; it destroys the
/// proximity detectors and clones it makes when their tracking slot closes.
class PortalManager : public engine::Behaviour {
public:
    GW_REFLECT(PortalManager);

    /// Depth buffer of the view textures: Fast 16 bits, High 24 bits.
    enum class DepthQualityEnum { Fast = 0, High = 1 };

    /// Pairing by the partner's name.
    struct AutoPairClass {
        GW_REFLECT(AutoPairClass);
        bool Enable = false;
        /// Name of the partner surface to look for while `Enable` is set.
        std::string PortalPairedName;
    };

    struct ProjectionClass {
        GW_REFLECT(ProjectionClass);
        /// Width and height of the view texture, pixels (rounded, halves to even; at least 1).
        engine::Vector2 Resolution{800.0f, 600.0f};
        DepthQualityEnum DepthQuality = DepthQualityEnum::High;
        /// Depth quality the existing view texture was made with (working state).
        DepthQualityEnum CurrentDepthQuality = DepthQualityEnum::Fast;
    };

    struct RecursionClass {
        GW_REFLECT(RecursionClass);
        /// Virtual cameras per portal, 1 to 20: how many nested views are fresh each frame.
        int Steps = 1;
        /// Skybox of a final empty recursion step; this game has none, so it is never used.
        std::shared_ptr<engine::Material> CustomFinalStep;
    };

    struct DistorsionClass {
        GW_REFLECT(DistorsionClass);
        bool EnableDistorsion = false;
        std::shared_ptr<engine::Texture> Pattern;
        engine::Color Color{1.0f, 1.0f, 1.0f, 1.0f};
        /// Repeats of the pattern across the surface, 1 to 100.
        int Tiling = 1;
        /// Scroll speeds of the pattern, surface widths per second, -10 to 10.
        float SpeedX = 0.01f;
        float SpeedY = 0.0f;
    };

    struct ViewSettingsClass {
        GW_REFLECT(ViewSettingsClass);
        ProjectionClass Projection;
        RecursionClass Recursion;
        DistorsionClass Distorsion;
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

    struct ExcludedObjsFromRenderClass {
        GW_REFLECT(ExcludedObjsFromRenderClass);
        /// Switches the entry on; its own layer is not consulted.
        engine::Handle<engine::GameObject> Obj;
        /// Layer the virtual cameras skip, 2 to 31.
        int Layer = 2;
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

    /// Camera slots a surface keeps: 20 recursion steps plus a final one.
    static constexpr int kCameraSlots = 21;
    /// Layer never drawn in a portal view.
    static constexpr int kHiddenFromViewsLayer = 4;
    /// Near clip distance of the virtual cameras, and the most the main camera may have.
    static constexpr float kNearClip = 0.01f;
    /// Layers of objects tracked by the first ("Portal1" root) and the second portal.
    static constexpr int kFirstCrossingLayer = 12;
    static constexpr int kSecondCrossingLayer = 16;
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
    std::shared_ptr<engine::RenderTexture> viewTexture() const;
    /// Every view texture slot (one).
    const std::vector<std::shared_ptr<engine::RenderTexture>>& renderTexts() const { return RenderTexts; }
    /// Target of every virtual camera render, copied into the view texture after each.
    const std::shared_ptr<engine::RenderTexture>& tempRenderText() const { return TempRenderText; }
    /// Resolution the view textures were made with (0, 0 before).
    engine::Vector2 currentProjectionResolution() const { return CurrentProjectionResolution; }
    /// The surface's own material ("Trelix/UV Remap").
    const std::vector<std::shared_ptr<engine::Material>>& portalMaterials() const { return PortalMaterials; }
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

    /// The crossing clone of `object` while it straddles this surface with `point` (its eye) already past
    /// the portal plane, or null.
    const engine::GameObject* cloneBeyond(const engine::GameObject& object, engine::Vector3 point) const;

    /// Lets go of everything this surface tracks, handing nothing over: each object gets its own name,
    /// layer and materials back and, come from the room side, is moved out in front of the surface when
    /// it reaches past it. Called before the portal is moved or taken out of the level, so nothing is left
    /// inside the wall or floor it was on.
    void letGo();

    /// Number of tracking slots (every table has this length).
    std::size_t trackingSlots() const { return CollidedObjs.size(); }

protected:
    void onEnable() override;
    void start() override;
    void lateUpdate() override;

private:
    /// Keeps the pair link; true when the view should render this pass.
    bool upkeepPairLink();
    void renderViews();
    void upkeepCameras(engine::Camera& main);
    // View rendering (PortalRendering.cpp).
    /// What the partner surface shows when seen inside a level: the next level's image at the same screen
    /// place, the last level-0 image laid onto it, or nothing (the wall behind shows).
    enum class Continuation { None = 0, LastImage = 1, Wall = 2 };
    void renderCamera(engine::Camera& camera, engine::Camera& main, const portal_view::ViewLevel& level,
                      Continuation below);
    void shareShadows(engine::Camera& main, const std::array<portal_view::ViewLevel, kCameraSlots>& levels,
                      int count);
    /// Frame in which the views were last drawn: older images are stale (skipped, not live, hidden).
    long m_viewsDrawnFrame = -2;
    /// The main camera's view-projection when level 0 was last drawn: maps the partner surface onto it.
    engine::Matrix4 m_lastLevel0ViewProjection{1.0f};
    /// Moves the root of another portal whose collider touches this one out of the level.
    void overlapRule(engine::Collider& other);

    // Crossing (PortalCrossing.cpp).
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
    void clearTables();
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

    std::vector<std::shared_ptr<engine::Material>> PortalMaterials;
    std::vector<std::shared_ptr<engine::RenderTexture>> RenderTexts;
    std::shared_ptr<engine::RenderTexture> TempRenderText;
    engine::Vector2 CurrentProjectionResolution{0.0f};
    bool ClearPairedPortal = false;
    engine::Handle<engine::Camera> InGameCamera;
    std::shared_ptr<engine::Mesh> PortalMesh;
    engine::Handle<PortalManager> pppm;
    engine::Handle<engine::MeshRenderer> mr;
    engine::Handle<engine::MeshCollider> meshcollider;
    engine::Handle<engine::Camera> playercam;
    engine::Handle<engine::GameObject> player;
    engine::Handle<engine::BoxCollider> portalfront;
    engine::Handle<engine::BoxCollider> portalback;

    // Tracking tables of objects in the trigger volume: parallel lists, one index per tracked object.
    std::vector<engine::Handle<engine::GameObject>> CollidedObjs;
    std::vector<std::string> CollidedObjsInitName;
    /// An empty list stands for "none saved".
    std::vector<InitMaterialsList> CollidedObjsInitMaterials;
    std::vector<bool> StandardObjShader;
    std::vector<bool> CollidedObjsAlwaysTeleport;
    std::vector<bool> CollidedObjsFirstTrig;
    std::vector<float> CollidedObjsFirstTrigDist;
    std::vector<engine::Handle<engine::GameObject>> ProxDetCollidedObjs;
    std::vector<engine::Handle<engine::GameObject>> CloneCollidedObjs;
    std::vector<engine::Vector3> CollidedObjVelocity;
    std::vector<bool> ContinueTriggerEvents;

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
