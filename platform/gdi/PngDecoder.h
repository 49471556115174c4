// PNG decoding with libpng into 32-bit straight-alpha pixels (0xAARRGGBB words, top-down).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jxgdi {

struct CDecodedImage
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bAlpha = false; // an alpha channel or a transparency chunk
    std::vector<uint32_t> m_pixels;
};

// Pictures above this many pixels are refused (the screen holds 345600).
constexpr uint64_t kMaxImagePixels = 16u * 1024u * 1024u;

enum class DecodeResult
{
    Ok,
    NotPng,
    Malformed,
    TooLarge
};

// Every colour type, bit depth, palette, tRNS and interlacing; malformed input fails without a crash.
DecodeResult DecodePng(const uint8_t* data, size_t size, CDecodedImage* out);

} // namespace jxgdi
