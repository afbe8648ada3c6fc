// The drawn countdown and the results under GAME OVER, on the software
// renderer at known moments.
#include <gtest/gtest.h>

#include "race/race_results.h"
#include "render/countdown_overlay.h"
#include "render/results_table.h"
#include "render/text.h"
#include "render/view.h"
#include "render_harness.h"
#include "sim/car.h"

namespace {

// Checks the countdown and the results twice over, first as plain values and then as pixels.
// countdown_look turns two flags and the elapsed milliseconds into an index, an alpha and a size,
// and the drawing tests hand that look to draw_countdown. In the same way race_results makes the
// rows that draw_results_table paints. The pixel tests keep one order: open the fonts, clear to a
// flat colour, draw, then read_back before a pixel is looked at. The moments are passed in as
// arguments, so no test waits.
TEST(CountdownLook, EachBeepBringsItsTextWhichFadesBeforeTheNext) {
    struct Case {
        bool running, after_go;
        uint32_t elapsed;
        int32_t index;
        int alpha;  // -1: anything above 0
    } cases[] = {
        {true, false, 0, 0, 255},
        {true, false, 500, 0, 255},
        {true, false, 949, 0, -1},
        {true, false, 950, -1, 0},
        {true, false, 1000, 1, 255},
        {true, false, 2999, -1, 0},
        {true, false, 2000, 2, 255},
        {false, true, 3000, 3, 255},
        {false, true, 3400, 3, 255},
        {false, true, 3000 + kGoShownMs - 1, 3, -1},
        {false, true, 3000 + kGoShownMs, -1, 0},
        {true, false, 3000, 3, 255},  // the frame before GO is handled already shows it
        {false, false, 500, -1, 0},   // no countdown: nothing
        {false, false, 3100, -1, 0},  // a practice start long after an old GO
    };
    // Rows in pairs pin a cutoff to the millisecond: at 949 the first text still has some alpha,
    // at 950 the index is -1 and the alpha 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        CountdownLook l = countdown_look(c.running, c.after_go, c.elapsed);
        EXPECT_EQ(l.index, c.index);
        if (c.alpha >= 0) {
            EXPECT_EQ(l.alpha, c.alpha);
        } else {
            // Mid-fade only "still visible" is required, so the curve of the fade may change
            // without touching the table.
            EXPECT_GT(l.alpha, 0);
        }
    }
    // the pop: small at the beep, past full size a moment later, then settled
    EXPECT_LT(countdown_look(true, false, 1000).size, 0.6);
    // 140 ms after the beep at 1000 the text is larger than full size; 300 ms after it the
    // overshoot must be over.
    EXPECT_GT(countdown_look(true, false, 1140).size, 1.0);
    EXPECT_DOUBLE_EQ(countdown_look(true, false, 1300).size, 1.0);
}

class CountdownDrawing : public RenderTest {};

// Both views are drawn before the single read_back, then each is searched for pixels that are no
// longer the grey of the clear.
TEST_F(CountdownDrawing, DigitsAppearInBothViewsAndAreGoneAfterTheFade) {
    open_fonts();
    const ViewRect views[2] = {viewport_for(ViewMode::split, 1), viewport_for(ViewMode::split, 2)};
    struct Moment {
        uint32_t elapsed;
        bool after_go;
        bool shown;
    } moments[] = {{400, false, true},
                   {960, false, false},
                   {2400, false, true},
                   {3300, true, true},
                   {3000 + kGoShownMs, true, false}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.elapsed);
        clear(60, 60, 60);
        // The two flags are opposites here: the countdown counts as running up to GO and as over
        // after it.
        const CountdownLook look = countdown_look(!m.after_go, m.after_go, m.elapsed);
        SDL_Rect region[2];
        for (int v = 0; v < 2; ++v) {
            draw_countdown(renderer, views[v], fonts, look);
            // The middle half of the view's height: for a view 720 high from row 0, rows 180 to
            // 539.
            region[v] = SDL_Rect{views[v].x, views[v].y + views[v].h / 4, views[v].w, views[v].h / 2};
        }
        read_back();
        for (int v = 0; v < 2; ++v) {
            SDL_Rect box = changed_box(region[v], Pixel{60, 60, 60, 255});
            if (!m.shown) {
                // A box of width 0 means that no pixel in the region changed.
                EXPECT_EQ(box.w, 0);
                continue;
            }
            // An assertion, because the centre taken below means nothing if no digit was drawn.
            ASSERT_GT(box.w, 20);
            EXPECT_GT(box.h, 50);  // large: a digit of the 96-point font
            // centred in its own view
            EXPECT_NEAR(box.x + box.w / 2, views[v].x + views[v].w / 2, 6);
        }
    }
}

TEST_F(CountdownDrawing, GoIsInTheWinnerGoldAndTheDigitsAreLight) {
    open_fonts();
    const ViewRect vp = viewport_for(ViewMode::split, 1);
    auto brightest = [&](uint32_t elapsed, bool after_go) {
        clear(0, 0, 0);
        draw_countdown(renderer, vp, fonts, countdown_look(!after_go, after_go, elapsed));
        read_back();
        // the most common bright colour of the face, averaged
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = vp.x; x < vp.x + vp.w; ++x) {
                Pixel p = at(x, y);
                // A pixel counts when its channels add up to more than 450, which keeps the dim
                // blended edges out of the average: 255, 200, 60 makes 515 and counts, the same
                // colour at half strength does not.
                if (p.r + p.g + p.b > 450) r += p.r, g += p.g, b += p.b, ++n;
            }
        // The divisor is at least 1, so a picture without bright pixels gives three zeros, which
        // fail the gold checks, instead of a division by zero.
        return std::array<double, 3>{r / std::max(1, n), g / std::max(1, n), b / std::max(1, n)};
    };
    auto go = brightest(3300, true);
    EXPECT_GT(go[0], go[2] + 60);  // gold: much more red than blue
    EXPECT_GT(go[1], go[2] + 30);
    auto digit = brightest(300, false);
    EXPECT_NEAR(digit[0], digit[2], 25);  // near white
}

class ResultsDrawing : public RenderTest {};

// The start is fixed at 1000, so race_ms is the span from start to finish: 81234 gives a finish_ms
// of 82234. Zeros stand for a car still racing.
Racer finished_car(int32_t player, const char* name, uint32_t finish_ticks, double race_ms, uint32_t best) {
    Racer r;
    r.player = player;
    r.name = name;
    r.progress.finish_ticks = finish_ticks;
    r.progress.race_start_ms = 1000;
    r.progress.finish_ms = 1000 + race_ms;
    r.progress.best_lap_ms = best;
    return r;
}

TEST(RaceResults, PlacesNamesTimesAndOutOfTime) {
    RaceSession race;
    race.laps = 3;
    race.winner = 2;
    Racer red = finished_car(1, "", 30000, 95000, 30100);
    Racer blue = finished_car(2, "Vesna", 10000, 81234, 26000);
    RaceOutcome outcome;
    // Index 0 is player 1. Red has finish values as well, so this shows that running out of time
    // overrides them.
    outcome.out_of_time[0] = true;
    std::vector<ResultRow> rows = race_results(race, red, blue, outcome);
    ASSERT_EQ(rows.size(), 2u);
    // The winner leads although red is passed in first.
    EXPECT_EQ(rows[0].player, 2);
    EXPECT_EQ(rows[0].label, "Vesna");
    EXPECT_TRUE(rows[0].finished);
    EXPECT_EQ(rows[0].total_ms, 81234u);
    EXPECT_EQ(rows[1].label, "Red");  // no name: the car's colour
    EXPECT_TRUE(rows[1].out_of_time);
    EXPECT_FALSE(rows[1].finished);
    EXPECT_EQ(rows[1].best_lap_ms, 30100u);

    // Escape after the winner: the other car is still racing and comes last
    race.winner = 1;
    red = finished_car(1, "Kiro", 9000, 70000, 22000);
    blue = finished_car(2, "", 0, 0, 0);
    rows = race_results(race, red, blue, RaceOutcome{});
    EXPECT_EQ(rows[0].label, "Kiro");
    EXPECT_EQ(rows[1].label, "Blue");
    // A car still racing is neither finished nor out of time, so both flags must be false.
    EXPECT_FALSE(rows[1].finished || rows[1].out_of_time);
    EXPECT_EQ(head_to_head_line("Kiro", 4, 2, "Vesna"), "Kiro 4 \u2013 2 Vesna");
}

TEST_F(ResultsDrawing, TheTableSitsBelowGameOverAndFadesInWithIt) {
    open_fonts();
    RaceSession race;
    race.laps = 3;
    race.winner = 1;
    Racer red = finished_car(1, "Kiro", 9000, 70000, 22000);
    Racer blue = finished_car(2, "Vesna", 9500, 71000, 23000);
    const std::vector<ResultRow> rows = race_results(race, red, blue, RaceOutcome{});
    const uint32_t colors[2] = {pack_rgba(220, 40, 40), pack_rgba(40, 90, 220)};
    const SDL_Rect below{0, 420, 1280, 300};

    clear(0, 0, 0);
    draw_results_table(renderer, 1280, 720, fonts, rows, colors, "Kiro 4 \u2013 2 Vesna", 0.0);
    read_back();
    // At fade 0 not even the swatches may leave a trace.
    EXPECT_EQ(changed_box(below, Pixel{0, 0, 0, 255}).w, 0);

    clear(0, 0, 0);
    draw_results_table(renderer, 1280, 720, fonts, rows, colors, "Kiro 4 \u2013 2 Vesna", 1.0);
    read_back();
    SDL_Rect box = changed_box(below, Pixel{0, 0, 0, 255});
    EXPECT_GT(box.w, 400);
    EXPECT_GE(box.y, 430);  // below the hint line under GAME OVER
    EXPECT_LT(box.y + box.h, 700);
    // both colour swatches are there, red above blue
    const SDL_Rect swatches{(1280 - 560) / 2 + 70, 440, 12, 120};
    int red_y = -1, blue_y = -1;
    for (int y = swatches.y; y < swatches.y + swatches.h; ++y) {
        // The strip starts at 360 + 70 = 430, so this walks down column 436 from row 440 to 559
        // and keeps the first row of each colour.
        Pixel p = at(swatches.x + 6, y);
        if (p.r == 220 && p.g == 40 && red_y < 0) red_y = y;
        if (p.b == 220 && p.g == 90 && blue_y < 0) blue_y = y;
    }
    // Also fails on -1, the mark for a swatch that was not found.
    EXPECT_GT(red_y, 0);
    EXPECT_GT(blue_y, red_y);
}

}  // namespace
