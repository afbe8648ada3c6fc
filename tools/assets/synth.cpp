/*
 * Turns a song written as text into samples. render_song splits the pattern texts into one token
 * per step, converts steps to sample positions through Timeline, and calls render_note and
 * render_drum, which add their sound into one buffer per voice. Those buffers are exactly as long
 * as the loop, and a write past the end wraps to the start, so tails ring across the seam. The
 * lead then gets its echo, the voices are mixed, and the mix is saturated to a fixed peak.
 * Levelling is a separate step for the caller.
 */
#include "synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace synth {

namespace {

void set_biquad(Biquad& f, double b0, double b1, double b2, double a0, double a1, double a2) {
    // Dividing by a0 lets the filter run with five coefficients. Nothing but coefficients is
    // written, so a filter can be retuned in the middle of a note without losing its history.
    f.b0 = static_cast<float>(b0 / a0);
    f.b1 = static_cast<float>(b1 / a0);
    f.b2 = static_cast<float>(b2 / a0);
    f.a1 = static_cast<float>(a1 / a0);
    f.a2 = static_cast<float>(a2 / a0);
}

double clamp_hz(double hz) {
    // The upper limit stays below half the sample rate, where sin(w) reaches zero and the filter
    // formulas break down.
    return std::clamp(hz, 20.0, kRate * 0.45);
}

// Band-limited step correction, so saw and square edges do not alias into
// whistles at this low rate.
double poly_blep(double t, double dt) {
    // t is the phase and dt the phase step per sample. Just after the jump the correction runs
    // from -1 to 0, so a saw at phase 0 gives -1 - (-1) = 0, the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // The last sample before the jump gets the mirror image, rising from 0 to 1. Elsewhere the
    // wave is left alone.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double osc(Wave w, double phase, double dt, double pulse, Noise& noise) {
    switch (w) {
        case Wave::Sine:
            return std::sin(2 * kPi * phase);
        case Wave::Triangle:
            // Runs from -1 at phase 0 to 1 at phase 0.5 and back. It has no jumps, so it needs no
            // step correction.
            return 1.0 - 4.0 * std::fabs(phase - 0.5);
        case Wave::Saw:
        case Wave::SuperSaw:
            return 2.0 * phase - 1.0 - poly_blep(phase, dt);
        case Wave::Square: {
            double v = phase < pulse ? 1.0 : -1.0;
            v += poly_blep(phase, dt);
            // The falling edge sits at phase == pulse. Shifting the phase by 1 - pulse moves that
            // edge to 0, where poly_blep expects it; the sign is reversed because the wave drops
            // here.
            v -= poly_blep(std::fmod(phase + 1.0 - pulse, 1.0), dt);
            return v;
        }
        case Wave::Noise:
            return noise.next();
    }
    return 0.0;
}

inline void add_at(Buffer& out, int64_t index, float v) {
    int64_t n = static_cast<int64_t>(out.size());
    if (n == 0) return;
    // Wrapping carries the release of the last bar into the first. For a sound that is not a loop,
    // the buffer has to be long enough for the tail, or it lands on the beginning.
    index %= n;
    // The remainder keeps the sign of index in C++, so a negative position needs one more length
    // added.
    if (index < 0) index += n;
    out[static_cast<size_t>(index)] += v;
}

}  // namespace

void Biquad::lowpass(double hz, double q) {
    double w = 2 * kPi * clamp_hz(hz) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    // Both coefficient sums equal 2 - 2c at zero frequency, so low notes pass at gain 1.
    set_biquad(*this, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

void Biquad::highpass(double hz, double q) {
    double w = 2 * kPi * clamp_hz(hz) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    // The first three coefficients cancel to zero, which blocks any constant offset, while the top
    // of the range passes at gain 1.
    set_biquad(*this, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

void Biquad::bandpass(double hz, double q) {
    double w = 2 * kPi * clamp_hz(hz) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    set_biquad(*this, a, 0, -a, 1 + a, -2 * c, 1 - a);
}

void render_note(Buffer& out, int64_t start, int64_t length, double midi, float velocity, const Instrument& ins,
                 const std::vector<int>& extra, uint32_t seed) {
    // At least one sample, because attack and release are used as divisors below.
    const int64_t attack = std::max<int64_t>(1, static_cast<int64_t>(ins.attack * kRate));
    const int64_t release = std::max<int64_t>(1, static_cast<int64_t>(ins.release * kRate));
    const double decay_tc = std::max(0.001f, ins.decay) * kRate;
    // length covers the held part; the release is added after it, so the note sounds longer than
    // the caller's length.
    const int64_t total = length + release;
    Noise noise;
    // The multiplier spreads consecutive seeds far apart, so neighbouring notes do not start from
    // similar noise states.
    noise.state ^= seed * 2654435761u;
    Biquad filter;
    bool filtered = ins.cutoff > 0;
    if (filtered) filter.lowpass(ins.cutoff + ins.filter_env, ins.resonance);

    // Staggered starting phases keep the detuned oscillators from beginning in step, which would
    // make a peak at each note start.
    double phase[3] = {0, 0.31, 0.67}, sub_phase = 0;
    double level_at_off = 0;
    double pwm_phase = (seed % 7) * 0.9;
    for (int64_t i = 0; i < total; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env;
        if (i < length) {
            if (i < attack)
                env = static_cast<double>(i) / attack;
            else
                env = ins.sustain + (1.0 - ins.sustain) * std::exp(-(i - attack) / decay_tc);
            // Remembered so that a note let go during its attack or decay releases from the level
            // it had reached, without a jump.
            level_at_off = env;
        } else {
            env = level_at_off * (1.0 - static_cast<double>(i - length) / release);
        }
        // Skips silent samples, such as the very first of the attack; the oscillators do not
        // advance on them.
        if (env <= 0) continue;

        double semis = 0;
        if (ins.glide_from != 0 && t < ins.glide_time) semis -= ins.glide_from * (1.0 - t / ins.glide_time);
        if (ins.vibrato_cents > 0 && t > ins.vibrato_delay) {
            // Vibrato fades in over 0.2 s after its delay. Cents become semitones here: 22 cents
            // swing the pitch by 0.22 either way.
            double depth = std::min(1.0, (t - ins.vibrato_delay) / 0.2) * ins.vibrato_cents / 100.0;
            semis += depth * std::sin(2 * kPi * ins.vibrato_rate * (t - ins.vibrato_delay));
        }
        if (ins.chip_arp > 0 && !extra.empty()) {
            // Steps through the note itself and then the extra tones. With chip_arp 50 and a minor
            // triad, t = 0.05 s gives 2.5, cut to 2, so extra[1] adds 7 semitones.
            size_t k = static_cast<size_t>(t * ins.chip_arp) % (extra.size() + 1);
            if (k > 0) semis += extra[k - 1];
        }
        double hz = 440.0 * std::pow(2.0, (midi - 69.0 + semis) / 12.0);
        double dt = hz / kRate;
        double pulse = ins.pulse;
        if (ins.pwm_depth > 0) {
            pulse += ins.pwm_depth * std::sin(pwm_phase);
            pwm_phase += 2 * kPi * ins.pwm_rate / kRate;
            // Keeps the two edges of the square apart; at 0 or 1 the wave would turn into a
            // constant level.
            pulse = std::clamp(pulse, 0.05, 0.95);
        }

        double v;
        if (ins.wave == Wave::SuperSaw) {
            // The side saws lie about 15 cents above and below the centre one.
            static const double kSpread[3] = {1.0, 1.0087, 0.9914};
            v = 0;
            for (int k = 0; k < 3; ++k) {
                double d = dt * kSpread[k];
                v += osc(Wave::Saw, phase[k], d, pulse, noise) * (k == 0 ? 0.5 : 0.35);
                phase[k] += d;
                if (phase[k] >= 1) phase[k] -= 1;
            }
        } else {
            v = osc(ins.wave, phase[0], dt, pulse, noise);
            phase[0] += dt;
            // One subtraction is enough as long as the pitch stays below the sample rate, which
            // keeps dt under 1.
            if (phase[0] >= 1) phase[0] -= 1;
            if (ins.detune_cents != 0) {
                // Cents to a frequency ratio: 9 cents give 2^(9/1200), about 1.0052. The two
                // slightly different pitches beat against each other.
                double d2 = dt * std::pow(2.0, ins.detune_cents / 1200.0);
                v = 0.6 * v + 0.5 * osc(ins.wave, phase[1], d2, pulse, noise);
                phase[1] += d2;
                if (phase[1] >= 1) phase[1] -= 1;
            }
        }
        if (ins.octave_sub > 0) {
            v += ins.octave_sub * (sub_phase < 0.5 ? 1.0 : -1.0);
            // Half the phase step puts this square one octave below the note.
            sub_phase += dt * 0.5;
            if (sub_phase >= 1) sub_phase -= 1;
        }
        if (filtered) {
            // Recomputing the coefficients costs a sine and a cosine, so it is done once in 32
            // samples. The cutoff moves little in between.
            if (ins.filter_env > 0 && (i & 31) == 0)
                filter.lowpass(ins.cutoff + ins.filter_env * std::exp(-i / decay_tc), ins.resonance);
            v = filter.run(static_cast<float>(v));
        }
        // The envelope is applied after the filter, so the resonance fades along with the note.
        add_at(out, start + i, static_cast<float>(v * env * velocity * ins.volume));
    }
}

void render_drum(Buffer& out, int64_t start, Drum kind, float velocity, float tune, uint32_t seed) {
    Noise noise;
    noise.state ^= seed * 2246822519u + 7;
    Biquad f1, f2;
    double phase = 0;
    auto put = [&](int64_t i, double v) { add_at(out, start + i, static_cast<float>(v * velocity)); };
    switch (kind) {
        case Drum::Kick: {
            int64_t n = static_cast<int64_t>(0.42 * kRate);
            for (int64_t i = 0; i < n; ++i) {
                double t = static_cast<double>(i) / kRate;
                double hz = (48 + 110 * std::exp(-t / 0.028)) * tune;
                // The phase is accumulated because the pitch falls from 158 to 48 Hz, at tune 1.
                // Computing sin(2 pi hz t) from the changing hz would bend the pitch wrongly.
                phase += hz / kRate;
                // The exponential is still at about 7% when the 0.42 s end, so the last 400
                // samples fade to zero to avoid a click.
                double amp = std::exp(-t / 0.16) * std::min(1.0, (n - i) / 400.0);
                double click = i < 60 ? noise.next() * 0.35 * (1.0 - i / 60.0) : 0.0;
                put(i, 0.95 * amp * std::sin(2 * kPi * phase) + click);
            }
            break;
        }
        case Drum::Snare: {
            int64_t n = static_cast<int64_t>(0.28 * kRate);
            f1.highpass(1400 * tune, 0.7);
            for (int64_t i = 0; i < n; ++i) {
                double t = static_cast<double>(i) / kRate;
                double body = (std::sin(2 * kPi * 185 * tune * t) + 0.5 * std::sin(2 * kPi * 330 * tune * t)) *
                              std::exp(-t / 0.045);
                // The noise decays about half as fast as the two tones, so the hit begins with
                // pitch and ends in hiss.
                double rattle = f1.run(noise.next()) * std::exp(-t / 0.085);
                put(i, (0.4 * body + 0.75 * rattle) * std::min(1.0, (n - i) / 200.0));
            }
            break;
        }
        case Drum::ClosedHat:
        case Drum::OpenHat: {
            // Both hats share one sound and differ in decay and length. Hits are simply added, so
            // a closed hat does not cut off an open one still ringing. The tune argument has no
            // effect on them.
            double tc = kind == Drum::ClosedHat ? 0.022 : 0.16;
            int64_t n = static_cast<int64_t>((kind == Drum::ClosedHat ? 0.09 : 0.45) * kRate);
            f1.highpass(6500, 0.8);
            f2.bandpass(9000, 1.2);
            for (int64_t i = 0; i < n; ++i) {
                double t = static_cast<double>(i) / kRate;
                double x = noise.next();
                // Both filters get the same noise sample and both run on each pass, as their state
                // depends on the whole input.
                double v = 0.6 * f1.run(static_cast<float>(x)) + 0.4 * f2.run(static_cast<float>(x));
                put(i, 0.5 * v * std::exp(-t / tc) * std::min(1.0, (n - i) / 100.0));
            }
            break;
        }
        case Drum::Clap: {
            int64_t n = static_cast<int64_t>(0.3 * kRate);
            f1.bandpass(1250 * tune, 1.1);
            for (int64_t i = 0; i < n; ++i) {
                double t = static_cast<double>(i) / kRate;
                // three quick hand hits, then the room
                double e = 0;
                for (double at : {0.0, 0.011, 0.022})
                    if (t >= at) e = std::max(e, std::exp(-(t - at) / 0.006));
                // Before 22 ms this term holds at 0.6, so the dips between the hand hits go no
                // lower than that; afterwards it becomes the decaying tail.
                e = std::max(e, 0.6 * std::exp(-std::max(0.0, t - 0.022) / 0.07));
                put(i, 1.3 * f1.run(noise.next()) * e * std::min(1.0, (n - i) / 150.0));
            }
            break;
        }
        case Drum::Crash: {
            int64_t n = static_cast<int64_t>(1.6 * kRate);
            f1.highpass(3500, 0.6);
            for (int64_t i = 0; i < n; ++i) {
                double t = static_cast<double>(i) / kRate;
                // The crash starts with a 40-sample ramp. At 1.6 s it outlasts the step it is
                // placed on by far and may wrap round the loop.
                double amp = std::exp(-t / 0.5) * std::min(1.0, i / 40.0) * std::min(1.0, (n - i) / 2000.0);
                put(i, 0.45 * f1.run(noise.next()) * amp);
            }
            break;
        }
        case Drum::Tom: {
            int64_t n = static_cast<int64_t>(0.35 * kRate);
            for (int64_t i = 0; i < n; ++i) {
                double t = static_cast<double>(i) / kRate;
                // Falls from 155 to 95 Hz, times tune. The pattern letter t gives 0.8 of that, 124
                // to 76 Hz, and u gives 1.3.
                double hz = (95 + 60 * std::exp(-t / 0.05)) * tune;
                phase += hz / kRate;
                double amp = std::exp(-t / 0.14) * std::min(1.0, (n - i) / 300.0);
                put(i, 0.7 * amp * std::sin(2 * kPi * phase) + 0.05 * noise.next() * std::exp(-t / 0.01));
            }
            break;
        }
        case Drum::Rim: {
            int64_t n = static_cast<int64_t>(0.05 * kRate);
            f1.bandpass(1800, 3);
            for (int64_t i = 0; i < n; ++i) {
                double t = static_cast<double>(i) / kRate;
                // After 0.05 s the exponential is down to about 0.2%, so no closing fade is
                // applied.
                put(i, (0.5 * std::sin(2 * kPi * 820 * t) + 0.9 * f1.run(noise.next())) * std::exp(-t / 0.008));
            }
            break;
        }
    }
}

void add_echo(Buffer& buf, double delay_s, float feedback, float mix, bool loop) {
    const int64_t n = static_cast<int64_t>(buf.size());
    const int64_t d = static_cast<int64_t>(delay_s * kRate);
    // A delay that rounds to nothing or is as long as the buffer leaves the sound dry.
    if (d <= 0 || d >= n) return;
    Buffer echo(buf.size(), 0.0f);
    // Around a loop the echo of the end lands on the start; two laps settle it.
    int64_t laps = loop ? 2 : 1;
    Biquad damp;
    damp.lowpass(3500, 0.7);
    for (int64_t k = 0; k < laps * n; ++k) {
        int64_t i = k % n, j = i - d;
        if (j < 0) {
            if (!loop) continue;
            j += n;
        }
        // In the first lap the wrapped positions still read zeros from echo; the second lap
        // overwrites them with the repeats of the ending. buf stays dry until the loops are done,
        // so both laps read the same input. The filter sits inside the feedback path and dulls the
        // sound further with each repeat; feedback must stay below 1 or the repeats would grow.
        echo[i] = damp.run(buf[j] + feedback * echo[j]);
    }
    for (int64_t i = 0; i < n; ++i) buf[i] += mix * echo[i];
}

void mix_into(Buffer& dst, const Buffer& src, float gain) {
    // Grows dst to fit and never shrinks it, so sources of different lengths can be mixed in any
    // order.
    if (dst.size() < src.size()) dst.resize(src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[i] += gain * src[i];
}

void master(Buffer& buf, float peak, float drive) {
    float top = 0;
    for (float v : buf) top = std::max(top, std::fabs(v));
    // A silent buffer is left as it is; dividing by its peak would be a division by zero.
    if (top <= 0) return;
    const double norm = std::tanh(drive);
    // The highest peak lands exactly on peak, while quieter samples are lifted. With peak 0.84 and
    // drive 1.6, a sample at half the top comes out at about 0.61, not 0.42.
    for (float& v : buf) v = static_cast<float>(peak * std::tanh(drive * v / top) / norm);
}

double loud_part_db(const Buffer& buf) {
    const size_t w = kRate / 10;
    auto window_db = [&](size_t from, size_t count) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i) sum += double(buf[i]) * buf[i];
        // The tiny constant gives digital silence a level of -200 dB in place of the logarithm of
        // zero.
        return 10 * std::log10(sum / std::max<size_t>(1, count) + 1e-20);
    };
    if (buf.size() < w) return window_db(0, buf.size());
    std::vector<double> levels;
    // Windows do not overlap, and a remainder shorter than a tenth of a second is left out.
    for (size_t at = 0; at + w <= buf.size(); at += w) levels.push_back(window_db(at, w));
    const double top = *std::max_element(levels.begin(), levels.end());
    double power = 0;
    int n = 0;
    for (double l : levels)
        if (l >= top - 10) power += std::pow(10.0, l / 10), ++n;
    return 10 * std::log10(power / n);
}

void set_loudness(Buffer& buf, double target_db) {
    float top = 0;
    for (float v : buf) top = std::max(top, std::fabs(v));
    if (top <= 0) return;
    double gain = std::pow(10.0, (target_db - loud_part_db(buf)) / 20);
    // The peak limit wins over the target. A buffer at -19 dB with peak 0.84, aimed at -13, would
    // need a gain of 2.0 but gets 0.97 / 0.84 = 1.15 and ends near -17.8 dB.
    gain = std::min(gain, 0.97 / top);
    for (float& v : buf) v = static_cast<float>(v * gain);
}

void fade_edges(Buffer& buf, double in_s, double out_s) {
    const size_t n = buf.size();
    size_t in = std::min(n, static_cast<size_t>(in_s * kRate)), out = std::min(n, static_cast<size_t>(out_s * kRate));
    // The first sample becomes 0, and so does the last in the loop below. With a zero fade time
    // the loop does not run, so nothing is divided by zero.
    for (size_t i = 0; i < in; ++i) buf[i] *= static_cast<float>(i) / in;
    for (size_t i = 0; i < out; ++i) buf[n - 1 - i] *= static_cast<float>(i) / out;
}

int parse_note(const std::string& token) {
    if (token.size() < 2) return -1;
    // Semitones above C, listed from the letter a. The octave number changes at C, so b4 is higher
    // than c4.
    static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(token[0])));
    if (letter < 'a' || letter > 'g') return -1;
    int note = kBase[letter - 'a'];
    size_t i = 1;
    if (token[i] == '#') {
        ++note;
        ++i;
    } else if (token[i] == 'b' && i + 1 < token.size()) {
        // A b counts as a flat when it comes after the letter and more text follows: bb4 is 11 - 1
        // = 10, MIDI 70, while b4 is plain B.
        --note;
        ++i;
    }
    if (i >= token.size() || !std::isdigit(static_cast<unsigned char>(token[i]))) return -1;
    int octave = token[i] - '0';
    // Octave 4 starts at MIDI 60, so a4 is 60 + 9 = 69, the 440 Hz reference in render_note. Rests
    // and holds have already returned -1.
    return 12 * (octave + 1) + note;
}

bool parse_chord(const std::string& symbol, int& root, std::vector<int>& intervals) {
    // Borrows parse_note by adding octave 0 to the root name: F#m gives F#0, MIDI 18, and taking
    // off 12 leaves pitch class 6.
    int n = parse_note(symbol.substr(0, symbol.size() > 1 && (symbol[1] == '#' || symbol[1] == 'b') ? 2 : 1) + "0");
    if (n < 0) return false;
    root = n - 12;
    std::string q = symbol.substr(symbol.size() > 1 && (symbol[1] == '#' || symbol[1] == 'b') ? 2 : 1);
    if (q.empty())
        intervals = {0, 4, 7};
    else if (q == "m")
        intervals = {0, 3, 7};
    else if (q == "7")
        intervals = {0, 4, 7, 10};
    else if (q == "m7")
        intervals = {0, 3, 7, 10};
    else if (q == "maj7")
        intervals = {0, 4, 7, 11};
    else if (q == "sus4")
        intervals = {0, 5, 7};
    else if (q == "sus2")
        intervals = {0, 2, 7};
    else if (q == "dim")
        intervals = {0, 3, 6};
    else if (q == "5")
        intervals = {0, 7, 12};
    else if (q == "add9")
        intervals = {0, 4, 7, 14};
    else if (q == "6")
        intervals = {0, 4, 7, 9};
    else
        return false;
    // On an unknown quality root has already been set and intervals are untouched, so a caller
    // that fills in defaults first still gets a usable chord.
    return true;
}

namespace {

std::vector<std::string> tokens(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    std::istringstream in(text);
    std::string t;
    while (in >> t) {
        if (t == "|") continue;
        // "c5:4" is c5 held for four steps, ".:4" four steps of rest
        size_t colon = t.find(':');
        int count = 1;
        if (colon != std::string::npos) {
            // A missing or zero count after the colon is read as one step.
            count = std::max(1, std::atoi(t.c_str() + colon + 1));
            t.resize(colon);
        }
        out.push_back(t);
        // A held note leaves "-" on its further steps, a long rest plain dots, so a rest cannot be
        // mistaken for a hold.
        for (int i = 1; i < count; ++i) out.push_back(t == "." ? "." : "-");
    }
    return out;
}

// Chord-tone token ("1", "5", "3+", "8_") -> semitones above the chord root; false for holds and rests.
bool degree(const std::string& tok, const std::vector<int>& iv, int& semis) {
    if (tok.empty() || !std::isdigit(static_cast<unsigned char>(tok[0]))) return false;
    switch (tok[0]) {
        case '1':
            semis = 0;
            break;
        case '2':
            semis = 2;
            break;
        case '3':
            // Tones 3, 5 and 7 come from the chord itself, so 3 is 3 semitones on a minor chord, 4
            // on a major one and 5 on sus4.
            semis = iv.size() > 1 ? iv[1] : 4;
            break;
        case '4':
            semis = 5;
            break;
        case '5':
            semis = iv.size() > 2 ? iv[2] : 7;
            break;
        case '6':
            semis = 9;
            break;
        case '7':
            // The check against 12 keeps the ninth of add9, at 14, from being used as the seventh.
            semis = iv.size() > 3 && iv[3] < 12 ? iv[3] : 10;
            break;
        case '8':
            semis = 12;
            break;
        case '9':
            semis = 14;
            break;
        default:
            return false;
    }
    // Suffixes add up, one octave each: 3+ on a minor chord is 3 + 12 = 15.
    for (size_t i = 1; i < tok.size(); ++i) semis += tok[i] == '+' ? 12 : tok[i] == '_' ? -12 : 0;
    return true;
}

struct Timeline {
    double step_s;
    float swing;
    int64_t sample(int64_t step) const {
        // Counted from the start of the song, so rounding errors do not build up. Bars have an
        // even number of steps, which keeps a bar's odd steps odd throughout and leaves bar lines
        // unswung.
        double t = step * step_s + ((step & 1) ? swing * step_s : 0.0);
        return static_cast<int64_t>(std::llround(t * kRate));
    }
};

// Counts the holds after token i.
int held(const std::vector<std::string>& toks, size_t i, size_t limit) {
    int n = 1;
    while (i + n < limit && toks[(i + n) % toks.size()] == "-") ++n;
    return n;
}

Drum drum_for(char c, float& tune) {
    tune = 1.0f;
    // Upper and lower case pick the same drum; the caller turns case into strength. An unlisted
    // character sounds as a crash.
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'k':
            return Drum::Kick;
        case 's':
            return Drum::Snare;
        case 'c':
            return Drum::Clap;
        case 'r':
            return Drum::Rim;
        case 't':
            tune = 0.8f;
            return Drum::Tom;
        case 'u':
            tune = 1.3f;
            return Drum::Tom;
        case 'h':
            return Drum::ClosedHat;
        case 'o':
            return Drum::OpenHat;
        default:
            return Drum::Crash;
    }
}

}  // namespace

Buffer render_song(const Song& song) {
    // Bars are fixed at four beats: 4 steps a beat make 16 steps.
    const int spb = song.steps_per_beat * 4;
    int64_t total_steps = 0;
    for (int idx : song.order) total_steps += static_cast<int64_t>(song.sections[idx].bars) * spb;
    Timeline tl{60.0 / song.bpm / song.steps_per_beat, song.swing};
    // The length comes from the step count alone. Tails past it wrap in add_at, which is what
    // makes the loop seamless.
    const int64_t length = static_cast<int64_t>(std::llround(total_steps * tl.step_s * kRate));
    Buffer lead(length), counter(length), bass(length), arp(length), pad(length), drums(length);

    uint32_t seed = 1;
    int64_t base = 0;  // first step of the section
    for (int idx : song.order) {
        const Section& sec = song.sections[idx];
        const int64_t steps = static_cast<int64_t>(sec.bars) * spb;
        std::vector<std::string> chords = tokens(sec.chords);
        // Two chords a bar when the list has at least two symbols per bar, otherwise one. A
        // shorter list repeats.
        const int per_bar = static_cast<int>(chords.size()) >= 2 * sec.bars ? 2 : 1;
        auto chord_at = [&](int64_t s, int& root, std::vector<int>& iv) {
            // parse_chord's result is not checked; these defaults make an unreadable symbol fall
            // back to a major triad.
            root = 0;
            iv = {0, 4, 7};
            if (chords.empty()) return;
            // With two chords a bar, the second half of bar index 6 reads slot 6 times 2 + 1 = 13.
            int64_t slot = (s / spb) * per_bar + (per_bar == 2 && (s % spb) >= spb / 2 ? 1 : 0);
            parse_chord(chords[static_cast<size_t>(slot) % chords.size()], root, iv);
            // Adding 12 before the last remainder keeps a downward transposition from giving a
            // negative root.
            root = (root + song.transpose % 12 + 12) % 12;
        };
        auto len_of = [&](int64_t from, int steps_held, float gate) {
            // Taking the difference of two swung positions lets the length follow the swing: with
            // swing 0.3 an even step lasts 1.3 steps and an odd one 0.7.
            int64_t a = tl.sample(base + from), b = tl.sample(base + from + steps_held);
            return std::max<int64_t>(1, static_cast<int64_t>((b - a) * gate));
        };
        auto accent = [&](int64_t s) { return s % song.steps_per_beat == 0 ? 1.0f : 0.82f; };

        // written-out voices
        auto play_line = [&](const char* text, Buffer& out, const Instrument& ins) {
            std::vector<std::string> toks = tokens(text);
            if (toks.empty()) return;
            for (int64_t s = 0; s < steps; ++s) {
                const std::string& tok = toks[static_cast<size_t>(s) % toks.size()];
                int note = parse_note(tok);
                if (note < 0) continue;
                // Must come after the test above, or a rest of -1 would be raised into a playable
                // pitch.
                note += song.transpose;
                int n = held(toks, static_cast<size_t>(s), static_cast<size_t>(steps - s) + s);
                // The gate leaves a gap before the next note, wider after single steps, so
                // repeated notes are heard apart.
                render_note(out, tl.sample(base + s), len_of(s, n, n > 1 ? 0.97f : 0.8f), note, accent(s), ins, {},
                            ++seed);
            }
        };
        play_line(sec.melody, lead, song.lead);
        play_line(sec.counter, counter, song.counter);

        // chord-driven voices
        auto play_chord_line = [&](const char* text, Buffer& out, const Instrument& ins, int octave, bool wrap_low) {
            std::vector<std::string> toks = tokens(text);
            if (toks.empty()) return;
            for (int64_t s = 0; s < steps; ++s) {
                // Unlike the melody, this pattern restarts at each bar. Holds stop at the bar line
                // as well, because the chord may change there.
                const std::string& tok = toks[static_cast<size_t>(s % spb) % toks.size()];
                int root, semis;
                std::vector<int> iv;
                chord_at(s, root, iv);
                if (!degree(tok, iv, semis)) continue;
                int n = 1;
                while (s + n < steps && (s + n) % spb != 0 &&
                       toks[static_cast<size_t>((s + n) % spb) % toks.size()] == "-")
                    ++n;
                int midi = 12 * (octave + 1) + root + semis;
                // Roots from G to B drop an octave, so neighbouring chords stay close: at octave 2
                // the roots lie between MIDI 31 and 42.
                if (wrap_low && root > 6) midi -= 12;
                std::vector<int> extra;
                for (size_t k = 1; k < iv.size(); ++k) extra.push_back(iv[k]);
                render_note(out, tl.sample(base + s), len_of(s, n, n > 1 ? 0.95f : 0.75f), midi, accent(s), ins, extra,
                            ++seed);
            }
        };
        play_chord_line(sec.bass, bass, song.bass, song.bass_octave, true);
        play_chord_line(sec.arp, arp, song.arp, song.arp_octave, true);

        // held chords
        {
            std::vector<std::string> toks = tokens(sec.pad);
            for (int64_t s = 0; !toks.empty() && s < steps; ++s) {
                // The pad strikes whole chords, so 1 is the one token it answers to, and the chord
                // is looked up at that step and kept for the whole hold.
                if (toks[static_cast<size_t>(s % spb) % toks.size()] != "1") continue;
                int n = 1;
                while (s + n < steps && (s + n) % spb != 0 &&
                       toks[static_cast<size_t>((s + n) % spb) % toks.size()] == "-")
                    ++n;
                int root;
                std::vector<int> iv;
                chord_at(s, root, iv);
                int low = 12 * (song.pad_octave + 1) + root;
                if (root > 6) low -= 12;
                for (int semis : iv)
                    render_note(pad, tl.sample(base + s), len_of(s, n, 0.98f), low + semis, 1.0f, song.pad, {}, ++seed);
            }
        }

        // drums
        for (int bar = 0; bar < sec.bars; ++bar) {
            bool last = bar == sec.bars - 1;
            const char* lines[3] = {sec.drums.kick, sec.drums.snare, sec.drums.hats};
            const char* fills[3] = {sec.fill.kick, sec.fill.snare, sec.fill.hats};
            for (int l = 0; l < 3; ++l) {
                // In a section's last bar a null fill line falls back to the kit, while an empty
                // one silences that drum line.
                const char* line = last && fills[l] ? fills[l] : lines[l];
                if (!line || !*line) continue;
                size_t len = std::char_traits<char>::length(line);
                for (int s = 0; s < spb; ++s) {
                    char c = line[static_cast<size_t>(s) % len];
                    if (c == '.' || c == ' ') continue;
                    float tune;
                    Drum d = drum_for(c, tune);
                    float vel = std::isupper(static_cast<unsigned char>(c)) ? 1.0f : 0.68f;
                    int64_t step = base + static_cast<int64_t>(bar) * spb + s;
                    render_drum(drums, tl.sample(step), d, vel, tune, ++seed);
                }
            }
        }
        if (sec.crash_start) render_drum(drums, tl.sample(base), Drum::Crash, 0.9f, 1.0f, ++seed);
        base += steps;
    }

    // Done before mixing so that the repeats follow the lead alone, and with loop set so they
    // carry over the seam.
    if (song.echo_s > 0) add_echo(lead, song.echo_s, 0.35f, 0.4f, true);
    Buffer mixed(length, 0.0f);
    mix_into(mixed, lead, song.lead_gain);
    mix_into(mixed, counter, song.counter_gain);
    mix_into(mixed, bass, song.bass_gain);
    mix_into(mixed, arp, song.arp_gain);
    mix_into(mixed, pad, song.pad_gain);
    mix_into(mixed, drums, song.drum_gain);
    master(mixed, 0.84f, 1.6f);
    return mixed;
}

}  // namespace synth
