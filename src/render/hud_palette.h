// The colours of what is drawn over the race: the lap band, the popups and
// notices, the banners, game over with its results, and the overlays. One
// place, so the HUD and the results table speak the same colours. Packed
// RGBA with red in the lowest byte (pack_rgba).
#pragma once

#include <cstdint>

#include "render/text.h"

// A banner text's three tones (draw_banner_text).
struct BannerColors {
    uint32_t base, light, dark;
};

namespace hud_palette {

constexpr uint32_t kShadow = pack_rgba(0, 0, 0);     // behind texts, at a share of their alpha
constexpr uint32_t kBand = pack_rgba(0, 0, 0, 150);  // the lap band: dark enough over any track
constexpr uint32_t kDivider = pack_rgba(0, 0, 0);
constexpr uint32_t kSpeedBarTrack = pack_rgba(60, 60, 60, 200);
constexpr uint32_t kSpeedBarGrip = pack_rgba(80, 200, 80);
constexpr uint32_t kSpeedBarDrift = pack_rgba(220, 80, 80);
constexpr uint32_t kLabel = pack_rgba(200, 200, 210);        // the lap counter, the results' heads
constexpr uint32_t kRunningTime = pack_rgba(255, 240, 130);  // the lap in progress; the winner's row
constexpr uint32_t kBestTime = pack_rgba(120, 220, 140);     // BEST and best laps
constexpr uint32_t kTotalTime = pack_rgba(240, 240, 240);
constexpr uint32_t kGhostMark = pack_rgba(180, 160, 220);
constexpr uint32_t kPopupBest = pack_rgba(150, 250, 170);  // a lap that is a new best
constexpr uint32_t kPopupLap = pack_rgba(245, 245, 245);
constexpr uint32_t kLapRecord = pack_rgba(255, 45, 45);
constexpr uint32_t kPersonalBest = pack_rgba(255, 255, 40);
constexpr uint32_t kLastLap = pack_rgba(255, 70, 70);
constexpr uint32_t kRecordNotKept = pack_rgba(255, 160, 60);  // a record's line when the store could not keep it
// The wrong-way board: white letters on red in a white rim, with a shadow.
constexpr uint32_t kWrongWayBoard = pack_rgba(205, 28, 32);
constexpr uint32_t kWrongWayRim = pack_rgba(250, 250, 250);
constexpr uint32_t kWrongWayText = pack_rgba(255, 255, 255);
constexpr uint32_t kWrongWayShadow = pack_rgba(0, 0, 0, 110);
constexpr uint32_t kPlainText = pack_rgba(220, 225, 235);  // the game-over hint, the results' rows
constexpr uint32_t kOutOfTime = pack_rgba(255, 110, 100);
constexpr uint32_t kNotice = pack_rgba(255, 220, 110);  // the toggles' notice, the head-to-head score
constexpr uint32_t kFps = pack_rgba(180, 230, 180);
constexpr uint32_t kStatus = pack_rgba(240, 80, 70);
constexpr uint32_t kProblem = pack_rgba(255, 200, 185);
constexpr uint32_t kProblemPanel = pack_rgba(8, 10, 20, 215);  // its alpha is a share of the notice's
constexpr uint32_t kProblemEdge = pack_rgba(255, 130, 110);

constexpr BannerColors kGold = {pack_rgba(238, 185, 35), pack_rgba(255, 248, 210),
                                pack_rgba(122, 72, 10)};  // WINNER!, GO!
constexpr BannerColors kSilver = {pack_rgba(236, 238, 244), pack_rgba(255, 255, 255),
                                  pack_rgba(110, 116, 134)};  // 3, 2, 1
constexpr BannerColors kGameOver = {pack_rgba(225, 55, 55), pack_rgba(255, 165, 150), pack_rgba(105, 20, 20)};

}  // namespace hud_palette
