// Where every element of the menu screen lies, in logical units, as a function
// of the logical area and of the sizes of the textures. The click tests and the
// drawing call the same functions in the same frame, so what is clicked is what
// is shown, also while the card row moves.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

struct Size {
    int w = 0, h = 0;
};

// The sizes of the mode section's textures.
struct ModeSizes {
    Size practice, race, chevron, laps_label;
    std::vector<Size> laps;  // one number for each lap count
};

// The largest 16:9 rectangle centred in W x H.
SDL_Rect content_rect(int W, int H);
// The header's resting place for an image of hw x hh pixels.
SDL_Rect header_rect(SDL_Rect c, int hw, int hh);
// Centre of heading 0 "game mode", 1 "player names", 2 "track selection".
SDL_Point heading_anchor(SDL_Rect c, int heading);
// Centre line of row 0 (Practice, red), row 1 (Race, blue) and row 2 (the
// network row: hosting, the address to join).
int menu_row_y(SDL_Rect c, int row);

// Item 0 Practice or 1 Race, chevron space included; text_x (optional) gets
// the x where the item's text starts.
SDL_Rect mode_item_rect(int item, const ModeSizes& m, SDL_Rect c, int* text_x = nullptr);

// The third row of the mode column: "Host a network race", its text where
// the mode items' text starts.
SDL_Rect host_item_rect(const ModeSizes& m, Size host, SDL_Rect c);

struct LapRects {
    SDL_Rect label{};
    std::vector<SDL_Rect> number;
    int click_margin = 4;  // numbers are grown by this on every side for clicks
};
LapRects lap_rects(const ModeSizes& m, SDL_Rect c);

// One name row: the label's top-left, the clickable rectangle, and where the
// name text starts (left edge and vertical centre) in output pixels.
struct NameRow {
    SDL_Point label{};
    SDL_Rect hit{};
    int text_left_px = 0;
    int text_centre_px = 0;
};
NameRow name_row(int row, Size label, SDL_Rect c, int W, int H, int out_w, int out_h);
inline SDL_Rect name_field_hit_rect(int row, Size label, SDL_Rect c) {
    return name_row(row, label, c, c.w, c.h, c.w, c.h).hit;
}

// Cards centred as a row, 16 apart, their centres on 0.77 of the content
// height. A row wider than the content area is scaled down as a whole to fit
// inside it (with a gap's margin at each side), keeping its centre.
std::vector<SDL_Rect> layout_card_row(const std::vector<Size>& cards, SDL_Rect c);

constexpr uint32_t kCardSlideMs = 350;

// The first slots each have a card in the row; the later ones share the
// extra card at its end, which shows the one chosen.
constexpr int kRowCards = 5;

// The extra card's animation state (kept in the menu's state).
struct CardRowAnim {
    int extra_slot = 0;
    uint32_t extra_changed_at = 0;
    uint32_t swap_started_at = 0;
    bool swap = false;
    SDL_Rect swap_from[kRowCards]{};
    int swap_from_count = 0;
};

// The card rectangles of this frame: one per fixed card, then the extra card's
// when it is shown. Finishes animations that are done; sets *release_extra
// when a removal has completed (the caller releases the extra card's textures).
// extra has w = 0 when the extra card holds no thumbnail.
std::vector<SDL_Rect> card_row_rects(const std::vector<Size>& fixed, Size extra, CardRowAnim& anim, uint32_t now,
                                     SDL_Rect c, bool* release_extra = nullptr);

// Card decorations.
inline SDL_Point card_caption_pos(SDL_Rect r, Size caption) {
    return SDL_Point{r.x + (r.w - caption.w) / 2, r.y - 6 - caption.h};
}
inline SDL_Rect card_frame_rect(SDL_Rect r) {
    return SDL_Rect{r.x - 2, r.y - 2, r.w + 4, r.h + 4};
}
// Tops of the holder line and the time line (the time sits directly under the
// card when there is no holder).
inline int card_holder_top(SDL_Rect r) {
    return r.y + r.h + 12;
}
inline int card_time_top(SDL_Rect r, Size holder) {
    return holder.h > 0 ? r.y + r.h + 12 + holder.h + 2 : r.y + r.h + 12;
}

// The tabs beside the "track selection" heading that turn the card row's
// page: 0 on its right, to the players' own tracks; 1 on its left, back to
// the shipped ones. `text` is the tab's text size.
SDL_Rect page_tab_rect(SDL_Rect c, int tab, Size text);

SDL_Rect start_button_rect(SDL_Rect c, double aspect);
// Centre of the hint line: in the open band between the header and the
// headings, at 0.31 of the content height.
SDL_Point hint_line_anchor(SDL_Rect c);
// q_h: the height of the "?" texture, 0 without one.
SDL_Rect help_button_rect(SDL_Rect c, int q_h);
SDL_Point credits_anchor(SDL_Rect c, Size credits);

inline bool point_in(SDL_Rect r, float px, float py) {
    const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
    return x0 <= px && px < static_cast<float>(r.x + r.w) && y0 <= py && py < static_cast<float>(r.y + r.h);
}
