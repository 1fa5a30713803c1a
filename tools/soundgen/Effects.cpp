/*
 * Renders one-shot mono sounds, each as a sum of a few layers: pitched oscillators, filtered noise
 * and short envelopes. The functions share a pattern: seed an Rng if noise is needed, take a
 * silent buffer, compute the layers for each sample at time t, mix them with fixed weights and
 * hand the buffer to finishMono(). Since that call sets the final peak, the weights matter only
 * relative to each other. Oscillators, filters and generators are local, so one sound cannot
 * affect another and the calls can come in any order.
 */
#include "tools/soundgen/Effects.h"

#include <cmath>

namespace soundgen {

namespace {
constexpr double kDt = 1.0 / kSampleRate;
constexpr double kEffectPeak = 0.89; // about -1 dBFS
} // namespace

Sound footstep(int variant) {
    // The variant is part of the seed, so a given number gives the same step each time. The three
    // draws below come before the noise; adding or reordering a draw changes how every variant
    // sounds.
    Rng rng(0x5735'0000u + static_cast<std::uint64_t>(variant));
    const double weight = 0.85 + 0.3 * rng.uniform();
    const double gritHz = 900 + 700 * rng.uniform();
    // The ball of the foot lands 45 to 75 ms after the heel.
    const double toeDelay = 0.045 + 0.03 * rng.uniform();
    auto out = silence(0.26);
    Oscillator thump;
    Svf scuff, toe, tone;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i * kDt;
        // Heel: a short low knock whose pitch sinks as the sole flattens.
        const double knock =
            thump.sine(glide(t, 110 * weight, 55 * weight, 0.05)) * attackDecay(t, 0.002, 0.035);
        const double heel = scuff.bandpass(rng.bipolar(), gritHz, 1.2) * attackDecay(t, 0.001, 0.03);
        // The envelope is 0 while t - toeDelay is negative, so this layer stays silent until the
        // ball lands, although its filter is already running.
        const double ball =
            toe.bandpass(rng.bipolar(), gritHz * 1.6, 1.5) * attackDecay(t - toeDelay, 0.003, 0.04);
        out[i] = tone.lowpass(0.9 * knock + 1.4 * heel + 0.8 * ball, 3500);
    }
    return finishMono(out, kEffectPeak * 0.8);
}

Sound gunShot() {
    Rng rng(0x5407);
    auto out = silence(0.5);
    Oscillator carrier, modulator, sub;
    Svf air, body;
    // A ring buffer of 2072 samples. Its length is the echo time, about 47 ms.
    std::vector<double> echo(toSamples(0.047), 0.0);
    std::size_t echoPos = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i * kDt;
        const double hz = glide(t, 2200, 170, 0.32);
        // FM gives the zap its buzzy edge; the index falls away with the pitch.
        const double index = 3.0 * decay(t, 0.09);
        // At the start hz is 2200 and the index 3, so the carrier is asked for anything from -4400
        // to 8800 Hz. The oscillator holds its phase for the negative part.
        const double zap = carrier.sine(hz + index * hz * modulator.sine(hz * 1.5));
        const double crack = air.highpass(rng.bipolar(), 3000) * decay(t, 0.012);
        const double kick = sub.sine(glide(t, 140, 50, 0.08)) * decay(t, 0.07);
        double dry = body.lowpass(0.7 * zap * attackDecay(t, 0.001, 0.11), 7000) + 0.6 * crack + 0.8 * kick;
        // Read before the slot is overwritten, which makes the value one full buffer old. Each
        // turn keeps 0.35 of it, so the repeats are heard at 0.4, 0.14 and 0.049 of the dry sound.
        const double wet = echo[echoPos];
        echo[echoPos] = dry + 0.35 * wet;
        echoPos = (echoPos + 1) % echo.size();
        out[i] = dry + 0.4 * wet;
    }
    return finishMono(out, kEffectPeak);
}

Sound portalPlaced() {
    Rng rng(0x9047);
    auto out = silence(0.95);
    Svf swirl, swirl2, throat;
    Oscillator whump, wobble, rise;
    // Different starting phases keep the three sines from peaking together on the first sample.
    Oscillator shimmer[3] = {Oscillator(0.0), Oscillator(0.3), Oscillator(0.6)};
    const double chord[3] = {noteHz(72), noteHz(76), noteHz(79.07)}; // C E G, the fifth a touch sharp
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i * kDt;
        // One slow wave at 7 Hz drives the noise cutoff, the swoop, the chord pitch and its
        // loudness, so the layers waver together. It must be read once per sample: a second call
        // would double its speed.
        const double lfo = wobble.sine(7.0);
        const double cutoff = glide(t, 300, 2600, 0.32) * (1 + 0.12 * lfo);
        const double noise = rng.bipolar();
        const double air =
            (swirl.bandpass(noise, cutoff, 7.0) + 0.5 * swirl2.bandpass(noise, cutoff * 1.5, 9.0)) *
            attackDecay(t, 0.08, 0.25);
        // The opening itself: a pitch that swoops up an octave and a half and wavers.
        const double swoop =
            throat.lowpass(rise.saw(glide(t, 130, 390, 0.28) * (1 + 0.02 * lfo)), 1600, 1.5) *
            attackDecay(t, 0.03, 0.22);
        double tone = 0;
        for (int k = 0; k < 3; ++k)
            tone += shimmer[k].sine(chord[k] * (1 + 0.004 * lfo));
        // The chord enters 50 ms late, and its tremolo moves between 0.6 and 1.0.
        tone *= attackDecay(t - 0.05, 0.06, 0.3) * (0.8 + 0.2 * lfo);
        const double low = whump.sine(glide(t, 95, 45, 0.2)) * attackDecay(t, 0.01, 0.09);
        out[i] = 0.8 * air + 0.5 * swoop + 0.3 * tone + 0.7 * low;
    }
    return finishMono(out, kEffectPeak);
}

Sound door() {
    Rng rng(0xd008);
    // The moment the door lands: the motor starts to fade and the clunk begins. The buffer runs
    // 0.4 s longer to hold the clunk's tail.
    constexpr double kRunEnd = 1.05;
    auto out = silence(1.45);
    Svf hiss, rumble, motorTone, clunkClick;
    Oscillator motorA, motorB, clunk, whine;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i * kDt;
        // A single noise value feeds the hiss, the grind and the click; their filters pick out
        // different bands of it.
        const double noise = rng.bipolar();
        const double air = hiss.highpass(noise, 2500) * attackDecay(t, 0.005, 0.12);
        // The motor spins up, runs slightly rising as the load eases, and stops as the door lands.
        const double run = std::min(1.0, t / 0.12) * (t < kRunEnd ? 1.0 : decay(t - kRunEnd, 0.05));
        // Rises from 52 Hz to 62.5 Hz at the landing, then holds while the motor fades. The second
        // saw at 2.01 times this beats slowly against the first one's octave.
        const double hz = 52 + 10 * std::min(t, kRunEnd);
        const double motor = motorTone.lowpass(motorA.saw(hz) + 0.6 * motorB.saw(hz * 2.01), 380, 1.1) +
                             0.05 * whine.sine(hz * 14);
        const double grind = rumble.lowpass(noise, 220) * 1.5;
        // Before the landing the time is negative: glide() holds 90 Hz and the envelopes give 0.
        const double hit =
            clunk.sine(glide(t - kRunEnd, 90, 50, 0.08)) * attackDecay(t - kRunEnd, 0.002, 0.09) +
            clunkClick.bandpass(noise, 1800, 1.0) * attackDecay(t - kRunEnd, 0.001, 0.012);
        out[i] = 0.6 * air + run * (0.5 * motor + 0.35 * grind) + (t >= kRunEnd ? 1.1 * hit : 0.0);
    }
    return finishMono(out, kEffectPeak);
}

namespace {

// A mechanical clunk followed by two soft square blips.
Sound switchSound(std::uint64_t seed, double clunkHz, double firstNote, double secondNote) {
    // The seed, knock pitch and two notes are all that tell press from release; timing and mix are
    // shared. The knock falls to half its pitch in 40 ms.
    Rng rng(seed);
    auto out = silence(0.42);
    Oscillator knock, blip;
    Svf click, soft;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i * kDt;
        const double mech = knock.sine(glide(t, clunkHz, clunkHz * 0.5, 0.04)) * attackDecay(t, 0.001, 0.04) +
                            0.7 * click.bandpass(rng.bipolar(), 2500, 1.3) * decay(t, 0.008);
        const bool second = t >= 0.15;
        const double hz = noteHz(second ? secondNote : firstNote);
        // The blips start at 60 and 150 ms and share one oscillator and one envelope formula. From
        // 150 ms on, the envelope is timed from the second start, which ends the first blip's
        // tail.
        const double start = second ? 0.15 : 0.06;
        const double gate = adsr(t - start, 0.07, 0.004, 0.05, 0.6, 0.03) * (t >= 0.06 ? 1.0 : 0.0);
        const double beep = soft.lowpass(blip.pulse(hz, 0.35), 1600) * gate;
        out[i] = mech + 0.35 * beep;
    }
    return finishMono(out, kEffectPeak);
}

} // namespace

Sound switchPress() {
    return switchSound(0x5a01, 130, 76, 83);
} // E5 then B5: up a fifth
Sound switchRelease() {
    return switchSound(0x5a02, 160, 83, 76);
} // and back down

Sound win() {
    constexpr double kLength = 2.4;
    auto out = silence(kLength);
    const double notes[4] = {72, 76, 79, 84}; // C5 E5 G5 C6
    const double chord[3] = {60, 64, 67};
    for (int n = 0; n < 4; ++n) {
        const double start = 0.12 * n;
        const double hz = noteHz(notes[n]);
        // The last note is the one that rings on, so it decays more slowly than the three leading
        // up to it.
        const double tau = n == 3 ? 0.9 : 0.35;
        Oscillator carrier, modulator;
        for (std::size_t i = toSamples(start); i < out.size(); ++i) {
            // toSamples() rounds down, so the first t can fall just below zero; the envelopes
            // return 0 there.
            const double t = i * kDt - start;
            // A bell: FM at a 2:1 ratio whose brightness fades faster than the note.
            const double bright = 2.2 * decay(t, tau * 0.4);
            out[i] +=
                0.35 * carrier.sine(hz + bright * hz * modulator.sine(hz * 2)) * attackDecay(t, 0.003, tau);
        }
    }
    // A held C major chord enters at 0.36 s, together with the top bell note.
    for (int n = 0; n < 3; ++n) {
        Oscillator a, b;
        Svf warm;
        const double hz = noteHz(chord[n]);
        for (std::size_t i = toSamples(0.36); i < out.size(); ++i) {
            const double t = i * kDt - 0.36;
            const double env = adsr(t, 1.2, 0.15, 0.5, 0.7, 0.5);
            // The two saws lie about 10 cents apart, which at middle C makes a slow beat of
            // roughly 1.6 Hz.
            out[i] += 0.1 * env * warm.lowpass(a.saw(hz * 1.003) + b.saw(hz * 0.997), 1800);
        }
    }
    // A short echo for space.
    const std::size_t delay = toSamples(0.11);
    // Works in place and must run forwards: out[i - delay] already holds its own echo, so the
    // repeats follow at 0.3, 0.09 and 0.027.
    for (std::size_t i = delay; i < out.size(); ++i)
        out[i] += 0.3 * out[i - delay];
    return finishMono(out, kEffectPeak);
}

Sound energy() {
    Rng rng(0xe4e7);
    auto out = silence(1.25);
    Oscillator buzz, ring, whine;
    Svf crackleBand, buzzTone;
    double spark = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i * kDt;
        // Sparks: sparse random kicks, dense at the hit and thinning out.
        const double density = 0.02 * decay(t, 0.35) + 0.002;
        // The chance is per sample: 0.022 at the start is about 970 sparks a second, falling
        // towards 88. The second draw happens only on a spark, so a change to density also shifts
        // all later noise.
        if (rng.uniform() < density) spark = rng.bipolar();
        // A spark drops below 1% within 44 samples, or 1 ms, which leaves a click for the
        // band-pass to colour.
        spark *= 0.9;
        const double crackle = crackleBand.bandpass(spark + 0.15 * rng.bipolar() * decay(t, 0.05), 3200, 0.9);
        const double hz = glide(t, 110, 230, 0.9);
        // Multiplying by a 37 Hz sine makes the hum throb 74 times a second, as both halves of the
        // sine count as loud.
        const double hum = buzzTone.lowpass(buzz.pulse(hz, 0.3) * ring.sine(37), 1800, 1.4);
        const double rise = whine.sine(glide(t, 300, 1250, 1.0)) * 0.15;
        const double env = attackDecay(t, 0.02, 0.6);
        out[i] = 1.6 * crackle + env * (0.6 * hum + rise);
    }
    return finishMono(out, kEffectPeak);
}

Sound menuClick() {
    Rng rng(0xc11c);
    auto out = silence(0.07);
    Oscillator tone, overtone;
    Svf tick;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i * kDt;
        // The overtone sits 10 Hz above the exact octave, so it drifts slightly against the tone.
        out[i] = (tone.sine(1500) + 0.3 * overtone.sine(3010)) * attackDecay(t, 0.0008, 0.009) +
                 0.5 * tick.highpass(rng.bipolar(), 4000) * decay(t, 0.002);
    }
    return finishMono(out, kEffectPeak * 0.7);
}

Sound menuOpen() {
    Rng rng(0x0be7);
    auto out = silence(0.8);
    Svf swoosh;
    Oscillator chimeA, chimeB, chimeA2, chimeB2;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i * kDt;
        const double air =
            swoosh.bandpass(rng.bipolar(), glide(t, 400, 2800, 0.35), 1.6) * attackDecay(t, 0.14, 0.12);
        // Both chimes run from the start and are opened by their envelopes at 0.1 and 0.22 s. The
        // added sine at three times the pitch gives them a glassy edge.
        const double a = (chimeA.sine(noteHz(76)) + 0.25 * chimeA2.sine(noteHz(76) * 3)) *
                         attackDecay(t - 0.1, 0.004, 0.25);
        const double b = (chimeB.sine(noteHz(83)) + 0.25 * chimeB2.sine(noteHz(83) * 3)) *
                         attackDecay(t - 0.22, 0.004, 0.3);
        out[i] = 0.9 * air + 0.35 * ((t >= 0.1 ? a : 0.0) + (t >= 0.22 ? b : 0.0));
    }
    // The same in-place feedback echo as in win(), 90 ms apart and weaker: 0.25, then 0.0625.
    const std::size_t delay = toSamples(0.09);
    for (std::size_t i = delay; i < out.size(); ++i)
        out[i] += 0.25 * out[i - delay];
    return finishMono(out, kEffectPeak * 0.85);
}

} // namespace soundgen
