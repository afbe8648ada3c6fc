// Menu geometry at the window shapes the game meets, and the card row's
// glides when the extra card comes, changes and goes.
#include "frontend/menu_layout.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// SDL_Rect is a plain C struct without operator==, so rectangles are compared as tuples in the
// order x, y, w, h. A failed check then prints the four numbers too.
std::tuple<int, int, int, int> t(SDL_Rect r) {
    return {r.x, r.y, r.w, r.h};
}

// The text heights are 22 throughout, which gives the gaps and margins checked below round inputs.
// The last lap number is 20 wide against 10 for the others, so its place shows that the positions
// add up real widths.
ModeSizes sample_mode() {
    ModeSizes m;
    m.practice = {90, 22};
    m.race = {50, 22};
    m.chevron = {12, 22};
    m.laps_label = {70, 22};
    m.laps = {{10, 22}, {10, 22}, {20, 22}};
    return m;
}

TEST(MenuLayout, PlacesEveryElementForTheLogicalArea) {
    // The content keeps 1280x720 and is centred in whatever is larger: 800 rows leave 80 spare, so
    // it starts at y 40, and 1600 columns leave 320 spare, so it starts at x 160.
    struct Case {
        int W, H;
        SDL_Rect content;
    } cases[] = {{1280, 720, {0, 0, 1280, 720}}, {1280, 800, {0, 40, 1280, 720}}, {1600, 720, {160, 0, 1280, 720}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.W << "x" << k.H);
        SDL_Rect c = content_rect(k.W, k.H);
        ASSERT_EQ(t(c), t(k.content));
        // Expected positions are written as an offset from the content's corner, so one set of
        // numbers serves the three window shapes.
        int ox = c.x, oy = c.y;
        EXPECT_EQ(heading_anchor(c, 0).x, ox + 332);
        EXPECT_EQ(heading_anchor(c, 1).x, ox + 921);
        EXPECT_EQ(heading_anchor(c, 2).x, ox + 640);
        EXPECT_EQ(heading_anchor(c, 0).y, oy + 288);
        EXPECT_EQ(heading_anchor(c, 2).y, oy + 432);
        EXPECT_EQ(menu_row_y(c, 0), oy + 345);
        EXPECT_EQ(menu_row_y(c, 1), oy + 381);
        // The image is 4:1. At 60 % of 1280 it is 768 wide, hence 192 high, and (1280 - 768) / 2 =
        // 256 centres it.
        EXPECT_EQ(t(header_rect(c, 1600, 400)), t(SDL_Rect{ox + 256, oy, 768, 192}));

        SDL_Rect start = start_button_rect(c, 4.0);
        EXPECT_EQ(start.h, 57);
        EXPECT_EQ(start.y, oy + 310);
        EXPECT_EQ(start.x + start.w / 2, ox + 640);

        // The button is a square slightly larger than the 20 high question mark, and it keeps the
        // same distance of 11 from the right and bottom edges.
        SDL_Rect help = help_button_rect(c, 20);
        EXPECT_EQ(help.w, 22);
        EXPECT_EQ(c.x + c.w - (help.x + help.w), 11);
        EXPECT_EQ(c.y + c.h - (help.y + help.h), 11);

        // The anchor is the text's top left corner, so half the width and the full height are
        // added to reach the centre and the bottom edge.
        SDL_Point credits = credits_anchor(c, Size{400, 14});
        EXPECT_EQ(credits.y + 14, oy + 702);
        EXPECT_EQ(credits.x + 200, ox + 640);

        // Two cards and one gap make 200 + 16 + 200 = 416, so the row's middle lies 208 right of
        // its left edge. The cards are centred vertically on 554, half of 130 above and below.
        std::vector<SDL_Rect> row = layout_card_row({{200, 130}, {200, 130}}, c);
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[0].y + 65, oy + 554);
        EXPECT_EQ(row[1].x - (row[0].x + 200), 16);
        EXPECT_EQ(row[0].x + 208, ox + 640);

        // The output has the same size as the logical area here, so the scale is 1 without bars
        // and the pixel fields equal the logical positions.
        NameRow red = name_row(0, Size{40, 22}, c, k.W, k.H, k.W, k.H);
        EXPECT_EQ(red.label.x + 40 + 8, ox + 921) << "the label ends a gap left of the text column";
        EXPECT_EQ(red.text_left_px, ox + 921);
        EXPECT_EQ(red.text_centre_px, oy + 345);
        EXPECT_EQ(red.hit.x + red.hit.w, c.x + c.w);
    }
}

TEST(MenuLayout, NameTextIsPlacedInOutputPixelsThroughTheLetterbox) {
    // 1280x720 logical shown in a 2560x1600 output: scale 2, 80 px bars.
    NameRow blue = name_row(1, Size{40, 22}, content_rect(1280, 720), 1280, 720, 2560, 1600);
    // The width allows a scale of 2 and the height 2.22, and the smaller one is used. The picture
    // is then 1440 high in 1600 rows, so y gains 80 while x gains nothing: 1842 and 842.
    EXPECT_EQ(blue.text_left_px, 921 * 2);
    EXPECT_EQ(blue.text_centre_px, 381 * 2 + 80);
}

TEST(MenuLayout, HeaderKeepsTheImageShape) {
    SDL_Rect c = content_rect(1280, 720);
    // The image is a quarter the size of the one in the first test but has the same shape, and it
    // gets the same rectangle: the shape counts, not the resolution.
    EXPECT_EQ(t(header_rect(c, 400, 100)), t(SDL_Rect{256, 0, 768, 192}));
    // Too tall at 60 % width: as high as the content, centred.
    EXPECT_EQ(t(header_rect(c, 100, 200)), t(SDL_Rect{460, 0, 360, 720}));
}

TEST(MenuLayout, ModeItemsAndLapNumbersSitOnTheirRows) {
    SDL_Rect c = content_rect(1280, 720);
    ModeSizes m = sample_mode();
    // Filled in by the call with the place where the item's text begins, which is to the right of
    // the rectangle's edge because room is kept for the chevron.
    int text_x = 0;
    SDL_Rect practice = mode_item_rect(0, m, c, &text_x);
    // gap = 22 / 4, pad = 5 + 12, block 17 + 90 wide, centred on 332.
    EXPECT_EQ(t(practice), t(SDL_Rect{332 - 53, 345 - 11, 107, 22}));
    EXPECT_EQ(text_x, 332 - 53 + 17);
    LapRects lr = lap_rects(m, c);
    // The label follows the race text on the same row. With text_x at 296 it starts at 296 + 50 +
    // 22 = 368, and the numbers then start at 449, 470 and 491, each 11 after the item before it.
    EXPECT_EQ(lr.label.x, text_x + 50 + 2 * 11);
    EXPECT_EQ(lr.number[0].x, lr.label.x + 70 + 11);
    EXPECT_EQ(lr.number[2].x, lr.number[1].x + 10 + 11);
    EXPECT_EQ(lr.click_margin, 5);
    EXPECT_EQ(lr.number[1].y, 381 - 11);
}

TEST(MenuLayout, RowTooWideForTheContentIsScaledAsAWhole) {
    SDL_Rect c = content_rect(1280, 720);
    std::vector<Size> six(6, Size{231, 130});  // 1466 wide unscaled
    std::vector<SDL_Rect> row = layout_card_row(six, c);
    ASSERT_EQ(row.size(), 6u);
    // The factor is a fraction, so rounded positions may be off by a pixel. The edges must still
    // stay inside the content, while the centre, shape and gap are compared with a tolerance.
    EXPECT_GE(row.front().x, c.x);
    EXPECT_LE(row.back().x + row.back().w, c.x + c.w);
    EXPECT_NEAR((row.front().x + row.back().x + row.back().w) / 2.0, 640, 1);
    EXPECT_LT(row[0].w, 231);
    EXPECT_NEAR(double(row[0].h) / row[0].w, 130.0 / 231, 0.01);
    int gap = row[1].x - (row[0].x + row[0].w);
    // The gaps shrink by the same factor as the cards. With gaps left at 16 the row would no
    // longer be a scaled copy of the wide one.
    EXPECT_NEAR(gap, 16.0 * row[0].w / 231, 1.0);
    EXPECT_EQ(row[0].y + row[0].h / 2, 554);
    EXPECT_TRUE(layout_card_row({}, c).empty());
}

// Five cards take 5 * 200 + 4 * 16 = 1064 and start at x 108. Six take exactly 1280 and start at
// 0, still unscaled, so a glide moves the first card by 108 without changing its size. The members
// are initialised in the order declared, so c and fixed must stay above the two rows built from
// them.
class CardRow : public testing::Test {
  protected:
    SDL_Rect c = content_rect(1280, 720);
    std::vector<Size> fixed = std::vector<Size>(5, Size{200, 130});
    std::vector<SDL_Rect> alone = layout_card_row(fixed, c);
    std::vector<SDL_Rect> with_extra = layout_card_row(std::vector<Size>(6, Size{200, 130}), c);
};

TEST_F(CardRow, AddingGlidesTheFiveWhileTheSixthStandsAtItsPlace) {
    CardRowAnim a;
    a.extra_slot = 7;
    // Both timers start together when a card is added to a row that had none.
    a.extra_changed_at = a.swap_started_at = 1000;
    // The glide lasts 350 ms, so 1175 is its midpoint, where the first card is halfway between 108
    // and 0, at 54. Long after the end it stays at its target.
    struct Moment {
        uint32_t now;
        int first_x;
    } moments[] = {{1000, alone[0].x},
                   {1175, (alone[0].x + with_extra[0].x) / 2},
                   {1350, with_extra[0].x},
                   {5000, with_extra[0].x}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.now);
        std::vector<SDL_Rect> r = card_row_rects(fixed, Size{200, 130}, a, m.now, c);
        ASSERT_EQ(r.size(), 6u);
        EXPECT_EQ(r[0].x, m.first_x);
        EXPECT_EQ(t(r[5]), t(with_extra[5])) << "the sixth card never slides";
    }
}

TEST_F(CardRow, RemovingGlidesBackAndReleasesAfter350ms) {
    CardRowAnim a;
    // Slot 0 together with a non-zero extra_changed_at is what marks a removal that is still
    // gliding.
    a.extra_slot = 0;
    a.extra_changed_at = 2000;
    a.swap_started_at = 1500;
    // Starts as true so that the later check for false shows that the call has written it.
    bool released = true;
    std::vector<SDL_Rect> r = card_row_rects(fixed, Size{200, 130}, a, 2000, c, &released);
    ASSERT_EQ(r.size(), 5u) << "the removed card is gone from the first frame";
    EXPECT_EQ(r[0].x, with_extra[0].x);
    EXPECT_FALSE(released);
    r = card_row_rects(fixed, Size{200, 130}, a, 2175, c, &released);
    EXPECT_EQ(r[0].x, (alone[0].x + with_extra[0].x) / 2);
    r = card_row_rects(fixed, Size{200, 130}, a, 2350, c, &released);
    EXPECT_TRUE(released);
    EXPECT_EQ(t(r[0]), t(alone[0]));
    // The call that finds the glide finished also clears both timers in the struct it was given,
    // leaving the row at rest.
    EXPECT_EQ(a.extra_changed_at, 0u);
    EXPECT_EQ(a.swap_started_at, 0u);
}

TEST_F(CardRow, ReplacingSlidesFromTheCapturedRectangles) {
    CardRowAnim a;
    a.extra_slot = 8;
    a.extra_changed_at = 100;
    a.swap = true;
    // The slide is timed from here and not from extra_changed_at, which lies 2900 ms back and
    // would count as long finished.
    a.swap_started_at = 3000;
    // Captured under a wider extra card than the new one.
    std::vector<SDL_Rect> before =
        layout_card_row({{200, 130}, {200, 130}, {200, 130}, {200, 130}, {200, 130}, {300, 130}}, c);
    // Just the five fixed cards are captured. The new sixth card has no earlier place to slide
    // from.
    a.swap_from_count = 5;
    std::copy(before.begin(), before.begin() + 5, a.swap_from);
    std::vector<SDL_Rect> r = card_row_rects(fixed, Size{200, 130}, a, 3000, c);
    EXPECT_EQ(r[0].x, before[0].x);
    r = card_row_rects(fixed, Size{200, 130}, a, 3350, c);
    EXPECT_EQ(r[0].x, with_extra[0].x);
    EXPECT_FALSE(a.swap);
    EXPECT_EQ(a.swap_started_at, 3000u) << "the fade-in keeps its start";
}

TEST_F(CardRow, OnlyTheCapturedRectanglesSlide) {
    CardRowAnim a;
    a.extra_slot = 8;
    a.extra_changed_at = 100;
    a.swap = true;
    a.swap_started_at = 3000;
    a.swap_from_count = 2;
    // Both captured cards start at x 0. The second one belongs at 216 in the finished row, so
    // finding it at 0 proves that the capture was used.
    a.swap_from[0] = a.swap_from[1] = SDL_Rect{0, 0, 200, 130};
    a.swap_from[2] = a.swap_from[3] = a.swap_from[4] = SDL_Rect{-9999, -9999, 1, 1};  // never read
    std::vector<SDL_Rect> r = card_row_rects(fixed, Size{200, 130}, a, 3000, c);
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[1].x, 0);
    for (int k = 2; k < 6; ++k) EXPECT_EQ(t(r[k]), t(with_extra[k])) << k;
}

TEST_F(CardRow, WithoutAnExtraThumbnailTheRowStaysAsItIs) {
    CardRowAnim a;
    a.extra_slot = 6;
    a.extra_changed_at = 1000;
    // The slot is set and the time is 200 ms into what would be a glide, but a zero size means
    // there is no card to make room for, so the five keep their places.
    std::vector<SDL_Rect> r = card_row_rects(fixed, Size{}, a, 1200, c);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(t(r[0]), t(alone[0]));
}

}  // namespace
