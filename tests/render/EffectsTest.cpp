// Post-processing volumes, particle effects, level files naming render components, the frame's
// allocations, and running with no graphics device.
#include "AllocationCounter.h"
#include "SceneRenderTest.h"

#include "engine/render/Graphics.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Skybox.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"

#include <gmock/gmock.h>

namespace {

using namespace engine;
using gwtest::colourNear;

class PostProcessTest : public gwtest::SceneRenderTest {};

// The volume's effects are switched on in turn and each frame is compared with one baseline, so
// settings left from one step carry over into the next.
TEST_F(PostProcessTest, AVolumeChangesTheImageOnlyWhileEnabled) {
    Camera& cam = camera("Main Camera", {0, 0, 0});
    cam.backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);
    shape("Lamp", {0, 0, 5}, Vector3(1.0f), unlit(Color(1, 1, 1)));
    // This is taken before any volume exists and is the reference for all the later comparisons.
    const Image plain = frame();
    GameObject& holder = scene().createObject("PostProcessing");
    auto* volume = holder.addComponent<PostProcessVolume>();
    // With these two off, the vignette is the one effect left, and the check below relies on its
    // being enabled by default.
    volume->colorGrading.enabled = false;
    volume->bloom.enabled = false;

    // Vignette: corners darker, centre as it was.
    const Image vignette = frame();
    EXPECT_LT(vignette.pixel(1, 1).r, plain.pixel(1, 1).r - 0.1f);
    EXPECT_TRUE(colourNear(gwtest::centre(vignette), gwtest::centre(plain)));
    // Applying the effect must not count as another camera render.
    EXPECT_EQ(Graphics::lastFrame().cameraRenders, 1);

    // Bloom: the lamp's surroundings glow; far corners do not.
    volume->vignette.enabled = false;
    volume->bloom.enabled = true;
    // The threshold lies between the background at 0.5 and the lamp at 1. With no soft knee the
    // background adds no glow, so the far corner can be held to its plain value.
    volume->bloom.threshold = 0.6f;
    volume->bloom.intensity = 2.0f;
    volume->bloom.softKnee = 0.0f;
    const Image bloom = frame();
    const Vector3 lamp = cam.worldToScreenPoint({0, 0, 5});
    const int x = static_cast<int>(lamp.x) + 9, y = static_cast<int>(lamp.y); // 3 pixels off the lamp's edge
    // Setting this environment variable saves the bloom frame for looking at by eye; the checks do
    // not depend on it.
    if (std::getenv("GW_RENDER_SHOTS")) Graphics::saveScreenshot("/tmp/gw_bloom.png");
    EXPECT_GT(bloom.pixel(x, y).r, plain.pixel(x, y).r + 0.05f);
    EXPECT_TRUE(colourNear(bloom.pixel(1, 1), plain.pixel(1, 1), 0.02f));
    // Half the weight, less glow.
    volume->weight = 0.5f;
    const float half = frame().pixel(x, y).r;
    // The half-weight pixel must lie strictly between the plain and the full result, at least 0.02
    // from either, so neither ignoring the weight nor dropping the effect would pass.
    EXPECT_LT(half, bloom.pixel(x, y).r - 0.02f);
    EXPECT_GT(half, plain.pixel(x, y).r + 0.02f);
    volume->weight = 1.0f;

    // Colour grading with no saturation turns a coloured background grey.
    volume->colorGrading.enabled = true;
    // This removes all colour, which needs the full weight restored above. Bloom is still on, so
    // the background alone does not fix the grey's level, and the checks compare the channels with
    // each other.
    volume->colorGrading.saturation = -100;
    volume->colorGrading.contrast = 0;
    volume->vignette.enabled = false;
    cam.backgroundColor = Color(0.8f, 0.2f, 0.2f, 1);
    const Color grey = frame().pixel(2, 2);
    EXPECT_NEAR(grey.r, grey.g, 0.02f);
    EXPECT_NEAR(grey.g, grey.b, 0.02f);

    volume->setEnabled(false);
    cam.backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);
    // The background is back at its first value, so a disabled volume must give the baseline
    // exactly, without even a rounding difference.
    EXPECT_EQ(frame().pixels, plain.pixels);
}

class ParticleTest : public gwtest::SceneRenderTest {
protected:
    // The rate is set to 0 so that particles come from emit() or bursts unless a test sets a rate.
    // The scene owns the object, so the reference is good until that object is destroyed.
    ParticleEffect& effect(Vector3 at) {
        GameObject& o = scene().createObject("Sparks");
        o.transform().setPosition(at);
        auto* p = o.addComponent<ParticleEffect>();
        p->emissionRate = 0;
        return *p;
    }
};

TEST_F(ParticleTest, EmissionRateAndBurstsSpawnAndLifetimesEnd) {
    ParticleEffect& p = effect({0, 0, 0});
    EXPECT_TRUE(p.isPlaying()); // plays on awake
    p.emissionRate = 10;
    p.startLifetime = 10;
    p.bursts = {ParticleBurst{0.25f, 7}};
    // Ten a second for 0.2 s gives 2 particles.
    p.simulate(0.2f);
    EXPECT_EQ(p.particleCount(), 2);
    // The time goes from 0.2 to 0.3 s, which adds a third particle from the rate and 7 from the
    // burst at 0.25 s, 10 in all.
    p.simulate(0.1f); // passes the burst
    EXPECT_EQ(p.particleCount(), 10);
    p.stop();
    // Had emission gone on, this second would have added ten more.
    p.simulate(1.0f);
    EXPECT_EQ(p.particleCount(), 10); // stopping lets live particles live on
    EXPECT_TRUE(p.isAlive());
    // The total reaches 10.3 s. The particles were born by 0.3 s and live for 10, so the last one
    // is gone and the effect is no longer alive.
    p.simulate(9.0f);
    EXPECT_EQ(p.particleCount(), 0);
    EXPECT_FALSE(p.isAlive());

    p.maxParticles = 5;
    // emit() works on a stopped effect too. The 15 particles over the limit are dropped and do not
    // wait for free places.
    p.emit(20);
    EXPECT_EQ(p.particleCount(), 5);
    p.clear();
    EXPECT_EQ(p.particleCount(), 0);
}

TEST_F(ParticleTest, CountsAndRatesSetFromCodeAreHeldToTheEffectsLimits) {
    struct Case {
        int maxParticles;
        float emissionRate, dt;
        int want;
    };
    const int kMax = ParticleEffect::kMaxParticles;
    // In the third case rate times step is 1e60, too large for a float, and must still end at the
    // limit of 50. An infinite rate fills the effect, a rate that is not a number spawns nothing,
    // and a negative limit counts as 0.
    const Case cases[] = {
        {2000000000, 0, 0.02f, kMax},    // the emit below may not ask for 2e9 slots
        {2000000000, 1e30f, 0.5f, kMax}, // a rate no int can count, cut to the highest rate
        {50, 1e30f, 1e30f, 50},
        {50, std::numeric_limits<float>::infinity(), 0.02f, 50},
        {50, std::numeric_limits<float>::quiet_NaN(), 0.02f, 0},
        {-5, 1000, 0.02f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxParticles << " " << c.emissionRate << " " << c.dt);
        ParticleEffect& p = effect({0, 0, 0});
        p.maxParticles = c.maxParticles;
        p.emissionRate = c.emissionRate;
        // The lifetime is far longer than the short steps, so in those cases the count is not
        // lowered by particles dying.
        p.startLifetime = 1e30f;
        if (c.emissionRate == 0) p.emit(2000000000);
        p.simulate(c.dt);
        // The second step checks that an effect already full stays at its limit.
        p.simulate(c.dt);
        EXPECT_EQ(p.particleCount(), c.want);
        // The effect is destroyed each time round so that a case does not leave its particles in
        // the scene for the next. p must not be used after this.
        scene().destroyImmediate(p.gameObject());
    }
}

TEST_F(ParticleTest, AOneShotEffectStopsAtTheEndOfItsDuration) {
    ParticleEffect& p = effect({0, 0, 0});
    p.looping = false;
    p.duration = 1.0f;
    p.emissionRate = 4;
    p.startLifetime = 0.5f;
    // The 60 steps make 3 s. Emission ends at 1 s and the last particle is gone 0.5 s later, so
    // the effect has long stopped and emptied.
    for (int i = 0; i < 60; ++i)
        p.simulate(0.05f);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.particleCount(), 0);
}

TEST_F(ParticleTest, ParticlesDrawAsFacingQuadsThatFadeOverTheirLives) {
    camera("Main Camera", {0, 0, 0});
    ParticleEffect& p = effect({0, 0, 5});
    // No speed and no radius keep the particle at the centre of the view, and equal start and end
    // sizes keep it covering that pixel. The alpha is then the one thing that changes over its
    // life.
    p.startSpeed = 0;
    p.shapeRadius = 0;
    p.startSize = 2;
    p.endSize = 2;
    p.startLifetime = 1;
    p.startColor = Color(1, 1, 1, 1);
    p.endColor = Color(1, 1, 1, 0);
    auto flat = std::make_shared<Material>(Shader::find("Particles/Additive"));
    // Additive drawing over black shows the tint times the particle's alpha, so the centre pixel
    // gives the fade directly.
    flat->setColor("_TintColor", Color(1, 0.5f, 0.25f, 1));
    p.material = flat;
    p.emit(1);
    const Color young = gwtest::centre(frame());
    EXPECT_TRUE(colourNear(young, Color(1, 0.5f, 0.25f), 0.06f));
    // 24 steps of 0.02 s are 0.48 s, which leaves an alpha of about 0.52. Red is then about 0.52
    // and green about 0.26.
    runFrames(24, 0.02f); // about half its life
    const Color old = gwtest::centre(frame());
    EXPECT_NEAR(old.r, 0.5f, 0.08f);
    EXPECT_NEAR(old.g, 0.25f, 0.06f);
    // This brings the total to 54 steps or 1.08 s, past the lifetime of 1, so the background shows
    // again.
    runFrames(30, 0.02f);
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0, 0, 0)));
}

class LevelFileTest : public gwtest::SceneRenderTest {};

TEST_F(LevelFileTest, LevelFilesSetRenderComponentsByTheirFieldNames) {
    const std::string text = R"({
      "settings": { "ambient": [0.1, 0.2, 0.3, 1], "skybox": "materials/Sky.json" },
      "objects": [
        { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, 0], "components": [
            { "type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.01, "farClipPlane": 100, "depth": -1,
              "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1], "cullingMask": [0, 8],
              "renderingPath": "Forward", "allowHDR": false, "allowMSAA": false, "useOcclusionCulling": false },
            { "type": "Skybox", "material": "materials/Sky.json" } ] },
        { "name": "Cube", "position": [0, 0, 5], "components": [
            { "type": "MeshFilter", "mesh": "builtin:cube" },
            { "type": "MeshRenderer", "materials": ["materials/Default.json"], "shadowCastingMode": "Off",
              "receiveShadows": false } ] },
        { "name": "DLight", "rotation": [50, -30, 0], "components": [
            { "type": "Light", "lightType": "Directional", "shadows": "Hard", "intensity": 1.2, "color": [1, 1, 1, 1] } ] },
        { "name": "Volume", "components": [
            { "type": "PostProcessVolume", "enabled": false, "bloom": { "intensity": 2, "threshold": 0.8 },
              "vignette": { "enabled": false }, "colorGrading": { "saturation": 20 } } ] },
        { "name": "Sparks", "components": [
            { "type": "ParticleEffect", "bursts": [ { "time": 0, "count": 5 } ], "emissionRate": 0,
              "material": "materials/Spark.json", "startColor": [1, 0.5, 0, 1] } ] } ] })";
    SceneBuilder builder(AssetStore::main(), "assets/scenes/RenderTest.json", "RenderTest");
    ASSERT_TRUE(builder.begin(text)) << builder.error();
    ASSERT_TRUE(builder.buildNext(100)) << builder.error();
    auto built = builder.finish();
    ASSERT_NE(built, nullptr) << builder.error();
    // The scene is handed over here and built is left empty; the checks go through s from now on.
    Scene& s = SceneManager::instance().setActiveScene(std::move(built));

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->fieldOfView, 50.0f);
    EXPECT_EQ(cam->nearClipPlane, 0.01f);
    // The file lists layer numbers, not a mask value: [0, 8] sets bits 0 and 8, which makes 257.
    EXPECT_EQ(cam->cullingMask.value, (1u << 0) | (1u << 8));
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(cam->renderingPath, RenderingPath::Forward);
    EXPECT_FALSE(cam->allowHDR);
    ASSERT_NE(cam->gameObject().getComponent<Skybox>()->material, nullptr);
    auto* renderer = s.find("Cube")->getComponent<MeshRenderer>();
    ASSERT_EQ(renderer->materials.size(), 1u);
    EXPECT_EQ(renderer->sharedMaterial()->name(), "Default");
    EXPECT_EQ(renderer->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_EQ(s.find("Cube")->getComponent<MeshFilter>()->mesh->name(), "Cube");
    auto* l = s.find("DLight")->getComponent<Light>();
    EXPECT_EQ(l->shadows, LightShadows::Hard);
    EXPECT_FLOAT_EQ(l->intensity, 1.2f);
    auto* volume = s.find("Volume")->getComponent<PostProcessVolume>();
    EXPECT_FALSE(volume->enabled());
    EXPECT_FLOAT_EQ(volume->bloom.intensity, 2.0f);
    EXPECT_FALSE(volume->vignette.enabled);
    EXPECT_FLOAT_EQ(volume->colorGrading.saturation, 20.0f);
    auto* sparks = s.find("Sparks")->getComponent<ParticleEffect>();
    EXPECT_EQ(sparks->bursts.size(), 1u);
    // The test has run no step and the rate is 0, so these five come from the burst at time 0,
    // which has to fire without a frame being run.
    EXPECT_EQ(sparks->particleCount(), 5);
    RenderSystem& system = s.system<RenderSystem>();
    EXPECT_EQ(system.ambientLight(), Color(0.1f, 0.2f, 0.3f, 1));
    ASSERT_NE(system.skybox(), nullptr);
    EXPECT_EQ(system.skybox()->name(), "Sky");
    EXPECT_EQ(system.mainLight(), l);
    // The volume is in the scene but the file disables it, so it must not be picked as the active
    // one.
    EXPECT_EQ(system.activeVolume(), nullptr);

    const Image image = frame();
    const Vector3 cube = cam->worldToScreenPoint({0, 0, 5});
    // The camera clears to solid black despite its Skybox component, so a red this bright at the
    // cube's centre has to come from the lit cube.
    EXPECT_GT(image.pixel(static_cast<int>(cube.x), static_cast<int>(cube.y)).r, 0.3f);
}

TEST_F(LevelFileTest, AnUnknownRenderFieldIsAnErrorNamingIt) {
    const std::string text = R"({ "objects": [ { "name": "Cam", "components": [
        { "type": "Camera", "fieldOfVision": 50 } ] } ] })";
    SceneBuilder builder(AssetStore::main(), "assets/scenes/Bad.json", "Bad");
    // The chain stops at the first stage that fails. The test accepts a failure at any of them, as
    // long as the message quotes the unknown field.
    bool ok = builder.begin(text) && builder.buildNext(100) && builder.finish() != nullptr;
    EXPECT_FALSE(ok);
    EXPECT_THAT(builder.error(), testing::HasSubstr("fieldOfVision"));
}

class FrameAllocationTest : public gwtest::SceneRenderTest {};

TEST_F(FrameAllocationTest, DrawingAFrameAllocatesNothingOnceWarm) {
    // Screen camera with shadows, sky, transparency, particles and post-processing, plus a disabled camera
    // rendered on request into a scratch texture and copied out, as portal views are.
    Camera& main = camera("Main Camera", {0, 2, -6}, glm::normalize(Vector3(0, -0.3f, 1)));
    main.clearFlags = CameraClearFlags::Skybox;
    shape("Floor", {0, 0, 0}, Vector3(1), standard(Color(1, 1, 1)), "plane");
    shape("Box", {0, 1, 0}, Vector3(1), standard(Color(1, 0, 0)));
    auto glass = standard(Color(0.5f, 0.5f, 1, 0.5f));
    glass->setBlendMode(BlendMode::Transparent);
    shape("Glass", {1, 1, -1}, Vector3(1), glass, "quad");
    light({0.3f, -1, 0.4f}, LightShadows::Hard);
    scene().createObject("Volume").addComponent<PostProcessVolume>();
    GameObject& sparks = scene().createObject("Sparks");
    sparks.addComponent<ParticleEffect>()->emissionRate = 50;
    Camera& view = camera("View", {0, 1, 3}, {0, 0, -1});
    // Being disabled, this camera is left out of system.render() and draws when view.render() is
    // called.
    view.setEnabled(false);
    auto scratch = std::make_shared<RenderTexture>(64, 48, 24);
    auto shown = std::make_shared<RenderTexture>(64, 48, 24);
    view.targetTexture = scratch;

    RenderSystem& system = scene().system<RenderSystem>();
    ParticleEffect& effect = *sparks.getComponent<ParticleEffect>();
    // The view is drawn and copied out before the main render, and endFrame comes last so that the
    // counts of the whole frame end up in lastFrame.
    auto drawFrame = [&] {
        effect.simulate(0.02f);
        view.render();
        Graphics::copyTexture(*scratch, *shown);
        system.render();
        system.endFrame();
    };
    // The 200 steps cover 4 s of simulated time, in which about 200 particles are emitted at 50 a
    // second.
    for (int i = 0; i < 200; ++i)
        drawFrame(); // fills particle pools and every list to its working size
    // The counter runs from program start, so the difference between two readings is what matters.
    // No assertion stands between them, since anything it allocated would be counted as well.
    const std::size_t before = testing_support::allocationCount();
    for (int i = 0; i < 20; ++i)
        drawFrame();
    EXPECT_EQ(testing_support::allocationCount() - before, 0u);
    // lastFrame holds one frame, not the sum of the twenty: the requested view and the main camera
    // make two renders, with one copy.
    EXPECT_EQ(Graphics::lastFrame().cameraRenders, 2);
    EXPECT_EQ(Graphics::lastFrame().textureCopies, 1);
}

TEST(NoDeviceTest, ScenesRunAndCamerasRenderAsNothingWithoutAGraphicsDevice) {
    // This test has no fixture, so it sets up the context and the render types itself before
    // detaching.
    gwtest::renderContext();
    registerRenderTypes();
    Graphics::detach();
    Scene& s = SceneManager::instance().createScene("NoDevice");
    GameObject& o = s.createObject("Cam");
    Camera& c = *o.addComponent<Camera>();
    c.targetTexture = std::make_shared<RenderTexture>(8, 8, 16);
    GameObject& cube = s.createObject("Cube");
    cube.addComponent<MeshFilter>()->mesh = primitives::cube();
    cube.addComponent<MeshRenderer>()->materials = {std::make_shared<Material>(Shader::find("Standard"))};
    // Both ways of rendering are tried: a direct call here, then whole frames through the runtime.
    // Neither may count a render or create the target's storage.
    c.render();
    Runtime::instance().runFrames(2, 0.02f);
    EXPECT_EQ(Graphics::lastFrame().cameraRenders, 0);
    EXPECT_FALSE(c.targetTexture->isCreated());
    // The scene is unloaded while still detached, so its components must also go without a device.
    // c and the other references end here, which is why the target is checked first.
    SceneManager::instance().unloadAll();
    // The shared context is attached again for the tests that run after this one.
    Graphics::attach(*gwtest::renderContext());
}

} // namespace
