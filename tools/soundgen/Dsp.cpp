/*
 * Supplies the parts a sound is built from: seeded noise, oscillators, a filter, envelopes and a
 * finishing step. A caller fills a buffer from silence() sample by sample, passing oscillator or
 * noise values through a filter and scaling them by an envelope of the time in seconds.
 * Oscillators, filters and Rng carry state from call to call, so a voice needs its own objects and
 * one call per output sample. finishMono() comes last and turns the buffer into float samples at
 * the wanted peak.
 */
#include "tools/soundgen/Dsp.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

std::size_t toSamples(double seconds) {
    return static_cast<std::size_t>(std::max(0.0, seconds) * kSampleRate);
}

std::vector<double> silence(double seconds) {
    return std::vector<double>(toSamples(seconds), 0.0);
}

std::uint64_t Rng::next() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    // The top 53 bits fit a double exactly, and the largest result is 1 - 2^-53, so 1.0 is not
    // reached.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double noteHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

namespace {
// Correction around a step of the naive waveform; t is the phase, dt the phase step.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}
} // namespace

double Oscillator::advance(double hz) {
    // A negative frequency, which deep FM can ask for, becomes a step of 0: the phase waits
    // instead of running backwards.
    const double dt = std::clamp(hz / kSampleRate, 0.0, 0.5);
    m_phase += dt;
    m_phase -= std::floor(m_phase);
    return dt;
}

double Oscillator::sine(double hz) {
    const double v = std::sin(kTwoPi * m_phase);
    advance(hz);
    return v;
}

double Oscillator::saw(double hz) {
    const double dt = std::clamp(hz / kSampleRate, 1e-9, 0.5);
    const double v = 2 * m_phase - 1 - polyBlep(m_phase, dt);
    advance(hz);
    return v;
}

double Oscillator::pulse(double hz, double width) {
    const double dt = std::clamp(hz / kSampleRate, 1e-9, 0.5);
    double v = m_phase < width ? 1.0 : -1.0;
    // The phase measured from the falling edge at width, so one correction serves both steps:
    // added at the rise, subtracted at the fall.
    double shifted = m_phase + 1 - width;
    shifted -= std::floor(shifted);
    v += polyBlep(m_phase, dt) - polyBlep(shifted, dt);
    advance(hz);
    return v;
}

double Oscillator::triangle(double hz) {
    const double v = 4 * std::abs(m_phase - 0.5) - 1;
    advance(hz);
    return v;
}

Svf::Out Svf::process(double x, double cutoff, double q) {
    // The upper limit stays below half the sample rate, where tan() would run off to infinity.
    const double fc = std::clamp(cutoff, 10.0, kSampleRate * 0.45);
    // tan() of small angles by its series: exact to 1e-5 below 6 kHz, and much faster per sample.
    const double w = kPi * fc / kSampleRate;
    const double w2 = w * w;
    const double g = w < 0.45 ? w * (1 + w2 * (1.0 / 3 + w2 * (2.0 / 15 + w2 * (17.0 / 315)))) : std::tan(w);
    const double k = 1 / std::max(q, 0.05);
    const double a1 = 1 / (1 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - m_ic2;
    const double v1 = a1 * m_ic1 + a2 * v3;
    const double v2 = m_ic2 + a2 * m_ic1 + a3 * v3;
    m_ic1 = 2 * v1 - m_ic1;
    m_ic2 = 2 * v2 - m_ic2;
    return {v2, v1, x - k * v1 - v2};
}

double decay(double t, double tau) {
    return t < 0 ? 0 : std::exp(-t / tau);
}

double attackDecay(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

double adsr(double t, double gate, double attack, double decayTime, double sustain, double release) {
    auto held = [&](double u) {
        if (u < attack) return u / attack;
        return sustain + (1 - sustain) * std::exp(-(u - attack) / decayTime);
    };
    if (t < 0) return 0;
    if (t < gate) return held(t);
    // The release starts from the level reached at the gate, so a note let go during its attack
    // does not jump.
    return held(gate) * std::exp(-(t - gate) / release);
}

double glide(double t, double from, double to, double time) {
    if (t >= time) return to;
    // Equal ratios in equal times: 110 to 55 Hz passes 77.8 halfway. Both ends must be non-zero
    // and share a sign.
    return from * std::pow(to / from, std::max(t, 0.0) / time);
}

void normalize(Sound& sound, double peak) {
    float loudest = 0;
    for (float s : sound.samples)
        loudest = std::max(loudest, std::abs(s));
    // A silent buffer has no peak to divide by and stays as it is.
    if (loudest <= 0) return;
    const float scale = static_cast<float>(peak / loudest);
    for (float& s : sound.samples)
        s *= scale;
}

Sound finishMono(const std::vector<double>& buffer, double peak) {
    Sound sound;
    sound.samples.assign(buffer.begin(), buffer.end());
    const std::size_t fadeIn = std::min<std::size_t>(toSamples(0.001), sound.samples.size());
    const std::size_t fadeOut = std::min<std::size_t>(toSamples(0.008), sound.samples.size());
    for (std::size_t i = 0; i < fadeIn; ++i)
        sound.samples[i] *= static_cast<float>(i) / fadeIn;
    for (std::size_t i = 0; i < fadeOut; ++i)
        sound.samples[sound.samples.size() - 1 - i] *= static_cast<float>(i) / fadeOut;
    // Comes after the fades, so a peak inside a faded edge cannot leave the result below the
    // target level.
    normalize(sound, peak);
    return sound;
}

} // namespace soundgen
