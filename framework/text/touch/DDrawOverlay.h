// CDDrawOverlay: one DirectDraw overlay surface over the whole screen, with a colour key (its pixels of
// that colour show the screen below), an optional back buffer to draw into and flip, and its place.
#pragma once

#include <windows.h>

#include <ddraw.h>

// The overlay's pixel format.
enum
{
    OVERLAY_FORMAT_RGB565 = 0,
};

class CDDrawOverlay
{
public:
    CDDrawOverlay();
    ~CDDrawOverlay() { Destroy(); }
    CDDrawOverlay(const CDDrawOverlay&) = delete;
    CDDrawOverlay& operator=(const CDDrawOverlay&) = delete;

    // Makes the overlay at (x, y), nothing of it visible yet (both buffers hold the key colour); the
    // alpha nibbles make its alpha word. FALSE, with nothing held, when the hardware has no overlay
    // or any step fails.
    BOOL Create(HWND hWnd, int x, int y, int nWidth, int nHeight, COLORREF crKey, int nAlphaLow,
                int nAlphaHigh, BOOL bBackBuffer, int nFormat);
    // A DC on the drawing surface (the back buffer, else the overlay), restoring lost surfaces first;
    // NULL on failure.
    HDC BeginDraw();
    // Gives the DC back; with bFlip and a back buffer, what was drawn becomes visible.
    void EndDraw(BOOL bFlip);
    void Show();
    // x is lowered to the hardware's position alignment.
    void SetPosition(int x, int y);
    // After the surfaces were lost: back, shown with the colour key, both buffers transparent again.
    void Restore();
    void Destroy();

    BOOL IsCreated() const { return m_pOverlay != nullptr; }
    BOOL IsShown() const { return m_bShown; }
    const RECT& GetDestRect() const { return m_rcDest; }
    const RECT& GetSourceRect() const { return m_rcSource; }
    POINT GetPosition() const { return POINT{m_nX, m_nY}; }

private:
    // Keying needs both the hardware's support and the key in the effects record.
    DWORD KeyFlags() const { return m_bKeyed ? DDOVER_KEYDESTOVERRIDE : 0; }
    BOOL CreateSurfaces(int nWidth, int nHeight, BOOL bBackBuffer, const DDCAPS& caps);
    void FillKey();
    void HandleLost(HRESULT hr);

    DDOVERLAYFX m_fx;
    IDirectDraw* m_pDD;
    IDirectDrawSurface* m_pPrimary;
    IDirectDrawSurface* m_pOverlay;
    IDirectDrawSurface* m_pBackBuffer;
    IDirectDrawSurface* m_pDrawSurface;
    HDC m_hdcDraw;
    int m_nPositionAlign;
    RECT m_rcSource;
    RECT m_rcDest;
    int m_nX;
    int m_nY;
    BYTE m_bShown;
    BYTE m_bKeyed;
    COLORREF m_crKey;
};
