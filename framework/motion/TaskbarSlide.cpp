#include <cstdlib>

#include "motion/TaskbarSlide.h"

#include "services/SipPanel.h"
#include "window/JxMessages.h"

void CTaskbarSlide::Init(HWND hWnd)
{
    m_hWnd = hWnd;
    m_nPressX = m_nPressY = m_nPressYCopy = m_nStartTop = 0;
    m_bPanelWasShown = m_bPanelHidden = 0;
}

void CTaskbarSlide::Begin(int x, int y, int nTop)
{
    m_nPressX = x;
    m_nPressY = m_nPressYCopy = y;
    m_nStartTop = nTop;
}

void CTaskbarSlide::MoveAll(const RECT& rc, int nTop, int dy, const std::vector<HWND>* pCompanions)
{
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    auto moveCompanions = [&] {
        if (!pCompanions)
            return;
        for (HWND hwnd : *pCompanions)
            MoveWindow(hwnd, rc.left, nTop + dy, w, h, FALSE);
    };
    // Move first whichever side the motion uncovers less of, so the gap between them never shows.
    bool bCompanionsFirst = (dy > 0 && nTop >= 0) || (dy < 0 && nTop < 0);
    if (bCompanionsFirst)
        moveCompanions();
    MoveWindow(m_hWnd, rc.left, nTop + dy, w, h, FALSE);
    if (!bCompanionsFirst)
        moveCompanions();
}

void CTaskbarSlide::Follow(int x, int y, const std::vector<HWND>* pCompanions, BOOL bPanelShown)
{
    if (!m_bPanelWasShown)
        m_bPanelWasShown = bPanelShown ? 1 : 0;
    int dy = y - m_nPressY;
    RECT rc = {};
    GetWindowRect(m_hWnd, &rc);
    // The gesture pulls the window down from its start: it is never moved above where it started.
    if (rc.top + dy < m_nStartTop)
        dy = m_nStartTop - rc.top;
    if (dy != 0 && !m_bPanelHidden) {
        SipPanel::Hide();
        m_bPanelHidden = 1;
    }
    MoveAll(rc, rc.top, dy, pCompanions);
}

void CTaskbarSlide::Finish(int x, int y, int nCurrentTop, int nHeight, const std::vector<HWND>* pCompanions)
{
    RECT rc = {};
    GetWindowRect(m_hWnd, &rc);
    bool bAway = nCurrentTop - m_nStartTop > nHeight / 2;
    int nDistance = bAway ? m_nStartTop - nCurrentTop + nHeight : m_nStartTop - nCurrentTop;
    int e = nDistance;
    int f = 0;
    while (e != 0) {
        if (std::abs(e) == 1) {
            f += e;
            e = 0;
        } else {
            e -= e / 2;
            f += e;
        }
        // The halving can step past the end by a pixel or two; the window stops exactly there.
        if (std::abs(f) > std::abs(nDistance))
            f = nDistance;
        MoveAll(rc, rc.top, f, pCompanions);
        InvalidateRect(m_hWnd, nullptr, FALSE);
        UpdateWindow(m_hWnd);
        if (std::abs(f) >= std::abs(nDistance))
            break;
    }
    if (bAway) {
        SendMessageW(m_hWnd, JX_WM_BUTTON_STATE, 0, 0);
        if (m_bQuitAfterSlide)
            PostQuitMessage(0);
        return;
    }
    if (m_bPanelHidden && m_bPanelWasShown)
        SipPanel::Show();
}
