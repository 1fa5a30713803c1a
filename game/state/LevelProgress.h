#pragma once
#include "game/state/PlayerSavings.h"

#include <string>

namespace game {

/// A level's standing in the saved record, by level number (1 to 11): completion and best time, and the
/// text players read for times.
class LevelProgress {
public:
    static constexpr int kRecordLevels = 11;

    /// The level's completion flag; false for a number the record has no room for.
    static bool completed(const PlayerSavings& ps, int level);
    static void markCompleted(PlayerSavings& ps, int level);
    /// The level's best time in seconds, or 0 when it has none.
    static float bestTime(const PlayerSavings& ps, int level);
    /// Keeps `seconds` as the level's best when it beats the one stored (or there is none). True when it did.
    static bool offerTime(PlayerSavings& ps, int level, float seconds);
    /// Minutes, seconds and hundredths, "m:ss.ss": 0 reads "0:00.00", 125.5 reads "2:05.50".
    static std::string timeText(float seconds);
};

} // namespace game
