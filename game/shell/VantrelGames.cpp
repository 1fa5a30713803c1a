/*
 * Keeps the player's record in shared memory and moves it to and from the settings store as JSON
 * text under one key. Load parses that text into a scratch record, repairs choices that are out of
 * range and only then replaces ps; Save swaps non-finite floats for defaults, writes ps and
 * flushes the store. Text that cannot be read in full is first copied to a backup key, because the
 * next Save overwrites the main one. Save does not consult what is stored, so Load has to come
 * first for earlier progress to carry over. Two helpers find objects and transforms by name.
 */
#include "game/shell/VantrelGames.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RecordJson.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeBuilder.h"

#include <cmath>
#include <vector>

namespace game {

GW_DEFINE_TYPE(PlayerSavings)
void PlayerSavings::reflect(engine::TypeBuilder<PlayerSavings>& b) {
    // The strings name the members in the stored JSON, so a renamed one no longer matches records
    // already saved. Each omittedWhenDefault applies to the field just before it: a best time
    // still at 0 is left out of the text.
    b.field("firsttime", &PlayerSavings::firsttime)
        .field("diamonds", &PlayerSavings::diamonds)
        .field("highestscore", &PlayerSavings::highestscore)
        .field("numoflevelcompletions", &PlayerSavings::numoflevelcompletions)
        .field("audioenabled", &PlayerSavings::audioenabled)
        .field("shadows", &PlayerSavings::shadows)
        .field("nicegraphics", &PlayerSavings::nicegraphics)
        .field("level1completed", &PlayerSavings::level1completed)
        .field("level2completed", &PlayerSavings::level2completed)
        .field("level3completed", &PlayerSavings::level3completed)
        .field("level4completed", &PlayerSavings::level4completed)
        .field("level5completed", &PlayerSavings::level5completed)
        .field("level6completed", &PlayerSavings::level6completed)
        .field("level7completed", &PlayerSavings::level7completed)
        .field("level8completed", &PlayerSavings::level8completed)
        .field("level9completed", &PlayerSavings::level9completed)
        .field("level10completed", &PlayerSavings::level10completed)
        .field("level11completed", &PlayerSavings::level11completed)
        .field("selectedcolor1", &PlayerSavings::selectedcolor1)
        .field("selectedcolor2", &PlayerSavings::selectedcolor2)
        .field("selectedgun", &PlayerSavings::selectedgun)
        .field("lookspeed", &PlayerSavings::lookspeed)
        .field("mousesensitivity", &PlayerSavings::mousesensitivity)
        .field("level1besttime", &PlayerSavings::level1besttime)
        .omittedWhenDefault()
        .field("level2besttime", &PlayerSavings::level2besttime)
        .omittedWhenDefault()
        .field("level3besttime", &PlayerSavings::level3besttime)
        .omittedWhenDefault()
        .field("level4besttime", &PlayerSavings::level4besttime)
        .omittedWhenDefault()
        .field("level5besttime", &PlayerSavings::level5besttime)
        .omittedWhenDefault()
        .field("level6besttime", &PlayerSavings::level6besttime)
        .omittedWhenDefault()
        .field("level7besttime", &PlayerSavings::level7besttime)
        .omittedWhenDefault()
        .field("level8besttime", &PlayerSavings::level8besttime)
        .omittedWhenDefault()
        .field("level9besttime", &PlayerSavings::level9besttime)
        .omittedWhenDefault()
        .field("level10besttime", &PlayerSavings::level10besttime)
        .omittedWhenDefault()
        .field("level11besttime", &PlayerSavings::level11besttime)
        .omittedWhenDefault();
}

GW_DEFINE_TYPE(VantrelGames)
void VantrelGames::reflect(engine::TypeBuilder<VantrelGames>& b) {
    b.field("ps", &VantrelGames::ps)
        .field("scenetoload", &VantrelGames::scenetoload)
        .field("currentlevel", &VantrelGames::currentlevel)
        .field("maxlevels", &VantrelGames::maxlevels)
        .method("Save", &VantrelGames::Save)
        .method("Load", &VantrelGames::Load)
        .dumpStatic();
}

namespace {

/// Keeps text that could not be read, under the first free backup key, so the next save loses nothing.
void keepUnreadable(engine::SettingsStore& store, const std::string& text) {
    // The first backup uses the bare key and later ones a number from 2 up: with
    // "playersavings.unreadable" and "playersavings.unreadable.2" both taken, the text goes to
    // "playersavings.unreadable.3".
    std::string key = VantrelGames::kUnreadableKey;
    for (int n = 2; store.hasKey(key); ++n) {
        // Text that is already backed up is not stored again, so loading the same damaged record
        // repeatedly does not pile up copies.
        if (store.getString(key) == text) return;
        key = std::string(VantrelGames::kUnreadableKey) + "." + std::to_string(n);
    }
    store.setString(key, text);
}

/// Numbers that index the colour and gun tables must lie inside them.
void clampChoices(PlayerSavings& ps) {
    // A default-constructed record supplies the fallbacks: colours 0 and 1, gun 0, mouse
    // sensitivity 0.12.
    const PlayerSavings defaults;
    // Valid numbers run from 0 to count - 1: with 18 colours, 17 passes, while 18 and -1 are
    // replaced.
    auto fix = [](int& value, int count, int fallback, const char* name) {
        if (value >= 0 && value < count) return;
        engine::Log::warning(std::string("Saved ") + name + " " + std::to_string(value) +
                             " is out of range; using " + std::to_string(fallback));
        value = fallback;
    };
    fix(ps.selectedcolor1, VantrelGames::kColorCount, defaults.selectedcolor1, "selectedcolor1");
    fix(ps.selectedcolor2, VantrelGames::kColorCount, defaults.selectedcolor2, "selectedcolor2");
    fix(ps.selectedgun, VantrelGames::kGunCount, defaults.selectedgun, "selectedgun");
    // Written as a negated in-range test so that NaN, which fails both comparisons, is replaced as
    // well.
    if (!(ps.mousesensitivity >= PlayerSavings::kMouseSensitivityMin &&
          ps.mousesensitivity <= PlayerSavings::kMouseSensitivityMax)) {
        engine::Log::warning("Saved mousesensitivity " + engine::formatFloat(ps.mousesensitivity) +
                             " is out of range; using " + engine::formatFloat(defaults.mousesensitivity));
        ps.mousesensitivity = defaults.mousesensitivity;
    }
}

} // namespace

// Corrects ps itself rather than a copy, so the running game goes on with the same values that
// were stored.
void VantrelGames::Save() {
    engine::Log::debug("Saving");
    engine::SettingsStore& store = engine::SettingsStore::main();
    // The stored text must read back: a number JSON cannot hold is saved as the member's default.
    if (!std::isfinite(ps.lookspeed)) {
        engine::Log::warning("Saved lookspeed is not a finite number; storing its default");
        ps.lookspeed = PlayerSavings{}.lookspeed;
    }
    if (!std::isfinite(ps.mousesensitivity)) ps.mousesensitivity = PlayerSavings{}.mousesensitivity;
    store.setString(kStoreKey, engine::toJson(ps));
    store.save();
}

void VantrelGames::Load() {
    engine::Log::debug("Loading");
    engine::SettingsStore& store = engine::SettingsStore::main();
    // "0" stands for nothing stored: it is the fallback for an absent key, and it leads to a new
    // record without a warning. Empty text differs from "0" and goes through the parser.
    std::string text = store.getString(kStoreKey, "0");
    PlayerSavings record;
    if (text != "0") {
        // Parsed apart from record, so a parse that fails partway leaves the new record untouched.
        PlayerSavings read;
        std::vector<engine::SkippedMember> skipped;
        if (auto error = engine::fromJsonMembers(text, read, skipped)) {
            engine::Log::warning("Saved progress could not be read (" + *error +
                                 "); starting from a new record");
            // Empty text holds nothing to recover, so it takes up no backup key.
            if (!text.empty()) keepUnreadable(store, text);
        } else {
            // One bad member costs only that member: the rest of the progress loads.
            for (const engine::SkippedMember& m : skipped)
                engine::Log::warning("Saved " + m.name + " could not be read (" + m.reason +
                                     "); using its default");
            if (!skipped.empty()) keepUnreadable(store, text);
            record = read;
            // Has to follow the parse: a number can be valid JSON and still lie past the end of
            // the colour or gun table.
            clampChoices(record);
        }
    }
    // Reached on every path, so absent or unreadable text also discards what ps held before.
    ps = record;
}

// The order of allLoadedObjects decides between objects of the same name: the first one without
// hide flags is returned, or null when none matches.
engine::GameObject* VantrelGames::FindInActiveObjectByName(const std::string& name) {
    for (engine::GameObject* o : engine::SceneManager::instance().allLoadedObjects(true)) {
        if (engine::any(o->hideFlags())) continue;
        if (o->name() == name) return o;
    }
    return nullptr;
}

// Compares all direct children before descending, so a direct child wins over a deeper match under
// an earlier sibling. Further down, the first branch containing a match wins, even if a later
// branch has one closer to aParent. aParent itself is not compared, and null is returned when
// nothing matches.
engine::Transform* VantrelGames::FindDeepChild(engine::Transform* aParent, const std::string& aName) {
    if (!aParent) return nullptr;
    for (engine::Transform* c : aParent->children())
        if (c->gameObject().name() == aName) return c;
    for (engine::Transform* c : aParent->children())
        if (engine::Transform* found = FindDeepChild(c, aName)) return found;
    return nullptr;
}

// Resets memory only; the settings store keeps its record until the next Save.
void VantrelGames::resetForLaunch() {
    ps = PlayerSavings{};
    scenetoload = "MainMenuScene";
    currentlevel = 1;
    maxlevels = 7;
}

} // namespace game
