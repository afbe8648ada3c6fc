/*
 * Times a block of text lines and paints it as a centred panel with a bar down its left edge.
 * Raising a notice only stores it; the opacity query starts its clock and turns its age into an
 * alpha, which the drawing takes together with the lines. The drawing keeps no state and shortens
 * the lines itself.
 */
#include "render/problem_notice.h"

#include <algorithm>

#include "render/hud_palette.h"
#include "render/text.h"

void raise_problem(ProblemNotice& notice, std::vector<std::string> lines, uint32_t shown_ms) {
    notice.lines = std::move(lines);
    notice.shown_at = 0;
    notice.shown_ms = shown_ms;
}

uint8_t problem_notice_alpha(ProblemNotice& notice, uint32_t now) {
    if (notice.lines.empty()) return 0;
    // Zero is kept for a clock not yet started, so a first frame at time 0 is stored as 1.
    if (notice.shown_at == 0) notice.shown_at = now != 0 ? now : 1;
    const uint32_t age = now - notice.shown_at;
    if (age >= notice.shown_ms) return 0;
    const uint32_t left = notice.shown_ms - age;
    // Full until the last 500 ms, then linear: of 8000 ms, an age of 7750 leaves 250, and 250 *
    // 255 / 500 gives 127.
    return left < kProblemFadeMs ? static_cast<uint8_t>(left * 255 / kProblemFadeMs) : 255;
}

std::vector<std::string> problem_notice_lines(const std::vector<std::string>& lines) {
    if (lines.size() <= kProblemNoticeLines) return lines;
    std::vector<std::string> out(lines.begin(), lines.begin() + (kProblemNoticeLines - 1));
    // This line takes one of the four places, so six lines show three and "and 3 more"; the count
    // is never below 2.
    out.push_back("and " + std::to_string(lines.size() - (kProblemNoticeLines - 1)) +
                  " more (the terminal lists them all)");
    return out;
}

void draw_problem_notice(SDL_Renderer* renderer, TTF_Font* font, double scale, const std::vector<std::string>& lines,
                         SDL_Rect area, int top, uint8_t alpha) {
    if (!font || lines.empty() || alpha == 0) return;
    const std::vector<std::string> shown = problem_notice_lines(lines);
    int w = 0, line_h = 0;
    for (const std::string& l : shown) {
        const TextSize s = measure_text(font, l, scale);
        w = std::max(w, s.w);
        line_h = std::max(line_h, s.h);
    }
    if (w <= 0 || line_h <= 0) return;
    const int pad = std::max(6, line_h / 2), bar = 4;
    const int panel_w = std::min(area.w - 8, w + 2 * pad + bar),
              panel_h = line_h * static_cast<int>(shown.size()) + 2 * pad;
    SDL_Rect panel{area.x + (area.w - panel_w) / 2, area.y + top, panel_w, panel_h};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const SDL_Color panel_color = unpack_rgba(hud_palette::kProblemPanel);
    // The fade multiplies the panel colour's own alpha, so the panel dims in step with the edge
    // and the text.
    SDL_SetRenderDrawColor(renderer, panel_color.r, panel_color.g, panel_color.b,
                           static_cast<uint8_t>(alpha * panel_color.a / 255));
    SDL_RenderFillRect(renderer, &panel);
    SDL_Rect edge{panel.x, panel.y, bar, panel.h};
    const SDL_Color edge_color = unpack_rgba(hud_palette::kProblemEdge);
    SDL_SetRenderDrawColor(renderer, edge_color.r, edge_color.g, edge_color.b, alpha);
    SDL_RenderFillRect(renderer, &edge);
    int y = panel.y + pad;
    for (const std::string& l : shown) {
        draw_text(renderer, font, l, panel.x + bar + pad, y, hud_palette::kProblem, scale, alpha);
        y += line_h;
    }
}
