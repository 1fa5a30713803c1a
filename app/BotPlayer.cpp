/*
 * Plays at random by turning seeded draws and the state of the open scene into touch and key
 * actions, one batch per frame. Each frame lifts what is held if the scene changed, then plays a
 * menu or a level; in a level, walking, looking, buttons and keys run in that order and carry
 * their presses from frame to frame. Looking steers the camera to an aim, then starts a tap or a
 * straight walk that walking picks up a frame later. One random state feeds every decision, so
 * adding or reordering a draw changes the rest of a run. Frame numbers must rise, because releases
 * wait for stored frames.
 */
#include "app/BotPlayer.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/player/GameCanvas.h"
#include "game/player/Player.h"
#include "game/player/VirtualLookArea.h"
#include "game/shell/MainMenuCanvas.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Touch ids: one finger walks, one looks, one taps buttons, as on a phone held in both hands.
constexpr int kWalkFinger = 0;
constexpr int kLookFinger = 1;
constexpr int kTapFinger = 2;

// Per-frame odds of starting each kind of play (at 50 frames a second).
constexpr double kWalkOdds = 0.05;
// Drawn only while the look finger is up and nothing is aimed at; 0.04 means a wait of about 25
// such frames, half a second.
constexpr double kLookOdds = 0.04;
constexpr double kJumpOdds = 0.008;
constexpr double kGrabOdds = 0.004; // also a drop when holding a cube
constexpr double kBlindShotOdds = 0.003;
constexpr double kKeyOdds = 0.004;
constexpr double kRestartOdds = 1.0 / 6000.0;
constexpr double kAimOdds = 0.03;
constexpr double kSeekOdds = 0.35; // of an aim: at a cube or a portal rather than at what is in view

// A drag step stays under the look area's 100 px jump filter.
constexpr float kMaxDragStep = 40.0f;
// Close enough to shoot, degrees.
constexpr float kAimTolerance = 1.5f;
constexpr float kGrabReach = 3.0f; // m, a little beyond the gun's grab distance
// Length of the rays that pick a surface to shoot at, in metres.
constexpr float kShotReach = 60.0f;
// Cubes and portals farther off than this are not walked to, in metres.
constexpr float kSeekReach = 20.0f;
constexpr float kPi = 3.14159265f;

// Prefixes the root's own path, so the lookup stays below that object. The result may be null,
// which screenRectOf() turns into false.
engine::GameObject* findIn(engine::GameObject& root, const std::string& path) {
    return root.scene().findByPath(engine::Scene::pathOf(root) + "/" + path);
}

// `out` means something only when this returns true: a null, inactive or zero-sized element gives
// false, and callers then send no touch.
bool screenRectOf(engine::GameObject* o, engine::ui::Rect& out) {
    if (!o || !o->activeInHierarchy()) return false;
    auto* rect = o->getComponent<engine::ui::RectTransform>();
    return rect && engine::ui::RectTransformUtility::screenRect(*rect, out) && out.width > 0 &&
           out.height > 0;
}

// The right and top edges are excluded: with x = 0 and width = 100, 99.9 is inside and 100 is not.
bool inside(const engine::ui::Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// One matching material is enough, whichever slot it sits in; empty slots are skipped.
bool placeable(const engine::GameObject& o) {
    const auto* renderer = o.getComponent<engine::MeshRenderer>();
    if (!renderer) return false;
    for (const auto& m : renderer->sharedMaterials())
        if (m && m->name().find("WallsPlaceable") != std::string::npos) return true;
    return false;
}

// SplitMix64: steps the caller's state and returns a scrambled copy of it. The unsigned arithmetic
// is meant to wrap.
std::uint64_t splitMix(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

// The multiplier is odd, so different seeds give different states modulo 2^64; seed 0 starts from
// state 1.
BotPlayer::BotPlayer(std::uint64_t seed) : m_state(seed * 0x2545F4914F6CDD1Dull + 1) {}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53, so the
// largest result is just under 1.
double BotPlayer::uniform() {
    return static_cast<double>(splitMix(m_state) >> 11) * (1.0 / 9007199254740992.0);
}

float BotPlayer::between(float lo, float hi) {
    return lo + static_cast<float>(uniform()) * (hi - lo);
}

// Uses up one draw whether it succeeds or not.
bool BotPlayer::chance(double perFrame) {
    return uniform() < perFrame;
}

// Only the reported position is rounded. The fingers keep their fractions, so slow drags still add
// up over several frames.
void BotPlayer::pointer(int id, const char* phase, float x, float y) {
    // Whole pixels, as a touch screen reports them, so that a kept run reads back exactly.
    nlohmann::json a = {{"frame", m_frame}, {"do", "pointer"},    {"id", id},
                        {"phase", phase},   {"x", std::round(x)}, {"y", std::round(y)}};
    m_out.push_back({m_frame, "pointer", std::move(a)});
}

void BotPlayer::key(const char* name, bool down) {
    nlohmann::json a = {{"frame", m_frame}, {"do", "key"}, {"key", name}, {"state", down ? "down" : "up"}};
    m_out.push_back({m_frame, "key", std::move(a)});
}

// Ends each press with an "up" at its last position and forgets the aim and the straight walk, so
// nothing begun before the call continues after it. It appends to m_out, so it has to run after
// that list is cleared for the frame.
void BotPlayer::liftEverything() {
    for (auto [finger, id] : {std::pair{&m_walk, kWalkFinger}, std::pair{&m_look, kLookFinger}})
        if (finger->down) {
            pointer(id, "up", finger->x, finger->y);
            finger->down = false;
        }
    if (m_tapDown) pointer(kTapFinger, "up", m_tapX, m_tapY);
    m_tapDown = false;
    // The release needs the key's name, so it is sent before the name is cleared.
    if (!m_heldKey.empty()) key(m_heldKey.c_str(), false);
    m_heldKey.clear();
    m_aim = {};
    m_walkAhead = 0;
}

std::vector<ScriptAction> BotPlayer::actions(long frame) {
    // Set before anything is queued, because pointer() and key() stamp their actions with it.
    m_frame = frame;
    m_out.clear();
    engine::Scene* scene = engine::SceneManager::instance().activeScene();
    if (scene != m_scene) {
        // A new scene's controls know nothing of fingers held over the last one.
        liftEverything();
        m_scene = scene;
        m_sceneFrame = 0;
    }
    ++m_sceneFrame;
    // Without a scene the batch still carries the releases queued just above.
    if (!scene) return m_out;
    if (engine::GameObject* canvas = scene->find("GameCanvas");
        canvas && canvas->getComponent<game::GameCanvas>())
        playLevel(*scene, *canvas);
    else
        playMenu(*scene);
    return m_out;
}

void BotPlayer::playMenu(engine::Scene& scene) {
    // The menu after a finished level: play again once it has settled.
    for (const auto& o : scene.objects()) {
        auto* menu = o->getComponent<game::MainMenuCanvas>();
        if (!menu || !menu->playbutton) continue;
        engine::ui::Rect r;
        // Presses on one frame and lifts two frames later: down at 100, up at 102. If the menu is
        // still there after that, the next frame presses again.
        if (m_sceneFrame > 40 && !m_tapDown && screenRectOf(&menu->playbutton->gameObject(), r)) {
            m_tapX = r.center().x;
            m_tapY = r.center().y;
            pointer(kTapFinger, "down", m_tapX, m_tapY);
            m_tapDown = true;
            m_tapUntil = m_frame + 2;
        } else if (m_tapDown && m_frame >= m_tapUntil) {
            pointer(kTapFinger, "up", m_tapX, m_tapY);
            m_tapDown = false;
        }
        return;
    }
}

void BotPlayer::playLevel(engine::Scene&, engine::GameObject& canvas) {
    auto* gc = canvas.getComponent<game::GameCanvas>();
    if (gc->levelended) {
        // A lone tap is left to tap() below, which lifts it when its time comes.
        if (m_walk.down || m_look.down || !m_heldKey.empty()) liftEverything();
        // Tries the button every 90th frame, and keeps calling while the finger is down because
        // tap() is also what lifts it.
        if (m_sceneFrame % 90 == 0 || m_tapDown) tap(canvas, "LevelEnd/ContinueButton");
        return;
    }
    if (m_sceneFrame < 5) return; // the interface lays itself out in the first frames
    walk(canvas);
    look(canvas);
    buttons(canvas);
    keys();
}

void BotPlayer::walk(engine::GameObject& canvas) {
    engine::ui::Rect base;
    if (!screenRectOf(findIn(canvas, "JoystickBase"), base)) return;
    const engine::Vector2 c = base.center();
    const float radius = 0.5f * std::min(base.width, base.height);
    // Angle 0 is straight up the screen, which is forwards: sine goes to x and cosine to y. The
    // usual spread of 0.5 rad is about 29 degrees to either side.
    auto pushTo = [&] {
        // Mostly forwards, as players walk, but every way now and then.
        const float angle = chance(0.6) ? between(-0.5f, 0.5f) : between(-kPi, kPi);
        // May pass the rim of the stick: for a base 200 px wide and high, the push is 30 to 120 px
        // from the centre.
        const float reach = between(0.3f, 1.2f) * radius;
        m_walk.x = c.x + std::sin(angle) * reach;
        m_walk.y = c.y + std::cos(angle) * reach;
        pointer(kWalkFinger, "move", m_walk.x, m_walk.y);
    };
    if (m_frame < m_walkAhead) {
        // Straight at what it turned to: a cube, a portal.
        if (!m_walk.down) {
            // Goes down at the centre first; the push to the top follows on the next frame, as a
            // separate move.
            m_walk = {true, c.x, c.y, m_walkAhead};
            pointer(kWalkFinger, "down", m_walk.x, m_walk.y);
        } else if (std::hypot(m_walk.x - c.x, m_walk.y - (c.y + radius)) > 1.0f) {
            // Sent once: when the finger is already within a pixel of the top, nothing more is
            // queued until the walk ends. `until` is set to the same end, so the ordinary branch
            // below lifts the finger then.
            m_walk.x = c.x;
            m_walk.y = c.y + radius;
            m_walk.until = m_walkAhead;
            pointer(kWalkFinger, "move", m_walk.x, m_walk.y);
        }
        return;
    }
    if (!m_walk.down) {
        if (!chance(kWalkOdds)) return;
        // Braces evaluate left to right, which fixes the order of the three draws. The walk lasts
        // 15 to 249 frames, up to about five seconds.
        m_walk = {true, c.x + between(-4, 4), c.y + between(-4, 4),
                  m_frame + static_cast<long>(between(15, 250))};
        pointer(kWalkFinger, "down", m_walk.x, m_walk.y);
        return;
    }
    if (m_frame >= m_walk.until) {
        pointer(kWalkFinger, "up", m_walk.x, m_walk.y);
        m_walk.down = false;
    } else if (std::hypot(m_walk.x - c.x, m_walk.y - c.y) < 12.0f || chance(0.02)) {
        // A press lands less than 6 px from the centre, so the following frame pushes it out.
        // After that the direction changes about once in 50 frames.
        pushTo();
    }
}

// Sets m_aim to a world point with a 120-frame limit, or leaves it alone when nothing suitable is
// found. look() then does the turning.
void BotPlayer::chooseAim() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const engine::Transform& t = cam->transform();
    engine::Scene* scene = engine::SceneManager::instance().activeScene();
    if (scene && chance(kSeekOdds)) {
        // Now and then what a player goes for: a cube to carry, a portal to walk through.
        std::vector<std::pair<engine::Vector3, bool>> targets; // point, is a cube
        for (engine::GameObject* cube : scene->findGameObjectsWithTag("Box"))
            if (cube->name().find("CloneTarnick") == std::string::npos)
                targets.push_back({cube->transform().position(), true});
        for (const char* name : {"Portal1", "Portal2"})
            if (engine::GameObject* portal = scene->find(name))
                targets.push_back({portal->transform().position(), false});
        // The small subtraction keeps the index in range even if the draw rounds up to 1: three
        // targets give 0 to 2. With no targets nothing is drawn, and the placeholder is rejected
        // below. The reference keeps the chosen copy alive.
        const auto& [at, cube] =
            targets.empty()
                ? std::pair{engine::Vector3(0.0f), false}
                : targets[static_cast<std::size_t>(between(0, static_cast<float>(targets.size()) - 1e-3f))];
        const engine::Vector3 to = at - t.position();
        const float distance = glm::length(to);
        // The ray stops 0.6 m short so that the target itself does not block it: a portal 5 m away
        // is tested over 4.4 m. For a cube, hitting any object tagged as a box also counts as
        // seeing it.
        engine::RaycastHit hit;
        // Only what it can see: nothing solid short of it.
        const bool seen = !targets.empty() && distance > 0.5f && distance < kSeekReach &&
                          (!engine::Physics::raycast(t.position(), to, hit, distance - 0.6f,
                                                     engine::Physics::kDefaultRaycastLayers,
                                                     engine::QueryTriggerInteraction::Ignore) ||
                           (cube && hit.collider && hit.collider->gameObject().compareTag("Box")));
        if (seen) {
            // A cube within reach is grabbed; a farther cube, or a portal, is walked to.
            m_aim = {cube && distance < kGrabReach ? AimKind::Grab : AimKind::Walk, at.x, at.y, at.z,
                     m_frame + 120};
            return;
        }
    }
    // A few looks around what is in view: the first placeable surface or near cube wins.
    for (int i = 0; i < 6; ++i) {
        const float yaw = between(-35.0f, 35.0f) * kPi / 180.0f;
        const float pitch = between(-30.0f, 30.0f) * kPi / 180.0f;
        // Camera space with z ahead and positive pitch downwards: yaw 0 and pitch 30 degrees give
        // (0, -0.5, 0.87). look() measures its errors with the same signs.
        const engine::Vector3 local(std::sin(yaw) * std::cos(pitch), -std::sin(pitch),
                                    std::cos(yaw) * std::cos(pitch));
        const engine::Vector3 dir = t.rotation() * local;
        engine::RaycastHit hit;
        if (!engine::Physics::raycast(t.position(), dir, hit, kShotReach,
                                      engine::Physics::kDefaultRaycastLayers,
                                      engine::QueryTriggerInteraction::Ignore) ||
            !hit.collider)
            continue;
        engine::GameObject& o = hit.collider->gameObject();
        // Only a near cube is grabbed. Other surfaces get a portal if placeable, or one time in
        // twenty regardless. The comparison picks the portal not shot last in 80% of cases: after
        // Portal1 (m_lastPortal 0), a successful draw gives Portal2.
        AimKind kind = AimKind::None;
        if (o.compareTag("Box") && hit.distance < kGrabReach)
            kind = AimKind::Grab;
        else if (placeable(o) || chance(0.05))
            kind = (m_lastPortal == 0) == chance(0.8) ? AimKind::Portal2 : AimKind::Portal1;
        if (kind == AimKind::None) continue;
        m_aim = {kind, hit.point.x, hit.point.y, hit.point.z, m_frame + 120};
        return;
    }
}

void BotPlayer::look(engine::GameObject& canvas) {
    engine::ui::Rect area;
    if (!screenRectOf(findIn(canvas, "LookArea"), area)) return;
    auto* lookArea = canvas.getComponent<game::VirtualLookArea>();
    // Used as degrees per pixel below. The fallback avoids dividing by a speed near zero.
    const float speed = lookArea && lookArea->lookSpeed > 1e-3f ? lookArea->lookSpeed : 0.3f;
    if (m_aim.kind == AimKind::None && !m_look.down && chance(kAimOdds)) chooseAim();
    // Gives up on a point not reached in time, for instance one the player has walked away from.
    if (m_aim.kind != AimKind::None && m_frame > m_aim.until) m_aim = {};

    if (!m_look.down) {
        if (m_aim.kind == AimKind::None && !chance(kLookOdds)) return;
        // Start away from the buttons, or the press would be theirs.
        std::vector<engine::ui::Rect> buttons;
        for (const auto& o : canvas.scene().objects())
            if (o->getComponent<engine::ui::Button>()) {
                engine::ui::Rect r;
                if (screenRectOf(o.get(), r)) buttons.push_back(r);
            }
        // If all eight spots fall on buttons, no press is sent this frame; a pending aim stays and
        // tries again on the next.
        for (int tries = 0; tries < 8; ++tries) {
            const float x = between(area.x + 0.25f * area.width, area.x + 0.75f * area.width);
            const float y = between(area.y + 0.3f * area.height, area.y + 0.8f * area.height);
            if (std::any_of(buttons.begin(), buttons.end(), [&](const auto& r) { return inside(r, x, y); }))
                continue;
            m_look = {true, x, y, m_frame + static_cast<long>(between(8, 60))};
            const float angle = between(-kPi, kPi);
            const float pace = between(1.0f, 25.0f);
            // Sideways pace is up to 25 px a frame and vertical pace half that, so a wandering
            // view turns more than it tilts.
            m_look.vx = std::cos(angle) * pace;
            m_look.vy = std::sin(angle) * pace * 0.5f;
            pointer(kLookFinger, "down", x, y);
            return;
        }
        return;
    }

    float dx = m_look.vx, dy = m_look.vy;
    bool aimed = false;
    if (m_aim.kind != AimKind::None) {
        engine::Camera* cam = engine::Camera::main();
        if (!cam) return;
        const engine::Transform& t = cam->transform();
        const engine::Vector3 to = engine::Vector3(m_aim.tx, m_aim.ty, m_aim.tz) - t.position();
        // Undoing the camera's rotation puts the target in its own axes, so the angles are how far
        // the view still has to turn: (1, 0, 1) is 45 degrees to the right.
        const engine::Vector3 local = glm::inverse(t.rotation()) * to;
        const float yawErr = std::atan2(local.x, local.z) * 180.0f / kPi;
        const float pitchErr = std::atan2(-local.y, std::hypot(local.x, local.z)) * 180.0f / kPi;
        aimed = std::abs(yawErr) < kAimTolerance && std::abs(pitchErr) < kAimTolerance;
        // At 0.3 degrees per pixel, an error of 45 degrees asks for 150 px and is cut to 40, a
        // turn of about 12 degrees, so large turns take several frames.
        dx = std::clamp(yawErr / speed, -kMaxDragStep, kMaxDragStep);
        dy = std::clamp(-pitchErr / speed, -kMaxDragStep, kMaxDragStep);
        // A drag step under a pixel moves nothing a screen can report.
        if (std::abs(dx) < 1.0f && std::abs(dx) > 0.0f) dx = dx > 0 ? 1.0f : -1.0f;
        if (std::abs(dy) < 1.0f && std::abs(dy) > 0.0f) dy = dy > 0 ? 1.0f : -1.0f;
    }
    const float nx = m_look.x + dx, ny = m_look.y + dy;
    // Leaving the area ends the stroke but not the aim, so a long turn continues with a fresh
    // press nearer the middle.
    const bool atEdge = !inside(area, nx, ny);
    if (aimed || atEdge || (m_aim.kind == AimKind::None && m_frame >= m_look.until)) {
        pointer(kLookFinger, "up", m_look.x, m_look.y);
        m_look.down = false;
        if (aimed && m_aim.kind == AimKind::Walk) {
            // Takes effect on the next frame, since walk() has already run in this one.
            m_walkAhead = m_frame + static_cast<long>(between(40, 200));
            m_aim = {};
        } else if (aimed && !m_tapDown) {
            // Chosen before m_aim is reset below. If the tapping finger is busy, this branch is
            // skipped and the aim survives for another try.
            const char* button = m_aim.kind == AimKind::Grab      ? "Running/GrabButton"
                                 : m_aim.kind == AimKind::Portal1 ? "Running/Portal1Button"
                                                                  : "Running/Portal2Button";
            if (m_aim.kind == AimKind::Portal1) m_lastPortal = 0;
            if (m_aim.kind == AimKind::Portal2) m_lastPortal = 1;
            m_aim = {};
            tap(canvas, button);
        }
        return;
    }
    m_look.x = nx;
    m_look.y = ny;
    pointer(kLookFinger, "move", nx, ny);
}

// Serves both halves of a tap: with the finger up it presses the element at `path`; with it down
// it ignores `path` and lifts once m_tapUntil is reached.
void BotPlayer::tap(engine::GameObject& canvas, const std::string& path) {
    if (m_tapDown) {
        // Held for at least the frame after it went down.
        if (m_frame >= m_tapUntil) {
            pointer(kTapFinger, "up", m_tapX, m_tapY);
            m_tapDown = false;
        }
        return;
    }
    engine::ui::Rect r;
    if (!screenRectOf(findIn(canvas, path), r)) return;
    // Stays in the middle 60% of the element, clear of its edges.
    m_tapX = between(r.x + 0.2f * r.width, r.x + 0.8f * r.width);
    m_tapY = between(r.y + 0.2f * r.height, r.y + 0.8f * r.height);
    pointer(kTapFinger, "down", m_tapX, m_tapY);
    m_tapDown = true;
    // At least one frame ahead, so buttons(), which runs after look(), cannot lift a shot's tap in
    // the frame it was pressed.
    m_tapUntil = m_frame + static_cast<long>(between(1, 5));
}

void BotPlayer::buttons(engine::GameObject& canvas) {
    if (m_tapDown) {
        // The path is not read while the finger is down; the call is only there to lift it.
        tap(canvas, "");
        return;
    }
    // Drawn in turn, and the first success ends the frame's choice, so one finger never gets two
    // buttons at once.
    if (chance(kJumpOdds)) return tap(canvas, "Running/JumpButton");
    if (chance(kGrabOdds)) return tap(canvas, "Running/GrabButton");
    if (chance(kBlindShotOdds))
        return tap(canvas, chance(0.5) ? "Running/Portal1Button" : "Running/Portal2Button");
    if (chance(kRestartOdds)) return tap(canvas, "Running/RestartButton");
}

// Holds one key at a time and draws for a new one only on a frame that starts with none held.
void BotPlayer::keys() {
    if (!m_heldKey.empty()) {
        if (m_frame >= m_keyUntil) {
            key(m_heldKey.c_str(), false);
            m_heldKey.clear();
        }
        return;
    }
    if (!chance(kKeyOdds)) return;
    // "w" is listed twice, so forwards comes up in two of seven picks.
    static const char* const kKeys[] = {"w", "w", "a", "s", "d", "space", "e"};
    m_heldKey = kKeys[static_cast<int>(between(0, 7 - 1e-3f))];
    // The single-letter movement keys are held for 10 to 119 frames; "space" and "e" are tapped
    // for two.
    m_keyUntil =
        m_frame + static_cast<long>(m_heldKey.size() == 1 && m_heldKey != "e" ? between(10, 120) : 2);
    key(m_heldKey.c_str(), true);
}

} // namespace app
