// A lap record that cannot be saved, in the running game: a named player
// laps a small ring (a test-side driver holds the keys) while the best-lap
// file cannot be read; the lap's banner says it was fastest but not kept,
// and that player's view shows why, for a few seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <filesystem>

#include "game_test_support.h"
#include "render/hud.h"
#include "store/data_path.h"

namespace {

// A ring of road ten cells wide round a block, driven clockwise from the
// goal line on the top straight.
void write_ring() {
    const int W = 60, H = 40;
    std::string text = std::to_string(W) + " " + std::to_string(H) + "\n";
    for (int r = 0; r < H; ++r) {
        std::string row(W, 'g');
        for (int c = 2; c < W - 2; ++c)
            if (r >= 2 && r < H - 2 && (r < 12 || r >= H - 12 || c < 12 || c >= W - 12)) row[c] = '.';
        if (r >= 2 && r < 12) row[28] = '!';
        if (r == 7) row[34] = '*';
        text += row + "\n";
    }
    std::filesystem::create_directories("tracks");
    test_env::write_text("tracks/1_ring.trk", text);
}

class SaveNotice : public game_test::GameTest {
  protected:
    // Steers the red car from corner to corner of the ring, flat out.
    void drive_red() {
        static const double kCorners[4][2] = {{50, 7}, {50, 33}, {9, 33}, {9, 7}};
        const CarState& s = game->race().racer(1).car.state;
        const double* to = kCorners[corner_];
        if (std::hypot(to[0] - s.x, to[1] - s.y) < 6) corner_ = (corner_ + 1) % 4;
        to = kCorners[corner_];
        constexpr double kPi = 3.14159265358979323846;
        double d = std::atan2(to[1] - s.y, to[0] - s.x) - s.heading;
        while (d > kPi) d -= 2 * kPi;
        while (d < -kPi) d += 2 * kPi;
        held[SDL_SCANCODE_F] = 1;
        held[SDL_SCANCODE_X] = d > 0.08;
        held[SDL_SCANCODE_Z] = d < -0.08;
    }
    int corner_ = 0;

    // A named red player on the ring with the best-lap file unreadable (a
    // folder in its place: never overwritten, so no record is kept), driven
    // until its first lap's banner; false when none came.
    bool lap_the_ring() {
        write_ring();
        std::filesystem::create_directories(data_path("best_lap_times.txt"));
        start(game_test::GameOptions{});
        game->race().name(1) = "Vuz";
        testing::internal::CaptureStderr();
        bool lapped = false;
        for (int frame = 0; frame < 3000 && !lapped; ++frame) {
            drive_red();
            frame_at(game_test::g_now + 16);
            lapped = game->screen().view(1).banner.record != 0;
        }
        testing::internal::GetCapturedStderr();
        std::filesystem::remove(data_path("best_lap_times.txt"));
        return lapped;
    }

    // The last frame as presented, as a PNG to look at, when DUSTLAP_SHOT_DIR is set.
    void save_shot(const std::string& name) {
        const char* dir = std::getenv("DUSTLAP_SHOT_DIR");
        if (!dir) return;
        frame_at(game_test::g_now + 100);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch);
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        IMG_SavePNG(s, (std::string(dir) + "/" + name + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png").c_str());
        SDL_FreeSurface(s);
    }
};

TEST_F(SaveNotice, ARecordThatCannotBeKeptIsSaidInThePlayersView) {
    ASSERT_TRUE(lap_the_ring()) << "the red car completed no lap";
    const PlayerView& red = game->screen().view(1);
    EXPECT_EQ(red.banner.record, 2) << "the first lap on the track is its record";
    EXPECT_TRUE(red.banner.not_kept);
    EXPECT_STREQ(record_line(red.banner), "Fastest Lap, Not Saved");
    EXPECT_EQ(red.notice.lines, std::vector<std::string>{"Lap record not saved: best-lap file unreadable"});
    EXPECT_NE(red.notice.shown_at, 0u) << "drawn in the frame of the lap";
    EXPECT_TRUE(game->screen().view(2).notice.lines.empty());
    // It stays a few seconds and then goes.
    ProblemNotice n = red.notice;
    EXPECT_EQ(problem_notice_alpha(n, n.shown_at + kViewNoticeMs - kProblemFadeMs - 1), 255);
    EXPECT_EQ(problem_notice_alpha(n, n.shown_at + kViewNoticeMs), 0);
    save_shot("save_notice");
}

// The same at the larger window, for a look (with DUSTLAP_SHOT_DIR set).
class SaveNoticeLarge : public SaveNotice {
  protected:
    SaveNoticeLarge() {
        output_w = 2560;
        output_h = 1440;
    }
};

TEST_F(SaveNoticeLarge, TheNoticeAtTheLargerWindow) {
    ASSERT_TRUE(lap_the_ring());
    EXPECT_TRUE(game->screen().view(1).banner.not_kept);
    save_shot("save_notice");
}

}  // namespace
