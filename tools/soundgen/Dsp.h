#pragma once
// Small synthesis toolkit for the generated game sounds. Everything is deterministic: randomness
// comes only from Rng with fixed seeds, never from the clock or the OS.
#include <cstdint>
#include <vector>

namespace soundgen {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2 * kPi;

/// A rendered sound: samples -1 to 1, interleaved when stereo.
struct Sound {
    int channels = 1;
    std::vector<float> samples;

    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

/// A mono buffer of `seconds` of silence at kSampleRate.
std::vector<double> silence(double seconds);
/// Seconds to samples at kSampleRate, rounded down.
std::size_t toSamples(double seconds);

/// Seeded pseudo-random numbers (splitmix64); the same seed always gives the same sequence.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    /// Uniform in [0, 1).
    double uniform();
    /// Uniform in [-1, 1).
    double bipolar() { return 2 * uniform() - 1; }

private:
    std::uint64_t m_state;
};

/// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz); fractional notes detune.
double noteHz(double note);

/// An oscillator with its own phase; each call advances one sample at kSampleRate. Saw and pulse are
/// band-limited (polyBLEP) so high notes do not alias.
class Oscillator {
public:
    explicit Oscillator(double phase = 0) : m_phase(phase) {}
    double sine(double hz);
    double saw(double hz);
    double pulse(double hz, double width = 0.5);
    double triangle(double hz);

private:
    double advance(double hz);
    double m_phase;
};

/// State-variable filter (trapezoidal, stable under fast cutoff changes).
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    /// `cutoff` in Hz, `q` resonance (0.707 is flat).
    Out process(double x, double cutoff, double q = 0.707);
    double lowpass(double x, double cutoff, double q = 0.707) { return process(x, cutoff, q).low; }
    double bandpass(double x, double cutoff, double q = 0.707) { return process(x, cutoff, q).band; }
    double highpass(double x, double cutoff, double q = 0.707) { return process(x, cutoff, q).high; }

private:
    double m_ic1 = 0, m_ic2 = 0;
};

/// exp(-t / tau) for t >= 0, 0 before.
double decay(double t, double tau);
/// Linear rise over `attack` seconds, then exp decay with `tau`.
double attackDecay(double t, double attack, double tau);
/// Attack-decay-sustain-release for a note held `gate` seconds; 0 once released and faded.
double adsr(double t, double gate, double attack, double decayTime, double sustain, double release);
/// Exponential glide from `from` to `to` over `time` seconds, then holds `to`.
double glide(double t, double from, double to, double time);

/// Scales so the loudest sample reaches `peak`.
void normalize(Sound& sound, double peak);
/// A mono Sound from a buffer, normalised to `peak`, with a few milliseconds of fade at both ends
/// so it never clicks.
Sound finishMono(const std::vector<double>& buffer, double peak);

} // namespace soundgen
