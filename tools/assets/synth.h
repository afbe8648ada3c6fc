// A small software synthesiser for the game's music and effects: oscillators,
// envelopes, filters, drum voices and a pattern sequencer that renders a song
// into one mono buffer. Everything runs at one fixed rate so the files need no
// resampling in the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// xorshift noise: deterministic, so every run of the tool makes the same files.
struct Noise {
    uint32_t state = 2463534242u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
};

// RBJ cookbook biquad.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void lowpass(double hz, double q);
    void highpass(double hz, double q);
    void bandpass(double hz, double q);
    float run(float x) {
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

enum class Wave { Square, Saw, Triangle, Sine, Noise, SuperSaw };

struct Instrument {
    Wave wave = Wave::Square;
    float volume = 0.3f;
    float pulse = 0.5f;                   // square duty cycle
    float pwm_depth = 0, pwm_rate = 0;    // pulse-width sweep (the SID sound)
    float attack = 0.005f, decay = 0.1f;  // seconds
    float sustain = 0.7f;                 // level
    float release = 0.08f;                // seconds
    float cutoff = 0;                     // low-pass Hz, 0 = open
    float resonance = 0.7f;
    float filter_env = 0;    // extra cutoff Hz at the attack, decaying with `decay`
    float detune_cents = 0;  // second oscillator
    float vibrato_cents = 0, vibrato_rate = 5.5f, vibrato_delay = 0.15f;
    float octave_sub = 0;  // level of a square one octave down
    float chip_arp = 0;    // >0: cycle chord tones at this rate (Hz), tracker style
    float glide_from = 0;  // semitones the pitch falls in from at the start
    float glide_time = 0.03f;
};

// Adds one note to `out` starting at sample `start`. The buffer is treated as a
// loop: a release running past its end wraps to the beginning, so a looping
// song has no seam. `extra` holds further semitone offsets for chip arpeggios.
void render_note(Buffer& out, int64_t start, int64_t length, double midi, float velocity, const Instrument& ins,
                 const std::vector<int>& extra = {}, uint32_t seed = 1);

enum class Drum { Kick, Snare, ClosedHat, OpenHat, Clap, Crash, Tom, Rim };
void render_drum(Buffer& out, int64_t start, Drum kind, float velocity, float tune = 1.0f, uint32_t seed = 1);

// Feedback echo over a looping buffer.
void add_echo(Buffer& buf, double delay_s, float feedback, float mix, bool loop);

// Mixes `src` into `dst` scaled by `gain`.
void mix_into(Buffer& dst, const Buffer& src, float gain);

// Scales to the given peak and applies a gentle saturation above `knee`, so the
// drums' transients do not dictate the loudness of everything else.
void master(Buffer& buf, float peak, float drive);

// Level of the loud part in dB below full scale: the mean power of the 100 ms
// windows within 10 dB of the loudest, so fades, tails and pauses do not pull
// the figure down. The game's sound tests measure the decoded files the same way.
double loud_part_db(const Buffer& buf);
// Scales the whole buffer so its loud part sits at `target_db`; the peak is
// kept below full scale, which may leave a sound a little under the target.
void set_loudness(Buffer& buf, double target_db);

// Fades the first and last `seconds` (effects start and end in silence).
void fade_edges(Buffer& buf, double in_s, double out_s);

// ---- sequencer ----

// One bar of drums, one character per step per line:
// kick line 'k', snare line 's' (or 'c' clap, 'r' rim, 't' tom), hats 'h' closed 'o' open, 'x' crash.
// Upper case is an accent.
struct DrumBar {
    const char* kick;
    const char* snare;
    const char* hats;
};

struct Section {
    const char* name;
    int bars;
    // Chord symbols, one per bar or "Am/2 F/2"-style half bars separated by spaces.
    const char* chords;
    // Written-out notes, one token per step: "c5", "f#4", "bb3", "-" holds, "." rests, "|" ignored;
    // "c5:4" is a note of four steps and ".:4" a rest of four. A short line repeats.
    // An empty string repeats nothing; the melody is silent.
    const char* melody;
    const char* counter;  // second voice, same notation (may be empty)
    // Chord-tone patterns for one bar, one token per step: 1 3 5 7 8 (octave) 9, "+" an octave up
    // ("1+"), "-" hold, "." rest. Applied to every bar's chord.
    const char* bass;
    const char* arp;
    const char* pad;  // "1" starts a held chord, "-" holds, "." silence
    DrumBar drums;
    DrumBar fill;      // last bar of the section (kick may be null to reuse `drums`)
    bool crash_start;  // crash on the first beat
};

struct Song {
    const char* title;
    double bpm;
    int steps_per_beat;  // 4 for sixteenths
    float swing;         // 0..0.5 of a step: delay of every second step
    int bass_octave, arp_octave, pad_octave;
    Instrument lead, counter, bass, arp, pad;
    float lead_gain, counter_gain, bass_gain, arp_gain, pad_gain, drum_gain;
    double echo_s;  // lead echo delay, 0 = none
    int transpose;  // semitones applied to every note and chord
    std::vector<Section> sections;
    std::vector<int> order;  // indices into sections; the file loops back to the first
};

// Renders the whole song as one seamless loop.
Buffer render_song(const Song& song);

// Parses "c#5" -> MIDI note; -1 when not a note.
int parse_note(const std::string& token);
// Chord symbol -> root MIDI (octave 0 based, C = 0) and intervals. False when unknown.
bool parse_chord(const std::string& symbol, int& root, std::vector<int>& intervals);

}  // namespace synth
