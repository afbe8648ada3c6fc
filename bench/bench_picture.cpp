// Decoding the largest shipped track picture: what the first race frame of a
// straight-to-race start waits for.
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "render/png_strips.h"

namespace {

// The largest picture file in the game folder's tracks, whatever the tracks are called.
const std::string& picture_path() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        std::string largest;
        std::uintmax_t bytes = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(std::string(DUSTLAP_GAME_DIR) + "/tracks", ec))
            if (e.path().extension() == ".png" && e.file_size(ec) > bytes) {
                bytes = e.file_size(ec);
                largest = e.path().string();
            }
        return largest;
    }();
    return path;
}

// In its own strips, on state.range(0) threads, the rows handed to a sink
// that only looks at them.
void BM_DecodeTrackPicture(benchmark::State& state) {
    PngStripSink sink;
    sink.begin = [](const PngLayout& layout) { return !layout.alpha; };
    sink.strip = [](uint32_t, uint32_t, const unsigned char* pixels, size_t) {
        benchmark::DoNotOptimize(*pixels);
        return true;
    };
    for (auto _ : state)
        if (!decode_png_strips(picture_path(), 1 << 20, sink, static_cast<unsigned>(state.range(0))))
            state.SkipWithError("cannot decode the picture");
    state.SetLabel(std::filesystem::path(picture_path()).filename().string());
}
BENCHMARK(BM_DecodeTrackPicture)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file through SDL_image (libpng, one stream on one thread).
void BM_DecodeTrackPictureWithSdlImage(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Surface* s = IMG_Load(picture_path().c_str());
        if (!s) state.SkipWithError("cannot decode the picture");
        SDL_FreeSurface(s);
    }
}
BENCHMARK(BM_DecodeTrackPictureWithSdlImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
