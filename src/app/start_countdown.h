// The start countdown: beeps at 0, 1000 and 2000 ms and GO at 3000 ms, by
// the wall clock.
#pragma once

#include <cstdint>

#include "render/countdown_overlay.h"

struct AudioEngine;

class StartCountdown {
  public:
    void start(uint32_t now);
    void stop() { active_ = false; }
    // Leaving the race: no beep is owed any more, and one still sounding
    // (GO rings for almost a second) is cut.
    void abandon(uint32_t now, AudioEngine& audio);
    bool running() const { return active_; }
    // Requests the beeps due by `now` (slow frames may owe several; each
    // overwrites the last request). True when GO sounded in this call.
    bool update(uint32_t now, AudioEngine& audio);
    // What the views show of it at `now`.
    CountdownLook look(uint32_t now) const;
    uint32_t start_ticks() const { return start_ticks_; }
    // 0..3: the beep to come; 4 once GO has sounded.
    int32_t next_beep() const { return next_beep_; }

  private:
    uint32_t start_ticks_ = 0;
    int32_t next_beep_ = 0;
    bool active_ = false;
};
