/*
 * Keeps the fixed table of level names and goals and looks entries up by level number.
 */
#include "game/shell/LevelInfo.h"

#include <array>

namespace game {

const LevelInfo* LevelInfo::of(int level) {
    static constexpr std::array<LevelInfo, 7> kLevels = {{
        {"Through the Wall", "Cross the pit with two portals and reach the exit."},
        {"Heavy Lifting", "Hold the floor switch down with a cube to open the door."},
        {"Leap of Faith", "Fall into a floor portal to fly up onto the far ledge."},
        {"Live Wire", "Send the energy ball through your portals into its receiver."},
        {"Bridge Work", "Power the bridge, then carry a cube over it to the switch."},
        {"Out of Reach", "Drop a cube through a floor portal onto the pillar's switch."},
        {"All Together", "Ball, lift, cube and door: everything you have learned."},
    }};
    // Levels count from 1, the table from 0: level 7 gives entry 6, while 0 and 8 give null. The
    // table is static, so a returned pointer stays valid.
    if (level < 1 || level > static_cast<int>(kLevels.size())) return nullptr;
    return &kLevels[static_cast<std::size_t>(level - 1)];
}

} // namespace game
