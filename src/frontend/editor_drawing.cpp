/*
 * Draws a frame of the track editor on a logical canvas of 1280 by 720: the map at the left, a
 * panel of settings and problems at the right, a bar of key hints across the top and a notice over
 * the map. Shapes are collected as triangles and sent by flush while text goes out at once, so
 * whatever must lie on top has to come later. The map shows the built picture while it matches the
 * course's text, and otherwise a painted ground with a rough preview. EditorScreen keeps fonts,
 * textures and the clickable areas between calls, and drawing a button is also what registers it.
 * Fonts must be open and sc.map set before draw_editor runs; release_editor_screen gives back
 * fonts and textures.
 */
#include "frontend/editor_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/parallel_for.h"
#include "frontend/editor_ground.h"
#include "frontend/menu_visuals.h"
#include "render/picture_preload.h"
#include "render/text.h"
#include "render/text_cache.h"
#include "track/own_tracks.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Tried in this order by open_face; the first that opens is used.
const char* const kFontFiles[] = {"art/fonts/Quango-xlVR.otf", "art/fonts/.extracted/quango-font/Quango-xlVR.otf"};

// Opens the face at the size the window's scale asks for, but never under 6: 12 points at scale
// 1.5 give 18, while 12 at 0.25 would give 3 and becomes 6. The caller owns the font and must
// close it; null means neither file opened.
TTF_Font* open_face(double points, double scale) {
    const int size = std::max(6, static_cast<int>(std::lround(points * scale)));
    for (const char* file : kFontFiles)
        if (TTF_Font* f = TTF_OpenFont(file, size)) return f;
    return nullptr;
}

// Alpha is fixed at 255 because text_at hands its fade to draw_text separately.
uint32_t packed(SDL_Color c) {
    return pack_rgba(c.r, c.g, c.b, 255);
}

constexpr SDL_Color kBackdrop{14, 20, 42, 255};
constexpr SDL_Color kPanel{10, 14, 32, 236};
constexpr SDL_Color kWarning{255, 196, 90, 255};
constexpr SDL_Color kGood{140, 220, 150, 255};
constexpr SDL_Color kHandle{245, 245, 240, 255};

// The extra alpha scales the colour's own: 236 with a = 128 gives 118, and the default 255 leaves
// it as it is.
void set_colour(SDL_Renderer* r, SDL_Color c, uint8_t a = 255) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, static_cast<uint8_t>(c.a * a / 255));
}

// The texture coordinate is a mere filler, since flush draws without a texture.
SDL_Vertex vertex(float x, float y, SDL_Color c) {
    SDL_Vertex v;
    v.position = SDL_FPoint{x, y};
    v.color = c;
    v.tex_coord = SDL_FPoint{0, 0};
    return v;
}

// A line `w` logical pixels thick, as two triangles.
void push_line(std::vector<SDL_Vertex>& out, float x0, float y0, float x1, float y1, float w, SDL_Color c) {
    const float dx = x1 - x0, dy = y1 - y0, l = std::sqrt(dx * dx + dy * dy);
    // Two equal points have no direction, and going on would divide by zero.
    if (l <= 0) return;
    // Half the width along the line's normal. From (0,0) to (10,0) with w = 2 this is (0,1), so
    // the corners lie one pixel to either side.
    const float nx = -dy / l * w / 2, ny = dx / l * w / 2;
    const SDL_Vertex a = vertex(x0 + nx, y0 + ny, c), b = vertex(x1 + nx, y1 + ny, c), d = vertex(x0 - nx, y0 - ny, c),
                     e = vertex(x1 - nx, y1 - ny, c);
    // Both triangles share the diagonal from a to e. Vertices are repeated because flush passes no
    // index list.
    out.insert(out.end(), {a, b, e, a, e, d});
}

// A fan of 20 triangles round the centre, 60 vertices in all, added to the batch and not drawn
// until flush.
void push_disc(std::vector<SDL_Vertex>& out, float x, float y, float radius, SDL_Color c) {
    constexpr int kSides = 20;
    for (int i = 0; i < kSides; ++i) {
        const double a0 = 2 * kPi * i / kSides, a1 = 2 * kPi * (i + 1) / kSides;
        out.push_back(vertex(x, y, c));
        out.push_back(
            vertex(x + radius * static_cast<float>(std::cos(a0)), y + radius * static_cast<float>(std::sin(a0)), c));
        out.push_back(
            vertex(x + radius * static_cast<float>(std::cos(a1)), y + radius * static_cast<float>(std::sin(a1)), c));
    }
}

// A circle of 28 short thick lines. The width is centred on the radius, so the ring reaches w / 2
// beyond it and as far inside.
void push_ring(std::vector<SDL_Vertex>& out, float x, float y, float radius, float w, SDL_Color c) {
    constexpr int kSides = 28;
    for (int i = 0; i < kSides; ++i) {
        const double a0 = 2 * kPi * i / kSides, a1 = 2 * kPi * (i + 1) / kSides;
        push_line(out, x + radius * static_cast<float>(std::cos(a0)), y + radius * static_cast<float>(std::sin(a0)),
                  x + radius * static_cast<float>(std::cos(a1)), y + radius * static_cast<float>(std::sin(a1)), w, c);
    }
}

// Sends the batch, three vertices to a triangle, and empties it so that the same vector can take
// the next layer. Anything pushed but not flushed is never seen.
void flush(SDL_Renderer* r, std::vector<SDL_Vertex>& v) {
    if (!v.empty()) SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
    v.clear();
}

void fill(SDL_Renderer* r, SDL_FRect rect, SDL_Color c) {
    set_colour(r, c);
    SDL_RenderFillRectF(r, &rect);
}

void outline(SDL_Renderer* r, SDL_FRect rect, SDL_Color c) {
    set_colour(r, c);
    SDL_RenderDrawRectF(r, &rect);
}

TextSize measure(const EditorScreen& sc, TTF_Font* font, const std::string& text) {
    return measure_text(font, text, sc.scale);
}

// Returns the x where the text ends, so that pieces can be chained along a line. Empty text or a
// missing font draws nothing and gives x back unchanged.
float text_at(const EditorScreen& sc, TTF_Font* font, const std::string& text, float x, float y, SDL_Color c,
              uint8_t alpha = 255) {
    if (text.empty() || !font) return x;
    draw_text(sc.renderer, font, text, static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)),
              packed(c), sc.scale, alpha);
    return x + static_cast<float>(measure(sc, font, text).w);
}

// The road's colour in the preview, by surface.
SDL_Color road_colour(const std::string& surface) {
    if (surface == "gravel") return {156, 146, 126, 255};
    if (surface == "dirt") return {138, 100, 68, 255};
    if (surface == "sand") return {214, 192, 140, 255};
    if (surface == "snow") return {230, 236, 242, 255};
    return {74, 74, 80, 255};
}

// Maps two opposite corners of the grid through the view, so the rectangle follows pan and zoom
// and may be larger than the map area.
SDL_FRect grid_rect(const EditorScreen& sc, const EditorView& v, const Course& c) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    editor_to_screen(v, sc.map, 0, 0, x0, y0);
    editor_to_screen(v, sc.map, c.width, c.height, x1, y1);
    return SDL_FRect{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                     static_cast<float>(y1 - y0)};
}

SDL_FPoint on_screen(const EditorScreen& sc, const EditorView& v, double x, double y) {
    double sx = 0, sy = 0;
    editor_to_screen(v, sc.map, x, y, sx, sy);
    return SDL_FPoint{static_cast<float>(sx), static_cast<float>(sy)};
}

// The ground of the course's theme, painted again when the theme or the grid changes.
void refresh_ground(EditorScreen& sc, const Course& c) {
    char key[96];
    std::snprintf(key, sizeof key, "%s %d %d", c.theme.c_str(), c.width, c.height);
    // Both tests are needed: the key alone would also match after a painting that left no texture.
    if (sc.ground && sc.ground_of == key) return;
    if (sc.ground) SDL_DestroyTexture(sc.ground);
    sc.ground = nullptr;
    // The key is stored even if the painting comes out empty; sc.ground is then still null, so the
    // next call tries again.
    sc.ground_of = key;
    CoursePicture ground;
    paint_editor_ground(c.theme, c.width, c.height, worker_threads(), ground);
    if (ground.width > 0)
        sc.ground = picture_texture_from_rgb(sc.renderer, static_cast<uint32_t>(ground.width),
                                             static_cast<uint32_t>(ground.height), ground.rgb.data());
}

// The built picture of the course as it is now, uploaded once it comes.
SDL_Texture* current_picture(EditorScreen& sc, const EditorState& s) {
    const std::shared_ptr<const EditorBuild>& b = s.build;
    // A build counts only if it succeeded, was made from exactly the present text and has a
    // picture. An edit therefore drops the old picture at once, and a drag hides it until the
    // corner is let go.
    const bool shown = b && b->built && b->text == s.text && !s.drag.active && b->picture.width > 0;
    if (!shown) return nullptr;
    // Uploads once per build by comparing the pointers. Keeping the shared pointer in picture_of
    // also keeps that build alive, so a later build cannot turn up at the same address and be
    // taken for it.
    if (sc.picture_of != b) {
        if (sc.picture) SDL_DestroyTexture(sc.picture);
        sc.picture = picture_texture_from_rgb(sc.renderer, static_cast<uint32_t>(b->picture.width),
                                              static_cast<uint32_t>(b->picture.height), b->picture.rgb.data());
        sc.picture_of = b;
    }
    return sc.picture;
}

// Draws the road as a closed strip of quads between the left and right edge points, then the edge
// and centre lines over it in a second batch.
void draw_preview(EditorScreen& sc, const EditorSession& session) {
    const EditorState& s = session.state;
    const EditorPreview& p = s.preview;
    // The three lists are walked with one index, so the shortest sets the limit.
    const size_t n = std::min({p.centre.size(), p.left.size(), p.right.size()});
    if (n < 2) return;
    SDL_Color road = road_colour(s.course.surface);
    // corners whose arcs cannot be made: the road runs corner to corner, reddened
    if (p.rough)
        road = SDL_Color{static_cast<uint8_t>((road.r + 255) / 2), static_cast<uint8_t>(road.g * 3 / 5),
                         static_cast<uint8_t>(road.b * 3 / 5), 255};
    std::vector<SDL_Vertex> v;
    // Room for the larger of the two batches: three lines of n segments at six vertices each. The
    // road takes only n * 6, and clearing the vector in flush keeps its capacity.
    v.reserve(n * 6 * 3);
    // Each piece reaches a pixel into its neighbours, so no seam shows
    // between them (the software renderer leaves one between triangles that
    // only share an edge).
    auto reach = [](SDL_FPoint from, SDL_FPoint to, float by) {
        // Moves `to` further away from `from`: from (0,0) to (10,0) by 1 gives (11,0). Coinciding
        // points have no direction and stay where they are.
        const float dx = to.x - from.x, dy = to.y - from.y, l = std::sqrt(dx * dx + dy * dy);
        return l > 0 ? SDL_FPoint{to.x + dx / l * by, to.y + dy / l * by} : to;
    };
    for (size_t i = 0; i < n; ++i) {
        // The last sample joins the first, which closes the lap.
        const size_t j = (i + 1) % n;
        const SDL_FPoint a0 = on_screen(sc, session.view, p.left[i].x, p.left[i].y),
                         b0 = on_screen(sc, session.view, p.right[i].x, p.right[i].y),
                         a1 = on_screen(sc, session.view, p.left[j].x, p.left[j].y),
                         b1 = on_screen(sc, session.view, p.right[j].x, p.right[j].y);
        // Each side of the quad is lengthened at both ends, in screen pixels after the mapping, so
        // the overlap is the same at any zoom.
        const SDL_FPoint l0 = reach(a1, a0, 1.0f), r0 = reach(b1, b0, 1.0f), l1 = reach(a0, a1, 1.0f),
                         r1 = reach(b0, b1, 1.0f);
        const SDL_Vertex a = vertex(l0.x, l0.y, road), b = vertex(r0.x, r0.y, road), c = vertex(r1.x, r1.y, road),
                         d = vertex(l1.x, l1.y, road);
        v.insert(v.end(), {a, b, c, a, c, d});
    }
    flush(sc.renderer, v);
    const SDL_Color edge{236, 236, 228, 230}, centre{255, 255, 255, 120};
    for (const std::vector<EditorPoint>* line : {&p.left, &p.right, &p.centre}) {
        // The centre line is recognised by its address. Its segments go in threes: 0 to 2 are
        // drawn, 3 to 5 left out, 6 to 8 drawn again. The edges are drawn unbroken.
        const bool middle = line == &p.centre;
        for (size_t i = 0; i < n; ++i) {
            // the centre line dashed
            if (middle && (i / 3) % 2) continue;
            const size_t j = (i + 1) % n;
            const SDL_FPoint a = on_screen(sc, session.view, (*line)[i].x, (*line)[i].y),
                             b = on_screen(sc, session.view, (*line)[j].x, (*line)[j].y);
            push_line(v, a.x, a.y, b.x, b.y, middle ? 1.0f : 1.6f, middle ? centre : edge);
        }
    }
    flush(sc.renderer, v);
}

void draw_goal(EditorScreen& sc, const EditorSession& session) {
    const Course& c = session.state.course;
    double gx = 0, gy = 0, dx = 1, dy = 0;
    // Without a goal point there is nothing to draw, not even the label.
    if (!editor_goal_point(c, gx, gy, dx, dy)) return;
    const size_t corner =
        static_cast<size_t>(std::clamp<int32_t>(c.goal_corner, 0, static_cast<int32_t>(c.corners.size()) - 1));
    const double half = c.corners.empty() ? 20 : c.corners[corner].width / 2;
    // the line across the road, in black and white squares
    const double nx = -dy, ny = dx;
    // The squares split the span from -half to half evenly: with half = 20 each is 5 cells long,
    // the first from -20 to -15.
    const int squares = 8;
    std::vector<SDL_Vertex> v;
    // Six cells thick at the view's scale but at least 4 pixels, so the line stays visible when
    // zoomed out: a ppc of 0.5 would give 3 and is raised to 4, a ppc of 2 gives 12.
    const float w = std::max(4.0f, static_cast<float>(6 * session.view.ppc));
    const bool lit = sc.hover_goal || sc.goal_drag;
    for (int i = 0; i < squares; ++i) {
        const double t0 = -half + 2 * half * i / squares, t1 = -half + 2 * half * (i + 1) / squares;
        const SDL_FPoint a = on_screen(sc, session.view, gx + nx * t0, gy + ny * t0),
                         b = on_screen(sc, session.view, gx + nx * t1, gy + ny * t1);
        const SDL_Color col = i % 2 ? SDL_Color{20, 20, 20, 255} : SDL_Color{250, 250, 250, 255};
        push_line(v, a.x, a.y, b.x, b.y, w, col);
    }
    // Pushed after the squares, so the translucent gold tints them and shows 2 pixels beyond them
    // on either side.
    if (lit) {
        const SDL_FPoint a = on_screen(sc, session.view, gx - nx * half, gy - ny * half),
                         b = on_screen(sc, session.view, gx + nx * half, gy + ny * half);
        push_line(v, a.x, a.y, b.x, b.y, w + 4, SDL_Color{kGold.r, kGold.g, kGold.b, 110});
    }
    if (sc.goal_drag && sc.pointer_in) {
        // where it goes when let go: the straight under the pointer
        push_disc(v, sc.px, sc.py, 5, kGold);
    }
    flush(sc.renderer, v);
    if (lit) {
        // beside the line's right-hand end, clear of the line itself
        const SDL_FPoint e0 = on_screen(sc, session.view, gx + nx * half, gy + ny * half),
                         e1 = on_screen(sc, session.view, gx - nx * half, gy - ny * half);
        // While dragging, the label follows the pointer. Otherwise it goes to whichever end has
        // the larger x on the screen, as the line's own direction depends on the way the road is
        // driven.
        const SDL_FPoint at = sc.goal_drag ? SDL_FPoint{sc.px, sc.py} : e0.x >= e1.x ? e0 : e1;
        text_at(sc, sc.small, sc.goal_drag ? "start and goal here" : "start and goal", at.x + 8, at.y - 6, kGold);
    }
}

// Works in two passes: all discs first in one batch, then the labels, so a neighbouring corner's
// disc cannot cover a label.
void draw_handles(EditorScreen& sc, const EditorSession& session) {
    const EditorState& s = session.state;
    std::vector<SDL_Vertex> v;
    for (size_t i = 0; i < s.course.corners.size(); ++i) {
        const CoursePoint& p = s.course.corners[i];
        const SDL_FPoint at = on_screen(sc, session.view, p.x, p.y);
        const bool chosen = static_cast<int32_t>(i) == s.selected, over = static_cast<int32_t>(i) == sc.hover;
        const float r = chosen || over ? 7.5f : 6.0f;
        // A slightly larger dark disc beneath forms a rim that sets the handle off from a pale
        // ground.
        push_disc(v, at.x, at.y, r + 1.6f, SDL_Color{16, 18, 30, 220});
        push_disc(v, at.x, at.y, r, chosen ? kGold : over ? SDL_Color{255, 240, 190, 255} : kHandle);
    }
    flush(sc.renderer, v);
    for (size_t i = 0; i < s.course.corners.size(); ++i) {
        const CoursePoint& p = s.course.corners[i];
        const bool chosen = static_cast<int32_t>(i) == s.selected, over = static_cast<int32_t>(i) == sc.hover;
        // Zoomed far out, the numbers would crowd each other, so only the chosen corner and the
        // one under the pointer keep theirs.
        if (!chosen && !over && session.view.ppc < 1.2) continue;
        const SDL_FPoint at = on_screen(sc, session.view, p.x, p.y);
        // Corners are stored from 0 and shown from 1, as in the panel.
        std::string label = std::to_string(i + 1);
        if (chosen || over) {
            char more[64];
            std::snprintf(more, sizeof more, "   radius %.0f  road %.0f", p.radius, p.width);
            label += more;
        }
        const TextSize ts = measure(sc, sc.small, label);
        const SDL_FRect box{at.x + 10, at.y - 8, static_cast<float>(ts.w) + 8, static_cast<float>(ts.h) + 2};
        fill(sc.renderer, box, SDL_Color{10, 14, 32, 190});
        text_at(sc, sc.small, label, box.x + 4, box.y + 1, chosen ? kGold : kNameColour);
    }
}

// Each problem where it is: a ring, red when it keeps the track from being
// built, amber for a warning, and its few words beside it.
void draw_problems(EditorScreen& sc, const EditorSession& session, uint32_t now) {
    const std::vector<CourseProblem> problems = editor_problems(session.state);
    std::vector<SDL_Vertex> v;
    // One beat lasts 1200 ms and moves the factor between 0.85 and 1.15. At now % 1200 = 300 the
    // sine is 1, so the ring's radius is 13 * 1.15 = 14.95.
    const float pulse = 1.0f + 0.15f * static_cast<float>(std::sin(static_cast<double>(now % 1200) / 1200 * 2 * kPi));
    for (const CourseProblem& p : problems) {
        const SDL_FPoint at = on_screen(sc, session.view, p.x, p.y);
        const SDL_Color c = p.blocking ? kProblemColour : kWarning;
        // The wider dark ring goes first and shows as a thin border round the coloured one.
        push_ring(v, at.x, at.y, 13 * pulse, 2.5f, SDL_Color{0, 0, 0, 150});
        push_ring(v, at.x, at.y, 13 * pulse, 1.8f, c);
    }
    flush(sc.renderer, v);
    // Words beside each ring, moved down past words already there; a
    // problem whose words find no room keeps its ring (the panel lists it).
    std::vector<SDL_FRect> taken;
    for (const CourseProblem& p : problems) {
        // At most ten captions are placed, which also bounds the overlap tests below.
        if (taken.size() >= 10) break;
        const SDL_FPoint at = on_screen(sc, session.view, p.x, p.y);
        const TextSize ts = measure(sc, sc.small, p.text);
        SDL_FRect box{at.x + 17, at.y - 7, static_cast<float>(ts.w) + 10, static_cast<float>(ts.h) + 4};
        // Captures box by reference, so each call tests the place it has just been moved to. Boxes
        // that only touch do not count as overlapping.
        auto overlaps = [&] {
            return std::any_of(taken.begin(), taken.end(), [&](const SDL_FRect& t) {
                return box.x < t.x + t.w && t.x < box.x + box.w && box.y < t.y + t.h && t.y < box.y + box.h;
            });
        };
        // Up to three moves down, each by the box's height and a gap of 2: a box 18 high is tried
        // at 0, 20, 40 and 60 pixels below its first place. Only a caption that is drawn enters
        // `taken`.
        for (int tries = 0; tries < 3 && overlaps(); ++tries) box.y += box.h + 2;
        if (overlaps()) continue;
        taken.push_back(box);
        fill(sc.renderer, box, SDL_Color{40, 10, 10, 210});
        text_at(sc, sc.small, p.text, box.x + 5, box.y + 2, p.blocking ? kProblemColour : kWarning);
    }
}

// Layers from the bottom up: backdrop, picture or ground with preview, grid outline, goal,
// problems, handles. The handles come last so that no ring or caption hides a corner that can be
// dragged.
void draw_map(EditorScreen& sc, EditorSession& session, uint32_t now) {
    EditorState& s = session.state;
    SDL_Renderer* r = sc.renderer;
    fill(r,
         SDL_FRect{static_cast<float>(sc.map.x), static_cast<float>(sc.map.y), static_cast<float>(sc.map.w),
                   static_cast<float>(sc.map.h)},
         kBackdrop);
    // Keeps a zoomed or panned grid inside the map area.
    const SDL_Rect clip{0, static_cast<int>(sc.map.y), static_cast<int>(sc.map.w), static_cast<int>(sc.map.h)};
    SDL_RenderSetClipRect(r, &clip);
    const SDL_FRect grid = grid_rect(sc, session.view, s.course);
    // Null sends the drawing down the other branch, which needs no build and so can follow an edit
    // straight away.
    SDL_Texture* picture = current_picture(sc, s);
    if (picture) {
        SDL_RenderCopyF(r, picture, nullptr, &grid);
    } else {
        refresh_ground(sc, s.course);
        if (sc.ground) SDL_RenderCopyF(r, sc.ground, nullptr, &grid);
        draw_preview(sc, session);
    }
    outline(r, SDL_FRect{grid.x - 1, grid.y - 1, grid.w + 2, grid.h + 2}, SDL_Color{210, 225, 255, 160});
    draw_goal(sc, session);
    draw_problems(sc, session, now);
    draw_handles(sc, session);
    // The clip must be lifted here, or the panel and the hint bar drawn next would be cut off.
    SDL_RenderSetClipRect(r, nullptr);
}

void draw_hint_bar(EditorScreen& sc, const EditorSession& session) {
    fill(sc.renderer, SDL_FRect{0, 0, 1280, kEditorBarH}, SDL_Color{6, 9, 22, 240});
    // When the line is too long, the last hint but one is removed again and again, so the final
    // one survives: from editor_hints' usual list \"save\" goes first, then \"test drive\", while
    // \"menu\" stays.
    std::vector<EditorHint> hints = editor_hints(sc, session);
    const float inner = 6, between = 16;
    // The gap between hints is not counted after the last one, so that the line is centred
    // exactly.
    auto width_of = [&](const std::vector<EditorHint>& h) {
        float total = 0;
        for (size_t i = 0; i < h.size(); ++i)
            total += static_cast<float>(measure(sc, sc.font, h[i].keys).w + measure(sc, sc.font, h[i].action).w) +
                     inner + (i + 1 < h.size() ? between : 0);
        return total;
    };
    // the least needed go first when the line is too long for the bar
    while (hints.size() > 1 && width_of(hints) > 1280 - 24) hints.erase(hints.end() - 2);
    float x = (1280 - width_of(hints)) / 2;
    // Measured on a fixed sample, so the line does not shift up or down as the hints change.
    const float y = (kEditorBarH - static_cast<float>(measure(sc, sc.font, "Ay").h)) / 2;
    for (const EditorHint& h : hints) {
        x = text_at(sc, sc.font, h.keys, x, y, kGold) + inner;
        x = text_at(sc, sc.font, h.action, x, y, kMuted) + between;
    }
}

// A row of the panel: its label, then a value between arrows a click steps.
float stepper(EditorScreen& sc, float x, float y, const std::string& value, EditorAction back, EditorAction on,
              float width) {
    const float h = 20;
    const SDL_FRect left{x, y - 2, 16, h}, right{x + width - 16, y - 2, 16, h};
    // The arrow drawn depends on which action it carries, so `back` and `on` must differ.
    for (const auto& [rect, action] : {std::pair{left, back}, std::pair{right, on}}) {
        // Registered in the same place as it is drawn, so the clickable area cannot drift from
        // what is seen.
        sc.buttons.push_back({rect, action});
        const bool over = sc.hover_button == action;
        text_at(sc, sc.font, action == back ? "\xE2\x80\xB9" : "\xE2\x80\xBA", rect.x + 4, y, over ? kGold : kMuted);
    }
    const float tw = static_cast<float>(measure(sc, sc.font, value).w);
    text_at(sc, sc.font, value, x + (width - tw) / 2, y, kNameColour);
    return x + width;
}

// The button is registered even when not ready; `ready` changes only the colours. Whoever handles
// the click must check for itself whether the action can run.
void draw_button(EditorScreen& sc, SDL_FRect rect, const std::string& label, const std::string& keys,
                 EditorAction action, bool ready) {
    sc.buttons.push_back({rect, action});
    const bool over = sc.hover_button == action;
    fill(sc.renderer, rect, over ? SDL_Color{40, 52, 96, 255} : SDL_Color{26, 34, 66, 255});
    outline(sc.renderer, rect, ready ? kGold : kMuted);
    const TextSize a = measure(sc, sc.font, label), k = measure(sc, sc.small, keys);
    // Label, a gap of 6 and the keys are centred as one piece.
    const float total = static_cast<float>(a.w + 6 + k.w);
    float x = rect.x + (rect.w - total) / 2;
    const float y = rect.y + (rect.h - static_cast<float>(a.h)) / 2;
    x = text_at(sc, sc.font, label, x, y, ready ? kNameColour : kMuted) + 6;
    text_at(sc, sc.small, keys, x, y + static_cast<float>(a.h - k.h) / 2 + 1, kGold);
}

// The lines of a text that fit `width`, broken at spaces.
std::vector<std::string> wrapped(const EditorScreen& sc, TTF_Font* font, const std::string& text, float width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // With <= an empty text still makes one pass, which adds an empty word and leaves no lines.
    while (at <= text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        std::string longer = line;
        if (!longer.empty()) longer += ' ';
        longer += word;
        // The test for an empty line keeps a word wider than `width` whole on a line of its own;
        // without it an empty line would be pushed ahead of such a word.
        if (!line.empty() && static_cast<float>(measure(sc, font, longer).w) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Lays the panel out from the top with a running y, while the corner line, buttons and status sit
// at fixed heights from the bottom. The problem list in between is the part that has to give way.
void draw_panel(EditorScreen& sc, const EditorSession& session, uint32_t now) {
    const EditorState& s = session.state;
    SDL_Renderer* r = sc.renderer;
    const float x0 = 1280 - kEditorPanelW;
    fill(r, SDL_FRect{x0, kEditorBarH, kEditorPanelW, 720 - kEditorBarH}, kPanel);
    set_colour(r, SDL_Color{70, 90, 150, 255});
    SDL_RenderDrawLineF(r, x0, kEditorBarH, x0, 720);
    const float left = x0 + 16, value_x = x0 + 86, value_w = kEditorPanelW - 86 - 16;
    float y = kEditorBarH + 12;
    text_at(sc, sc.title, "track editor", left, y, kHeadingColour);
    y += 36;

    text_at(sc, sc.font, "name", left, y, kMuted);
    {
        // While renaming, the typed text is shown as it stands; otherwise the title made from the
        // stored name.
        const std::string shown = sc.renaming ? sc.rename_text : own_track_title(s.name);
        const SDL_FRect field{value_x - 4, y - 3, value_w + 4, 22};
        sc.buttons.push_back({field, EditorAction::rename});
        if (sc.renaming || sc.hover_button == EditorAction::rename)
            outline(r, field, sc.renaming ? kCaretColour : kMuted);
        const float end = text_at(sc, sc.font, shown, value_x, y, sc.renaming ? kGold : kNameColour);
        // The caret shows for 500 ms and hides for 500 ms: at 1200, 1200 / 500 is 2 and it shows,
        // at 1700 it is 3 and it does not.
        if (sc.renaming && (now / 500) % 2 == 0) {
            set_colour(r, kCaretColour);
            SDL_RenderDrawLineF(r, end + 1, y, end + 1, y + 16);
        }
        if (s.dirty && !sc.renaming) text_at(sc, sc.small, "unsaved", x0 + kEditorPanelW - 62, y + 2, kWarning);
    }
    y += 34;
    const float keys_x = x0 + kEditorPanelW - 16;
    // Draws one setting and moves y down by 26 for the next. The stepper is 34 narrower than the
    // value column, which leaves room for the key names set against the right margin.
    auto row = [&](const char* label, const std::string& value, EditorAction back, EditorAction on, const char* keys) {
        text_at(sc, sc.font, label, left, y, kMuted);
        stepper(sc, value_x, y, value, back, on, value_w - 34);
        const float kw = static_cast<float>(measure(sc, sc.small, keys).w);
        text_at(sc, sc.small, keys, keys_x - kw, y + 2, kGold);
        y += 26;
    };
    // An empty theme is shown as \"meadow\"; the course itself is not changed.
    row("theme", s.course.theme.empty() ? "meadow" : s.course.theme, EditorAction::theme_back, EditorAction::theme_on,
        "T");
    row("surface", s.course.surface, EditorAction::surface_back, EditorAction::surface_on, "S");
    row("width", std::to_string(s.course.width), EditorAction::narrower, EditorAction::wider, "[ ]");
    row("height", std::to_string(s.course.height), EditorAction::shorter, EditorAction::taller, "{ }");

    char line[128];
    // The lap length is the distance held by the last sample, so an empty route must be caught
    // before back() is called.
    if (s.route.empty())
        std::snprintf(line, sizeof line, "%zu corners, no lap yet", s.course.corners.size());
    else
        std::snprintf(line, sizeof line, "%zu corners, lap %.0f cells", s.course.corners.size(), s.route.back().s);
    text_at(sc, sc.small, line, left, y + 4, kMuted);
    y += 20;
    std::snprintf(line, sizeof line, "start and goal after corner %d", s.course.goal_corner + 1);
    text_at(sc, sc.small, line, left, y + 4, kMuted);
    text_at(sc, sc.small, "G", keys_x - static_cast<float>(measure(sc, sc.small, "G").w), y + 4, kGold);
    y += 30;

    set_colour(r, SDL_Color{50, 64, 110, 255});
    SDL_RenderDrawLineF(r, left, y, x0 + kEditorPanelW - 16, y);
    y += 10;
    const std::vector<CourseProblem> problems = editor_problems(s);
    // True once a build made from the present text has come. Unlike current_picture, it does not
    // ask whether that build succeeded.
    const bool built = s.build && s.build->text == s.text;
    text_at(sc, sc.font, "problems", left, y, kHeadingColour);
    // the grid's own checks come with the build, unless the shape already blocks it
    if (!built && !has_blocking(problems) && !s.drag.active)
        text_at(sc, sc.small, "checking the grid\xE2\x80\xA6", value_x + 10, y + 2, kMuted);
    y += 24;
    const float bottom = 720 - 140;
    if (problems.empty()) {
        text_at(sc, sc.small, built ? "none: the track can be raced" : "none so far", left, y, kGood);
        y += 18;
    }
    // Counts the problems drawn so far, so the closing line can give the rest: with 7 problems and
    // 4 drawn it reads \"and 3 more\".
    size_t shown = 0;
    for (const CourseProblem& p : problems) {
        // Tested before each problem and not before each wrapped line, so a problem once begun is
        // drawn whole.
        if (y > bottom - 18) {
            std::snprintf(line, sizeof line, "and %zu more", problems.size() - shown);
            text_at(sc, sc.small, line, left + 12, y, kMuted);
            break;
        }
        const SDL_Color c = p.blocking ? kProblemColour : kWarning;
        std::vector<SDL_Vertex> v;
        push_disc(v, left + 4, y + 7, 3.5f, c);
        flush(r, v);
        for (const std::string& l : wrapped(sc, sc.small, p.text, kEditorPanelW - 48)) {
            text_at(sc, sc.small, l, left + 14, y, c);
            y += 15;
        }
        y += 3;
        ++shown;
    }

    // The selection may be -1 or point past the last corner, and neither may be used as an index.
    if (s.selected >= 0 && s.selected < static_cast<int32_t>(s.course.corners.size())) {
        const CoursePoint& p = s.course.corners[static_cast<size_t>(s.selected)];
        std::snprintf(line, sizeof line, "corner %d: radius %.0f, road %.0f", s.selected + 1, p.radius, p.width);
        text_at(sc, sc.small, line, left, 720 - 128, kGold);
    }
    // Warnings leave the test drive ready; only a blocking problem dims it. Saving is shown as
    // ready even then.
    const bool can_drive = !has_blocking(problems);
    // Two buttons with a gap of 8 between margins of 16: 16 + 8 + 16 is the 40 taken off before
    // halving.
    const float bw = (kEditorPanelW - 40) / 2;
    draw_button(sc, SDL_FRect{left, 720 - 106, bw, 32}, "test drive", "F5", EditorAction::test_drive, can_drive);
    draw_button(sc, SDL_FRect{left + bw + 8, 720 - 106, bw, 32}, "save", "Ctrl+S", EditorAction::save, true);

    // Works on copies, so a waiting message only covers the stored status. Waiting for a drive
    // comes before waiting for a save, then the status until its time is up, and a refusal shows
    // only when none of these has anything to say.
    std::string status = sc.status;
    bool bad = sc.status_bad;
    if (sc.drive_waiting) {
        status = "building the track for a test drive\xE2\x80\xA6";
        bad = false;
    } else if (sc.save_waiting) {
        status = "saving\xE2\x80\xA6";
        bad = false;
    } else if (!status.empty() && now - sc.status_at > kEditorStatusMs) {
        status.clear();
    }
    if (!s.refusal.empty() && status.empty()) {
        status = s.refusal;
        bad = true;
    }
    // Lines start at 656, 671, 686 and 701; the next would be at 716, past the limit of 704, so at
    // most four are shown.
    float sy = 720 - 64;
    for (const std::string& l : wrapped(sc, sc.small, status, kEditorPanelW - 32)) {
        if (sy > 720 - 16) break;
        text_at(sc, sc.small, l, left, sy, bad ? kProblemColour : kGood);
        sy += 15;
    }
}

}  // namespace

// What the panel and the hint bar leave free, in logical pixels.
EditorArea editor_map_area() {
    return EditorArea{0, kEditorBarH, 1280 - kEditorPanelW, 720 - kEditorBarH};
}

// Opens the three fonts for the present output size. It costs little to call again: while the size
// is unchanged and the main font is open it returns early, and a main font that failed to open is
// tried again.
void open_editor_fonts(EditorScreen& sc) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sc.renderer, &w, &h);
    if (sc.font && w == sc.out_w && h == sc.out_h) return;
    for (TTF_Font** f : {&sc.font, &sc.title, &sc.small})
        if (*f) TTF_CloseFont(*f), *f = nullptr;
    // the text cache may hold lines of the fonts just closed
    clear_text_cache();
    // At least 1, so a size that reads as 0 is not kept.
    sc.out_w = std::max(1, w);
    sc.out_h = std::max(1, h);
    // The tighter side decides, so the whole canvas fits: 1600 by 1200 gives min(1.25, 1.67) =
    // 1.25. The floor of 0.25 keeps a tiny window from shrinking the scale to almost nothing.
    sc.scale = std::max(0.25, std::min(sc.out_w / 1280.0, sc.out_h / 720.0));
    sc.font = open_face(12, sc.scale);
    sc.title = open_face(18, sc.scale);
    sc.small = open_face(10, sc.scale);
    if (!sc.font) std::fprintf(stderr, "editor: cannot open the menu's font: %s\n", TTF_GetError());
}

// Call it while the renderer still exists, because SDL frees a renderer's textures along with it.
// Every pointer is set to null, so a second call finds nothing to free and open_editor_fonts will
// open the fonts afresh.
void release_editor_screen(EditorScreen& sc) {
    for (TTF_Font** f : {&sc.font, &sc.title, &sc.small})
        if (*f) TTF_CloseFont(*f), *f = nullptr;
    clear_text_cache();
    for (SDL_Texture** t : {&sc.ground, &sc.picture})
        if (*t) SDL_DestroyTexture(*t), *t = nullptr;
    // Must go together with the texture: were the old build still remembered, current_picture
    // would take its picture as uploaded and return null.
    sc.picture_of.reset();
    sc.ground_of.clear();
}

// Picks the hints by what the user is doing: renaming and dragging replace the whole list, and
// otherwise the thing under the pointer decides the first few. The order matters, since
// draw_hint_bar drops entries from near the end.
std::vector<EditorHint> editor_hints(const EditorScreen& sc, const EditorSession& session) {
    const EditorState& s = session.state;
    if (sc.renaming) return {{"Enter", "done"}, {"Esc", "keep the old name"}, {"Ctrl+K", "clear"}};
    if (s.drag.active) return {{"Esc", "put it back"}};
    std::vector<EditorHint> h;
    // A corner under the pointer comes before the goal line, so where both lie close together the
    // corner's hints are shown.
    if (sc.hover >= 0) {
        h.push_back({"drag", "move"});
        h.push_back({"wheel", "radius"});
        h.push_back({"Shift+wheel", "road width"});
        h.push_back({"Del", "delete"});
    } else if (sc.hover_goal) {
        h.push_back({"drag", "move the start"});
    } else {
        h.push_back({"click", "add a corner"});
        h.push_back({"wheel", "zoom"});
        h.push_back({"right-drag", "pan"});
    }
    h.push_back({"Ctrl+Z", "undo"});
    h.push_back({"Ctrl+Shift+Z", "redo"});
    h.push_back({"F5", "test drive"});
    h.push_back({"Ctrl+S", "save"});
    h.push_back({"Esc", "menu"});
    return h;
}

// Draws the whole frame, with the notice last so that it lies over everything else. It does not
// present the frame, which is left to the caller.
void draw_editor(EditorScreen& sc, EditorSession& session, uint32_t now, ProblemNotice* notice) {
    SDL_Renderer* r = sc.renderer;
    // Without blending, the translucent fills and triangles would cover what lies beneath them
    // completely.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    set_colour(r, kBackdrop);
    SDL_RenderClear(r);
    // The list is refilled by draw_panel on each frame; left uncleared, it would grow and keep
    // areas that have since moved.
    sc.buttons.clear();
    draw_map(sc, session, now);
    draw_panel(sc, session, now);
    draw_hint_bar(sc, session);
    // The notice is optional; none at all is treated like one that has faded out.
    const uint8_t alpha = notice ? problem_notice_alpha(*notice, now) : 0;
    if (alpha > 0)
        draw_problem_notice(r, sc.font, sc.scale, notice->lines,
                            SDL_Rect{0, static_cast<int>(kEditorBarH), static_cast<int>(sc.map.w), 200}, 12, alpha);
}
