// Any bytes given to the GIF decoder and the animation record: an error or a picture, never a fault.
#include <cstddef>
#include <cstdint>

#include "draw/GifAnimation.h"
#include "draw/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GifFrameBlock* pBlock = DecodeGifBuffer(data, size);
    if (pBlock) {
        // Every frame's picture and table lie inside the block.
        const size_t cbPicture = GifRowBytes(pBlock->nWidth) * pBlock->nHeight;
        volatile uint32_t sum = 0;
        for (int n = 1; n <= pBlock->nFrameCount; ++n) {
            const BYTE* p = GifFramePixels(pBlock, n);
            sum += p[0] + p[cbPicture - 1];
            sum += GifFrameColorTable(pBlock, n)[255].rgbRed;
        }
        LocalFree(pBlock);
    }
    CGifAnimation gif;
    if (gif.LoadFromBuffer(data, size) && gif.GetWidth() <= 256 && gif.GetHeight() <= 256) {
        HDC hdc = CreateCompatibleDC(nullptr);
        HBITMAP hbm = CreateBitmap(64, 64, 1, 32, nullptr);
        HGDIOBJ hOld = SelectObject(hdc, hbm);
        for (int n = 1; n <= gif.GetFrameCount() && n <= 4; ++n) {
            gif.SetCurrentFrame(n);
            gif.SelectFrame();
            GifFrameInfo info;
            gif.GetFrameInfo(n, &info);
            gif.Draw(hdc, 0, 0, 64, 64, 0, 0, gif.GetWidth(), gif.GetHeight());
        }
        SelectObject(hdc, hOld);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }
    return 0;
}
