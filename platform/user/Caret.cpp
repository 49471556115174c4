// The caret: one per thread, drawn by inverting its rectangle on the screen and blinking on the clock
// while its thread waits for messages.
#include <atomic>

#include "UserState.h"
#include "jxplat/clock.h"
#include "jxplat/screen.h"

namespace jxuser {

namespace {

// Keeps a blinking caret for the calling thread by inverting screen pixels. Draw inverts only when
// m_bDrawn differs from the wanted state, so a second flip restores what the first changed.
// DestroyCaret and SetCaretPos erase before touching the fields Invert reads. The caret may show
// while the hide count is zero and no paint has hidden it; CaretService then toggles it at each
// deadline and returns the next one.
struct CCaretState
{
    HWND m_hWnd = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    POINT m_pt{};
    int m_nHideCount = 1; // a new caret is hidden until ShowCaret
    bool m_bDrawn = false;
    bool m_bHiddenForPaint = false;
    DWORD m_dwNextBlink = 0;
};

thread_local CCaretState t_caret;
// Shared by all threads, unlike the caret itself, hence atomic.
std::atomic<UINT> g_blinkTime{500};

// Inverts the caret's rectangle where its window is visible. Called without the window manager's lock.
void Invert()
{
    POINT origin;
    std::vector<RECT> visible;
    if (!jxplat::GetWindowDrawArea(t_caret.m_hWnd, true, &origin, &visible))
        return;
    RECT rc{origin.x + t_caret.m_pt.x, origin.y + t_caret.m_pt.y,
            origin.x + t_caret.m_pt.x + t_caret.m_nWidth, origin.y + t_caret.m_pt.y + t_caret.m_nHeight};
    std::vector<RECT> damaged;
    {
        std::lock_guard<std::mutex> screenLock(jxplat::ScreenLock());
        jxplat::ScreenSurface& screen = jxplat::Screen();
        if (!screen.pixels)
            return;
        for (const RECT& area : visible) {
            RECT part;
            if (!IntersectRect(&part, &area, &rc))
                continue;
            for (int y = part.top; y < part.bottom; ++y) {
                uint32_t* row = screen.pixels + size_t(y) * size_t(screen.stride);
                // Flips the three colour channels and keeps the top byte: 0x00102030 becomes
                // 0x00EFDFCF, and a second pass brings 0x00102030 back.
                for (int x = part.left; x < part.right; ++x)
                    row[x] ^= 0x00FFFFFFu;
            }
            damaged.push_back(part);
        }
    }
    for (const RECT& part : damaged)
        jxplat::ScreenDamaged(part);
}

void Draw(bool on)
{
    if (!t_caret.m_hWnd || t_caret.m_bDrawn == on)
        return;
    Invert();
    t_caret.m_bDrawn = on;
}

void RestartBlink()
{
    t_caret.m_dwNextBlink = jxplat::TickDeadline(g_blinkTime.load());
}

bool Owns(HWND hWnd)
{
    return t_caret.m_hWnd && (!hWnd || hWnd == t_caret.m_hWnd);
}

} // namespace

void CaretHideForPaint(HWND hWnd)
{
    if (t_caret.m_hWnd != hWnd || !t_caret.m_bDrawn)
        return;
    Draw(false);
    // Set only when a drawn caret was taken off; CaretShowAfterPaint does nothing without it, and
    // blinking stops until it is cleared.
    t_caret.m_bHiddenForPaint = true;
}

void CaretShowAfterPaint(HWND hWnd)
{
    if (t_caret.m_hWnd != hWnd || !t_caret.m_bHiddenForPaint)
        return;
    t_caret.m_bHiddenForPaint = false;
    // HideCaret may have run during the paint, so the count is checked again before drawing.
    if (t_caret.m_nHideCount == 0) {
        Draw(true);
        RestartBlink();
    }
}

void CaretWindowDestroyed(HWND hWnd)
{
    if (t_caret.m_hWnd == hWnd)
        t_caret = CCaretState{};
}

DWORD CaretService()
{
    if (!t_caret.m_hWnd || t_caret.m_nHideCount > 0 || t_caret.m_bHiddenForPaint)
        return jxplat::kNoDeadline;
    if (jxplat::TickReached(t_caret.m_dwNextBlink)) {
        Draw(!t_caret.m_bDrawn);
        RestartBlink();
    }
    return t_caret.m_dwNextBlink;
}

} // namespace jxuser

using namespace jxuser;

BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP, int nWidth, int nHeight)
{
    if (!IsWindow(hWnd))
        return FALSE;
    DestroyCaret();
    t_caret.m_hWnd = hWnd;
    t_caret.m_nWidth = nWidth > 0 ? nWidth : 1;
    t_caret.m_nHeight = nHeight > 0 ? nHeight : 1;
    return TRUE;
}

BOOL WINAPI DestroyCaret()
{
    if (!t_caret.m_hWnd)
        return FALSE;
    Draw(false);
    t_caret = CCaretState{};
    return TRUE;
}

BOOL WINAPI SetCaretPos(int X, int Y)
{
    if (!t_caret.m_hWnd)
        return FALSE;
    bool wasDrawn = t_caret.m_bDrawn;
    // Erase at the old position first: Invert works from m_pt, so moving it earlier would leave
    // the old pixels inverted.
    Draw(false);
    t_caret.m_pt = POINT{X, Y};
    // A caret in the off phase of its blink is drawn too, so it is visible right after a move and
    // stays so for a full interval.
    if (wasDrawn || (t_caret.m_nHideCount == 0 && !t_caret.m_bHiddenForPaint)) {
        Draw(true);
        RestartBlink();
    }
    return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT lpPoint)
{
    if (!lpPoint || !t_caret.m_hWnd)
        return FALSE;
    *lpPoint = t_caret.m_pt;
    return TRUE;
}

BOOL WINAPI ShowCaret(HWND hWnd)
{
    if (!Owns(hWnd))
        return FALSE;
    // Only the step from 1 to 0 draws. After ShowCaret and two HideCaret calls the count is 2, so
    // two more ShowCaret calls are needed; extra ones never take it below zero.
    if (t_caret.m_nHideCount > 0 && --t_caret.m_nHideCount == 0 && !t_caret.m_bHiddenForPaint) {
        Draw(true);
        RestartBlink();
    }
    return TRUE;
}

BOOL WINAPI HideCaret(HWND hWnd)
{
    if (!Owns(hWnd))
        return FALSE;
    t_caret.m_nHideCount++;
    Draw(false);
    return TRUE;
}

BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds)
{
    if (uMSeconds == 0)
        return FALSE;
    // A deadline already set stands; the new interval counts from the next RestartBlink.
    g_blinkTime = uMSeconds;
    return TRUE;
}

UINT WINAPI GetCaretBlinkTime()
{
    return g_blinkTime.load();
}
