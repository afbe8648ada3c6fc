// The game's six pieces of music, written out for the sequencer in synth.h.
// Each file is one seamless loop: the mixer plays it round and round, and the
// release of the last bar rings on into the first.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "asset_job.h"
#include "mp3_writer.h"
#include "synth.h"

namespace {

using namespace synth;

// ---- instruments ----

Instrument pulse_lead(float pulse, float volume) {
    // pulse is the share of a cycle the square wave spends high. The decay is an exponential time
    // constant, not a length: 0.18 s after the attack the level has covered about 63% of the way
    // from full down to 0.65.
    Instrument i;
    i.wave = Wave::Square;
    i.pulse = pulse;
    i.volume = volume;
    i.attack = 0.004f;
    i.decay = 0.18f;
    i.sustain = 0.65f;
    i.release = 0.09f;
    i.vibrato_cents = 22;
    i.vibrato_delay = 0.18f;
    i.cutoff = 5000;
    return i;
}

Instrument saw_lead(float volume) {
    Instrument i;
    i.wave = Wave::SuperSaw;
    i.volume = volume;
    i.attack = 0.006f;
    i.decay = 0.25f;
    i.sustain = 0.7f;
    i.release = 0.12f;
    i.cutoff = 2600;
    // The filter opens at 2600 + 2500 = 5100 Hz and settles toward 2600 with the same 0.25 s
    // constant as the volume, so a longer decay also keeps the note bright for longer.
    i.filter_env = 2500;
    i.vibrato_cents = 18;
    i.vibrato_delay = 0.2f;
    // A note starts 0.6 of a semitone flat and slides up to pitch; a negative value would make it
    // start sharp and slide down.
    i.glide_from = 0.6f;
    return i;
}

Instrument triangle_voice(float volume) {
    Instrument i;
    i.wave = Wave::Triangle;
    i.volume = volume;
    i.attack = 0.01f;
    i.decay = 0.3f;
    i.sustain = 0.7f;
    i.release = 0.15f;
    i.vibrato_cents = 12;
    return i;
}

Instrument chip_bass(float volume) {
    Instrument i;
    i.wave = Wave::Square;
    i.pulse = 0.5f;
    i.volume = volume;
    i.attack = 0.002f;
    i.decay = 0.09f;
    i.sustain = 0.55f;
    i.release = 0.04f;
    i.cutoff = 650;
    // The cutoff starts at 650 + 1400 = 2050 Hz and falls toward 650 with the 0.09 s decay, a
    // bright pluck followed by a dark body.
    i.filter_env = 1400;
    i.resonance = 1.1f;
    return i;
}

Instrument rock_bass(float volume) {
    // Attack, decay, sustain and release come from chip_bass and follow any change made there. The
    // pulse width carried over has no effect on a saw. The square added by octave_sub sounds an
    // octave lower and passes through the same filter.
    Instrument i = chip_bass(volume);
    i.wave = Wave::Saw;
    i.detune_cents = 9;
    i.cutoff = 500;
    i.filter_env = 1800;
    i.resonance = 1.4f;
    i.octave_sub = 0.4f;
    return i;
}

Instrument pluck_arp(float pulse, float volume) {
    Instrument i;
    i.wave = Wave::Square;
    i.pulse = pulse;
    i.volume = volume;
    i.attack = 0.002f;
    // The short decay toward a quarter of full level makes even a held step sound plucked, while
    // the filter closes from 5700 to 3200 Hz at the same pace.
    i.decay = 0.06f;
    i.sustain = 0.25f;
    i.release = 0.05f;
    i.cutoff = 3200;
    i.filter_env = 2500;
    return i;
}

Instrument warm_pad(float volume) {
    Instrument i;
    i.wave = Wave::Saw;
    i.detune_cents = 11;
    i.volume = volume;
    // Meant for held chords: a note shorter than this quarter second never reaches full level and
    // releases from wherever it had got to.
    i.attack = 0.25f;
    i.decay = 0.8f;
    i.sustain = 0.75f;
    i.release = 0.4f;
    i.cutoff = 1300;
    i.resonance = 0.6f;
    return i;
}

Instrument chip_chord(float volume) {
    // Use this on a chord-driven line, which hands the other chord tones to the note. A
    // written-out melody passes none, and the pitch would then stay put. At 50 changes a second a
    // triad comes round every 60 ms.
    Instrument i = pulse_lead(0.25f, volume);
    i.chip_arp = 50;  // one chord tone per frame, like a sound chip with one voice to spare
    i.vibrato_cents = 0;
    i.decay = 0.3f;
    i.sustain = 0.5f;
    return i;
}

// ---- Gallop Over Pine Hills: the menu theme and its racing variation ----

const char* kGallopVerse =
    "a4:2 d5:2 f#5:3 e5 d5:2 e5:2 f#5:4 | f#5:2 e5:2 d5:2 b4:2 d5:6 .:2 | "
    "g4:2 b4:2 d5:3 e5 d5:2 b4:2 g5:4 | f#5:3 e5 c#5:4 a4:6 .:2 | "
    "a4:2 d5:2 f#5:3 e5 d5:2 e5:2 f#5:2 a5:2 | b5:4 a5:2 f#5:2 d5:4 f#5:2 e5:2 | "
    "d5:2 b4:2 g4:4 a4:2 c#5:2 e5:4 | d5:12 .:4";
// A token is one step and note:n holds for n steps. The parser skips the bar lines, so each bar
// has to add up by itself: the first is 3+1+2+2+4+2+2 = 16. One step missing would pull all later
// notes of the section early.
const char* kGallopChorus =
    "b5:3 a5 g5:2 d5:2 g5:4 a5:2 b5:2 | c#6:3 b5 a5:2 e5:2 a5:6 .:2 | "
    "a5:3 f#5 c#5:2 f#5:2 a5:4 b5:2 a5:2 | f#5:6 d5:2 b4:4 d5:2 e5:2 | "
    "b5:3 a5 g5:2 d5:2 g5:4 a5:2 b5:2 | c#6:3 d6 e6:4 c#6:2 a5:2 b5:2 c#6:2 | "
    "d6:4 a5:2 f#5:2 a5:4 d6:4 | d6:10 .:2 a5:2 c#6:2";
// Feeds the counter voice under kGallopChorus and has to keep its length of 8 bars; a shorter text
// would start again from its beginning inside the section.
const char* kGallopChorusHarmony =
    "g5:8 d5:8 | a5:8 e5:8 | f#5:8 c#5:8 | d5:8 f#5:8 | g5:8 b5:8 | a5:8 c#6:8 | f#5:8 a5:8 | f#5:16";
const char* kGallopBridge = "e5:6 g5:2 b5:8 | a5:6 f#5:2 c#5:8 | d5:4 e5:4 g5:4 b5:4 | a5:12 .:4";
// Four bars for an eight-bar section: the text wraps and is heard twice, in step with that
// section's four chords, which wrap the same way.
const char* kGallopDrive =
    "b4 d5 f#5 b5 a5:2 f#5:2 d5:2 f#5:2 a5:4 | g4 b4 d5 g5 f#5:2 d5:2 b4:2 d5:2 g5:4 | "
    "a4 d5 f#5 a5 g5:2 f#5:2 e5:2 d5:2 f#5:4 | e5 a5 c#6 e6 d6:2 c#6:2 b5:2 a5:2 e5:4";

// Sixteen symbols over eight bars are read as two chords a bar. The seventh bar needs this, as it
// turns from G to A halfway; the others write their chord twice. With one symbol fewer the
// sequencer would read the list as one chord per bar.
const char* kVerseChords = "D D Bm Bm G G A A D D Bm Bm G A D D";
const char* kChorusChords = "G A F#m Bm G A D D";
// One chord per bar, as in the chorus. A7 gives the pad a fourth note, the seventh, which the bass
// and arp patterns do not name.
const char* kBridgeChords = "Em F#m G A Em F#m G A7";

Song gallop_menu() {
    Song s{};
    s.title = "Gallop Over Pine Hills -- game 1";
    s.bpm = 138;
    s.steps_per_beat = 4;
    // Delays the odd-numbered steps by 6% of a step. A step lasts 60 / 138 / 4 = 0.109 s here, so
    // the shift is about 6.5 ms.
    s.swing = 0.06f;
    s.bass_octave = 2;
    s.arp_octave = 5;
    s.pad_octave = 4;
    s.lead = pulse_lead(0.25f, 0.5f);
    s.counter = triangle_voice(0.5f);
    s.bass = chip_bass(0.7f);
    s.arp = pluck_arp(0.125f, 0.35f);
    s.pad = warm_pad(0.18f);
    // These gains act on top of each instrument's volume. The finished mix is scaled by its
    // highest peak, so raising all six by the same factor changes nothing; what counts is their
    // ratio.
    s.lead_gain = 1.0f;
    s.counter_gain = 0.55f;
    s.bass_gain = 1.0f;
    s.arp_gain = 0.55f;
    s.pad_gain = 0.6f;
    s.drum_gain = 0.75f;
    // Three quarters of a beat, or three steps: 0.326 s. The tempo is written out again here, so a
    // new bpm has to be changed in both places or the repeats leave the grid.
    s.echo_s = 60.0 / 138 * 0.75;
    // Digits are tones of whatever chord is sounding: 1 the root, 5 the fifth, 8 the octave. The
    // pattern is one bar long and starts afresh at each bar.
    const char* gallop_bass = "1 . 1 1 5 . 5 5 8 . 8 8 5 . 5 5";
    // The six-step figure 1 3 5 8 5 3 runs twice and a four-step tail fills the bar, 12 + 4 = 16,
    // so the figure cuts across the four-step beat.
    const char* arp = "1 3 5 8 5 3 1 3 5 8 5 3 1 3 5 3";
    DrumBar gallop_kit{"K..kK...K..kK...", "....S.......S...", "h.hhh.hhh.hhh.hh"};
    DrumBar chorus_kit{"K..kK..kK..kK..k", "....S.......S.s.", "o.hho.hho.hho.hh"};
    DrumBar fill{"K..kK...K.K.K.K.", "....S...SsSsSSSS", "h.hhh.hh........"};
    DrumBar intro_kit{"K.......K.......", "", "h.hhh.hhh.hhh.hh"};
    DrumBar bridge_kit{"K.........K.....", "........S.......", "h.h.h.h.h.h.h.h."};
    // Fields go by position: after the bar count come chords, melody, counter, bass, arp, pad,
    // kit, fill and the flag for a crash on the first step. An empty text keeps a voice silent. In
    // a fill, a null line lets the kit's own line play on in the last bar, as the intro does for
    // kick and hats.
    s.sections = {
        {"intro",
         4,
         "D G D A",
         "",
         "",
         gallop_bass,
         arp,
         "1:16",
         intro_kit,
         {nullptr, "....S...SSSSSSSS", nullptr},
         true},
        {"verse", 8, kVerseChords, kGallopVerse, "", gallop_bass, "", "1:8 1:8", gallop_kit, fill, true},
        {"chorus", 8, kChorusChords, kGallopChorus, kGallopChorusHarmony, gallop_bass, arp, "1:16", chorus_kit, fill,
         true},
        {"bridge", 8, kBridgeChords, kGallopBridge, "", "1:6 5:2 8:6 5:2", arp, "1:16", bridge_kit, fill, false},
    };
    // Indices into sections, used directly as subscripts. They add up to 4 + 5 times 8 = 44 bars,
    // about 76.5 s, and the intro returns on each pass of the loop.
    s.order = {0, 1, 2, 3, 1, 2};
    return s;
}

Song gallop_race() {
    // Whatever is not overwritten below, such as the pad, the octaves and the counter, bass, arp
    // and pad gains, follows changes made to gallop_menu.
    Song s = gallop_menu();
    s.title = "Gallop Over Pine Hills -- game 2";
    s.bpm = 156;
    // Melody notes just gain two semitones, but chord roots wrap within the octave and those above
    // F# drop by twelve. The bass root under F#m is MIDI 42 in the menu song and 32 here.
    s.transpose = 2;  // up to E major: same hills, faster horse
    s.swing = 0;
    s.lead = saw_lead(0.42f);
    s.counter = pulse_lead(0.5f, 0.35f);
    s.bass = rock_bass(0.62f);
    s.arp = pluck_arp(0.25f, 0.3f);
    s.echo_s = 60.0 / 156 * 0.5;
    // Times the instrument's own volume of 0.42 this makes 0.84, against 0.5 for the lead of the
    // menu song.
    s.lead_gain = 2.0f;
    s.drum_gain = 0.75f;
    const char* drive_bass = "1 1 1 1 1 1 1 1 1 1 1 1 5 5 8 8";
    const char* eighths = "1 . 1 . 1 . 1 . 1 . 1 . 1 . 1 .";
    const char* arp = "1+ 5 3 5 1+ 5 3 5 1+ 5 3 5 1+ 5 3 5";
    DrumBar rock{"K.....K.K.....k.", "....S.......S...", "h.h.h.h.h.h.h.h."};
    DrumBar drive{"K.k...K.K.k...K.", "....S..s....S...", "hhhhhhhhhhhhhhhh"};
    DrumBar fill{"K.......K.......", "....S...t.t.u.uS", "h.h.h.h........."};
    // Replaces the copied list, so order has to be set again too: the drive section now sits at 3
    // and the bridge moves to 4.
    s.sections = {
        {"intro", 4, "D G D A", "", "", eighths, arp, "", rock, fill, true},
        {"verse", 8, kVerseChords, kGallopVerse, "", drive_bass, "", "1:16", rock, fill, true},
        {"chorus", 8, kChorusChords, kGallopChorus, kGallopChorusHarmony, drive_bass, arp, "1:16", drive, fill, true},
        {"drive", 8, "Bm G D A", kGallopDrive, "", "1 . 1 1 . 1 1 . 1 . 1 1 . 1 8 5", "", "1:16", drive, fill, true},
        {"bridge",
         8,
         kBridgeChords,
         kGallopBridge,
         "",
         eighths,
         arp,
         "1:16",
         {"K.......K.......", "........S.......", "h...h...h...h..."},
         fill,
         false},
    };
    s.order = {0, 1, 2, 3, 4, 2};
    return s;
}

// ---- Booting GEM Dreams: a sound-chip tune in A minor ----

Song gem_dreams() {
    Song s{};
    s.title = "Booting GEM Dreams";
    s.bpm = 128;
    s.steps_per_beat = 4;
    s.bass_octave = 2;
    s.arp_octave = 4;
    s.pad_octave = 4;
    s.lead = pulse_lead(0.5f, 0.45f);
    // Has to follow the factory call, since assigning s.lead again would wipe the change.
    s.lead.vibrato_cents = 30;
    s.lead.vibrato_rate = 6.5f;
    s.counter = pulse_lead(0.125f, 0.3f);
    s.bass = chip_bass(0.65f);
    s.bass.cutoff = 1100;
    s.arp = chip_chord(0.28f);
    s.pad = triangle_voice(0.2f);
    s.lead_gain = 1.0f;
    s.counter_gain = 0.7f;
    s.bass_gain = 1.0f;
    s.arp_gain = 0.6f;
    s.pad_gain = 0.5f;
    s.drum_gain = 0.7f;
    // One and a half steps, 0.176 s, so the first repeat of a note on the grid falls between two
    // steps and the second lands on one.
    s.echo_s = 60.0 / 128 * 0.375;
    // Two tokens fill the bar by wrapping: even steps play the root, odd steps the octave above.
    const char* octaves = "1 1+";
    const char* chord_arp = "1:4 1:2 1:2 1:4 1:4";
    DrumBar boot{"K.......K.......", "", "h.h.h.h.h.h.h.hh"};
    DrumBar verse{"K.....K...K.....", "....S.......S...", "h.h.h.h.h.h.h.h."};
    DrumBar chorus{"K.....K...K..K..", "....S.......S..s", "hhhhohhhhhhhohhh"};
    DrumBar fill{"K.....K.........", "....S...SsSuuttt", "h.h.h.h........."};
    s.sections = {
        {"boot",
         4,
         "Am Am F G",
         "",
         "a3:4 c4:4 e4:4 a4:4 | a4:16 | f4:4 a4:4 c5:4 f5:4 | g5:8 d5:4 b4:4",
         octaves,
         chord_arp,
         "",
         boot,
         {nullptr, "........S.S.SSSS", nullptr},
         false},
        {"verse", 8, "Am F C G Am F Dm E",
         "e5:4 a5:4 c6:3 b5 a5:4 | c6:2 a5:2 f5:4 a5:4 c6:4 | g5:6 e5:2 c5:4 e5:2 g5:2 | b5:6 a5:2 g5:4 d5:4 | "
         "e5:4 a5:4 c6:3 d6 e6:4 | f6:3 e6 c6:4 a5:4 f5:4 | d5:2 f5:2 a5:2 d6:2 c6:2 a5:2 f5:2 a5:2 | "
         "g#5:4 b5:4 e6:6 .:2",
         "", octaves, chord_arp, "", verse, fill, true},
        {"chorus", 8, "F G Em Am F G E E",
         "a5:2 c6:2 f6:6 e6:2 c6:4 | d6:2 b5:2 g5:6 a5:2 b5:4 | e6:3 d6 b5:4 g5:4 b5:4 | c6:6 b5:2 a5:8 | "
         "a5:2 c6:2 f6:6 g6:2 a6:4 | g6:3 f6 d6:4 b5:4 d6:4 | e6:4 d6:2 b5:2 g#5:4 b5:4 | e6:12 .:4",
         "c5:16 | d5:16 | b4:16 | c5:16 | c5:16 | d5:16 | b4:16 | g#4:16", octaves, chord_arp, "", chorus, fill, true},
        {"bridge", 8, "Dm Am Dm Am Bb C Dm E", "",
         "f5:8 e5:4 d5:4 | e5:8 c5:4 a4:4 | f5:6 g5:2 a5:8 | e5:16 | d5:8 f5:8 | e5:8 g5:8 | a5:8 f5:8 | "
         "g#5:8 b5:8",
         "1:2 . 1+ . 1 1+ . 1 . 1+ . 1 1+ 5 8", "1 5 8 5", "1:16", verse, fill, false},
    };
    // Overrides the 0.3 given to pulse_lead above. With the gain of 0.7 the voice enters the mix
    // at 0.315.
    s.counter.volume = 0.45f;
    s.order = {0, 1, 2, 1, 3, 2};
    return s;
}

// ---- Relentless Grid: driving synth rock in F sharp minor ----

Song relentless_grid() {
    Song s{};
    s.title = "Relentless Grid";
    s.bpm = 150;
    s.steps_per_beat = 4;
    s.bass_octave = 2;
    s.arp_octave = 5;
    s.pad_octave = 4;
    s.lead = saw_lead(0.42f);
    s.counter = triangle_voice(0.5f);
    s.bass = rock_bass(0.6f);
    s.arp = pluck_arp(0.5f, 0.3f);
    s.arp.cutoff = 2200;
    s.pad = warm_pad(0.2f);
    s.lead_gain = 2.1f;
    s.counter_gain = 0.6f;
    s.bass_gain = 1.0f;
    s.arp_gain = 0.5f;
    s.pad_gain = 0.7f;
    s.drum_gain = 0.8f;
    s.echo_s = 60.0 / 150 * 0.75;
    const char* pump = "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
    const char* pump_oct = "1 1 1+ 1 1 1 1+ 1 1 1 1+ 1 1 1+ 1 1+";
    // 3+ is the chord's third an octave up: 3 + 12 = 15 semitones above the root on a minor chord,
    // 4 + 12 = 16 on a major one.
    const char* arp = "1 5 8 5 3+ 8 5 8 1 5 8 5 3+ 8 5 8";
    DrumBar grid{"K...K...K...K...", "....S.......S...", "..o...o...o...o."};
    DrumBar grid16{"K...K...K...K..k", "....S.......S...", "hhohhhohhhohhhoh"};
    DrumBar fill{"K...K...K...K...", "....S...SSsSuuTT", "hhohhhoh........"};
    DrumBar half{"K.........K.....", "........S.......", "h.h.h.h.h.h.h.h."};
    // The f notes over C# are that chord's major third. In the bridge's fill the hats are dots
    // because a null there would keep the kit's hats running through the roll.
    s.sections = {
        {"intro", 8, "F#m D A E", "", "", pump, "", "", grid, fill, true},
        {"verse", 8, "F#m D A E F#m D Bm C#",
         "f#5:2 f#5:2 a5:2 f#5:2 c#6:4 b5:2 a5:2 | a5:2 f#5:2 d5:4 f#5:2 a5:2 d6:4 | c#6:4 b5:2 a5:2 e5:4 a5:4 | "
         "g#5:6 f#5:2 e5:4 b4:4 | f#5:2 f#5:2 a5:2 f#5:2 c#6:4 e6:4 | d6:4 c#6:2 a5:2 f#5:4 a5:4 | "
         "b5:4 d6:4 f#6:4 e6:2 d6:2 | c#6:4 f5:4 g#5:8",
         "", pump_oct, "", "1:16", grid, fill, true},
        {"chorus", 8, "D E F#m A D E C# C#",
         "a5:4 d6:4 f#6:6 e6:2 | e6:4 b5:4 g#5:4 b5:4 | c#6:6 a5:2 f#5:8 | e6:4 c#6:4 a5:4 c#6:4 | "
         "a5:4 d6:4 f#6:6 g#6:2 | a6:4 g#6:4 e6:4 b5:4 | g#6:6 f6:2 c#6:8 | g#5:4 c#6:4 f6:4 g#6:4",
         "f#5:16 | g#5:16 | a5:16 | c#6:16 | f#5:16 | g#5:16 | f5:16 | f5:16", pump, arp, "1:16", grid16, fill, true},
        {"bridge",
         8,
         "Bm Bm D D Bm Bm E E",
         "",
         "b4:16 | d5:16 | f#5:16 | a5:16 | b5:16 | a5:16 | g#5:16 | b5:16",
         "1:4 . . . . 1:4 . . . .",
         arp,
         "1:16",
         half,
         {"K...K...K...K.K.", "SsSsSSSSSSSSSSSS", "........"},
         true},
    };
    s.order = {0, 1, 2, 3, 1, 2};
    return s;
}

// ---- Twin Rivers C64: two voices winding round each other in G major ----

Song twin_rivers() {
    Song s{};
    s.title = "Twin Rivers C64";
    s.bpm = 118;
    s.steps_per_beat = 4;
    s.swing = 0.14f;
    s.bass_octave = 2;
    s.arp_octave = 5;
    s.pad_octave = 4;
    s.lead = pulse_lead(0.3f, 0.42f);
    // The width sweeps from 0.1 to 0.5. Keep pulse plus or minus depth within 0.05 to 0.95, where
    // render_note clamps it and the sweep would go flat.
    s.lead.pwm_depth = 0.2f;
    s.lead.pwm_rate = 0.7f;
    s.counter = pulse_lead(0.5f, 0.32f);
    s.counter.pwm_depth = 0.3f;
    s.counter.pwm_rate = 0.45f;
    s.counter.attack = 0.04f;
    s.bass = chip_bass(0.7f);
    s.bass.pwm_depth = 0.25f;
    s.bass.pwm_rate = 0.3f;
    s.arp = pluck_arp(0.4f, 0.3f);
    s.arp.pwm_depth = 0.3f;
    // One sweep takes 5 s, while an arp note lasts about 0.1 s. The change is heard from note to
    // note, because a note's seed picks where in the sweep it starts.
    s.arp.pwm_rate = 0.2f;
    s.pad = triangle_voice(0.15f);
    s.lead_gain = 1.0f;
    s.counter_gain = 0.75f;
    s.bass_gain = 1.0f;
    s.arp_gain = 0.55f;
    s.pad_gain = 0.6f;
    s.drum_gain = 0.7f;
    s.echo_s = 60.0 / 118 * 0.5;
    const char* bounce = "1:2 . 8 . 5 1:2 . 8 5 . 1 3 5";
    const char* arp = "1 3 5 8 3+ 8 5 3 1 3 5 8 3+ 8 5 3";
    DrumBar groove{"K.....K.K.......", "....S.......S..r", "h.hhh.hhh.hhh.ho"};
    DrumBar fill{"K.....K.K.......", "....S.....u.u.t.", "h.hhh.hh........"};
    // In the bridge, melody and counter take turns and share no step: in bar one the lead has the
    // first half and the counter the second, and bar two swaps them. Both texts are four bars long
    // and wrap together, so edit them as a pair.
    s.sections = {
        {"intro",
         4,
         "G Em C D",
         "",
         "",
         "1:4 . . . . 1:4 . . . .",
         arp,
         "1:16",
         {"K.......K.......", "", "h.h.h.h.h.h.h.ho"},
         fill,
         false},
        {"verse", 8, "G Em C D G Em Am D",
         "d5:2 g5:2 b5:2 a5:2 g5:4 d5:4 | e5:2 g5:2 b5:4 a5:2 g5:2 e5:4 | c5:2 e5:2 g5:2 c6:2 b5:4 g5:4 | "
         "a5:6 f#5:2 d5:8 | d5:2 g5:2 b5:2 d6:2 c6:2 b5:2 a5:2 g5:2 | b5:4 e6:4 d6:2 b5:2 g5:4 | "
         "c6:4 a5:2 e5:2 a5:4 c6:4 | b5:2 a5:2 f#5:2 a5:2 d6:8",
         "b4:16 | g4:16 | e4:16 | f#4:16 | b4:16 | g4:16 | a4:16 | f#4:16", bounce, "", "", groove, fill, true},
        {"chorus", 8, "C D Bm Em C D G G",
         "e6:4 d6:2 c6:2 g5:4 c6:4 | d6:4 c6:2 a5:2 f#5:4 a5:4 | b5:4 a5:2 f#5:2 d5:4 f#5:4 | g5:6 f#5:2 e5:8 | "
         "e6:4 d6:2 c6:2 g5:4 e6:4 | f#6:4 e6:2 d6:2 a5:4 d6:4 | g6:6 d6:2 b5:4 d6:4 | g6:12 .:4",
         "g5:16 | f#5:16 | d5:16 | b4:16 | g5:16 | a5:16 | b5:16 | b5:16", bounce, arp, "1:16", groove, fill, true},
        {"bridge", 8, "Am Bm C D Am Bm C D7",
         "a5:2 c6:2 e6:4 .:8 | .:8 d6:2 b5:2 f#5:4 | g5:2 c6:2 e6:4 .:8 | .:4 f#6:4 e6:2 d6:2 a5:4",
         ".:8 e5:2 a5:2 c6:4 | f#5:2 b5:2 d6:4 .:8 | .:8 e5:2 g5:2 c6:4 | a5:4 .:12", "1:4 5:4 8:4 5:4", "", "1:16",
         groove, fill, false},
    };
    s.order = {0, 1, 2, 3, 1, 2};
    return s;
}

// ---- Meadow Run Arcade 2: the game-over piece, slow and swung in F major ----

Song meadow_run() {
    Song s{};
    s.title = "ZuRuvuz - Meadow Run Arcade 2";
    s.bpm = 96;
    s.steps_per_beat = 4;
    // A step lasts 0.156 s at this tempo, so odd steps come 47 ms late.
    s.swing = 0.3f;
    s.bass_octave = 2;
    s.arp_octave = 5;
    s.pad_octave = 4;
    s.lead = triangle_voice(0.6f);
    s.lead.vibrato_cents = 20;
    s.counter = pulse_lead(0.25f, 0.3f);
    s.bass = chip_bass(0.65f);
    s.bass.wave = Wave::Triangle;
    // Zero switches the filter off, so the filter envelope and resonance set by chip_bass no
    // longer act.
    s.bass.cutoff = 0;
    s.bass.decay = 0.3f;
    s.bass.volume = 0.9f;
    s.arp = pluck_arp(0.25f, 0.25f);
    s.arp.cutoff = 2000;
    s.pad = warm_pad(0.2f);
    s.lead_gain = 1.0f;
    s.counter_gain = 0.6f;
    s.bass_gain = 1.0f;
    s.arp_gain = 1.1f;
    s.pad_gain = 0.8f;
    s.drum_gain = 0.6f;
    s.echo_s = 60.0 / 96 * 0.75;
    const char* walk = "1:4 5:2 . 1 8:4 5:2 3:2";
    // The notes sit on even steps and swing moves the odd ones, so the arp keeps a straight grid
    // while the last hat of the bar lags.
    const char* arp = "1 . 5 . 8 . 3+ . 5+ . 3+ . 8 . 5 .";
    DrumBar brush{"K.......K.k.....", "....r.......r...", "h.h.h.h.h.h.h.hh"};
    DrumBar fill{"K.......K.k.....", "....r.......r.rr", "h.h.h.h.h.h.o..."};
    s.sections = {
        {"intro",
         2,
         "Fmaj7 C7",
         "",
         "",
         "1:16",
         arp,
         "1:16",
         {"", "", "h...h...h...h..."},
         {"", "", "h...h...h.h.o..."},
         false},
        {"verse", 8, "F Dm Bb C F Am Bb C7",
         "c5:4 f5:4 a5:6 g5:2 | f5:4 d5:4 a4:8 | bb4:4 d5:4 f5:4 g5:2 f5:2 | e5:8 g5:4 c5:4 | "
         "c5:4 f5:4 a5:4 c6:4 | c6:6 a5:2 e5:8 | d5:4 f5:4 bb5:4 a5:2 g5:2 | g5:8 e5:4 .:4",
         "", walk, "", "1:16", brush, fill, false},
        {"chorus", 8, "Bb C Am Dm Gm7 C F F",
         "f5:2 g5:2 bb5:4 a5:2 g5:2 f5:4 | e5:2 f5:2 g5:4 c6:8 | c6:4 a5:4 e5:4 a5:4 | f5:6 e5:2 d5:8 | "
         "d5:2 f5:2 bb5:4 a5:2 g5:2 f5:4 | e5:2 g5:2 c6:4 bb5:4 g5:4 | a5:8 c6:4 a5:4 | f5:12 .:4",
         "d5:16 | e5:16 | e5:16 | a4:16 | bb4:16 | c5:16 | c5:16 | a4:16", walk, arp, "1:16", brush, fill, true},
        {"bridge",
         4,
         "Dm Am Bb C7",
         "a5:6 f5:2 d5:8 | e5:6 c5:2 a4:8 | d5:4 f5:4 bb5:8 | c6:4 bb5:4 g5:4 e5:4",
         "",
         "1:8 5:8",
         arp,
         "1:8 1:8",
         {"K...............", "........r.......", "h.h.h.h.h.h.h.h."},
         fill,
         false},
    };
    // 2 + 8 + 8 + 4 + 8 = 30 bars, 75 s. The chorus ends on F and the intro opens on Fmaj7, so the
    // root holds across the seam.
    s.order = {0, 1, 2, 3, 2};
    return s;
}

// Every song plays at this loudness, so a change of song never changes the level.
constexpr double kSongLoudnessDb = -13.0;

bool make_music(const AssetContext& ctx) {
    const Song songs[] = {gallop_menu(), gallop_race(), gem_dreams(), relentless_grid(), twin_rivers(), meadow_run()};
    if (!ensure_dir(ctx.game_dir + "/music")) return false;
    constexpr size_t kCount = sizeof songs / sizeof songs[0];
    // A plain array gives each worker its own bool to write. The packed bits of std::vector<bool>
    // would share bytes between threads and race.
    bool ok[kCount] = {};
    // one thread per song: rendering and encoding are independent
    std::vector<std::thread> workers;
    // i is captured by value because the loop moves on before a worker may read it. Everything
    // else is captured by reference and stays alive until the join below, which must also come
    // before ok is read.
    for (size_t i = 0; i < kCount; ++i)
        workers.emplace_back([&, i] {
            Buffer pcm = render_song(songs[i]);
            // render_song fixes the peak, not the loudness, so levelling has to come after it and
            // before encoding.
            set_loudness(pcm, kSongLoudnessDb);
            // The title doubles as the file name, so it must be unique, or two workers would write
            // one path, and must hold no slash. A failed song does not stop the others.
            ok[i] = write_mp3(ctx.game_dir + "/music/" + songs[i].title + ".mp3", pcm, kRate, 64);
        });
    for (std::thread& t : workers) t.join();
    return std::all_of(ok, ok + kCount, [](bool b) { return b; });
}

}  // namespace

DUSTLAP_ASSET_JOB("music", 10, make_music);
