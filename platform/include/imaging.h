// The imaging component: a factory that decodes pictures (PNG) from memory or files into images,
// and bitmap images whose pixels can be locked.
#pragma once

#include "objbase.h"
#include "windef.h"

// {327ABDA8-072B-11D3-9D7B-0000F81EF32E}
inline constexpr CLSID CLSID_ImagingFactory = {
    0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {327ABDA7-072B-11D3-9D7B-0000F81EF32E}
inline constexpr IID IID_IImagingFactory = {
    0x327ABDA7, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {327ABDA9-072B-11D3-9D7B-0000F81EF32E}
inline constexpr IID IID_IImage = {
    0x327ABDA9, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {327ABDAA-072B-11D3-9D7B-0000F81EF32E}
inline constexpr IID IID_IBitmapImage = {
    0x327ABDAA, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {B96B3CAF-0728-11D3-9D7B-0000F81EF32E}
inline constexpr GUID ImageFormatPNG = {
    0xB96B3CAF, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

typedef INT PixelFormat;
typedef PixelFormat PixelFormatID;

// Bits 8-15 hold the bits per pixel.
#define PixelFormatIndexed 0x00010000
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatPAlpha 0x00080000
#define PixelFormatCanonical 0x00200000
#define PixelFormatUndefined 0
#define PixelFormatDontCare 0
#define PixelFormat16bppRGB565 0x00021005
#define PixelFormat24bppRGB 0x00021808
#define PixelFormat32bppRGB 0x00022009
#define PixelFormat32bppARGB 0x0026200A
#define PixelFormat32bppPARGB 0x000E200B
#define GetPixelFormatSize(format) ((UINT)(((format) >> 8) & 0xFF))
#define IsAlphaPixelFormat(format) (((format)&PixelFormatAlpha) != 0)

#define IMAGE_E_DECODE ((HRESULT)0x88982F60)
#define IMAGE_E_TOO_LARGE ((HRESULT)0x88982F61)

enum BufferDisposalFlag
{
    BufferDisposalFlagNone = 0,
    BufferDisposalFlagGlobalFree = 1,
    BufferDisposalFlagCoTaskMemFree = 2,
    BufferDisposalFlagUnmapView = 3
};

enum ImageLockMode
{
    ImageLockModeRead = 0x0001,
    ImageLockModeWrite = 0x0002,
    ImageLockModeUserInputBuf = 0x0004
};

#define ImageFlagsHasAlpha 0x0002
#define ImageFlagsColorSpaceRGB 0x0010
#define ImageFlagsColorSpaceGRAY 0x0040
#define ImageFlagsHasRealPixelSize 0x2000

struct ImageInfo
{
    GUID RawDataFormat;
    PixelFormat PixelFormat;
    UINT Width;
    UINT Height;
    UINT TileWidth;
    UINT TileHeight;
    double Xdpi;
    double Ydpi;
    UINT Flags;
};

// Scan0 points at the first row; Stride is the distance between rows in bytes.
struct BitmapData
{
    UINT Width;
    UINT Height;
    LONG Stride;
    PixelFormat PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

struct IImage : IUnknown
{
    // Size in 0.01 mm (at the picture's resolution, 96 dpi when it names none).
    virtual HRESULT STDMETHODCALLTYPE GetPhysicalDimension(SIZE* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImageFlags(UINT flags) = 0;
    // Draws the picture (or srcRect of it, in 0.01 mm as GetPhysicalDimension) scaled into dstRect,
    // blending by its alpha.
    virtual HRESULT STDMETHODCALLTYPE Draw(HDC hdc, const RECT* dstRect, const RECT* srcRect) = 0;
};

struct IBitmapImage : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixelFormatID(PixelFormat* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockBits(const RECT* rect, UINT flags, PixelFormat format,
                                               BitmapData* lockedData) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockBits(const BitmapData* lockedData) = 0;
};

struct IImagingFactory : IUnknown
{
    // A device path, read through the file calls.
    virtual HRESULT STDMETHODCALLTYPE CreateImageFromFile(LPCWSTR fileName, IImage** image) = 0;
    // The bytes are decoded at once; with a disposal flag other than None the call fails.
    virtual HRESULT STDMETHODCALLTYPE CreateImageFromBuffer(const void* buffer, UINT size,
                                                            BufferDisposalFlag disposalFlag,
                                                            IImage** image) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateNewBitmap(UINT width, UINT height, PixelFormat format,
                                                      IBitmapImage** bitmap) = 0;
    // width and height 0 keep the picture's size; format PixelFormatDontCare keeps its format.
    virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromImage(IImage* image, UINT width, UINT height,
                                                            PixelFormat format, UINT hints,
                                                            IBitmapImage** bitmap) = 0;
};

#define InterpolationHintDefault 0
