#pragma once
#include "tools/soundgen/Dsp.h"

namespace soundgen {

// Music loops, stereo. Each is eight bars that repeat seamlessly: the song is played twice and the
// second pass kept, so echoes and ringing notes from the end already sound at the start.

/// A calm, wandering loop in A minor at 96 beats a minute (20 s): pads, a walking bass, a soft
/// flute-like melody over a light beat.
Sound musicCalm();
/// A driving loop in D minor at 120 beats a minute (16 s): four-on-the-floor drums, an octave bass,
/// a sixteenth-note arpeggio and a synth lead.
Sound musicDrive();

} // namespace soundgen
