/*
 * Renders looping stereo songs from note and drum tables. musicCalm() and musicDrive() fill in a
 * Song, and render() adds its notes to separate buses, one voice at a time, then derives echo and
 * reverb from those buses and mixes them down. The song is laid out twice in a row and only the
 * second pass is returned, so notes, echoes and reverb still ringing at the end of the loop are
 * already present at its start. That works only if both passes place identical sounds at identical
 * offsets, which is why voices start from fresh state and noise is seeded by position.
 */
#include "tools/soundgen/Music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace soundgen {

namespace {

constexpr double kDt = 1.0 / kSampleRate;
constexpr int kStepsPerBar = 16; // sixteenth notes
constexpr int kBars = 8;
constexpr double kMusicPeak = 0.84;
constexpr double kLn2 = 0.69314718055994531;
// Of the first pass only the end is heard (as tails at the start of the second); the rest of it
// has faded below -60 dB by then and is not rendered.
constexpr int kLeadInBars = 2;

/// A note of a part: start and length in sixteenths, MIDI number, loudness 0 to 1.
struct Note {
    double step;
    double length;
    int note;
    double velocity = 1.0;
};

/// One bar of drums as text, a character per sixteenth: 'x' hit, 'o' soft hit, '.' rest.
struct DrumBar {
    // A row may be shorter than a bar or empty; render() reads the absent steps as rests.
    std::string_view kick, snare, hat, openHat;
};

/// Instrument choices of a song.
enum class Lead { Flute, Synth };

// Positions are in sixteenths, so bpm alone sets the length: 128 steps last 20 s at 96 bpm and 16
// s at 120.
struct Song {
    double bpm;
    // With arpeggio on, the first entry of a bar must be a real note, since it stands in for empty
    // ones.
    std::array<std::array<int, 4>, kBars> chords; // pad voicing per bar (0 = no note)
    std::array<int, kBars> roots;                 // bass root per bar
    std::vector<Note> bassBar;                    // one bar; `note` is added to the root
    std::vector<Note> melody;                     // whole loop, steps from its start
    DrumBar groove;
    DrumBar fill; // the last bar
    Lead lead;
    bool arpeggio;
    double padCutoff;
};

/// Equal-power gains for a place from -1 (left) to +1 (right).
struct Pan {
    // The squares of the two gains add up to 1, so a voice keeps its power wherever it is placed.
    // The centre gives 0.707 to both sides; 0.45 gives about 0.42 left and 0.91 right.
    double left, right;
    explicit Pan(double pan) : left(std::cos((pan + 1) * kPi / 4)), right(std::sin((pan + 1) * kPi / 4)) {}
};

// Two channels of equal length. add() mixes into what is there and does no range check; the voices
// limit their loops by left.size().
struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(std::size_t n) : left(n, 0.0), right(n, 0.0) {}
    void add(std::size_t i, double v, const Pan& pan) {
        left[i] += v * pan.left;
        right[i] += v * pan.right;
    }
};

// Every hit gets noise of its own from its place in the loop, so both passes sound the same.
std::uint64_t hitSeed(int bar, int step, int instrument) {
    // Instrument stays below 4 and step below 16, so the three numbers do not overlap: bar 1, step
    // 4, instrument 1 gives 64 + 16 + 1 = 81. The pass is left out on purpose, as it must not
    // change the noise.
    return 0x6d75'7369'6300'0000ull + static_cast<std::uint64_t>(bar * 64 + step * 4 + instrument);
}

// The fall from 160 to 48 Hz in 60 ms makes the punch. With no noise in it, the kick needs no
// seed.
void addKick(Stereo& bus, std::size_t start, double velocity) {
    Oscillator body;
    const Pan kCentre(0);
    // Cuts the voice at the end of the bus. The other voices do the same; what is lost there is
    // heard at the loop start instead, from the first pass.
    const std::size_t n = std::min(bus.left.size(), start + toSamples(0.45));
    for (std::size_t i = start; i < n; ++i) {
        const double t = (i - start) * kDt;
        const double v = body.sine(glide(t, 160, 48, 0.06)) * attackDecay(t, 0.001, 0.16);
        bus.add(i, 0.95 * velocity * v, kCentre);
    }
}

void addSnare(Stereo& bus, std::size_t start, double velocity, std::uint64_t seed) {
    Rng rng(seed);
    Oscillator tone;
    Svf band, bright;
    const Pan place(-0.05);
    const std::size_t n = std::min(bus.left.size(), start + toSamples(0.3));
    for (std::size_t i = start; i < n; ++i) {
        const double t = (i - start) * kDt;
        // One draw per sample feeds both filters, giving the snare a body around 1900 Hz and a
        // bright edge from the same noise.
        const double noise = rng.bipolar();
        const double v =
            0.5 * tone.sine(glide(t, 240, 180, 0.03)) * decay(t, 0.04) +
            (0.8 * band.bandpass(noise, 1900, 0.8) + 0.4 * bright.highpass(noise, 5000)) * decay(t, 0.085);
        bus.add(i, 0.55 * velocity * v, place);
    }
}

void addHat(Stereo& bus, std::size_t start, double velocity, bool open, std::uint64_t seed) {
    Rng rng(seed);
    Svf metal;
    Oscillator a, b;
    // Open and closed hats differ only in decay and length. Hits are added up, so a closed hat
    // does not cut off an open one that is still ringing.
    const double tau = open ? 0.16 : 0.025;
    const Pan place(0.3);
    const std::size_t n = std::min(bus.left.size(), start + toSamples(open ? 0.6 : 0.12));
    for (std::size_t i = start; i < n; ++i) {
        const double t = (i - start) * kDt;
        // Noise plus two clashing square partials, high-passed: a small cymbal.
        const double raw = rng.bipolar() + 0.4 * (a.pulse(6120) + b.pulse(8370));
        bus.add(i, 0.17 * velocity * metal.highpass(raw, 7500, 0.9) * attackDecay(t, 0.0005, tau), place);
    }
}

// Writes to a mono bus, which render() puts equally in both channels. The extra 0.25 s after the
// gate is over six release times, enough for the note to fade out.
void addBass(std::vector<double>& bus, std::size_t start, double gate, int note, double velocity) {
    Oscillator saw, sub;
    Svf filter;
    const double hz = noteHz(note);
    const std::size_t n = std::min(bus.size(), start + toSamples(gate + 0.25));
    for (std::size_t i = start; i < n; ++i) {
        const double t = (i - start) * kDt;
        // Velocity changes the tone as well as the level: the filter opens at 1440 Hz for 1.0 but
        // at 1050 Hz for 0.7, then closes towards 140.
        const double cutoff = 140 + 1300 * decay(t, 0.09) * velocity;
        const double v = filter.lowpass(saw.saw(hz), cutoff, 1.3) + 0.6 * sub.sine(hz);
        bus[i] += 0.5 * velocity * v * adsr(t, gate, 0.004, 0.25, 0.75, 0.04);
    }
}

void addPad(Stereo& bus, std::size_t start, double gate, int note, double cutoff) {
    const double hz = noteHz(note);
    // Two voices a few cents apart, one each side, for width.
    for (const double detune : {-0.08, 0.08}) {
        // The right voice starts at another point of its wave, so the sides differ from the first
        // sample, before the detuning has had time to separate them.
        Oscillator saw(detune > 0 ? 0.37 : 0.0), octave(0.11);
        Svf filter;
        const Pan pan(detune > 0 ? 0.45 : -0.45);
        // Detune is in semitones, so the voices sit 8 cents below and above the note.
        const double vhz = hz * std::pow(2.0, detune / 12);
        const std::size_t n = std::min(bus.left.size(), start + toSamples(gate + 1.0));
        for (std::size_t i = start; i < n; ++i) {
            const double t = (i - start) * kDt;
            const double env = adsr(t, gate, 0.35, 1.2, 0.75, 0.6);
            // The filter follows the loudness: with a cutoff of 1400 it moves from 980 Hz in
            // silence to 1680 Hz at the top of the attack. The triangle adds weight an octave
            // below.
            const double v = filter.lowpass(saw.saw(vhz) + 0.35 * octave.triangle(vhz * 0.5),
                                            cutoff * (0.7 + 0.5 * env), 0.9);
            bus.add(i, 0.1 * env * v, pan);
        }
    }
}

void addLead(std::vector<double>& bus, std::size_t start, double gate, int note, double velocity, Lead kind) {
    Oscillator a, b, vibrato;
    Svf filter;
    const double hz = noteHz(note);
    const std::size_t n = std::min(bus.size(), start + toSamples(gate + 0.4));
    for (std::size_t i = start; i < n; ++i) {
        const double t = (i - start) * kDt;
        // Vibrato creeps in on held notes only.
        const double depth = 0.18 * std::clamp((t - 0.18) / 0.3, 0.0, 1.0);
        // Depth is in semitones and exp(x * ln2 / 12) turns it into a frequency ratio, so the
        // pitch swings equally far up and down. It is zero for the first 0.18 s and reaches its
        // full 18 cents at 0.48 s; a two-step note at 96 bpm is released at 0.29 s, well before
        // that.
        const double f = hz * std::exp(depth * vibrato.sine(5.3) * (kLn2 / 12));
        double v;
        if (kind == Lead::Flute) {
            v = filter.lowpass(0.8 * a.triangle(f) + 0.35 * b.sine(f * 2), 3000) *
                adsr(t, gate, 0.03, 0.4, 0.8, 0.12);
        } else {
            // Opens at 4100 Hz and closes towards 900, so each note starts bright. The saw and
            // pulse are tuned slightly apart to thicken the sound.
            const double cutoff = 900 + 3200 * decay(t, 0.15);
            v = 0.6 * filter.lowpass(a.saw(f * 1.002) + b.pulse(f * 0.998, 0.42), cutoff, 1.4) *
                adsr(t, gate, 0.008, 0.25, 0.7, 0.1);
        }
        bus[i] += 0.32 * velocity * v;
    }
}

// A short saw note whose filter falls from 4500 Hz towards 300, faster than its loudness. It has
// no gate, so its length does not depend on the tempo.
void addPluck(Stereo& bus, std::size_t start, int note, double place) {
    const Pan pan(place);
    Oscillator saw;
    Svf filter;
    const double hz = noteHz(note);
    const std::size_t n = std::min(bus.left.size(), start + toSamples(0.35));
    for (std::size_t i = start; i < n; ++i) {
        const double t = (i - start) * kDt;
        const double v =
            filter.lowpass(saw.saw(hz), 300 + 4200 * decay(t, 0.05), 1.6) * attackDecay(t, 0.002, 0.11);
        bus.add(i, 0.18 * v, pan);
    }
}

/// A small plate: parallel damped combs into all-passes, per channel, with spread delay lengths.
class Reverb {
public:
    // The combs differ in length so that their echoes do not land together. The right side is 23
    // samples longer throughout, which draws a stereo room from a mono input.
    Reverb() {
        const int combs[4] = {1116, 1188, 1277, 1356};
        const int passes[2] = {556, 441};
        for (int side = 0; side < 2; ++side) {
            for (int k = 0; k < 4; ++k)
                m_comb[side][k].line.assign(static_cast<std::size_t>(combs[k] + side * 23), 0.0);
            for (int k = 0; k < 2; ++k)
                m_pass[side][k].line.assign(static_cast<std::size_t>(passes[k] + side * 23), 0.0);
        }
    }
    // Replaces the bus with the reverb alone; the caller must keep its own dry signal. Both
    // channels are summed to mono before the first write, so the left output cannot leak into the
    // right. Feedback must stay below 1 for the tail to die away.
    void process(Stereo& bus, double feedback, double damping) {
        for (std::size_t i = 0; i < bus.left.size(); ++i) {
            const double in = 0.5 * (bus.left[i] + bus.right[i]);
            for (int side = 0; side < 2; ++side) {
                double sum = 0;
                // Each turn of the delay is smoothed by damping and scaled by feedback, so high
                // tones fade sooner than low ones. At 0.82 the shortest comb takes about 35 turns
                // of 25 ms, some 0.9 s, to lose 60 dB of a low tone.
                for (Line& c : m_comb[side]) {
                    const double out = c.line[c.pos];
                    c.filtered = out * (1 - damping) + c.filtered * damping;
                    c.line[c.pos] = in + c.filtered * feedback;
                    if (++c.pos == c.line.size()) c.pos = 0;
                    sum += out;
                }
                // Run in series, these blur the comb echoes into a denser tail: one pulse comes
                // out as -0.5 at once, then 1, 0.5 and 0.25 at intervals of the line's length.
                for (Line& p : m_pass[side]) {
                    const double delayed = p.line[p.pos];
                    p.line[p.pos] = sum + delayed * 0.5;
                    if (++p.pos == p.line.size()) p.pos = 0;
                    sum = delayed - sum * 0.5;
                }
                (side == 0 ? bus.left : bus.right)[i] = 0.25 * sum;
            }
        }
    }

private:
    // A circular delay line; pos is both the oldest sample and the next slot to write. Only the
    // combs use filtered.
    struct Line {
        std::vector<double> line;
        std::size_t pos = 0;
        double filtered = 0;
    };
    Line m_comb[2][4];
    Line m_pass[2][2];
};

/// Ping-pong echo of a mono bus into a stereo one; `delay` in samples.
void pingPong(const std::vector<double>& in, Stereo& out, std::size_t delay, double feedback, double level) {
    std::vector<double> l(delay, 0.0), r(delay, 0.0);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Both sides are read before either is written. Input enters on the left, crosses to the
        // right, and returns to the left scaled by feedback: with 0.42 the echoes are left 1,
        // right 1, left 0.42, right 0.42, times level. The delay must be at least one sample.
        const double fromL = l[pos], fromR = r[pos];
        l[pos] = in[i] + fromR * feedback;
        r[pos] = fromL;
        pos = (pos + 1) % delay;
        out.left[i] += level * fromL;
        out.right[i] += level * fromR;
    }
}

Sound render(const Song& song) {
    const double stepSeconds = 60.0 / song.bpm / 4;
    const auto stepAt = [&](double step) {
        // Rounds from the absolute step, so errors do not add up. A sixteenth at 96 bpm is
        // 6890.625 samples; adding a rounded step 128 times would drift by 48 samples over the
        // loop.
        return static_cast<std::size_t>(std::llround(step * stepSeconds * kSampleRate));
    };
    const std::size_t loop = stepAt(kBars * kStepsPerBar);
    const std::size_t total = 2 * loop;

    // Separate buses let the mix below send a different share of each part to the echo and the
    // reverb.
    Stereo pads(total), drums(total), arp(total), space(total);
    std::vector<double> bass(total, 0.0), lead(total, 0.0);

    for (int pass = 0; pass < 2; ++pass) {
        // Positions are rounded within the pass and then shifted by whole loops, so a note falls
        // on the same offset in both.
        const std::size_t base = pass * loop;
        for (int bar = pass == 0 ? kBars - kLeadInBars : 0; bar < kBars; ++bar) {
            const double barStep = bar * kStepsPerBar;
            const double barSeconds = kStepsPerBar * stepSeconds;
            for (int note : song.chords[bar])
                if (note) addPad(pads, base + stepAt(barStep), barSeconds * 0.97, note, song.padCutoff);
            // Notes are held for 0.9 of their written length, which leaves a small gap before the
            // next one.
            for (const Note& n : song.bassBar)
                addBass(bass, base + stepAt(barStep + n.step), n.length * stepSeconds * 0.9,
                        song.roots[bar] + n.note, n.velocity);
            const DrumBar& drumBar = bar == kBars - 1 ? song.fill : song.groove;
            for (int s = 0; s < kStepsPerBar; ++s) {
                const std::size_t at = base + stepAt(barStep + s);
                auto hit = [&](std::string_view row) {
                    return row.size() > static_cast<std::size_t>(s) ? row[s] : '.';
                };
                // Any mark other than 'x' counts as a soft hit at half level; rests are filtered
                // out before this is used.
                auto level = [](char c) { return c == 'x' ? 1.0 : 0.5; };
                if (hit(drumBar.kick) != '.') addKick(drums, at, level(hit(drumBar.kick)));
                if (hit(drumBar.snare) != '.')
                    addSnare(drums, at, level(hit(drumBar.snare)), hitSeed(bar, s, 1));
                if (hit(drumBar.hat) != '.')
                    addHat(drums, at, level(hit(drumBar.hat)), false, hitSeed(bar, s, 2));
                if (hit(drumBar.openHat) != '.')
                    addHat(drums, at, level(hit(drumBar.openHat)), true, hitSeed(bar, s, 3));
                if (song.arpeggio) {
                    // Up and down the chord, an octave higher, one note a sixteenth.
                    static constexpr int kOrder[8] = {0, 1, 2, 3, 2, 1, 0, 2};
                    const auto& chord = song.chords[bar];
                    int note = chord[kOrder[s % 8]];
                    // Fills an empty slot with the first note an octave up, so the pattern has no
                    // hole. For 53, 57, 60, 0 the eight steps sound 65, 69, 72, 77, 72, 69, 65, 72
                    // after the octave is added.
                    if (!note) note = chord[0] + 12;
                    addPluck(arp, at, note + 12, (s % 2) ? 0.5 : -0.5);
                }
            }
        }
        // Melody steps count from the start of the loop, so the notes are placed once per pass,
        // outside the bar loop. The first pass takes those from step 96 on, matching its two bars.
        for (const Note& n : song.melody)
            if (pass > 0 || n.step >= (kBars - kLeadInBars) * kStepsPerBar)
                addLead(lead, base + stepAt(n.step), n.length * stepSeconds * 0.92, n.note, n.velocity,
                        song.lead);
    }

    // Echoes in time with the beat (three sixteenths), then a shared room for the soft parts.
    Stereo echoes(total);
    // Covers both passes, so echoes of the last melody notes carry over the seam.
    pingPong(lead, echoes, stepAt(3), 0.42, song.lead == Lead::Flute ? 0.45 : 0.35);
    for (std::size_t i = 0; i < total; ++i) {
        // The bass is left out to keep the room clear of low rumble, and the drums get just a
        // trace. The lead goes in both directly and through its echoes.
        space.left[i] =
            pads.left[i] + 0.6 * echoes.left[i] + 0.4 * lead[i] + 0.5 * arp.left[i] + 0.1 * drums.left[i];
        space.right[i] =
            pads.right[i] + 0.6 * echoes.right[i] + 0.4 * lead[i] + 0.5 * arp.right[i] + 0.1 * drums.right[i];
    }
    Reverb room;
    // Must run after space is filled and before the mix, as it turns the sends into the wet signal
    // in place.
    room.process(space, 0.82, 0.3);

    Sound sound;
    sound.channels = 2;
    // One loop of interleaved samples, left at even places and right at odd ones.
    sound.samples.resize(loop * 2);
    for (std::size_t i = 0; i < loop; ++i) {
        const std::size_t j = loop + i; // the second pass
        // Dry parts at full level, with bass and lead the same on both sides. The reverb is added
        // below, inside the saturation, so the whole mix is shaped together.
        const double dryL = pads.left[j] + bass[j] + drums.left[j] + lead[j] + echoes.left[j] + arp.left[j];
        const double dryR =
            pads.right[j] + bass[j] + drums.right[j] + lead[j] + echoes.right[j] + arp.right[j];
        // A gentle saturation keeps the drum peaks from ruling the level.
        sound.samples[2 * i] = static_cast<float>(std::tanh(0.8 * (dryL + 0.4 * space.left[j])));
        sound.samples[2 * i + 1] = static_cast<float>(std::tanh(0.8 * (dryR + 0.4 * space.right[j])));
    }
    // Saturation lowers the peaks by an amount that depends on the mix: 1 becomes 0.66 and 2
    // becomes 0.92. The level is therefore set afterwards, with one gain for both channels to
    // preserve the balance.
    normalize(sound, kMusicPeak);
    return sound;
}

} // namespace

Sound musicCalm() {
    Song song;
    song.bpm = 96;
    // Am7 Fmaj7 C/G G | Am7 Fmaj7 G E: the last bar's E major leads back home.
    song.chords = {{{57, 60, 64, 67},
                    {53, 57, 60, 64},
                    {55, 60, 64, 0},
                    {55, 59, 62, 0},
                    {57, 60, 64, 67},
                    {53, 57, 60, 64},
                    {55, 59, 62, 65},
                    {56, 59, 64, 0}}};
    song.roots = {45, 41, 43, 43, 45, 41, 43, 40};
    // Offsets 0, 7 and 12 are the root, its fifth and its octave: over root 45 the bar plays 45,
    // 45, 52, 57, 45.
    song.bassBar = {{0, 4, 0, 1.0}, {6, 2, 0, 0.7}, {8, 4, 7, 0.9}, {12, 2, 12, 0.7}, {14, 2, 0, 0.8}};
    // Turns a bar and a step within it into a step of the whole loop: bar(1, 4) is 20.
    auto bar = [](int b, double step) { return b * kStepsPerBar + step; };
    song.melody = {
        {bar(0, 0), 4, 76},  {bar(0, 4), 2, 74},  {bar(0, 6), 2, 72},  {bar(0, 8), 6, 69},
        {bar(1, 0), 2, 69},  {bar(1, 2), 2, 72},  {bar(1, 4), 6, 77},  {bar(1, 10), 2, 76},
        {bar(1, 12), 4, 72}, {bar(2, 0), 6, 76},  {bar(2, 6), 2, 79},  {bar(2, 8), 4, 76},
        {bar(2, 12), 4, 74}, {bar(3, 0), 4, 74},  {bar(3, 4), 4, 71},  {bar(3, 8), 6, 67},
        {bar(4, 0), 2, 76},  {bar(4, 2), 6, 81},  {bar(4, 8), 2, 79},  {bar(4, 10), 2, 76},
        {bar(4, 12), 4, 74}, {bar(5, 0), 4, 72},  {bar(5, 4), 4, 77},  {bar(5, 8), 2, 76},
        {bar(5, 10), 2, 72}, {bar(5, 12), 4, 69}, {bar(6, 0), 4, 71},  {bar(6, 4), 4, 74},
        {bar(6, 8), 4, 79},  {bar(6, 12), 2, 77}, {bar(6, 14), 2, 74}, {bar(7, 0), 4, 68},
        {bar(7, 4), 4, 71},  {bar(7, 8), 6, 76},
    };
    // Kick on steps 0 and 10, snare on beats two and four. The hat is soft on the beat and full
    // between beats, for a gentle lilt.
    song.groove = {"x.........x.....", "....x.......x...", "o.x.o.x.o.x.o.x.", ""};
    // The last bar adds a kick, two soft snares and an open hat; the closed hat rests on step 14
    // to make way for it.
    song.fill = {"x.........x.x...", "....x.......x.oo", "o.x.o.x.o.x.o...", "..............x."};
    song.lead = Lead::Flute;
    song.arpeggio = false;
    song.padCutoff = 1400;
    return render(song);
}

Sound musicDrive() {
    Song song;
    song.bpm = 120;
    // Dm Bb F C | Dm Bb Gm A.
    song.chords = {{{50, 53, 57, 60},
                    {50, 53, 58, 0},
                    {53, 57, 60, 0},
                    {52, 55, 60, 0},
                    {50, 53, 57, 60},
                    {50, 53, 58, 62},
                    {50, 55, 58, 0},
                    {49, 52, 57, 0}}};
    song.roots = {38, 34, 41, 36, 38, 34, 43, 33};
    // Eighth notes that jump between the root and its octave, the upper one softer: root 38 gives
    // 38, 50, 38, 50. The table holds one bar, and render() moves it to each bar's root.
    for (int s = 0; s < kStepsPerBar; s += 2)
        song.bassBar.push_back({static_cast<double>(s), 2, (s / 2) % 2 ? 12 : 0, (s / 2) % 2 ? 0.75 : 1.0});
    auto bar = [](int b, double step) { return b * kStepsPerBar + step; };
    song.melody = {
        {bar(0, 0), 3, 69},  {bar(0, 3), 3, 74},  {bar(0, 6), 2, 77},  {bar(0, 8), 2, 76},
        {bar(0, 10), 2, 74}, {bar(0, 12), 4, 69}, {bar(1, 0), 3, 77},  {bar(1, 3), 3, 74},
        {bar(1, 6), 2, 70},  {bar(1, 8), 4, 72},  {bar(1, 12), 4, 74}, {bar(2, 0), 3, 72},
        {bar(2, 3), 3, 77},  {bar(2, 6), 2, 81},  {bar(2, 8), 4, 79},  {bar(2, 12), 2, 77},
        {bar(2, 14), 2, 76}, {bar(3, 0), 6, 76},  {bar(3, 6), 2, 79},  {bar(3, 8), 4, 76},
        {bar(3, 12), 4, 72}, {bar(4, 0), 3, 69},  {bar(4, 3), 3, 74},  {bar(4, 6), 2, 77},
        {bar(4, 8), 4, 81},  {bar(4, 12), 2, 79}, {bar(4, 14), 2, 77}, {bar(5, 0), 4, 77},
        {bar(5, 4), 4, 74},  {bar(5, 8), 2, 77},  {bar(5, 10), 2, 79}, {bar(5, 12), 2, 77},
        {bar(5, 14), 2, 74}, {bar(6, 0), 3, 74},  {bar(6, 3), 3, 79},  {bar(6, 6), 2, 82},
        {bar(6, 8), 4, 81},  {bar(6, 12), 4, 79}, {bar(7, 0), 4, 76},  {bar(7, 4), 4, 73},
        {bar(7, 8), 4, 69},  {bar(7, 12), 4, 76},
    };
    // A kick on each beat and hats between them push the song forward; the open hat on step 14
    // leads into the next bar.
    song.groove = {"x...x...x...x...", "....x.......x...", "..x...x...x...xo", "..............x."};
    // A run of snares on the last four steps marks the end of the loop, with the hats dropped
    // beneath it.
    song.fill = {"x...x...x...x...", "....x.......xoxx", "..x...x...x.....", ""};
    song.lead = Lead::Synth;
    // Adds the plucked sixteenths; the chords above all begin with a real note, as the pattern
    // needs.
    song.arpeggio = true;
    // Darker than the calm song's pads, with the filter moving between 770 and 1320 Hz, which
    // leaves the brighter range to the lead and plucks.
    song.padCutoff = 1100;
    return render(song);
}

} // namespace soundgen
