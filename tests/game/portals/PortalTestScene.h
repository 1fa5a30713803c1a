#pragma once
// A live portal pair for component tests: the game's own "Portals" template, a player with the main camera,
// and handles to the pieces the tests look at.
#include "SceneFixture.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshColliderSource.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Clone.h"
#include "engine/scene/Objects.h"
#include "game/portals/PortalManager.h"
#include "game/portals/PortalTypes.h"
#include "game/state/VantrelGames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace portal_test {

/// The repository's assets folder (templates and shaders are read from the sources).
inline std::string sourceAssets() {
    return testing_support::testData("../../../assets");
}

inline std::vector<std::string> logTexts() {
    std::vector<std::string> out;
    for (const auto& line : engine::Log::drain())
        out.push_back(line.text);
    return out;
}

inline int countLines(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& l : lines)
        n += l == text ? 1 : 0;
    return n;
}

class PortalScene : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        engine::registerRenderTypes();
        engine::registerPhysicsTypes();
        game::registerPortalTypes();
        engine::AssetStore::setMainRoot(sourceAssets());
        engine::Shader::setAssetsFolder(sourceAssets());
        game::VantrelGames::resetForLaunch();
        engine::installMeshColliderSource();
    }

    /// A copy of the "Portals" template with both roots placed, and a player with the main camera.
    /// Nothing has run yet but awake and enable; call runFrames.
    void makePair(engine::Vector3 root1 = {0, 1, 0}, engine::Quaternion rot1 = engine::math::identity(),
                  engine::Vector3 root2 = {10, 1, 0}, engine::Quaternion rot2 = engine::math::identity()) {
        std::string error;
        engine::GameObject* top = engine::AssetStore::main().loadTemplate("templates/Portals.json", error);
        ASSERT_NE(top, nullptr) << error;
        portals = &engine::instantiate(*top, scene());
        portals->setName("Portals");
        root1Object = &portals->transform().find("Portal1")->gameObject();
        root2Object = &portals->transform().find("Portal2")->gameObject();
        root1Object->transform().setWorldPose(root1, rot1);
        root2Object->transform().setWorldPose(root2, rot2);
        surface1 = &root1Object->transform().find("Portal1Surface")->gameObject();
        surface2 = &root2Object->transform().find("Portal2Surface")->gameObject();
        pm1 = surface1->getComponent<game::PortalManager>();
        pm2 = surface2->getComponent<game::PortalManager>();
        ASSERT_NE(pm1, nullptr);
        ASSERT_NE(pm2, nullptr);
        if (withPlayer) makePlayer();
    }

    void makePlayer() {
        player = &scene().createObject("Player");
        player->setTag("Player");
        engine::GameObject& cam = scene().createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setParent(&player->transform(), false);
        mainCamera = cam.addComponent<engine::Camera>();
        mainCamera->nearClipPlane = 0.01f;
    }

    /// Both surfaces live, as when the second portal is placed.
    void goLive() {
        pm1->tarnickputted = pm2->tarnickputted = true;
        pm1->tarnickactive = pm2->tarnickactive = true;
    }

    /// Virtual camera object in slot `c` of a surface, or null.
    static engine::GameObject* cameraObject(const game::PortalManager& pm, int c) {
        return c < static_cast<int>(pm.PortalCamObjs.size())
                   ? pm.PortalCamObjs[static_cast<std::size_t>(c)].get()
                   : nullptr;
    }

public:
    bool withPlayer = true;
    engine::GameObject* portals = nullptr;
    engine::GameObject* root1Object = nullptr;
    engine::GameObject* root2Object = nullptr;
    engine::GameObject* surface1 = nullptr;
    engine::GameObject* surface2 = nullptr;
    game::PortalManager* pm1 = nullptr;
    game::PortalManager* pm2 = nullptr;
    engine::GameObject* player = nullptr;
    engine::Camera* mainCamera = nullptr;
};

} // namespace portal_test
