/*
 * Draws timed notices, standing lines, a problem panel and a fade from black on top of the frame
 * already rendered. Texts are stored with an end time that draw compares with its own now, so both
 * must come from the same clock. Layout is in a 1280 by 720 logical space, with scale_ turning
 * font pixels into logical ones.
 */
#include "app/overlays.h"

#include <cmath>
#include <cstdio>

#include "render/hud_palette.h"
#include "render/text.h"

namespace {

constexpr uint32_t kNoticeMs = 1000;
constexpr uint32_t kStatusMs = 2000;
constexpr uint32_t kNoticeFadeMs = 200;

}  // namespace

// A zero-length frame keeps the old figure, avoiding a division by zero. Otherwise the new frame
// weighs a tenth: at 60 fps, one 50 ms frame (20 fps) gives 54 + 2 = 56.
double smooth_fps(double fps, uint32_t elapsed_ms) {
    if (elapsed_ms == 0) return fps;
    double r = 1000.0 / elapsed_ms;
    return fps <= 0 ? r : 0.9 * fps + 0.1 * r;
}

void Overlays::notify(const std::string& text, uint32_t now) {
    notice_ = TimedText{text, now + kNoticeMs};
}

void Overlays::set_status(const std::string& text, uint32_t now) {
    status_ = TimedText{text, now + kStatusMs};
}

void Overlays::measure_frame(uint32_t elapsed_ms) {
    fps_ = smooth_fps(fps_, elapsed_ms);
}

void Overlays::draw_notice(uint32_t now) {
    TTF_Font* font = fonts_.sans40 ? fonts_.sans40 : fonts_.mono20;
    const std::string& text = notice_.text;
    if (!font || text.empty()) return;
    // Needs now before until, which draw checks first: the subtraction is unsigned and would wrap.
    // With 50 ms left f is 0.25, so the text's alpha is 63.
    double f = (notice_.until - now) / static_cast<double>(kNoticeFadeMs);
    if (f > 1) f = 1;
    const TextSize size = measure_text(font, text, scale_);
    int x = 640 - size.w / 2;
    int y = 216 - size.h / 2;
    draw_text(renderer_, font, text, x + 3, y + 3, hud_palette::kShadow, scale_, static_cast<uint8_t>(170 * f));
    draw_text(renderer_, font, text, x, y, hud_palette::kNotice, scale_, static_cast<uint8_t>(255 * f));
}

void Overlays::draw_lines() {
    TTF_Font* font = fonts_.mono20;
    if (!font || lines_.empty()) return;
    const int h = static_cast<int>(std::lround(TTF_FontHeight(font) / scale_));
    const int top = 262;
    // A dark band keeps the lines readable over any track.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const SDL_Color band = unpack_rgba(hud_palette::kBand);
    SDL_SetRenderDrawColor(renderer_, band.r, band.g, band.b, band.a);
    const SDL_Rect r{0, top - h / 2, 1280, h * (static_cast<int>(lines_.size()) + 1)};
    SDL_RenderFillRect(renderer_, &r);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const TextSize size = measure_text(font, lines_[i], scale_);
        const int x = 640 - size.w / 2, y = top + static_cast<int>(i) * h;
        draw_text(renderer_, font, lines_[i], x + 2, y + 2, hud_palette::kShadow, scale_, 170);
        draw_text(renderer_, font, lines_[i], x, y, hud_palette::kNotice, scale_, 255);
    }
}

void Overlays::draw_status_text(TTF_Font* font, const std::string& text, int x, int y, uint32_t colour) {
    draw_text(renderer_, font, text, x, y, colour, scale_, 255);
}

void Overlays::draw(uint32_t now) {
    // Drawn before the texts so that the black does not dim them. At 150 ms the alpha is 191; once
    // the fade is over, zero switches it off.
    if (fade_in_ticks_ != 0) {
        uint32_t d = now - fade_in_ticks_;
        if (d < kFadeInMs) {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, static_cast<Uint8>((1.0 - d / 600.0) * 255));
            SDL_RenderFillRect(renderer_, nullptr);
        } else {
            fade_in_ticks_ = 0;
        }
    }
    if (!notice_.text.empty() && now < notice_.until) draw_notice(now);
    draw_lines();
    if (const uint8_t a = problem_notice_alpha(problems_, now))
        draw_problem_notice(renderer_, fonts_.sans13, scale_, problems_.lines, SDL_Rect{0, 0, 1280, 720}, 40, a);

    // The status line sits one row below the frame rate, and keeps that row when the rate is
    // hidden.
    int h = fonts_.mono14 ? static_cast<int>(std::lround(TTF_FontHeight(fonts_.mono14) / scale_)) : 18;
    if (show_fps_) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f fps", fps_);
        draw_status_text(fonts_.mono14, text, 8, 36, hud_palette::kFps);
    }
    if (!status_.text.empty() && now < status_.until)
        draw_status_text(fonts_.mono14, status_.text, 8, h + 36, hud_palette::kStatus);
}
