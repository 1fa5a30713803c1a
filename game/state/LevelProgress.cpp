/*
 * Maps level numbers 1 to 11 onto the numbered members of PlayerSavings through two tables of
 * member pointers. The accessors check a number with inRecord before slot turns it into an index;
 * one outside the range reads as not completed or as no time, and writes nothing. offerTime
 * compares against bestTime, so a nonsensical stored time never blocks a real one.
 */
#include "game/state/LevelProgress.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace game {
namespace {

// Entry i belongs to level i + 1. Both tables must stay in level order and grow with
// kRecordLevels, since an entry left out at the end would be a null member pointer.
constexpr std::array<bool PlayerSavings::*, LevelProgress::kRecordLevels> kCompleted = {
    &PlayerSavings::level1completed,  &PlayerSavings::level2completed, &PlayerSavings::level3completed,
    &PlayerSavings::level4completed,  &PlayerSavings::level5completed, &PlayerSavings::level6completed,
    &PlayerSavings::level7completed,  &PlayerSavings::level8completed, &PlayerSavings::level9completed,
    &PlayerSavings::level10completed, &PlayerSavings::level11completed};
constexpr std::array<float PlayerSavings::*, LevelProgress::kRecordLevels> kBest = {
    &PlayerSavings::level1besttime,  &PlayerSavings::level2besttime, &PlayerSavings::level3besttime,
    &PlayerSavings::level4besttime,  &PlayerSavings::level5besttime, &PlayerSavings::level6besttime,
    &PlayerSavings::level7besttime,  &PlayerSavings::level8besttime, &PlayerSavings::level9besttime,
    &PlayerSavings::level10besttime, &PlayerSavings::level11besttime};

bool inRecord(int level) {
    return level >= 1 && level <= LevelProgress::kRecordLevels;
}
std::size_t slot(int level) {
    return static_cast<std::size_t>(level - 1);
}

} // namespace

bool LevelProgress::completed(const PlayerSavings& ps, int level) {
    return inRecord(level) && ps.*kCompleted[slot(level)];
}

void LevelProgress::markCompleted(PlayerSavings& ps, int level) {
    if (inRecord(level)) ps.*kCompleted[slot(level)] = true;
}

float LevelProgress::bestTime(const PlayerSavings& ps, int level) {
    if (!inRecord(level)) return 0.0f;
    const float t = ps.*kBest[slot(level)];
    // A hand-edited record may hold nonsense; it counts as no time rather than an unbeatable one.
    return std::isfinite(t) && t > 0.0f ? t : 0.0f;
}

bool LevelProgress::offerTime(PlayerSavings& ps, int level, float seconds) {
    if (!inRecord(level) || !std::isfinite(seconds) || seconds <= 0.0f) return false;
    const float best = bestTime(ps, level);
    // A best of 0 means there is nothing to beat; otherwise only a strictly faster time counts,
    // and a tie returns false.
    if (best > 0.0f && seconds >= best) return false;
    ps.*kBest[slot(level)] = seconds;
    return true;
}

std::string LevelProgress::timeText(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
    // Whole hundredths first, so 59.999 s carries into the minute instead of reading "0:60.00".
    const long long hundredths = std::llround(static_cast<double>(seconds) * 100.0);
    char text[32];
    // For 125.5 s there are 12550 hundredths: 12550 / 6000 is 2 minutes, 125 % 60 is 5 seconds and
    // 50 remain, giving "2:05.50".
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60,
                  hundredths % 100);
    return text;
}

} // namespace game
