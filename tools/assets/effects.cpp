// The five sound effects: the menu's door and engine, and the finish cues
// (jingle, cheering crowd, electro sting). Each is synthesised from scratch and
// starts and ends in silence, so a restart never clicks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "asset_job.h"
#include "mp3_writer.h"
#include "synth.h"

namespace {

using namespace synth;

int64_t at(double seconds) {
    return static_cast<int64_t>(seconds * kRate);
}

Buffer door_shut() {
    Buffer out(at(0.7), 0.0f);
    Noise noise;
    Biquad thud_lp, click_bp, body_bp;
    thud_lp.lowpass(380, 0.8);
    click_bp.bandpass(3200, 2.5);
    body_bp.bandpass(140, 4);
    double phase = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(out.size()); ++i) {
        double t = static_cast<double>(i) / kRate;
        float n = noise.next();
        double v = 0;
        // the door slab hitting the seal: a falling low sine and a dull puff
        double td = t - 0.012;
        if (td >= 0) {
            phase += (46 + 50 * std::exp(-td / 0.03)) / kRate;
            v += 0.9 * std::sin(2 * kPi * phase) * std::exp(-td / 0.11) * std::min(1.0, td / 0.002);
            v += 1.4 * thud_lp.run(n) * std::exp(-td / 0.05);
            v += 1.2 * body_bp.run(n) * std::exp(-td / 0.09);
        }
        // the latch: two sharp metal clicks with a short ring
        for (double c : {0.004, 0.031}) {
            double tc = t - c;
            if (tc < 0) continue;
            double ring = std::sin(2 * kPi * 2450 * tc) + 0.6 * std::sin(2 * kPi * 3710 * tc);
            v += (c < 0.01 ? 0.5 : 0.35) *
                 (ring * std::exp(-tc / 0.018) + 2.5 * click_bp.run(n) * std::exp(-tc / 0.003));
        }
        out[i] = static_cast<float>(v);
    }
    fade_edges(out, 0.001, 0.08);
    master(out, 0.85f, 1.2f);
    return out;
}

// Piecewise-linear curve through (time, value) points.
double curve(const std::vector<std::pair<double, double>>& pts, double t) {
    if (t <= pts.front().first) return pts.front().second;
    for (size_t i = 1; i < pts.size(); ++i)
        if (t <= pts[i].first) {
            double a = (t - pts[i - 1].first) / (pts[i].first - pts[i - 1].first);
            // eased, so the revs swing rather than ramp
            a = a * a * (3 - 2 * a);
            return pts[i - 1].second + a * (pts[i].second - pts[i - 1].second);
        }
    return pts.back().second;
}

Buffer engine_start() {
    Buffer out(at(2.2), 0.0f);
    Noise noise;
    Biquad starter_lp, engine_lp, exhaust_bp;
    starter_lp.lowpass(1400, 1.0);
    exhaust_bp.bandpass(700, 0.9);
    const double catch_s = 0.78;
    const std::vector<std::pair<double, double>> rpm = {{catch_s, 350}, {0.95, 1900}, {1.25, 1050}, {1.35, 1100},
                                                        {1.7, 5200},    {1.85, 4800}, {2.2, 1900}};
    double starter_phase = 0, fire_phase = 0, cycle_gain = 1;
    for (int64_t i = 0; i < static_cast<int64_t>(out.size()); ++i) {
        double t = static_cast<double>(i) / kRate;
        float n = noise.next();
        double v = 0;
        if (t < catch_s + 0.05) {
            // starter motor: a geared whine that labours at each compression stroke
            double comp = 0.55 + 0.45 * std::fabs(std::sin(2 * kPi * 5.5 * t));
            double hz = (105 + 20 * t) * (0.92 + 0.08 * comp);
            starter_phase += hz / kRate;
            starter_phase -= std::floor(starter_phase);
            double saw = 2 * starter_phase - 1;
            double s = starter_lp.run(static_cast<float>(saw + 0.3 * n)) * comp;
            double gate = std::min(1.0, t / 0.02) * std::clamp((catch_s + 0.05 - t) / 0.05, 0.0, 1.0);
            v += 0.55 * s * gate;
        }
        if (t >= catch_s) {
            double r = curve(rpm, t);
            double fire_hz = r / 60.0 * 2.0;  // four cylinders, four strokes
            fire_phase += fire_hz / kRate;
            if (fire_phase >= 1) {
                fire_phase -= 1;
                cycle_gain = 0.8 + 0.4 * (0.5 + 0.5 * noise.next());
            }
            double throttle = std::clamp((r - 900) / 3000.0, 0.0, 1.0);
            engine_lp.lowpass(250 + 0.35 * r, 1.3);
            double pulse = std::exp(-fire_phase * 7.0) * cycle_gain;
            double body = engine_lp.run(static_cast<float>(pulse - 0.14));
            double exhaust = exhaust_bp.run(static_cast<float>(n * pulse));
            double level = std::min(1.0, (t - catch_s) / 0.03) * (0.6 + 0.4 * throttle);
            v += level * (2.2 * body + 0.9 * exhaust);
        }
        out[i] = static_cast<float>(v);
    }
    fade_edges(out, 0.005, 0.3);
    master(out, 0.85f, 1.5f);
    return out;
}

Buffer good_result() {
    Buffer out(at(1.5), 0.0f);
    Instrument lead;
    lead.wave = Wave::Square;
    lead.pulse = 0.25f;
    lead.attack = 0.003f;
    lead.decay = 0.15f;
    lead.sustain = 0.55f;
    lead.release = 0.12f;
    lead.volume = 0.35f;
    lead.vibrato_cents = 18;
    lead.vibrato_delay = 0.12f;
    Instrument bell = lead;
    bell.wave = Wave::Triangle;
    bell.decay = 0.35f;
    bell.sustain = 0.0f;
    bell.release = 0.3f;
    bell.volume = 0.4f;
    bell.vibrato_cents = 0;
    // rising C major run landing on a held chord, with a sparkle on top
    const int run[] = {72, 76, 79, 84};
    for (int k = 0; k < 4; ++k) render_note(out, at(0.01 + 0.075 * k), at(0.07), run[k], 0.8f + 0.05f * k, lead);
    render_note(out, at(0.31), at(0.75), 88, 1.0f, lead);
    for (int n : {60, 64, 67, 72}) render_note(out, at(0.31), at(0.8), n, 0.6f, bell);
    const int sparkle[] = {96, 91, 88, 96, 100};
    for (int k = 0; k < 5; ++k) render_note(out, at(0.38 + 0.06 * k), at(0.05), sparkle[k], 0.35f, bell);
    render_drum(out, at(0.31), Drum::Crash, 0.35f);
    add_echo(out, 0.11, 0.3f, 0.3f, false);
    fade_edges(out, 0.002, 0.2);
    master(out, 0.85f, 1.3f);
    return out;
}

Buffer crowd_cheering() {
    const double length_s = 7.0;
    Buffer out(at(length_s), 0.0f);
    Noise noise;
    noise.state = 99991;
    auto rnd = [&](double lo, double hi) { return lo + (hi - lo) * (0.5 + 0.5 * noise.next()); };

    // the roar: formant-coloured noise whose level drifts slowly
    {
        Biquad f1, f2, f3, drift;
        f1.bandpass(450, 1.2);
        f2.bandpass(1100, 1.5);
        f3.bandpass(2400, 2.0);
        drift.lowpass(3, 0.7);
        for (int64_t i = 0; i < static_cast<int64_t>(out.size()); ++i) {
            double t = static_cast<double>(i) / kRate;
            float n = noise.next();
            double swell = std::min(1.0, t / 0.5) * (1.0 - 0.35 * std::clamp((t - 2.5) / 3.0, 0.0, 1.0));
            double wobble = 1.0 + 6.0 * drift.run(noise.next());
            out[i] += static_cast<float>(swell * wobble * (0.9 * f1.run(n) + 0.7 * f2.run(n) + 0.3 * f3.run(n)));
        }
    }
    // single shouts ("hey", "woo") standing out of the roar
    for (int k = 0; k < 46; ++k) {
        double start = rnd(0.05, 5.6), dur = rnd(0.35, 1.1), hz = rnd(170, 430), rise = rnd(0.1, 0.45);
        Biquad fa, fb;
        fa.bandpass(rnd(550, 850), 3);
        fb.bandpass(rnd(1100, 1900), 4);
        double phase = 0, gain = rnd(0.15, 0.4);
        int64_t s0 = at(start), n = at(dur);
        for (int64_t i = 0; i < n && s0 + i < static_cast<int64_t>(out.size()); ++i) {
            double u = static_cast<double>(i) / n;
            double pitch = hz * (1.0 + rise * std::sin(kPi * std::min(1.0, u * 1.4)) - 0.15 * u);
            phase += pitch / kRate;
            phase -= std::floor(phase);
            double saw = 2 * phase - 1 + 0.3 * noise.next();
            double env = std::sin(kPi * u);
            double v = 1.6 * fa.run(static_cast<float>(saw)) + 1.1 * fb.run(static_cast<float>(saw));
            out[s0 + i] += static_cast<float>(gain * env * env * v);
        }
    }
    // clapping hands, each clapper at their own pace
    for (int c = 0; c < 22; ++c) {
        double rate = rnd(2.6, 4.2), t = rnd(0.6, 1.3), stop = rnd(4.8, 6.6), gain = rnd(0.3, 0.7);
        Biquad bp;
        bp.bandpass(rnd(900, 2200), 1.4);
        while (t < stop) {
            int64_t s0 = at(t);
            for (int64_t i = 0; i < at(0.03) && s0 + i < static_cast<int64_t>(out.size()); ++i)
                out[s0 + i] += static_cast<float>(gain * 2.5 * bp.run(noise.next()) * std::exp(-i / (0.006 * kRate)));
            t += 1.0 / rate + rnd(-0.02, 0.02);
        }
    }
    // whistles: two wolf whistles and a long shrill one
    auto whistle = [&](double start, const std::vector<std::pair<double, double>>& glide, double gain) {
        double phase = 0, dur = glide.back().first;
        int64_t s0 = at(start);
        for (int64_t i = 0; i < at(dur) && s0 + i < static_cast<int64_t>(out.size()); ++i) {
            double t = static_cast<double>(i) / kRate;
            double hz = curve(glide, t) * (1.0 + 0.006 * std::sin(2 * kPi * 6 * t));
            phase += hz / kRate;
            double env = std::min(1.0, t / 0.02) * std::min(1.0, (dur - t) / 0.04);
            out[s0 + i] += static_cast<float>(gain * env * (std::sin(2 * kPi * phase) + 0.08 * noise.next()));
        }
    };
    whistle(1.0, {{0, 1700}, {0.22, 2900}, {0.3, 2950}}, 0.32);
    whistle(1.45, {{0, 2000}, {0.2, 3200}, {0.55, 1500}}, 0.32);
    whistle(2.9, {{0, 2600}, {0.1, 3000}, {0.9, 2950}, {1.0, 2500}}, 0.22);
    whistle(4.3, {{0, 1800}, {0.2, 2800}, {0.28, 2850}}, 0.25);
    whistle(4.7, {{0, 2100}, {0.2, 3100}, {0.5, 1600}}, 0.25);

    fade_edges(out, 0.15, 1.4);
    master(out, 0.8f, 1.6f);
    return out;
}

Buffer electro_sting() {
    const double bpm = 132, beat = 60.0 / bpm, step = beat / 4;
    const double hit = 1.2;  // the drop, after the riser
    Buffer out(at(4.6), 0.0f);
    Noise noise;
    noise.state = 4242;
    // riser: a noise sweep and a climbing saw
    {
        Biquad bp;
        double phase = 0;
        for (int64_t i = 0; i < at(hit); ++i) {
            double t = static_cast<double>(i) / kRate, u = t / hit;
            if ((i & 31) == 0) bp.bandpass(300 * std::pow(20.0, u), 2.5);
            phase += 110 * std::pow(4.0, u) / kRate;
            phase -= std::floor(phase);
            double v = 1.2 * bp.run(noise.next()) + 0.18 * (2 * phase - 1);
            out[i] += static_cast<float>(v * u * u * 0.8);
        }
    }
    Instrument stab;
    stab.wave = Wave::SuperSaw;
    stab.attack = 0.002f;
    stab.decay = 0.25f;
    stab.sustain = 0.45f;
    stab.release = 0.25f;
    stab.cutoff = 1800;
    stab.filter_env = 4000;
    stab.volume = 0.22f;
    Instrument pluck = stab;
    pluck.wave = Wave::Square;
    pluck.pulse = 0.3f;
    pluck.decay = 0.08f;
    pluck.sustain = 0.2f;
    pluck.release = 0.06f;
    pluck.cutoff = 1500;
    pluck.filter_env = 3500;
    pluck.volume = 0.28f;
    Instrument sub;
    sub.wave = Wave::Sine;
    sub.attack = 0.003f;
    sub.decay = 0.3f;
    sub.sustain = 0.6f;
    sub.release = 0.1f;
    sub.volume = 0.7f;

    // two bars of A minor - F - G - A in sixteenth arpeggios over four-on-the-floor
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {57, 61, 64}};
    const int shape[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int c = 0; c < 4; ++c) {
        double t0 = hit + c * 2 * beat;
        for (int n : chords[c]) render_note(out, at(t0), at(beat * 0.9), n, 0.9f, stab);
        render_note(out, at(t0), at(2 * beat * 0.9), chords[c][0] - 24, 1.0f, sub);
        for (int s = 0; s < 8; ++s)
            render_note(out, at(t0 + s * step), at(step * 0.7), chords[c][shape[s]] + 12, s % 2 ? 0.7f : 1.0f, pluck);
        for (int b = 0; b < 2; ++b) {
            render_drum(out, at(t0 + b * beat), Drum::Kick, 1.0f);
            render_drum(out, at(t0 + b * beat + beat / 2), Drum::OpenHat, 0.5f);
        }
        render_drum(out, at(t0 + beat), Drum::Clap, 0.9f);
    }
    render_drum(out, at(hit), Drum::Crash, 1.0f);
    // the final chord: A major, held and echoed
    double end = hit + 8 * beat;
    render_drum(out, at(end), Drum::Kick, 1.0f);
    render_drum(out, at(end), Drum::Crash, 1.0f);
    stab.release = 0.8f;
    for (int n : {57, 61, 64, 69}) render_note(out, at(end), at(0.9), n, 1.0f, stab);
    render_note(out, at(end), at(1.0), 33, 1.0f, sub);
    add_echo(out, step * 3, 0.35f, 0.35f, false);
    fade_edges(out, 0.01, 0.6);
    master(out, 0.85f, 1.8f);
    return out;
}

// The finish cues are set against the race music: songs are made at -13 dB
// and play at the default music volume 0.3 (-10.5 dB), so the race music is
// heard at about -23.5 dB. The finish cues play the jingle at 0.6, the
// cheering at 0.8 and the sting at 1.0; each file's loudness is chosen so the
// cue comes out 2.5 to 3 dB above the music: clearly on top, never a jump.
constexpr double kRaceMusicHeardDb = -13.0 - 10.46;
constexpr double kNoTarget = 1;

bool make_effects(const AssetContext& ctx) {
    struct Item {
        const char* file;
        Buffer (*make)();
        double loudness_db;  // kNoTarget: left as mastered (the menu's own sounds)
    };
    const Item items[] = {
        {"sounds/car-door-shut.mp3", door_shut, kNoTarget},
        {"sounds/car-engine.mp3", engine_start, kNoTarget},
        {"sounds/good-result.mp3", good_result, kRaceMusicHeardDb + 2.5 + 4.44},
        {"sounds/crowd-cheering.mp3", crowd_cheering, kRaceMusicHeardDb + 2.5 + 1.94},
        {"sounds/exhilarating-electro.mp3", electro_sting, kRaceMusicHeardDb + 3.0},
    };
    if (!ensure_dir(ctx.game_dir + "/sounds")) return false;
    bool ok = true;
    for (const Item& item : items) {
        Buffer pcm = item.make();
        if (item.loudness_db != kNoTarget) set_loudness(pcm, item.loudness_db);
        ok = write_mp3(ctx.game_dir + "/" + item.file, pcm, kRate, 64) && ok;
    }
    return ok;
}

}  // namespace

DUSTLAP_ASSET_JOB("effects", 11, make_effects);
