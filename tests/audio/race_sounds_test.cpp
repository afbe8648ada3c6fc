/*
 * Passes hand-built race events to play_race_sound and checks what they change in the engine: the
 * bump requests of the two cars, the finish cues and the music switch.
 */
#include "audio/race_sounds.h"

#include <gtest/gtest.h>

#include "audio/audio_engine.h"
#include "audio/finish_cues.h"

namespace {

RaceEvent event(RaceEventKind kind, int32_t player, double strength = 0) {
    RaceEvent e;
    e.kind = kind;
    e.player = player;
    e.strength = strength;
    return e;
}

TEST(RaceSounds, ContactBumpsAreClampedAndGoToTheRightCar) {
    struct Case {
        RaceEvent e;
        int red_bumps, blue_bumps;
        float volume;  // of the car that bumped (blue when both)
    };
    // Strength is held between 0.2 and 1: 0.05 and -0.1 become 0.2, and 4.0 becomes 1. Players 1
    // and 2 map to cars 0 and 1, a car contact bumps both, and player 3 bumps neither.
    for (const Case& c : {Case{event(RaceEventKind::wall_contact, 2, 0.3), 0, 1, 0.3f},
                          Case{event(RaceEventKind::wall_contact, 1, 0.05), 1, 0, 0.2f},
                          Case{event(RaceEventKind::wall_contact, 1, -0.1), 1, 0, 0.2f},
                          Case{event(RaceEventKind::wall_contact, 3, 0.5), 0, 0, 0.0f},
                          Case{event(RaceEventKind::car_contact, 0, 4.0), 1, 1, 1.0f}}) {
        AudioEngine audio;
        // Contact events work without finish cues, so null is passed.
        play_race_sound(audio, nullptr, c.e);
        EXPECT_EQ(audio.car_in[0].bump_count.load(), c.red_bumps) << c.e.strength;
        EXPECT_EQ(audio.car_in[1].bump_count.load(), c.blue_bumps) << c.e.strength;
        const CarSoundInput& in = audio.car_in[c.blue_bumps ? 1 : 0];
        EXPECT_FLOAT_EQ(in.bump_volume, c.volume) << c.e.strength;
    }
}

TEST(RaceSounds, OnlyTheWinnersFinishStartsTheCuesAndFadesTheMusic) {
    AudioEngine audio;
    FinishCues cues;
    audio.music_playing = 1;
    RaceEvent loser = event(RaceEventKind::finish, 2);
    // The loser goes first, while cues and music are untouched, so any change would show.
    play_race_sound(audio, &cues, loser);
    EXPECT_FALSE(cues.active);
    EXPECT_EQ(audio.music_playing, 1);
    RaceEvent winner = event(RaceEventKind::finish, 1);
    winner.winner = true;
    winner.ticks = 7000;
    play_race_sound(audio, &cues, winner);
    EXPECT_TRUE(cues.active);
    EXPECT_EQ(audio.music_playing, 0);
}

}  // namespace
