/*
 * Runs the menu as one modal loop in which SDL events and the clock change a MenuState, and
 * carry_out turns the MenuActions that come back into effects on the window, the sound and the
 * textures. Each pass takes the waiting events, moves the start sequence on, then plans and
 * presents one frame. The state code decides, the visuals draw, and this loop is what joins them.
 * After the loop the choice is printed and handed to the caller, the names are saved, and the
 * mouse, music and textures are put back or released.
 */
#include "frontend/menu.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "audio/audio_engine.h"
#include "audio/music.h"
#include "base/atomic_file.h"
#include "frontend/help_screen.h"
#include "frontend/menu_names.h"
#include "frontend/menu_state.h"
#include "frontend/menu_visuals.h"
#include "frontend/thumbnails.h"

namespace {

void carry_out(const MenuActions& a, SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, bool& fullscreen,
               MenuState& s, MenuVisuals& v, uint32_t now) {
    if (a.toggle_fullscreen) {
        fullscreen = !fullscreen;
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    if (a.start_text_input) SDL_StartTextInput();
    if (a.stop_text_input) SDL_StopTextInput();
    for (int f = 0; f < 3; ++f)
        if (a.rerender[f]) render_name(renderer, v, f, f == kAddressField ? s.address : s.names[f]);
    // The release comes before the build because choose_extra asks for both at once: the old
    // card's textures go first, then the new card is made in the same place. A build that fails is
    // released too, so the extra card is then without a picture.
    if (a.release_extra) release_card(v.extra);
    if (a.build_extra > 0 && !build_card(renderer, v, a.build_extra, v.extra)) release_card(v.extra);
    if (a.start) {
        // Takes the state's press time, not `now`, because request_start stores 1 for a press at
        // tick 0.
        v.start.pressed_at = s.start_pressed_at;
        play_effect(audio, kSlotDoorShut, 1.0f);
        audio.music_fade = fade_coefficient(audio, 3.0);
        audio.music_playing = 0;
    }
    if (a.engine_cue) play_effect(audio, kSlotEngineStart, 0.8f);
    (void)now;
}

}  // namespace

bool run_menu(SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, bool& fullscreen, bool start_music,
              int* mode_out, int* laps_out, int* slot_out, bool* started_out, std::string* red_name_out,
              std::string* blue_name_out, bool open_help, MenuClock clock, ProblemNotice* notice,
              const std::vector<int>* lap_table, MenuNetwork* network, MenuTrackChoice* choice) {
    if (!clock) clock = SDL_GetTicks;
    MenuVisuals v;
    // A missing or empty table leaves the one the visuals start with. The state gets the same
    // table below, as its lap_choice is an index into it.
    if (lap_table && !lap_table->empty()) v.lap_table = *lap_table;
    open_menu_visuals(renderer, v);
    std::srand(clock());

    MenuState s = make_menu_state(v.W, v.H, v.out_w, v.out_h, open_help, 0);
    s.lap_table = v.lap_table;
    s.names[0].text = kDefaultRedName;
    s.names[1].text = kDefaultBlueName;
    // The defaults must be in place first: read_names_file leaves both names alone unless it can
    // take both.
    read_names_file(names_file_path(), s.names[0].text, s.names[1].text);
    for (int f = 0; f < 2; ++f) {
        s.names[f].cursor = s.names[f].text.size();
        render_name(renderer, v, f, s.names[f]);
    }
    if (network) s.address.text = network->address;
    s.address.cursor = s.address.text.size();
    render_name(renderer, v, kAddressField, s.address);
    // Slots count from 1, since 0 stands for no slot chosen. A slot has a track when its path is
    // set, and cannot be raced when a problem text was recorded for it.
    for (size_t d = 1; d <= static_cast<size_t>(kTrackSlots); ++d) {
        s.has_track[d] = !v.tracks[d].empty();
        s.unraceable[d] = !v.problems[d].empty();
    }
    // Without `choice` own_unraceable stays empty, so the state code has no own track to offer.
    if (choice) {
        for (const std::string& problem : v.own_problems) s.own_unraceable.push_back(!problem.empty());
        s.offer_editor = choice->offer_editor;
    }

    audio.music_volume = 0.6f;
    if (start_music) {
        play_music_soon(audio, kMenuMusicFile);
        start_music_playing(audio, true);
    }
    load_effect(audio, kSlotDoorShut, kDoorShutFile);
    load_effect(audio, kSlotEngineStart, kEngineStartFile);

    // The state was made with an entry time of 0; the real one is taken only here, so that opening
    // the visuals and loading the effects does not count.
    s.entered_at = clock();
    // In relative mode SDL reports movement without a cursor position; menu_handle_event adds it
    // up into the menu's own pointer. Switched back after the loop.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    // Paced to the display like the race: nothing on this screen moves
    // faster than the refresh.
    FramePacer pacer;
    set_refresh_rate_of(pacer, window);
    // With text input already on, the J that opens the address field could also arrive as text
    // typed into it.
    SDL_StopTextInput();

    while (s.running) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            uint32_t now = clock();
            // The geometry is made anew for each event and the actions are carried out at once,
            // because one event may release or build the extra card and the next is tested against
            // the sizes that result.
            MenuActions a = menu_handle_event(s, ev, now, menu_geometry(v, &s));
            carry_out(a, window, renderer, audio, fullscreen, s, v, now);
        }
        // Read again after the events: with a time older than a press just handled, the unsigned
        // difference in menu_advance would wrap to a huge value and end the sequence at once.
        uint32_t now = clock();
        carry_out(menu_advance(s, now), window, renderer, audio, fullscreen, s, v, now);
        take_late_thumbnails(renderer, v);
        if (!s.running) break;
        FramePlan plan = plan_menu_frame(s, now);
        const uint8_t notice_alpha = notice ? problem_notice_alpha(*notice, now) : 0;
        if (plan.help) {
            draw_help_screen(renderer, v.W, v.H, v.help_cache, plan.value, &pacer);
        } else {
            menu_frame(renderer, s, v, now, plan.value, false);
            // The notice fades with the menu beneath it: at a plan value of 0.25 an alpha of 200
            // becomes 150.
            if (notice_alpha > 0)
                draw_problem_notice(
                    renderer, v.caption_font, v.scale, notice->lines, content_rect(v.W, v.H), 8,
                    static_cast<uint8_t>(static_cast<float>(notice_alpha) * std::clamp(1 - plan.value, 0.0f, 1.0f)));
            present_paced(renderer, pacer, true);
        }
    }

    SDL_StopTextInput();
    const int own = raceable_own(s);
    const std::string own_name = own >= 0 ? v.own[static_cast<size_t>(own)].name : std::string();
    if (s.started && s.start == MenuStart::join) {
        std::printf("menu: joining %s\n", s.address.text.c_str());
        // Flushed so that the line appears at once even when the output goes to a pipe or a file.
        std::fflush(stdout);
    } else if (s.started) {
        if (s.start == MenuStart::host) std::printf("menu: hosting a network race\n");
        const std::string track = own >= 0 ? "your track " + own_name : "track " + std::to_string(s.selected_slot);
        if (s.mode == 1)
            std::printf("menu: race of %d laps on %s\n", menu_laps(s), track.c_str());
        else
            std::printf("menu: practice on %s\n", track.c_str());
        std::fflush(stdout);
    }
    // The struct may still hold an earlier visit's answer, so everything but offer_editor is
    // cleared before it is filled.
    if (choice) {
        *choice = MenuTrackChoice{choice->offer_editor, {}, false, {}, {}};
        if (own >= 0) choice->own_track = v.own[static_cast<size_t>(own)].path;
        if (s.edit_requested) {
            choice->edit = true;
            // An own track opens its own description; a shipped one a copy of its.
            std::filesystem::path course;
            // The new-track card has the index own_count, one past the last own track, and goes
            // with slot 0. It passes neither test, so edit_course stays empty, which asks for a
            // new track.
            if (s.own_selected >= 0 && s.own_selected < own_count(s)) {
                course = v.own[static_cast<size_t>(s.own_selected)].path;
                choice->edit_name = v.own[static_cast<size_t>(s.own_selected)].name;
            } else if (is_track_slot(s.selected_slot)) {
                course = v.tracks[static_cast<size_t>(s.selected_slot)];
            }
            // The description lies beside the track under the same name: oval.trk gives
            // oval.course.
            if (!course.empty()) choice->edit_course = course.replace_extension(".course").string();
        }
    }
    // Records are stored under the name as the next visit reads it back.
    for (NameText& n : s.names) n.text = trim_name(n.text);
    if (!write_names_file(names_file_path(), s.names[0].text, s.names[1].text)) {
        // errno is read before anything is printed, as later calls may change it.
        const std::string why = save_error_text(errno);
        std::fprintf(stderr, "could not write last_player_names.txt: %s\n", why.c_str());
        if (notice) raise_problem(*notice, {"Player names not saved: " + why});
    }
    if (red_name_out) *red_name_out = s.names[0].text;
    if (blue_name_out) *blue_name_out = s.names[1].text;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    audio.music_playing = 0;
    if (mode_out) *mode_out = s.mode;
    if (laps_out) *laps_out = menu_laps(s);
    if (slot_out) *slot_out = s.selected_slot;
    if (started_out) *started_out = s.started;
    // The address goes back on every exit, but host and join are true only when the start sequence
    // ran to its end.
    if (network) {
        network->address = trim_name(s.address.text);
        network->host = s.started && s.start == MenuStart::host;
        network->join = s.started && s.start == MenuStart::join;
    }
    release_menu_visuals(v);
    // Also false when the editor was asked for, since request_edit stops the loop without setting
    // `started`.
    return s.started;
}
