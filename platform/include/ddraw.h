// DirectDraw, as far as the handset offers it to programs: the primary surface and one overlay
// surface (optionally with a back buffer) that the display shows above every window, with a colour
// key, a position, flipping and loss of the surfaces when the display is taken away.
#pragma once

#include "objbase.h"
#include "windef.h"

#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_NOOVERLAYHW ((HRESULT)0x88760145)
#define DDERR_SURFACELOST ((HRESULT)0x887601C2)
#define DDERR_NOTFLIPPABLE ((HRESULT)0x88760246)

#define DDSCL_NORMAL 0x00000000

// DDSURFACEDESC.dwFlags: which fields are valid.
#define DDSD_CAPS 0x00000001
#define DDSD_HEIGHT 0x00000002
#define DDSD_WIDTH 0x00000004
#define DDSD_BACKBUFFERCOUNT 0x00000020
#define DDSD_PIXELFORMAT 0x00001000

#define DDSCAPS_BACKBUFFER 0x00000001
#define DDSCAPS_FLIP 0x00000004
#define DDSCAPS_OVERLAY 0x00000010
#define DDSCAPS_PRIMARYSURFACE 0x00000040

#define DDPF_RGB 0x00000040

// DDCAPS.dwOverlayCaps
#define DDOVERLAYCAPS_OVERLAYSUPPORT 0x00000001
#define DDOVERLAYCAPS_CKEYDEST 0x00000040

// UpdateOverlay flags. Without DDOVER_KEYDESTOVERRIDE the overlay has no colour key.
#define DDOVER_HIDE 0x00000020
#define DDOVER_KEYDESTOVERRIDE 0x00000200
#define DDOVER_SHOW 0x00000400

#define DDENUMRET_CANCEL 0
#define DDENUMRET_OK 1

struct DDCOLORKEY
{
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS
{
    DWORD dwCaps;
};

struct DDSURFACEDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

// 128 bytes.
struct DDCAPS
{
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwOverlayCaps; // 0: no overlay hardware
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;      // an overlay's width is a multiple of this (0: any)
    DWORD dwAlignBoundaryDest; // an overlay's x on the screen is a multiple of this (0: any)
    DWORD dwAlignSizeDest;     // its width on the screen is a multiple of this (0: any)
    DWORD dwMinOverlayStretch; // in thousandths: 1000 shows the overlay at its size
    DWORD dwMaxOverlayStretch;
    DWORD dwReserved[21];
};

// 28 bytes. The low nibble of dwAlphaConst is the overlay's opacity (15: opaque).
struct DDOVERLAYFX
{
    DWORD dwSize;
    DWORD dwAlphaConstBitDepth;
    DWORD dwAlphaConst;
    DDCOLORKEY dckDestColorkey; // overlay pixels of this colour (in the overlay's format) are transparent
    DDCOLORKEY dckSrcColorkey;
};

struct IDirectDrawSurface;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef HRESULT(CALLBACK* LPDDENUMSURFACESCALLBACK)(IDirectDrawSurface* pSurface, DDSURFACEDESC* pDesc,
                                                    void* pContext);

struct IDirectDrawSurface : IUnknown
{
    // A DC drawing on the surface until ReleaseDC; DDERR_SURFACELOST while the surface is lost.
    virtual HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) = 0;
    // An overlay with a back buffer shows the back buffer's pixels (the two swap).
    virtual HRESULT STDMETHODCALLTYPE Flip(IDirectDrawSurface* pTarget, DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateOverlay(RECT* prcSrc, IDirectDrawSurface* pDest, RECT* prcDest,
                                                    DWORD dwFlags, DDOVERLAYFX* pFx) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG x, LONG y) = 0;
    // Gives a lost surface its memory back; its pixels are undefined until drawn.
    virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsLost() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(void* pContext,
                                                           LPDDENUMSURFACESCALLBACK pCallback) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSurfaceDesc(DDSURFACEDESC* pDesc) = 0;

protected:
    ~IDirectDrawSurface() = default;
};

struct IDirectDraw : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CreateSurface(DDSURFACEDESC* pDesc, IDirectDrawSurface** ppSurface,
                                                    IUnknown* pOuter) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCaps(DDCAPS* pDriverCaps, DDCAPS* pHelCaps) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;

protected:
    ~IDirectDraw() = default;
};
typedef IDirectDraw* LPDIRECTDRAW;

HRESULT WINAPI DirectDrawCreate(GUID* pGuid, IDirectDraw** ppDD, IUnknown* pOuter);
