/*
 * Lets a test build a small scene in code, run it for a frame and examine the resulting pixels.
 * SetUp prepares the GL context and render types before the base fixture starts, so the placing
 * helpers can rely on both. Each helper returns a reference, which a test can use to adjust the
 * object or component before it calls frame().
 */
#pragma once
// A running scene drawn headless: the shared GL context, the shipped assets, helpers to place cubes,
// cameras and lights, and a frame runner.
#include "RenderTestContext.h"
#include "RenderTestUtil.h"
#include "SceneFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/Runtime.h"

namespace gwtest {

class SceneRenderTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        std::string error;
        m_context = renderContext(&error);
        // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body, so
        // no test runs with a null context.
        ASSERT_NE(m_context, nullptr) << error;
        // Repeated for every test because the context is shared and may still have another size.
        // 96 by 64 gives a 3:2 picture.
        m_context->resize(96, 64);
        engine::registerRenderTypes();
        SceneFixture::SetUp();
        engine::AssetStore::setMainRoot(assetsFolder());
        engine::Graphics::endFrame();
        engine::Graphics::endFrame();
    }

    std::shared_ptr<engine::Material> unlit(engine::Color colour) {
        auto m = std::make_shared<engine::Material>(engine::Shader::find("Unlit/Color"), "Unlit");
        m->setColor(colour);
        return m;
    }
    std::shared_ptr<engine::Material> standard(engine::Color colour) {
        auto m = std::make_shared<engine::Material>(engine::Shader::find("Standard"), "Lit");
        m->setColor(colour);
        return m;
    }

    engine::GameObject& shape(const std::string& name, engine::Vector3 position, engine::Vector3 scale,
                              std::shared_ptr<engine::Material> material, const char* mesh = "cube") {
        engine::GameObject& o = scene().createObject(name);
        o.transform().setPosition(position);
        o.transform().setLocalScale(scale);
        o.addComponent<engine::MeshFilter>()->mesh = engine::primitives::builtin(mesh);
        // The list is replaced by this one material. Passing the same pointer to several shapes
        // makes them share it, so a later setColor changes them all.
        o.addComponent<engine::MeshRenderer>()->materials = {std::move(material)};
        return o;
    }

    /// A camera at `position` looking along `forward`, clearing to black.
    engine::Camera& camera(const std::string& name, engine::Vector3 position,
                           engine::Vector3 forward = engine::math::kForward) {
        engine::GameObject& o = scene().createObject(name);
        o.transform().setPosition(position);
        o.transform().setRotation(engine::math::lookRotation(forward));
        auto* c = o.addComponent<engine::Camera>();
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        // Pixels that no object covers read back as opaque black, a known value to compare
        // against.
        c->backgroundColor = engine::Color(0, 0, 0, 1);
        return *c;
    }

    engine::Light& light(engine::Vector3 direction,
                         engine::LightShadows shadows = engine::LightShadows::None) {
        engine::GameObject& o = scene().createObject("DLight");
        // Only the direction is set; the position and the kind of light keep their defaults.
        o.transform().setRotation(engine::math::lookRotation(direction));
        auto* l = o.addComponent<engine::Light>();
        l->color = engine::Color(1, 1, 1, 1);
        l->shadows = shadows;
        return *l;
    }

    /// One frame of the loop (updates, after-frame pass, drawing), then the screen's pixels.
    engine::Image frame() {
        runFrames(1, 0.02f);
        return engine::Graphics::readPixels();
    }

    // Not owned: the fixture never deletes it. Null until SetUp has run.
    engine::HeadlessGlContext* m_context = nullptr;
};

} // namespace gwtest
