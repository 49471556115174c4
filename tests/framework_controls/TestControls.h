// Small controls whose pointer handlers write what they see to a shared log, and a manager window
// that logs the framework messages it receives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "EventLog.h"
#include "window/JxApp.h"
#include "window/JxManagerWnd.h"
#include "window/JxMessages.h"

// A control that paints itself one colour and logs its presses.
class CLogControl : public UiWin
{
public:
    // The log is borrowed: its pointer is kept and nothing here deletes it, so it must outlive the
    // control. The name is copied and starts each log entry.
    CLogControl(CEventLog* pLog, const char* pszName, COLORREF cr = RGB(200, 200, 200))
        : m_pLog(pLog), m_strName(pszName), m_crFill(cr)
    {
    }

    // Fills the whole window rectangle and ignores the last parameter, so every paint draws the
    // same picture.
    void OnPaint(HDC hdc, const RECT* prcWin, const RECT*) override
    {
        HBRUSH hBrush = CreateSolidBrush(m_crFill);
        FillRect(hdc, prcWin, hBrush);
        DeleteObject(hBrush);
    }
    int OnLButtonDown(UINT nKeys, int x, int y) override
    {
        // The base handler runs first, so an entry made through an override it calls lands in the
        // log before this one.
        UiWin::OnLButtonDown(nKeys, x, y);
        Log("down " + Point(x, y));
        return 0;
    }
    int OnLButtonDblClk(UINT nKeys, int x, int y) override
    {
        UiWin::OnLButtonDblClk(nKeys, x, y);
        Log("dblclk");
        return 0;
    }
    int OnMouseMove(UINT nKeys, int x, int y) override
    {
        UiWin::OnMouseMove(nKeys, x, y);
        Log("move " + Point(x, y));
        return 0;
    }
    int OnLButtonUp(UINT nKeys, int x, int y) override
    {
        // Read before the base handler runs, so the answer describes the press as it stood when
        // the release arrived, whatever the base then does to that state.
        bool bCancelled = IsPressCancelled() || GetPressStoppedScroll();
        UiWin::OnLButtonUp(nKeys, x, y);
        Log(bCancelled ? "up cancelled" : "up");
        // A button's click: only for a release inside after a press that was not taken away.
        if (!bCancelled && m_bClicks && x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight)
            PostCommand(static_cast<UINT>(m_nId), JX_BN_CLICKED, 0);
        return 0;
    }
    void OnLongPress() override { Log("longpress"); }
    void StopScroll() override
    {
        // An entry is written only if a scroll was under way. The flag is cleared before the base
        // call, so stopping a control at rest leaves no entry.
        if (m_bScrolling)
            Log("stop scroll");
        m_bScrolling = 0;
        UiWin::StopScroll();
    }
    BOOL IsScrollContainer() override { return m_bContainer; }
    void OnSetFocus(UiWin*) override { Log("focus"); }
    void OnKillFocus(UiWin*) override { Log("kill focus"); }
    void OnPostedCall(LPARAM lValue) override { Log("posted " + std::to_string(lValue)); }

    void MakeContainer() { m_bContainer = TRUE; }
    void MakeDragCapable() { m_bHDragCapable = 1; }
    void MakeButton() { m_bClicks = true; }
    // Stores the colour without asking for a repaint; it shows at the next paint.
    void SetFill(COLORREF cr) { m_crFill = cr; }
    void SetContentHeight(int nHeight) { m_nContentHeight = nHeight; }
    // Zero or a negative height means none was set, and the control's own height is reported. A
    // control 100 high answers 100 by default and 250 after SetContentHeight(250).
    int GetContentHeight() override { return m_nContentHeight > 0 ? m_nContentHeight : m_nHeight; }
    int GetScrollPosY() override { return m_nTopPos; }

private:
    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    // Tests compare whole entries, so the format matters: a control named "a" pressed at 12,34
    // logs "a down 12,34".
    void Log(const std::string& strWhat) { m_pLog->Add(m_strName + " " + strWhat); }

    CEventLog* m_pLog;
    std::string m_strName;
    COLORREF m_crFill;
    BOOL m_bContainer = FALSE;
    bool m_bClicks = false;
    int m_nContentHeight = 0;
};

class CLogManagerWnd : public CJxManagerWnd
{
public:
    explicit CLogManagerWnd(CEventLog* pLog, bool bLogScroll = false) : m_pLog(pLog), m_bLogScroll(bLogScroll) {}
    const WCHAR* GetClassName() override { return u"ControlsTestWnd"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Logged before the base class handles the message, so the entry precedes whatever that
        // handling logs. The message then goes on unchanged.
        LogFrameworkMessage(msg, wParam, lParam);
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }

private:
    void LogFrameworkMessage(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // The split into two words is used by the command and notify entries only; the scroll and
        // drag entries print wParam whole.
        UINT nId = LOWORD(wParam);
        UINT nCode = HIWORD(wParam);
        switch (msg) {
        case JX_WM_COMMAND:
            m_pLog->Add("command " + std::to_string(nId) + " " + std::to_string(nCode));
            break;
        case JX_WM_MOUSE_NOTIFY:
            m_pLog->Add("notify " + std::to_string(nId) + " " + std::to_string(nCode));
            break;
        case JX_WM_SCROLL_STARTED:
            if (m_bLogScroll)
                m_pLog->Add("scroll started " + std::to_string(wParam));
            break;
        case JX_WM_SCROLL_STOPPED:
            if (m_bLogScroll)
                m_pLog->Add("scroll stopped " + std::to_string(wParam));
            break;
        case JX_WM_HDRAG_START:
            // These macros sign-extend each 16-bit half, so a position left of or above the origin
            // stays negative: a low word of 0xFFFB reads as -5.
            m_pLog->Add("hdrag " + std::to_string(wParam) + " " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                        std::to_string(GET_Y_LPARAM(lParam)));
            break;
        default:
            break;
        }
    }

    CEventLog* m_pLog;
    bool m_bLogScroll;
};

class CControlsApp : public CJxApp
{
public:
    // Calling an empty std::function would throw, so with no callback set the start simply
    // succeeds.
    BOOL InitInstance() override { return m_onInit ? m_onInit() : TRUE; }
    // Has to be set before InitInstance runs. Its return value becomes the result of the start.
    std::function<BOOL()> m_onInit;
};
