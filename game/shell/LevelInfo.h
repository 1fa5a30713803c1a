#pragma once

namespace game {

/// What the menu and a level's start tell a player about each level: its name and its one-line goal.
struct LevelInfo {
    const char* name;
    const char* goal;

    /// The level of that number (1 to 7), or null.
    static const LevelInfo* of(int level);
};

} // namespace game
