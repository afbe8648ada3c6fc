/*
 * Turns the logical screen area and the texture sizes into rectangles and anchor points for the
 * menu. content_rect comes first; the other places are mostly fractions of the rectangle it
 * returns, so the layout scales with the window. Rows share menu_row_y and the mode column shares
 * one text edge, which keeps neighbouring elements aligned. Only card_row_rects depends on time:
 * it reads the animation state and also ends animations that have run out.
 */
#include "frontend/menu_layout.h"

#include <algorithm>
#include <cmath>

SDL_Rect content_rect(int W, int H) {
    // W/H is compared with 16/9 by cross-multiplying, so no fraction is lost. 1600 x 1200 is too
    // tall (14400 < 19200) and gives 1600 x 900 at y 150; 2560 x 1080 is too wide and gives 1920 x
    // 1080 at x 320.
    if (W * 9 < H * 16) {
        int ch = W * 9 / 16;
        return SDL_Rect{0, (H - ch) / 2, W, ch};
    }
    int cw = H * 16 / 9;
    return SDL_Rect{(W - cw) / 2, 0, cw, H};
}

SDL_Rect header_rect(SDL_Rect c, int hw, int hh) {
    // Without an image the result is an empty rectangle, and the divisions below never see a zero.
    if (hw <= 0 || hh <= 0) return SDL_Rect{c.x, c.y, 0, 0};
    int margin = c.w / 5;
    int tw = c.w - 2 * margin;
    // A fifth of the width stays free on each side and the height follows the image: in a 1600
    // wide area a 1200 x 300 image becomes 960 x 240. The product is taken in 64 bits so that
    // large images do not overflow it.
    int th = static_cast<int>(int64_t(tw) * hh / hw);
    // An image too tall for the area is fitted by height instead, and the margin is worked out
    // again to keep it centred.
    if (th > c.h) {
        th = c.h;
        tw = static_cast<int>(int64_t(c.h) * hw / hh);
        margin = (c.w - tw) / 2;
    }
    return SDL_Rect{c.x + margin, c.y, tw, th};
}

SDL_Point heading_anchor(SDL_Rect c, int heading) {
    static const float kX[3] = {0.26f, 0.72f, 0.5f};
    static const float kY[3] = {0.4f, 0.4f, 0.6f};
    int i = std::clamp(heading, 0, 2);
    return SDL_Point{c.x + static_cast<int>(static_cast<float>(c.w) * kX[i]),
                     c.y + static_cast<int>(static_cast<float>(c.h) * kY[i])};
}

int menu_row_y(SDL_Rect c, int row) {
    // The network row, in a smaller face, sits closer under Race than a full
    // step, clear of the track heading at 0.6.
    const float y = row >= 2 ? 0.568f : 0.48f + 0.05f * static_cast<float>(row);
    return c.y + static_cast<int>(static_cast<float>(c.h) * y);
}

SDL_Rect mode_item_rect(int item, const ModeSizes& m, SDL_Rect c, int* text_x) {
    int gap = m.chevron.h < 20 ? 4 : m.chevron.h / 4;
    int pad = gap + m.chevron.w;
    // The block is as wide as the wider of the two words, so Practice and Race start at the same x
    // whichever is asked for. A chevron of 24 x 24 gives a gap of 6 and 30 units before the text.
    int block_w = pad + std::max(m.practice.w, m.race.w);
    int item_h = std::max(m.practice.h, m.race.h);
    int block_x = c.x + static_cast<int>(static_cast<float>(c.w) * 0.26f) - block_w / 2;
    if (text_x) *text_x = block_x + pad;
    return SDL_Rect{block_x, menu_row_y(c, item) - item_h / 2, block_w, item_h};
}

SDL_Rect host_item_rect(const ModeSizes& m, Size host, SDL_Rect c) {
    int text_x = 0;
    // Only the text edge is wanted here; the rectangle of the Practice item is dropped.
    mode_item_rect(0, m, c, &text_x);
    return SDL_Rect{text_x, menu_row_y(c, 2) - host.h / 2, host.w, host.h};
}

LapRects lap_rects(const ModeSizes& m, SDL_Rect c) {
    LapRects r;
    int lab_h = m.laps_label.h;
    int first_gap = lab_h < 18 ? 16 : 2 * (lab_h / 2);
    int item_gap = lab_h < 18 ? 8 : lab_h / 2;
    // At most half the gap between two numbers, so the grown click areas of neighbours do not
    // overlap: a label 21 high gives a gap of 10 and a margin of 5.
    r.click_margin = lab_h < 18 ? 4 : lab_h / 4;
    int text_x = 0;
    mode_item_rect(1, m, c, &text_x);
    int y = menu_row_y(c, 1);
    r.label = SDL_Rect{text_x + m.race.w + first_gap, y - lab_h / 2, m.laps_label.w, lab_h};
    int x = r.label.x + r.label.w + item_gap;
    for (const Size& n : m.laps) {
        r.number.push_back(SDL_Rect{x, y - n.h / 2, n.w, n.h});
        x += n.w + item_gap;
    }
    return r;
}

NameRow name_row(int row, Size label, SDL_Rect c, int W, int H, int out_w, int out_h) {
    NameRow r;
    int col_x = c.x + static_cast<int>(static_cast<float>(c.w) * 0.72f);
    int y = menu_row_y(c, row);
    int label_gap = label.h > 26 ? label.h / 3 : 8;
    int v_margin = label.h > 20 ? label.h / 3 : 6;
    r.label = SDL_Point{col_x - label_gap - label.w, y - label.h / 2};
    int left = col_x - label_gap - label.w;
    // Reaches from the label's left edge to the right edge of the content, so an empty name can be
    // clicked as well.
    r.hit = SDL_Rect{left, y - label.h / 2 - v_margin, c.x + c.w - left, label.h + 2 * v_margin};
    double s = 1, ox = 0, oy = 0;
    if (W > 0 && H > 0) {
        // The logical area is scaled by the smaller ratio and centred in the output. With 1600 x
        // 900 shown on 1920 x 1200 the factor is 1.2 and oy is 60, so a logical y of 500 lands on
        // pixel 660.
        s = std::min(double(out_w) / W, double(out_h) / H);
        ox = (out_w - W * s) / 2;
        oy = (out_h - H * s) / 2;
    }
    r.text_left_px = static_cast<int>(std::lround(col_x * s + ox));
    r.text_centre_px = static_cast<int>(std::lround(y * s + oy));
    return r;
}

std::vector<SDL_Rect> layout_card_row(const std::vector<Size>& cards, SDL_Rect c) {
    std::vector<SDL_Rect> out;
    if (cards.empty()) return out;
    int total = 16 * (static_cast<int>(cards.size()) - 1);
    for (const Size& s : cards) total += s.w;
    int centre_y = c.y + static_cast<int>(static_cast<float>(c.h) * 0.77f);
    int room = c.w - 2 * 16;
    // Five cards of 300 need 1564 with their gaps and fit into 1600 at full size. Six need 1880,
    // so they are scaled by 1568/1880 to a width of 250 each. The other two tests keep the factor
    // below from being zero, negative or a division by zero.
    if (total <= c.w || total <= 0 || room <= 0) {
        int x = c.x + (c.w - total) / 2;
        for (const Size& s : cards) {
            out.push_back(SDL_Rect{x, centre_y - s.h / 2, s.w, s.h});
            x += s.w + 16;
        }
        return out;
    }
    // Too wide: every width, height and gap shrinks by the same factor, the
    // row's centre stays where it was.
    double f = double(room) / total;
    double x = c.x + (c.w - room) / 2.0;
    for (const Size& s : cards) {
        int w = std::max(1, static_cast<int>(std::lround(s.w * f)));
        int h = std::max(1, static_cast<int>(std::lround(s.h * f)));
        out.push_back(SDL_Rect{static_cast<int>(std::lround(x)), centre_y - h / 2, w, h});
        // x moves on by the unrounded width and gap, so rounding errors do not add up along the
        // row.
        x += s.w * f + 16 * f;
    }
    return out;
}

namespace {

int lerp_int(int from, int to, float t) {
    return static_cast<int>(std::lround(static_cast<float>(from) + static_cast<float>(to - from) * t));
}

SDL_Rect lerp_rect(SDL_Rect a, SDL_Rect b, float t) {
    return SDL_Rect{lerp_int(a.x, b.x, t), lerp_int(a.y, b.y, t), lerp_int(a.w, b.w, t), lerp_int(a.h, b.h, t)};
}

}  // namespace

std::vector<SDL_Rect> card_row_rects(const std::vector<Size>& fixed, Size extra, CardRowAnim& anim, uint32_t now,
                                     SDL_Rect c, bool* release_extra) {
    if (release_extra) *release_extra = false;
    std::vector<SDL_Rect> r = layout_card_row(fixed, c);
    // 0 means that no extra card is shown or leaving, so the plain row is the answer.
    if (anim.extra_changed_at == 0) return r;
    float t = static_cast<float>(now - anim.extra_changed_at) / kCardSlideMs;
    float p;
    if (anim.extra_slot > 0) {
        p = std::min(t, 1.0f);
    } else {
        // A removal is over after kCardSlideMs. The times are cleared here, so *release_extra is
        // set in one call only. Until then the caller must keep the extra card's size, from which
        // the closing slide is computed.
        if (t >= 1) {
            anim.extra_changed_at = 0;
            anim.swap_started_at = 0;
            anim.swap = false;
            if (release_extra) *release_extra = true;
            return r;
        }
        p = 1 - t;
    }
    // A shown card stands at its place from the moment it is added (p = 0).
    if ((p > 0 || anim.extra_slot > 0) && extra.w > 0) {
        std::vector<Size> with = fixed;
        with.push_back(extra);
        std::vector<SDL_Rect> b = layout_card_row(with, c);
        // The fixed cards glide between their places without the extra card and those with it; p
        // is 0.5 halfway, 175 ms in either direction. The extra card itself does not slide, and
        // while it is being removed it has no rectangle.
        for (size_t k = 0; k < r.size(); ++k) r[k] = lerp_rect(r[k], b[k], p);
        if (anim.extra_slot > 0) r.push_back(b.back());
    }
    // When one extra card replaces another, the cards start from where they stood at that moment,
    // so a swap in mid-slide does not make them jump.
    if (anim.swap && anim.swap_started_at != 0) {
        float s = std::min(1.0f, static_cast<float>(now - anim.swap_started_at) / kCardSlideMs);
        // Only the rectangles that were captured slide; a row that grew since
        // has nothing to slide its new ones from.
        int n = std::min({5, static_cast<int>(r.size()), anim.swap_from_count});
        for (int k = 0; k < n; ++k) r[k] = lerp_rect(anim.swap_from[k], r[k], s);
        if (s >= 1) anim.swap = false;
    }
    return r;
}

SDL_Rect start_button_rect(SDL_Rect c, double aspect) {
    int h = std::max(1, static_cast<int>(static_cast<float>(c.h) * 0.08f));
    int w = std::max(1, static_cast<int>(std::lround(h * aspect)));
    return SDL_Rect{c.x + c.w / 2 - w / 2, c.y + static_cast<int>(static_cast<float>(c.h) * 0.47f) - h / 2, w, h};
}

SDL_Rect page_tab_rect(SDL_Rect c, int tab, Size text) {
    const SDL_Point heading = heading_anchor(c, 2);
    const int margin = std::max(4, text.h / 3);
    // Tab 0 ends at 0.93 of the width and tab 1 begins at 0.07, so a longer text grows towards the
    // heading. The margin on all sides belongs to the rectangle and so to the click area.
    const int x = tab == 0 ? c.x + static_cast<int>(static_cast<float>(c.w) * 0.93f) - text.w
                           : c.x + static_cast<int>(static_cast<float>(c.w) * 0.07f);
    return SDL_Rect{x - margin, heading.y - text.h / 2 - margin, text.w + 2 * margin, text.h + 2 * margin};
}

SDL_Point hint_line_anchor(SDL_Rect c) {
    return SDL_Point{c.x + c.w / 2, c.y + static_cast<int>(static_cast<float>(c.h) * 0.31f)};
}

SDL_Rect help_button_rect(SDL_Rect c, int q_h) {
    // Never under 8 units, so the button can still be clicked when there is no "?" texture and q_h
    // is 0.
    int size = std::max(8, static_cast<int>(std::lround(q_h * 1.1)));
    int margin = std::max(2, static_cast<int>(std::lround(c.h * 0.015)));
    return SDL_Rect{c.x + c.w - size - margin, c.y + c.h - size - margin, size, size};
}

SDL_Point credits_anchor(SDL_Rect c, Size credits) {
    int bottom = c.h > 199 ? c.h / 40 : 4;
    return SDL_Point{c.x + (c.w - credits.w) / 2, c.y + c.h - credits.h - bottom};
}
