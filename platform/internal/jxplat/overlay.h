// The overlay layer that DirectDraw shows above the screen (implemented in gdi/). The screen surface
// never holds it: CaptureScreen and window pictures see only the windows; the display composes the
// layer when it presents, and the harness reads it apart.
#pragma once

#include <cstdint>
#include <vector>

#include "windef.h"

namespace jxplat {

// What the overlay hardware offers (DDCAPS); tests change it to look at other hardware, or at none.
struct OverlayCaps
{
    DWORD dwOverlayCaps = 0x41; // DDOVERLAYCAPS_OVERLAYSUPPORT | DDOVERLAYCAPS_CKEYDEST
    DWORD dwAlignSizeSrc = 0;
    DWORD dwAlignBoundaryDest = 0;
    DWORD dwAlignSizeDest = 0;
    DWORD dwMinOverlayStretch = 1000;
};
void SetOverlayCaps(const OverlayCaps& caps);
OverlayCaps GetOverlayCaps();

// The shown overlay as the display composes it: its front buffer's pixels (0x00RRGGBB, as its 16-bit
// format keeps them), stretched onto rcDest of the screen; pixels equal to the key are transparent.
struct OverlayLayer
{
    bool bShown = false;
    RECT rcDest = {};
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> pixels;
    bool bKeyed = false;
    uint32_t nKey = 0; // 0x00RRGGBB, in the overlay's format
    int nOpacity = 15; // 0 to 15
};
OverlayLayer GetOverlayLayer();

// Puts the shown overlay over pixels, a picture of the screen area rc (stride in pixels).
void ComposeOverlay(uint32_t* pixels, int stride, const RECT& rc);

// Every overlay and primary surface is lost (the display was taken away) until restored.
void LoseOverlaySurfaces();

} // namespace jxplat
