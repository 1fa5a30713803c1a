#pragma once
#include "engine/audio/AudioDevice.h"

#include <cstdint>

namespace engine {

/// The app's one audio output, shared by every scene for the run of the app. Opened on first use with
/// the system's default output, which mixes silently where there is no sound card; tests put a
/// loopback device in its place. Single-threaded.
class Audio {
public:
    /// The process-wide device; opens the default output on first use.
    static AudioDevice& device();
    /// Replaces the device with one made from `settings` (tests: AudioOutput::Loopback). Voices of the
    /// old device stop. Returns the new device, owned here.
    static AudioDevice& openDevice(const AudioDeviceSettings& settings);
    /// Closes the device (its voices stop); the next use opens the default output again.
    static void closeDevice();
    /// True while a device is open.
    static bool isOpen();
    /// Changes whenever the device is replaced or closed: a voice belongs to the device of the
    /// generation it was started on, and means nothing to any later one. Never 0.
    static std::uint32_t deviceGeneration();

    Audio() = delete;
};

} // namespace engine
