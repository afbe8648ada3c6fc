// The title screen shown once at start-up: the intro picture fitted to the
// screen, a blinking start line and the menu music, until Space or a click
// goes on or Esc quits.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "render/font_set.h"
#include "render/frame_pacing.h"
#include "render/problem_notice.h"

struct AudioEngine;

// Where a picture of pic_w x pic_h lands on a screen of W x H: as large as
// fits with its aspect kept, centred.
SDL_Rect fit_intro_picture(int pic_w, int pic_h, int W, int H);

// The start line shows for the first 600 ms of every second of the tick clock.
bool intro_text_visible(uint32_t ticks);

// The tick clock the blink follows; null means SDL's.
using IntroClock = uint32_t (*)();

// Starts decoding the intro picture on a thread of its own, for a start that
// opens with the intro, so that the intro's first frame need not wait for it.
void preload_intro_picture();

// Runs the intro's own loop; true when the players go on (Space or a mouse
// button), false on Esc or a closed window, which also switches the music off.
// F11 flips `fullscreen` and the window with it. `after_first_frame` runs once,
// as soon as the first frame is presented: what can wait until the intro shows.
// A problem notice, when given, is shown over the picture while it lasts.
bool run_intro(SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, const FontSet& fonts, bool& fullscreen,
               IntroClock clock = nullptr, const std::function<void()>& after_first_frame = {},
               ProblemNotice* notice = nullptr);

// Draws and presents one frame; the texture and the notice may be null.
// With a pacer the frame is presented through it (present_paced).
void draw_intro_frame(SDL_Renderer* renderer, SDL_Texture* picture, int pic_w, int pic_h, int W, int H,
                      const FontSet& fonts, uint32_t ticks, ProblemNotice* notice = nullptr,
                      FramePacer* pacer = nullptr);
