// What went wrong, shown to the players on whatever screen is up: a few lines
// on a dark panel that stay for some seconds and then fade.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kProblemNoticeMs = 8000;
constexpr uint32_t kProblemFadeMs = 500;
// More lines than this are summed up in one last line.
constexpr size_t kProblemNoticeLines = 4;

// A notice's clock starts with the first frame that shows it, so one raised
// before a screen is up is still seen in full.
struct ProblemNotice {
    std::vector<std::string> lines;
    uint32_t shown_at = 0;  // 0: not shown yet
    uint32_t shown_ms = kProblemNoticeMs;
};

// Raises a notice (replacing any) with its clock not yet started.
void raise_problem(ProblemNotice& notice, std::vector<std::string> lines, uint32_t shown_ms = kProblemNoticeMs);

// The notice's opacity at `now` (0 when there is nothing to show, or no
// longer); starts its clock at the first call with lines.
uint8_t problem_notice_alpha(ProblemNotice& notice, uint32_t now);

// The lines as drawn: at most kProblemNoticeLines, the last saying how many
// more there are.
std::vector<std::string> problem_notice_lines(const std::vector<std::string>& lines);

// Draws the lines centred at the top of `area` (logical units), `top` below
// its upper edge, in `font` rendered at `scale`.
void draw_problem_notice(SDL_Renderer* renderer, TTF_Font* font, double scale, const std::vector<std::string>& lines,
                         SDL_Rect area, int top, uint8_t alpha);
