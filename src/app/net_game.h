// A network race as the game runs it: the link to the other computer, the
// rollback session (net/net_race.h), this side's computer driver, the phase
// the race is in, keeping the two computers' step clocks together, and what
// is drawn of the cars between corrections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/net_link.h"
#include "net/net_options.h"
#include "net/net_race.h"
#include "race/ghosts.h"
#include "race/race_results.h"
#include "sim/ai_recovery.h"

enum class NetPhase : uint8_t {
    off,      // no network race
    waiting,  // hosting and waiting for a player, or joining: no race yet
    racing,   // the race runs
    ended,    // the link is over; the game goes back to the menu soon
};

// What the command line or the menu asked for.
struct NetRequest {
    bool host = false;
    std::string join_host;  // joining: the host's name or address
    uint16_t port = kDefaultNetPort;
    NetSimSettings sim;
};

// One frame of a network race, for the drawing and the figures.
struct NetFrame {
    uint32_t steps = 0;       // steps run this frame
    bool held = false;        // the race waited for the other computer
    double rerun_cpu_ms = 0;  // CPU time of the frame's steps when it went back
};

class NetGame {
  public:
    NetPhase phase() const { return phase_; }
    bool active() const { return phase_ != NetPhase::off; }
    bool hosting() const { return link_.cfg.hello.role == NetRole::host; }
    // The car this computer drives: 0 red (the host), 1 blue.
    int local() const { return race_.local; }
    const NetRequest& request() const { return request_; }

    // Starts hosting or joining with this side's hello. False (the link's
    // line says why on standard error; `why` for the screen) when it cannot.
    bool start(const NetRequest& request, const NetConfig& cfg, std::string& why);
    // What the link brought since the last call. The race's own messages
    // (inputs, hashes, the host's state) are taken here; the rest is the
    // game's to act on.
    std::vector<NetEvent>& service();
    // A race message from service(): the other side's inputs, its hash, the
    // host's state. Nothing while no race runs.
    void take(const NetEvent& e);

    // The race both sides agreed on starts; `computer_drives`: the computer
    // drives this side's car (and nothing of it is stored).
    void begin(const RaceConfig& config, const RaceState& start, bool computer_drives);
    // This side's input for the frame's steps: the computer's when it
    // drives, else `players` (read once a frame).
    Controls computer_input();
    bool computer_drives() const { return computer_drives_; }
    // A race has begun over this link (it may have ended since).
    bool raced() const { return raced_; }
    // Shift+G: this side's player's best-ever lap as their ghost.
    void show_saved_ghost(const SavedGhost& saved);
    // The steps due by the accumulator, as far as the other computer's
    // inputs allow; sends this side's inputs and the half-second hashes,
    // and hands the host's state over when they differ.
    NetFrame advance(uint32_t& step_accumulator_ms, uint32_t elapsed_ms, const Controls& local,
                     const NetEffects& effects);

    // The race as drawn and its clock (10 ms a step, never going back).
    const RaceState& shown() const { return race_.current; }
    const NetRace& race() const { return race_; }
    NetRace& race() { return race_; }
    uint32_t race_ticks(uint32_t step_accumulator_ms);
    // Where a car is drawn: its pose this frame with what is left of the
    // last corrections, which fade out over a few frames.
    CarPose drawn_pose(int car, const CarPose& pose) const;
    // The other player's name, as their hello gave it.
    const std::string& peer_name() const { return link_.peer_hello.name; }
    const NetLink& link() const { return link_; }
    // Waiting for the other computer's inputs since this wall-clock time; 0 not.
    uint32_t held_since() const { return held_since_; }

    // The race is over at the game's end: the link goes (goodbye said).
    void close(GoodbyeReason reason);
    // The link ended (the other side left or fell silent): the game goes
    // back to the menu at `leave_at`.
    void ended(uint32_t leave_at, const std::string& why) {
        phase_ = NetPhase::ended;
        leave_at_ = leave_at;
        end_text_ = why;
    }
    uint32_t leave_at() const { return leave_at_; }
    const std::string& end_text() const { return end_text_; }
    RaceOutcome& outcome() { return outcome_; }
    const RaceOutcome& outcome() const { return outcome_; }

    // One line of the race's figures for the log (rollbacks, re-runs, waits,
    // the other car's corrections).
    std::string figures(uint32_t race_ms) const;

  private:
    void take_inputs(const InputRun& run);
    void check_hashes();
    void keep_with_peer(uint32_t& step_accumulator_ms, uint32_t now);

    NetRequest request_;
    NetLink link_;
    NetRace race_;
    NetPhase phase_ = NetPhase::off;
    std::vector<NetEvent> events_;
    bool computer_drives_ = false;
    bool raced_ = false;
    AiRecovery ai_;
    RaceOutcome outcome_;
    uint32_t leave_at_ = 0;
    std::string end_text_;
    uint32_t held_since_ = 0;
    uint32_t last_race_ticks_ = 0;
    // How many steps this side runs ahead of the other, smoothed, and when
    // it last held back a step to let the other catch up.
    double ahead_ = 0;
    uint32_t ahead_samples_ = 0;
    uint32_t slowed_at_ = 0;
    uint32_t slowed_steps_ = 0;
    // The drawn cars' offsets from where the race has them, after a
    // correction; they fade to nothing.
    CarJump offset_[kNetCars];
    double max_rerun_cpu_ms_ = 0;
    uint32_t max_rerun_steps_ = 0;
    bool differ_logged_ = false;
};
