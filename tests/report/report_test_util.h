// Small worlds for the report tests: track files with a ring road, their
// pictures, ghost traces along the road, and the store that names them.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/car.h"
#include "store/data_path.h"
#include "store/lap_records.h"
#include "test_env.h"

namespace report_test {

namespace fs = std::filesystem;

// A 20 x 15 grid with a ring road three cells wide: columns 2-4 and 15-17,
// rows 2-4 and 10-12 are road.
constexpr int RING_W = 20, RING_H = 15;

inline bool ring_is_road(int c, int r) {
    bool in_outer = c >= 2 && c <= 17 && r >= 2 && r <= 12;
    bool in_inner = c >= 5 && c <= 14 && r >= 5 && r <= 9;
    return in_outer && !in_inner;
}

inline std::string ring_track_text() {
    std::string text = std::to_string(RING_W) + " " + std::to_string(RING_H) + "\n";
    for (int r = 0; r < RING_H; ++r) {
        for (int c = 0; c < RING_W; ++c) {
            char cell = ring_is_road(c, r) ? '.' : 'g';
            if (r == 3 && c == 3) cell = '*';
            if (c == 6 && r >= 2 && r <= 4) cell = '!';
            text.push_back(cell);
        }
        text.push_back('\n');
    }
    return text;
}

constexpr uint8_t ROAD_GREY = 128;
constexpr uint8_t GRASS_R = 40, GRASS_G = 150, GRASS_B = 40;

// The ring's picture at `width` x `height` pixels, road grey and grass green.
inline bool write_ring_picture(const std::string& path, int width, int height, uint8_t alpha = 255) {
    IMG_Init(IMG_INIT_PNG);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < width; ++x) {
            bool road = ring_is_road(x * RING_W / width, y * RING_H / height);
            uint8_t* p = row + x * 4;
            p[0] = road ? ROAD_GREY : GRASS_R;
            p[1] = road ? ROAD_GREY : GRASS_G;
            p[2] = road ? ROAD_GREY : GRASS_B;
            p[3] = alpha;
        }
    }
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Points every 0.1 cells along the middle of the ring, once around.
inline std::vector<CarState> ring_lap() {
    const double corners[5][2] = {{3.5, 3.5}, {16.5, 3.5}, {16.5, 11.5}, {3.5, 11.5}, {3.5, 3.5}};
    std::vector<CarState> lap;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 130; ++k) {
            double t = k / 130.0;
            CarState s;
            s.x = corners[i][0] + t * (corners[i + 1][0] - corners[i][0]);
            s.y = corners[i][1] + t * (corners[i + 1][1] - corners[i][1]);
            s.speed = 0.1;
            lap.push_back(s);
        }
    }
    return lap;
}

// A trace file with an explicit header, so tests can lie about the count.
inline bool write_raw_trace(const std::string& path, uint32_t substeps, uint32_t count,
                            const std::vector<CarState>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(&substeps, 4, 1, f) == 1 && std::fwrite(&count, 4, 1, f) == 1;
    if (ok && !samples.empty()) ok = std::fwrite(samples.data(), sizeof(CarState), samples.size(), f) == samples.size();
    return std::fclose(f) == 0 && ok;
}

inline bool write_store(const std::string& text) {
    return test_env::write_text(lap_records_path(), text);
}

// Each test starts without tracks, store or ghosts from an earlier one.
inline void clear_world() {
    std::error_code ec;
    fs::remove_all("tracks", ec);
    fs::create_directories("tracks", ec);
    for (const auto& e : fs::directory_iterator(data_dir(), ec)) fs::remove_all(e.path(), ec);
}

struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return result;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) result.output.append(buf, n);
    int raw = pclose(p);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

}  // namespace report_test
