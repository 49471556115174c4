// CMagnifier: the round loupe that shows the screen around the finger, enlarged, above it while the
// caret is dragged. It is drawn on a DirectDraw overlay, so moving it never repaints the windows.
#pragma once

#include <windows.h>

#include "draw/MemDC.h"

class CImage;
class CDDrawOverlay;
class UiWin;

constexpr int MAGNIFIER_SIZE = 179;
// The side of the screen square the loupe enlarges, and the loupe's highest top (it may leave the
// screen by that much near the top).
constexpr int MAGNIFIER_SOURCE_SIDE = static_cast<int>(MAGNIFIER_SIZE * 0.7692308 / 2);
constexpr int MAGNIFIER_SOURCE_MIN_TOP = 5;
constexpr int MAGNIFIER_MIN_TOP = -55;
constexpr COLORREF MAGNIFIER_KEY = 0x100010;

// Where a loupe for the screen point (x, y) takes its pixels from and where it stands, on a screen of
// w x h: the source square stays inside the screen (and 5 px below its top), the loupe stands above
// the point, its top at least -55.
struct MagnifierGeometry
{
    RECT rcSource;
    RECT rcLoupe;
};
MagnifierGeometry MagnifierGeometryAt(int x, int y, int nScreenWidth, int nScreenHeight);

class CMagnifier
{
public:
    // (x, y) in the target's coordinates. Without overlay hardware the magnifier shows nothing.
    CMagnifier(UiWin* pTarget, int x, int y);
    ~CMagnifier();
    CMagnifier(const CMagnifier&) = delete;
    CMagnifier& operator=(const CMagnifier&) = delete;

    // Follows the finger at (x, y) of the target, clamped into it.
    void Update(int x, int y);
    BOOL HasOverlay() const { return m_pOverlay != nullptr; }

private:
    void Compose(HDC hdcScreen, const MagnifierGeometry& geometry);
    void Present(const RECT& rcLoupe);

    CImage* m_pRing;
    HBITMAP m_hMask;
    CDDrawOverlay* m_pOverlay;
    RECT m_rcOverlay;
    int m_nWidth;
    int m_nHeight;
    UiWin* m_pTarget;
    CMemDC m_zoomDC;
    CMemDC m_composeDC;
    CMemDC m_underDC; // the screen under the loupe, key colour where the loupe leaves the screen
};
