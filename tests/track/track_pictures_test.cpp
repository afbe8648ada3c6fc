// The pictures the asset tool drew for the shipped tracks.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/striped_png.h"
#include "test_env.h"
#include "track/surface.h"
#include "track/track_loader.h"

namespace fs = std::filesystem;

namespace {

struct Pixel {
    int r, g, b;
};

Pixel pixel_at(SDL_Surface* s, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
}

// What a player reads as tarmac: grey (with its painted white lines and
// chequer) or a red kerb. Paint (lines, chequer, start boxes) looks like this
// on every surface.
bool looks_paved(Pixel p) {
    const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
    const bool neutral = hi - lo <= hi / 10 + 4;
    if (neutral && (hi <= 150 || lo >= 185)) return true;
    return p.r > 150 && p.g < 70 && p.b < 70;
}

// What a player reads as somewhere to drive on a track of this surface. No
// wall or scenery is drawn in these colours right beside the road.
bool looks_like_road(Pixel p, const std::string& surface) {
    if (looks_paved(p)) return true;
    const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
    const double gr = p.r > 0 ? double(p.g) / p.r : 0, br = p.r > 0 ? double(p.b) / p.r : 0;
    if (surface == "gravel") return hi >= 135 && hi <= 215 && hi - lo <= 40 && p.r >= p.b;
    if (surface == "dirt") return p.r >= 100 && p.r <= 200 && gr >= 0.58 && gr <= 0.8 && p.b < p.g;
    if (surface == "sand") return p.r >= 185 && gr >= 0.78 && gr <= 0.95 && br >= 0.45 && br <= 0.8;
    if (surface == "snow") return lo >= 150 && p.b >= p.r + 6 && hi <= 245;
    return false;
}

struct CourseLook {
    std::string surface = "tarmac";
    std::vector<std::array<double, 3>> overhangs;  // x, y, r: scenery over the road there
};

// What a shipped track's course file says of its look: the surface (tarmac
// when it names none) and where scenery reaches over the road.
CourseLook course_look(const fs::path& track) {
    fs::path course = fs::path(DUSTLAP_SOURCE_DIR) / "tracks" / track.filename();
    course.replace_extension(".course");
    std::istringstream in(test_env::read_text(course.string()));
    std::string line, word;
    CourseLook look;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::array<double, 3> o{};
        if (!(f >> word)) continue;
        if (word == "surface") f >> look.surface;
        if (word == "overhang" && f >> o[0] >> o[1] >> o[2]) look.overhangs.push_back(o);
    }
    return look;
}

TEST(TrackPictures, LooksLikeRoadExactlyWhereTheGridLetsACarDriveWithAWallBeside) {
    int pictures = 0;
    std::set<std::string> surfaces;
    for (const auto& e : fs::directory_iterator(test_env::game_dir() + "/tracks")) {
        if (e.path().extension() != ".trk") continue;
        SCOPED_TRACE(e.path().string());
        Track t;
        ASSERT_TRUE(load_track(e.path().string(), t));
        fs::path png = e.path();
        png.replace_extension(".png");
        SDL_Surface* raw = IMG_Load(png.string().c_str());
        ASSERT_NE(raw, nullptr) << IMG_GetError();
        // opaque: no alpha channel to blend
        EXPECT_EQ(raw->format->Amask, 0u);
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(s, nullptr);
        // in strips the game decodes side by side, to the very pixels libpng reads
        {
            int wrong = 0;
            StripedSink sink;
            sink.begin = [&](uint32_t w, uint32_t h) { return int(w) == s->w && int(h) == s->h; };
            sink.strip = [&](uint32_t y0, uint32_t rows, const uint8_t* rgb, size_t pitch) {
                for (uint32_t r = 0; r < rows; ++r)
                    for (int x = 0; x < s->w; ++x) {
                        const uint8_t* got = rgb + r * pitch + x * 3;
                        const uint8_t* want = static_cast<const uint8_t*>(s->pixels) + (y0 + r) * s->pitch + x * 4;
                        wrong += std::memcmp(got, want, 3) != 0;
                    }
                return true;
            };
            EXPECT_EQ(decode_striped_png(png.string(), 4, sink), StripedDecode::decoded);
            EXPECT_EQ(wrong, 0);
        }
        const int k = s->w / t.width;
        EXPECT_EQ(s->w, t.width * k);
        EXPECT_EQ(s->h, t.height * k);
        EXPECT_GE(k, 2);
        EXPECT_LE(std::max(s->w, s->h), 16384);
        // the shipped pictures stay within what the game's memory budget
        // holds at once (a 2000 x 1250 track at 2 px per cell is 10 M pixels)
        EXPECT_LE(int64_t{s->w} * s->h, 10'000'000);

        // every cell's centre pixel: road where a car may drive, and a wall,
        // not road, at the first cells where it may not
        const CourseLook look = course_look(e.path());
        const std::string& surface = look.surface;
        surfaces.insert(surface);
        // under scenery that reaches over the road the road is hidden on purpose
        auto hidden = [&](int c, int r) {
            for (const auto& o : look.overhangs)
                if (std::hypot(c + 0.5 - o[0], r + 0.5 - o[1]) < o[2] + 8) return true;
            return false;
        };
        int wrong = 0;
        for (int r = 0; r < t.height; ++r)
            for (int c = 0; c < t.width; ++c) {
                const bool driveable = is_driveable(t, c, r);
                bool beside = false;
                for (int dr = -1; dr <= 1 && !driveable && !beside; ++dr)
                    for (int dc = -1; dc <= 1 && !beside; ++dc) beside = is_driveable(t, c + dc, r + dr);
                if ((!driveable && !beside) || hidden(c, r)) continue;
                const Pixel p = pixel_at(s, c * k + k / 2, r * k + k / 2);
                if (looks_like_road(p, surface) != driveable && ++wrong <= 5)
                    ADD_FAILURE() << surface << " cell " << c << "," << r << " '" << char(cell_at(t, c, r))
                                  << "' drawn " << p.r << "," << p.g << "," << p.b;
            }
        EXPECT_EQ(wrong, 0);

        // the goal line is chequered: dark and light blocks along it
        int dark = 0, light = 0;
        for (int r = t.goal_min_row; r <= t.goal_max_row; ++r)
            for (int c = t.goal_min_col; c <= t.goal_max_col; ++c) {
                Pixel p = pixel_at(s, c * k + k / 2, r * k + k / 2);
                dark += p.r < 40;
                light += p.r > 200;
            }
        EXPECT_GT(dark, 10);
        EXPECT_GT(light, 10);
        SDL_FreeSurface(s);
        ++pictures;
    }
    EXPECT_EQ(pictures, 9);
    // rally ground as well as tarmac
    EXPECT_GE(surfaces.size(), 4u);
    EXPECT_TRUE(surfaces.count("tarmac"));
}

}  // namespace
