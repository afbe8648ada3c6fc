// What the race's events change in the players' views.
#include "render/player_view.h"

#include "render/hud.h"

#include <gtest/gtest.h>

namespace {

RaceEvent event(RaceEventKind kind, int32_t player) {
    RaceEvent e;
    e.kind = kind;
    e.player = player;
    return e;
}

RaceEvent lap(int32_t player, uint32_t lap_ms, uint32_t ticks, bool best, bool last_lap_begins = false) {
    RaceEvent e = event(RaceEventKind::lap_completed, player);
    e.lap_ms = lap_ms;
    e.ticks = ticks;
    e.new_best = best;
    e.last_lap_begins = last_lap_begins;
    return e;
}

TEST(PlayerViewEvents, TheLapBannerCarriesTheStoresAnswerForItsOwnLapOnly) {
    PlayerView red, blue;
    RaceEvent offer = event(RaceEventKind::store_record, 1);
    offer.record = 2;
    apply_view_events(red, blue, {offer, event(RaceEventKind::beep, 1), lap(1, 41234, 9000, true)});
    EXPECT_EQ(red.banner.lap_ms, 41234u);
    EXPECT_EQ(red.banner.session_best, 1);
    EXPECT_EQ(red.banner.record, 2);
    EXPECT_EQ(red.banner.until_ticks, 10500);
    EXPECT_EQ(blue.banner.until_ticks, 0);
    // The next lap had no offer: no record line under it, and none for the
    // other player's lap in the same step either.
    apply_view_events(red, blue, {lap(2, 43000, 12000, false), lap(1, 42000, 12000, false, true)});
    EXPECT_EQ(red.banner.record, 0);
    EXPECT_EQ(red.banner.session_best, 0);
    EXPECT_EQ(blue.banner.record, 0);
    EXPECT_EQ(blue.banner.lap_ms, 43000u);
    EXPECT_EQ(red.final_lap_ticks, 12000u);
    EXPECT_EQ(blue.final_lap_ticks, 0u);
}

// A record the store could not keep: the banner says the lap was fastest but
// not kept, and the player's view gets a notice saying why.
TEST(PlayerViewEvents, ARecordNotKeptReachesTheBannerAndTheViewsNotice) {
    PlayerView red, blue;
    RaceEvent offer = event(RaceEventKind::store_record, 2);
    offer.record = 2;
    offer.save_problem = "disk full";
    apply_view_events(red, blue, {offer, lap(2, 41234, 9000, true)});
    EXPECT_EQ(blue.banner.record, 2);
    EXPECT_TRUE(blue.banner.not_kept);
    EXPECT_STREQ(record_line(blue.banner), "Fastest Lap, Not Saved");
    EXPECT_EQ(blue.notice.lines, std::vector<std::string>{"Lap record not saved: disk full"});
    EXPECT_EQ(blue.notice.shown_ms, kViewNoticeMs);
    EXPECT_TRUE(red.notice.lines.empty()) << "the other player's view says nothing";
    EXPECT_FALSE(red.banner.not_kept);
    blue.banner.record = 1;
    EXPECT_STREQ(record_line(blue.banner), "Best Lap, Not Saved");

    // Kept again next time: the banner as ever, and the notice as it was.
    offer.save_problem.clear();
    offer.record = 1;
    apply_view_events(red, blue, {offer, lap(2, 40000, 12000, true)});
    EXPECT_FALSE(blue.banner.not_kept);
    EXPECT_STREQ(record_line(blue.banner), "Personal Best!");
    EXPECT_EQ(blue.notice.lines.size(), 1u);
}

TEST(PlayerViewEvents, ATrailResetDropsThatCarsMarksOnly) {
    PlayerView red, blue;
    red.trail.samples.resize(3);
    blue.trail.samples.resize(4);
    apply_view_events(red, blue, {event(RaceEventKind::trail_reset, 2)});
    EXPECT_EQ(red.trail.samples.size(), 3u);
    EXPECT_TRUE(blue.trail.samples.empty());
}

TEST(PlayerViewEvents, ARaceStartEmptiesTheTrailAndLetsTheCameraSnap) {
    PlayerView view;
    view.trail.samples.resize(20);
    view.trail.was_drifting = true;
    view.trail.carried = 0.1;
    view.camera.initialized = true;
    view.final_lap_ticks = 7;
    CarState car;
    car.x = 3;
    car.y = 4;
    reset_view(view, car, 5000);
    EXPECT_TRUE(view.trail.samples.empty());
    EXPECT_FALSE(view.trail.was_drifting);
    EXPECT_EQ(view.trail.carried, 0);
    EXPECT_EQ(view.trail.last_x, 3);
    EXPECT_EQ(view.trail.last_y, 4);
    EXPECT_EQ(view.trail.last_time, 5000u);
    EXPECT_FALSE(view.camera.initialized);
    EXPECT_EQ(view.final_lap_ticks, 0u);
}

}  // namespace
