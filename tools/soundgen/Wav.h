#pragma once
#include "tools/soundgen/Dsp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

/// The bytes of a 16-bit PCM RIFF/WAVE file at kSampleRate; samples are clamped to -1..1 and rounded.
std::vector<std::uint8_t> encodeWav(const Sound& sound);
/// Writes bytes to a file; false when it cannot.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace soundgen
