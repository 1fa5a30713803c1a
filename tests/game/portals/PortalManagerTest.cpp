/*
 * Builds pairs of portals in a scene, steps frames and checks what PortalManager leaves behind:
 * partner links, view cameras, textures, surface materials and log lines. A test calls makePair()
 * first, changes settings on pm1 and pm2, calls goLive() if the pair is to render, and then runs
 * frames. The first pass of a live pair only finds the main camera and the second renders, so most
 * checks on views wait two frames, or three where one surface must show the other's texture. The
 * two managers depend on each other: each draws its own view texture, and the partner's surface
 * shows it. logTexts() empties the log as it reads, so a bare call to it marks the start of a
 * count.
 */
#include "PortalTestScene.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Skybox.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/TypeBuilder.h"

#include <nlohmann/json.hpp>

#include <cmath>

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::PortalManager;
using portal_test::countLines;
using portal_test::logTexts;

namespace {

class PortalManagerTest : public portal_test::PortalScene {
public:
    /// What the surface draws with. The portal colours give each renderer below "Portals" its own copy of
    /// the material, so this is not always the one the set-up made.
    static std::shared_ptr<engine::Material> surfaceMaterial(GameObject* surface) {
        return surface->getComponent<engine::MeshRenderer>()->sharedMaterial();
    }
};

// --- Data model ------------------------------------------------------------------------------------------

TEST_F(PortalManagerTest, NewComponentHasTheDesignersDefaults) {
    GameObject& holder = scene().createObject("Holder");
    holder.setActive(false); // no set-up: the constructor's values only
    auto* pm = holder.addComponent<PortalManager>();
    engine::WriteContext ctx;
    // Writes the same word for whatever object it is handed, so a reference that is set by default
    // would show up as "set" where the expected text has null.
    ctx.reference = [](const engine::Object*) { return nlohmann::json("set"); };
    const nlohmann::json fields = engine::writeGroup(pm->type(), pm, ctx);
    // The whole group is compared, so a field that is added, dropped or renamed fails here just as
    // a changed default does. DepthQuality and CurrentDepthQuality start out different, High
    // against Fast; the latter records what the textures were made with and becomes High once they
    // exist.
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "AutoPair": {"Enable": false, "PortalPairedName": ""},
        "PairedPortal": null,
        "PairedPortalSkybox": null,
        "ViewSettings": {
            "Projection": {"Resolution": [800, 600], "DepthQuality": "High", "CurrentDepthQuality": "Fast"},
            "Recursion": {"Steps": 1, "CustomFinalStep": null},
            "Distorsion": {"EnableDistorsion": false, "Pattern": null, "Color": [1, 1, 1, 1], "Tiling": 1,
                           "SpeedX": 0.01, "SpeedY": 0}},
        "PortalSettings": {"EnableRender": true, "EnableObjsTrigger": true, "EnableClipPlane": true},
        "ignorecollisionlayermask": 0,
        "PortalFunctionality": {"ExcludedObjsFromTrigger": [], "ExcludedObjsFromRender": [],
                                "SceneAsyncLoad": {"Enable": false, "SceneIndex": 0}},
        "tarnickputted": false,
        "tarnickactive": false,
        "PortalCamObjs": [],
        "CollidedObjsParentPreviousFirstPos": [0, 0, 0],
        "CollidedObjsParentPreviousSecondPos": [0, 0, 0],
        "CollidedObjsExternalParent": false,
        "EnterTriggerTimes": 0,
        "CollidedObjs": [], "CollidedObjsInitName": [], "CollidedObjsInitMaterials": [], "StandardObjShader": [],
        "CollidedObjsAlwaysTeleport": [], "CollidedObjsFirstTrig": [], "CollidedObjsFirstTrigDist": [],
        "ProxDetCollidedObjs": [], "CloneCollidedObjs": [], "CollidedObjVelocity": [], "ContinueTriggerEvents": [],
        "AllowTrigger": false,
        "ObjCollidedCamObj": [null, null],
        "ObjCloneCollidedCamObj": [null, null],
        "AcquireNextPos": false,
        "PreviousCollidedObjsInternalParentPos": [0, 0, 0]})");
    EXPECT_EQ(fields, expected) << fields.dump(2);

    PortalManager::ExcludedObjsFromRenderClass entry;
    EXPECT_EQ(entry.Layer, 2);
    EXPECT_FALSE(entry.Obj);
}

TEST_F(PortalManagerTest, LevelFilesSetNestedGroupsAndErrorsNameTheField) {
    // Wraps one component's JSON in a small level as Portals/Portal1/Surface and builds it. The
    // result is null if either begin() or buildNext() fails, and error is overwritten on each
    // call, so it describes the latest build only.
    auto build = [](const std::string& component, std::string& error) {
        engine::SceneBuilder builder(engine::AssetStore::main(), "assets/scenes/Level2Scene.json",
                                     "Level2Scene");
        const std::string text =
            R"({"objects": [{"name": "Portals", "children": [{"name": "Portal1", "children": [
            {"name": "Surface", "components": [)" +
            component + R"(]}]}]}]})";
        std::unique_ptr<engine::Scene> built;
        if (builder.begin(text) && builder.buildNext(100)) built = builder.finish();
        error = builder.error();
        return built;
    };
    std::string error;
    // Only some fields of each group are given. The nested names follow the same grouping as the
    // written form in the test above.
    auto good = build(R"({"type": "PortalManager", "AutoPair": {"Enable": true, "PortalPairedName": "Other"},
        "ViewSettings": {"Projection": {"Resolution": [512, 256], "DepthQuality": "Fast"},
                         "Recursion": {"Steps": 3}},
        "PortalFunctionality": {"ExcludedObjsFromRender": [{"Obj": {"ref": "Portals"}, "Layer": 9}]},
        "ignorecollisionlayermask": [12, 16]})",
                      error);
    ASSERT_NE(good, nullptr) << error;
    auto* pm = good->findByPath("Portals/Portal1/Surface")->getComponent<PortalManager>();
    ASSERT_NE(pm, nullptr);
    EXPECT_TRUE(pm->AutoPair.Enable);
    EXPECT_EQ(pm->AutoPair.PortalPairedName, "Other");
    EXPECT_EQ(pm->ViewSettings.Projection.Resolution, engine::Vector2(512, 256));
    EXPECT_EQ(pm->ViewSettings.Projection.DepthQuality, PortalManager::DepthQualityEnum::Fast);
    EXPECT_EQ(pm->ViewSettings.Recursion.Steps, 3);
    ASSERT_EQ(pm->PortalFunctionality.ExcludedObjsFromRender.size(), 1u);
    // The reference is given by name in the file and has to arrive as the object itself, here the
    // root that encloses the surface.
    EXPECT_EQ(pm->PortalFunctionality.ExcludedObjsFromRender[0].Obj.get(), good->findByPath("Portals"));
    EXPECT_EQ(pm->PortalFunctionality.ExcludedObjsFromRender[0].Layer, 9);
    // Layers are listed by number and stored as bits: 12 and 16 give 4096 + 65536 = 69632.
    EXPECT_EQ(pm->ignorecollisionlayermask.value, (1u << 12) | (1u << 16));

    // A wrong value deep inside a group fails the whole build. The message then joins the level's
    // path, the object's path and the field's dotted path, so the exact text is compared.
    EXPECT_EQ(build(R"({"type": "PortalManager", "ViewSettings": {"Recursion": {"Steps": "three"}}})", error),
              nullptr);
    EXPECT_EQ(error, "assets/scenes/Level2Scene.json: Portals/Portal1/Surface: "
                     "PortalManager.ViewSettings.Recursion.Steps: expected an integer");
}

// --- Set-up A and B --------------------------------------------------------------------------------------

TEST_F(PortalManagerTest, EnablingSetsUpTheSurface) {
    // Values the set-up must overwrite, given before the copy is made.
    std::string error;
    GameObject* top = engine::AssetStore::main().loadTemplate("templates/Portals.json", error);
    ASSERT_NE(top, nullptr) << error;
    GameObject& templateSurface = top->transform().find("Portal1/Portal1Surface")->gameObject();
    auto* body = templateSurface.getComponent<engine::RigidBody>();
    // The body, collider and renderer values from here on differ from what the checks below
    // expect. Without that, a set-up that left them alone would pass too.
    body->mass = 7.0f;
    body->drag = 2.0f;
    body->useGravity = true;
    body->isKinematic = false;
    body->constraints = engine::RigidbodyConstraints::FreezeAll;
    body->collisionDetectionMode = engine::CollisionDetectionMode::Continuous;
    auto* collider = templateSurface.getComponent<engine::MeshCollider>();
    collider->convex = false;
    collider->material = std::make_shared<engine::PhysicMaterial>();
    templateSurface.getComponent<engine::MeshRenderer>()->receiveShadows = true;

    makePair();
    GameObject* surface = surface1;
    // The surface has one material slot, and the set-up fills it with a material of its own
    // making. That same object, not a copy, has to be what the renderer uses.
    const auto& materials = pm1->portalMaterials();
    ASSERT_EQ(materials.size(), 1u);
    ASSERT_NE(materials[0], nullptr);
    ASSERT_NE(materials[0]->shader(), nullptr);
    EXPECT_EQ(materials[0]->shader()->name(), "Trelix/UV Remap");

    auto* renderer = surface->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->shadowCastingMode, engine::ShadowCastingMode::Off);
    EXPECT_FALSE(renderer->receiveShadows);
    EXPECT_EQ(renderer->sharedMaterial(), materials[0]);

    // Until here body pointed into the template. It has to be fetched again from the surface in
    // the scene, as collider is below, or the checks would read the values written above.
    body = surface->getComponent<engine::RigidBody>();
    EXPECT_EQ(body->mass, 1.0f);
    EXPECT_EQ(body->drag, 0.0f);
    EXPECT_EQ(body->angularDrag, 0.0f);
    EXPECT_FALSE(body->useGravity);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->interpolation, engine::RigidbodyInterpolation::None);
    EXPECT_EQ(body->collisionDetectionMode, engine::CollisionDetectionMode::Discrete);
    EXPECT_EQ(body->constraints, engine::RigidbodyConstraints::None);

    collider = surface->getComponent<engine::MeshCollider>();
    EXPECT_TRUE(collider->convex);
    EXPECT_EQ(collider->material, nullptr);

    // Enabling lays out the slots, 21 for cameras and one for the view texture. The texture slot
    // is still empty, because textures are made only when a live pair renders.
    EXPECT_EQ(pm1->PortalCamObjs.size(), 21u);
    EXPECT_EQ(pm1->renderTexts().size(), 1u);
    EXPECT_EQ(pm1->viewTexture(), nullptr);
    // Each surface has its own material.
    EXPECT_NE(pm2->portalMaterials()[0], materials[0]);
}

TEST_F(PortalManagerTest, ExcludedObjectsWithoutAColliderAreReportedAtEveryEnabling) {
    makePair();
    GameObject& bare = scene().createObject("Bare wall");
    GameObject& wall = scene().createObject("Wall");
    wall.addComponent<engine::BoxCollider>();
    GameObject& bare2 = scene().createObject("Bare wall 2");
    // Two of the four entries lack a collider. The wall has one and the null entry is passed over
    // in silence, so two lines are expected per enabling, not three.
    pm1->PortalFunctionality.ExcludedObjsFromTrigger = {&bare, &wall, nullptr, &bare2};
    // Throws away what was logged so far, so that the first count covers only the disabling and
    // enabling that follow.
    logTexts();
    pm1->setEnabled(false);
    pm1->setEnabled(true);
    EXPECT_EQ(countLines(logTexts(), "One excluded wall doesn't have a collider component"), 2);
    pm1->setEnabled(false);
    pm1->setEnabled(true);
    EXPECT_EQ(countLines(logTexts(), "One excluded wall doesn't have a collider component"), 2);
    // Reporting an entry does not remove it, and the null one stays as well; a shortened list
    // would also make the second enabling report fewer lines.
    EXPECT_EQ(pm1->PortalFunctionality.ExcludedObjsFromTrigger.size(), 4u);
}

TEST_F(PortalManagerTest, SetUpBeforeTheFirstFrameFindsThePartner) {
    makePair();
    // There is no goLive() here: the managers find each other without the pair being live. Only
    // rendering waits for that.
    runFrames(1);
    EXPECT_EQ(pm1->pairedManager(), pm2);
    EXPECT_EQ(pm2->pairedManager(), pm1);
}

// Each case leaves out one thing the set-up needs: the portal never finds its partner and never renders.
TEST_F(PortalManagerTest, SetUpWithAPieceMissingLeavesThePortalDead) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture anything and reach the scene
        // through the fixture they are passed.
        void (*breakIt)(PortalManagerTest&);
    };
    const Case cases[] = {
        {"no PortalFront",
         [](PortalManagerTest& t) {
             engine::destroyImmediate(t.root1Object->transform().find("PortalFront")->gameObject());
         }},
        {"no PortalBack",
         [](PortalManagerTest& t) {
             engine::destroyImmediate(t.root1Object->transform().find("PortalBack")->gameObject());
         }},
        {"no player", [](PortalManagerTest& t) { t.player->setTag("Untagged"); }},
        {"no partner", [](PortalManagerTest& t) { t.pm1->PairedPortal = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePair();
        // The piece has to go after makePair(), which builds it, and before frames run, since one
        // frame is enough for a whole pair to find its partner.
        c.breakIt(*this);
        goLive();
        // One frame more than a whole pair needs to render, so the empty results below are not
        // just a matter of waiting.
        runFrames(3);
        EXPECT_EQ(pm1->pairedManager(), nullptr);
        EXPECT_EQ(cameraObject(*pm1, 0), nullptr);
        EXPECT_EQ(pm1->viewTexture(), nullptr);
        EXPECT_EQ(pm1->inGameCamera(), nullptr);
        // The next case builds its own pair and player. Leftovers would put two objects of the
        // same name or tag into one scene, and lookups could then find the wrong one.
        engine::destroyImmediate(*portals);
        engine::destroyImmediate(*player);
    }
}

// --- Pair link and flags ---------------------------------------------------------------------------------

TEST_F(PortalManagerTest, FirstPassFindsTheMainCameraAndTheSecondRenders) {
    makePair();
    goLive();
    runFrames(1);
    // The pass that finds the main camera stops there: the pair is not yet marked as clear, and no
    // camera or texture has been made. Tests that look at a view straight after goLive() therefore
    // need a second frame.
    EXPECT_EQ(pm1->inGameCamera(), mainCamera);
    EXPECT_FALSE(pm1->clearPairedPortal());
    EXPECT_EQ(cameraObject(*pm1, 0), nullptr);
    EXPECT_EQ(pm1->viewTexture(), nullptr);

    runFrames(1);
    EXPECT_TRUE(pm1->clearPairedPortal());
    ASSERT_NE(cameraObject(*pm1, 0), nullptr);
    ASSERT_NE(pm1->viewTexture(), nullptr);
    EXPECT_TRUE(pm2->clearPairedPortal());
}

TEST_F(PortalManagerTest, NothingHappensUntilThePairIsLive) {
    makePair();
    pm1->tarnickputted = true; // placed, partner not yet
    // Three frames would be enough for a live pair to render, so the empty state below shows that
    // tarnickputted on one portal starts nothing and does not set tarnickactive.
    runFrames(3);
    EXPECT_FALSE(pm1->tarnickactive);
    EXPECT_EQ(pm1->inGameCamera(), nullptr);
    EXPECT_EQ(cameraObject(*pm1, 0), nullptr);
    EXPECT_EQ(pm1->viewTexture(), nullptr);
    EXPECT_EQ(surfaceMaterial(surface1)->getTexture("_MainTex"), nullptr);

    // Placing the partner makes the pair live (as the portal's scale-in does).
    pm2->tarnickputted = true;
    pm1->tarnickactive = pm2->tarnickactive = true;
    runFrames(3); // a surface may pass before its partner has made its texture
    EXPECT_NE(pm1->viewTexture(), nullptr);
    // The textures cross over: surface 1 shows what pm2 drew, and surface 2 what pm1 drew.
    EXPECT_EQ(surfaceMaterial(surface1)->getTexture("_MainTex"), pm2->viewTexture());
    EXPECT_EQ(surfaceMaterial(surface2)->getTexture("_MainTex"), pm1->viewTexture());
}

TEST_F(PortalManagerTest, BrokenPairIsDroppedOnceThenSearchedFor) {
    makePair();
    goLive();
    runFrames(2);
    ASSERT_TRUE(pm1->clearPairedPortal());

    // Only pm2's side is cut; pm1 still names surface 2. A pair holds only while each names the
    // other, so pm1 has to let go as well.
    pm2->PairedPortal = nullptr;
    runFrames(1);
    EXPECT_FALSE(pm1->PairedPortal); // the first broken pass only lets go
    EXPECT_FALSE(pm1->clearPairedPortal());

    runFrames(2); // nobody names surface 1 now: the search finds nothing
    EXPECT_FALSE(pm1->PairedPortal);

    pm2->PairedPortal = surface1;
    runFrames(1); // the search finds the surface that names this one
    EXPECT_EQ(pm1->PairedPortal.get(), surface2);
    // Finding the partner and counting the pair as clear take a pass each, so the flag is checked
    // one frame after the link.
    runFrames(1);
    EXPECT_TRUE(pm1->clearPairedPortal());
}

TEST_F(PortalManagerTest, SearchTakesTheLastSurfaceThatNamesThisOne) {
    makePair();
    GameObject& third = scene().createObject("Third");
    auto* pm3 = third.addComponent<PortalManager>();
    // The third surface is made after the pair and names surface 1 without being named back, which
    // makes it a second candidate for the search.
    pm3->PairedPortal = surface1;
    goLive();
    runFrames(2);
    pm1->PairedPortal = nullptr; // pm2 still names surface 1; so does pm3, made later
    // One pass may do no more than let go of the broken link, and the next one searches, hence two
    // frames.
    runFrames(2);
    EXPECT_EQ(pm1->PairedPortal.get(), &third);
}

TEST_F(PortalManagerTest, AutoPairFindsThePartnerByNameOrStaysUnpaired) {
    for (const std::string name : {"", "Portal2Surface"}) {
        SCOPED_TRACE(name);
        makePair();
        pm1->AutoPair.Enable = true;
        pm1->AutoPair.PortalPairedName = name;
        // AutoPair changes nothing while the link from makePair() holds. It matters only once the
        // link is cut below.
        goLive();
        runFrames(2);
        pm1->PairedPortal = nullptr;
        runFrames(2);
        // With the empty name pm1 stays unpaired, although surface 2 named it when the link was
        // cut. Under AutoPair the name decides, and an empty one does not fall back to the search
        // for a surface that points here.
        EXPECT_EQ(pm1->PairedPortal.get(), name.empty() ? nullptr : surface2);
        engine::destroyImmediate(*portals);
        engine::destroyImmediate(*player);
    }
}

// --- Overlap rule ----------------------------------------------------------------------------------------

TEST_F(PortalManagerTest, TouchingPortalsMoveEachOtherOutOfTheLevel) {
    // Two live portals placed so that their surfaces overlap.
    makePair({0, 1, 0}, engine::math::identity(), {0.3f, 1.2f, 0.0f}, engine::math::identity());
    goLive();
    runFrames(3);
    for (GameObject* root : {root1Object, root2Object}) {
        const Vector3 p = root->transform().localPosition();
        // x and y are fixed, but z may be any whole number from 10000 up to, not including,
        // 1000000. The test therefore pins its range and that it has no fraction, not its value.
        EXPECT_EQ(p.x, 10000.0f);
        EXPECT_EQ(p.y, 10000.0f);
        EXPECT_GE(p.z, 10000.0f);
        EXPECT_LT(p.z, 1000000.0f);
        EXPECT_EQ(p.z, std::floor(p.z));
        EXPECT_TRUE(engine::math::approx(root->transform().localRotation(), engine::math::identity()));
    }
    for (PortalManager* pm : {pm1, pm2}) {
        // Both flags are cleared on both portals, so a portal that was moved away counts as
        // neither placed nor live and has to be placed again before it renders.
        EXPECT_FALSE(pm->tarnickputted);
        EXPECT_FALSE(pm->tarnickactive);
    }
}

TEST_F(PortalManagerTest, OtherCollidersDoNotMoveAPortal) {
    makePair();
    goLive();
    GameObject& box = scene().createObject("Box");
    box.setTag("Box");
    // Right on portal 1's position, so the box overlaps its surface just as another portal would
    // in the test above.
    box.transform().setPosition({0, 1, 0});
    box.addComponent<engine::BoxCollider>();
    auto* body = box.addComponent<engine::RigidBody>();
    // Kinematic, so that gravity and contacts do not carry the box out of the overlap during the
    // three frames.
    body->isKinematic = true;
    runFrames(3);
    EXPECT_TRUE(engine::math::approx(root1Object->transform().position(), {0, 1, 0}));
    EXPECT_TRUE(pm1->tarnickactive);
}

// --- Camera upkeep ---------------------------------------------------------------------------------------

TEST_F(PortalManagerTest, VirtualCamerasAreMadeLazilyPerStepAndKeptInShape) {
    makePair();
    pm1->ViewSettings.Recursion.Steps = 3;
    goLive();
    // Values other than the usual ones, so that copying them to the view cameras can be told from
    // cameras that merely kept their defaults.
    mainCamera->depth = 4.0f;
    mainCamera->allowHDR = false;
    mainCamera->allowMSAA = false;
    mainCamera->useOcclusionCulling = false;
    mainCamera->renderingPath = engine::RenderingPath::Forward;
    runFrames(2);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        GameObject* object = cameraObject(*pm1, c);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->name(), "Portal1Surface Camera " + std::to_string(c));
        EXPECT_EQ(object->tag(), "Untagged");
        EXPECT_EQ(object->transform().parent(), &surface1->transform());
        auto* camera = object->getComponent<engine::Camera>();
        ASSERT_NE(camera, nullptr);
        // The component stays disabled although its view gets drawn: the manager drives these
        // cameras itself.
        EXPECT_FALSE(camera->enabled());
        EXPECT_EQ(camera->nearClipPlane, 0.01f);
        // A view clears as the main camera does, which draws the sky by default.
        EXPECT_EQ(camera->clearFlags, engine::CameraClearFlags::Skybox);
        EXPECT_NE(object->getComponent<engine::Skybox>(), nullptr);
    }
    // Slots are filled only as far as Steps goes: 3 makes cameras 0 to 2, and slot 3 stays empty.
    EXPECT_EQ(cameraObject(*pm1, 3), nullptr);
    EXPECT_NE(cameraObject(*pm2, 0), nullptr);
    EXPECT_EQ(cameraObject(*pm2, 1), nullptr); // the partner keeps its own Steps, 1

    // The main camera's switches reach a camera in the pass after it was made.
    auto* camera0 = cameraObject(*pm1, 0)->getComponent<engine::Camera>();
    runFrames(1);
    // A view camera lies one below the main camera's depth, 4 - 1 = 3, and goes back to that after
    // the change to 10 further down.
    EXPECT_EQ(camera0->depth, 3.0f);
    EXPECT_FALSE(camera0->allowHDR);
    EXPECT_FALSE(camera0->allowMSAA);
    EXPECT_FALSE(camera0->useOcclusionCulling);
    EXPECT_EQ(camera0->renderingPath, engine::RenderingPath::Forward);

    // Someone else's changes are put right on the next pass.
    cameraObject(*pm1, 1)->setName("renamed");
    camera0->clearFlags = engine::CameraClearFlags::Depth;
    camera0->depth = 10.0f;
    runFrames(1);
    EXPECT_EQ(cameraObject(*pm1, 1)->name(), "Portal1Surface Camera 1");
    EXPECT_EQ(camera0->clearFlags, engine::CameraClearFlags::Skybox);
    EXPECT_EQ(camera0->depth, 3.0f);

    // The background follows the main camera's: a solid colour (its colour) for any clear but the sky.
    struct Clear {
        // main is what the main camera is set to, view what camera 0 must then have. Depth and
        // Nothing both turn into SolidColor, so the two values can differ.
        engine::CameraClearFlags main, view;
    };
    for (const Clear c : {Clear{engine::CameraClearFlags::SolidColor, engine::CameraClearFlags::SolidColor},
                          Clear{engine::CameraClearFlags::Depth, engine::CameraClearFlags::SolidColor},
                          Clear{engine::CameraClearFlags::Nothing, engine::CameraClearFlags::SolidColor},
                          Clear{engine::CameraClearFlags::Skybox, engine::CameraClearFlags::Skybox}}) {
        mainCamera->clearFlags = c.main;
        mainCamera->backgroundColor = engine::Color(0.1f, 0.2f, 0.3f, 1);
        runFrames(1);
        EXPECT_EQ(camera0->clearFlags, c.view) << static_cast<int>(c.main);
        EXPECT_EQ(camera0->backgroundColor, mainCamera->backgroundColor);
    }

    // Fewer steps leave the deeper cameras in place, no longer driven.
    GameObject* deep = cameraObject(*pm1, 2);
    const Vector3 before = deep->transform().position();
    pm1->ViewSettings.Recursion.Steps = 1;
    // A move that would show in any camera still being driven. The deeper one has to stay the same
    // object at its old position.
    mainCamera->transform().setPosition({8, 1, -3});
    runFrames(1);
    EXPECT_EQ(cameraObject(*pm1, 2), deep);
    EXPECT_TRUE(engine::math::approx(deep->transform().position(), before));
}

TEST_F(PortalManagerTest, EachPortalGivesItsSkyToThePartnersCameras) {
    makePair();
    auto sky = std::make_shared<engine::Material>(nullptr, "Sky1");
    // The material has no shader; only its identity matters, as the checks compare pointers.
    pm1->PairedPortalSkybox = sky;
    goLive();
    runFrames(3);
    EXPECT_EQ(cameraObject(*pm2, 0)->getComponent<engine::Skybox>()->material, sky);
    // pm2 was given no sky, so the cameras of pm1 have the component with no material in it. The
    // sky set on pm1 must not land on its own cameras.
    EXPECT_EQ(cameraObject(*pm1, 0)->getComponent<engine::Skybox>()->material, nullptr);
}

TEST_F(PortalManagerTest, ReenablingStartsWithEmptySlotsAndKeepsTheRecordedTextureSettings) {
    makePair();
    goLive();
    runFrames(2);
    GameObject* firstCamera = cameraObject(*pm1, 0);
    ASSERT_NE(firstCamera, nullptr);
    ASSERT_NE(pm1->viewTexture(), nullptr);
    const int scratchWidth = pm1->tempRenderText()->width();

    // Disabling and enabling runs the set-up again. That empties the camera and texture slots but
    // keeps the recorded resolution and depth quality.
    pm1->setEnabled(false);
    pm1->setEnabled(true);
    EXPECT_EQ(cameraObject(*pm1, 0), nullptr);
    EXPECT_EQ(pm1->viewTexture(), nullptr);
    runFrames(1);
    ASSERT_NE(cameraObject(*pm1, 0), nullptr);
    // The slot was empty, so a new camera was made for it; the earlier object is not taken up
    // again.
    EXPECT_NE(cameraObject(*pm1, 0), firstCamera);
    EXPECT_NE(scene().find("Portal1Surface Camera 0"), nullptr);
    // Same settings as recorded: the view texture is not made again, so the partner shows nothing.
    EXPECT_EQ(pm1->viewTexture(), nullptr);
    EXPECT_EQ(surfaceMaterial(surface2)->getTexture("_MainTex"), nullptr);

    // Other settings than recorded: the empty slot is made, and the scratch texture made again, at the new
    // size.
    pm1->ViewSettings.Projection.Resolution = {320, 240};
    runFrames(1);
    ASSERT_NE(pm1->viewTexture(), nullptr);
    EXPECT_EQ(pm1->viewTexture()->width(), 320);
    EXPECT_EQ(pm1->tempRenderText()->width(), 320);
    // Guards the check above: had the scratch texture been 320 wide from the start, it would pass
    // without the texture having been made again.
    EXPECT_NE(scratchWidth, 320);
}

// --- Textures and material -------------------------------------------------------------------------------

TEST_F(PortalManagerTest, DefaultSettingsMakeTwoTexturesOfTheRecordedSize) {
    makePair();
    goLive();
    // A fraction and a zero in one setting. The texture's width drops the fraction, 800.5 to 800,
    // while the setting keeps it; a height of 0 is raised to 1 in the setting itself, so no
    // texture is asked for without a size.
    pm1->ViewSettings.Projection.Resolution = {800.5f, 0.0f};
    runFrames(2);
    for (const auto& texture : {pm1->viewTexture(), pm1->tempRenderText()}) {
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), 800);
        EXPECT_EQ(texture->height(), 1);
        // High gives 24 depth bits and Fast, set further down, gives 16.
        EXPECT_EQ(texture->depth(), 24);
    }
    EXPECT_NE(pm1->viewTexture(), pm1->tempRenderText());
    EXPECT_EQ(pm1->viewTexture()->name(), "Portal1Surface RenderTexture 0");
    EXPECT_EQ(pm1->ViewSettings.Projection.Resolution, engine::Vector2(800.5f, 1.0f)); // raised in place
    EXPECT_EQ(pm1->currentProjectionResolution(), engine::Vector2(800.5f, 1.0f));
    EXPECT_EQ(pm1->ViewSettings.Projection.CurrentDepthQuality, PortalManager::DepthQualityEnum::High);

    // Later changes make both textures again, and are recorded.
    const auto view = pm1->viewTexture();
    pm1->ViewSettings.Projection.Resolution = {64, 64};
    pm1->ViewSettings.Projection.DepthQuality = PortalManager::DepthQualityEnum::Fast;
    runFrames(2);
    EXPECT_NE(pm1->viewTexture(), view);
    for (const auto& texture : {pm1->viewTexture(), pm1->tempRenderText()}) {
        EXPECT_EQ(texture->width(), 64);
        EXPECT_EQ(texture->depth(), 16);
    }
    EXPECT_EQ(pm1->currentProjectionResolution(), engine::Vector2(64, 64));
}

TEST_F(PortalManagerTest, SurfaceMaterialShowsThePartnersViewAndTheOverlaySettings) {
    makePair();
    auto pattern = std::make_shared<engine::Texture>();
    // A reference into pm1's own settings, so switching the overlay off further down reaches the
    // running manager.
    auto& d = pm1->ViewSettings.Distorsion;
    d.EnableDistorsion = true;
    d.Pattern = pattern;
    d.Color = {0.5f, 0.25f, 1.0f, 0.75f};
    d.Tiling = 7;
    d.SpeedX = 0.5f;
    d.SpeedY = -2.0f;
    goLive();
    runFrames(3);
    const auto m = surfaceMaterial(surface1);
    EXPECT_EQ(m->getTexture("_MainTex"), pm2->viewTexture());
    EXPECT_EQ(m->getInt("_EnableDistorsionPattern"), 1);
    EXPECT_EQ(m->getTexture("_DistorsionPattern"), pattern);
    EXPECT_EQ(m->getColor("_DistorsionPatternColor"), engine::Color(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(m->getInt("_DistorsionPatternTiling"), 7);
    // The speeds reach the shader with their sign turned: 0.5 becomes -0.5 and -2 becomes 2.
    EXPECT_EQ(m->getFloat("_DistorsionPatternSpeedX"), -0.5f);
    EXPECT_EQ(m->getFloat("_DistorsionPatternSpeedY"), 2.0f);

    d.EnableDistorsion = false;
    runFrames(1);
    // m is the material fetched before the change, so the manager has to write into the same
    // object on later passes too, not replace it.
    EXPECT_EQ(m->getInt("_EnableDistorsionPattern"), 0);
}

TEST_F(PortalManagerTest, EnableRenderShowsOrHidesTheSurface) {
    makePair();
    goLive();
    // EnableRender hides only this portal's own surface. Its view must still be drawn, because
    // surface 1 shows it.
    pm2->PortalSettings.EnableRender = false;
    runFrames(3);
    EXPECT_FALSE(surface2->getComponent<engine::MeshRenderer>()->enabled());
    EXPECT_TRUE(surface1->getComponent<engine::MeshRenderer>()->enabled());
    // Surface 1 still shows the partner's view.
    EXPECT_EQ(surfaceMaterial(surface1)->getTexture("_MainTex"), pm2->viewTexture());
    pm2->PortalSettings.EnableRender = true;
    runFrames(1);
    EXPECT_TRUE(surface2->getComponent<engine::MeshRenderer>()->enabled());
}

// --- Diagnostics -----------------------------------------------------------------------------------------

TEST_F(PortalManagerTest, NearClipAndMissingColliderAreReportedEveryPass) {
    makePair();
    goLive();
    mainCamera->nearClipPlane = 0.3f;
    engine::destroyImmediate(*surface1->getComponent<engine::MeshCollider>());
    logTexts();
    runFrames(4); // the first pass only finds the camera
    // Kept in a variable because reading empties the log, and both counts have to look at the same
    // lines.
    const auto lines = logTexts();
    // Of the four passes three report. Both portals check the main camera, 3 * 2 = 6 lines, but
    // only surface 1 lost its collider, which gives 3.
    EXPECT_EQ(countLines(lines, "The nearClipPlane of 'Main Camera' is not equal to 0.01"), 6);
    EXPECT_EQ(countLines(lines, "No collider component found"), 3);
    EXPECT_NE(pm1->viewTexture(), nullptr); // rendering goes on

    mainCamera->nearClipPlane = 0.01f;
    runFrames(1);
    EXPECT_EQ(countLines(logTexts(), "The nearClipPlane of 'Main Camera' is not equal to 0.01"), 0);
}

// --- Camera layout ---------------------------------------------------------------------------------------

// Camera 0 sits where the main camera would be if the partner were this portal, seen half turned; camera j
// where camera j - 1 would be, carried through once more, so that the partner seen nested in a level is a
// window into the next. The surfaces' scale must not matter.
TEST_F(PortalManagerTest, VirtualCamerasTakeTheMirroredPoseOfTheMainCamera) {
    struct Case {
        Vector3 root1;
        Quaternion rot1;
        Vector3 root2;
        Quaternion rot2;
        Vector3 eye;
        // Only this many cameras are compared, although Steps is 3 in both cases.
        int levels; // levels in which the partner still shows
    };
    const Quaternion half = engine::math::angleAxis(180, {0, 1, 0});
    const Case cases[] = {
        // At an angle: the partner is not seen again from behind this surface.
        {{2, 1, 5},
         engine::math::euler({0, 30, 0}),
         {-6, 2, 1},
         engine::math::euler({0, -90, 0}),
         {-3, 2.7f, 2.5f},
         1},
        // Facing each other: every level sees the partner again.
        {{0, 1, 0}, engine::math::identity(), {0.5f, 1, -8}, half, {0.2f, 1.2f, -3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        makePair(c.root1, c.rot1, c.root2, c.rot2);
        pm1->ViewSettings.Recursion.Steps = 3;
        goLive();
        const engine::Transform& a = surface1->transform();
        const engine::Transform& b = surface2->transform();
        Vector3 eye = c.eye;
        // Aims the main camera at the partner's surface, so that it is in sight and the views are
        // needed.
        Quaternion look = engine::math::lookRotation(b.position() - c.eye);
        mainCamera->transform().setWorldPose(eye, look);
        runFrames(3);
        for (int j = 0; j < c.levels; ++j) {
            SCOPED_TRACE(j);
            // The eye is taken into the partner's frame, turned half round and put into this
            // portal's frame. Both variables are overwritten, so each level starts from the one
            // before. In the facing case rot1 * half * inverse(rot2) is the identity: each level
            // then just moves the eye by a - b and leaves the look as it was.
            eye = a.position() + c.rot1 * (half * (glm::inverse(c.rot2) * (eye - b.position())));
            look = c.rot1 * half * glm::inverse(c.rot2) * look;
            const engine::Transform& cam = cameraObject(*pm1, j)->transform();
            EXPECT_TRUE(engine::math::approx(cam.position(), eye, 1e-3f))
                << engine::math::toString(cam.position());
            EXPECT_TRUE(engine::math::approx(cam.rotation(), look, 1e-4f));
            auto* camera = cam.gameObject().getComponent<engine::Camera>();
            EXPECT_EQ(camera->fieldOfView, mainCamera->fieldOfView);
            EXPECT_EQ(camera->farClipPlane, mainCamera->farClipPlane);
            EXPECT_EQ(camera->aspect(), mainCamera->aspect());
        }
        // Has to come last in the loop, since a, b and the cameras live in this scene. The next
        // case then starts without this one's portals.
        engine::SceneManager::instance().unloadAll();
        engine::SceneManager::instance().createScene("Test");
    }
}

TEST_F(PortalManagerTest, PlayerAtThePartnersPositionPutsCameraZeroAtThisSurface) {
    makePair();
    goLive();
    mainCamera->transform().setPosition(surface2->transform().position());
    runFrames(2);
    // The eye's offset from the partner is zero, and turning a zero offset leaves it zero, so the
    // camera lands on the surface's origin whatever the rotations.
    EXPECT_TRUE(engine::math::approx(cameraObject(*pm1, 0)->transform().localPosition(), {0, 0, 0}));
}

TEST_F(PortalManagerTest, CullingDropsExcludedLayersAndLayerFour) {
    makePair();
    GameObject& marker = scene().createObject("Marker");
    // Layer 9 is listed twice and must still end up cleared, the entry without an object is
    // ignored so layer 10 stays visible, and 31 tests the top bit of the mask.
    pm1->PortalFunctionality.ExcludedObjsFromRender = {
        {&marker, 9}, {nullptr, 10}, {&marker, 9}, {&marker, 31}};
    goLive();
    mainCamera->cullingMask = engine::LayerMask(0xFFFFFFFFu & ~(1u << 3));
    // Both surfaces in sight, so that both draw their views.
    mainCamera->transform().setPosition({5, 1, -8});
    runFrames(2);
    const auto mask = cameraObject(*pm1, 0)->getComponent<engine::Camera>()->cullingMask.value;
    // Layer 3 is missing because the main camera lacks it, and layer 4 is dropped without being
    // listed. With 9 and 31 the mask is 0x7FFFFDE7. The partner has no exclusions of its own and
    // loses only 3 and 4, since the list is kept per portal.
    EXPECT_EQ(mask, 0xFFFFFFFFu & ~((1u << 3) | (1u << 4) | (1u << 9) | (1u << 31)));
    EXPECT_EQ(cameraObject(*pm2, 0)->getComponent<engine::Camera>()->cullingMask.value,
              0xFFFFFFFFu & ~((1u << 3) | (1u << 4)));
}

// The near plane of a camera behind this surface lies on the surface; in front of it, or nearly on it, the
// ordinary projection stays.
TEST_F(PortalManagerTest, ObliqueNearPlaneOnlyForCamerasBehindTheSurface) {
    makePair();
    goLive();
    struct Case {
        float zInFrontOfPartner; // main camera's offset along the partner's -forward
        bool oblique;
    };
    // The main camera's distance in front of the partner becomes the view camera's distance behind
    // this surface. The oblique cases come first and the same camera is used throughout, so going
    // from 0.2 to 0.02 also checks that a custom projection is taken off again.
    for (Case c : {Case{3.0f, true}, Case{0.2f, true}, Case{0.02f, false}, Case{-2.0f, false}}) {
        SCOPED_TRACE(c.zInFrontOfPartner);
        mainCamera->transform().setPosition(surface2->transform().position() -
                                            surface2->transform().forward() * c.zInFrontOfPartner);
        runFrames(2);
        auto* camera = cameraObject(*pm1, 0)->getComponent<engine::Camera>();
        EXPECT_EQ(camera->hasCustomProjection(), c.oblique);
    }
}

} // namespace
