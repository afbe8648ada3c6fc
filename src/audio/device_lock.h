// Holds SDL's audio-device lock for a scope, so the mixer never sees a sample
// list half swapped. Without a device there is no mixer to exclude.
#pragma once

#include <SDL.h>

#include <cstdint>

class AudioDeviceLock {
  public:
    explicit AudioDeviceLock(uint32_t device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~AudioDeviceLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    AudioDeviceLock(const AudioDeviceLock&) = delete;
    AudioDeviceLock& operator=(const AudioDeviceLock&) = delete;

  private:
    uint32_t device_;
};
