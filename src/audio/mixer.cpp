// The software mixer: two synthesised cars, a beep voice, one looping music
// track and eight one-shot effects, summed into one mono 16-bit stream.
// Runs on SDL's audio thread; everything it touches lives in the engine, so it
// never allocates, locks or blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/audio_engine.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// One subtraction suffices for every sane step; the fmod only catches a step
// larger than a whole turn (absurd inputs), so the phase can never run away.
inline double wrap_phase(double p) {
    if (p > kTwoPi) {
        p -= kTwoPi;
        if (p > kTwoPi) p = std::fmod(p, kTwoPi);
    }
    return p;
}

// The bump is low-passed noise (about 0.09 of full scale before this gain), so
// a full-strength hit comes out about as loud as the race music over its
// first 50 ms; at a twelfth of this it was lost under the engines.
constexpr double kBumpGain = 80000.0;

// The engine, skid and rumble voices against the music: at the first gains
// (9500, 2100 / 1400 and 7000) two cars in a race came out 11 dB under the
// race music, recorded through a sound server; lifted so, they sit 2 dB under
// it (flat out about level with it), heard over the music without drowning
// it, and the sum stays clear of clipping. The bump has a balance of its own
// (above).
constexpr double kCarVoiceLift = 3.7;

// Per-buffer settings of one car, worked out before the sample loop.
struct CarMix {
    double freq;
    double engine_gain, skid_gain, rumble_gain;
    double noise_coeff, white_share;
    double volume;
};

CarMix car_settings(const CarSoundInput& in, bool sounds_on) {
    CarMix m;
    double l = std::fabs(static_cast<double>(in.drive));
    if (!std::isfinite(l)) l = 0;
    m.freq = 45.0 + 120.0 * l;
    if (sounds_on) {
        m.engine_gain = (0.25 * l + 0.1) * 9500.0 * kCarVoiceLift;
        m.skid_gain = (in.drifting ? (in.accelerating ? 2100.0 * l : 1400.0 * l) : 0.0) * kCarVoiceLift;
        m.rumble_gain = (0.75 * l + 0.25) * in.rumble * 7000.0 * kCarVoiceLift;
    } else {
        m.engine_gain = m.skid_gain = m.rumble_gain = 0;
    }
    if (in.accelerating) {
        m.noise_coeff = 0.4;
        m.white_share = 0.3;
    } else {
        m.noise_coeff = 0.1;
        m.white_share = 0.1;
    }
    m.volume = in.volume;
    return m;
}

inline double car_sample(CarVoice& v, const CarMix& m, double rate) {
    v.rng = v.rng * 1664525u + 1013904223u;
    double n = static_cast<double>(static_cast<int32_t>(v.rng)) * (1.0 / 2147483648.0);

    // Two sawtooths an octave apart through a one-pole low-pass.
    v.tone += static_cast<float>((0.55 * (v.phase_a / kPi - 1.0) + 0.45 * (v.phase_b / kPi - 1.0) - v.tone) * 0.18);

    v.noise_lp += static_cast<float>((n - v.noise_lp) * m.noise_coeff);
    double skid = ((1.0 - m.white_share) * v.noise_lp + m.white_share * n) * m.skid_gain;

    double bump = 0;
    if (v.bump_level > 0.001f) {
        v.bump_lp += static_cast<float>((n - v.bump_lp) * 0.05);
        bump = static_cast<double>(v.bump_level) * v.bump_lp * kBumpGain;
        v.bump_level *= 0.9988f;
    }

    double rumble = 0;
    if (m.rumble_gain > 1.0) {
        v.rumble_lp += static_cast<float>((n - v.rumble_lp) * 0.04);
        rumble = std::fmax(0.0, 0.6 * std::sin(v.rumble_phase) + 0.4) * v.rumble_lp * m.rumble_gain;
    }

    double out = (m.engine_gain * v.tone + skid + bump + rumble) * m.volume;

    double step = (1.0 + 0.03 * std::sin(v.lfo_phase)) * m.freq * kTwoPi / rate;
    v.phase_a = wrap_phase(v.phase_a + step);
    v.phase_b = wrap_phase(v.phase_b + step / 2.0);
    v.lfo_phase = wrap_phase(v.lfo_phase + kTwoPi * 1.7 / rate);
    v.rumble_phase = wrap_phase(v.rumble_phase + kTwoPi * 32.0 / rate);
    return out;
}

// Truncates towards zero and clips; a NaN from nonsense input becomes silence
// instead of undefined behaviour in the conversion.
inline int16_t to_sample(double s) {
    if (!(s == s)) return 0;
    if (s >= 32767.0) return 32767;
    if (s <= -32768.0) return -32768;
    return static_cast<int16_t>(s);
}

int32_t beep_length_for(float duration_s, double rate) {
    double len = static_cast<double>(duration_s) * rate;
    if (!(len >= 1.0)) return 1;
    if (len >= 2147483647.0) return 2147483647;
    return static_cast<int32_t>(len);
}

}  // namespace

void mix(AudioEngine& e, uint8_t* buffer, int bytes) {
    if (!buffer || bytes <= 0) return;
    const int samples = bytes / 2;
    if (bytes & 1) buffer[bytes - 1] = 0;
    const double rate = e.rate > 0 ? e.rate : 22050.0;

    const bool sounds_on = e.in_race && e.effects_on;
    CarMix car[2];
    for (int p = 0; p < 2; ++p) {
        car[p] = car_settings(e.car_in[p], sounds_on);
        int32_t bumps = e.car_in[p].bump_count.load(std::memory_order_acquire);
        if (bumps != e.voice[p].bump_seen) {
            e.voice[p].bump_seen = bumps;
            e.voice[p].bump_level = e.car_in[p].bump_volume;
        }
    }

    int32_t beeps = e.beep_count.load(std::memory_order_acquire);
    if (beeps != e.beep_seen) {
        e.beep_seen = beeps;
        e.beep_pos = 0;
        e.beep_phase = 0;
        e.beep_gain = e.beep_volume;
        e.beep_length = beep_length_for(e.beep_duration, rate);
        e.beep_step = e.beep_freq * kTwoPi / rate;
    }
    const int32_t attack = std::min(static_cast<int32_t>(0.005 * rate), e.beep_length / 4);
    const int32_t release = std::min(static_cast<int32_t>(0.02 * rate), e.beep_length / 4);

    const int16_t* fx_data[kEffectSlots];
    uint64_t fx_len[kEffectSlots];
    double fx_volume[kEffectSlots];
    for (int k = 0; k < kEffectSlots; ++k) {
        int32_t count = e.effect_count[k].load(std::memory_order_acquire);
        if (count != e.effect_seen[k]) {
            e.effect_seen[k] = count;
            e.effect_pos[k] = 0;
        }
        fx_data[k] = e.effects[k].data();
        fx_len[k] = e.effects[k].size();
        fx_volume[k] = e.effect_volume[k];
    }

    const double fade = e.music_fade;
    const double music_target = e.music_playing ? static_cast<double>(e.music_volume) : 0.0;
    const int16_t* music = e.music.data();
    const uint64_t music_len = e.music.size();
    double music_gain = e.music_gain;

    for (int i = 0; i < samples; ++i) {
        double car_out[2];
        for (int p = 0; p < 2; ++p) car_out[p] = car_sample(e.voice[p], car[p], rate);

        double beep = 0;
        if (e.beep_pos < e.beep_length) {
            double env = 1.0;
            if (e.beep_pos < attack) {
                env = static_cast<double>(e.beep_pos) / attack;
            } else if (e.beep_pos > e.beep_length - release) {
                env = static_cast<double>(e.beep_length - e.beep_pos) / release;
            }
            beep = std::sin(e.beep_phase) * env * e.beep_gain * 9000.0;
            e.beep_phase = wrap_phase(e.beep_phase + e.beep_step);
            e.beep_pos += 1;
        }

        double music_out = 0;
        // without a track (one still decoding) the fade waits for it
        if (music_len > 0) music_gain += (music_target - music_gain) * fade;
        if (music_len > 0 && music_gain > 0.0005) {
            if (e.music_pos >= music_len) e.music_pos = 0;
            music_out = music[e.music_pos] * music_gain;
            e.music_pos += 1;
        } else {
            // A track that faded out starts from its beginning next time.
            e.music_pos = 0;
        }

        double fx = 0;
        for (int k = 0; k < kEffectSlots; ++k) {
            if (e.effect_pos[k] < fx_len[k]) {
                fx += fx_data[k][e.effect_pos[k]] * fx_volume[k];
                e.effect_pos[k] += 1;
            }
        }

        double out = 0.5 * (car_out[0] + car_out[1]) + beep + music_out + fx;
        int16_t s = to_sample(out);
        uint16_t u = static_cast<uint16_t>(s);
        buffer[2 * i] = static_cast<uint8_t>(u & 0xff);
        buffer[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    e.music_gain = static_cast<float>(music_gain);
    e.samples_mixed.store(e.samples_mixed.load(std::memory_order_relaxed) + static_cast<uint64_t>(samples),
                          std::memory_order_relaxed);
}
