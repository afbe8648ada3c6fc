// A network race in the game: hosting or joining, the frames while waiting
// for the other computer and while racing, the race's effects, and the way
// back to the menu. The race itself is the rollback session's
// (net/net_race.h); this file puts it on the screen and the speakers.
#include <cinttypes>
#include <cstdio>

#include "app/game_loop.h"
#include "app/join_address_file.h"
#include "audio/audio_engine.h"
#include "base/clock.h"
#include "base/file_names.h"
#include "net/handshake.h"
#include "net/net_addresses.h"
#include "net/net_hash.h"
#include "net/race_state_codec.h"
#include "race/physics_step.h"
#include "race/substep.h"
#include "render/render_settings.h"
#include "store/best_ever_ghost.h"
#include "store/data_path.h"
#include "store/head_to_head.h"
#include "store/race_effects.h"
#include "track/own_tracks.h"
#include "track/track_slots.h"

namespace {

// A race the other side ended is shown this long with why, then the menu.
constexpr uint32_t kLeaveAfterMs = 2500;
// The race has waited this long for the other computer before it says so.
constexpr uint32_t kWaitShownMs = 500;
// How long "Racing NAME: N laps on TRACK" stays at the start.
constexpr uint32_t kRacingNoticeMs = 2500;

// A name as a hello can carry it: clean text, at most kMaxNameBytes, cut at
// a character's start.
std::string hello_name(const std::string& name) {
    std::string n = name.substr(0, kMaxNameBytes);
    while (n.size() < name.size() && !n.empty() && (static_cast<unsigned char>(name[n.size()]) & 0xC0) == 0x80)
        n.pop_back();
    return is_clean_text(n) ? n : std::string();
}

std::string who(const std::string& name) {
    return name.empty() ? "the other player" : name;
}

}  // namespace

NetConfig GameLoop::network_config(const NetRequest& request) const {
    NetConfig cfg;
    cfg.hello = default_hello();
    cfg.hello.rules.id = options_.arcade_flag ? kRulesArcade : kRulesStandard;
    cfg.sim = request.sim;
    // Two computers simulating the same network should not drop the same packets.
    cfg.sim_seed = (static_cast<uint64_t>(now_ticks()) << 16) ^ (request.host ? 1u : 2u);
    if (request.host) {
        cfg.hello.name = hello_name(race_.state().red.name);
        RaceChoice& c = cfg.hello.choice;
        c.laps = race_.session().laps;
        c.flying_start = race_.session().flying_start != 0;
        c.world_scale = world_scale;
        c.track_name = track_stem(stage_.path());
        file_checksum(stage_.path(), c.track_checksum);
    } else {
        cfg.hello.name = hello_name(race_.state().blue.name);
        // The shipped tracks, then the player's own: a host racing on an own
        // track finds it here when both players have the same file.
        std::vector<std::string> paths;
        for (int32_t d = 1; d <= kTrackSlots; ++d) paths.push_back(stage_.slot_path(d));
        for (const OwnTrack& t : scan_own_tracks(own_tracks_dir())) paths.push_back(t.path);
        for (const std::string& path : paths) {
            TrackOffer offer;
            if (path.empty() || !file_checksum(path, offer.checksum)) continue;
            offer.name = track_stem(path);
            offer.path = path;
            cfg.tracks.push_back(offer);
        }
    }
    return cfg;
}

bool GameLoop::start_network(const NetRequest& request) {
    std::string why;
    if (request.host && stage_.path().empty()) {
        why = "Cannot host a network race on the built-in track: choose a track file";
    } else if (net_.start(request, network_config(request), why)) {
        countdown_.abandon(now_ticks(), audio_);
        view_before_network_ = screen_.mode();
        // The host waits on its own car's view, the one it will race in.
        if (request.host) screen_.set_mode(ViewMode::p1_solo);
        const std::string port = std::to_string(net_local_port(net_.link()));
        std::vector<std::string> lines;
        if (request.host) {
            lines.push_back("Waiting for a player to join on UDP port " + port);
            std::string at;
            for (const std::string& a : local_ipv4_addresses()) at += (at.empty() ? "" : ", ") + a;
            if (!at.empty()) lines.push_back("This computer: " + at);
        } else {
            lines.push_back("Joining " + net_.link().target + " \xE2\x80\xA6");
        }
        lines.push_back("Esc: back to the menu");
        overlays_.set_lines(lines);
        clock_.step_accumulator_ms = 0;
        return true;
    }
    std::fprintf(stderr, "network race: %s\n", why.c_str());
    raise_network_problem(why);
    return false;
}

void GameLoop::begin_network_race() {
    const NetLink& link = net_.link();
    const bool host = net_.hosting();
    const RaceChoice choice = host ? link.cfg.hello.choice : link.peer_hello.choice;
    if (!host && !join_address_.empty() && join_address_ != stored_join_address_) {
        // It worked: the join field offers it next time.
        if (write_join_address(join_address_path(), join_address_))
            stored_join_address_ = join_address_;
        else
            std::fprintf(stderr, "could not write last_join_address.txt\n");
    }
    if (!host) {
        const std::string& path = link.cfg.tracks[static_cast<size_t>(link.track_index)].path;
        if (path != stage_.path()) {
            screen_.drop_track_tiles();
            if (!stage_.load(path)) {
                network_ended("Cannot load the host's track " + path);
                return;
            }
        }
    }
    RaceConfig config =
        race_.config(stage_.track(), stage_.key(), stage_.path(), car_body_at_scale(choice.world_scale));
    // The rules both sides agreed on, whatever this side's options say.
    config.arcade = link.cfg.hello.rules.id == kRulesArcade;
    const std::string& own = link.cfg.hello.name;
    const std::string& peer = link.peer_hello.name;
    const RaceState start =
        net_race_start_state(config, choice.laps, choice.flying_start, host ? own : peer, host ? peer : own);
    const bool computer = options_.ai || options_.ai2;
    net_.begin(config, start, computer);
    network_best_ever_ = computer ? SavedGhost{} : load_best_ever_ghost(own, stage_.key());

    screen_.set_mode(host ? ViewMode::p1_solo : ViewMode::p2_solo);
    screen_.show_other_car(true);
    const uint32_t now = now_ticks();
    screen_.reset(start, now);
    sound_.enter_race();
    sound_.start_race(false, choice.laps == 0);
    if (choice.laps > 0)
        countdown_.start(net_virtual_ticks(0));
    else
        countdown_.stop();
    clock_.step_accumulator_ms = 0;
    overlays_.set_lines({});
    // The last race's end or a refusal is old news once a race begins.
    if (!network_problem_.empty() && overlays_.problems().lines == network_problem_)
        overlays_.problems() = ProblemNotice{};
    // What the host chose, so the joining player sees it as the race begins.
    const std::string laps = choice.laps == 1 ? "1 lap" : std::to_string(choice.laps) + " laps";
    overlays_.notify_until(choice.laps > 0 ? "Racing " + who(peer) + ": " + laps + " on " + choice.track_name
                                           : "Practice with " + who(peer) + " on " + choice.track_name,
                           now + kRacingNoticeMs);
    if (choice.laps > 0)
        std::printf("net: race of %d laps on %s, %s (red) against %s (blue)\n", choice.laps, choice.track_name.c_str(),
                    who(start.red.name).c_str(), who(start.blue.name).c_str());
    else
        std::printf("net: practice on %s, %s (red) with %s (blue)\n", choice.track_name.c_str(),
                    who(start.red.name).c_str(), who(start.blue.name).c_str());
    std::fflush(stdout);
}

void GameLoop::update_network(uint32_t elapsed) {
    for (const NetEvent& e : net_.service()) {
        switch (e.kind) {
            case NetEventKind::agreed:
                if (net_.phase() == NetPhase::waiting) begin_network_race();
                break;
            case NetEventKind::refused:
                // A host turns the computer away and waits on; a joining
                // side's link ends, which says the same.
                if (net_.hosting()) raise_network_problem("Could not race: " + e.text);
                break;
            case NetEventKind::ended:
                network_ended(e.text);
                break;
            default:
                net_.take(e);
                break;
        }
        if (!net_.active()) return;
    }
    const uint32_t now = now_ticks();
    switch (net_.phase()) {
        case NetPhase::waiting:
            network_waiting_frame(now, elapsed);
            break;
        case NetPhase::racing:
            network_race_frame(now, elapsed);
            break;
        case NetPhase::ended:
            // The race stays on the screen as it was; a finished one until
            // the player leaves it, any other for a moment.
            drawn_.wall = now;
            if (!net_.shown().session.race_over && now - net_.leave_at() < 0x80000000u)
                leave_network(GoodbyeReason::quit);
            break;
        case NetPhase::off:
            break;
    }
}

void GameLoop::network_waiting_frame(uint32_t now, uint32_t elapsed) {
    // The host's cars wait on the grid of its track.
    clock_.step_accumulator_ms = 0;
    clock_.last_frame_steps = 0;
    drawn_.red_pose = interpolated_pose(race_.racer(1).car, 1);
    drawn_.blue_pose = interpolated_pose(race_.racer(2).car, 1);
    drawn_.ghosts[0] = drawn_.ghosts[1] = std::nullopt;
    drawn_.alpha = 1;
    drawn_.t = drawn_.t2 = drawn_.wall = now;
    screen_.follow(drawn_, stage_.track(), elapsed * 0.001);
    const bool hidden[2] = {true, true};
    sound_.feed_engines(race_.state(), hidden, now);
}

void GameLoop::network_race_frame(uint32_t now, uint32_t elapsed) {
    const int me = net_.local();
    const Controls local = net_.computer_drives() ? net_.computer_input()
                                                  : inputs_.read_one(racer_of(net_.shown(), me).car.state.drive < 0);
    const NetFrame f =
        net_.advance(clock_.step_accumulator_ms, elapsed, local,
                     [this](RaceEvents& events, uint32_t step, bool ended) { carry_out_network(events, step, ended); });
    if (!net_.active()) return;
    clock_.last_frame_steps = static_cast<int>(f.steps);
    const uint32_t t = net_.race_ticks(clock_.step_accumulator_ms);
    if (countdown_.update(t, audio_)) sound_.on_go(t);
    sound_.update(t);
    if (net_.held_since() != 0 && now - net_.held_since() >= kWaitShownMs)
        overlays_.notify_until("waiting for " + who(net_.peer_name()), now + 300);

    const RaceState& shown = net_.shown();
    screen_.record_trails(shown, now);
    double alpha = clock_.step_accumulator_ms / static_cast<double>(kStepMs);
    if (alpha > 1) alpha = 1;
    clock_.last_alpha = alpha;
    drawn_.red_pose = net_.drawn_pose(0, interpolated_pose(shown.red.car, alpha));
    drawn_.blue_pose = net_.drawn_pose(1, interpolated_pose(shown.blue.car, alpha));
    for (int k = 0; k < 2; ++k)
        drawn_.ghosts[k] = screen_.ghosts_shown() ? net_race_ghost(net_.race(), k, alpha) : std::nullopt;
    drawn_.alpha = alpha;
    drawn_.t = drawn_.t2 = t;
    drawn_.wall = now;
    screen_.follow(drawn_, stage_.track(), elapsed * 0.001);
    sound_.update_cues(t);
    const bool hidden[2] = {screen_.hidden(1), screen_.hidden(2)};
    sound_.feed_engines(shown, hidden, t);
}

void GameLoop::carry_out_network(RaceEvents& events, uint32_t step, bool race_ended) {
    carry_out_race_events(events, log_);
    sound_.play(events);
    screen_.apply(events);
    for (const RaceEvent& e : events)
        if (e.kind == RaceEventKind::out_of_time && (e.player == 1 || e.player == 2))
            net_.outcome().out_of_time[e.player - 1] = true;
    if (!race_ended) return;
    const RaceState& race = net_.race().confirmed;
    sound_.game_over(net_virtual_ticks(step + 1));
    // Each side keeps its own head-to-head, as each keeps its own records.
    if (!net_.computer_drives()) {
        std::string problem;
        net_.outcome().head_to_head_line =
            count_head_to_head(head_to_head_path(), race.session, race.red.name, race.blue.name,
                               net_.race().config.arcade, log_, &problem);
        if (!problem.empty()) raise_problem(overlays_.problems(), {"Head-to-head not saved: " + problem});
    }
    std::printf("net: race hash %016" PRIx64 "\n", race_state_hash(race));
    std::printf("%s\n", net_.figures(static_cast<uint32_t>(race.sim_clock_ms)).c_str());
    std::fflush(stdout);
}

void GameLoop::raise_network_problem(const std::string& why) {
    network_problem_ = {why};
    raise_problem(overlays_.problems(), network_problem_);
}

void GameLoop::network_ended(const std::string& why) {
    const uint32_t now = now_ticks();
    if (net_.phase() != NetPhase::racing) {
        // Never raced: back to the menu at once, saying why.
        net_.close(GoodbyeReason::quit);
        overlays_.set_lines({});
        raise_network_problem(why);
        screen_.set_mode(view_before_network_);
        go_to_menu();
        return;
    }
    net_.ended(now + kLeaveAfterMs, why);
    overlays_.notify_until(why, now + kLeaveAfterMs);
    overlays_.set_lines({});
}

void GameLoop::leave_network(GoodbyeReason reason) {
    const bool raced = net_.raced();
    const bool lost = net_.phase() == NetPhase::ended;
    if (raced) {
        std::printf("%s\n", net_.figures(static_cast<uint32_t>(net_.race().confirmed.sim_clock_ms)).c_str());
        std::fflush(stdout);
    }
    const std::string why = net_.end_text();
    net_.close(reason);
    overlays_.set_lines({});
    countdown_.abandon(now_ticks(), audio_);
    screen_.set_mode(view_before_network_);
    screen_.show_other_car(false);
    // The menu says why the race is over when the other side ended it.
    if (lost && !why.empty()) raise_network_problem(why);
    std::printf("net: back to the menu\n");
    std::fflush(stdout);
    go_to_menu();
}

bool GameLoop::network_key(SDL_Scancode s) {
    if (!net_.active()) return false;
    inputs_.key_down(s);
    const bool over = net_.phase() == NetPhase::ended || (net_.raced() && net_.shown().session.race_over);
    if (s == SDL_SCANCODE_ESCAPE || (s == SDL_SCANCODE_SPACE && over)) {
        leave_network(GoodbyeReason::left_race);
        return true;
    }
    // Both computers race the one race: neither may restart it or change it.
    if ((s >= SDL_SCANCODE_1 && s < SDL_SCANCODE_1 + kTrackSlots) || s == SDL_SCANCODE_BACKSPACE ||
        s == SDL_SCANCODE_L) {
        notify("Not in a network race");
        return true;
    }
    handle_key(s, kRaceKeys);
    return true;
}

const RaceState& GameLoop::shown_race() const {
    return net_.active() && net_.raced() ? net_.shown() : race_.state();
}

const RaceOutcome& GameLoop::shown_outcome() const {
    return net_.active() && net_.raced() ? net_.outcome() : race_.outcome();
}
