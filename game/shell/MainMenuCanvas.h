#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
class Transform;
namespace ui {
class Button;
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace game {

class GameManager;
class PortalColors;
struct PlayerSavings;

/// The main menu, on the menu's interface object: the level stepper and play button, the colour and gun
/// choices with their markers, the version label, the outside links; it also turns the main camera on
/// the spot and makes every portal of the menu live. The scene's buttons call its operations.
class MainMenuCanvas : public engine::Behaviour {
    GW_REFLECT(MainMenuCanvas);

    /// Colour numbers and gun numbers the menu offers, and the highest level number the record holds.
    static constexpr int kColorCount = 18;
    static constexpr int kGunCount = 10;
    static constexpr int kRecordLevels = 11;
    /// How far the first child of each gun button is brought forward, along its local z.
    static constexpr float kGunPreviewLift = 65.0f;

    engine::Handle<engine::GameObject> normal;
    engine::Handle<engine::ui::Button> playbutton;
    engine::Handle<engine::ui::Text> playbuttontext;
    engine::Handle<engine::ui::Text> versiontext;
    engine::Handle<engine::GameObject> selectedcolor1marker;
    engine::Handle<engine::GameObject> selectedcolor2marker;
    engine::Handle<engine::GameObject> selectedpgmarker;
    engine::Handle<PortalColors> portalcolors;
    engine::Handle<GameManager> gm;
    /// Level shown and started by the play button; the last level started when the menu opens.
    int selectedlevel = 1;
    /// The menu's player figure, carrying a `Player`.
    engine::Handle<engine::Transform> player;
    /// The main camera's transform, found when the menu opens.
    engine::Handle<engine::Transform> playercam;
    /// Turning speed of the main camera, degrees per second.
    float playerrotationspeed = 45.0f;
    engine::Handle<engine::ui::Image> levelcompletedimage;
    /// The completion mark's tick, shown only once the selected level is done.
    engine::Handle<engine::GameObject> levelcompletedtick;
    /// The selected level's name, and its standing ("Not completed yet", or done with the best time).
    engine::Handle<engine::ui::Text> levelnametext;
    engine::Handle<engine::ui::Text> levelstatetext;
    /// One button per colour number, first and second portal, in colour-number order.
    std::vector<engine::Handle<engine::GameObject>> colorbuttons;
    std::vector<engine::Handle<engine::GameObject>> colorbuttonsb;
    /// One button per gun number.
    std::vector<engine::Handle<engine::GameObject>> pgbuttons;

    /// Steps the selected level by `n`, wrapping: below 1 lands on the last level, past it on 1.
    void AddLevel(int n);
    /// Starts the selected level through the loading screen.
    void Play();
    /// Chooses the first or second portal's colour (0 to 17; other numbers change nothing), recolours
    /// and saves.
    void SelectColor1(int num);
    void SelectColor2(int num);
    /// Chooses the gun model (0 to 9; other numbers change nothing), shows it and saves.
    void SelectPG(int num);
    void OpenTwitter();
    void OpenRateMe();
    void OpenDiscord();
    void OpenPP();
    void OpenOtherGames();
    void OpenTwitterDev();

    /// The play label's rich text for level `level`.
    static std::string playLabel(int level);
    /// What the chooser says of a level's standing in the record.
    static std::string stateLabel(const PlayerSavings& ps, int level);
    /// The store page address of the app with identifier `appId`.
    static std::string storePage(const std::string& appId);

protected:
    void start() override;
    void update() override;

private:
    void click();
    void selectColor(int& slot, int num);
    void open(const std::string& address);
};

} // namespace game
