/*
 * Keeps the two players' views and draws them, with their HUD and the game-over layer, into one
 * window. The layout mode decides both the viewports and which view is skipped, so it should
 * change only through set_mode(). Each frame, follow() moves the cameras and draw() then paints
 * from the same interpolated poses; record_trails() runs per physics step instead. The renderer
 * and the fonts are borrowed and must outlive this object, while the view textures are its own.
 */
#include "app/race_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "race/lap_clock.h"
#include "render/car_art_preload.h"
#include "render/hud.h"
#include "render/hud_palette.h"
#include "render/results_table.h"
#include "render/text.h"
#include "render/track_tiles.h"
#include "render/view.h"
#include "render/world.h"

namespace {

// Game over fades in, and the winner banner out, over this long.
constexpr double kGameOverFadeMs = 2000.0;
// How far over the car's centre its name sits, in logical pixels.
constexpr int kNameTagLift = 14;
// How far a car's sprite reaches from its centre at any heading, in logical
// pixels at zoom 1 (half its diagonal, with a pixel to spare).
constexpr double kCarReach = 16;

}  // namespace

// With the other car at (100, 100) and a 40 x 16 tag, the place above is (80, 70) and the one
// below (80, 114). If this player's car is at (100, 70) with reach 16, it touches the upper tag
// but is 44 pixels from the lower one, so the tag goes below. When both places would cover the
// car, above wins.
TagPlace name_tag_place(double cx, double cy, double ox, double oy, int w, int h, double reach) {
    TagPlace above;
    above.x = static_cast<int>(std::lround(cx)) - w / 2;
    above.y = static_cast<int>(std::lround(cy)) - h - kNameTagLift;
    TagPlace below = above;
    below.y = static_cast<int>(std::lround(cy)) + kNameTagLift;
    auto covers = [&](const TagPlace& t) {
        // Clamping the car's centre to the rectangle gives the tag's nearest point, and a centre
        // inside the tag gives distance 0.
        const double nx = std::clamp(ox, static_cast<double>(t.x), static_cast<double>(t.x + w));
        const double ny = std::clamp(oy, static_cast<double>(t.y), static_cast<double>(t.y + h));
        return std::hypot(ox - nx, oy - ny) < reach;
    };
    return covers(above) && !covers(below) ? below : above;
}

void RaceScreen::draw_name_tag(const TrackStage& stage, const PlayerView& view, const CarPose& own_pose,
                               const CarPose& pose, const std::string& name, uint8_t alpha) {
    TTF_Font* font = fonts_.sans13;
    if (!font || name.empty() || alpha == 0) return;
    const SizedTexture& shown = stage.shown();
    // The view is placed by this player's own pose, because the camera belongs to them. Both cars
    // are then turned from track cells into pixels with the same origin and scale.
    const ViewPlacement place = place_view(view, own_pose, stage.track(), shown.width, shown.height);
    const double k = pixels_per_cell();
    const double scale = fonts_.scale > 0 ? fonts_.scale : 1.0;
    const TextSize size = measure_text(font, name, scale);
    // Clear of both cars' sprites at any heading.
    const TagPlace tag =
        name_tag_place(place.origin_x + k * pose.x, place.origin_y + k * pose.y, place.origin_x + k * own_pose.x,
                       place.origin_y + k * own_pose.y, size.w, size.h, kCarReach * zoom_factor());
    const int x = tag.x, y = tag.y;
    const ViewRect& vp = view.viewport;
    // A tag wholly outside the view is skipped; one partly outside is cut by the clip below, so in
    // split view it cannot spill into the other half.
    if (x + size.w < vp.x || x > vp.x + vp.w || y + size.h < vp.y || y > vp.y + vp.h) return;
    const SDL_Rect clip{vp.x, vp.y, vp.w, vp.h};
    SDL_RenderSetClipRect(renderer_, &clip);
    // The shadow goes first, one pixel down and right, at two thirds of the name's alpha: 255
    // gives 170. It therefore fades together with the car.
    draw_text(renderer_, font, name, x + 1, y + 1, hud_palette::kShadow, scale, static_cast<uint8_t>(alpha * 2 / 3));
    draw_text(renderer_, font, name, x, y, hud_palette::kPlainText, scale, alpha);
    // The clip is renderer state and would cut everything drawn later if it stayed set.
    SDL_RenderSetClipRect(renderer_, nullptr);
}

RaceScreen::~RaceScreen() {
    destroy_view_textures(blue_);
    destroy_view_textures(red_);
}

void RaceScreen::drop_track_tiles() {
    destroy_view_tiles(red_.tiles);
    destroy_view_tiles(blue_.tiles);
}

// Can be called again: each new texture is made before the old one is destroyed and replaced, so
// none leaks.
void RaceScreen::load_car_art() {
    red_.body_color = RED_BODY_COLOR;
    red_.trim_color = RED_TRIM_COLOR;
    blue_.body_color = BLUE_BODY_COLOR;
    blue_.trim_color = BLUE_TRIM_COLOR;
    for (int p = 0; p < 2; ++p) {
        const CarArt& a = kCarArt[p];
        SDL_Texture* sprite = car_sprite(renderer_, a);
        if (!sprite) std::fprintf(stderr, "car art %s: %s\n", a.label, SDL_GetError());
        PlayerView& view = p == 0 ? red_ : blue_;
        if (view.sprite) SDL_DestroyTexture(view.sprite);
        view.sprite = sprite;
        SDL_Texture* ghost = car_ghost_sprite(renderer_, a);
        if (view.ghost_sprite) SDL_DestroyTexture(view.ghost_sprite);
        view.ghost_sprite = ghost;
    }
    // The constructor sets no viewports, so this is what first derives them from the mode.
    set_mode(mode_);
}

void RaceScreen::set_mode(ViewMode mode) {
    mode_ = mode;
    red_.viewport = viewport_for(mode_, 1);
    blue_.viewport = viewport_for(mode_, 2);
}

ViewMode RaceScreen::toggle_solo(int player) {
    const ViewMode solo = player == 1 ? ViewMode::p1_solo : ViewMode::p2_solo;
    set_mode(mode_ == solo ? ViewMode::split : solo);
    return mode_;
}

bool RaceScreen::hidden(int player) const {
    return (player == 1 && mode_ == ViewMode::p2_solo) || (player == 2 && mode_ == ViewMode::p1_solo);
}

void RaceScreen::reset(const RaceState& race, uint32_t now) {
    reset_view(red_, race.red.car.state, now);
    reset_view(blue_, race.blue.car.state, now);
}

// A car with a finish time leaves no more marks, while the other car's trail goes on.
void RaceScreen::record_trails(const RaceState& race, uint32_t now) {
    if (race.red.progress.finish_ticks == 0) record_trail(red_.trail, race.red.car.state, now);
    if (race.blue.progress.finish_ticks == 0) record_trail(blue_.trail, race.blue.car.state, now);
}

void RaceScreen::follow(const DrawnFrame& frame, const Track& track, double dt) {
    const double k = pixels_per_cell();
    for (PlayerView* view : {&red_, &blue_}) {
        const ViewRect& vp = view->viewport;
        // The view's size in track cells: 640 pixels at 4 pixels per cell is 160 cells. A scale of
        // 0 gives size 0 instead of a division by zero.
        double vw = k > 0 ? vp.w / k : 0, vh = k > 0 ? vp.h / k : 0;
        view->camera.follow(view == &red_ ? frame.red_pose : frame.blue_pose, track, dt, vw, vh);
    }
}

void RaceScreen::draw(const DrawnFrame& frame, const TrackStage& stage, const RaceState& state,
                      const RaceOutcome& outcome, const CountdownLook& countdown, bool countdown_running) {
    const uint32_t t2 = frame.t2;
    const RaceSession& session = state.session;

    double u = 0;
    int banner_alpha = 255;
    if (session.race_over) {
        // 500 ms after the end u is 0.25 and the banner's alpha is 191. From 2000 ms on u stays at
        // 1 and the banner is no longer drawn.
        u = (t2 - session.race_over_ticks) / kGameOverFadeMs;
        if (u > 1) {
            u = 1;
            banner_alpha = 0;
        } else {
            banner_alpha = static_cast<int>(std::lround((1 - u) * 255));
        }
    }

    const SizedTexture& shown = stage.shown();
    for (int p = 0; p < 2; ++p) {
        // Only the drawing is skipped; the hidden view's camera and trail are kept up elsewhere,
        // so it is ready when the layout changes.
        if (hidden(p + 1)) continue;
        const Racer& me = p == 0 ? state.red : state.blue;
        const Racer& other = p == 0 ? state.blue : state.red;
        const PlayerView& my_view = p == 0 ? red_ : blue_;
        const PlayerView& other_view = p == 0 ? blue_ : red_;
        const CarPose& my_pose = p == 0 ? frame.red_pose : frame.blue_pose;
        const CarPose& other_pose = p == 0 ? frame.blue_pose : frame.red_pose;
        const std::optional<CarPose>& ghost = frame.ghosts[p];
        draw_player_view(renderer_, shown.texture, shown.width, shown.height, stage.track(), my_view, my_pose,
                         me.progress.fade_alpha, other_view, other_pose, other.progress.fade_alpha,
                         ghost && ghosts_ ? &*ghost : nullptr, other_car_);
        // After the cars, so the name lies over them, and before the HUD, which stays on top. It
        // uses the other car's fade, so car and name vanish together.
        if (other_car_) draw_name_tag(stage, my_view, my_pose, other_pose, other.name, other.progress.fade_alpha);
        const ViewRect& vp = my_view.viewport;
        // The lap and race times run on the simulation clock, while the popups and notices below
        // are timed by t2.
        const int32_t lap_ms = lap_clock_ms(me.progress, countdown_running, state.sim_clock_ms);
        const int32_t total_ms = race_clock_ms(me.progress, countdown_running, state.sim_clock_ms);
        draw_lap_band(renderer_, vp, my_view, me, session.laps, lap_ms, total_ms, fonts_, ghosts_);
        draw_lap_popup(renderer_, vp, my_view.banner, fonts_, t2);
        draw_last_lap(renderer_, vp, my_view.final_lap_ticks, fonts_, t2);
        draw_wrong_way(renderer_, vp, fonts_, me.progress.wrong_way.shown && !session.race_over);
        draw_view_notice(renderer_, vp, (p == 0 ? red_ : blue_).notice, fonts_, t2);
        draw_countdown(renderer_, vp, fonts_, countdown);
        // Before game over the alpha is 255, so the winner sees the banner at full strength while
        // the other car is still racing.
        if (banner_alpha != 0 && session.winner == me.player)
            draw_winner(renderer_, vp, fonts_, static_cast<uint8_t>(banner_alpha));
    }
    if (mode_ == ViewMode::split) draw_divider(renderer_, 1280, 720);
    // Drawn last and across the whole window, over both views and the divider, with the table on
    // top of the game-over layer. The colours are in the order red, blue, like the racers passed
    // beside them.
    if (session.race_over) {
        draw_game_over(renderer_, 1280, 720, fonts_, u);
        const uint32_t colors[2] = {red_.body_color, blue_.body_color};
        draw_results_table(renderer_, 1280, 720, fonts_, race_results(session, state.red, state.blue, outcome), colors,
                           outcome.head_to_head_line, u);
    }
}
