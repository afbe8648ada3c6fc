#include "course/track_painter.h"

#include "course/noise.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

const std::vector<std::string>& course_theme_names() {
    static const std::vector<std::string> names{"meadow", "quarry",  "river", "farmland", "canyon",
                                                "forest", "harbour", "dunes", "plateau"};
    return names;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

using noise::grain;
using noise::hash2;
double noise_at(double x, double y, double size, uint32_t seed) {
    return noise::value(x, y, size, seed);
}
double fbm(double x, double y, double size, uint32_t seed) {
    return 0.55 * noise_at(x, y, size, seed) + 0.3 * noise_at(x, y, size / 2.3, seed + 1) +
           0.15 * noise_at(x, y, size / 5.1, seed + 2);
}

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb shade(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
double smooth01(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v * v * (3 - 2 * v);
}
// Coverage of a painted band lo < v < hi of a distance field, anti-aliased
// over one pixel (k pixels per cell).
double band(double v, double lo, double hi, double k) {
    return std::clamp(0.5 + (std::min(v - lo, hi - v)) * k, 0.0, 1.0);
}
// Signed distance to an axis-aligned box from u0..u1, v0..v1 (negative inside).
double box_distance(double u, double v, double u0, double u1, double v0, double v1) {
    double du = std::max(u0 - u, u - u1), dv = std::max(v0 - v, v - v1);
    return du > 0 && dv > 0 ? std::hypot(du, dv) : std::max(du, dv);
}

const Rgb kGridPaint{232, 232, 226};

bool is_road_char(uint8_t c) {
    return c == '.' || c == '*' || c == '!';
}

enum class Theme { meadow, quarry, river, farmland, canyon, forest, harbour, dunes, plateau };
enum class Surface { tarmac, gravel, dirt, sand, snow };
// What stands where driveable ground ends.
enum class Wall { tyres, rock, armco, bales, snow_bank, sand_fence, stone_wall };

// In the order of course_theme_names().
Theme theme_of(const std::string& name) {
    const std::vector<std::string>& names = course_theme_names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<Theme>(i);
    return Theme::meadow;
}

// In the order of course_surface_names().
Surface surface_of(const std::string& name) {
    const std::vector<std::string>& names = course_surface_names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<Surface>(i);
    return Surface::tarmac;
}

Wall wall_of(Theme t) {
    switch (t) {
        case Theme::meadow:
            return Wall::tyres;
        case Theme::quarry:
        case Theme::canyon:
            return Wall::rock;
        case Theme::river:
        case Theme::harbour:
            return Wall::armco;
        case Theme::farmland:
            return Wall::bales;
        case Theme::forest:
            return Wall::snow_bank;
        case Theme::dunes:
            return Wall::sand_fence;
        case Theme::plateau:
            return Wall::stone_wall;
    }
    return Wall::tyres;
}

// How deep each wall is, measured from where driveable ground ends; the
// first 1.5 cells of every wall are its face, in colours no road has.
double wall_depth(Wall w) {
    switch (w) {
        case Wall::tyres:
            return 5.2;
        case Wall::rock:
            return 11;
        case Wall::armco:
            return 3.2;
        case Wall::bales:
            return 5.4;
        case Wall::snow_bank:
            return 9;
        case Wall::sand_fence:
            return 7;
        case Wall::stone_wall:
            return 6;
    }
    return 4;
}

// Scenery the grid treats as wall: round things (trees, bushes, rocks) and
// boxes (containers, sheds), each with a soft shadow.
struct Prop {
    double x, y, r;  // centre and radius in cells (boxes: half size r by r * aspect)
    Rgb colour;
    int kind;  // 0 round canopy, 1 rock, 2 box, 3 flower patch
    double aspect = 1, angle = 0;
};
constexpr double kBucket = 32;  // cells a side of the buckets props are kept in

// Where a prop's shadow falls and how far it reaches.
double prop_reach(const Prop& q) {
    return q.r * (q.kind == 2 ? q.aspect : 1.0) * 1.3 + 1;
}

}  // namespace

struct TrackPainter {
    const Course& course;
    const CourseFields& f;
    Theme theme;
    Surface surface;
    Wall wall;
    double wall_w;
    std::vector<float> deck;  // crossing: distance to the upper strand's edge
    std::vector<Prop> props;
    std::vector<double> overhang_along;  // lap distance at each overhang's centre
    std::vector<Prop> canopy;            // trees leaning over the road at the overhangs
    int32_t buckets_x = 0, buckets_y = 0;
    std::vector<std::vector<uint32_t>> buckets;  // props whose reach touches each bucket

    TrackPainter(const Course& c, const CourseFields& fields)
        : course(c),
          f(fields),
          theme(theme_of(c.theme)),
          surface(surface_of(c.surface)),
          wall(wall_of(theme_of(c.theme))),
          wall_w(wall_depth(wall_of(theme_of(c.theme))) * (theme_of(c.theme) == Theme::canyon ? 1.6 : 1.0)) {}

    // bilinear read of a per-cell field at a position in cells
    double at(const std::vector<float>& v, double x, double y) const {
        x -= 0.5;
        y -= 0.5;
        int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, f.width - 1);
        int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, f.height - 1);
        int x1 = std::min(x0 + 1, f.width - 1), y1 = std::min(y0 + 1, f.height - 1);
        double tx = std::clamp(x - x0, 0.0, 1.0), ty = std::clamp(y - y0, 0.0, 1.0);
        auto a = [&](int c, int r) { return static_cast<double>(v[static_cast<size_t>(r) * f.width + c]); };
        double top = a(x0, y0) + (a(x1, y0) - a(x0, y0)) * tx;
        double bottom = a(x0, y1) + (a(x1, y1) - a(x0, y1)) * tx;
        return top + (bottom - top) * ty;
    }

    Rgb ground(double x, double y, double e) const {
        const double n = fbm(x, y, 60, 11), m = noise_at(x, y, 9, 12),
                     fine = grain(static_cast<int>(x * 3), static_cast<int>(y * 3), 13);
        switch (theme) {
            case Theme::meadow:
            case Theme::farmland: {
                Rgb a{62, 128, 48}, b{96, 150, 58};
                Rgb g = mix(a, b, 0.5 + 0.5 * n);
                if (theme == Theme::farmland) {
                    // patchwork of fields in different crops
                    int px = static_cast<int>(std::floor((x + 40 * noise_at(x, y, 200, 5)) / 260));
                    int py = static_cast<int>(std::floor((y + 40 * noise_at(x, y, 200, 6)) / 220));
                    uint32_t h = hash2(px, py, 7) % 4;
                    const Rgb crops[4] = {{88, 140, 54}, {170, 160, 70}, {110, 120, 50}, {70, 130, 60}};
                    g = mix(crops[h], g, 0.35);
                    double row = std::sin((x * (h % 2 ? 1 : 0.3) + y * (h % 2 ? 0.3 : 1)) * 0.9);
                    g = shade(g, 1 + 0.05 * row);
                }
                return shade(g, 1 + 0.06 * m + 0.05 * fine);
            }
            case Theme::river: {
                Rgb g = mix(Rgb{56, 120, 52}, Rgb{84, 140, 60}, 0.5 + 0.5 * n);
                return shade(g, 1 + 0.06 * m + 0.05 * fine);
            }
            case Theme::quarry: {
                // benches cut in the rock, stepping away from the road
                double bench = std::fmod(std::max(0.0, e - 14) + 8 * n, 42.0);
                Rgb g = mix(Rgb{168, 150, 124}, Rgb{146, 128, 104}, 0.5 + 0.5 * n);
                if (bench < 6) g = shade(mix(g, Rgb{112, 98, 80}, 0.6), 0.85 + 0.025 * bench);
                return shade(g, 1 + 0.05 * m + 0.08 * fine);
            }
            case Theme::canyon: {
                double strata = std::sin((y + 30 * n) * 0.12 + x * 0.02);
                Rgb g = mix(Rgb{178, 92, 52}, Rgb{200, 120, 70}, 0.5 + 0.5 * strata);
                // the cliffs rise away from the road: darker at their foot
                double cliff = smooth01((e - 10) / 40);
                g = shade(g, 0.8 + 0.28 * cliff);
                return shade(g, 1 + 0.06 * m + 0.07 * fine);
            }
            case Theme::forest: {
                // deep snow between the pines, blue in the hollows
                Rgb g = mix(Rgb{222, 230, 242}, Rgb{244, 247, 252}, 0.5 + 0.5 * n);
                g = mix(g, Rgb{190, 204, 226}, 0.25 * smooth01(m));
                return shade(g, 1 + 0.02 * fine);
            }
            case Theme::harbour: {
                // concrete slabs with joints
                Rgb g = mix(Rgb{184, 166, 136}, Rgb{166, 148, 120}, 0.5 + 0.5 * n);
                double jx = std::fmod(x, 24.0), jy = std::fmod(y, 24.0);
                if (jx < 0.6 || jy < 0.6) g = shade(g, 0.88);
                return shade(g, 1 + 0.03 * m + 0.04 * fine);
            }
            case Theme::dunes: {
                double warp = 25 * noise_at(x, y, 120, 21);
                double ripple = std::sin((x * 0.6 + y * 0.8 + warp) * 0.35);
                double dune = std::sin((x * 0.8 - y * 0.6) * 0.012 + 3 * n);
                // red-gold dunes, their slip faces in shade; the road is the pale packed sand
                Rgb g = mix(Rgb{206, 146, 84}, Rgb{232, 178, 108}, 0.5 + 0.5 * dune);
                return shade(g, 1 + 0.05 * ripple + 0.05 * m + 0.03 * fine);
            }
            case Theme::plateau: {
                Rgb g = mix(Rgb{176, 160, 84}, Rgb{150, 144, 72}, 0.5 + 0.5 * n);
                double rock = smooth01((noise_at(x, y, 70, 31) - 0.45) * 6);
                g = mix(g, Rgb{150, 124, 100}, rock * 0.8);
                return shade(g, 1 + 0.07 * m + 0.07 * fine);
            }
        }
        return {0, 0, 0};
    }

    Rgb water_colour(double x, double y, double depth) const {
        Rgb shallow{64, 140, 150}, deep{28, 84, 120};
        if (theme == Theme::harbour) shallow = {48, 110, 130}, deep = {22, 62, 100};
        Rgb w = mix(shallow, deep, smooth01(depth / 30));
        double wave = std::sin(x * 0.5 + 4 * noise_at(x, y, 20, 41)) * std::sin(y * 0.3 + 3 * noise_at(x, y, 25, 42));
        return shade(w, 1 + 0.06 * wave + 0.04 * noise_at(x, y, 6, 43));
    }

    Rgb asphalt(double x, double y) const {
        double base = theme == Theme::dunes || theme == Theme::canyon ? 84 : 72;
        double g = 0.06 * grain(static_cast<int>(x * 3), static_cast<int>(y * 3), 51) + 0.05 * noise_at(x, y, 14, 52);
        double v = base * (1 + g);
        return {v, v, v + 4};
    }

    // Loose ground driven into a road: its colour, ruts where the wheels run,
    // dust thrown to the edges and tyre marks where cars slid. `in` is the
    // distance in from the road's nearer edge, `along` the lap distance.
    // Every shade stays within the surface's own family, so the road reads as
    // road next to any wall.
    Rgb loose(double x, double y, double in, double along, double lit, bool centre) const {
        Rgb base{208, 217, 232}, low{186, 197, 216}, high{222, 229, 240};
        double floor_k = 0.84, ceil_k = 1.1;
        switch (surface) {
            case Surface::gravel:
                base = {176, 168, 152}, low = {150, 143, 130}, high = {190, 183, 168};
                floor_k = 0.84;
                break;
            case Surface::dirt:
                base = {150, 104, 68}, low = {128, 88, 58}, high = {170, 124, 84};
                floor_k = 0.8;
                ceil_k = 1.08;
                break;
            case Surface::sand:
                base = {228, 198, 140}, low = {212, 180, 124}, high = {236, 210, 156};
                floor_k = 0.86;
                ceil_k = 1.04;
                break;
            case Surface::snow:
            case Surface::tarmac:
                floor_k = 0.8;
                ceil_k = 1.04;
                break;
        }
        // packed and loose patches
        Rgb c = mix(mix(base, low, smooth01(-fbm(x, y, 40, 61) * 2)), high, smooth01(fbm(x, y, 70, 62) * 2.2));
        // loose stuff swept to the edges: lighter, like dust
        c = mix(c, high, 0.6 * (1 - smooth01((in - 1) / 5)));
        double k = 1;
        // ruts: two pairs of wheel tracks worn into the racing lines
        const double wobble = 1.6 * noise_at(along, 0, 80, 63);
        for (double rut : {7.5, 15.5}) {
            const double d = std::fabs(in - rut - wobble);
            const double depth = 0.5 + 0.5 * noise_at(along, rut, 120, 64);
            k -= 0.09 * depth * (1 - smooth01((d - 0.6) / 1.4));
        }
        // tyre marks where cars slid: long dark streaks that come and go
        const double slide = smooth01((noise_at(along, 7, 90, 65) - 0.15) * 3);
        if (slide > 0) {
            const double lane = in - 10 - 6 * noise_at(along, 9, 50, 66);
            k -= 0.12 * slide * (1 - smooth01((std::fabs(lane) - 1.0) / 1.5));
        }
        // stones and grit
        if (!centre) {
            const double speck = grain(static_cast<int>(x * 4), static_cast<int>(y * 4), 67);
            k += speck > 0.9 ? 0.07 : speck < -0.92 ? -0.07 : 0.025 * speck;
        }
        k *= 0.9 + 0.1 * lit;
        // the bounds hold against the base colour, whatever the patches did
        const double rel = base.r / std::max(1.0, c.r);
        return shade(c, std::clamp(k, floor_k * rel, ceil_k * rel));
    }

    // The wall at depth d beyond driveable ground; `base` is what lies beneath.
    Rgb wall_colour(double d, double along, double x, double y, double k, Rgb base) const {
        switch (wall) {
            case Wall::tyres: {
                // a face of sponsor belts bolted to stacks of tyres
                if (d < 1.7) {
                    const bool blue = static_cast<int64_t>(std::floor(along / 24)) % 2 == 0;
                    Rgb belt = blue ? Rgb{40, 78, 166} : Rgb{226, 190, 44};
                    return shade(belt, 1.05 - 0.2 * d / 1.7);
                }
                const double u = std::fmod(along, 3.3) - 1.65, v = d - 3.45;
                const double r = std::hypot(u, v);
                Rgb gap = shade(base, 0.45);
                if (r > 1.62) return gap;
                Rgb rubber{28, 28, 30};
                if (r > 1.05) rubber = shade(Rgb{62, 62, 66}, 0.9 - 0.3 * (u + v) / 3.2);
                if (r < 0.6) rubber = {14, 14, 16};
                return mix(gap, rubber, std::clamp((1.62 - r) * k, 0.0, 1.0));
            }
            case Wall::armco: {
                if (d < 1.9) {
                    // galvanised rail, a highlight down its middle
                    Rgb steel{150, 168, 186};
                    return mix(steel, Rgb{184, 204, 222}, band(d, 0.5, 1.1, k));
                }
                const double post = std::fmod(along, 5.0);
                if (post < 1.0) return Rgb{70, 76, 84};
                return shade(base, 0.55 + 0.35 * (d - 1.9) / 1.3);
            }
            case Wall::bales: {
                // square straw bales end to end, two rows of them, their binding
                // twine across them
                const bool back = d > 2.7;
                const double len = 4.4;
                const double u = std::fmod(along + (back ? len / 2 : 0), len);
                d = back ? d - 2.7 : d;
                Rgb straw = mix(Rgb{214, 182, 96}, Rgb{190, 156, 78}, 0.5 + 0.5 * noise_at(along, d, 3, 71));
                straw = shade(straw, 1 + 0.06 * std::sin(u * 9 + d * 2));
                if (std::fabs(u - len * 0.3) < 0.12 || std::fabs(u - len * 0.7) < 0.12) straw = shade(straw, 0.8);
                straw = shade(straw, (back ? 1.08 : 1.0) - 0.14 * d / 2.7);
                if (u < 0.18 || u > len - 0.18 || d > 2.55) straw = shade(straw, 0.72);  // seams between bales
                return straw;
            }
            case Wall::rock: {
                // a rock face rising from the road: dark at its foot, strata and cracks
                const bool red = theme == Theme::canyon;
                Rgb rock = red ? Rgb{176, 88, 50} : Rgb{136, 124, 106};
                const double strata = std::sin(d * 1.9 + 3 * noise_at(x, y, 30, 73));
                const double h = d / wall_w;  // 0 at the foot, 1 at the rim
                rock = shade(rock, 0.6 + 0.52 * smooth01(h * 1.1) + 0.07 * strata + 0.1 * fbm(x, y, 5, 74));
                if (std::fabs(noise_at(x, y, 7, 75)) < 0.06) rock = shade(rock, 0.7);  // cracks
                if (h > 0.88) rock = shade(rock, 1.12);                             // the lit rim
                return rock;
            }
            case Wall::snow_bank: {
                // orange safety fence on its posts, the ploughed bank behind it
                if (d < 2.2) {
                    const double post = std::fmod(along, 6.0);
                    if (post < 0.8) return Rgb{92, 64, 40};
                    const bool hole = std::fmod(along * 3, 1.0) < 0.4 && std::fmod(d * 3, 1.0) < 0.4;
                    return hole ? Rgb{200, 92, 30} : Rgb{236, 114, 34};
                }
                const double t = (d - 2.2) / (wall_w - 2.2);
                Rgb snow{246, 249, 253};
                // a ploughed ridge: lit on its near slope, blue in the shade of its far one
                const double lit = t < 0.45 ? 1.0 : 1.0 - 0.22 * smooth01((t - 0.45) / 0.55);
                return mix(shade(snow, lit + 0.02 * noise_at(x, y, 5, 76)), Rgb{176, 192, 222}, 0.4 * smooth01((t - 0.6) / 0.4));
            }
            case Wall::sand_fence: {
                // a slatted wooden fence, sand drifted against its far side
                // posts every few cells, standing proud of the slats
                const double post = std::fmod(along, 5.0);
                if (post < 1.1 && d < 3.6) return shade(Rgb{78, 52, 32}, 1.1 - 0.2 * d / 3.6);
                if (d < 3.0) {
                    const double slat = std::fmod(along, 1.0);
                    Rgb wood = slat < 0.55 ? Rgb{124, 86, 50} : Rgb{94, 64, 38};
                    if (d > 2.3) wood = shade(wood, 0.7);  // the rail that holds the slats
                    return shade(wood, 1 + 0.08 * grain(static_cast<int>(along * 4), static_cast<int>(d * 4), 77));
                }
                const double t = (d - 3.0) / (wall_w - 3.0);
                return shade(mix(Rgb{238, 216, 166}, base, smooth01(t)), 0.82 + 0.18 * smooth01(t));
            }
            case Wall::stone_wall: {
                // dry stones in courses, mossy, with dark gaps between them
                if (d > 5.2) return shade(base, 0.65 + 0.35 * (d - 5.2) / 0.8);
                const int course_no = static_cast<int>(std::floor(d / 1.0));
                const double shift = (course_no % 2) * 0.9;
                const double u = (along + shift) / 1.8;
                const int stone = static_cast<int>(std::floor(u));
                const double fu = u - stone, fv = d - course_no;
                const uint32_t h = hash2(stone, course_no, 78);
                Rgb s = shade(Rgb{116, 106, 82}, 0.88 + 0.2 * ((h & 0xff) / 255.0));
                if ((h >> 8) % 5 == 0) s = mix(s, Rgb{84, 102, 58}, 0.6);  // moss
                const double gap = std::min({fu, 1 - fu, fv, 1 - fv});
                if (gap < 0.09) s = {60, 56, 46};
                return s;
            }
        }
        return base;
    }

    void place_props() {
        double spacing = 24;
        switch (theme) {
            case Theme::forest:
                spacing = 11;
                break;
            case Theme::meadow:
            case Theme::river:
                spacing = 22;
                break;
            case Theme::harbour:
                spacing = 30;
                break;
            case Theme::dunes:
                spacing = 40;
                break;
            default:
                break;
        }
        for (double gy = 0; gy < f.height; gy += spacing)
            for (double gx = 0; gx < f.width; gx += spacing) {
                int ix = static_cast<int>(gx / spacing), iy = static_cast<int>(gy / spacing);
                uint32_t h = hash2(ix, iy, 99);
                double x = gx + (h & 0xff) / 255.0 * spacing, y = gy + ((h >> 8) & 0xff) / 255.0 * spacing;
                double e = at(f.edge, x, y), w = at(f.water, x, y);
                double pick = ((h >> 16) & 0xff) / 255.0;
                double size = ((h >> 24) & 0xff) / 255.0;
                Prop q{x, y, 0, {0, 0, 0}, 0};
                switch (theme) {
                    case Theme::meadow:
                    case Theme::river:
                    case Theme::farmland: {
                        double grove = noise_at(x, y, 150, 61);
                        if (pick < 0.3 + 0.5 * grove) {
                            q.r = 5 + 6 * size;
                            q.colour = mix(Rgb{40, 96, 36}, Rgb{70, 120, 44}, pick);
                        } else if (pick > 0.8 && theme != Theme::farmland) {
                            q.kind = 3;
                            q.r = 4 + 4 * size;
                            const Rgb flowers[3] = {{236, 206, 60}, {240, 160, 60}, {236, 150, 190}};
                            q.colour = flowers[h % 3];
                        } else {
                            continue;
                        }
                        break;
                    }
                    case Theme::forest:
                        if (pick < 0.12) continue;
                        q.r = 4 + 5 * size;
                        q.colour = mix(Rgb{24, 70, 38}, Rgb{44, 92, 48}, pick);
                        break;
                    case Theme::quarry:
                    case Theme::canyon:
                    case Theme::plateau:
                        if (pick < (theme == Theme::plateau ? 0.7 : 0.55)) continue;
                        q.kind = 1;
                        q.r = 3 + 7 * size;
                        q.colour = theme == Theme::canyon   ? Rgb{150, 80, 50}
                                   : theme == Theme::quarry ? Rgb{140, 128, 110}
                                                            : Rgb{138, 120, 98};
                        if (theme == Theme::plateau && pick > 0.9)
                            q.kind = 0, q.colour = {96, 110, 50}, q.r = 4 + 3 * size;
                        break;
                    case Theme::harbour: {
                        if (pick < 0.25) continue;
                        q.kind = 2;
                        q.r = 5;
                        q.aspect = 2.4;
                        q.angle = (h >> 3) % 2 ? 0 : 1.5707963;
                        const Rgb boxes[5] = {
                            {190, 96, 44}, {150, 70, 40}, {200, 124, 50}, {210, 176, 40}, {40, 150, 120}};
                        q.colour = boxes[(h >> 5) % 5];
                        break;
                    }
                    case Theme::dunes:
                        if (pick < 0.75) continue;
                        q.r = 3 + 3 * size;
                        q.colour = {120, 130, 70};
                        break;
                }
                double reach = q.r * (q.kind == 2 ? q.aspect : 1.0);
                // beyond the wall and its shadow, never over water
                if (e < reach * 1.6 + wall_w + 10 || w < reach + 3) continue;
                if (x < reach || y < reach || x > f.width - reach || y > f.height - reach) continue;
                props.push_back(q);
            }
        buckets_x = static_cast<int32_t>(std::ceil(f.width / kBucket));
        buckets_y = static_cast<int32_t>(std::ceil(f.height / kBucket));
        buckets.assign(static_cast<size_t>(buckets_x) * buckets_y, {});
        for (uint32_t i = 0; i < props.size(); ++i) {
            const Prop& q = props[i];
            const double reach = prop_reach(q) + q.r;  // the shadow is offset by up to a radius
            const int bx0 = std::max(0, static_cast<int>((q.x - reach) / kBucket));
            const int bx1 = std::min(buckets_x - 1, static_cast<int>((q.x + reach) / kBucket));
            const int by0 = std::max(0, static_cast<int>((q.y - reach) / kBucket));
            const int by1 = std::min(buckets_y - 1, static_cast<int>((q.y + reach) / kBucket));
            for (int by = by0; by <= by1; ++by)
                for (int bx = bx0; bx <= bx1; ++bx) buckets[static_cast<size_t>(by) * buckets_x + bx].push_back(i);
        }
    }

    const std::vector<uint32_t>* props_near(double x, double y) const {
        const int bx = static_cast<int>(x / kBucket), by = static_cast<int>(y / kBucket);
        if (bx < 0 || by < 0 || bx >= buckets_x || by >= buckets_y) return nullptr;
        return &buckets[static_cast<size_t>(by) * buckets_x + bx];
    }

    // Light left by the props' shadows at a point (1 = full sun).
    double prop_light(double x, double y) const {
        const std::vector<uint32_t>* near = props_near(x, y);
        double light = 1;
        if (!near) return light;
        for (uint32_t i : *near) {
            const Prop& q = props[i];
            const double sx = q.x + q.r * 0.45, sy = q.y + q.r * 0.6;
            const double dx = x - sx, dy = y - sy;
            double d;
            if (q.kind == 2) {
                double c = std::cos(q.angle), s = std::sin(q.angle);
                double u = std::fabs(dx * c + dy * s) / q.aspect, v = std::fabs(-dx * s + dy * c);
                d = std::max(u, v) / q.r;
            } else {
                d = std::hypot(dx, dy) / q.r;
            }
            double a = 0.45 * (1 - smooth01((d - 0.8) / 0.5));
            if (q.kind == 3) a *= 0.2;
            light = std::min(light, 1.0 - a);
        }
        return light;
    }

    // One prop over what lies beneath it.
    Rgb over_prop(const Prop& q, Rgb out, double x, double y, double k, int px, int py) const {
        const double dx = x - q.x, dy = y - q.y;
        double d, lit;
        if (q.kind == 2) {
            double c = std::cos(q.angle), s = std::sin(q.angle);
            double u = std::fabs(dx * c + dy * s) / q.aspect, v = std::fabs(-dx * s + dy * c);
            d = std::max(u, v) / q.r;
            lit = 1.0 + 0.08 * std::sin((dx * c + dy * s) * 3.0);  // corrugated roof
        } else {
            // a lumpy outline, lit from the top left
            double ang = std::atan2(dy, dx);
            double lump = q.kind == 0 ? 0.12 * std::sin(ang * 7 + q.x) : 0.2 * std::sin(ang * 3 + q.y);
            d = std::hypot(dx, dy) / (q.r * (1 + lump));
            lit = 1.15 - 0.35 * std::clamp((dx + dy) / (q.r * 1.4) + 0.5, 0.0, 1.0);
        }
        double cover = std::clamp((1 - d) * q.r * k, 0.0, 1.0);
        if (cover <= 0) return out;
        Rgb c = q.colour;
        if (q.kind == 3) {
            // a patch of flowers: coloured speckles only
            if ((hash2(px, py, 81) & 7) != 0) return out;
            cover *= 0.9;
        } else if (q.kind == 0) {
            c = shade(c, lit + 0.12 * grain(px, py, 82));
            // snow on the pines' branches
            if (theme == Theme::forest && grain(px, py, 84) > 0.55 && dx + dy < 0) c = mix(c, Rgb{236, 240, 248}, 0.7);
        } else {
            c = shade(c, lit + 0.05 * grain(px, py, 83));
        }
        return mix(out, c, cover);
    }

    // The props themselves over the ground (they stand only in wall cells).
    Rgb over_props(Rgb out, double x, double y, double k, int px, int py) const {
        const std::vector<uint32_t>* near = props_near(x, y);
        if (!near) return out;
        for (uint32_t i : *near) out = over_prop(props[i], out, x, y, k, px, py);
        return out;
    }

    // Distance to the edge of the part of the route that passes a crossing
    // first; the picture draws that part as a bridge deck over the other.
    void make_deck() {
        if (course.crossings.empty()) return;
        std::vector<RouteSample> route;
        std::string error;
        if (!build_route(course, route, error)) return;
        const CourseCrossing& c = course.crossings.front();
        deck.assign(f.edge.size(), 1000.0f);
        bool inside = false, done = false;
        for (const RouteSample& s : route) {
            bool in = std::hypot(s.x - c.x, s.y - c.y) < c.r * 1.3;
            if (in) inside = true;
            if (inside && !in) done = true;
            if (!in || done) continue;
            int r = static_cast<int>(s.half_width + 12);
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    int cx = static_cast<int>(s.x) + dx, cy = static_cast<int>(s.y) + dy;
                    if (cx < 0 || cy < 0 || cx >= f.width || cy >= f.height) continue;
                    // distance across the strand only, so the deck ends square at the crossing's edge
                    double ox = cx + 0.5 - s.x, oy = cy + 0.5 - s.y;
                    double across = std::fabs(ox * -s.ty + oy * s.tx), along = std::fabs(ox * s.tx + oy * s.ty);
                    if (along > 1.5) continue;
                    float e = static_cast<float>(across - s.half_width);
                    float& d = deck[static_cast<size_t>(cy) * f.width + cx];
                    d = std::min(d, e);
                }
        }
    }

    // Paint of the two starting-grid boxes: an outline round each car's place,
    // heavier across the front. The cars stand side by side on the start cell,
    // 8 cells either side of its centre, facing the way of travel; a car is
    // about 26 cells long and 13 wide.
    double grid_box_paint(double x, double y, double k) const {
        const double sdx = f.start_dx, sdy = f.start_dy;
        const double scx = f.start_col + 0.5, scy = f.start_row + 0.5;
        double paint = 0;
        for (int side = -1; side <= 1; side += 2) {
            const double cx = scx - side * 8 * sdy, cy = scy + side * 8 * sdx;
            const double u = (x - cx) * sdx + (y - cy) * sdy, v = -(x - cx) * sdy + (y - cy) * sdx;
            const double outer = box_distance(u, v, -15.8, 17.2, -7.4, 7.4);
            const double inner = box_distance(u, v, -14.9, 15.4, -6.6, 6.6);
            const double cover = std::clamp(0.5 - outer * k, 0.0, 1.0) * std::clamp(0.5 + inner * k, 0.0, 1.0);
            paint = std::max(paint, cover);
        }
        return paint;
    }

    // A cell's centre pixel must read plainly as road: paint on it is either
    // there or not, never a blend that could pass for something else.
    double centre_paint(double cover) const {
        if (surface != Surface::tarmac) return cover < 0.5 ? 0.0 : std::max(cover, 0.9);
        return cover < 0.575 ? std::min(cover, 0.35) : std::max(cover, 0.8);
    }

    Rgb pixel(double x, double y, double k, bool centre, uint8_t ch, int px, int py) const {
        const double e = at(f.edge, x, y), kw = at(f.kerb, x, y), wd = at(f.water, x, y);
        const double light = prop_light(x, y);

        // the ground and water
        Rgb out = ground(x, y, e);
        if (wd < 0.8) {
            if (theme == Theme::harbour) {
                // a quay: a pale concrete edge with bollards, a dark line of shadow at the water
                const bool bollard = std::fmod(std::fabs(x * 0.7 + y * 0.7), 22.0) < 1.4 && wd > 0.3;
                out = bollard ? Rgb{52, 54, 58} : Rgb{198, 192, 178};
            } else {
                out = mix(out, Rgb{170, 150, 100}, smooth01((4 - wd) / 4));
            }
            // a centre pixel is all water or all shore: a blend of the two can read as road
            const double wet = centre ? (wd < 0 ? 1.0 : 0.0) : std::clamp(0.5 - wd * k, 0.0, 1.0);
            Rgb water = water_colour(x, y, -wd);
            if (theme == Theme::harbour) water = shade(water, 0.7 + 0.3 * smooth01(-wd / 3));
            out = mix(out, water, wet);
        }
        out = shade(out, light);

        // the wall where driveable ground ends: beyond the kerb where there is
        // one, at the road's edge elsewhere; over water the bridge's rails
        const bool kerbed = kw > 0.5 && wd > 0;
        const double w0 = kerbed ? kw : 0.0;
        const double d = e - w0;
        const bool over_water = wd < 3;
        if (d > -1 && e > 0) {
            Rgb wc;
            double depth;
            if (over_water) {
                // the deck's edge beam, and its shadow on the water below
                depth = wd < 0 ? 9 : 4.2;
                wc = d < 2.0   ? mix(Rgb{92, 118, 140}, Rgb{128, 154, 176}, band(d, 0.5, 1.1, k))  // the rail
                     : d < 4.2 ? shade(Rgb{158, 146, 124}, 1.0 - 0.12 * (d - 2.0) / 2.2)            // deck edge
                               : shade(out, 0.55 + 0.25 * (d - 4.2) / 4.8);
            } else {
                depth = wall_w;
                wc = wall_colour(std::max(d, 0.0), at(f.along, x, y), x, y, k, out);
            }
            if (d < depth) {
                const double cover = centre ? (ch == 'g' && d > 0 ? 1.0 : 0.0) : std::clamp(0.5 + d * k, 0.0, 1.0);
                out = mix(out, wc, cover);
            } else if (d < depth + 3) {
                out = shade(out, 0.72 + 0.28 * (d - depth) / 3);  // the wall's shadow on the ground
            }
            if (theme == Theme::meadow && !over_water && d > 14 && d < 21) {
                // a hedge behind the tyre wall, its shadow on the far side
                Rgb hedge = shade(Rgb{46, 92, 40}, 0.9 + 0.2 * noise_at(x, y, 2.5, 85) - 0.15 * (d - 14) / 7);
                out = mix(out, hedge, band(d, 14.5, 20, k));
            }
        }
        if (d >= wall_w || over_water) out = over_props(out, x, y, k, px, py);

        // road and kerb
        double road = std::clamp(0.5 - e * k, 0.0, 1.0);
        double kerb = kerbed ? std::clamp(0.5 - (e - kw) * k, 0.0, 1.0) - road : 0.0;
        if (centre) {
            road = is_road_char(ch) ? 1 : 0;
            kerb = (ch == 'r' || ch == 'w') ? 1 : 0;
        }
        if (kerb > 0) {
            const double along = at(f.along, x, y);
            const bool red = static_cast<int64_t>(std::floor(along / 10)) % 2 == 0;
            Rgb kc = red ? Rgb{206, 44, 40} : Rgb{236, 236, 232};
            if (centre) kc = ch == 'r' ? Rgb{206, 44, 40} : Rgb{236, 236, 232};
            out = mix(out, kc, kerb);
        }
        if (road > 0) {
            Rgb a;
            if (surface == Surface::tarmac) {
                a = shade(asphalt(x, y), 0.85 + 0.15 * light);
                // white edge lines a little inside the edge, their width measured on the
                // smooth distance so they stay even along slanted straights; the line
                // runs on until the kerb's taper has grown wide enough to carry the edge
                if (e > -3 && kw < 2.5) {
                    double line = band(e, -2.4, -1.4, k) * std::clamp((2.0 - kw) * 2 + 0.5, 0.0, 1.0);
                    a = mix(a, Rgb{226, 226, 222}, centre ? centre_paint(line) : line);
                }
            } else {
                a = loose(x, y, -e, at(f.along, x, y), light, centre);
            }
            // goal line chequer and the two start boxes
            const bool goal_vertical = f.goal_vertical;
            const double goal_pos = goal_vertical ? f.goal_col + 0.5 : f.goal_row + 0.5;
            double across = goal_vertical ? x - goal_pos + 4 : y - goal_pos + 4;
            double along = goal_vertical ? y : x;
            const double goal_from = goal_vertical ? f.goal_row : f.goal_col;
            if (across >= 0 && across < 8 && along > goal_from - 2 && along < goal_from + f.goal_len + 2) {
                bool dark = (static_cast<int>(std::floor(across / 4)) + static_cast<int>(std::floor(along / 4))) % 2;
                a = dark ? Rgb{22, 22, 22} : Rgb{236, 236, 236};
            }
            if (std::fabs(x - f.start_col - 0.5) < 40 && std::fabs(y - f.start_row - 0.5) < 40) {
                const double paint = grid_box_paint(x, y, k);
                a = mix(a, kGridPaint, centre ? centre_paint(paint) : paint);
            }
            if (!deck.empty()) {
                const double dd = at(deck, x, y);
                if (dd < 40) {
                    if (dd > 0 && dd < 7 && a.r < 150) a = shade(a, 0.62 + 0.05 * dd);  // the bridge's shadow below
                    if (dd > -1.6 && dd <= 0) a = Rgb{204, 204, 200};                     // parapets
                }
            }
            out = mix(out, a, road);
        }
        return over_overhangs(out, x, y, e, k);
    }

    // Scenery reaching over the road: an arch of rock across it in the rock
    // themes, elsewhere the canopy of trees leaning in from both sides.
    Rgb over_overhangs(Rgb out, double x, double y, double e, double k) const {
        for (size_t i = 0; i < course.overhangs.size(); ++i) {
            const CourseOverhang& o = course.overhangs[i];
            const double dist = std::hypot(x - o.x, y - o.y);
            if (dist > o.r + 6) continue;
            if (wall == Wall::rock) {
                // the arch: a span across the road, as deep as a quarter of the circle
                const double across = std::fabs(at(f.along, x, y) - overhang_along[i]);
                const double half = o.r * 0.25;
                if (e > wall_w + 4 || dist > o.r) continue;
                Rgb rock = theme == Theme::canyon ? Rgb{168, 84, 48} : Rgb{132, 120, 102};
                const double hump = 1 - across / half;  // lit along its crown
                rock = shade(rock, 0.78 + 0.3 * smooth01(hump) + 0.08 * fbm(x, y, 4, 92));
                if (std::fabs(noise_at(x, y, 6, 93)) < 0.05) rock = shade(rock, 0.72);
                const double cover = std::clamp((half - across) * k + 0.5, 0.0, 1.0);
                // its shadow falls on the road beside it
                if (across > half && across < half + 5) out = shade(out, 0.65 + 0.35 * (across - half) / 5);
                out = mix(out, rock, cover);
            } else {
                // the trees' crowns, with their shade on the road round them
                double shadow = 1;
                for (const Prop& q : canopy) {
                    const double sd = std::hypot(x - q.x - q.r * 0.45, y - q.y - q.r * 0.6) / q.r;
                    shadow = std::min(shadow, 1 - 0.45 * (1 - smooth01((sd - 0.8) / 0.5)));
                }
                out = shade(out, shadow);
                for (const Prop& q : canopy)
                    if (std::hypot(x - q.x, y - q.y) < q.r * 1.3)
                        out = over_prop(q, out, x, y, k, static_cast<int>(x * k), static_cast<int>(y * k));
            }
        }
        return out;
    }
};

std::shared_ptr<const TrackPainter> make_track_painter(const Course& course, const CourseFields& fields) {
    auto p = std::make_shared<TrackPainter>(course, fields);
    for (const CourseOverhang& o : course.overhangs) {
        p->overhang_along.push_back(p->at(fields.along, o.x, o.y));
        // crowns packed over the circle, the largest in its middle
        for (int i = 0; i < 18; ++i) {
            const double a = i * 2.39996, rr = o.r * 0.85 * std::sqrt((i + 0.5) / 18.0);
            Prop q{o.x + rr * std::cos(a), o.y + rr * std::sin(a), 11 - 5 * rr / o.r, {}, 0};
            q.colour = p->theme == Theme::forest ? mix(Rgb{24, 70, 38}, Rgb{44, 92, 48}, (i % 5) / 4.0)
                                                 : mix(Rgb{40, 96, 36}, Rgb{70, 120, 44}, (i % 5) / 4.0);
            p->canopy.push_back(q);
        }
    }
    p->make_deck();
    p->place_props();
    return p;
}

void paint_track_rows(const TrackPainter& painter, double x0, double y0, double ppc, int w, int row0, int row1,
                      bool cell_centres, uint8_t* rgb, size_t pitch) {
    const int k = static_cast<int>(std::lround(ppc));
    const CourseFields& f = painter.f;
    for (int py = row0; py < row1; ++py) {
        uint8_t* row = rgb + static_cast<size_t>(py - row0) * pitch;
        const double y = y0 + (py + 0.5) / ppc;
        for (int px = 0; px < w; ++px) {
            const double x = x0 + (px + 0.5) / ppc;
            bool centre = false;
            uint8_t ch = 0;
            double sx = x, sy = y;
            if (cell_centres && k > 0 && px % k == k / 2 && py % k == k / 2) {
                const int c = static_cast<int>(std::floor(x)), r = static_cast<int>(std::floor(y));
                if (c >= 0 && r >= 0 && c < f.width && r < f.height) {
                    centre = true;
                    ch = f.cells[static_cast<size_t>(r) * f.width + c];
                    // the pixel stands for the cell: read the fields at its centre
                    sx = c + 0.5;
                    sy = r + 0.5;
                }
            }
            const Rgb out = painter.pixel(sx, sy, ppc, centre, ch, px, py);
            uint8_t* p = row + static_cast<size_t>(px) * 3;
            p[0] = static_cast<uint8_t>(std::clamp(out.r, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(out.g, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(out.b, 0.0, 255.0));
        }
    }
}

void paint_track_point(const TrackPainter& painter, double x, double y, double ppc, uint8_t rgb[3]) {
    const Rgb out = painter.pixel(x, y, ppc, false, 0, static_cast<int>(std::floor(x * ppc)),
                                  static_cast<int>(std::floor(y * ppc)));
    rgb[0] = static_cast<uint8_t>(std::clamp(out.r, 0.0, 255.0));
    rgb[1] = static_cast<uint8_t>(std::clamp(out.g, 0.0, 255.0));
    rgb[2] = static_cast<uint8_t>(std::clamp(out.b, 0.0, 255.0));
}
