// CJxManagerWnd: a top-level window that hosts a tree of controls under its WinManager; the base of
// every screen and dialog.
#pragma once

#include "window/JxWnd.h"
#include "window/WinManager.h"

class CJxManagerWnd : public CJxWnd
{
public:
    CJxManagerWnd() = default;
    ~CJxManagerWnd() override;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnSize(int nWidth, int nHeight) override;
    void PaintContent(HDC hdcBackBuffer, const RECT* prcPaint) override;
    BOOL OnInitDialog() override;

    // The window does not own the controls.
    void AddControl(UiWin* pControl) { m_winManager.AddChild(pControl); }
    void RemoveControl(UiWin* pControl) { m_winManager.RemoveChild(pControl); }
    WinManager* GetWinManager() { return &m_winManager; }

protected:
    WinManager m_winManager;
};
