// The rollback session: two computers' races fed through a made-up network
// (delays, jitter, losses, reordering) must come out as the one race their
// inputs make, every event carried out once, in order, never for a guess;
// a state that drifted is put right from the host's; the hash and the state
// blob see every raced field.
#include "net/net_race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "net/race_state_codec.h"
#include "race/physics_step.h"
#include "sim/ai_driver.h"
#include "sim/car_body.h"
#include "test_env.h"
#include "track/track_loader.h"

namespace {

// The first shipped track, whichever it is.
const Track& shipped_track() {
    // Built on the first call and kept for the whole run, because config_for hands out a plain
    // pointer to it.
    static Track track = [] {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(test_env::game_dir() + "/tracks"))
            if (e.path().extension() == ".trk") files.push_back(e.path().string());
        // The directory is listed in no fixed order, so sorting is what makes the pick the same
        // from run to run.
        std::sort(files.begin(), files.end());
        Track t;
        // Falls back to the built-in track when no .trk file is found or the first one does not
        // load, so the tests always have something to race on.
        if (files.empty() || !load_track(files[0], t)) t = make_default_track();
        return t;
    }();
    return track;
}

// The two sides and the oracle each build their config here with the same flag; any difference
// between them would show up as a wrong hash.
RaceConfig config_for(bool arcade) {
    RaceConfig c;
    c.track = &shipped_track();
    c.track_key = 1;
    c.track_path = "tracks/1_test.trk";
    c.arcade = arcade;
    c.substeps = 10;
    c.body = car_body_at_scale(8);
    return c;
}

// What the tests compare of a carried-out event.
struct Done {
    uint32_t step;
    RaceEventKind kind;
    int32_t player;
    int32_t laps;
    uint32_t lap_ms;
    bool operator==(const Done& o) const {
        return step == o.step && kind == o.kind && player == o.player && laps == o.laps && lap_ms == o.lap_ms;
    }
};

std::string describe(const std::vector<Done>& v) {
    std::string s;
    for (const Done& d : v)
        s += std::to_string(d.step) + ":" + std::to_string(int(d.kind)) + "/P" + std::to_string(d.player) + " ";
    return s;
}

// kind says which one of the three payloads counts; the other two stay at their defaults.
struct Packet {
    int kind = 0;  // 0 inputs, 1 hash, 2 host state
    uint32_t at_ms = 0;
    InputRun inputs;
    StateHash hash;
    HostState state;
};

struct NetShape {
    uint32_t delay_ms = 50, jitter_ms = 10;
    double loss = 0.02;
};

// One computer: its rollback race, the packets on their way to it, and a log of what it pressed
// and carried out for the checks afterwards.
struct Side {
    NetRace race;
    std::deque<Packet> inbox;  // arrival order is decided by at_ms
    // The highest step the other side has acknowledged: own inputs before it need no more sending
    // and may be forgotten.
    uint32_t peer_ack = 0;
    uint32_t acc_ms = 0;
    std::vector<Done> done;
    std::vector<uint32_t> effect_steps;
    std::vector<Controls> own_inputs;  // what this side pressed, per step
    uint32_t ended_at = kNoStep;
    int mismatches = 0;
    uint64_t race_hash = 0;
};

class Pair {
  public:
    // Both sides start from the very same state and differ only in which car is local, 0 for red
    // and 1 for blue.
    Pair(bool arcade, uint64_t seed, NetShape shape) : rng_(seed), shape_(shape) {
        const RaceConfig c = config_for(arcade);
        const RaceState start = net_race_start_state(c, 1, false, "Tovan", "Rasmo");
        start_net_race(side_[0].race, c, start, 0, true);
        start_net_race(side_[1].race, c, start, 1, true);
    }

    Side& side(int k) { return side_[k]; }

    // One frame of each side, `frame_ms` of wall clock apart, up to `last_step`.
    void frame(uint32_t last_step) {
        // A frame moves the network clock by 16 or 17 ms, so packets do not keep falling on the
        // same point of a frame.
        now_ms_ += 16 + static_cast<uint32_t>(rng_() % 2);
        // Side 0 goes first, so with no delay its packets reach side 1 within the same frame,
        // while the answers wait for the next.
        for (int k = 0; k < 2; ++k) frame_of(k, last_step);
    }

    // Files a packet in the receiver's inbox with the time it will arrive. Only unreliable packets
    // can be lost; reliable ones may be late but always get through.
    void deliver(int to, Packet p, bool reliable) {
        if (!reliable && std::uniform_real_distribution<double>(0, 1)(rng_) < shape_.loss) return;
        // j runs from 0 to twice the jitter and one jitter is taken off below, which spreads the
        // delay evenly both ways: 40 ms with a jitter of 10 gives 30 to 50. The comparison comes
        // before the subtraction because these are unsigned and a result below zero would wrap to
        // a huge delay.
        uint32_t j = shape_.jitter_ms ? static_cast<uint32_t>(rng_() % (2 * shape_.jitter_ms + 1)) : 0;
        uint32_t delay = shape_.delay_ms + j > shape_.jitter_ms ? shape_.delay_ms + j - shape_.jitter_ms : 0;
        p.at_ms = now_ms_ + delay;
        // Reliable messages keep their order, as ENet keeps them.
        if (reliable && last_reliable_[to] > p.at_ms) p.at_ms = last_reliable_[to];
        // Arrival times of reliable packets to one side thus never go down, and the stable sort in
        // frame_of leaves equal times in sending order.
        if (reliable) last_reliable_[to] = p.at_ms;
        side_[to].inbox.push_back(std::move(p));
    }

    // Plants a drift in one side's race from now on.
    template <class Edit>
    void drift(int k, Edit edit) {
        // The confirmed race and the drawn one get the same edit, so neither copy still holds the
        // value from before the drift.
        edit(side_[k].race.confirmed);
        edit(side_[k].race.current);
    }

    bool confirmed_to(uint32_t last_step) const {
        return side_[0].race.confirmed_step >= last_step && side_[1].race.confirmed_step >= last_step;
    }

  private:
    // The order matters: arrived packets are taken first so that the advance can use them, then
    // the new inputs and hashes go out, and old inputs are forgotten only after the sending that
    // may still need them.
    void frame_of(int k, uint32_t last_step) {
        Side& s = side_[k];
        NetRace& r = s.race;
        const int remote = 1 - r.local;
        // What has arrived, in arrival order.
        std::stable_sort(s.inbox.begin(), s.inbox.end(),
                         [](const Packet& a, const Packet& b) { return a.at_ms < b.at_ms; });
        // The inbox is sorted by time, so the first packet still on its way ends the loop and
        // waits for a later frame.
        while (!s.inbox.empty() && s.inbox.front().at_ms <= now_ms_) {
            Packet p = std::move(s.inbox.front());
            s.inbox.pop_front();
            if (p.kind == 0) {
                net_race_take_inputs(r, p.inputs.first_step, p.inputs.controls);
                // Input packets can overtake each other, so an older, smaller ack must not pull
                // this back.
                s.peer_ack = std::max(s.peer_ack, p.inputs.ack);
            } else if (p.kind == 1) {
                net_race_take_hash(r, p.hash);
            } else {
                std::string why;
                // Only side 0 sends states, so this branch runs on the joining side alone, and
                // each state it gets has to be accepted.
                EXPECT_TRUE(net_race_adopt(r, p.state.step, p.state.blob, why)) << why;
            }
        }
        s.acc_ms += 16;
        // Time that does not fill a step is carried over. With 10 ms steps, frames of 16 ms give
        // 1, 2, 1, 2 and 2 steps, and then the remainder is 0 again.
        uint32_t steps = s.acc_ms / kStepMs;
        s.acc_ms %= kStepMs;
        // The clock, the room left for guessing and the end of the run each limit the steps. The
        // last one also keeps now_step from passing last_step, so the unsigned difference cannot
        // wrap as long as callers do not lower last_step between frames.
        steps = std::min({steps, net_race_room(r), last_step - r.now_step});
        // The computer drives this side's car, looking at the race as drawn.
        const Racer& me = racer_of(r.current, r.local);
        const Racer& other = racer_of(r.current, remote);
        const Controls mine = drive_ai(me.car, other.car, *r.config.track);
        // One entry per step, even when a frame runs several with the same controls, so that the
        // index in own_inputs is the step number the oracle replays.
        for (uint32_t i = 0; i < steps; ++i) s.own_inputs.push_back(mine);
        net_race_advance(r, steps, mine, [&](RaceEvents& events, uint32_t step, bool ended) {
            s.effect_steps.push_back(step);
            for (const RaceEvent& e : events) s.done.push_back(Done{step, e.kind, e.player, e.laps, e.lap_ms});
            if (ended) {
                s.ended_at = step;
                // Taken at the step that ended the race, not at the end of the run, so the two
                // sides can be compared at the same moment.
                s.race_hash = race_state_hash(r.confirmed);
            }
        });

        Packet in;
        in.kind = 0;
        // Tells the peer how far its inputs have arrived here without a gap, which it stores as
        // its peer_ack.
        in.inputs.ack = r.inputs.cars[remote].confirmed_end;
        // Each packet starts again from the last acknowledged step, not from the last one sent.
        // That is how losses are made good: nothing is sent again on request, the next packet
        // simply carries the missing steps too.
        in.inputs.first_step = confirmed_run(r.inputs, r.local, s.peer_ack, kMaxInputRun, in.inputs.controls);
        deliver(remote, in, false);
        for (const StateHash& h : r.hashes_to_send) {
            Packet p;
            p.kind = 1;
            p.hash = h;
            deliver(remote, p, true);
        }
        // Cleared once sent, or the same hashes would go out again next frame.
        r.hashes_to_send.clear();
        for (const HashMismatch& m : net_race_check_hashes(r)) {
            (void)m;
            ++s.mismatches;
            // Both sides count a mismatch, but only the host answers with its state, so
            // corrections flow one way and the two cannot swap states back and forth.
            if (r.local == 0 && r.confirmed_step >= r.hand_over_after) {
                Packet p;
                p.kind = 2;
                p.state.step = r.confirmed_step;
                p.state.blob = encode_race_state(r.confirmed);
                deliver(remote, p, true);
                // Holds back further states for a while. The new limit lies ahead of
                // confirmed_step, so a second mismatch in this same loop is counted but sends
                // nothing.
                r.hand_over_after = r.confirmed_step + kHandOverPauseSteps;
            }
        }
        // The limit is what the peer has acknowledged, because later inputs may have to be sent
        // again.
        net_race_forget(r, s.peer_ack);
    }

    // Frame lengths, losses and jitter are all drawn from this one generator, so the seed settles
    // the whole network and a failing case can be run again.
    std::mt19937_64 rng_;
    NetShape shape_;
    uint32_t now_ms_ = 0;
    // Indexed by the receiving side, since each direction keeps its own order.
    uint32_t last_reliable_[2] = {0, 0};
    Side side_[2];
};

// The race the two sides' inputs make, run once with nothing guessed: what
// each side must have carried out, and the state after `steps`.
struct Oracle {
    std::vector<Done> done[2];  // as the host and the joining side keep them
    uint32_t ended_at = kNoStep;
    RaceState state;
};

Oracle oracle(bool arcade, const std::vector<Controls>& red, const std::vector<Controls>& blue, uint32_t steps) {
    const RaceConfig c = config_for(arcade);
    Oracle o;
    // Has to be the same start state as in the Pair constructor, names, laps and all, or the
    // comparison means nothing.
    o.state = net_race_start_state(c, 1, false, "Tovan", "Rasmo");
    RaceEvents events;
    for (uint32_t s = 0; s < steps; ++s) {
        // Emptied before each step so that what is found in it afterwards belongs to step s alone.
        events.clear();
        if (net_race_step(o.state, c, s, red[s], blue[s], events, true)) o.ended_at = s;
        for (const RaceEvent& e : events)
            for (int k = 0; k < 2; ++k) {
                // Each side offers only its own player's laps to the store.
                if (e.kind == RaceEventKind::store_record && e.player != k + 1) continue;
                // Events other than store_record are expected on both sides, whichever player they
                // concern.
                o.done[k].push_back(Done{s, e.kind, e.player, e.laps, e.lap_ms});
            }
    }
    return o;
}

// Both sides race `steps` steps through the network, then wait for
// everything to arrive (the hashes a little longer than the slowest packet).
void race_through(Pair& pair, uint32_t steps) {
    // The cap turns a race that has stalled into a failed check instead of a test that hangs. At
    // 1.6 steps a frame, 4000 steps need about 2500 frames when nothing holds them up.
    for (int round = 0; round < 40000 && !pair.confirmed_to(steps); ++round) pair.frame(steps);
    ASSERT_TRUE(pair.confirmed_to(steps));
    // No steps are left to run, but frames still deliver packets and compare hashes. Thirty of
    // them come to about half a second, while the longest delay in these cases is 140 ms.
    for (int round = 0; round < 30; ++round) pair.frame(steps);
}

struct Case {
    bool arcade;
    uint64_t seed;
    NetShape shape;
};

class NetRaceThrough : public ::testing::TestWithParam<Case> {};

TEST_P(NetRaceThrough, BothSidesCarryOutTheOneRaceTheirInputsMakeEachEventOnce) {
    const Case& c = GetParam();
    Pair pair(c.arcade, c.seed, c.shape);
    const uint32_t steps = 4000;  // the countdown, a lap and the end of the race
    race_through(pair, steps);

    const Side& host = pair.side(0);
    const Side& join = pair.side(1);
    // One input for each step, none skipped or doubled; the oracle indexes these lists by step and
    // would read past the end of a shorter one.
    ASSERT_EQ(host.own_inputs.size(), steps);
    ASSERT_EQ(join.own_inputs.size(), steps);
    const Oracle o = oracle(c.arcade, host.own_inputs, join.own_inputs, steps);
    ASSERT_NE(o.ended_at, kNoStep) << "the race should be over within " << steps << " steps";

    const uint64_t truth = race_state_hash(o.state);
    for (int k = 0; k < 2; ++k) {
        const Side& s = pair.side(k);
        EXPECT_EQ(race_state_hash(s.race.confirmed), truth) << "side " << k;
        // Nothing is guessed any more: the drawn race is the true one too.
        EXPECT_EQ(race_state_hash(s.race.current), truth) << "side " << k;
        EXPECT_EQ(s.done, o.done[k]) << "side " << k << "\n got " << describe(s.done) << "\nwant "
                                     << describe(o.done[k]);
        // Every step's effects once, in order.
        for (size_t i = 0; i < s.effect_steps.size(); ++i) ASSERT_EQ(s.effect_steps[i], i);
        EXPECT_EQ(s.ended_at, o.ended_at);
        EXPECT_EQ(s.mismatches, 0);
    }
    // Compares the confirmed races as they stood at the ending step, which the final hashes above
    // do not cover.
    EXPECT_EQ(host.race_hash, join.race_hash);
    // The guesses were wrong often enough for the rollbacks to be tried.
    EXPECT_GT(host.race.stats.rollbacks + join.race.stats.rollbacks, 10u);
}

INSTANTIATE_TEST_SUITE_P(Networks, NetRaceThrough,
                         ::testing::Values(Case{false, 1, {50, 10, 0.02}}, Case{false, 2, {100, 40, 0.3}},
                                           Case{true, 3, {50, 10, 0.02}}, Case{true, 4, {0, 0, 0}}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // loss is written as a whole percentage: the second case becomes
                             // standard_100ms_40jitter_30pct.
                             const Case& c = info.param;
                             return std::string(c.arcade ? "arcade_" : "standard_") + std::to_string(c.shape.delay_ms) +
                                    "ms_" + std::to_string(c.shape.jitter_ms) + "jitter_" +
                                    std::to_string(static_cast<int>(c.shape.loss * 100)) + "pct";
                         });

TEST(NetRace, AStateThatDriftedIsPutRightFromTheHostsAndNothingIsCarriedOutTwice) {
    Pair pair(false, 7, {40, 10, 0.05});
    // At most 960 steps have been run by then, so the drift comes in mid-race with plenty left to
    // notice and mend it.
    for (int round = 0; round < 600; ++round) pair.frame(2500);
    // The joining side's race drifts by a hair.
    pair.drift(1, [](RaceState& s) { s.blue.car.state.x += 1e-9; });
    race_through(pair, 2500);

    const Side& host = pair.side(0);
    const Side& join = pair.side(1);
    // Each side checks the other's hash against its own, so one drifted race is noticed at both
    // ends.
    EXPECT_GE(host.mismatches, 1);
    EXPECT_GE(join.mismatches, 1);
    EXPECT_GE(join.race.stats.adoptions, 1u);
    EXPECT_EQ(host.race.stats.adoptions, 0u);
    EXPECT_EQ(race_state_hash(join.race.confirmed), race_state_hash(host.race.confirmed));
    EXPECT_EQ(race_state_hash(join.race.current), race_state_hash(host.race.confirmed));
    // Taking the host's state sets the race back to an earlier step and runs it on again; steps
    // already reported must not be reported a second time.
    for (size_t i = 0; i < join.effect_steps.size(); ++i) ASSERT_EQ(join.effect_steps[i], i);
}

TEST(NetRace, TheCountdownHoldsBothCarsForThreeSecondsThenGoStartsTheClocks) {
    const RaceConfig c = config_for(false);
    RaceState s = net_race_start_state(c, 3, false, "", "");
    const double x0 = s.red.car.state.x;
    Controls gas;
    gas.accelerate = 1;
    RaceEvents events;
    // Full throttle throughout, so a car that stands still is being held and is not merely idle.
    for (uint32_t step = 0; step < kNetCountdownSteps; ++step) net_race_step(s, c, step, gas, gas, events, true);
    EXPECT_DOUBLE_EQ(s.red.car.state.x, x0);
    EXPECT_TRUE(s.red.progress.recording.empty());
    // Steps count from 0, so the step numbered kNetCountdownSteps is the first one after the
    // countdown. At 10 ms a step, both clocks must start at ten times that number.
    net_race_step(s, c, kNetCountdownSteps, gas, gas, events, true);
    EXPECT_DOUBLE_EQ(s.red.progress.race_start_ms, kNetCountdownSteps * 10.0);
    EXPECT_DOUBLE_EQ(s.blue.progress.lap_start_ms, kNetCountdownSteps * 10.0);
    EXPECT_GT(s.red.car.state.speed, 0);
    EXPECT_EQ(s.red.progress.recording.size(), 10u);
    // A guessed step records nothing.
    net_race_step(s, c, kNetCountdownSteps + 1, gas, gas, events, false);
    EXPECT_EQ(s.red.progress.recording.size(), 10u);
}

TEST(NetRace, TheRaceWaitsWhenTheOtherSideFallsSilent) {
    NetRace r;
    const RaceConfig c = config_for(false);
    // A flying start has no countdown, so the steps below are raced from step 0.
    start_net_race(r, c, net_race_start_state(c, 0, true, "", ""), 0, true);
    Controls gas;
    gas.accelerate = 1;
    net_race_advance(r, 5, gas, nullptr);
    // Nothing has come from the other side, so all five steps are guesses and none is confirmed.
    EXPECT_EQ(r.confirmed_step, 0u);
    EXPECT_EQ(net_race_room(r), kMaxGuessedSteps - 5);
    net_race_advance(r, net_race_room(r), gas, nullptr);
    EXPECT_EQ(net_race_room(r), 0u);
    // The other side's inputs arrive: the confirmed race catches up.
    net_race_take_inputs(r, 0, std::vector<Controls>(30, Controls{}));
    // Asking for no new steps still lets the confirmed race use the inputs that have just come in.
    net_race_advance(r, 0, gas, nullptr);
    EXPECT_EQ(r.confirmed_step, 30u);
    // now_step stands at the guessing limit and 30 steps are now confirmed, so the guesses have
    // shrunk by 30 and just that much room is free.
    EXPECT_EQ(net_race_room(r), 30u);
}

TEST(NetRace, OnlyThisSidesPlayerIsOfferedToTheStoreAndNotWhenTheComputerDrives) {
    for (bool store_local : {true, false}) {
        const RaceConfig c = config_for(false);
        NetRace r;
        // Practice: the cars cross the line at once from the flying start.
        start_net_race(r, c, net_race_start_state(c, 0, true, "Tovan", "Rasmo"), 1, store_local);
        // Indexed by player number, 1 and 2; slot 0 stays unused.
        int offered[3] = {0, 0, 0};
        std::vector<Controls> remote;
        for (int frame = 0; frame < 2500; ++frame) {
            const Controls red = drive_ai(r.current.red.car, r.current.blue.car, *c.track);
            const Controls blue = drive_ai(r.current.blue.car, r.current.red.car, *c.track);
            remote.assign(2, red);
            // The other car's inputs for the next two steps arrive before those steps are run, so
            // no step here depends on a guess.
            net_race_take_inputs(r, r.now_step, remote);
            net_race_advance(r, 2, blue, [&](RaceEvents& events, uint32_t, bool) {
                for (const RaceEvent& e : events)
                    if (e.kind == RaceEventKind::store_record) ++offered[e.player];
            });
        }
        // This side is number 1, the blue car, which is player 2; red's laps are the other
        // computer's to store.
        EXPECT_EQ(offered[1], 0);
        if (store_local)
            EXPECT_GE(offered[2], 1);
        else
            EXPECT_EQ(offered[2], 0);
    }
}

TEST(NetRace, TheDrawnRaceRunsOnFromTheHostsStateOnceTaken) {
    NetRace r;
    const RaceConfig c = config_for(false);
    start_net_race(r, c, net_race_start_state(c, 0, true, "", ""), 1, true);
    Controls gas;
    gas.accelerate = 1;
    // The host's inputs come 10 steps late, always the same: no guess is wrong.
    for (uint32_t s = 0; s < 200; ++s) {
        // On turn s the input for step s - 10 arrives. The last turn, 199, brings step 189, so
        // steps 0 to 189 are confirmed and ten are still guessed.
        if (s >= 10) net_race_take_inputs(r, s - 10, {gas});
        net_race_advance(r, 1, gas, nullptr);
    }
    ASSERT_EQ(r.confirmed_step, 190u);
    RaceState host = r.confirmed;
    host.red.car.state.x += 0.25;
    std::string why;
    ASSERT_TRUE(net_race_adopt(r, 190, encode_race_state(host), why)) << why;
    // No new steps, but the drawn race gets rebuilt on top of the state just taken before it is
    // compared.
    net_race_advance(r, 0, gas, nullptr);
    RaceEvents events;
    // Repeats the ten guessed steps by hand from the host's state; the last argument is false
    // because they are guesses.
    for (uint32_t s = 190; s < 200; ++s) net_race_step(host, c, s, gas, gas, events, false);
    EXPECT_EQ(race_state_hash(r.current), race_state_hash(host));
}

TEST(NetRace, TheHostsStateIsRefusedFromTooLongAgoOrFromTheFuture) {
    NetRace r;
    const RaceConfig c = config_for(false);
    start_net_race(r, c, net_race_start_state(c, 0, true, "", ""), 1, true);
    std::vector<Controls> idle(1, Controls{});
    for (uint32_t s = 0; s < 800; ++s) {
        net_race_take_inputs(r, s, idle);
        net_race_advance(r, 1, Controls{}, nullptr);
        // Forgetting as the race goes is what puts step 100 out of reach later on, while step 700
        // is still near enough to be kept.
        net_race_forget(r, s);
    }
    std::string why;
    const std::vector<uint8_t> blob = encode_race_state(r.confirmed);
    // The blob is the same sound one in both refusals, so only the step number can be the cause.
    EXPECT_FALSE(net_race_adopt(r, 100, blob, why));
    EXPECT_NE(why.find("before the inputs kept"), std::string::npos) << why;
    EXPECT_FALSE(net_race_adopt(r, 900, blob, why));
    EXPECT_NE(why.find("ahead of this side"), std::string::npos) << why;
    EXPECT_FALSE(net_race_adopt(r, 700, std::vector<uint8_t>(blob.begin(), blob.end() - 1), why));
    // Step 700 lies behind the confirmed 800, yet it is taken, since the inputs from there on are
    // still held.
    EXPECT_TRUE(net_race_adopt(r, 700, blob, why)) << why;
}

// Every raced field, by where it lies in the blob: flipping one bit of it
// changes the hash, and the blob reads back to the same hash.
TEST(RaceStateCodec, EveryBitOfTheBlobIsSeenByTheHashAndReadsBack) {
    const RaceConfig c = config_for(false);
    RaceState s = net_race_start_state(c, 3, false, "Tovan", "Rasmo");
    RaceEvents events;
    Controls gas;
    gas.accelerate = 1;
    for (uint32_t step = 0; step < 400; ++step) net_race_step(s, c, step, gas, gas, events, true);
    const std::vector<uint8_t> blob = encode_race_state(s);
    ASSERT_EQ(blob.size(), race_state_bytes());
    RaceState back;
    std::string why;
    ASSERT_TRUE(decode_race_state(blob.data(), blob.size(), back, why)) << why;
    EXPECT_EQ(race_state_hash(back), race_state_hash(s));
    // Encoding the decoded state again must give the same bytes, which also catches a field the
    // hash might overlook.
    EXPECT_EQ(encode_race_state(back), blob);
    EXPECT_TRUE(back.red.progress.recording.empty());

    const uint64_t h = race_state_hash(s);
    int seen = 0, decodable = 0;
    for (size_t byte = 0; byte < blob.size(); ++byte)
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> b = blob;
            b[byte] ^= static_cast<uint8_t>(1u << bit);
            RaceState changed = s;
            // A flipped bit can make a value impossible, such as a switch that is neither 0 nor 1;
            // those do not count either way.
            if (!decode_race_state(b.data(), b.size(), changed, why)) continue;  // refused is fine too
            ++decodable;
            if (race_state_hash(changed) != h) ++seen;
        }
    // Guards the check below, which would also hold if hardly anything had decoded.
    EXPECT_GT(decodable, 1000);
    EXPECT_EQ(seen, decodable);
}

TEST(RaceStateCodec, BlobsThatCannotBeARaceAreRefusedAndLeaveTheStateAlone) {
    const RaceConfig c = config_for(false);
    RaceState s = net_race_start_state(c, 3, false, "Tovan", "Rasmo");
    const std::vector<uint8_t> good = encode_race_state(s);
    const size_t session = 8;  // after the clock
    // The fixed fields ahead of the red player add up to 31 bytes. Its x starts 4 bytes further
    // on, at 35, and with the low byte first the top byte of that double is at 42. These offsets
    // must follow the blob's layout.
    const size_t red_player = session + 4 + 1 + 1 + 4 + 4 + 4 + 1 + 4;
    struct Bad {
        const char* what;
        size_t at;
        uint8_t value;
    } bad[] = {
        {"a switch", session + 4, 2},                // flying_start
        {"a count out of range", session + 6, 100},  // laps
        {"the cars in the wrong order", red_player, 2},
        {"not finite", red_player + 4 + 7, 0x7f},  // red x: the top byte of a double
    };
    for (const Bad& b : bad) {
        std::vector<uint8_t> blob = good;
        blob[b.at] = b.value;
        // Infinity and NaN need all eleven exponent bits set, which takes 0x7f in the top byte and
        // 0xf0 in the one below.
        if (std::string(b.what) == "not finite") blob[b.at - 1] = 0xf0;
        RaceState into = s;
        // A marker unlike the value in the blob: it survives only if a refused blob writes
        // nothing, even when the bad byte comes late.
        into.red.car.state.x = 12345;
        std::string why;
        EXPECT_FALSE(decode_race_state(blob.data(), blob.size(), into, why)) << b.what;
        EXPECT_NE(why.find(b.what), std::string::npos) << why;
        EXPECT_EQ(into.red.car.state.x, 12345) << b.what;
    }
    RaceState into;
    std::string why;
    EXPECT_FALSE(decode_race_state(good.data(), good.size() - 1, into, why));
    EXPECT_NE(why.find("bytes"), std::string::npos);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(decode_race_state(longer.data(), longer.size(), into, why));
}

TEST(RaceStateCodec, NamesGhostsAndRecordingsAreNotRaced) {
    const RaceConfig c = config_for(false);
    RaceState a = net_race_start_state(c, 3, false, "Tovan", "Rasmo");
    RaceState b = a;
    b.red.name = "Vesna";
    b.blue.progress.ghost.resize(100);
    b.red.progress.recording.resize(10);
    b.blue.progress.ghost_lap_ms = 30000;
    EXPECT_EQ(race_state_hash(a), race_state_hash(b));
    // Taking a blob keeps this side's names and ghosts.
    std::string why;
    const std::vector<uint8_t> blob = encode_race_state(a);
    ASSERT_TRUE(decode_race_state(blob.data(), blob.size(), b, why));
    EXPECT_EQ(b.red.name, "Vesna");
    EXPECT_EQ(b.blue.progress.ghost.size(), 100u);
    // The recording is emptied rather than kept, unlike the ghost and the name, since b had ten
    // entries before the call.
    EXPECT_TRUE(b.red.progress.recording.empty());
}

}  // namespace
