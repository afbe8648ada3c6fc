#include "audio/audio_engine.h"

bool start_audio(AudioEngine& engine) {
    engine.device = 0;
    return false;
}

void stop_audio(AudioEngine& engine) { engine.device = 0; }

void release_audio_buffers(AudioEngine&) {}
