/*
 * Decodes a PNG and hands its rows to a sink as RGB or RGBA strips. decode_png_strips first tries
 * the striped decoder, adapting its RGB output to the sink, and turns to libpng only when the file
 * is not striped. On the libpng path, Decode holds the file, the library's structures and the row
 * buffer while run reads the picture. On both paths the sink gets the layout before any rows and
 * can stop the work by returning false.
 */
#include "render/png_strips.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "base/striped_png.h"

namespace {

// Lives in the caller of run, so its destructor frees everything on each return, including the one
// after a libpng error.
struct Decode {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> rows;
    std::vector<png_bytep> pointers;
    ~Decode() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

// Everything that libpng may leave by longjmp sits in here, with all state
// that outlives the jump kept in `d`.
bool run(Decode& d, uint32_t strip_rows, const PngStripSink& sink) {
    // An error in any libpng call below jumps back here and becomes a plain false.
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_init_io(d.png, d.file);
    png_read_info(d.png, d.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, color = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
    if (depth == 16) png_set_strip_16(d.png);
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(d.png);
    if (depth < 8) png_set_expand(d.png);
    // A palette picture has no alpha bit in its colour type, so its transparency shows only
    // through the tRNS chunk.
    const bool alpha = (color & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(d.png, d.info, PNG_INFO_tRNS);
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d.png);
    const int passes = png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);

    PngLayout layout{width, height, alpha};
    // The buffer and the sink both rely on this row size: 100 pixels must give 300 bytes as RGB or
    // 400 as RGBA.
    if (png_get_rowbytes(d.png, d.info) != layout.row_bytes()) return false;
    if (!sink.begin(layout)) return false;
    const size_t pitch = layout.row_bytes();
    // An interlaced picture takes one strip of full height. Otherwise the size is held between 1
    // and the height: 1000 rows at 300 a strip come as 300, 300, 300 and 100.
    const uint32_t per_strip = passes > 1 ? height : std::max<uint32_t>(1, std::min(strip_rows, height));
    d.rows.resize(pitch * per_strip);
    d.pointers.resize(per_strip);
    for (uint32_t i = 0; i < per_strip; ++i) d.pointers[i] = d.rows.data() + pitch * i;
    if (passes > 1) {
        png_read_image(d.png, d.pointers.data());
        return sink.strip(0, height, d.rows.data(), pitch);
    }
    for (uint32_t y0 = 0; y0 < height; y0 += per_strip) {
        const uint32_t rows = std::min(per_strip, height - y0);
        png_read_rows(d.png, d.pointers.data(), nullptr, rows);
        if (!sink.strip(y0, rows, d.rows.data(), pitch)) return false;
    }
    return true;
}

}  // namespace

bool decode_png_strips(const std::string& path, uint32_t strip_rows, const PngStripSink& sink, unsigned threads) {
    // The shipped pictures come in strips that decode on several cores; any
    // other PNG goes through libpng.
    StripedSink striped;
    // begin reports this flag as the layout's alpha, so `transparent` has to be called before it.
    bool keyed = false;
    uint8_t key[3] = {0, 0, 0};
    // A transparent colour makes the rows RGBA, as libpng's tRNS expansion does.
    striped.transparent = [&](const uint8_t rgb[3]) {
        keyed = true;
        std::copy(rgb, rgb + 3, key);
        return true;
    };
    uint32_t picture_width = 0;
    striped.begin = [&](uint32_t width, uint32_t height) {
        picture_width = width;
        const bool go_on = sink.begin(PngLayout{width, height, keyed});
        // Copied only after sink.begin, which may change the flag; the striped decoder sees just
        // this copy.
        striped.strips_on_workers = sink.strips_on_workers;
        return go_on;
    };
    striped.strip = [&](uint32_t y0, uint32_t rows, const uint8_t* rgb, size_t pitch) {
        if (!keyed) return sink.strip(y0, rows, rgb, pitch);
        // One buffer per thread, as strips may be converted at the same time. The next strip on
        // that thread overwrites it, so the sink must use the pixels before returning.
        thread_local std::vector<unsigned char> rgba;
        const size_t out_pitch = size_t(picture_width) * 4;
        rgba.resize(out_pitch * rows);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* in = rgb + pitch * r;
            unsigned char* out = rgba.data() + out_pitch * r;
            for (uint32_t x = 0; x < picture_width; ++x, in += 3, out += 4) {
                out[0] = in[0], out[1] = in[1], out[2] = in[2];
                // Only an exact match turns clear: with key 255, 0, 255 a pixel of 255, 0, 254
                // stays opaque.
                out[3] = in[0] == key[0] && in[1] == key[1] && in[2] == key[2] ? 0 : 255;
            }
        }
        return sink.strip(y0, rows, rgba.data(), out_pitch);
    };
    switch (decode_striped_png(path, threads, striped)) {
        case StripedDecode::decoded:
            return true;
        // Not tried again through libpng, since the sink may already have had its begin and some
        // strips.
        case StripedDecode::failed:
            return false;
        case StripedDecode::not_striped:
            break;
    }
    return decode_png_with_libpng(path, strip_rows, sink);
}

bool decode_png_with_libpng(const std::string& path, uint32_t strip_rows, const PngStripSink& sink) {
    Decode d;
    d.file = std::fopen(path.c_str(), "rb");
    if (!d.file) return false;
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, d.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    if (!d.info) return false;
    // The signature check has already read these 8 bytes, so libpng must not look for them again.
    png_set_sig_bytes(d.png, 8);
    return run(d, strip_rows, sink);
}
