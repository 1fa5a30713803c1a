#pragma once
#include "tools/soundgen/Dsp.h"

#include <cstdint>
#include <vector>

namespace soundgen {

/// The bytes of an Ogg Vorbis file at kSampleRate, encoded with libvorbis in its variable bit rate mode
/// at `quality` (-0.1 to 1; 0.4 is about 128 kbit/s for stereo music). The same sound always gives the
/// same bytes.
std::vector<std::uint8_t> encodeVorbis(const Sound& sound, float quality);

} // namespace soundgen
