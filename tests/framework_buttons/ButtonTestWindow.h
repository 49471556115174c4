// One test window with every basic control: three buttons, a segment bar, a scroll container with two
// list-row buttons, a select box and a toolbar. The window logs the button states it is sent and the
// commands and scroll messages it receives.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "EventLog.h"
#include "window/JxApp.h"
#include "window/JxManagerWnd.h"
#include "window/JxMessages.h"
#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiSegmentBar.h"
#include "controls/UiSelectBox.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"

// Each message goes to the log first and then on to the base class, so the log records what
// reached the window without replacing its normal handling.
class CButtonsWnd : public CJxManagerWnd
{
public:
    explicit CButtonsWnd(CEventLog* pLog) : m_pLog(pLog) {}
    const WCHAR* GetClassName() override { return u"ButtonsTestWnd"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // lParam carries the button itself, and its state is read while the message is being
        // handled, so the log shows the state at that moment.
        if (msg == JX_WM_BUTTON_STATE)
            m_pLog->Add("state " + std::to_string(wParam) + " " +
                        std::to_string(reinterpret_cast<UiButton*>(lParam)->GetState()));
        else if (msg == JX_WM_COMMAND)
            m_pLog->Add("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)) +
                        " " + std::to_string(lParam));
        else if (msg == JX_WM_SCROLL_STARTED)
            m_pLog->Add("scroll started " + std::to_string(wParam));
        else if (msg == JX_WM_SCROLL_STOPPED)
            m_pLog->Add("scroll stopped " + std::to_string(wParam));
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }

private:
    // Not owned. OnMessage uses it without a null check, so the log must outlive the window.
    CEventLog* m_pLog;
};

enum
{
    ID_PLAIN = 10,
    ID_TOGGLE = 11,
    ID_INACTIVE = 12,
    ID_SCROLL = 20,
    ID_ROW1 = 21,
    ID_ROW2 = 22,
    ID_TOOLBAR = 30,
    ID_SEGMENT = 40,
    ID_SELECT = 50,
};

struct CButtonsTree
{
    // Only sets up the controls; nothing is attached to the window until Create, so a test can
    // still change texts, images or parts in between.
    explicit CButtonsTree(CEventLog* pLog) : wnd(pLog)
    {
        plain.SetPos(20, 20, 130, 60, 0);
        plain.SetId(ID_PLAIN);
        plain.SetText(u"确定");
        toggle.SetPos(170, 20, 130, 60, 0);
        toggle.SetId(ID_TOGGLE);
        toggle.SetType(11);
        toggle.SetToggle(TRUE);
        toggle.SetText(u"开关");
        inactive.SetPos(320, 20, 130, 60, 0);
        inactive.SetId(ID_INACTIVE);
        inactive.SetInactive(TRUE);
        inactive.SetText(u"停用");
        segment.SetPos(0, 100, 480, 60, 0);
        segment.SetId(ID_SEGMENT);
        segment.SetItemText(0, u"好友");
        segment.SetItemText(1, u"群");
        segment.SetItemText(2, u"会话");
        // The rows end at 200 inside the container, which is 400 in the window, so the stretch
        // from there to 600 is free for a test to lay further controls over.
        scroll.SetPos(0, 200, 480, 400, 0);
        scroll.SetId(ID_SCROLL);
        row1.SetPos(0, 20, 480, 80, 0);
        row1.SetId(ID_ROW1);
        row1.SetText(u"声音提示");
        row1.SetRightText(u"开");
        row2.SetPos(0, 120, 480, 80, 0);
        row2.SetId(ID_ROW2);
        row2.SetText(u"接入点");
        row2.SetSubText(u"CMNET");
        select.SetPos(0, 610, 480, 40, 0);
        select.SetId(ID_SELECT);
        select.ShowButton(TRUE);
        toolbar.SetPos(0, 650, 480, 70, 0);
        toolbar.SetId(ID_TOOLBAR);
        toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
        toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"菜单");
        // Counts through the icon parts, so their constants must stay consecutive. The images
        // start out null and a test may set its own before Create.
        for (int nPart = TOOLBAR_PART_ICON1; nPart <= TOOLBAR_PART_ICON3; ++nPart)
            toolbar.SetIconButton(nPart, TRUE, TRUE, nullptr, nullptr, nullptr);
        toolbar.SetIconMode(TOOLBAR_ICON_MODE_RADIO);
    }

    // On failure no control has been attached. The window and the container get plain pointers to
    // members of this struct, so the struct must live as long as the window is in use.
    BOOL Create()
    {
        if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
            return FALSE;
        for (UiWin* pControl :
             std::initializer_list<UiWin*>{&plain, &toggle, &inactive, &segment, &scroll, &select, &toolbar})
            wnd.AddControl(pControl);
        // Row positions are relative to the container: row1 at y = 20 lies at 220 in the window.
        scroll.AddChild(&row1);
        scroll.AddChild(&row2);
        wnd.Show(TRUE, TRUE);
        return TRUE;
    }

    // Declared first so that it is destroyed last, after the controls attached to it.
    CButtonsWnd wnd;
    UiButton plain;
    UiButton toggle;
    UiButton inactive;
    UiSegmentBar segment;
    UiScrollWin scroll;
    UiItemButton row1;
    UiItemButton row2;
    UiSelectBox select;
    UiToolbar toolbar;
};

class CButtonsApp : public CJxApp
{
public:
    // An empty callback counts as success; otherwise the result of the callback decides whether
    // start-up goes on.
    BOOL InitInstance() override { return m_onInit ? m_onInit() : TRUE; }
    std::function<BOOL()> m_onInit;
};
