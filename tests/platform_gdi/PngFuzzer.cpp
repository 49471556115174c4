// Feeds arbitrary bytes to the imaging factory's PNG decoder and reads every decoded pixel back.
#include <cstddef>
#include <cstdint>

#include <imaging.h>
#include <objbase.h>

// Decodes one input per call and releases what it made, while the factory is created on the first
// call and kept for later ones. Input that is empty or refused ends the run early with 0, as a
// refusal is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IImagingFactory* factory = [] {
        IImagingFactory* f = nullptr;
        CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                         reinterpret_cast<void**>(&f));
        return f;
    }();
    IImage* img = nullptr;
    if (!factory || size == 0 ||
        FAILED(factory->CreateImageFromBuffer(data, UINT(size), BufferDisposalFlagNone, &img)))
        return 0;
    IBitmapImage* bmp = nullptr;
    if (SUCCEEDED(factory->CreateBitmapFromImage(img, 0, 0, PixelFormatDontCare, 0, &bmp))) {
        BitmapData bd{};
        if (SUCCEEDED(bmp->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &bd))) {
            // Volatile keeps the compiler from dropping the reads, which are the point of the
            // loop.
            volatile uint32_t sum = 0;
            // The stride is in bytes, so it is divided by 4 to step in 32-bit pixels.
            for (UINT y = 0; y < bd.Height; ++y)
                for (UINT x = 0; x < bd.Width; ++x)
                    sum += static_cast<const uint32_t*>(bd.Scan0)[size_t(y) * (size_t(bd.Stride) / 4) + x];
            bmp->UnlockBits(&bd);
        }
        bmp->Release();
    }
    img->Release();
    return 0;
}
