/*
 * Supplies test signals and the measurements that read them back. sine makes a clip directly in
 * memory, while sineWav makes the bytes of a WAV file for tests that load from disk. rms and
 * upwardCrossings take the interleaved stereo a loopback device renders and reduce it to a level
 * for each ear and a count that gives the pitch.
 */
#pragma once
// Clips made in code and loudness measured on a loopback device's output, for the audio tests.
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::test {

// Clips from sine and the loopback devices in the tests share this rate, so kRate / 4 frames are a
// quarter second.
inline constexpr int kRate = 48000;

/// A mono sine clip at kRate.
inline std::shared_ptr<AudioClip> sine(const std::string& name, float hz, float seconds,
                                       float amplitude = 0.5f) {
    // A fraction of a frame is cut off; 0.1 s gives 4800 samples.
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate));
    return AudioClip::fromSamples(name, 1, kRate, std::move(s));
}

/// Root-mean-square level of each channel of interleaved stereo.
struct Levels {
    double left = 0;
    double right = 0;
    // Averages the power of the two ears, not their levels: 0.3 and 0.4 give 0.354. Equal ears
    // give that same level.
    double both() const { return std::sqrt((left * left + right * right) / 2); }
};

inline Levels rms(const std::vector<float>& interleaved) {
    Levels l;
    const std::size_t frames = interleaved.size() / 2;
    // Empty output counts as silence instead of dividing by zero.
    if (frames == 0) return l;
    for (std::size_t i = 0; i < frames; ++i) {
        // The fields hold sums of squares until the loop is done.
        l.left += static_cast<double>(interleaved[2 * i]) * interleaved[2 * i];
        l.right += static_cast<double>(interleaved[2 * i + 1]) * interleaved[2 * i + 1];
    }
    l.left = std::sqrt(l.left / static_cast<double>(frames));
    l.right = std::sqrt(l.right / static_cast<double>(frames));
    return l;
}

/// Upward zero crossings of the left channel.
inline int upwardCrossings(const std::vector<float>& interleaved) {
    int n = 0;
    // Steps over the right channel. A sample of exactly zero counts as the upper side, so -0.1, 0,
    // 0.1 is one crossing, and a start from silence is none.
    for (std::size_t i = 2; i < interleaved.size(); i += 2)
        n += interleaved[i - 2] < 0 && interleaved[i] >= 0;
    return n;
}

/// A 16-bit PCM mono WAV file of a sine, as bytes.
inline std::vector<std::uint8_t> sineWav(float hz, float seconds, int rate = 22050) {
    auto put = [](std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto frames = static_cast<std::uint32_t>(seconds * static_cast<float>(rate));
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    // 36 header bytes follow this field, then two bytes for a frame: 0.1 s at 22050 Hz is 2205
    // frames, so 4446.
    put(out, 36 + frames * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(rate), 4);
    put(out, static_cast<std::uint32_t>(rate * 2), 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(out, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * M_PI * hz * i / rate);
        // The peak is half of full scale. Negative values keep their two's complement form, of
        // which the low two bytes are stored.
        put(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lrint(v * 32767))), 2);
    }
    return out;
}

} // namespace engine::test
