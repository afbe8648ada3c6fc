// The audio engine record shared between the game and the mixer thread.
// (Placeholder until the mixer lands: the game runs silently.)
#pragma once

#include <cstdint>

struct AudioEngine {
    int32_t rate = 22050;
    uint32_t device = 0;  // SDL audio device id; 0 when there is no audio
};

// Opens the audio device; false when there is none (the game goes on silently).
bool start_audio(AudioEngine& engine);
// Closes the device if one is open.
void stop_audio(AudioEngine& engine);
// Frees the decoded music and effects.
void release_audio_buffers(AudioEngine& engine);
