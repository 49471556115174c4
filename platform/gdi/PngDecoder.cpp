// libpng from memory, with its errors turned into a failed result through setjmp.
#include "PngDecoder.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace jxgdi {

namespace {

// Decodes a PNG held in memory into 32-bit pixels. DecodePng checks the signature, creates the
// libpng structures and calls Run, which sets limits and conversions before reading the rows
// straight into the output; ReadData feeds it from a CReader. An error in libpng or in these
// callbacks jumps back to the setjmp in Run, and DecodePng then clears the output.
struct CReader
{
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos;
};

void ReadData(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<CReader*>(png_get_io_ptr(png));
    // Comparing with what is left, not adding n to the position, avoids overflow.
    if (n > r->m_nSize - r->m_nPos)
        png_error(png, "truncated");
    std::memcpy(out, r->m_pData + r->m_nPos, n);
    r->m_nPos += n;
}

void OnError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return.
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Everything that must survive a longjmp lives outside the function that calls setjmp.
struct CDecodeState
{
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    std::vector<png_bytep> m_rows;
    ~CDecodeState() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
};

DecodeResult Run(CDecodeState& st, CReader& reader, CDecodedImage* out, DecodeResult* failure)
{
    // Reached a second time after an error. The result is read through a pointer because a local
    // changed after setjmp would have no reliable value here.
    if (setjmp(png_jmpbuf(st.m_png)))
        return *failure;
    png_set_read_fn(st.m_png, &reader, ReadData);
    png_set_user_limits(st.m_png, 16384, 16384);
    png_set_chunk_malloc_max(st.m_png, 8u * 1024u * 1024u);
    png_read_info(st.m_png, st.m_info);
    png_uint_32 w = png_get_image_width(st.m_png, st.m_info), h = png_get_image_height(st.m_png, st.m_info);
    // Checked before the pixels are allocated: 16384 x 16384 passes the side limits but is far
    // above 16777216 pixels.
    if (w == 0 || h == 0 || uint64_t(w) * h > kMaxImagePixels) {
        *failure = DecodeResult::TooLarge;
        png_error(st.m_png, "too large");
    }
    int colorType = png_get_color_type(st.m_png, st.m_info);
    bool trns = png_get_valid(st.m_png, st.m_info, PNG_INFO_tRNS) != 0;
    out->m_bAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    png_set_expand(st.m_png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(st.m_png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(st.m_png);
    // Blue first and alpha or filler last give 0xAARRGGBB in a little-endian word.
    png_set_bgr(st.m_png);
    if (!out->m_bAlpha)
        png_set_filler(st.m_png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(st.m_png);
    png_read_update_info(st.m_png, st.m_info);
    // The row pointers below assume exactly four bytes per pixel.
    if (png_get_rowbytes(st.m_png, st.m_info) != size_t(w) * 4)
        png_error(st.m_png, "unexpected row size");
    out->m_pixels.assign(size_t(w) * h, 0);
    st.m_rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        st.m_rows[y] = reinterpret_cast<png_bytep>(out->m_pixels.data() + size_t(y) * w);
    png_read_image(st.m_png, st.m_rows.data());
    png_read_end(st.m_png, nullptr);
    out->m_nWidth = int(w);
    out->m_nHeight = int(h);
    return DecodeResult::Ok;
}

} // namespace

DecodeResult DecodePng(const uint8_t* data, size_t size, CDecodedImage* out)
{
    *out = CDecodedImage{};
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return DecodeResult::NotPng;
    CDecodeState st;
    st.m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!st.m_png)
        return DecodeResult::Malformed;
    st.m_info = png_create_info_struct(st.m_png);
    if (!st.m_info)
        return DecodeResult::Malformed;
    CReader reader{data, size, 0};
    DecodeResult failure = DecodeResult::Malformed;
    DecodeResult r = Run(st, reader, out, &failure);
    if (r != DecodeResult::Ok)
        *out = CDecodedImage{};
    return r;
}

} // namespace jxgdi
