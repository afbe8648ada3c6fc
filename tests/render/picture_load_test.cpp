// The track picture decoded a strip of rows at a time into its texture,
// ahead on a thread or on the spot, against SDL_image's whole-picture load.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/striped_png.h"
#include "render/picture_preload.h"
#include "render/png_strips.h"
#include "render_harness.h"

namespace {

// A picture at least twice the target's height, several strips high, with a last
// strip cut short; opaque, or with alpha that varies across it. An opaque one
// may be written in strips, as the asset tool writes track pictures.
std::string write_picture(const std::string& name, int w, int h, bool alpha, bool striped = false) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, alpha ? 32 : 24,
                                                    alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    const int bpp = alpha ? 4 : 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * bpp;
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 3);
            p[2] = uint8_t((x ^ y) * 5);
            if (alpha) p[3] = uint8_t((x + 2 * y) % 256);
        }
    const std::string path = test_env::work_dir() + "/" + name;
    if (striped) {
        std::vector<uint8_t> png;
        EXPECT_TRUE(encode_striped_png(static_cast<const uint8_t*>(s->pixels), uint32_t(w), uint32_t(h),
                                       size_t(s->pitch), 64, 6, png));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    } else {
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    }
    SDL_FreeSurface(s);
    return path;
}

class PictureLoad : public RenderTest {
  protected:
    // The texture's pixels, rows y0 .. y0 + 719, copied one to one without blending.
    std::vector<uint8_t> rows_of(SDL_Texture* t, int w, int y0) {
        SDL_BlendMode mode;
        SDL_GetTextureBlendMode(t, &mode);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        clear(0, 0, 0);
        const SDL_Rect src{0, y0, w, 720}, dst{0, 0, w, 720};
        SDL_RenderCopy(renderer, t, &src, &dst);
        SDL_SetTextureBlendMode(t, mode);
        read_back();
        return pixels;
    }

    void expect_same_as_sdl_image(SDL_Texture* got, const std::string& path) {
        ASSERT_NE(got, nullptr);
        SDL_Texture* want = IMG_LoadTexture(renderer, path.c_str());
        ASSERT_NE(want, nullptr);
        int gw = 0, gh = 0, ww = 0, wh = 0;
        SDL_QueryTexture(got, nullptr, nullptr, &gw, &gh);
        SDL_QueryTexture(want, nullptr, nullptr, &ww, &wh);
        EXPECT_EQ(gw, ww);
        EXPECT_EQ(gh, wh);
        SDL_BlendMode got_mode, want_mode;
        SDL_GetTextureBlendMode(got, &got_mode);
        SDL_GetTextureBlendMode(want, &want_mode);
        EXPECT_EQ(got_mode, want_mode);
        SDL_ScaleMode scale;
        SDL_GetTextureScaleMode(got, &scale);
        EXPECT_EQ(scale, SDL_ScaleModeLinear);
        for (int y0 : {0, 720, wh - 720})
            EXPECT_TRUE(rows_of(got, gw, y0) == rows_of(want, ww, y0)) << "rows from " << y0;
        SDL_DestroyTexture(want);
        SDL_DestroyTexture(got);
    }
};

TEST_F(PictureLoad, StripsGiveTheSamePixelsAsAWholeLoad) {
    struct Case {
        const char* name;
        int w, h;
        bool alpha, striped;
    };
    // strips of about a megabyte: 409 rows of 640 pixels, 1004 of 261, the last
    // cut short; in the file's own strips of 64 rows, handed over in any order
    for (const Case c : {Case{"opaque.png", 640, 1800, false, false}, Case{"alpha.png", 640, 1800, true, false},
                         Case{"narrow.png", 261, 2345, false, false}, Case{"striped.png", 640, 1800, false, true},
                         Case{"striped_narrow.png", 261, 2345, false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = write_picture(c.name, c.w, c.h, c.alpha, c.striped);
        expect_same_as_sdl_image(load_track_picture(renderer, path), path);
        preload_picture(path);
        expect_same_as_sdl_image(load_track_picture(renderer, path), path);
    }
}

TEST_F(PictureLoad, PreloadOfAnotherPictureIsNotTaken) {
    const std::string first = write_picture("first.png", 300, 1500, false);
    const std::string second = write_picture("second.png", 320, 1600, true);
    preload_picture(first);
    expect_same_as_sdl_image(load_track_picture(renderer, second), second);
    // the first is still there for its own load
    expect_same_as_sdl_image(load_track_picture(renderer, first), first);
}

TEST_F(PictureLoad, DamagedOrMissingPictureGivesNoTexture) {
    const std::string whole = write_picture("whole.png", 640, 1800, false);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = test_env::work_dir() + "/cut.png";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const std::string junk = test_env::work_dir() + "/junk.png";
    std::ofstream(junk, std::ios::binary) << "not a picture";
    // a striped picture with a byte changed in its last strip: found out only
    // once the other strips are in
    const std::string striped = write_picture("damaged_striped.png", 640, 1800, false, true);
    std::ifstream striped_in(striped, std::ios::binary);
    std::string striped_bytes((std::istreambuf_iterator<char>(striped_in)), std::istreambuf_iterator<char>());
    striped_in.close();
    striped_bytes[striped_bytes.size() - 40] ^= 0x55;
    std::ofstream(striped, std::ios::binary | std::ios::trunc) << striped_bytes;
    for (const std::string& path : {cut, junk, striped, test_env::work_dir() + "/missing.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(load_track_picture(renderer, path), nullptr);
        preload_picture(path);
        EXPECT_EQ(load_track_picture(renderer, path), nullptr);
    }
}

// A picture of one decode: layout and rows as handed over, in place.
struct Rows {
    bool ok = false;
    PngLayout layout;
    std::vector<uint8_t> bytes;
};

template <typename Decode>
Rows decode_rows(Decode decode) {
    Rows r;
    PngStripSink sink;
    sink.begin = [&](const PngLayout& l) {
        r.layout = l;
        r.bytes.assign(l.row_bytes() * l.height, 0);
        return true;
    };
    sink.strip = [&](uint32_t y0, uint32_t rows, const unsigned char* px, size_t pitch) {
        for (uint32_t k = 0; k < rows; ++k)
            std::memcpy(&r.bytes[(y0 + k) * r.layout.row_bytes()], px + k * pitch, r.layout.row_bytes());
        return true;
    };
    r.ok = decode(sink);
    return r;
}

// A picture in strips with a transparent colour gives the pixels libpng
// gives it: RGBA, that colour transparent, every other pixel opaque.
TEST_F(PictureLoad, AStripedPictureKeepsItsTransparentColour) {
    const std::string path = write_picture("keyed.png", 300, 700, false, true);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // the colour of pixel (10, 20), as 16-bit samples
    const unsigned char trns[] = {0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 90, 0, 60, 0, 150, 0, 0, 0, 0};
    std::string chunk(reinterpret_cast<const char*>(trns), sizeof trns);
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), 10));
    for (int k = 0; k < 4; ++k) chunk[14 + k] = char(crc >> (24 - 8 * k));
    bytes.insert(bytes.find("IDAT") - 4, chunk);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    const Rows striped = decode_rows([&](const PngStripSink& sink) { return decode_png_strips(path, 64, sink, 3); });
    const Rows libpng = decode_rows([&](const PngStripSink& sink) { return decode_png_with_libpng(path, 64, sink); });
    ASSERT_TRUE(striped.ok && libpng.ok);
    EXPECT_TRUE(striped.layout.alpha);
    EXPECT_TRUE(libpng.layout.alpha);
    EXPECT_TRUE(striped.bytes == libpng.bytes);
    int transparent = 0;
    for (size_t i = 3; i < striped.bytes.size(); i += 4) transparent += striped.bytes[i] == 0;
    EXPECT_GT(transparent, 0);
    EXPECT_EQ(striped.bytes[(20 * 300 + 10) * 4 + 3], 0);
    EXPECT_EQ(striped.bytes[(20 * 300 + 11) * 4 + 3], 255);
}

// On the software renderer the picture is a streaming texture in a format
// that renderer keeps as it is, so a locked rectangle is the picture's own
// pixels in place (what the track tiles read): it holds the decoded pixels,
// and what is written through it is what the texture draws.
TEST_F(PictureLoad, OnTheSoftwareRendererALockedPictureIsItsOwnPixels) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha" : "opaque");
        const std::string path = write_picture(alpha ? "lock_alpha.png" : "lock.png", 640, 1800, alpha);
        SDL_Texture* got = load_track_picture(renderer, path);
        ASSERT_NE(got, nullptr);
        Uint32 format = 0;
        int access = 0;
        SDL_QueryTexture(got, &format, &access, nullptr, nullptr);
        EXPECT_EQ(access, SDL_TEXTUREACCESS_STREAMING);
        SDL_RendererInfo info;
        ASSERT_EQ(SDL_GetRendererInfo(renderer, &info), 0);
        bool native = false;
        for (Uint32 n = 0; n < info.num_texture_formats; ++n) native = native || info.texture_formats[n] == format;
        EXPECT_TRUE(native) << SDL_GetPixelFormatName(format);

        SDL_Surface* want = IMG_Load(path.c_str());
        ASSERT_NE(want, nullptr);
        SDL_Surface* want_rgba = SDL_ConvertSurfaceFormat(want, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(want);
        const SDL_Rect area{37, 1203, 50, 40};
        void* locked = nullptr;
        int pitch = 0;
        ASSERT_EQ(SDL_LockTexture(got, &area, &locked, &pitch), 0) << SDL_GetError();
        std::vector<uint32_t> read(size_t(area.w) * area.h);
        SDL_ConvertPixels(area.w, area.h, format, locked, pitch, SDL_PIXELFORMAT_RGBA32, read.data(), area.w * 4);
        int wrong = 0;
        for (int y = 0; y < area.h; ++y)
            for (int x = 0; x < area.w; ++x) {
                const uint32_t w = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(want_rgba->pixels) +
                                                                     (area.y + y) * want_rgba->pitch)[area.x + x];
                const uint32_t mask = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
                wrong += (read[size_t(y) * area.w + x] & mask) != (w & mask);
            }
        EXPECT_EQ(wrong, 0);
        // a mark written through the lock, without an update, is drawn
        for (int x = 0; x < 4; ++x) static_cast<uint32_t*>(locked)[x] = 0xFFFFFFFFu;
        SDL_UnlockTexture(got);
        SDL_FreeSurface(want_rgba);
        SDL_SetTextureBlendMode(got, SDL_BLENDMODE_NONE);
        clear(0, 0, 0);
        const SDL_Rect src{area.x, area.y, 8, 1}, dst{0, 0, 8, 1};
        SDL_RenderCopy(renderer, got, &src, &dst);
        read_back();
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, 0).r + at(x, 0).g + at(x, 0).b, 3 * 255) << x;
        SDL_DestroyTexture(got);
    }
}

}  // namespace
