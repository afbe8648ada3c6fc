/*
 * Walks through a list of key combinations and records, for each, how many of its keys the
 * keyboard delivered together. Key events keep the held table current and remember the largest set
 * seen for the current step. The step is decided when all its keys are down at once, or by the
 * tick when a partial set stays unchanged for kSteadyMs. It then waits until the whole keyboard is
 * released before current moves on. The results, missing and arrived vectors run parallel to
 * steps, and the report functions read them.
 */
#include "input/keyboard_check.h"

#include <algorithm>

namespace {

// Scancodes as SDL numbers them (the same numbers the driving controls use).
const CheckKey kF{9, "F"}, kZ{29, "Z"}, kX{27, "X"}, kC{6, "C"};
const CheckKey kPadEnter{88, "keypad Enter"}, kPadDot{99, "keypad ."}, kPad1{89, "keypad 1"}, kPad2{90, "keypad 2"};
const CheckKey kQuote{52, "apostrophe"}, kSlash{56, "slash"}, kComma{54, "comma"}, kPeriod{55, "period"};
const CheckKey kEnter{40, "Enter"}, kRShift{229, "right Shift"};

// Red keys come first and then blue; held_keys and the missing list keep this order, so it is also
// the order of names in the reports.
std::vector<CheckKey> step_keys(const CheckStep& s) {
    std::vector<CheckKey> all = s.red;
    all.insert(all.end(), s.blue.begin(), s.blue.end());
    return all;
}

std::vector<CheckKey> held_keys(const KeyboardCheck& c, const CheckStep& s) {
    std::vector<CheckKey> out;
    for (const CheckKey& k : step_keys(s))
        if (c.held[k.scancode]) out.push_back(k);
    return out;
}

// Looks at the whole table, not just the step's keys, so an unrelated key that is still down also
// holds back the next step.
bool any_held(const KeyboardCheck& c) {
    return std::any_of(std::begin(c.held), std::end(c.held), [](bool b) { return b; });
}

// Missing is the step's keys less the largest set that arrived, compared by scancode. Leaves
// current alone: next_if_released advances it, so the keys still down from this step cannot count
// towards the next.
void decide(KeyboardCheck& c, StepResult result) {
    const CheckStep& s = c.steps[c.current];
    c.results[c.current] = result;
    std::vector<CheckKey>& got = c.arrived[c.current];
    std::vector<CheckKey>& lost = c.missing[c.current];
    lost.clear();
    for (const CheckKey& k : step_keys(s))
        if (std::none_of(got.begin(), got.end(), [&](const CheckKey& g) { return g.scancode == k.scancode; }))
            lost.push_back(k);
    c.waiting_for_release = true;
}

void next_if_released(KeyboardCheck& c) {
    if (!c.waiting_for_release || any_held(c)) return;
    c.waiting_for_release = false;
    ++c.current;
}

}  // namespace

KeyboardCheck make_keyboard_check() {
    KeyboardCheck c;
    struct Group {
        const char* name;
        CheckKey accelerate, handbrake, left, right;
    } groups[] = {{"keypad", kPadEnter, kPadDot, kPad1, kPad2},
                  {"main block", kQuote, kSlash, kComma, kPeriod},
                  {"Enter and right Shift", kEnter, kRShift, kComma, kPeriod}};
    // Two steps per group, steering left with Z and then right with X, so three groups make six
    // steps.
    for (const Group& g : groups) {
        c.steps.push_back(CheckStep{{kF, kZ, kC}, {g.accelerate, g.left, g.handbrake}, g.name});
        c.steps.push_back(CheckStep{{kF, kX, kC}, {g.accelerate, g.right, g.handbrake}, g.name});
    }
    c.results.assign(c.steps.size(), StepResult::untried);
    c.missing.assign(c.steps.size(), {});
    c.arrived.assign(c.steps.size(), {});
    return c;
}

bool keyboard_check_done(const KeyboardCheck& c) {
    return c.current >= c.steps.size();
}

void keyboard_check_key(KeyboardCheck& c, int32_t scancode, bool down, uint32_t now) {
    if (scancode < 0 || scancode >= 512) return;
    // Recorded even when the check is done or waiting for release: a missed release would leave
    // any_held true and the check stuck on this step.
    c.held[scancode] = down;
    if (keyboard_check_done(c)) return;
    if (c.waiting_for_release) {
        next_if_released(c);
        c.last_change_ticks = now;
        return;
    }
    const CheckStep& s = c.steps[c.current];
    const std::vector<CheckKey> now_held = held_keys(c, s);
    bool of_this_step = false;
    for (const CheckKey& k : step_keys(s)) of_this_step |= k.scancode == scancode;
    if (!of_this_step) return;
    c.last_change_ticks = now;
    // Only a strictly larger set replaces the stored one. With F, Z and C recorded, letting go of
    // C and pressing comma still makes three, so F + Z + C stays.
    if (now_held.size() > c.arrived[c.current].size()) c.arrived[c.current] = now_held;
    if (now_held.size() == step_keys(s).size()) decide(c, StepResult::all_arrived);
}

void keyboard_check_tick(KeyboardCheck& c, uint32_t now) {
    if (keyboard_check_done(c) || c.waiting_for_release) return;
    const CheckStep& s = c.steps[c.current];
    // With every key released nothing is decided; the step stays open for another try and keeps
    // its largest set.
    if (held_keys(c, s).empty() || c.arrived[c.current].empty()) return;
    // The unsigned difference stays right when the tick counter wraps: from 4294967000 to 2204 it
    // is 296 + 2204 = 2500, which decides the step.
    if (now - c.last_change_ticks >= kSteadyMs) decide(c, StepResult::dropped);
}

std::string check_key_name(const CheckKey& k, KeyNamer names) {
    if (!names || !named_by_layout(k.scancode)) return k.name;
    const std::string own = layout_label(k.scancode, k.name, names);
    // Where the layout agrees with a US keyboard, the check's own word is easier to read than the
    // sign: "," becomes "comma". A name that differs from the US one, such as "W" for Z's place,
    // is kept.
    return own == us_key_name(k.scancode) && own != k.name ? k.name : own;
}

std::string key_list(const std::vector<CheckKey>& keys, KeyNamer names) {
    std::string out;
    for (const CheckKey& k : keys) out += (out.empty() ? "" : " + ") + check_key_name(k, names);
    return out;
}

std::string step_report(const KeyboardCheck& check, size_t step) {
    switch (check.results[step]) {
        case StepResult::untried:
            return "not tried";
        case StepResult::all_arrived:
            return "every key arrived";
        case StepResult::dropped:
            break;
    }
    const std::vector<CheckKey>& lost = check.missing[step];
    std::string names;
    for (size_t k = 0; k < lost.size(); ++k)
        names += (k == 0 ? "" : k + 1 == lost.size() ? " and " : ", ") + check_key_name(lost[k], check.names);
    return "with " + key_list(check.arrived[step], check.names) + " held, " + names + " did not arrive";
}

std::string keyboard_check_report(const KeyboardCheck& c) {
    std::string out = "keyboard check:\n";
    int dropped = 0, tried = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const CheckStep& s = c.steps[i];
        out += "  " + key_list(s.red, c.names) + " with " + key_list(s.blue, c.names) + " (blue " + s.blue_group +
               "): " + step_report(c, i) + "\n";
        dropped += c.results[i] == StepResult::dropped;
        tried += c.results[i] != StepResult::untried;
    }
    // One dropped step outweighs those that arrived in full; untried steps count towards neither
    // number.
    out += dropped ? "some keys were dropped: pick a blue key group whose combinations all arrived\n"
           : tried ? "no key was dropped in the combinations tried\n"
                   : "no combination was tried\n";
    return out;
}
