// What happens between frames: the first set-up, the way to the menu and
// back, and race (re)starts.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/game_loop.h"
#include "app/join_address_file.h"
#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/install_paths.h"
#include "frontend/intro.h"
#include "frontend/menu.h"
#include "frontend/menu_names.h"
#include "net/net_options.h"
#include "render/render_settings.h"
#include "store/data_path.h"
#include "track/track_slots.h"

void GameLoop::reset_cars() {
    race_.reset_cars(stage_.track(), stage_.key(), car_body_at_scale(world_scale));
    screen_.reset(race_.state(), now_ticks());
}

void GameLoop::start_race(bool wipe_ghosts, bool keep_music) {
    race_.start(now_ticks(), wipe_ghosts);
    sound_.start_race(keep_music, race_.session().no_countdown != 0);
}

void GameLoop::restart_race(bool wipe_ghosts, bool keep_music) {
    start_race(wipe_ghosts, keep_music);
    if (!race_.session().no_countdown) countdown_.start(now_ticks());
    reset_cars();
}

void GameLoop::begin_race(bool menu_started) {
    start_race(true, false);
    if (!race_.session().no_countdown) countdown_.start(now_ticks());
    clock_.step_accumulator_ms = 0;
    const uint32_t now = now_ticks();
    clock_.last_frame_ticks = now;
    overlays_.fade_in_from(menu_started ? now : 0);
}

void GameLoop::load_first_track() {
    const int32_t wanted = options_.start_slot;
    bool loaded = wanted != 0 && !stage_.slot_path(wanted).empty() && stage_.load(stage_.slot_path(wanted));
    if (!loaded) {
        if (wanted != 0) std::fprintf(stderr, "track %d not found, picking default\n", wanted);
        for (int32_t d = 1; d <= kTrackSlots && !loaded; ++d)
            if (!stage_.slot_path(d).empty()) loaded = stage_.load(stage_.slot_path(d));
    }
    if (!loaded) stage_.load_built_in();
}

void GameLoop::initial_setup() {
    // Saves killed mid-write in earlier runs leave temporaries no save of the
    // same file may ever come to clear.
    if (!data_dir().empty()) remove_stale_temp_files(data_dir());
    stage_.set_slots(scan_track_slots());
    // The menu's join field offers the address last joined at, unless the
    // command line names one.
    std::string why;
    stored_join_address_ = read_join_address(join_address_path(), why);
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    if (join_address_.empty()) join_address_ = stored_join_address_;

    // A network race from the command line starts hosting or joining at
    // once, on the command line's track and laps.
    const bool network = options_.net_host || !options_.net_join_host.empty();
    const bool straight_in = options_.fast || options_.arcade_flag || options_.ai || options_.ai2 || network;
    // The intro and the menu come up without the first track's picture: it
    // is loaded when the race starts on that track.
    stage_.defer_pictures(options_.menu || options_.help_screen || !straight_in);
    load_first_track();
    stage_.defer_pictures(false);

    screen_.load_car_art();
    std::vector<std::string> conf_problems = inputs_.open_gamepads(input_conf_path(data_dir()));
    if (!conf_problems.empty()) raise_problem(overlays_.problems(), std::move(conf_problems));

    bool menu_started = false;
    if (network) {
        race_.set_mode(options_.start_laps < 1, options_.start_laps);
        // The players' names as the menu last kept them: the host races
        // under the red one, the joining player under the blue one.
        race_.name(1) = kDefaultRedName;
        race_.name(2) = kDefaultBlueName;
        read_names_file(names_file_path(), race_.name(1), race_.name(2));
    } else if (options_.edit) {
        front_screens(true, false, open_editor(options_.edit_path, ""), &menu_started);
    } else if (options_.menu || options_.help_screen) {
        front_screens(true, options_.help_screen, false, &menu_started);
    } else if (straight_in) {
        race_.set_mode(options_.start_laps < 1, options_.start_laps);
    } else {
        // The intro has started the menu music already; the menu carries it on.
        if (run_intro(window_, renderer_, audio_, fonts_, fullscreen_, now_ticks, {}, &overlays_.problems()))
            front_screens(false, false, false, &menu_started);
        else
            running_ = false;
    }

    reset_cars();
    std::srand(now_ticks() ^ 2654435769u);
    sound_.begin_run();
    begin_race(menu_started);
    SDL_SetRelativeMouseMode(SDL_TRUE);
    if (network && running_) {
        pending_network_.host = options_.net_host;
        pending_network_.join_host = options_.net_join_host;
        pending_network_.port = options_.net_port;
        pending_network_.sim = options_.net_sim;
        network_pending_ = true;
    }
    start_pending_network();
}

void GameLoop::take_menu_network(const MenuNetwork& network) {
    join_address_ = network.address;
    if (!network.host && !network.join) return;
    NetRequest request;
    request.host = network.host;
    // The menu hosts on the port the command line names, else the default.
    request.port = options_.net_port;
    request.sim = options_.net_sim;
    if (network.join) {
        JoinAddress to;
        if (!parse_join_address(network.address.c_str(), to)) return;
        request.join_host = to.host;
        request.port = to.port;
    }
    pending_network_ = request;
    network_pending_ = true;
}

void GameLoop::start_pending_network() {
    if (!network_pending_ || !running_) return;
    network_pending_ = false;
    if (!start_network(pending_network_)) go_to_menu();
}

void GameLoop::apply_menu_choice(int mode, int laps, int slot, const std::string& own_track) {
    race_.set_mode(mode == 0, laps);
    if (!running_) return;  // the menu was quit: no race follows
    const std::string& path = own_track.empty() ? stage_.slot_path(slot) : own_track;
    if (!path.empty() && path != stage_.path()) {
        screen_.drop_track_tiles();
        stage_.load(path);
    }
    // the picture left out while the intro and the menu ran, when the race is
    // on its track after all
    stage_.attach_deferred_picture();
}

void GameLoop::front_screens(bool start_music, bool open_help, bool editor_first, bool* started) {
    bool editor = editor_first && editor_;
    for (;;) {
        if (editor) {
            const EditorExit exit =
                run_editor(window_, renderer_, fullscreen_, *editor_, now_ticks, &overlays_.problems());
            if (exit == EditorExit::quit) {
                running_ = false;
                return;
            }
            if (exit == EditorExit::test_drive) {
                // when it cannot start, the notice says why over the editor
                if (start_test_drive()) {
                    *started = true;
                    return;
                }
                continue;
            }
            // The menu needs no course: its builds and undo steps go now
            // rather than sit in memory through the races.
            editor_.reset();
            editor = false;
            start_music = true;
            continue;
        }
        int mode = 0, laps = kLapTable[0], slot = 0;
        MenuTrackChoice choice;
        choice.offer_editor = true;
        MenuNetwork network_choice{join_address_};
        const bool go = run_menu(window_, renderer_, audio_, fullscreen_, start_music, &mode, &laps, &slot, started,
                                 &race_.name(1), &race_.name(2), open_help, now_ticks, &overlays_.problems(),
                                 &options_.lap_table, &network_choice, &choice);
        open_help = false;
        start_music = true;
        if (choice.edit) {
            editor = open_editor(choice.edit_course, choice.edit_name);
            continue;
        }
        if (!go) running_ = false;
        apply_menu_choice(mode, laps, slot, choice.own_track);
        take_menu_network(network_choice);
        return;
    }
}

bool GameLoop::open_editor(const std::string& course, const std::string& name) {
    auto session = std::make_unique<EditorSession>();
    std::string error;
    if (!open_editor_session(*session, course, name, error)) {
        std::fprintf(stderr, "edit: %s: %s\n", course.c_str(), error.c_str());
        raise_problem(overlays_.problems(), {"The track editor cannot open " + course, error});
        return false;
    }
    editor_ = std::move(session);
    return true;
}

bool GameLoop::start_test_drive() {
    const std::shared_ptr<const EditorBuild> build = editor_ ? editor_->state.build : nullptr;
    if (!build || !build->built) return false;
    screen_.drop_track_tiles();
    if (!stage_.load_trial(build->track, build->picture)) {
        raise_problem(overlays_.problems(), {"The test drive cannot start: the track is too large to draw here"});
        return false;
    }
    race_.set_mode(true, race_.session().laps);
    return true;
}

void GameLoop::go_to_menu() {
    // A race left during its countdown would otherwise beep on into the next.
    countdown_.abandon(now_ticks(), audio_);
    sound_.leave_race();
    // The menu holds no track picture: the race's comes back after it when
    // the next race is on the same track.
    stage_.set_picture_aside();
    screen_.drop_track_tiles();
    bool started = false;
    front_screens(true, false, stage_.on_trial(), &started);
    if (!running_) return;
    SDL_SetRelativeMouseMode(SDL_TRUE);
    sound_.enter_race();
    reset_cars();
    begin_race(started);
    start_pending_network();
}
