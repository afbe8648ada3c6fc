#include "app/net_game.h"

#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/clock.h"
#include "net/race_state_codec.h"
#include "race/physics_step.h"
#include "race/race_frame.h"
#include "sim/ai_recovery.h"

namespace {

// A drawn car glides from where it was to where a correction put it over
// about this long (the offset falls to a tenth in 2.3 times it).
constexpr double kGlideMs = 45;
// Corrections larger than this (cells) are shown as they are: a car that
// was far off is better seen where it is than sliding across the track.
constexpr double kLargestGlide = 6;
// The side more than this many steps ahead of the other, on average, holds
// back a step now and then: every half second, or every tenth of a second
// when far ahead (the start, where the joining side begins later).
constexpr double kAheadSteps = 1.5;
constexpr double kFarAheadSteps = 5;
constexpr uint32_t kHoldBackMs = 500;
constexpr uint32_t kFarHoldBackMs = 100;
constexpr uint32_t kAheadSamples = 8;

// CPU time of this thread, for the figures: what the re-runs cost.
double thread_cpu_ms() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

bool NetGame::start(const NetRequest& request, const NetConfig& cfg, std::string& why) {
    request_ = request;
    events_.clear();
    raced_ = false;
    end_text_.clear();
    outcome_ = RaceOutcome{};
    const bool ok =
        request.host ? net_host(link_, cfg, request.port) : net_join(link_, cfg, request.join_host, request.port);
    if (!ok) {
        why = link_.end_text;
        net_close(link_);
        phase_ = NetPhase::off;
        return false;
    }
    phase_ = NetPhase::waiting;
    return true;
}

std::vector<NetEvent>& NetGame::service() {
    events_.clear();
    net_service(link_, events_);
    return events_;
}

void NetGame::take(const NetEvent& e) {
    if (phase_ != NetPhase::racing) return;
    switch (e.kind) {
        case NetEventKind::inputs:
            take_inputs(e.message.inputs);
            break;
        case NetEventKind::state_hash:
            net_race_take_hash(race_, e.message.state_hash);
            break;
        case NetEventKind::host_state: {
            const HostState& h = e.message.host_state;
            std::string why;
            if (net_race_adopt(race_, h.step, h.blob, why)) {
                say("net: took the host's race state at step %" PRIu32, h.step);
                differ_logged_ = false;
            } else {
                std::fprintf(stderr, "net: could not take the host's race state at step %" PRIu32 ": %s\n", h.step,
                             why.c_str());
            }
            break;
        }
        default:
            break;
    }
}

void NetGame::take_inputs(const InputRun& run) {
    net_race_take_inputs(race_, run.first_step, run.controls);
    // How far ahead this side runs: the other side was `first + count`
    // steps in when it sent this, having heard this side's inputs up to
    // `ack`; half the difference of the two sides' leads is the offset, the
    // delays on the way cancelling out. A run cut at its limit does not
    // reach the other side's last step and says nothing of it.
    if (run.controls.empty() || run.controls.size() >= kMaxInputRun) return;
    const double theirs = static_cast<double>(run.first_step) + static_cast<double>(run.controls.size());
    const double d = (static_cast<double>(race_.now_step) - 2 * theirs + static_cast<double>(run.ack)) / 2;
    ahead_ = ahead_samples_ == 0 ? d : 0.9 * ahead_ + 0.1 * d;
    ++ahead_samples_;
}

void NetGame::begin(const RaceConfig& config, const RaceState& start, bool computer_drives) {
    start_net_race(race_, config, start, hosting() ? 0 : 1, !computer_drives);
    computer_drives_ = computer_drives;
    ai_ = AiRecovery{};
    outcome_ = RaceOutcome{};
    held_since_ = 0;
    last_race_ticks_ = 0;
    ahead_ = 0;
    ahead_samples_ = 0;
    slowed_at_ = 0;
    slowed_steps_ = 0;
    offset_[0] = offset_[1] = CarJump{};
    max_rerun_cpu_ms_ = 0;
    max_rerun_steps_ = 0;
    differ_logged_ = false;
    raced_ = true;
    phase_ = NetPhase::racing;
}

void NetGame::show_saved_ghost(const SavedGhost& saved) {
    use_saved_ghost(racer_of(race_.confirmed, race_.local).progress, saved);
}

Controls NetGame::computer_input() {
    const Racer& me = racer_of(race_.current, race_.local);
    const Racer& other = racer_of(race_.current, 1 - race_.local);
    // A car held at the start is not stuck.
    if (!race_.current.session.no_countdown && race_.now_step < kNetCountdownSteps) ai_ = AiRecovery{};
    return drive_ai_recovering(ai_, me.car, other.car, *race_.config.track, race_.current.sim_clock_ms,
                               me.progress.crossed_backwards != 0);
}

void NetGame::keep_with_peer(uint32_t& step_accumulator_ms, uint32_t now) {
    if (ahead_samples_ < kAheadSamples || ahead_ <= kAheadSteps || step_accumulator_ms < kStepMs) return;
    const uint32_t pause = ahead_ > kFarAheadSteps ? kFarHoldBackMs : kHoldBackMs;
    if (slowed_steps_ != 0 && now - slowed_at_ < pause) return;
    step_accumulator_ms -= kStepMs;
    ahead_ -= 1;
    slowed_at_ = now;
    ++slowed_steps_;
}

NetFrame NetGame::advance(uint32_t& step_accumulator_ms, uint32_t elapsed_ms, const Controls& local,
                          const NetEffects& effects) {
    NetFrame f;
    const uint32_t now = now_ticks();
    keep_with_peer(step_accumulator_ms, now);
    const uint32_t a = std::min(step_accumulator_ms, kMaxFrameSimMs);
    const uint32_t due = a / kStepMs;
    const uint32_t n = std::min(due, net_race_room(race_));
    if (n < due) {
        // Waiting for the other computer: the time is not made up later.
        f.held = true;
        ++race_.stats.held_frames;
        if (held_since_ == 0) held_since_ = now != 0 ? now : 1;
        step_accumulator_ms = a % kStepMs;
    } else {
        held_since_ = 0;
        step_accumulator_ms = a - n * kStepMs;
    }

    const uint64_t rollbacks = race_.stats.rollbacks;
    const uint32_t from = race_.confirmed_step;
    const double cpu0 = thread_cpu_ms();
    net_race_advance(race_, n, local, effects);
    if (race_.stats.rollbacks != rollbacks) {
        f.rerun_cpu_ms = thread_cpu_ms() - cpu0;
        if (f.rerun_cpu_ms > max_rerun_cpu_ms_) {
            max_rerun_cpu_ms_ = f.rerun_cpu_ms;
            max_rerun_steps_ = race_.now_step - std::min(from, race_.confirmed_step);
        }
    }
    f.steps = n;

    // The drawn cars: what was left of earlier corrections fades, and a new
    // one starts from where the car was drawn.
    const double keep = std::exp(-static_cast<double>(elapsed_ms) / kGlideMs);
    for (int k = 0; k < kNetCars; ++k) {
        CarJump& o = offset_[k];
        CarJump& j = race_.jumps[k];
        o.x = o.x * keep - j.x;
        o.y = o.y * keep - j.y;
        o.heading = o.heading * keep - j.heading;
        if (std::hypot(o.x, o.y) > kLargestGlide || std::hypot(o.x, o.y) < 1e-4) o = CarJump{};
        j = CarJump{};
    }

    const int remote = 1 - race_.local;
    std::vector<Controls> run;
    const uint32_t first = confirmed_run(race_.inputs, race_.local, link_.peer_ack, kMaxInputRun, run);
    if (!run.empty()) net_send_inputs(link_, first, run, race_.inputs.cars[remote].confirmed_end);
    for (const StateHash& h : race_.hashes_to_send) {
        Message m;
        m.type = MessageType::state_hash;
        m.state_hash = h;
        net_send(link_, m);
    }
    race_.hashes_to_send.clear();
    check_hashes();
    net_race_forget(race_, link_.peer_ack);
    return f;
}

void NetGame::check_hashes() {
    for (const HashMismatch& m : net_race_check_hashes(race_)) {
        const uint64_t host = hosting() ? m.ours : m.theirs;
        const uint64_t join = hosting() ? m.theirs : m.ours;
        if (hosting()) {
            // Hashes already on their way when the state was handed over
            // still differ: one hand-over answers them all.
            if (race_.confirmed_step < race_.hand_over_after) continue;
            say("net: race state differs at step %" PRIu32 " (host %016" PRIx64 ", joining %016" PRIx64 ")", m.step,
                host, join);
            Message s;
            s.type = MessageType::host_state;
            s.host_state.step = race_.confirmed_step;
            s.host_state.blob = encode_race_state(race_.confirmed);
            net_send(link_, s);
            say("net: sent the host's race state at step %" PRIu32, race_.confirmed_step);
            race_.hand_over_after = race_.confirmed_step + kHandOverPauseSteps;
        } else if (!differ_logged_) {
            say("net: race state differs at step %" PRIu32 " (host %016" PRIx64 ", joining %016" PRIx64 ")", m.step,
                host, join);
            differ_logged_ = true;
        }
    }
}

uint32_t NetGame::race_ticks(uint32_t step_accumulator_ms) {
    const uint32_t t = net_virtual_ticks(race_.now_step) + std::min(step_accumulator_ms, kStepMs - 1);
    last_race_ticks_ = std::max(last_race_ticks_, t);
    return last_race_ticks_;
}

CarPose NetGame::drawn_pose(int car, const CarPose& pose) const {
    const CarJump& o = offset_[car == 1 ? 1 : 0];
    CarPose p = pose;
    p.x += o.x;
    p.y += o.y;
    p.heading += o.heading;
    return p;
}

void NetGame::close(GoodbyeReason reason) {
    net_close(link_, reason);
    phase_ = NetPhase::off;
}

std::string NetGame::figures(uint32_t race_ms) const {
    const NetRaceStats& s = race_.stats;
    const double seconds = race_ms / 1000.0;
    char line[512];
    std::snprintf(line, sizeof line,
                  "net: %" PRIu64 " rollbacks in %.1f s (%.1f a second), deepest re-run %" PRIu32
                  " steps, costliest %.3f ms of CPU (%" PRIu32 " steps); waited %" PRIu64
                  " frames for the other computer, held back %" PRIu32
                  " steps to keep with it; the other car moved by "
                  "%" PRIu64 " corrections, %.3f cells on average, %.3f at most",
                  s.rollbacks, seconds, seconds > 0 ? static_cast<double>(s.rollbacks) / seconds : 0.0, s.deepest_rerun,
                  max_rerun_cpu_ms_, max_rerun_steps_, s.held_frames, slowed_steps_, s.jumps,
                  s.jumps ? s.jump_sum / static_cast<double>(s.jumps) : 0.0, s.jump_max);
    return line;
}
