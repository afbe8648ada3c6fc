/*
 * Turns the command line into a LaunchOptions and a ParseOutcome, and supplies the default report
 * name. One loop tests each argument against exact words and "-name=" prefixes, then tries it as a
 * track slot number. Values are written straight into the caller's struct, so a later option
 * overrides an earlier one. A numeric or network value that fails its parser is reported to err
 * and the loop goes on; only a help or keys request ends it early.
 */
#include "app/launch_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/file_names.h"
#include "track/track_slots.h"

int32_t parse_race_laps(const char* text) {
    if (!text || !*text) return 0;
    // strtol sets errno on overflow but never clears it, so a stale ERANGE from an earlier call
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // end marks the first character not consumed: for "7x" it points at the 'x', so the text is
    // refused rather than read as 7.
    if (end == text || *end != '\0' || errno == ERANGE) return 0;
    // strtol accepts "  +7" but also nothing after the sign; end==text covers that.
    if (value < 1 || value > 99) return 0;
    return static_cast<int32_t>(value);
}

// "Ann B" gives "Ann_B_highscores.pdf".
std::string default_report_path(const std::string& name) {
    return sanitize_file_part(name) + "_highscores.pdf";
}

ParseOutcome parse_launch_options(int argc, const char* const* argv, LaunchOptions& o, FILE* err) {
    // These must stay arrays, not pointers: sizeof counts the closing NUL, so sizeof kRace - 1 is
    // 6, both the length to compare and the offset of the value in "-race=5".
    static const char kScores[] = "-highscores=";
    static const char kRace[] = "-race=";
    static const char kHost[] = "-host=";
    static const char kJoin[] = "-join=";
    static const char kNetSim[] = "-net-sim=";
    static const char kBuildTrack[] = "-build-track=";
    static const char kEdit[] = "-edit=";
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "-fast"))
            o.fast = true;
        else if (!std::strcmp(a, "-menu"))
            o.menu = true;
        else if (!std::strcmp(a, "-arcade"))
            o.arcade_flag = true;
        else if (!std::strcmp(a, "-ai"))
            o.ai = true;
        else if (!std::strcmp(a, "-ai2"))
            o.ai2 = true;
        else if (!std::strcmp(a, "-finish"))
            o.finish = true;
        else if (!std::strcmp(a, "-winner"))
            o.winner_test = true;
        else if (!std::strcmp(a, "-gamepad-test"))
            o.gamepad_test_flag = true;
        else if (!std::strcmp(a, "-help-screen"))
            o.help_screen = true;
        else if (!std::strcmp(a, "-test-ghost"))
            o.test_ghost = true;
        else if (!std::strcmp(a, "-win"))
            o.windowed = true;
        else if (!std::strcmp(a, "-keyboard-test"))
            o.keyboard_test = true;
        else if (!std::strcmp(a, "-h") || !std::strcmp(a, "-help") || !std::strcmp(a, "--help"))
            return ParseOutcome::show_help;
        else if (!std::strcmp(a, "-keys"))
            return ParseOutcome::show_keys;
        else if (!std::strncmp(a, kScores, sizeof kScores - 1))
            o.highscores_name = a + sizeof kScores - 1;
        else if (!std::strncmp(a, kBuildTrack, sizeof kBuildTrack - 1) && a[sizeof kBuildTrack - 1] != '\0')
            o.build_track_path = a + sizeof kBuildTrack - 1;
        else if (!std::strcmp(a, "-edit"))
            o.edit = true, o.edit_path.clear();
        else if (!std::strncmp(a, kEdit, sizeof kEdit - 1) && a[sizeof kEdit - 1] != '\0')
            o.edit = true, o.edit_path = a + sizeof kEdit - 1;
        else if (!std::strcmp(a, "-o") && i + 1 < argc)
            o.report_path = argv[++i];
        else if (!std::strncmp(a, kRace, sizeof kRace - 1)) {
            // 0 lies outside the accepted range, so it can mean refusal. "-race=5 -race=200"
            // therefore keeps 5 laps.
            int32_t laps = parse_race_laps(a + sizeof kRace - 1);
            if (laps)
                o.start_laps = laps;
            else
                std::fprintf(err, "ignoring -race= (need 1..99 laps): %s\n", a);
        } else if (!std::strcmp(a, "-host")) {
            // All three network fields are set together, so that nothing of an earlier "-join="
            // survives: after "-join=pc:5000 -host" the port is the default again, not 5000.
            o.net_host = true;
            o.net_join_host.clear();
            o.net_port = kDefaultNetPort;
        } else if (!std::strncmp(a, kHost, sizeof kHost - 1)) {
            const char* value = a + sizeof kHost - 1;
            // 0: any free port, which the game prints as it starts hosting.
            const bool any_port = !std::strcmp(value, "0");
            const uint16_t port = parse_net_port(value);
            // A port of 0 alone cannot tell a requested "0" from refused text, hence the separate
            // test of the text itself.
            if (port || any_port) {
                o.net_host = true;
                o.net_join_host.clear();
                o.net_port = port;
            } else {
                std::fprintf(err, "ignoring -host= (need a port 1..65535, or 0 for any free one): %s\n", a);
            }
        } else if (!std::strncmp(a, kJoin, sizeof kJoin - 1)) {
            // Parsed into a local first, so a refused address leaves an earlier "-host" or
            // "-join=" choice as it was.
            JoinAddress to;
            if (parse_join_address(a + sizeof kJoin - 1, to)) {
                o.net_host = false;
                o.net_join_host = to.host;
                o.net_port = to.port;
            } else {
                std::fprintf(err, "ignoring -join= (need HOST or HOST:PORT, port 1..65535): %s\n", a);
            }
        } else if (!std::strncmp(a, kNetSim, sizeof kNetSim - 1)) {
            if (!parse_net_sim(a + sizeof kNetSim - 1, o.net_sim))
                std::fprintf(err,
                             "ignoring -net-sim= (need DELAY_MS[,JITTER_MS[,LOSS_PERCENT]], 0..%u ms, 0..100 %%): %s\n",
                             kMaxNetSimDelayMs, a);
        } else if (const int32_t slot = parse_slot_number(a))
            o.start_slot = slot;
        else
            std::fprintf(err, "ignoring unrecognised argument: %s\n", a);
    }
    // Ignored arguments do not change the outcome; start-up goes on with whatever was accepted.
    return ParseOutcome::run;
}
