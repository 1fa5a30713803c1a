#pragma once
#include "engine/scene/TypeInfo.h"

namespace game {

/// The saved-progress record: settings, chosen colours and gun, level completion flags, counters.
/// Members are stored as JSON in this declaration order.
struct PlayerSavings {
    GW_REFLECT(PlayerSavings);

    /// Look speeds the sensitivity slider offers: kLookSpeedMin at its left end, kLookSpeedMax at its right.
    static constexpr float kLookSpeedMin = 0.125f;
    static constexpr float kLookSpeedMax = kLookSpeedMin + 1.1f;

    bool firsttime = true;
    int diamonds = 0;
    int highestscore = 0;
    int numoflevelcompletions = 0;
    bool audioenabled = true;
    /// Soft shadows; a record VantrelGames makes new takes VantrelGames::newRecordShadows.
    bool shadows = false;
    bool nicegraphics = false;
    bool level1completed = false;
    bool level2completed = false;
    bool level3completed = false;
    bool level4completed = false;
    bool level5completed = false;
    bool level6completed = false;
    bool level7completed = false;
    bool level8completed = false;
    bool level9completed = false;
    bool level10completed = false;
    bool level11completed = false;
    /// Colour numbers of the first and second portal: indexes into the portal colour table (0 to 17).
    int selectedcolor1 = 0;
    int selectedcolor2 = 1;
    /// Gun number 0 to 9: the model "PortalGun" + n.
    int selectedgun = 0;
    /// Drag speed factor of the touch look area, degrees of turn per density-independent pixel of drag;
    /// kLookSpeedMin to kLookSpeedMax.
    float lookspeed = 0.43f;
    /// Mouse look, degrees of turn per mouse count; kMouseSensitivityMin to kMouseSensitivityMax (a stored
    /// value outside loads as the default). Records saved before it existed load with the default.
    float mousesensitivity = 0.12f;
    static constexpr float kMouseSensitivityMin = 0.02f;
    static constexpr float kMouseSensitivityMax = 0.6f;
    /// Best time of each level in seconds; 0 until the level is first completed. Stored only once set.
    float level1besttime = 0.0f;
    float level2besttime = 0.0f;
    float level3besttime = 0.0f;
    float level4besttime = 0.0f;
    float level5besttime = 0.0f;
    float level6besttime = 0.0f;
    float level7besttime = 0.0f;
    float level8besttime = 0.0f;
    float level9besttime = 0.0f;
    float level10besttime = 0.0f;
    float level11besttime = 0.0f;
    /// Longest best time a record keeps, s (a hundred hours).
    static constexpr float kBestTimeMax = 360000.0f;

    friend bool operator==(const PlayerSavings&, const PlayerSavings&) = default;
};

} // namespace game
