#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Codec.h"
#include "engine/scene/GameObject.h"
#include "game/state/PlayerSavings.h"

#include <string>
#include <vector>

namespace engine {
class Camera;
namespace ui {
class RectTransform;
class Slider;
class Text;
class Toggle;
} // namespace ui
} // namespace engine

namespace game {

class Player;

/// The level interface on the "GameCanvas" object, beside the touch joystick and look area: jump, grab and
/// release a cube, the two portal shots, the level timer, the settings panel (graphics, sound, shadows,
/// look sensitivity; applied and saved), the level-end screen, restart and the way back to the menu.
class GameCanvas : public engine::Behaviour {
    GW_REFLECT(GameCanvas);

    /// Reach of the grab ray, m.
    static constexpr float kGrabDistance = 3.0f;
    /// The probe under the player's feet that finds the cube they stand on: a sphere of this share of the
    /// capsule's radius, reaching this far below the capsule (m).
    static constexpr float kFootProbe = 0.9f;
    static constexpr float kFootReach = 0.15f;
    /// Up component of a surface normal that is ground to stand on (the controller's 45 degree slopes
    /// and flatter), not a side.
    static constexpr float kGroundNormal = 0.7f;
    /// Layer a released cube goes back to.
    static constexpr int kReleasedLayer = 13;
    /// Look speed of the slider's ends: value x kLookSpeedRange + kLookSpeedMin, degrees per pixel.
    static constexpr float kLookSpeedMin = PlayerSavings::kLookSpeedMin;
    static constexpr float kLookSpeedRange = PlayerSavings::kLookSpeedMax - PlayerSavings::kLookSpeedMin;

    // Found at set-up.
    engine::Handle<Player> player;
    engine::Handle<engine::Camera> playercam;
    engine::Handle<engine::GameObject> running;
    engine::Handle<engine::GameObject> levelend;
    engine::Handle<engine::ui::Text> taptocontinuetext;
    engine::Handle<engine::ui::Text> timetext;

    /// Layers the grab ray can hit.
    engine::LayerMask lmgrab{~0u};
    /// A jump was asked for and not yet taken by the character controller.
    bool tojump = false;
    /// Direction of the tap-to-continue fade: true while fading in.
    bool ttctau = false;

    engine::Handle<engine::GameObject> settingscontainer;
    engine::Handle<engine::ui::Toggle> nicegraphicstoggle;
    engine::Handle<engine::ui::Toggle> audiotoggle;
    engine::Handle<engine::ui::Toggle> shadowstoggle;
    engine::Handle<engine::ui::Slider> sensitivityslider;
    /// Mouse sensitivity, value 0..1 from the least to the most degrees per mouse count.
    engine::Handle<engine::ui::Slider> mousesensitivityslider;
    /// The controls page of the settings panel (touch, mouse and keys, pad).
    engine::Handle<engine::GameObject> controlspage;
    /// The page's columns left to right as a mouse, keys or pad player reads them; the touch column
    /// stands first while touch plays and last otherwise, so each player finds their own first.
    std::vector<engine::Handle<engine::ui::RectTransform>> controlscolumns;
    engine::Handle<engine::ui::RectTransform> touchcolumn;
    /// On-screen controls that hide while a mouse, keys or a pad play, and show again at the first touch.
    std::vector<engine::Handle<engine::GameObject>> touchcontrols;
    /// The on-screen controls are shown (the last input was a touch).
    bool touchcontrolsshown = true;
    bool settingsopen = false;
    /// Level timer, s; stops when the level ends.
    float time = 0.0f;
    bool levelended = false;

    /// The jump button's action.
    void Jump() { tojump = true; }
    /// Releases the held cube, or grabs the cube in front of the camera.
    void Grab();
    /// Shoots the first portal for 0, the second for any other value.
    void ShootPortal(int n);
    /// Shows or hides the settings panel.
    void OpenSettings();
    void NiceGraphicsToggled();
    void AudioToggled();
    void ShadowsToggled();
    void SensitivityChanged();
    /// Applies the mouse sensitivity slider (saved with the record's next save, as the look speed).
    void MouseSensitivityChanged();
    /// Shows or hides the controls page over the settings panel.
    void OpenControls();
    /// Loads this level again, directly.
    void ResetLevel();
    /// Back to the main menu through the loading screen.
    void Continue();
    /// Ends the level: the level-end panel with the time taken; called by the exit.
    void ToLevelEnd();

    /// The time text of a level that took `seconds`: minutes, seconds and hundredths ("2:05.50").
    static std::string timeText(float seconds);
    /// Slider value (0..1) to mouse sensitivity and back: even steps of the slider multiply the
    /// sensitivity alike, from PlayerSavings::kMouseSensitivityMin to kMouseSensitivityMax.
    static float mouseSensitivityOf(float sliderValue);
    static float sliderOfMouseSensitivity(float sensitivity);
    /// A trigger counts as pressed from this far in (0..1).
    static constexpr float kTriggerPressed = 0.5f;
    /// Name of the level-end label that tells the best time, or that this one is a new best.
    static constexpr const char* kBestTextName = "BestText";

protected:
    void start() override;
    void update() override;

private:
    /// The player stands on `cube` (held, it would lift them with it).
    bool standsOn(const engine::GameObject& cube) const;
    void toMainMenu();
    /// Mouse, keys and pad: the desktop's and the pad's controls, every frame.
    void desktopControls();
    void showTouchControls(bool shown);
    void orderControlsColumns(bool touchFirst);
    void capturePointer();
    void releasePointer();
    /// Where the pad and the arrows move the focus: the level-end screen, the open panel, or nowhere.
    void updateNavigation();
    /// A primary press that landed on the open view (no control, no panel) takes the pointer.
    bool pressOnView() const;

    bool m_leftTrigger = false;
    bool m_rightTrigger = false;
    // The level-end best-time label, when the layout has one.
    engine::Handle<engine::ui::Text> m_besttext;
    // This run of the level set a new best (kept when the exit is reached again).
    bool m_newBest = false;
};

} // namespace game
