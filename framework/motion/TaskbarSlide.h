// CTaskbarSlide: a top-level window following the shell's vertical pull gesture, then sliding away
// (one height below where it started) or back to its start in halving steps.
#pragma once

#include <vector>

#include <windows.h>

class CTaskbarSlide
{
public:
    CTaskbarSlide() = default;

    void Init(HWND hWnd);
    void Begin(int x, int y, int nTop);
    void SetQuitAfterSlide(BOOL bQuit) { m_bQuitAfterSlide = bQuit ? 1 : 0; }
    // Companions move exactly like the slid window, to the same rectangle.
    void Follow(int x, int y, const std::vector<HWND>* pCompanions, BOOL bPanelShown);
    void Finish(int x, int y, int nCurrentTop, int nHeight, const std::vector<HWND>* pCompanions);

private:
    void MoveAll(const RECT& rc, int nTop, int dy, const std::vector<HWND>* pCompanions);

    HWND m_hWnd = nullptr;
    int m_nPressX = 0;
    int m_nPressY = 0;
    int m_nPressYCopy = 0;
    int m_nStartTop = 0;
    BYTE m_bPanelWasShown = 0;
    BYTE m_bPanelHidden = 0;
    std::vector<HWND> m_companions;
    BYTE m_bQuitAfterSlide = 1;
};
