/*
 * Prints the numbers of the axes, buttons and hats a person moves, so that they can be copied into
 * input.conf. run_gamepad_test opens the attached joysticks, then alternates SDL_JoystickUpdate
 * with poll_once, which compares readings with the last printed values kept in Watched. The loop
 * ends when keep_going returns false or a quit is pending; then the handles are closed, the event
 * state is restored and the subsystem is released.
 */
#include "input/gamepad_test.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

namespace {

// A reading must move this far from the one last printed before it is shown
// again, so a resting stick's noise stays quiet.
constexpr int32_t REPORT_STEP = 6000;
// Only picks the direction text: a jump from 0 to 7000 is printed, being over REPORT_STEP, but
// gets no suffix.
constexpr int32_t SUFFIX_THRESHOLD = 8000;
constexpr Uint32 POLL_INTERVAL_MS = 16;

// The vectors are sized by the counts found at opening. A joystick that could not be opened keeps
// a null js and empty vectors, so positions in the list still match the joystick numbers.
struct Watched {
    SDL_Joystick* js = nullptr;
    std::vector<int32_t> axes, buttons, hats;  // last printed values
};

void line(std::FILE* out, const char* text) {
    std::fputs(text, out);
    std::fflush(out);
}

// SDL's count functions return a negative number on failure, which would turn into a huge size in
// the size_t casts.
int count_or_zero(int n) {
    return n < 0 ? 0 : n;
}

void poll_once(std::FILE* out, std::vector<Watched>& pads) {
    for (size_t p = 0; p < pads.size(); ++p) {
        Watched& w = pads[p];
        if (!w.js) continue;
        for (size_t j = 0; j < w.axes.size(); ++j) {
            int32_t a = SDL_JoystickGetAxis(w.js, static_cast<int>(j));
            // Measured from the last printed value, not the last reading, so slow movement adds
            // up: starting from 0, a reading of 4000 is silent, then 7000 is printed and becomes
            // the new reference.
            if (std::abs(a - w.axes[j]) <= REPORT_STEP) continue;
            w.axes[j] = a;
            const char* suffix = a < -SUFFIX_THRESHOLD ? " (left/up)" : a > SUFFIX_THRESHOLD ? " (right/down)" : "";
            std::fprintf(out, "joystick %zu  axis%d = %6d%s\n", p, static_cast<int>(j), static_cast<int>(a), suffix);
            std::fflush(out);
        }
        for (size_t j = 0; j < w.buttons.size(); ++j) {
            int32_t b = SDL_JoystickGetButton(w.js, static_cast<int>(j)) ? 1 : 0;
            if (b == w.buttons[j]) continue;
            w.buttons[j] = b;
            std::fprintf(out, "joystick %zu  button%d %s\n", p, static_cast<int>(j), b ? "PRESSED" : "released");
            std::fflush(out);
        }
        for (size_t j = 0; j < w.hats.size(); ++j) {
            int32_t h = SDL_JoystickGetHat(w.js, static_cast<int>(j));
            if (h == w.hats[j]) continue;
            w.hats[j] = h;
            std::fprintf(out, "joystick %zu  hat%d %s  (D-pad; use turn=hat%d)\n", p, static_cast<int>(j),
                         hat_direction_name(h), static_cast<int>(j));
            std::fflush(out);
        }
    }
}

}  // namespace

const char* hat_direction_name(int32_t value) {
    switch (value) {
        case SDL_HAT_CENTERED:
            return "centered";
        case SDL_HAT_UP:
            return "UP";
        case SDL_HAT_RIGHT:
            return "RIGHT";
        case SDL_HAT_DOWN:
            return "DOWN";
        case SDL_HAT_LEFT:
            return "LEFT";
        // Hat values are bit masks, so right and up together give 3, which matches none of the
        // single directions.
        default:
            return "diagonal";
    }
}

int32_t run_gamepad_test(std::FILE* out, std::FILE* err, const std::function<bool(int64_t pass)>& keep_going) {
    // SDL would otherwise turn Ctrl-C into a quit event that nothing here
    // reads, and the mode could never be interrupted. Only takes effect when
    // this is the first SDL initialisation of the process, as it is from main.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(err, "gamepad-test: SDL joystick init failed: %s\n", SDL_GetError());
        std::fflush(err);
        return 1;
    }
    int n = count_or_zero(SDL_NumJoysticks());
    std::fprintf(out, "gamepad-test: %d joystick(s) attached\n", n);
    std::fflush(out);
    if (n == 0) {
        line(out, "  (plug one in and rerun)\n");
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return 0;
    }

    // State is read directly; queued events would only pile up unread.
    int event_state = SDL_JoystickEventState(SDL_QUERY);
    SDL_JoystickEventState(SDL_IGNORE);

    std::vector<Watched> pads(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Watched& w = pads[static_cast<size_t>(i)];
        w.js = SDL_JoystickOpen(i);
        if (!w.js) {
            std::fprintf(out, "  joystick %d: cannot open (%s)\n", i, SDL_GetError());
            std::fflush(out);
            continue;
        }
        const char* name = SDL_JoystickName(w.js);
        int axes = count_or_zero(SDL_JoystickNumAxes(w.js));
        int buttons = count_or_zero(SDL_JoystickNumButtons(w.js));
        int hats = count_or_zero(SDL_JoystickNumHats(w.js));
        std::fprintf(out, "  joystick %d: \"%s\" \xE2\x80\x94 %d axes, %d buttons, %d hats\n", i,
                     name ? name : "unknown", axes, buttons, hats);
        std::fflush(out);
        // Zero stands for centred and released, so a button already held, or an axis resting more
        // than 6000 from zero, is reported on the first pass.
        w.axes.assign(static_cast<size_t>(axes), 0);
        w.buttons.assign(static_cast<size_t>(buttons), 0);
        w.hats.assign(static_cast<size_t>(hats), 0);
    }
    line(out, "\n");
    line(out, "Move a stick or press a button to see its number.\n");
    line(out, "Put these into input.conf as turn=axisN / accelerate=buttonN / brake=buttonN.\n");
    line(out, "Press Ctrl-C to quit.\n");
    line(out, "\n");

    // With joystick events ignored, the state is refreshed by explicit updates, and the first poll
    // needs one too.
    SDL_JoystickUpdate();
    for (int64_t pass = 0;; ++pass) {
        poll_once(out, pads);
        // Asked after the poll, so pass 0 is polled even if keep_going refuses it. An empty
        // function leaves the quit request as the way out of the loop.
        if (keep_going && !keep_going(pass)) break;
        SDL_Delay(POLL_INTERVAL_MS);
        SDL_JoystickUpdate();
        // Where SDL was already up with its signal handlers, Ctrl-C arrives
        // as a quit event instead.
        if (SDL_QuitRequested()) break;
    }

    for (Watched& w : pads)
        if (w.js) SDL_JoystickClose(w.js);
    SDL_JoystickEventState(event_state);
    // Balances SDL_InitSubSystem; SDL counts these calls, so a joystick subsystem that was already
    // up stays up.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return 0;
}

int32_t gamepad_test() {
    return run_gamepad_test(stdout, stderr, nullptr);
}
