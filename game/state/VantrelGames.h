#pragma once
#include "engine/scene/RecordJson.h"
#include "engine/scene/TypeInfo.h"
#include "game/state/PlayerSavings.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace game {

/// The game's one piece of global state: the saved record in memory, the scene the loading screen loads
/// next, the level last started and the number of levels offered. Never instantiated; lives for the run.
class VantrelGames {
public:
    GW_REFLECT(VantrelGames);
    static constexpr bool kStaticState = true;

    /// Settings store key of the saved record.
    static constexpr const char* kStoreKey = "playersavings";
    /// Where unreadable stored text is kept so that the next save does not lose it.
    static constexpr const char* kUnreadableKey = "playersavings.unreadable";
    /// Colour numbers the portal colour table holds, and gun numbers there are models for.
    static constexpr int kColorCount = 18;
    static constexpr int kGunCount = 10;

    static inline PlayerSavings ps{};
    static inline std::string scenetoload = "MainMenuScene";
    static inline int currentlevel = 1;
    static inline int maxlevels = 7;
    /// Whether a new record has shadows on. The app sets it once it knows the device: on for a GPU, off
    /// for a software rasteriser, where they cost about half the frame again.
    static inline bool newRecordShadows = false;

    /// Writes the whole record to the settings store and flushes it, with the stored members this build
    /// does not know as they came. A save before any load of this launch first takes the stored values of
    /// every member still at its new-record value, so an entry that skipped the loading screen never
    /// writes defaults over saved progress.
    static void Save();
    /// Replaces the record with the stored one, or a new one when none is stored. A member outside its
    /// sense (a colour number past the table, a look speed the slider does not offer) keeps its default
    /// with one log line.
    static void Load();
    /// True once the record was loaded (or adopted by a save) in this launch.
    static bool loaded() { return s_loaded; }
    /// Stored members this build does not know, kept for the next save.
    static const std::vector<engine::ExtraMember>& extraMembers() { return s_extra; }
    /// The first loaded object with this exact name, inactive ones included; hidden objects are skipped.
    static engine::GameObject* FindInActiveObjectByName(const std::string& name);
    /// The first transform below `aParent` named `aName`: direct children first, then depth-first.
    static engine::Transform* FindDeepChild(engine::Transform* aParent, const std::string& aName);

    /// The level a scene of this name opens ("Level5Scene" is 5, up to the levels the record holds), or 0.
    static int levelOfScene(const std::string& sceneName);
    /// Sets what the menu's Play sets before a level opens, for a scene opened without the menu (a launch
    /// straight into a level): the level's interface, its exit and its saves then name the open level.
    /// A scene that is no level changes nothing.
    static void openedWithoutMenu(const std::string& sceneName);

    /// Puts the static state back to its launch values (tests run several launches in one process).
    static void resetForLaunch();

    VantrelGames() = delete;

private:
    static inline bool s_loaded = false;
    static inline std::vector<engine::ExtraMember> s_extra;
};

} // namespace game
