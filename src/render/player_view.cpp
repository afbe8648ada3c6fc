/*
 * Carries race state into the two players' views. reset_view puts one view back to the start of a
 * race, and apply_view_events turns a step's events into lap banners, notices and emptied trails.
 * A store answer is held per player until that player's next lap event in the same batch, so the
 * order of events matters.
 */
#include "render/player_view.h"

namespace {

// How long the lap-time popup stays up.
constexpr uint32_t kBannerMs = 1500;

}  // namespace

void reset_view(PlayerView& view, const CarState& car, uint32_t now) {
    SkidTrail& trail = view.trail;
    trail.samples.clear();
    trail.was_drifting = false;
    trail.carried = 0;
    trail.last_x = car.x;
    trail.last_y = car.y;
    trail.last_time = now;
    view.camera.initialized = false;
    view.final_lap_ticks = 0;
}

void apply_view_events(PlayerView& red, PlayerView& blue, const RaceEvents& events) {
    // A lap offered to the store comes just before the lap itself; its
    // answer goes on that lap's banner.
    int32_t record[2] = {0, 0};
    // These point at strings inside `events`, so they are good only during this call; the notice
    // gets a newly built string.
    const std::string* problem[2] = {nullptr, nullptr};
    for (const RaceEvent& e : events) {
        if (e.player != 1 && e.player != 2) continue;
        const int k = e.player - 1;
        PlayerView& view = k == 0 ? red : blue;
        switch (e.kind) {
            case RaceEventKind::store_record:
                record[k] = e.record;
                // A save problem counts only with a non-zero record, so a lap that set no record
                // raises no notice.
                problem[k] = e.record != 0 && !e.save_problem.empty() ? &e.save_problem : nullptr;
                break;
            case RaceEventKind::lap_completed:
                view.banner.lap_ms = e.lap_ms;
                view.banner.session_best = e.new_best ? 1 : 0;
                view.banner.record = record[k];
                view.banner.not_kept = problem[k] != nullptr;
                view.banner.until_ticks = static_cast<int32_t>(e.ticks + kBannerMs);
                if (e.last_lap_begins) view.final_lap_ticks = e.ticks;
                if (problem[k]) raise_problem(view.notice, {"Lap record not saved: " + *problem[k]}, kViewNoticeMs);
                // Cleared so that a later lap in the same batch cannot show this lap's answer.
                record[k] = 0;
                problem[k] = nullptr;
                break;
            case RaceEventKind::trail_reset:
                view.trail.samples.clear();
                break;
            default:
                break;
        }
    }
}
