#pragma once
// Mechanisms in a tiny scene: the game's own templates from the build's assets, and objects made in code
// for the pieces a test leaves out. Trigger events are delivered by hand where the physics is not the point.
#include "SceneFixture.h"

#include "engine/audio/AudioTypes.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Objects.h"
#include "game/mechanisms/MechanismTypes.h"
#include "game/player/PlayerTypes.h"
#include "game/state/VantrelGames.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mechanism_test {

class MechanismFixture : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        engine::registerRenderTypes();
        engine::registerPhysicsTypes();
        engine::registerAudioTypes();
        game::registerPlayerTypes();
        game::registerMechanismTypes();
        engine::AssetStore::setMainRoot(GW_BUILD_ASSET_DIR);
        engine::Shader::setAssetsFolder(GW_BUILD_ASSET_DIR);
        game::VantrelGames::resetForLaunch();
        m_store = std::filesystem::path(::testing::TempDir()) /
                  ("gw_mechanism_store_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_store);
        engine::SettingsStore::configure(m_store.string());
    }
    void TearDown() override {
        SceneFixture::TearDown();
        engine::SettingsStore::configure("");
        std::filesystem::remove_all(m_store);
    }

public:
    engine::Scene& open() { return scene(); }
    void frames(int n) { runFrames(n); }

    /// A copy of templates/NAME.json at `position`.
    engine::GameObject& fromTemplate(const std::string& name,
                                     engine::Vector3 position = engine::Vector3(0.0f)) {
        std::string error;
        engine::GameObject* top =
            engine::AssetStore::main().loadTemplate("templates/" + name + ".json", error);
        EXPECT_NE(top, nullptr) << error;
        engine::GameObject& copy = engine::instantiate(*top, position, engine::math::identity());
        copy.setName(name);
        return copy;
    }

    /// An object with a box collider (the thing that enters a volume), tagged `tag`.
    engine::GameObject& visitor(const std::string& name, const std::string& tag) {
        engine::GameObject& o = scene().createObject(name);
        o.setTag(tag);
        o.addComponent<engine::BoxCollider>();
        return o;
    }

    static void enter(engine::Component& volume, engine::GameObject& who) {
        volume.onTriggerEnter(*who.getComponent<engine::Collider>());
    }
    static void leave(engine::Component& volume, engine::GameObject& who) {
        volume.onTriggerExit(*who.getComponent<engine::Collider>());
    }

    static std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        for (const auto& line : engine::Log::drain())
            if (line.text != "Saving") out.push_back(line.text);
        return out;
    }

    std::filesystem::path m_store;
};

} // namespace mechanism_test
