// The menu's cards for tracks the players made themselves: one without a
// picture shows its grid and can be raced; one that cannot be raced says why.
#include <gtest/gtest.h>

#include <filesystem>

#include "../render/render_harness.h"
#include "frontend/grid_thumbnail.h"
#include "frontend/menu_visuals.h"
#include "render/world.h"

namespace fs = std::filesystem;

namespace {

// Lays out a tracks folder holding one shipped track and several written from this grid, opens the
// menu visuals on it, then checks the resulting cards, their problem texts and the pixels of a
// drawn frame. The fixture must write the files before it opens the visuals, and the tests rely on
// that slot layout. The tests after the fixture need no folder and call the caption and grid
// picture functions directly. The sizes and cell positions expected below come from this 16 by 10
// grid, so changing it means changing them too.
const char kHomeMade[] =
    "16 10\n"
    "gggggggggggggggg\n"
    "gwwwwwwwwwwwwwwg\n"
    "gw....!.*.....wg\n"
    "gw....!.......wg\n"
    "gw..gggggggg..wg\n"
    "gw..gggggggg..wg\n"
    "gw............wg\n"
    "gw............wg\n"
    "gwwwwwwwwwwwwwwg\n"
    "gggggggggggggggg\n";

class TrackCards : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::error_code ec;
        // Errors go to ec and are ignored, so a link left by an earlier test does not stop the
        // set-up.
        for (const char* entry : {"art", "sounds", "music"})
            fs::create_directory_symlink(fs::path(test_env::game_dir()) / entry, entry, ec);
        fs::remove_all("tracks", ec);
        fs::remove_all(".cache", ec);
        fs::create_directories("tracks");
        const std::string shipped = test_env::game_dir() + "/tracks/";
        for (const fs::directory_entry& e : fs::directory_iterator(shipped)) {
            const std::string name = e.path().filename().string();
            if (name[0] == '1') fs::create_symlink(e.path(), "tracks/" + name);
        }
        test_env::write_text("tracks/2_home.trk", kHomeMade);
        std::string no_start = kHomeMade;
        // The size line has no '*', so the first one found is the start marker; the grid keeps its
        // shape and loses only that cell.
        no_start[no_start.find('*')] = '.';
        test_env::write_text("tracks/3_nostart.trk", no_start);
        test_env::write_text("tracks/4_junk.trk", "junk\n");
        test_env::write_text("tracks/7_.trk", kHomeMade);
        // Comes after all the track files are written, because the cards and problems are checked
        // against them.
        open_menu_visuals(renderer, v);
        s = make_menu_state(1280, 720, 1280, 720, false, 1000);
    }
    void TearDown() override {
        // The visuals were opened with the base fixture's renderer, so they are released before it
        // is torn down.
        release_menu_visuals(v);
        RenderTest::TearDown();
    }
    MenuVisuals v;
    MenuState s;
};

TEST_F(TrackCards, EveryTrackFileHasACardAndTheUnraceableOnesSayWhy) {
    ASSERT_EQ(v.cards.size(), 4u) << "slots 1-4 all have a card, with or without a picture";
    // problems is indexed by slot number, while cards is indexed by position in the row: cards[1]
    // is slot 2.
    EXPECT_EQ(v.problems[1], "");
    EXPECT_EQ(v.problems[2], "");
    EXPECT_EQ(v.problems[3], "no start marker");
    EXPECT_EQ(v.problems[4], "no grid size on the first line");
    EXPECT_EQ(v.problems[7], "");
    for (const TrackCard& c : v.cards) {
        EXPECT_NE(c.thumb.tex, nullptr) << c.slot;
        EXPECT_EQ(c.problem.tex != nullptr, c.slot >= 3) << c.slot;
    }
    // The grid card keeps the grid's shape at the card height, cells whole.
    EXPECT_EQ(v.cards[1].thumb.h, 130);
    // 130 pixels over 10 rows gives 13 a cell, and 16 columns of 13 make 208.
    EXPECT_EQ(v.cards[1].thumb.w, 208);
}

TEST_F(TrackCards, AGridCardIsDrawnInTheGridsColoursAndAnUnraceableOneDarkened) {
    s.selected_card = 2;
    s.selected_slot = 3;
    menu_frame(renderer, s, v, 5000, 0, false);
    read_back();
    MenuGeometry g = menu_geometry(v);
    std::vector<SDL_Rect> cards = layout_card_row(g.cards, content_rect(1280, 720));
    // Home-made card: 13 pixels a cell; cell (8, 2) is the start, (0, 0) grass.
    const SDL_Rect home = cards[1];
    // Adding 6 samples the middle of a 13 pixel cell, clear of its edges: cell (8, 2) is read at
    // 110, 32 from the card's corner.
    auto cell_pixel = [&](SDL_Rect r, int col, int row) { return at(r.x + col * 13 + 6, r.y + row * 13 + 6); };
    for (auto [col, row, cell] : {std::tuple{0, 0, 'g'}, std::tuple{8, 2, '*'}, std::tuple{6, 3, '!'},
                                  std::tuple{1, 1, 'w'}, std::tuple{3, 6, '.'}}) {
        const SDL_Color want = raster_cell_color(static_cast<uint8_t>(cell));
        const Pixel p = cell_pixel(home, col, row);
        EXPECT_NEAR(p.r, want.r, 3) << cell;
        EXPECT_NEAR(p.g, want.g, 3) << cell;
        EXPECT_NEAR(p.b, want.b, 3) << cell;
    }
    // The card without a start marker: the same grid, darkened.
    const Pixel grass = cell_pixel(cards[2], 0, 0);
    EXPECT_LT(grass.g, raster_cell_color('g').g / 2);
    // Chosen, it says under itself why it cannot be raced.
    bool coral = false;
    // Both loops stop on the first match; otherwise a later pixel would overwrite coral with
    // false.
    for (int y = cards[2].y + cards[2].h + 10; y < cards[2].y + cards[2].h + 30 && !coral; ++y)
        for (int x = cards[2].x; x < cards[2].x + cards[2].w && !coral; ++x) {
            const Pixel p = at(x, y);
            coral = std::abs(p.r - kProblemColour.r) < 30 && std::abs(p.g - kProblemColour.g) < 30 &&
                    std::abs(p.b - kProblemColour.b) < 30;
        }
    EXPECT_TRUE(coral);
}

TEST_F(TrackCards, TheExtraCardOfAGridTrackIsBuiltAndCaptionedByItsFileName) {
    TrackCard card;
    // Slot 7 has no card in the row, so the test builds one itself and must release it.
    ASSERT_TRUE(build_card(renderer, v, 7, card));
    EXPECT_NE(card.thumb.tex, nullptr);
    EXPECT_NE(card.caption.tex, nullptr) << "7_.trk is captioned \"7_\"";
    EXPECT_EQ(card.problem.tex, nullptr);
    release_card(card);
    EXPECT_FALSE(build_card(renderer, v, 8, card)) << "no track file";
}

}  // namespace

TEST(TrackCaption, FileNameLessExtensionAndSlotPrefix) {
    EXPECT_EQ(card_caption("tracks/3_forest.trk"), "forest");
    EXPECT_EQ(card_caption("tracks/4_my_track.png"), "my_track");
    // Dropping the prefix here would leave nothing, so the whole stem is kept as the caption.
    EXPECT_EQ(card_caption("tracks/1_.png"), "1_");
    EXPECT_EQ(card_caption("1_a.trk"), "a");
    EXPECT_EQ(card_caption("tracks/7_.trk"), "7_");
}

TEST(GridThumbnail, AveragesLargeGridsAndEnlargesSmallOnesByWholeCells) {
    Track big = blank_track(400, 260, 'g');
    // Cells are stored row by row, so the first 400 are the top row.
    for (int c = 0; c < 400; ++c) big.cells[c] = '.';  // one road row on top
    SDL_Surface* s = grid_thumbnail(big, 130);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->h, 130);
    // 260 rows into 130 is a halving, so 400 columns become 200.
    EXPECT_EQ(s->w, 200);
    const uint8_t* top = static_cast<const uint8_t*>(s->pixels);
    const uint8_t* below = top + s->pitch * 10;
    // the top pixel row covers one road row and one grass row
    EXPECT_EQ(top[0], (60 + 30 + 1) / 2);
    // Pixel row 10 covers grid rows 20 and 21, both grass, so the average is the plain grass
    // colour.
    EXPECT_EQ(below[1], raster_cell_color('g').g);
    SDL_FreeSurface(s);

    Track small = blank_track(16, 10, '.');
    s = grid_thumbnail(small, 130);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 16 * 13);
    EXPECT_EQ(s->h, 130);
    SDL_FreeSurface(s);

    // At full card height each of the 2 rows would be 65 pixels, making the picture 325000 wide;
    // the limit is 1040.
    Track wide = blank_track(5000, 2, '.');
    s = grid_thumbnail(wide, 130);
    ASSERT_NE(s, nullptr);
    EXPECT_LE(s->w, 8 * 130) << "never wider than eight card heights";
    SDL_FreeSurface(s);

    EXPECT_EQ(grid_thumbnail(Track{}, 130), nullptr);
}
