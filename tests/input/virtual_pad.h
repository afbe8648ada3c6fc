// SDL virtual joysticks for the gamepad tests: the joystick subsystem is up for
// the lifetime of the fixture and every attached pad is detached again.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Collects what a function writes to a FILE*.
struct CapturedStream {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);

    ~CapturedStream() {
        if (file) std::fclose(file);
        std::free(data);
    }
    std::string text() {
        std::fflush(file);
        return std::string(data ? data : "", size);
    }
};

class VirtualPadTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }

    void TearDown() override {
        for (SDL_Joystick* js : handles_) SDL_JoystickClose(js);
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Attaches a pad and opens a handle of the test's own, through which its
    // inputs are set (SDL shares the handle with later opens of the index).
    SDL_Joystick* attach(const char* name, int axes, int buttons, int hats) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* js = SDL_JoystickOpen(index);
        EXPECT_NE(js, nullptr) << SDL_GetError();
        if (js) handles_.push_back(js);
        return js;
    }

  private:
    std::vector<SDL_Joystick*> handles_;
};
