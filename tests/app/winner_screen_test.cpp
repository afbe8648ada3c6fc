// The "-winner" test screen: it shows the banner in the red view beside the
// divider, stays up on other keys, and ends on Escape or a quit.
#include <gtest/gtest.h>

#include "../render/render_harness.h"
#include "app/winner_test.h"

namespace {

class WinnerScreen : public RenderTest {
  protected:
    static void push(SDL_EventType type, SDL_Scancode key = SDL_SCANCODE_UNKNOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = key;
        SDL_PushEvent(&e);
    }
};

TEST_F(WinnerScreen, ShowsTheBannerAndEndsOnEscapeOrQuitOnly) {
    open_fonts();
    const Pixel green{38, 86, 50, 255};
    push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    push(SDL_KEYDOWN, SDL_SCANCODE_W);
    ASSERT_TRUE(winner_test_frame(renderer, fonts)) << "another key ended it";
    read_back();
    // The banner in the red (left) view, a quarter down; the right view bare.
    const SDL_Rect banner = changed_box({0, 0, 636, 720}, green);
    EXPECT_GT(banner.w, 200);
    EXPECT_NEAR(banner.x + banner.w / 2, 320, 8);
    EXPECT_NEAR(banner.y + banner.h / 2, 180, 24);
    EXPECT_EQ(changed_box({644, 0, 636, 720}, green).w, 0);
    const Pixel divider = at(640, 400);
    EXPECT_EQ(divider.r + divider.g + divider.b, 0);

    push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(winner_test_frame(renderer, fonts));
    EXPECT_TRUE(winner_test_frame(renderer, fonts)) << "up again when called anew";
    push(SDL_QUIT);
    EXPECT_FALSE(winner_test_frame(renderer, fonts));
}

}  // namespace
