/*
 * Holds the process's single audio device and a generation counter that moves on when an open
 * device is closed.
 */
#include "engine/audio/Audio.h"

#include <memory>

namespace engine {

namespace {

struct Output {
    std::unique_ptr<AudioDevice> device;
    std::uint32_t generation = 1;
};

// Never destroyed: closing OpenAL from a static destructor races its own teardown at exit.
Output& output() {
    static Output& o = *new Output;
    return o;
}

} // namespace

AudioDevice& Audio::device() {
    Output& o = output();
    if (!o.device) o.device = std::make_unique<AudioDevice>();
    return *o.device;
}

AudioDevice& Audio::openDevice(const AudioDeviceSettings& settings) {
    // The old device is destroyed before the new one is constructed, so the two never overlap.
    closeDevice();
    Output& o = output();
    o.device = std::make_unique<AudioDevice>(settings);
    return *o.device;
}

void Audio::closeDevice() {
    Output& o = output();
    if (!o.device) return;
    o.device.reset();
    // Skips 0 when the counter wraps: 4294967295 is followed by 1.
    if (++o.generation == 0) o.generation = 1;
}

bool Audio::isOpen() {
    return output().device != nullptr;
}

std::uint32_t Audio::deviceGeneration() {
    return output().generation;
}

} // namespace engine
