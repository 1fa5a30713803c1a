/*
 * Puts a level's name and goal on screen for a few seconds and, in the early levels, at most one
 * hint at a time. start() reads the current level and the saved record once, so both must be set
 * before it runs. From then on update() counts the goal down, asks done() which hints are finished
 * and noticed() which one fits the view, and passes a changed choice to showHint(). Finished hints
 * are kept in m_done and are not offered again.
 */
#include "game/shell/LevelGuide.h"

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/mechanisms/Door.h"
#include "game/mechanisms/PressureButton.h"
#include "game/player/GameCanvas.h"
#include "game/player/Player.h"
#include "game/portals/PortalManager.h"
#include "game/shell/LevelInfo.h"
#include "game/state/LevelProgress.h"
#include "game/state/VantrelGames.h"

#include <cmath>

namespace game {

GW_DEFINE_TYPE(LevelGuide)
void LevelGuide::reflect(engine::TypeBuilder<LevelGuide>& b) {
    b.field("goaltext", &LevelGuide::goaltext)
        .field("hinttext", &LevelGuide::hinttext)
        .field("goalpanel", &LevelGuide::goalpanel)
        .field("hintpanel", &LevelGuide::hintpanel)
        .field("hint", &LevelGuide::hint)
        .field("hintsshown", &LevelGuide::hintsshown);
}

namespace {

// Layers the wall test's ray stops at: level geometry and the placeable walls.
constexpr unsigned kViewLayers = (1u << 0) | (1u << 8);

// Recognises a light wall by part of its material's name, so renaming that material would stop the
// wall hint. An object without a renderer or material is not placeable.
bool placeable(const engine::GameObject& o) {
    const auto* renderer = o.getComponent<engine::MeshRenderer>();
    const auto material = renderer ? renderer->sharedMaterial() : nullptr;
    return material && material->name().find("WallsPlaceable") != std::string::npos;
}

Player* player() {
    engine::GameObject* o = engine::findWithTag("Player");
    return o ? o->getComponent<Player>() : nullptr;
}

// Whether `point` is near enough and close enough to the middle of the view to be noticed.
bool inView(const engine::Transform& eye, engine::Vector3 point, float reach, float angle) {
    const engine::Vector3 to = point - eye.position();
    const float distance = glm::length(to);
    if (distance > reach) return false;
    // A point at the eye has no direction to divide out, so it counts as seen.
    if (distance < 1e-3f) return true;
    // Compares cosines, which shrink as the angle grows: for 35 degrees the dot product must reach
    // about 0.819.
    return glm::dot(to / distance, eye.forward()) >= std::cos(glm::radians(angle));
}

bool placed(const char* surface) {
    engine::GameObject* o = VantrelGames::FindInActiveObjectByName(surface);
    const PortalManager* p = o ? o->getComponent<PortalManager>() : nullptr;
    return p && p->tarnickputted;
}

} // namespace

const char* LevelGuide::hintText(Hint h) {
    switch (h) {
    case Hint::Wall:
        return "Only light walls take portals: aim at one and tap a coloured button.";
    case Hint::Cube:
        return "Look at the cube and tap Grab to pick it up.";
    case Hint::Switch:
        return "Put the cube on the floor switch: tap Grab again to drop it.";
    }
    return "";
}

void LevelGuide::start() {
    m_level = VantrelGames::currentlevel;
    const LevelInfo* info = LevelInfo::of(m_level);
    m_hints = m_level >= 1 && m_level <= kHintLevels && !LevelProgress::completed(VantrelGames::ps, m_level);
    // Zero for a level without an entry keeps the countdown in update() from running.
    m_goalLeft = info ? kGoalSeconds : 0.0f;
    if (goaltext && info)
        goaltext->text = "Level " + std::to_string(m_level) + ": " + info->name + "\n" + info->goal;
    if (goalpanel) goalpanel->setActive(info != nullptr);
    showHint(-1);
}

bool LevelGuide::noticed(Hint h) const {
    const engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    const engine::Transform& eye = cam->transform();
    switch (h) {
    case Hint::Wall: {
        // The aim and a little to either side: a light wall a player is turning past counts too.
        for (float yaw : {0.0f, -20.0f, 20.0f}) {
            // Turns around the world's up axis, so the side rays keep the pitch of the view.
            const engine::Vector3 dir =
                glm::angleAxis(glm::radians(yaw), engine::Vector3(0, 1, 0)) * eye.forward();
            engine::RaycastHit hit;
            // The ray ends at the first hit on these layers, so a light wall hidden behind another
            // wall does not count.
            if (engine::Physics::raycast(eye.position(), dir, hit, kWallReach, kViewLayers,
                                         engine::QueryTriggerInteraction::Ignore) &&
                hit.collider && placeable(hit.collider->gameObject()))
                return true;
        }
        return false;
    }
    case Hint::Cube:
        for (engine::GameObject* cube : engine::findGameObjectsWithTag("Box"))
            if (cube->name().find("CloneTarnick") == std::string::npos &&
                inView(eye, cube->transform().position(), kCubeReach, kNoticeAngle))
                return true;
        return false;
    case Hint::Switch:
        for (PressureButton* button : engine::findObjectsOfType<PressureButton>())
            if (inView(eye, button->transform().position(), kSwitchReach, kNoticeAngle)) return true;
        return false;
    }
    return false;
}

// Tests the state at this moment: the cube hint, for one, is done only while something is held.
// update() keeps a true result, so dropping the cube later does not bring its hint back.
bool LevelGuide::done(Hint h) const {
    switch (h) {
    case Hint::Wall:
        return placed("Portal1Surface") && placed("Portal2Surface");
    case Hint::Cube: {
        const Player* p = player();
        return p && p->objectgrabbed.get() != nullptr;
    }
    case Hint::Switch:
        for (const Door* door : engine::findObjectsOfType<Door>())
            if (door->opening) return true;
        return false;
    }
    return false;
}

void LevelGuide::showHint(int h) {
    hint = h;
    if (hintpanel) hintpanel->setActive(h >= 0);
    if (hinttext) hinttext->text = h >= 0 ? hintText(static_cast<Hint>(h)) : "";
    // Compares with the last entry only, so a hint that is hidden and then shown again is not
    // listed twice in a row.
    if (h >= 0 && (hintsshown.empty() || hintsshown.back() != h)) hintsshown.push_back(h);
}

void LevelGuide::update() {
    if (m_goalLeft > 0.0f) {
        m_goalLeft -= engine::Time::deltaTime();
        if (m_goalLeft <= 0.0f && goalpanel) goalpanel->setActive(false);
    }
    if (!m_hints) return;
    const engine::GameObject* canvas = engine::find("GameCanvas");
    const GameCanvas* gc = canvas ? canvas->getComponent<GameCanvas>() : nullptr;
    if (gc && gc->levelended) {
        if (hint >= 0) showHint(-1);
        return;
    }
    int next = -1;
    for (int i = 0; i < kHintCount; ++i) {
        const Hint h = static_cast<Hint>(i);
        if (!m_done[i] && done(h)) m_done[i] = true;
        // The hint on screen stays until done; otherwise the first one that matters now comes up.
        if (m_done[i]) continue;
        // The hint on screen wins over an earlier one: with hint 1 showing and the wall in view, i
        // = 0 sets next to 0, then i = 1 replaces it and ends the loop. If neither case applies to
        // any hint, next stays -1 and the panel is hidden.
        if (i == hint || (next < 0 && noticed(h))) {
            next = i;
            if (i == hint) break;
        }
    }
    if (next != hint) showHint(next);
}

} // namespace game
