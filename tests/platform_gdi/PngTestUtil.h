// Writes small PNG files in memory with libpng, in any colour type and bit depth.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <png.h>

// Turns a description of a picture into the bytes of a PNG file. The caller fills in this
// structure, with width * height entries in samples going row by row, and EncodePng packs them to
// the bit depth and hands the rows to libpng. The values are not checked against each other here,
// so the palette, depth and colour type must fit together.
struct CPngSpec
{
    int width = 5, height = 3;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    std::vector<png_byte> trnsAlpha; // palette transparency
    bool trnsColor = false;          // grey or RGB transparency: the colour of pixel 0
    // Samples per pixel in file order (grey; grey, alpha; r, g, b; r, g, b, a; or an index), at bitDepth.
    std::vector<std::vector<uint16_t>> samples;
};

inline std::vector<uint8_t> EncodePng(const CPngSpec& spec)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a failed encoding gives an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    // A colour key is taken from pixel 0, which therefore must exist and, for RGB, have three
    // samples.
    png_color_16 key{};
    if (spec.trnsColor) {
        const auto& s0 = spec.samples[0];
        if (spec.colorType == PNG_COLOR_TYPE_GRAY)
            key.gray = s0[0];
        else {
            key.red = s0[0];
            key.green = s0[1];
            key.blue = s0[2];
        }
    }
    if (!spec.trnsAlpha.empty() || spec.trnsColor)
        png_set_tRNS(png, info, spec.trnsAlpha.empty() ? nullptr : spec.trnsAlpha.data(),
                     int(spec.trnsAlpha.size()), spec.trnsColor ? &key : nullptr);
    png_write_info(png, info);
    std::vector<std::vector<uint8_t>> rows(size_t(spec.height));
    for (int y = 0; y < spec.height; ++y) {
        std::vector<uint8_t>& row = rows[size_t(y)];
        // Restarting at 0 makes every row begin on a fresh byte, as PNG requires.
        int bitPos = 0;
        for (int x = 0; x < spec.width; ++x)
            for (uint16_t s : spec.samples[size_t(y * spec.width + x)]) {
                if (spec.bitDepth == 16) {
                    row.push_back(uint8_t(s >> 8));
                    row.push_back(uint8_t(s));
                } else if (spec.bitDepth == 8) {
                    row.push_back(uint8_t(s));
                } else {
                    if (bitPos % 8 == 0)
                        row.push_back(0);
                    // Packs from the high bits down: at 2 bits, samples 1, 2, 3, 0 shift by 6, 4,
                    // 2, 0 and give 0x6C.
                    row.back() |= uint8_t(s << (8 - spec.bitDepth - bitPos % 8));
                    bitPos += spec.bitDepth;
                }
            }
    }
    // Pointers are collected only once all rows are full, since a growing row may move its
    // storage.
    std::vector<png_bytep> ptrs;
    for (auto& r : rows)
        ptrs.push_back(r.data());
    // Takes the whole picture at once, which lets libpng make the interlace passes itself.
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}
