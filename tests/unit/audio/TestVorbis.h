#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::test {

/// A small but complete Ogg Vorbis stream, built bit by bit so the tests need no encoder: one
/// two-entry codebook, a flat floor and noise-like residue in 256-sample blocks. It decodes to a
/// non-silent signal of exactly `frames` samples per channel (rounded up to whole blocks first, then
/// cut by the last page's granule position, as real encoders do).
struct TestVorbis {
    std::vector<std::uint8_t> bytes;
    std::size_t frames = 0;
};

TestVorbis makeTestVorbis(int channels, int sampleRate, std::size_t frames);

} // namespace engine::test
