/*
 * Runs the registration calls of the engine and the game from one place, engine groups first, and
 * adds a "render" section to the state dump. GameSession::setUp() calls it before it reads a
 * script or loads the opening scene, so the types are registered by the time either is read.
 */
#include "app/Registration.h"

#include "engine/audio/AudioTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshColliderSource.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiTypes.h"
#include "game/effects/EffectsTypes.h"
#include "game/mechanisms/MechanismTypes.h"
#include "game/player/PlayerTypes.h"
#include "game/portals/PortalTypes.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellTypes.h"
#include "game/state/VantrelGames.h"

namespace app {

// The types registered singly go through staticType(), called for its effect alone, so the result
// is dropped.
void registerAllTypes() {
    (void)engine::Transform::staticType();
    engine::registerPhysicsTypes();
    engine::registerRenderTypes();
    engine::registerAudioTypes();
    engine::ui::registerUiTypes();
    engine::installMeshColliderSource();
    engine::registerDumpSection("render", [] {
        // Read each time the section is built, not at registration; the one copy keeps all five
        // figures from the same frame.
        engine::FrameStats f = engine::Graphics::lastFrame();
        return nlohmann::json{{"drawCalls", f.drawCalls},
                              {"triangles", f.triangles},
                              {"cameraRenders", f.cameraRenders},
                              {"textureCopies", f.textureCopies},
                              {"shadowMaps", f.shadowMaps}};
    });
    (void)game::PlayerSavings::staticType();
    (void)game::VantrelGames::staticType();
    (void)game::GameManager::staticType();
    game::registerPortalTypes();
    game::registerPlayerTypes();
    game::registerEffectsTypes();
    game::registerMechanismTypes();
    game::registerShellTypes();
}

} // namespace app
