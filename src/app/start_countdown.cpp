#include "app/start_countdown.h"

#include "audio/audio_engine.h"

namespace {

struct BeepSpec {
    uint32_t at_ms;
    float freq, duration, volume;
};
// Three short beeps, then GO, longer, higher and louder.
const BeepSpec kCountdownBeeps[4] = {
    {0, 660, 0.18f, 0.55f}, {1000, 660, 0.18f, 0.55f}, {2000, 660, 0.18f, 0.55f}, {3000, 990, 0.9f, 0.75f}};
constexpr int32_t kGoBeep = 3;

}  // namespace

void StartCountdown::start(uint32_t now) {
    start_ticks_ = now;
    next_beep_ = 0;
    active_ = true;
}

bool StartCountdown::update(uint32_t now, AudioEngine& audio) {
    if (!active_) return false;
    const uint32_t e = now - start_ticks_;
    while (next_beep_ <= kGoBeep && e >= kCountdownBeeps[next_beep_].at_ms) {
        const BeepSpec& b = kCountdownBeeps[next_beep_];
        request_beep(audio, b.freq, b.duration, b.volume);
        if (next_beep_ == kGoBeep) {
            active_ = false;
            next_beep_ = kGoBeep + 1;
            return true;
        }
        ++next_beep_;
    }
    return false;
}

void StartCountdown::abandon(uint32_t now, AudioEngine& audio) {
    const BeepSpec& go = kCountdownBeeps[kGoBeep];
    const bool sounding =
        active_ || (next_beep_ > kGoBeep && now - start_ticks_ < go.at_ms + static_cast<uint32_t>(go.duration * 1000));
    active_ = false;
    next_beep_ = 0;  // neither owed beeps nor a GO to show
    // A silent beep takes the place of whatever beep is sounding.
    if (sounding) request_beep(audio, 0, 0, 0);
}

CountdownLook StartCountdown::look(uint32_t now) const {
    return countdown_look(active_, next_beep_ == kGoBeep + 1, now - start_ticks_);
}
