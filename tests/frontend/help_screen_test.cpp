// The help screen drawn on the software renderer at a real output size and
// read back: the keyboard's place, the highlighted keys, the fade and the
// cached picture.
#include "frontend/help_screen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/text.h"
#include "test_env.h"

namespace {

// Channels are plain ints, so blending and differences cannot wrap as they would in eight bits.
struct Rgb {
    int r, g, b;
};

// The rim colour is searched for by exact match, while the face colour is the base that callout
// highlights are blended over.
constexpr Rgb kRim{16, 26, 56};
constexpr Rgb kFace{46, 64, 108};

// Predicts an ordinary alpha blend in whole numbers. Alpha 255 gives the source colour, alpha 0
// leaves dst, and anything between is cut down by the division, so callers compare blended colours
// with a small tolerance.
Rgb over(Rgb dst, uint32_t src) {
    const SDL_Color c = unpack_rgba(src);
    auto mix = [&](int s, int d) { return (s * c.a + d * (255 - c.a)) / 255; };
    return Rgb{mix(c.r, dst.r), mix(c.g, dst.g), mix(c.b, dst.b)};
}

// Tests draw into a texture of a chosen size, copy it to `pixels`, and then look up real output
// pixels there. The window stays hidden, and its own size does not limit the output under test.
class HelpScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_env::link_game_assets();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
        ASSERT_EQ(TTF_Init(), 0);
        window = SDL_CreateWindow("help", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // Target texture support is requested because both the simulated output and the cached
        // picture are drawn into.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        use_output(1920, 1080);
    }
    void TearDown() override {
        // The cached texture belongs to the renderer, so it has to go first: destroying a renderer
        // frees its textures too, and a later release would touch freed memory.
        release_help_screen(cache);
        if (target) SDL_DestroyTexture(target);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }

    // Draws into a target of w x h, as if that were the window's output.
    void use_output(int w, int h) {
        // The old target is unbound before it is destroyed, so the renderer does not keep a
        // texture that is gone.
        SDL_SetRenderTarget(renderer, nullptr);
        if (target) SDL_DestroyTexture(target);
        width = w;
        height = h;
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        SDL_SetRenderTarget(renderer, target);
        // Binding a target resets the logical size, so this has to follow the bind. For 1920 x
        // 1080 it makes one logical unit 1.5 output pixels.
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
    }

    // Draws one frame and refreshes `pixels` from it. The logical size is checked right after the
    // call, because the screen works at output resolution but must hand the renderer back as it
    // found it.
    void draw(float opacity) {
        draw_help_screen(renderer, 1280, 720, cache, opacity);
        int lw = 0, lh = 0;
        SDL_RenderGetLogicalSize(renderer, &lw, &lh);
        EXPECT_EQ(lw, 1280);
        EXPECT_EQ(lh, 720);
        // Logical scaling is switched off for the read, so the rectangle read is the whole target
        // in real pixels; it goes back on afterwards for the next draw.
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        // Widening the first factor makes the whole product a size_t. Assigning also fits the
        // buffer to the current output after use_output has changed it.
        pixels.assign(size_t(width) * height * 4, 0);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4), 0);
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
    }

    // Coordinates are output pixels, not logical ones, and must lie inside the output, as nothing
    // is checked. The row stride is width * 4, matching the pitch given to the read, and alpha is
    // dropped.
    Rgb at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    }

    // What was read back, as a PNG to look at.
    void save(const std::string& path) const {
        // The surface borrows the pixel memory instead of copying it, hence the cast, and freeing
        // the surface leaves the vector intact.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels.data()), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
    }

    // The background expected at row y, rounded to the nearest level. The last row is height - 1,
    // so t reaches exactly 1 there. Row 540 of 1080 gives t = 0.5005 and the colour 15, 27, 64.
    Rgb gradient_row(int y) const {
        const double t = double(y) / (height - 1);
        return Rgb{int(6 + 18 * t + 0.5), int(10 + 34 * t + 0.5), int(32 + 64 * t + 0.5)};
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    // Lives as long as the fixture, so a second draw in one test can reuse the picture made by the
    // first.
    HelpScreenCache cache;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

void expect_near(Rgb got, Rgb want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST(HelpLayout, KeyboardShrinksToAThirdOfTheHeightOnWideScreens) {
    // The keyboard is 23 units wide and 6.5 high: 1299 / 23 is about 56.48, and 6.5 of those round
    // to 367. It is centred across, (1920 - 1299) / 2 = 310, and its middle sits at two fifths of
    // the height, 432 - 183 = 249.
    const HelpLayout lay = help_layout(1920, 1080);
    EXPECT_EQ(lay.keyboard.x, 310);
    EXPECT_EQ(lay.keyboard.y, 249);
    EXPECT_EQ(lay.keyboard.w, 1299);
    EXPECT_EQ(lay.keyboard.h, 367);
    EXPECT_EQ(lay.gap, 3);
    EXPECT_EQ(lay.radius, 7);
    EXPECT_EQ(lay.thickness, 1);
    // A tall screen keeps the full width between the margins.
    const HelpLayout tall = help_layout(1200, 1600);
    EXPECT_EQ(tall.keyboard.x, 100);
    EXPECT_EQ(tall.keyboard.w, 1000);
    // Here the width sets the unit: 1000 / 23 is about 43.48, and 6.5 units round to 283. Half of
    // that, 141, is taken from 640, two fifths of 1600.
    EXPECT_EQ(tall.keyboard.h, 283);
    EXPECT_EQ(tall.keyboard.y, 640 - 141);
    // A tiny screen keeps a usable unit.
    EXPECT_EQ(help_layout(100, 60).unit, 8);
}

TEST(HelpKeys, CalloutRangesPickTheKeyTheyMean) {
    // Labels repeat on the keyboard, so a lookup needs a range of x as well. The last two columns
    // are the expected key's position in key units, not pixels.
    struct Case {
        const char* label;
        float x_min, x_max;
        float x, y;
    } cases[] = {
        {".", 19, 99, 21, 5.5f},      // numpad group
        {".", -1, 15, 10.25f, 4.5f},  // alternative group
        {"/", -1, 15, 11.25f, 4.5f},  // skips the numpad "/" listed before it
        {"/", -1, 99, 20, 1.5f},     {"Shift", -1, 99, 0, 4.5f},
    };
    for (const Case& c : cases) {
        const int i = find_keyboard_key(c.label, c.x_min, c.x_max);
        // A failed lookup gives -1, so the test must stop here before the result is used as an
        // index.
        ASSERT_GE(i, 0) << c.label;
        EXPECT_FLOAT_EQ(kKeyboardKeys[i].x, c.x) << c.label << " " << c.x_max;
        EXPECT_FLOAT_EQ(kKeyboardKeys[i].y, c.y) << c.label << " " << c.x_max;
    }
    EXPECT_EQ(find_keyboard_key("Ent", -1, 15), -1);
    // Q exists but stands left of x = 3, so a range that starts there must not find it.
    EXPECT_EQ(find_keyboard_key("Q", 3, 99), -1);
}

TEST_F(HelpScreenTest, KeyboardLandsWhereTheLayoutSays) {
    draw(1);
    // The rims of unhighlighted keys are the one place this exact colour shows.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    // The box starts inside out, with its minimum at the far edge and its maximum at -1, so a
    // frame without a single rim pixel fails the checks below.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb p = at(x, y);
            // Exact equality matters: a tolerance could let in blended edges or background pixels
            // and widen the box.
            if (p.r == kRim.r && p.g == kRim.g && p.b == kRim.b)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    // m + gap to the numpad's last column (x 22, one unit, less a gap), and
    // top + gap to the bottom row (y 5.5) at u = 1299 / 23.
    EXPECT_EQ(x0, 310 + 3);
    EXPECT_EQ(y0, 249 + 3);
    // 22 units are 1242.5 pixels, cut to 1242, and one more unit adds 56. Taking off the gap of 3,
    // and 1 because the bound is inclusive, gives 1604.
    EXPECT_EQ(x1, 310 + 1242 + 56 - 3 - 1);
    // The bottom row works the same way: 5.5 units are 310.6, cut to 310, which puts the last rim
    // row at 611.
    EXPECT_EQ(y1, 249 + 310 + 56 - 3 - 1);
}

TEST_F(HelpScreenTest, CalloutKeysShowTheirKindsColour) {
    draw(1);
    const HelpLayout lay = help_layout(width, height);
    // Expected faces are blended here from the highlight colours, so the test follows a change of
    // palette. The keys expected to show bare kFace guard against a highlight landing on a
    // neighbour or a namesake.
    struct Case {
        const char* label;
        float x_min, x_max;
        Rgb face;
    } cases[] = {
        {".", 19, 99, over(kFace, callout_highlight_color(0, 2))},
        {".", -1, 15, over(kFace, callout_highlight_color(0, 2))},
        {"/", -1, 15, over(kFace, callout_highlight_color(0, 2))},
        {"/", 19, 99, kFace},  // the numpad "/" is nobody's key
        {"Z", -1, 99, over(kFace, callout_highlight_color(0, 1))},
        {"C", -1, 99, over(kFace, callout_highlight_color(0, 1))},
        {"Esc", -1, 99, over(kFace, callout_highlight_color(1, 0))},
        {"PgDn", -1, 99, over(kFace, callout_highlight_color(1, 0))},
        {"K", -1, 99, over(kFace, callout_highlight_color(2, 0))},
        {"F12", -1, 99, over(kFace, callout_highlight_color(2, 0))},
        {"Q", -1, 99, kFace},
        {"", -1, 99, kFace},  // the space bar: no highlight
    };
    // The width of the rim in pixels, which the sample point has to step over.
    const int border = 2;
    for (const Case& c : cases) {
        const int i = find_keyboard_key(c.label, c.x_min, c.x_max);
        ASSERT_GE(i, 0) << c.label;
        const KeyboardKey& k = kKeyboardKeys[i];
        // Positions are cut to whole pixels after scaling by the fractional unit. The main block's
        // "/" at x 11.25 lands 635 pixels into the keyboard; scaling by a whole unit of 56 would
        // give 630 and drift further to the right.
        const int kx = lay.keyboard.x + int(k.x * lay.unit), ky = lay.keyboard.y + int(k.y * lay.unit);
        const int cy = ky + int(k.h * lay.unit) / 2;
        // just inside the face's left edge, clear of the label and leaders
        expect_near(at(kx + lay.gap + border + 2, cy), c.face, 2, c.label);
    }
    // The space bar's middle carries no label either.
    const int space = find_keyboard_key("", -1, 99);
    const KeyboardKey& k = kKeyboardKeys[space];
    // No blending is involved here, so the face colour has to match exactly.
    expect_near(at(lay.keyboard.x + int((k.x + k.w / 2) * lay.unit), lay.keyboard.y + int((k.y + 0.5) * lay.unit)),
                kFace, 0, "space bar middle");
}

TEST_F(HelpScreenTest, OpacityDarkensTowardsBlack) {
    // Column 4 lies well left of the keyboard, which starts at 310, so these samples see nothing
    // but the gradient and the fade.
    const int x = 4, ys[] = {0, 540, 1079};
    // Values outside 0 to 1 behave like the nearer end. Half opacity is kept as the eight-bit
    // level 128, so the factor is 128 / 255 and not exactly 0.5: the middle row's 15, 27, 64
    // becomes 8, 14, 32.
    struct Case {
        float opacity;
        double keep;
    } cases[] = {{-0.5f, 0}, {0, 0}, {0.5f, 128 / 255.0}, {1, 1}, {2, 1}};
    for (const Case& c : cases) {
        draw(c.opacity);
        for (int y : ys) {
            const Rgb g = gradient_row(y);
            const Rgb want{int(g.r * c.keep + 0.5), int(g.g * c.keep + 0.5), int(g.b * c.keep + 0.5)};
            // The temporary string lives until the end of this full statement, so its pointer
            // stays valid throughout the call.
            expect_near(at(x, y), want, 1, ("opacity " + std::to_string(c.opacity)).c_str());
        }
    }
    // the gradient's two ends
    draw(1);
    expect_near(at(x, 0), Rgb{6, 10, 32}, 0, "top");
    expect_near(at(x, height - 1), Rgb{24, 44, 96}, 0, "bottom");
}

TEST_F(HelpScreenTest, PictureIsCachedPerOutputSize) {
    draw(1);
    ASSERT_NE(cache.texture, nullptr);
    EXPECT_EQ(cache.width, 1920);
    EXPECT_EQ(cache.height, 1080);
    // Mark the cached picture: the next frame at this size must show the mark.
    SDL_SetRenderTarget(renderer, cache.texture);
    // With logical scaling off, the point lands on real pixel 7, 7, the same one that is read back
    // later. Blending is off too, so the colour is stored unchanged.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
    SDL_RenderDrawPoint(renderer, 7, 7);
    // The target and then its logical size are put back, in that order, because draw expects to
    // start from 1280 x 720 on the test's own output.
    SDL_SetRenderTarget(renderer, target);
    SDL_RenderSetLogicalSize(renderer, 1280, 720);
    draw(1);
    // Magenta can come from nowhere but the marked texture, so seeing it proves the picture was
    // copied and not drawn again.
    expect_near(at(7, 7), Rgb{255, 0, 255}, 0, "reused");

    use_output(1280, 720);
    draw(1);
    EXPECT_EQ(cache.width, 1280);
    EXPECT_EQ(cache.height, 720);
    // A new output size must discard the old picture. The mark would still be visible if the
    // cached texture had merely been stretched.
    expect_near(at(7, 7), gradient_row(7), 0, "rebuilt");
    // at 1280 x 720 the keyboard shrinks with the screen
    expect_near(at(208 + 2, 166 + 56 + 2 + 16), kRim, 0, "rim of ~ at 1280x720");
}

TEST(HelpLabels, BracketLinesAlignLeftOthersCentre) {
    // player 2: first line starts 4 gaps right of the column
    std::vector<SDL_Point> p2 = player_label_positions({"handbrake", "[or SHIFT]"}, {120, 100}, 2, 1157, 700, 40, 3);
    ASSERT_EQ(p2.size(), 2u);
    EXPECT_EQ(p2[0].x, 1169);
    EXPECT_EQ(p2[0].y, 680);
    EXPECT_EQ(p2[1].x, 1169);
    EXPECT_EQ(p2[1].y, 680 + 31);
    // player 1: first line ends 4 gaps left of the column, the next is centred
    std::vector<SDL_Point> p1 = player_label_positions({"accelerate", "(brake)"}, {130, 80}, 1, 400, 500, 40, 3);
    ASSERT_EQ(p1.size(), 2u);
    EXPECT_EQ(p1[0].x, 400 - 12 - 130);
    EXPECT_EQ(p1[1].x, 258 + 65 - 40);
    std::vector<SDL_Point> p1b = player_label_positions({"x", "[y"}, {130, 80}, 1, 400, 500, 40, 3);
    // An opening bracket is enough to switch from centring to the first line's left edge; no
    // closing one is needed.
    EXPECT_EQ(p1b[1].x, p1b[0].x);
}

TEST(RoundedRect, RowInsetsFollowTheCornerCircle) {
    // The insets match radius minus the circle's half width at a whole-pixel distance from the
    // corner's centre, rounded. With radius 10, row 1 is 8 away: the half width is sqrt(100 - 64)
    // = 6 and the inset 4. Bottom rows mirror the top ones, and radius 0 insets nothing.
    struct Case {
        int h, radius;
        std::vector<int> insets;
    } cases[] = {
        {8, 3, {1, 0, 0, 0, 0, 0, 0, 1}},
        {8, 4, {1, 1, 0, 0, 0, 0, 1, 1}},
        {20, 10, {6, 4, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 6}},
        {5, 0, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < c.h; ++i)
            EXPECT_EQ(rounded_row_inset(i, c.h, c.radius), c.insets[i]) << c.radius << " " << i;
}

TEST_F(HelpScreenTest, RoundedRectFillsRowSpansWithTheClampedRadius) {
    // The rectangles stand apart on one canvas, so a single read-back serves all of them. A radius
    // of 6 on a height of 8 is limited to half the height, and a negative one becomes 0.
    struct Case {
        SDL_Rect rect;
        int radius;
        std::vector<int> insets;
    } cases[] = {
        {{10, 10, 12, 8}, 3, {1, 0, 0, 0, 0, 0, 0, 1}},
        {{40, 10, 12, 8}, 6, {1, 1, 0, 0, 0, 0, 1, 1}},  // clamped to 4
        {{70, 10, 6, 5}, -2, {0, 0, 0, 0, 0}},           // clamped to 0
    };
    // Rectangles are given in real pixels here, so logical scaling has to be off or rows would not
    // match the table one for one.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Case& c : cases) fill_rounded_rect(renderer, c.rect, c.radius, pack_rgba(200, 100, 50));
    pixels.assign(size_t(width) * height * 4, 0);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4), 0);
    for (const Case& c : cases)
        for (int i = 0; i < c.rect.h; ++i) {
            int first = -1, last = -1;
            // The scan starts two pixels before the rectangle and ends two after it, so a row
            // spilling over its side is caught as well as one that is too short.
            for (int x = c.rect.x - 2; x < c.rect.x + c.rect.w + 2; ++x)
                if (at(x, c.rect.y + i).r == 200) {
                    if (first < 0) first = x;
                    last = x;
                }
            EXPECT_EQ(first, c.rect.x + c.insets[i]) << c.radius << " row " << i;
            // The last filled pixel is inclusive: x 10, width 12 and inset 1 give a row from 11 to
            // 20.
            EXPECT_EQ(last, c.rect.x + c.rect.w - c.insets[i] - 1) << c.radius << " row " << i;
        }
}

}  // namespace

namespace {
std::string azerty_names(int32_t sc) {
    switch (sc) {
        case SDL_SCANCODE_Z: return "W";
        case SDL_SCANCODE_W: return "Z";
        case SDL_SCANCODE_Q: return "A";
        case SDL_SCANCODE_A: return "Q";
        case SDL_SCANCODE_SEMICOLON: return "M";
        case SDL_SCANCODE_M: return ",";
        case SDL_SCANCODE_COMMA: return ";";
        case SDL_SCANCODE_GRAVE: return "\xC2\xB2";  // ²
        default: return us_key_name(sc);
    }
}
}  // namespace

// The drawn keyboard is labelled as the player's own: on AZERTY the key red
// turns left with reads "W". The numpad is the same everywhere.
TEST(HelpKeys, KeysAreLabelledByThePlayersLayout) {
    // Keys are looked up by their US label whatever the layout, because the table itself does not
    // change; the layout affects the text shown.
    const KeyboardKey& z = kKeyboardKeys[find_keyboard_key("Z", -1, 99)];
    EXPECT_EQ(keyboard_key_scancode(z), SDL_SCANCODE_Z);
    EXPECT_EQ(keyboard_key_label(z, azerty_names), "W");
    EXPECT_EQ(keyboard_key_label(kKeyboardKeys[find_keyboard_key("~", -1, 99)], azerty_names), "\xC2\xB2");
    EXPECT_EQ(keyboard_key_label(kKeyboardKeys[find_keyboard_key(",", -1, 99)], azerty_names), ";");
    const KeyboardKey& pad1 = kKeyboardKeys[find_keyboard_key("1", 19, 99)];
    // Scancode 0 is SDL's unknown key. It marks a key whose table label is shown as it is, without
    // asking the layout.
    EXPECT_EQ(keyboard_key_scancode(pad1), 0);
    EXPECT_EQ(keyboard_key_label(pad1, azerty_names), "1");
    const KeyboardKey& pad_slash = kKeyboardKeys[find_keyboard_key("/", 19, 99)];
    EXPECT_EQ(keyboard_key_scancode(pad_slash), 0);
    EXPECT_EQ(keyboard_key_label(kKeyboardKeys[find_keyboard_key("Tab", -1, 99)], azerty_names), "Tab");
    // Every character key of the main block has its place.
    int placed = 0;
    for (const KeyboardKey& k : kKeyboardKeys) placed += keyboard_key_scancode(k) != 0;
    // These are the 26 letters, 10 digits and 11 punctuation keys of a US main block. The
    // comparison adds 0 or 1 per key.
    EXPECT_EQ(placed, 47);
}

// Drawn with AZERTY's names, the face of the key at Z's place shows another
// letter than with a US layout's; the numpad's faces do not change.
TEST_F(HelpScreenTest, TheDrawnKeyboardFollowsTheLayout) {
    // Collects the red channel from the middle half of the key's first unit, which keeps the rim
    // out. With a unit of 56 that is 28 x 28 samples, enough to tell two letters apart without
    // reading text.
    auto face_pixels = [&](const char* label, float x_min) {
        const HelpLayout lay = help_layout(width, height);
        const KeyboardKey& k = kKeyboardKeys[find_keyboard_key(label, x_min, 99)];
        const int u = static_cast<int>(lay.unit);
        std::vector<int> out;
        for (int y = lay.keyboard.y + static_cast<int>(k.y * lay.unit) + u / 4; y < lay.keyboard.y + static_cast<int>(k.y * lay.unit) + 3 * u / 4; ++y)
            for (int x = lay.keyboard.x + static_cast<int>(k.x * lay.unit) + u / 4; x < lay.keyboard.x + static_cast<int>(k.x * lay.unit) + 3 * u / 4; ++x)
                out.push_back(at(x, y).r);
        return out;
    };
    cache.names = us_key_name;
    draw(1);
    const std::vector<int> us_z = face_pixels("Z", -1), us_pad = face_pixels("1", 19);
    // Screenshots are written just when this variable names a folder; a normal run leaves no
    // files.
    if (const char* dir = std::getenv("DUSTLAP_SHOT_DIR")) save(std::string(dir) + "/help_us.png");
    // The output size stays the same, so without this release the second draw would reuse the
    // picture with the US letters.
    release_help_screen(cache);
    cache.names = azerty_names;
    draw(1);
    if (const char* dir = std::getenv("DUSTLAP_SHOT_DIR")) save(std::string(dir) + "/help_azerty.png");
    EXPECT_NE(face_pixels("Z", -1), us_z);
    // The numpad comparison is exact, which also shows that redrawing gives identical pixels and
    // that the difference at Z comes from its label.
    EXPECT_EQ(face_pixels("1", 19), us_pad);
}
