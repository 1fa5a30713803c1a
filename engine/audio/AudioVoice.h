#pragma once
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

/// A playing sound on an AudioDevice: a small value, cheap to copy. It goes stale when its sound ends
/// or is stopped; a stale voice reads as not playing and ignores every change, even after the device
/// has reused its slot for another sound.
struct AudioVoice {
    std::uint32_t slot = 0;       ///< index in the device's voice pool
    std::uint32_t generation = 0; ///< 0 for the invalid voice; bumped each time the slot is reused

    /// False for the voice returned when nothing could start.
    bool isValid() const { return generation != 0; }
    friend bool operator==(const AudioVoice&, const AudioVoice&) = default;
};

/// How a voice plays its clip; fixed at start except where AudioDevice has a setter.
struct AudioVoiceSettings {
    bool spatial = false;       ///< true: positioned in the world at `position`; false: 2D, heard as is
    Vector3 position{0, 0, 0};  ///< world position (m), left-handed +Z forward; used when spatial
    float volume = 1.0f;        ///< gain of this voice, 0 to 1, before the master volume
    float pitch = 1.0f;         ///< playback-rate factor (2 = an octave up, twice as fast), above 0
    bool loop = false;          ///< repeat until stopped
    float minDistance = 1.0f;   ///< m; full volume inside it, then gain = minDistance / distance
    float maxDistance = 500.0f; ///< m; the gain stops falling beyond it
};

} // namespace engine
