/*
 * Runs the level's interface: it turns keys, mouse, gamepad and on-screen controls into game
 * actions, keeps settings and their widgets in step, times the level and shows its end screen.
 * start finds the scene's objects, then loads the saved settings into the widgets and applies
 * them; update polls input and advances the clock. Three states, levelended, settingsopen and the
 * controls page being active, decide which input counts, and updateNavigation has to follow a
 * change to one of them. Settings live in VantrelGames::ps, which the handlers write. A jump is
 * only flagged in tojump, for FirstPersonController to collect.
 */
#include "game/player/GameCanvas.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/player/FirstPersonController.h"
#include "game/player/Player.h"
#include "game/player/TurnScreen.h"
#include "game/player/VirtualJoystick.h"
#include "game/player/VirtualLookArea.h"
#include "game/portals/PortalColors.h"
#include "game/portals/PortalManager.h"
#include "game/state/LevelProgress.h"
#include "game/state/VantrelGames.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace game {

GW_DEFINE_TYPE(GameCanvas)
void GameCanvas::reflect(engine::TypeBuilder<GameCanvas>& b) {
    b.field("player", &GameCanvas::player)
        .field("playercam", &GameCanvas::playercam)
        .field("lmgrab", &GameCanvas::lmgrab)
        .field("tojump", &GameCanvas::tojump)
        .field("running", &GameCanvas::running)
        .field("levelend", &GameCanvas::levelend)
        .field("taptocontinuetext", &GameCanvas::taptocontinuetext)
        .field("timetext", &GameCanvas::timetext)
        .field("ttctau", &GameCanvas::ttctau)
        .field("settingscontainer", &GameCanvas::settingscontainer)
        .field("nicegraphicstoggle", &GameCanvas::nicegraphicstoggle)
        .field("audiotoggle", &GameCanvas::audiotoggle)
        .field("shadowstoggle", &GameCanvas::shadowstoggle)
        .field("sensitivityslider", &GameCanvas::sensitivityslider)
        .field("mousesensitivityslider", &GameCanvas::mousesensitivityslider)
        .field("controlspage", &GameCanvas::controlspage)
        .field("controlscolumns", &GameCanvas::controlscolumns)
        .field("touchcolumn", &GameCanvas::touchcolumn)
        .field("touchcontrols", &GameCanvas::touchcontrols)
        .field("touchcontrolsshown", &GameCanvas::touchcontrolsshown)
        .field("settingsopen", &GameCanvas::settingsopen)
        .field("time", &GameCanvas::time)
        .field("levelended", &GameCanvas::levelended)
        .method("Jump", &GameCanvas::Jump)
        .method("Grab", &GameCanvas::Grab)
        .method("ShootPortal", &GameCanvas::ShootPortal)
        .method("OpenSettings", &GameCanvas::OpenSettings)
        .method("NiceGraphicsToggled", &GameCanvas::NiceGraphicsToggled)
        .method("AudioToggled", &GameCanvas::AudioToggled)
        .method("ShadowsToggled", &GameCanvas::ShadowsToggled)
        .method("SensitivityChanged", &GameCanvas::SensitivityChanged)
        .method("MouseSensitivityChanged", &GameCanvas::MouseSensitivityChanged)
        .method("OpenControls", &GameCanvas::OpenControls)
        .method("ResetLevel", &GameCanvas::ResetLevel)
        .method("Continue", &GameCanvas::Continue)
        .method("ToLevelEnd", &GameCanvas::ToLevelEnd);
}

namespace {

constexpr int kTransparentQueue = 3000;
// The controls page's columns: from its left edge, and between them, canvas units.
constexpr float kControlsMargin = 12.0f;
constexpr float kControlsGap = 10.0f;

/// A named object the level must hold; a level without it says so once and carries on.
engine::GameObject* required(const std::string& name) {
    engine::GameObject* found = VantrelGames::FindInActiveObjectByName(name);
    if (!found) engine::Log::error("No object named '" + name + "' in the scene");
    return found;
}

// Passes null through, so it can wrap required directly.
engine::ui::Text* labelOn(engine::GameObject* object) {
    return object ? object->getComponent<engine::ui::Text>() : nullptr;
}

/// Alpha of the first mesh renderer's own material on the object or below it, colour kept. A material
/// made partly see-through blends in the transparent queue, so the scene behind a held cube shows.
void setAlpha(engine::GameObject& object, float alpha) {
    // A null renderer or material ends the call quietly, so objects without a mesh can be passed.
    auto* renderer = object.getComponentInChildren<engine::MeshRenderer>(true);
    const auto material = renderer ? renderer->material() : nullptr;
    if (!material) return;
    engine::Color c = material->color();
    c.a = alpha;
    material->setColor(c);
    const bool seeThrough = alpha < 1.0f;
    material->setBlendMode(seeThrough ? engine::BlendMode::Transparent : engine::BlendMode::Opaque);
    material->setRenderQueue(seeThrough ? kTransparentQueue : -1);
}

} // namespace

// Missing scene objects are reported and left null, which is why the other methods test their
// handles before use.
void GameCanvas::start() {
    engine::GameObject* playerObject = engine::findWithTag("Player");
    if (!playerObject) engine::Log::error("No object tagged 'Player' in the scene");
    player = playerObject ? playerObject->getComponent<Player>() : nullptr;
    playercam = playerObject ? playerObject->getComponentInChildren<engine::Camera>() : nullptr;

    running = required("Running");
    levelend = required("LevelEnd");
    taptocontinuetext = labelOn(required("TapToContinueText"));
    timetext = labelOn(required("TimeText"));
    if (engine::Transform* best =
            levelend ? VantrelGames::FindDeepChild(&levelend->transform(), kBestTextName) : nullptr)
        m_besttext = best->gameObject().getComponent<engine::ui::Text>();

    // Each widget takes the saved value first and its handler is called afterwards. The handlers
    // copy the widget into ps, so in the other order the scene's default would overwrite the saved
    // setting.
    if (nicegraphicstoggle) nicegraphicstoggle->setIsOnWithoutNotify(VantrelGames::ps.nicegraphics);
    NiceGraphicsToggled();
    if (audiotoggle) audiotoggle->setIsOnWithoutNotify(VantrelGames::ps.audioenabled);
    AudioToggled();
    if (shadowstoggle) shadowstoggle->setIsOnWithoutNotify(VantrelGames::ps.shadows);
    ShadowsToggled();

    auto* look = gameObject().getComponent<VirtualLookArea>();
    if (look) look->lookSpeed = VantrelGames::ps.lookspeed;
    // Inverse of SensitivityChanged: subtracts the minimum and divides by the range. The clamp
    // keeps a saved speed outside that range on the slider.
    if (sensitivityslider && look)
        sensitivityslider->setValueWithoutNotify(
            std::clamp((look->lookSpeed - kLookSpeedMin) / kLookSpeedRange, 0.0f, 1.0f));

    if (mousesensitivityslider)
        mousesensitivityslider->setValueWithoutNotify(
            sliderOfMouseSensitivity(VantrelGames::ps.mousesensitivity));

    if (settingscontainer) settingscontainer->setActive(settingsopen);
    if (controlspage) controlspage->setActive(false);
    showTouchControls(engine::Input::lastDevice() == engine::InputDevice::Touch);
    // Called outright because showTouchControls returns early, without ordering the columns, when
    // the state has not changed.
    orderControlsColumns(touchcontrolsshown);
    updateNavigation();

    engine::GameObject* portals = required("Portals");
    if (auto* colours = portals ? portals->getComponent<PortalColors>() : nullptr) colours->UpdateColors();
}

void GameCanvas::update() {
    using engine::Input;
    if (Input::getKeyDown(engine::Key::Escape)) {
        // A captured pointer is let go first; the next Escape leaves.
        if (Input::pointerLocked())
            releasePointer();
        else
            toMainMenu();
    }
    if (Input::getKeyDown(engine::Key::E)) Grab();
    // Set here and cleared by FirstPersonController when it takes the request, so a press is not
    // lost if no physics step runs in this frame.
    if (Input::getKeyDown(engine::Key::Space)) tojump = true;
    desktopControls();
    // Landing on the cube one holds (a jump over it, a look down) lets it go: held, it would carry them.
    if (player && player->objectgrabbed && standsOn(*player->objectgrabbed)) Grab();

    const float dt = engine::Time::deltaTime();
    if (taptocontinuetext) {
        engine::Color c = taptocontinuetext->color;
        float a = c.a;
        // ttctau is the direction of the fade. Alpha moves by 1 per second and turns round at 0
        // and 1, so a full pulse lasts two seconds; clamping at each end keeps a long frame from
        // overshooting.
        if (ttctau) {
            a += dt;
            if (a > 1.0f) {
                a = 1.0f;
                ttctau = false;
            }
        } else {
            a -= dt;
            if (a < 0.0f) {
                a = 0.0f;
                ttctau = true;
            }
        }
        taptocontinuetext->color = {c.r, c.g, c.b, a};
    }

    // Held upright the level is hidden behind the word to turn the phone: that time is not the player's.
    if (!levelended && !TurnScreen::portrait()) time += dt;
}

// Order matters here: reset and leaving come first, so they work on the end screen too, and
// everything below the levelended test is closed once the level is over.
void GameCanvas::desktopControls() {
    using engine::GamepadAxis;
    using engine::GamepadButton;
    using engine::Input;
    if (Input::getKeyDown(engine::Key::R)) return ResetLevel();
    if (Input::getGamepadButtonDown(GamepadButton::Start)) return toMainMenu();

    if (levelended) {
        // The continue button has the focus (A presses it); B leaves as well.
        if (Input::getGamepadButtonDown(GamepadButton::B)) Continue();
        return;
    }
    // The click that captures the pointer does not also fire a portal, since shooting needs a
    // pointer that was already locked.
    if (Input::pointerLocked()) {
        if (Input::getMouseButtonDownForGame(0)) ShootPortal(0);
        if (Input::getMouseButtonDownForGame(1)) ShootPortal(1);
    } else if (!settingsopen && Input::getMouseButtonDown(0) && pressOnView()) {
        capturePointer();
    }

    if (Input::getGamepadButtonDown(GamepadButton::Back)) OpenSettings();
    // With the panel open, A presses its focused control instead.
    if (!settingsopen && Input::getGamepadButtonDown(GamepadButton::A)) tojump = true;
    if (Input::getGamepadButtonDown(GamepadButton::X) || Input::getGamepadButtonDown(GamepadButton::B))
        Grab();
    // Triggers report a position, not a press, so each is compared with its state from the
    // previous frame: pulled and held, it shoots once and must drop below kTriggerPressed before
    // it shoots again.
    const bool left = Input::getGamepadAxis(GamepadAxis::LeftTrigger) >= kTriggerPressed;
    const bool right = Input::getGamepadAxis(GamepadAxis::RightTrigger) >= kTriggerPressed;
    if ((left && !m_leftTrigger) || Input::getGamepadButtonDown(GamepadButton::LeftShoulder)) ShootPortal(0);
    if ((right && !m_rightTrigger) || Input::getGamepadButtonDown(GamepadButton::RightShoulder))
        ShootPortal(1);
    m_leftTrigger = left;
    m_rightTrigger = right;

    // Follows the device used last, frame by frame; the call costs nothing while the answer stays
    // the same.
    showTouchControls(Input::lastDevice() == engine::InputDevice::Touch);
}

// True when the press hit no interface object, the canvas itself or the look area. A press on a
// button or slider gives false, so using the interface does not capture the pointer. With no event
// system or no press data it also gives true.
bool GameCanvas::pressOnView() const {
    auto* events = engine::ui::EventSystem::current();
    const engine::ui::PointerEventData* press = events ? events->pointer(-1) : nullptr;
    engine::GameObject* hit = press ? press->rawPointerPress.get() : nullptr;
    if (!hit || hit == &gameObject()) return true;
    auto* look = gameObject().getComponent<VirtualLookArea>();
    return look && hit == look->lookArea.get();
}

void GameCanvas::capturePointer() {
    engine::Input::setPointerLocked(true);
    engine::Input::setPointerVisible(false);
}

void GameCanvas::releasePointer() {
    engine::Input::setPointerLocked(false);
    engine::Input::setPointerVisible(true);
}

void GameCanvas::showTouchControls(bool shown) {
    // Keeps the loops below from running each frame, as desktopControls calls this continually.
    if (shown == touchcontrolsshown) return;
    touchcontrolsshown = shown;
    orderControlsColumns(shown);
    // Faded, not switched off: the first touch still lands on the control under it.
    for (const auto& control : touchcontrols)
        if (engine::GameObject* o = control.get())
            for (auto* g : o->getComponentsInChildren<engine::ui::Graphic>(true))
                g->setFadeAlpha(shown ? 1.0f : 0.0f);
}

// Lays the columns out from left to right, with the touch column first or last. Each takes its own
// width plus the gap: after the margin of 12, a column 200 wide puts the next one at 222. Missing
// columns are skipped and leave no hole; heights stay as they are.
void GameCanvas::orderControlsColumns(bool touchFirst) {
    std::vector<engine::ui::RectTransform*> order;
    if (touchFirst && touchcolumn) order.push_back(touchcolumn.get());
    for (const auto& column : controlscolumns)
        if (column) order.push_back(column.get());
    if (!touchFirst && touchcolumn) order.push_back(touchcolumn.get());
    float x = kControlsMargin;
    for (engine::ui::RectTransform* column : order) {
        column->setAnchoredPosition({x, column->anchoredPosition().y});
        x += column->sizeDelta().x + kControlsGap;
    }
}

// Chooses the one panel that pad and arrow keys may move through: the end screen before the
// controls page, and that before the settings. With none of them showing, the scope is null and
// navigation events are off, leaving those keys to the game.
void GameCanvas::updateNavigation() {
    auto* events = gameObject().getComponent<engine::ui::EventSystem>();
    if (!events) return;
    // The pad and the arrows steer the interface only where nothing else needs them.
    engine::GameObject* scope = levelended     ? levelend.get()
                                : settingsopen ? settingscontainer.get()
                                               : nullptr;
    if (controlspage && controlspage->activeSelf() && !levelended) scope = controlspage.get();
    events->setNavigationScope(scope);
    events->sendNavigationEvents = scope != nullptr;
}

// One call both releases and takes: with a cube in hand it lets go and returns, otherwise it tries
// to pick up what the camera faces. Both halves must mirror each other in constraints and alpha,
// or a released cube would stay frozen or see-through.
void GameCanvas::Grab() {
    if (!player) return;
    if (engine::GameObject* held = player->objectgrabbed.get()) {
        // Release: the cube leaves its parent and can move again before the player forgets it.
        held->transform().setParent(nullptr, true);
        if (auto* body = held->getComponent<engine::RigidBody>())
            body->constraints = engine::RigidbodyConstraints::None;
        // Half through a portal it stays on the crossing layer, or it would meet the wall it straddles.
        if (!PortalManager::crossing(*held)) held->setLayer(kReleasedLayer);
        setAlpha(*held, 1.0f);
        player->objectgrabbed = nullptr;
        return;
    }
    if (!playercam) return;
    const engine::Transform& c = playercam->transform();
    engine::RaycastHit hit;
    // Only the first collider along the view within kGrabDistance, on the layers of lmgrab, is
    // considered.
    if (!engine::Physics::raycast(c.position(), c.forward(), hit, kGrabDistance, lmgrab.value,
                                  engine::QueryTriggerInteraction::Ignore) ||
        !hit.collider)
        return;
    engine::GameObject& cube = hit.collider->gameObject();
    // Cubes are told by their tag; an object whose name contains CloneTarnick is refused even when
    // tagged.
    if (!cube.compareTag("Box") || cube.name().find("CloneTarnick") != std::string::npos) return;
    // Without this test update would drop the cube again at once, because it releases a held cube
    // the player stands on.
    if (standsOn(cube)) return;
    player->objectgrabbed = &cube;
    // Frozen while held, so physics neither moves nor turns it. A cube without a rigid body can
    // still be held.
    if (auto* body = cube.getComponent<engine::RigidBody>())
        body->constraints = engine::RigidbodyConstraints::FreezeAll;
    setAlpha(cube, 0.5f);
}

// Sweeps a sphere down from the controller's centre and asks whether the first thing met is this
// cube, with its surface facing up. The player must not be null; both callers check that
// beforehand.
bool GameCanvas::standsOn(const engine::GameObject& cube) const {
    // A held cube follows the view, so one under the player's feet would carry them with it, faster and
    // faster, through whatever it meets. Its layer touches the player's, so a sweep below finds it.
    const auto* controller = player->gameObject().getComponent<engine::CharacterController>();
    if (!controller) return false;
    const engine::Transform& t = player->transform();
    const engine::Vector3 scale = t.lossyScale();
    // The controller's sizes are unscaled, so the transform's scale is applied here: the larger
    // horizontal axis for the radius, y for the height. abs allows for mirrored scales.
    const float radius = controller->radius * std::max(std::abs(scale.x), std::abs(scale.z)) * kFootProbe;
    // Distance from the centre to the centre of the lowest sphere: a scaled height of 2 and a
    // radius of 0.5 give 1 - 0.5 = 0.5. A body shorter than its sphere gives 0, not a negative
    // length. The sweep then goes past this by the skin and a small reach.
    const float half = std::max(controller->height * std::abs(scale.y) * 0.5f - radius, 0.0f);
    engine::RaycastHit hit;
    if (!engine::Physics::sphereCast(t.transformPoint(controller->center), radius, -engine::math::kUp, hit,
                                     half + controller->skinWidth + kFootReach, engine::Physics::kAllLayers,
                                     engine::QueryTriggerInteraction::Ignore) ||
        !hit.collider || &hit.collider->gameObject() != &cube)
        return false;
    // Met as ground, not beside the player (a cube held against them meets the sweep at its side).
    return hit.normal.y > kGroundNormal;
}

void GameCanvas::ShootPortal(int n) {
    if (player) player->ShootPortal(n);
}

// Works as a switch, so the same button opens and closes the panel. Closing also hides the
// controls page, which could otherwise keep the navigation scope. The pointer is not captured
// again on closing; the next click on the view does that.
void GameCanvas::OpenSettings() {
    settingsopen = !settingsopen;
    if (settingscontainer) settingscontainer->setActive(settingsopen);
    if (!settingsopen && controlspage) controlspage->setActive(false);
    // An open panel wants the pointer to press its controls.
    if (settingsopen) releasePointer();
    updateNavigation();
}

// Leaves settingsopen alone, so closing the page gives the navigation back to the settings panel
// if that is still open.
void GameCanvas::OpenControls() {
    if (!controlspage) return;
    controlspage->setActive(!controlspage->activeSelf());
    updateNavigation();
}

// Reads the toggle, saves, then applies. Without a toggle the saved value is kept and still
// applied, which lets start use the same handler. The other two toggle handlers follow this
// pattern.
void GameCanvas::NiceGraphicsToggled() {
    if (nicegraphicstoggle) VantrelGames::ps.nicegraphics = nicegraphicstoggle->isOn();
    VantrelGames::Save();
    if (auto* volume = engine::findObjectOfType<engine::PostProcessVolume>())
        volume->setEnabled(VantrelGames::ps.nicegraphics);
}

void GameCanvas::AudioToggled() {
    if (audiotoggle) VantrelGames::ps.audioenabled = audiotoggle->isOn();
    VantrelGames::Save();
    // Sound is silenced through the listener's volume, so the sources themselves need no change.
    engine::AudioListener::setVolume(VantrelGames::ps.audioenabled ? 1.0f : 0.0f);
}

void GameCanvas::ShadowsToggled() {
    if (shadowstoggle) VantrelGames::ps.shadows = shadowstoggle->isOn();
    VantrelGames::Save();
    // A level without this light logs an error at each call, but the setting has been saved by
    // then.
    engine::GameObject* light = required("DLight");
    if (auto* l = light ? light->getComponent<engine::Light>() : nullptr)
        l->shadows = VantrelGames::ps.shadows ? engine::LightShadows::Soft : engine::LightShadows::None;
}

// Maps the slider's 0 to 1 linearly onto the look speed range and applies it at once. It changes
// ps without calling Save itself.
void GameCanvas::SensitivityChanged() {
    auto* look = gameObject().getComponent<VirtualLookArea>();
    if (!look || !sensitivityslider) return;
    look->lookSpeed = sensitivityslider->value() * kLookSpeedRange + kLookSpeedMin;
    VantrelGames::ps.lookspeed = look->lookSpeed;
}

// Geometric scale: equal slider steps multiply the sensitivity by equal factors. With limits of
// 0.1 and 10, for example, the middle of the slider would give 0.1 * 100^0.5 = 1, where a linear
// scale would give about 5.
float GameCanvas::mouseSensitivityOf(float v) {
    const float lo = PlayerSavings::kMouseSensitivityMin, hi = PlayerSavings::kMouseSensitivityMax;
    return lo * std::pow(hi / lo, std::clamp(v, 0.0f, 1.0f));
}

// Undoes mouseSensitivityOf: with the same example limits, 1 gives log 10 / log 100 = 0.5. Both
// must change together, or the slider would jump when a level starts.
float GameCanvas::sliderOfMouseSensitivity(float s) {
    const float lo = PlayerSavings::kMouseSensitivityMin, hi = PlayerSavings::kMouseSensitivityMax;
    // Written as a negated comparison so that NaN also ends here, together with zero and negative
    // values that the logarithm cannot take.
    if (!(s > lo)) return 0.0f;
    return std::clamp(std::log(s / lo) / std::log(hi / lo), 0.0f, 1.0f);
}

void GameCanvas::MouseSensitivityChanged() {
    if (!mousesensitivityslider) return;
    VantrelGames::ps.mousesensitivity = mouseSensitivityOf(mousesensitivityslider->value());
}

void GameCanvas::ResetLevel() {
    engine::Scene& scene = gameObject().scene();
    // A level from the assets folder reloads by name; one opened from a file path reloads that file.
    const bool named =
        engine::AssetStore::main().resolve("scenes/" + scene.name() + ".json").has_value() &&
        std::filesystem::exists(*engine::AssetStore::main().resolve("scenes/" + scene.name() + ".json"));
    // A scene with no path falls back to its name, even when no file of that name was found.
    engine::SceneManager::instance().loadScene(named || scene.path().empty() ? scene.name() : scene.path());
}

void GameCanvas::Continue() {
    toMainMenu();
}

// Goes by way of LoadingScene, with the wanted scene's name left in scenetoload before the load is
// requested.
void GameCanvas::toMainMenu() {
    releasePointer(); // the menu is pressed, not looked around in
    VantrelGames::scenetoload = "MainMenuScene";
    engine::SceneManager::instance().loadScene("LoadingScene");
}

std::string GameCanvas::timeText(float seconds) {
    return LevelProgress::timeText(seconds);
}

// Switches from play to the end screen. The screen is activated and levelended set before
// updateNavigation and selectFirstIn, so that the focus moves within a panel already showing.
void GameCanvas::ToLevelEnd() {
    if (running) running->setActive(false);
    if (levelend) levelend->setActive(true);
    // Stops the clock in update and closes the play controls in desktopControls, so time is final
    // when it is shown and offered below.
    levelended = true;
    if (auto* joystick = gameObject().getComponent<VirtualJoystick>()) joystick->setEnabled(false);
    if (player && player->fpc) player->fpc->setEnabled(false);
    // The level-end screen is pressed, not looked around in: the pointer is free and the pad's focus
    // starts on its button.
    releasePointer();
    updateNavigation();
    if (auto* events = gameObject().getComponent<engine::ui::EventSystem>(); events && levelend)
        events->selectFirstIn(*levelend);
    if (timetext) timetext->text = timeText(time);
    const int level = VantrelGames::currentlevel;
    // The offer stands left of || so that it is made on every call; the old flag on the right
    // keeps "New best!" showing if this runs again with the same time. It also has to precede
    // bestTime, which would otherwise be read before this run counted.
    m_newBest = LevelProgress::offerTime(VantrelGames::ps, level, time) || m_newBest;
    if (m_besttext)
        m_besttext->text = m_newBest ? std::string("New best!")
                                     : "Best " + timeText(LevelProgress::bestTime(VantrelGames::ps, level));
    // Comes last, so that a time accepted by offerTime is part of what is saved.
    VantrelGames::Save();
}

} // namespace game
