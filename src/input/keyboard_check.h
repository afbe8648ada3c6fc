// The keyboard check for two players on one keyboard: many keyboards drop a
// key when several are held at once, so it walks the players through the
// combinations a race needs and reports, for each, the keys that never
// arrived. Fed with key events; the window around it is in the front end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/key_names.h"

// One key of the check: an SDL scancode and the name the players see.
struct CheckKey {
    int32_t scancode;
    const char* name;
};

// One combination: the red keys and the blue keys held together.
struct CheckStep {
    std::vector<CheckKey> red, blue;
    const char* blue_group;  // which of blue's key groups
};

enum class StepResult { untried, all_arrived, dropped };

struct KeyboardCheck {
    std::vector<CheckStep> steps;
    std::vector<StepResult> results;
    std::vector<std::vector<CheckKey>> missing;  // per step, when dropped
    std::vector<std::vector<CheckKey>> arrived;  // per step: the most held at once
    size_t current = 0;
    bool held[512] = {};
    // The step is decided; the next starts once every key is released.
    bool waiting_for_release = false;
    // When the set of held keys of this step last changed (wall clock).
    uint32_t last_change_ticks = 0;
    // How the player's layout names the keys; null: the names as written,
    // which are a US keyboard's.
    KeyNamer names = nullptr;
};

// A step whose keys stop changing for this long, with some but not all of
// them held, is taken as the best the keyboard can do.
constexpr uint32_t kSteadyMs = 2500;

// The red keys (F accelerate, Z and X steer, C handbrake) with each of blue's
// groups: keypad, the main-block group and Enter with right Shift, steering
// left and then right.
KeyboardCheck make_keyboard_check();

// A key went down or up (repeats are not events here).
void keyboard_check_key(KeyboardCheck& check, int32_t scancode, bool down, uint32_t now_ticks);
// Time passing: decides a step that has stayed steady.
void keyboard_check_tick(KeyboardCheck& check, uint32_t now_ticks);
bool keyboard_check_done(const KeyboardCheck& check);

// A key's name on the player's layout: a letter or sign as the layout calls
// it, or the key's own words ("keypad Enter", "comma") where the layout
// calls it what a US keyboard does.
std::string check_key_name(const CheckKey& key, KeyNamer names);
// "F + Z + C" for a list of keys.
std::string key_list(const std::vector<CheckKey>& keys, KeyNamer names = nullptr);
// One line per step: "every key arrived", or
// "with F + Z + C held, keypad Enter did not arrive", or "not tried".
std::string step_report(const KeyboardCheck& check, size_t step);
// The whole report as printed at the end.
std::string keyboard_check_report(const KeyboardCheck& check);
