// HUD: time formats, counters, fades, and where the band's texts land.
#include "render/hud.h"

#include <gtest/gtest.h>

#include "race/racer.h"
#include "render/text.h"
#include "render/view.h"
#include "render/world.h"
#include "render_harness.h"

namespace {

// Rounded to hundredths, halves up: 9999 ms becomes 1000 hundredths, 5 ms becomes one and 4 ms
// none.
TEST(HudTimes, RunningLapTimeNeverShowsMinutes) {
    EXPECT_EQ(format_running_time(9999), "10.00");
    EXPECT_EQ(format_running_time(5), "0.01");
    EXPECT_EQ(format_running_time(4), "0.00");
    EXPECT_EQ(format_running_time(75304), "75.30");
}

TEST(HudTimes, RaceTimeShowsMinutesFromAMinuteOnRounded) {
    EXPECT_EQ(format_race_time(60000), "1:00.00");
    EXPECT_EQ(format_race_time(59994), "59.99");
    // Rounding comes before the choice of format: 59995 ms makes 6000 hundredths, a full minute,
    // instead of printing 60.00.
    EXPECT_EQ(format_race_time(59995), "1:00.00");
    EXPECT_EQ(format_race_time(61234), "1:01.23");
    EXPECT_EQ(format_race_time(0), "0.00");
}

// The counter shows the lap being driven, finished laps plus one, held at the race length. Length
// 0 means no limit and leaves the slash out.
TEST(HudTimes, LapCounterStopsAtTheRaceLength) {
    EXPECT_EQ(lap_counter_text(0, 0), "LAP 1");
    EXPECT_EQ(lap_counter_text(3, 0), "LAP 4");
    EXPECT_EQ(lap_counter_text(0, 3), "LAP 1/3");
    EXPECT_EQ(lap_counter_text(3, 3), "LAP 3/3");
    EXPECT_EQ(lap_counter_text(7, 3), "LAP 3/3");
}

// The full alpha of 220 falls in proportion to the time left and is cut to a whole number: 220 *
// 349 / 350 gives 219, 220 * 1 / 350 gives 0. From the end on the result is -1, which differs from
// a popup faded to 0.
TEST(HudTimes, PopupFadesInItsLast350ms) {
    const int32_t until = 10000;
    EXPECT_EQ(popup_alpha(until, 8500), 220);
    EXPECT_EQ(popup_alpha(until, until - 350), 220);
    EXPECT_EQ(popup_alpha(until, until - 349), 219);
    EXPECT_EQ(popup_alpha(until, until - 1), 0);
    EXPECT_EQ(popup_alpha(until, until), -1);
    EXPECT_EQ(popup_alpha(0, 5), -1);
}

TEST(HudTimes, LastLapFlashesTwice) {
    const uint32_t start = 5000;
    struct Case {
        uint32_t after;
        bool shown;
    };
    // On for 320 ms, off for 100, on for 320 again, then off for good from 740. Both sides of each
    // switch are tried.
    for (Case c : {Case{0, true},
                   {319, true},
                   {320, false},
                   {419, false},
                   {420, true},
                   {739, true},
                   {740, false},
                   {100000, false}})
        EXPECT_EQ(last_lap_visible(start, start + c.after), c.shown) << c.after;
    // The unsigned difference wraps to 4294967286 here, which taken as it is would be long past
    // the end.
    EXPECT_TRUE(last_lap_visible(start, start - 10));  // a clock read just before counts as 0
    // Start 0 means no last lap has begun; 100 ms after a real start the text would show.
    EXPECT_FALSE(last_lap_visible(0, 100));
}

// A split-screen view on the right half, with fonts open and a grey frame. GoogleTest builds a new
// fixture for each test, so changes to cam and car stay within one test.
class HudDraw : public RenderTest {
  protected:
    PlayerView cam;
    Racer car;
    const Pixel bg{90, 90, 90, 255};

    void SetUp() override {
        RenderTest::SetUp();
        open_fonts();
        cam.viewport = viewport_for(ViewMode::split, 2);
        cam.body_color = BLUE_BODY_COLOR;
        clear(bg.r, bg.g, bg.b);
    }
    // band background: 150/255 black over the grey
    Pixel band_bg() const { return Pixel{37, 37, 37, 255}; }
};

TEST_F(HudDraw, BandTextsLandInTheirColumns) {
    car.progress.laps = 2;
    car.progress.best_lap_ms = 61234;
    // Half of 0.31, the speed at which the bar is full.
    car.car.state.speed = 0.31 / 2;
    draw_lap_band(renderer, cam.viewport, cam, car, 3, 12345, 98765, fonts, true);
    read_back();
    const ViewRect& vp = cam.viewport;
    const LapBandLayout l = lap_band_layout(vp, fonts);
    // band and colour square
    EXPECT_NEAR(at(vp.x + 3, 2).r, band_bg().r, 2);
    EXPECT_EQ(at(vp.x + 3, 35).r, bg.r);  // below the band
    Pixel square = at(vp.x + 12, 15);
    EXPECT_EQ(square.r, 80);
    EXPECT_EQ(square.b, 230);
    // speed bar half full, green
    Pixel bar = at(l.speed_bar_x + l.speed_bar_w / 4, 14);
    EXPECT_EQ(bar.g, 200);
    Pixel empty = at(l.speed_bar_x + l.speed_bar_w * 3 / 4, 14);
    EXPECT_NEAR(empty.r, 60, 8);

    // Smallest box around the pixels in the 30 band rows from x0 to x1 that differ from the empty
    // band; its width is 0 when none do.
    auto box = [&](int x0, int x1) { return changed_box({x0, 0, x1 - x0, 30}, band_bg(), 12); };
    auto inside = [&](SDL_Rect b, int x0, int x1, const char* what) {
        EXPECT_GT(b.w, 0) << what;
        EXPECT_GE(b.x, x0) << what;
        EXPECT_LE(b.x + b.w, x1) << what;
        EXPECT_GE(b.y, 0) << what;
        EXPECT_LE(b.y + b.h, 30) << what;
    };
    const double s = fonts.scale;
    // LAP 3/3 after two laps of three, from x + 26
    TextSize lap = measure_text(fonts.sans13, "LAP 3/3", s);
    // The searched strip is wider than the allowed one, here by 6 pixels on the left and 3 on the
    // right, so text that strays is caught and not cropped from view.
    inside(box(vp.x + 20, vp.x + 26 + lap.w + 4), vp.x + 26, vp.x + 26 + lap.w + 1, "lap counter");
    // running time right-aligned to its column
    TextSize run = measure_text(fonts.mono20, "12.35", s);
    // 12345 ms is 1234.5 hundredths and rounds up to 12.35.
    inside(box(l.lap_time_right - run.w - 6, l.lap_time_right + 4), l.lap_time_right - run.w, l.lap_time_right,
           "running time");
    // BEST and its time between the best label column and its right edge
    inside(box(l.best_label_x, l.best_time_right + 4), l.best_label_x, l.best_time_right, "best");
    inside(box(l.total_label_x, l.total_time_right + 4), l.total_label_x, l.total_time_right, "total");
    TextSize ghost = measure_text(fonts.sans13, "GHOST", s);
    inside(box(l.ghost_x - 4, l.ghost_x + ghost.w + 4), l.ghost_x, l.ghost_x + ghost.w + 1, "ghost");
    // the columns do not overlap and all lie inside this view
    EXPECT_LT(vp.x + 26 + lap.w, l.lap_time_right - measure_text(fonts.mono20, "99.99", s).w);
    EXPECT_GT(l.ghost_x + ghost.w, l.total_time_right);
    EXPECT_LT(l.ghost_x + ghost.w, l.speed_bar_x);
    EXPECT_LE(l.speed_bar_x + l.speed_bar_w, vp.x + vp.w);
}

TEST_F(HudDraw, BandShowsBestTotalAndGhostOnlyWhenTheyExist) {
    car.progress.laps = 0;
    car.progress.best_lap_ms = 0;
    draw_lap_band(renderer, cam.viewport, cam, car, 0, 4321, 4321, fonts, false);
    read_back();
    const LapBandLayout l = lap_band_layout(cam.viewport, fonts);
    // A total of 4321 is passed in, yet with no lap finished and no race length nothing may show
    // here. The strip stops 4 pixels before the speed bar to keep it out.
    EXPECT_EQ(changed_box({l.best_label_x, 0, l.speed_bar_x - 4 - l.best_label_x, 30}, band_bg(), 12).w, 0);
    // drifting turns the speed bar red
    car.car.state.drifting = 1;
    car.car.state.speed = 1.0;  // clamped to a full bar
    // No clear comes before this second draw, so the half-transparent band darkens twice and
    // band_bg() no longer holds; only the bar is read.
    draw_lap_band(renderer, cam.viewport, cam, car, 0, 4321, 4321, fonts, false);
    read_back();
    Pixel bar_end = at(l.speed_bar_x + l.speed_bar_w - 1, 14);
    EXPECT_EQ(bar_end.r, 220);
    EXPECT_EQ(bar_end.g, 80);
}

TEST_F(HudDraw, PopupIsCentredWithItsRecordLineBelow) {
    cam.banner.until_ticks = 5000;
    cam.banner.lap_ms = 42420;
    cam.banner.record = 2;
    // 1000 ms before the end the fade has not begun, so the popup is at its full alpha.
    draw_lap_popup(renderer, cam.viewport, cam.banner, fonts, 4000);
    read_back();
    const ViewRect& vp = cam.viewport;
    TextSize ts = measure_text(fonts.mono90, "42.42", fonts.scale);
    // The time is centred vertically, so its lower edge is (vp.h - ts.h) / 2 + ts.h below the
    // view's top. This box ends there and the next begins a row further down, which keeps time and
    // record line apart.
    SDL_Rect time_box = changed_box({vp.x, 0, vp.w, vp.y + (vp.h - ts.h) / 2 + ts.h}, bg);
    EXPECT_NEAR(time_box.x + time_box.w / 2, vp.x + vp.w / 2, 6);
    SDL_Rect line_box = changed_box({vp.x, vp.y + (vp.h - ts.h) / 2 + ts.h + 1, vp.w, 200}, bg);
    EXPECT_GT(line_box.w, 100);
    EXPECT_NEAR(line_box.x + line_box.w / 2, vp.x + vp.w / 2, 6);
    // the record line is red
    bool red = false;
    for (int x = line_box.x; x < line_box.x + line_box.w && !red; ++x)
        for (int y = line_box.y; y < line_box.y + line_box.h && !red; ++y) red = at(x, y).r > 200 && at(x, y).g < 80;
    EXPECT_TRUE(red);
    // gone once it is over
    clear(bg.r, bg.g, bg.b);
    draw_lap_popup(renderer, cam.viewport, cam.banner, fonts, 5000);
    read_back();
    EXPECT_EQ(changed_box({0, 0, 1280, 720}, bg, 0).w, 0);
}

TEST_F(HudDraw, LastLapAndWinnerSitInTheUpperPartOfTheView) {
    cam.final_lap_ticks = 1000;
    draw_last_lap(renderer, cam.viewport, cam.final_lap_ticks, fonts, 1100);
    read_back();
    SDL_Rect b = changed_box({0, 0, 1280, 720}, bg);
    EXPECT_GT(b.w, 200);
    EXPECT_GE(b.x, 640);
    EXPECT_NEAR(b.y + b.h / 2, 216, 20);  // 0.3 of 720
    clear(bg.r, bg.g, bg.b);
    // 320 ms after the start is the dark gap, and the winner text at alpha 0 leaves no mark, so
    // one check of the frame covers both.
    draw_last_lap(renderer, cam.viewport, cam.final_lap_ticks, fonts, 1320);
    draw_winner(renderer, cam.viewport, fonts, 0);
    read_back();
    EXPECT_EQ(changed_box({0, 0, 1280, 720}, bg, 0).w, 0);
    draw_winner(renderer, cam.viewport, fonts, 255);
    read_back();
    b = changed_box({0, 0, 1280, 720}, bg);
    EXPECT_NEAR(b.x + b.w / 2, 960, 10);
    EXPECT_NEAR(b.y + b.h / 2, 180, 24);  // a quarter of 720
}

// The wrong-way board: red with a white rim and white text, 30 % down the
// view it belongs to, and nothing while the car goes the right way.
TEST_F(HudDraw, WrongWayBoardInTheCarsView) {
    const ViewRect right{642, 0, 638, 720};
    draw_wrong_way(renderer, right, fonts, false);
    read_back();
    EXPECT_EQ(changed_box({0, 0, 1280, 720}, bg, 0).w, 0);

    draw_wrong_way(renderer, right, fonts, true);
    read_back();
    const TextSize ts = measure_text(fonts.sans40, "WRONG WAY", 1);
    const SDL_Rect b = wrong_way_board(right, ts.w, ts.h);
    EXPECT_NEAR(b.x + b.w / 2, 642 + 319, 1);
    EXPECT_NEAR(b.y + b.h / 2, 216, 1);
    EXPECT_GT(b.w, ts.w);
    const Pixel rim = at(b.x + 1, b.y + b.h / 2);
    EXPECT_GT(rim.r + rim.g + rim.b, 700);
    // A row just under the rim and above the letters: for b.h = 70 the rim term is 5, giving row
    // 9; for heights below 56 it stays at 3, giving row 7.
    const Pixel board = at(b.x + b.w / 2, b.y + 4 + (b.h / 14 > 3 ? b.h / 14 : 3));
    EXPECT_GT(board.r, 180);
    EXPECT_LT(board.g, 60);
    bool white_text = false;
    // Only the middle half is scanned, so the white rim at the ends cannot pass for text.
    for (int x = b.x + b.w / 4; x < b.x + 3 * b.w / 4 && !white_text; ++x) {
        const Pixel p = at(x, b.y + b.h / 2);
        white_text = p.r > 240 && p.g > 240 && p.b > 240;
    }
    EXPECT_TRUE(white_text);
    EXPECT_EQ(changed_box({0, 0, 640, 720}, bg, 0).w, 0) << "the other view untouched";
}

TEST_F(HudDraw, DividerAndGameOver) {
    draw_divider(renderer, 1280, 720);
    read_back();
    EXPECT_EQ(at(637, 400).r, bg.r);
    for (int x : {638, 641}) EXPECT_EQ(at(x, 400).r, 0);
    EXPECT_EQ(at(642, 719).r, bg.r);
    EXPECT_EQ(at(640, 0).r, 0);

    clear(bg.r, bg.g, bg.b);
    draw_game_over(renderer, 1280, 720, fonts, 1.0);
    read_back();
    EXPECT_EQ(at(5, 10).r, bg.r);                 // the band row stays undimmed
    EXPECT_NEAR(at(5, 700).r, 90 * 70 / 255, 2);  // 185/255 black
    // The dimmed background is sampled from the frame at a spot clear of text, so rounding in the
    // blend does not count as a change.
    SDL_Rect title = changed_box({0, 40, 1280, 320}, at(5, 700));
    EXPECT_NEAR(title.x + title.w / 2, 640, 8);
    EXPECT_LE(title.y + title.h, 366);
    SDL_Rect hint = changed_box({0, 361, 1280, 359}, at(5, 700));
    EXPECT_GT(hint.w, 200);
    EXPECT_NEAR(hint.x + hint.w / 2, 640, 8);
    // In the display face of "WINNER!" and the HUD's face, not the monospace:
    // the drawn widths are those of the text in those fonts (the banner adds
    // its outline and shadow).
    const int sans_title = measure_text(fonts.sans96, "GAME OVER", 1).w;
    const int mono_title = measure_text(fonts.mono90, "GAME OVER", 1).w;
    // Needed for the width check below: if the two faces came out nearly as wide, a tolerance of
    // 14 could not tell which one was used.
    ASSERT_GT(std::abs(sans_title - mono_title), 40);
    EXPECT_NEAR(title.w, sans_title, 14);
    EXPECT_NEAR(hint.w, measure_text(fonts.sans20, "press SPACE or ESC for the menu", 1).w, 4);
    // the fade-in starts from nothing
    clear(bg.r, bg.g, bg.b);
    // A negative value is held at nothing: neither the dimming nor the texts may show.
    draw_game_over(renderer, 1280, 720, fonts, -2.0);
    read_back();
    EXPECT_EQ(changed_box({0, 0, 1280, 720}, bg, 0).w, 0);
}

}  // namespace
