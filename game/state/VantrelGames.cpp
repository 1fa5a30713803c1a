/*
 * Holds the progress record in memory and exchanges it with the settings store as JSON. Both ways
 * in go through readStored: Load puts its result in ps, and a Save that comes before any Load uses
 * it to fill in the members unchanged since launch. s_loaded records that one of the two has
 * happened, and s_extra carries unknown stored members from reading to writing so they survive the
 * round trip. The remaining functions find objects by name and set the current level from a
 * scene's name.
 */
#include "game/state/VantrelGames.h"

#include "engine/core/Log.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RecordJson.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeBuilder.h"
#include "game/state/LevelProgress.h"

#include <climits>
#include <string_view>
#include <vector>

namespace game {

// Each range and omittedWhenDefault applies to the field named just before it. Ranges include both
// ends, hence the count - 1 for indexes: colours run from 0 to 17 and guns from 0 to 9. A best
// time of 0 is within its range and means no time yet.
GW_DEFINE_TYPE(PlayerSavings)
void PlayerSavings::reflect(engine::TypeBuilder<PlayerSavings>& b) {
    // A range makes a stored value that makes no sense load as the member's default (one log line), and a
    // save store the default rather than it.
    b.field("firsttime", &PlayerSavings::firsttime)
        .field("diamonds", &PlayerSavings::diamonds)
        .field("highestscore", &PlayerSavings::highestscore)
        .field("numoflevelcompletions", &PlayerSavings::numoflevelcompletions)
        .range(0, INT32_MAX)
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
        .range(0, VantrelGames::kColorCount - 1)
        .field("selectedcolor2", &PlayerSavings::selectedcolor2)
        .range(0, VantrelGames::kColorCount - 1)
        .field("selectedgun", &PlayerSavings::selectedgun)
        .range(0, VantrelGames::kGunCount - 1)
        .field("lookspeed", &PlayerSavings::lookspeed)
        .range(PlayerSavings::kLookSpeedMin, PlayerSavings::kLookSpeedMax)
        .field("mousesensitivity", &PlayerSavings::mousesensitivity)
        .range(PlayerSavings::kMouseSensitivityMin, PlayerSavings::kMouseSensitivityMax)
        .field("level1besttime", &PlayerSavings::level1besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level2besttime", &PlayerSavings::level2besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level3besttime", &PlayerSavings::level3besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level4besttime", &PlayerSavings::level4besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level5besttime", &PlayerSavings::level5besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level6besttime", &PlayerSavings::level6besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level7besttime", &PlayerSavings::level7besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level8besttime", &PlayerSavings::level8besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level9besttime", &PlayerSavings::level9besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level10besttime", &PlayerSavings::level10besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
        .omittedWhenDefault()
        .field("level11besttime", &PlayerSavings::level11besttime)
        .range(0.0f, PlayerSavings::kBestTimeMax)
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
    // Tries the bare key, then ".2", ".3" and so on. A backup that already holds this text ends
    // the search, so reloading one damaged record does not multiply copies.
    std::string key = VantrelGames::kUnreadableKey;
    for (int n = 2; store.hasKey(key); ++n) {
        if (store.getString(key) == text) return;
        key = std::string(VantrelGames::kUnreadableKey) + "." + std::to_string(n);
    }
    store.setString(key, text);
}

/// The stored record as Load reads it, with the stored members this build does not know. False when
/// nothing is stored.
bool readStored(engine::SettingsStore& store, PlayerSavings& record,
                std::vector<engine::ExtraMember>& extra) {
    // The outputs are reset first, so each early return below leaves a usable new record and no
    // leftover extras. shadows is set apart because its new-record value is decided at run time.
    record = PlayerSavings{};
    record.shadows = VantrelGames::newRecordShadows;
    extra.clear();
    const std::string text = store.getString(VantrelGames::kStoreKey, "0");
    // "0" is the fallback passed for an absent key, so it means nothing is stored.
    if (text == "0") return false;
    // Parsed apart from record, so a failed parse leaves the new record in place, its shadows
    // setting included.
    PlayerSavings read;
    std::vector<engine::SkippedMember> skipped;
    std::vector<engine::ExtraMember> unknown;
    if (auto error = engine::fromJsonMembers(text, read, skipped, &unknown)) {
        engine::Log::warning("Saved progress could not be read (" + *error + "); starting from a new record");
        if (!text.empty()) keepUnreadable(store, text);
        // True because text was stored, though unreadable. A first Save then still merges with the
        // new record, which gives an untouched shadows the value of newRecordShadows.
        return true;
    }
    // One bad member costs only that member: the rest of the progress loads.
    for (const engine::SkippedMember& m : skipped)
        engine::Log::warning("Saved " + m.name + ": " + m.reason + "; using its default");
    // The whole text is kept now, because the next save writes defaults in place of the skipped
    // values.
    if (!skipped.empty()) keepUnreadable(store, text);
    record = read;
    extra = std::move(unknown);
    return true;
}

} // namespace

void VantrelGames::Save() {
    engine::SettingsStore& store = engine::SettingsStore::main();
    if (!s_loaded) {
        // Nothing has read the store yet (a level opened directly): what is still a new record's value
        // takes the stored one, and only what was really chosen since launch goes over it.
        PlayerSavings stored;
        if (readStored(store, stored, s_extra)) {
            // The yardstick for what changed: a member of ps that writes the same as in a default
            // record counts as untouched. With gun 3 stored and ps at 0, the 3 is copied in; with
            // ps at 5, the 5 stays. The test sees values, not actions, so a member set to its
            // default also counts as untouched.
            const PlayerSavings fresh;
            engine::CopyContext copy;
            // Returns each object unchanged, so a copied reference would still point to the same
            // object.
            copy.remap = [](engine::Object* o) { return o; };
            const engine::WriteContext write;
            // Goes through the reflected fields, so a new PlayerSavings member joins the merge
            // once reflect lists it.
            for (auto [declaredBy, f] : engine::typeOf<PlayerSavings>().allFields())
                if (f->write(&ps, write) == f->write(&fresh, write)) f->copy(&ps, &stored, copy);
        }
        // Set even when nothing was stored. Later saves then write ps as it stands, so a member
        // put back to its default from here on is saved that way.
        s_loaded = true;
    }
    engine::Log::debug("Saving");
    std::vector<engine::SkippedMember> replaced;
    const std::string text = engine::toCheckedJson(ps, s_extra, replaced);
    // The stored text must read back: a value the load would refuse is saved as the member's default.
    for (const engine::SkippedMember& m : replaced)
        engine::Log::warning("Saved " + m.name + ": " + m.reason + "; storing its default");
    store.setString(kStoreKey, text);
    store.save();
}

void VantrelGames::Load() {
    engine::Log::debug("Loading");
    PlayerSavings record;
    // The result can be ignored: with nothing stored, record is already a new one and s_extra is
    // empty.
    readStored(engine::SettingsStore::main(), record, s_extra);
    ps = record;
    // Tells Save that ps already reflects the store, so it does not merge again.
    s_loaded = true;
}

// Goes through the whole list instead of stopping at the first match, so the warning can name
// every object sharing the name. The first match is still the one returned, or null when there is
// none.
engine::GameObject* VantrelGames::FindInActiveObjectByName(const std::string& name) {
    engine::GameObject* found = nullptr;
    std::vector<const engine::GameObject*> alike;
    for (engine::GameObject* o : engine::SceneManager::instance().allLoadedObjects(true)) {
        if (engine::any(o->hideFlags()) || o->name() != name) continue;
        // Set along with the first entry of alike, so more than one entry there guarantees a found
        // object whose scene can give the warning.
        if (!found) found = o;
        alike.push_back(o);
    }
    // The listing order decides between objects of one name: the level must not leave that to chance.
    if (alike.size() > 1) found->scene().warnSharedName(name, alike);
    return found;
}

// Direct children are compared first, then each child's subtree is searched in turn by the same
// rule. A match deep under the first child therefore wins over a shallower one under the second.
// aParent's own name is not compared.
engine::Transform* VantrelGames::FindDeepChild(engine::Transform* aParent, const std::string& aName) {
    if (!aParent) return nullptr;
    for (engine::Transform* c : aParent->children())
        if (c->gameObject().name() == aName) return c;
    for (engine::Transform* c : aParent->children())
        if (engine::Transform* found = FindDeepChild(c, aName)) return found;
    return nullptr;
}

int VantrelGames::levelOfScene(const std::string& sceneName) {
    constexpr std::string_view kPrefix = "Level";
    constexpr std::string_view kSuffix = "Scene";
    const std::string_view name = sceneName;
    // The strict size test demands at least one character between the ten of prefix and suffix.
    // "LevelScene" therefore gives 0, and digits.front() below always has a character to read.
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix))
        return 0;
    const std::string_view digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // The menu writes "Level5Scene", never "Level05Scene" or "Level+5Scene".
    if (digits.front() == '0') return 0;
    int level = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        level = level * 10 + (c - '0');
        // Checked after every digit, so a long run of digits is refused before level can overflow.
        // "Level12Scene" goes from 1 to 12, passes the limit of 11 and gives 0.
        if (level > LevelProgress::kRecordLevels) return 0;
    }
    return level;
}

// Both members change together or not at all. The limit is what the record holds, not maxlevels:
// "Level9Scene" is accepted while maxlevels is 7.
void VantrelGames::openedWithoutMenu(const std::string& sceneName) {
    const int level = levelOfScene(sceneName);
    if (level == 0) return;
    currentlevel = level;
    scenetoload = sceneName;
}

// s_loaded must be cleared with ps: left true, the next Save would skip the merge and write
// defaults over stored progress. s_extra is emptied so one launch's unknown members do not reach
// the next. newRecordShadows keeps its value, and the store is not touched.
void VantrelGames::resetForLaunch() {
    ps = PlayerSavings{};
    s_loaded = false;
    s_extra.clear();
    scenetoload = "MainMenuScene";
    currentlevel = 1;
    maxlevels = 7;
}

} // namespace game
