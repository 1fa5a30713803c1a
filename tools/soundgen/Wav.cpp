/*
 * Builds a WAV file in memory and writes byte buffers to disk. The header fields and samples are
 * appended in file order through two small helpers, so nothing is patched afterwards and the sizes
 * must be known first.
 */
#include "tools/soundgen/Wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace soundgen {

namespace {
// Lowest byte first, as RIFF requires: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Byte by byte: GCC 12 warns falsely about vector::insert of a short list at -O3.
void tag(std::vector<std::uint8_t>& out, const char* text) {
    for (; *text; ++text)
        out.push_back(static_cast<std::uint8_t>(*text));
}
} // namespace

std::vector<std::uint8_t> encodeWav(const Sound& sound) {
    const auto channels = static_cast<std::uint32_t>(sound.channels);
    const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    tag(out, "RIFF");
    // This size leaves out the first 8 of the 44 header bytes.
    put(out, 36 + dataBytes, 4);
    tag(out, "WAVEfmt ");
    put(out, 16, 4);
    put(out, 1, 2); // integer PCM
    put(out, channels, 2);
    put(out, kSampleRate, 4);
    put(out, kSampleRate * channels * 2, 4);
    put(out, channels * 2, 2);
    put(out, 16, 2);
    tag(out, "data");
    put(out, dataBytes, 4);
    for (float s : sound.samples) {
        const long code = std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        // Keeps the low two bytes of the two's complement value: -1.0 gives -32767, stored as 01
        // 80.
        put(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(code)), 2);
    }
    return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace soundgen
