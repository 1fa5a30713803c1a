/*
 * Runs the main menu: picking a level, portal colours and a gun, starting the level and opening
 * outside pages. The handlers change selectedlevel or the saved record VantrelGames::ps, and
 * update() reads both back each frame to refresh the labels, the completion state and the markers,
 * so a handler need not touch those widgets. Colour and gun picks are saved at once. The level
 * pick reaches the shared state only in Play(), which leaves the scene name for the loading
 * screen.
 */
#include "game/shell/MainMenuCanvas.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/player/Player.h"
#include "game/portals/PortalColors.h"
#include "game/portals/PortalManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/LevelInfo.h"
#include "game/shell/OutsideLinks.h"
#include "game/state/LevelProgress.h"
#include "game/state/VantrelGames.h"

namespace game {

namespace {

// These numbers are positions in GameManager's audiossfx table, so reordering that table means
// changing them too.
constexpr int kClickSfx = 1;
constexpr int kOpenSfx = 2;
const engine::Color kNotCompleted(0.25f, 0.25f, 0.25f, 1.0f);
const engine::Color kCompleted(0.0f, 1.0f, 0.0f, 1.0f);

// The marker sits on the chosen button; a number the list has no button for leaves it where it is.
void placeMarker(const engine::Handle<engine::GameObject>& marker,
                 const std::vector<engine::Handle<engine::GameObject>>& buttons, int index) {
    // The index comes from the saved record and may not fit the list, so its range is tested
    // before the list is read.
    if (!marker || index < 0 || index >= static_cast<int>(buttons.size()) || !buttons[index]) return;
    marker->transform().setPosition(buttons[index]->transform().position());
}

} // namespace

GW_DEFINE_TYPE(MainMenuCanvas)
void MainMenuCanvas::reflect(engine::TypeBuilder<MainMenuCanvas>& b) {
    b.field("normal", &MainMenuCanvas::normal)
        .field("playbutton", &MainMenuCanvas::playbutton)
        .field("playbuttontext", &MainMenuCanvas::playbuttontext)
        .field("versiontext", &MainMenuCanvas::versiontext)
        .field("selectedcolor1marker", &MainMenuCanvas::selectedcolor1marker)
        .field("selectedcolor2marker", &MainMenuCanvas::selectedcolor2marker)
        .field("selectedpgmarker", &MainMenuCanvas::selectedpgmarker)
        .field("portalcolors", &MainMenuCanvas::portalcolors)
        .field("gm", &MainMenuCanvas::gm)
        .field("selectedlevel", &MainMenuCanvas::selectedlevel)
        .field("player", &MainMenuCanvas::player)
        .field("playercam", &MainMenuCanvas::playercam)
        .field("playerrotationspeed", &MainMenuCanvas::playerrotationspeed)
        .field("levelcompletedimage", &MainMenuCanvas::levelcompletedimage)
        .field("levelcompletedtick", &MainMenuCanvas::levelcompletedtick)
        .field("levelnametext", &MainMenuCanvas::levelnametext)
        .field("levelstatetext", &MainMenuCanvas::levelstatetext)
        .field("colorbuttons", &MainMenuCanvas::colorbuttons)
        .field("colorbuttonsb", &MainMenuCanvas::colorbuttonsb)
        .field("pgbuttons", &MainMenuCanvas::pgbuttons)
        .method("AddLevel", &MainMenuCanvas::AddLevel)
        .method("Play", &MainMenuCanvas::Play)
        .method("SelectColor1", &MainMenuCanvas::SelectColor1)
        .method("SelectColor2", &MainMenuCanvas::SelectColor2)
        .method("SelectPG", &MainMenuCanvas::SelectPG)
        .method("OpenTwitter", &MainMenuCanvas::OpenTwitter)
        .method("OpenRateMe", &MainMenuCanvas::OpenRateMe)
        .method("OpenDiscord", &MainMenuCanvas::OpenDiscord)
        .method("OpenPP", &MainMenuCanvas::OpenPP)
        .method("OpenOtherGames", &MainMenuCanvas::OpenOtherGames)
        .method("OpenTwitterDev", &MainMenuCanvas::OpenTwitterDev);
}

// Only the number takes the colour; the word before it keeps the label's own.
std::string MainMenuCanvas::playLabel(int level) {
    return "Level <#E0C587>" + std::to_string(level) + "</color>";
}

// A best time of zero or less means there is no time to show, so such a level reads just
// "Completed".
std::string MainMenuCanvas::stateLabel(const PlayerSavings& ps, int level) {
    if (!LevelProgress::completed(ps, level)) return "Not completed yet";
    const float best = LevelProgress::bestTime(ps, level);
    return best > 0.0f ? "Completed, best " + LevelProgress::timeText(best) : std::string("Completed");
}

// Joins the id directly onto the address, so the constant must end exactly where the id begins.
std::string MainMenuCanvas::storePage(const std::string& appId) {
    return links::kStoreDetails + appId;
}

void MainMenuCanvas::start() {
    if (gm) gm->PlaySfx(kOpenSfx);
    if (normal) normal->setActive(true);
    // Replaces any camera set on the component; without a main camera the set one stays in use.
    if (engine::Camera* cam = engine::Camera::main()) playercam = &cam->transform();
    // The menu opens on the level last chosen for play, not on a fixed one.
    selectedlevel = VantrelGames::currentlevel;
    // A pad or the arrow keys start on the menu's main action.
    if (auto* events = engine::findObjectOfType<engine::ui::EventSystem>(); events && playbutton)
        events->setSelected(playbutton.get());
    if (versiontext) versiontext->text = "Version " + std::string(engine::Application::version());

    // Both button rows share one table, and button i takes colour i. That same number is what a
    // pick stores, so the buttons must stand in table order. Buttons past the end of the table, or
    // all of them when there is no table, keep their own colour.
    const std::vector<engine::Color>* table = portalcolors ? &portalcolors->colors : nullptr;
    for (const auto* list : {&colorbuttons, &colorbuttonsb})
        for (size_t i = 0; i < list->size(); ++i) {
            const engine::Handle<engine::GameObject>& button = (*list)[i];
            auto* image = button ? button->getComponent<engine::ui::Image>() : nullptr;
            if (image && table && i < table->size()) image->color = (*table)[i];
        }

    // Each gun button's first child is its gun model, drawn by the interface camera: brought forward out
    // of the button plane so that it shows in front of the button.
    for (const engine::Handle<engine::GameObject>& button : pgbuttons) {
        if (!button || button->transform().childCount() == 0) continue;
        engine::Transform* preview = button->transform().child(0);
        engine::Vector3 p = preview->localPosition();
        p.z -= kGunPreviewLift;
        preview->setLocalPosition(p);
    }

    // The menu's portals show their views and let things cross without being shot first.
    for (PortalManager* portal : engine::findObjectsOfType<PortalManager>())
        portal->tarnickactive = true;
}

void MainMenuCanvas::update() {
    if (engine::Input::getKeyDown(engine::Key::Escape)) engine::Application::quit();
    if (playercam)
        playercam->rotate(engine::Vector3(0.0f, playerrotationspeed * engine::Time::deltaTime(), 0.0f));
    if (playbuttontext) playbuttontext->text = playLabel(selectedlevel);
    if (playbutton && selectedlevel <= kRecordLevels) playbutton->interactable = true;
    const PlayerSavings& ps = VantrelGames::ps;
    const bool done = LevelProgress::completed(ps, selectedlevel);
    if (levelcompletedimage) levelcompletedimage->color = done ? kCompleted : kNotCompleted;
    // The state is compared first so that setActive runs only when it changes, not on each frame.
    if (levelcompletedtick && levelcompletedtick->activeSelf() != done) levelcompletedtick->setActive(done);
    if (levelstatetext) levelstatetext->text = stateLabel(ps, selectedlevel);
    if (levelnametext) {
        const LevelInfo* info = LevelInfo::of(selectedlevel);
        // A level without an entry clears the text, so the name of the previous level does not
        // linger.
        levelnametext->text = info ? info->name : "";
    }
    placeMarker(selectedcolor1marker, colorbuttons, ps.selectedcolor1);
    placeMarker(selectedcolor2marker, colorbuttonsb, ps.selectedcolor2);
    placeMarker(selectedpgmarker, pgbuttons, ps.selectedgun);
}

void MainMenuCanvas::click() {
    if (gm) gm->PlaySfx(kClickSfx);
}

// Wraps at both ends: with maxlevels at 7, going up from 7 gives 1 and going down from 1 gives 7.
// A larger step is not carried over, so 6 plus 3 also lands on 1.
void MainMenuCanvas::AddLevel(int n) {
    click();
    selectedlevel += n;
    if (selectedlevel <= 0) selectedlevel = VantrelGames::maxlevels;
    if (selectedlevel > VantrelGames::maxlevels) selectedlevel = 1;
}

void MainMenuCanvas::Play() {
    // A level past the record's range does nothing at all, not even the click.
    if (selectedlevel > kRecordLevels) return;
    click();
    // Both values must be set before the loading scene starts, because Loading::start() reads
    // scenetoload to know what to load. Level 3, for example, gives "Level3Scene".
    VantrelGames::currentlevel = selectedlevel;
    VantrelGames::scenetoload = "Level" + std::to_string(selectedlevel) + "Scene";
    engine::SceneManager::instance().loadScene("LoadingScene");
}

// The slot refers straight into the saved record, which lets one body serve both portal colours.
// It is written before Save() so that the new pick is what gets stored. A number outside 0 to
// kColorCount - 1 makes no click and changes nothing, though the colours are still refreshed and
// the record saved.
void MainMenuCanvas::selectColor(int& slot, int num) {
    if (num >= 0 && num < kColorCount) {
        click();
        slot = num;
    }
    if (portalcolors) portalcolors->UpdateColors();
    VantrelGames::Save();
}

void MainMenuCanvas::SelectColor1(int num) {
    selectColor(VantrelGames::ps.selectedcolor1, num);
}
void MainMenuCanvas::SelectColor2(int num) {
    selectColor(VantrelGames::ps.selectedcolor2, num);
}

void MainMenuCanvas::SelectPG(int num) {
    if (num >= 0 && num < kGunCount) {
        click();
        VantrelGames::ps.selectedgun = num;
    }
    // The menu figure is optional: without it, or without a Player on its object, the pick is
    // still saved. The record is written first, so the new gun is already in place when
    // UpdateGun() runs.
    if (Player* figure = player ? player->gameObject().getComponent<Player>() : nullptr) figure->UpdateGun();
    VantrelGames::Save();
}

void MainMenuCanvas::open(const std::string& address) {
    click();
    engine::Application::openURL(address);
}

void MainMenuCanvas::OpenTwitter() {
    open(links::kTwitter);
}
void MainMenuCanvas::OpenRateMe() {
    // Built from the running application's own identifier, so the page follows the build instead
    // of a fixed address.
    open(storePage(std::string(engine::Application::identifier())));
}
void MainMenuCanvas::OpenDiscord() {
    open(links::kDiscord);
}
void MainMenuCanvas::OpenPP() {
    open(links::kPrivacyPolicy);
}
void MainMenuCanvas::OpenOtherGames() {
    open(links::kOtherGames);
}
void MainMenuCanvas::OpenTwitterDev() {
    open(links::kTwitterDev);
}

} // namespace game
