// A program of one window (480 x 720 at the origin, white) holding what a test puts on it, run by the
// harness on its program thread with the manual clock. The test thread runs code on the window's thread
// and takes, in order, the notes the window made of the messages it was sent or posted.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EventLog.h"
#include "SetupApp.h"
#include "jxtest/harness.h"
#include "window/JxManagerWnd.h"

class CControlTestWnd : public CJxManagerWnd
{
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        std::string strNote = NoteFor(msg, wParam, lParam);
        if (!strNote.empty())
            m_notes.Add(strNote);
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }

    // The note a message makes, empty for none (window thread).
    virtual std::string NoteFor(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

    std::vector<std::string> TakeNotes() { return m_notes.Take(); }

private:
    CEventLog m_notes;
};

// TWnd is a CControlTestWnd; TContent what lives on it, made and destroyed on the window's thread.
template <class TWnd, class TContent> class CControlProgram
{
public:
    // place puts the content on the window, on the window's thread, before the window shows.
    explicit CControlProgram(std::function<void(TWnd&, TContent&)> place)
    {
        m_harness.UseManualClock();
        jxtest::CHarness::InstallDeviceTemplate();
        bool bStarted = m_harness.Start([this, place] {
            CSetupApp app;
            TWnd wnd;
            TContent content;
            app.m_onInit = [&] {
                if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                    return FALSE;
                place(wnd, content);
                wnd.Show(TRUE, TRUE);
                m_pWnd = &wnd;
                m_pContent = &content;
                return TRUE;
            };
            int nResult = WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
            m_pWnd = nullptr;
            m_pContent = nullptr;
            return nResult;
        });
        EXPECT_TRUE(bStarted);
        EXPECT_TRUE(m_harness.WaitIdle());
    }
    ~CControlProgram() { EXPECT_TRUE(m_harness.Stop()); }
    CControlProgram(const CControlProgram&) = delete;
    CControlProgram& operator=(const CControlProgram&) = delete;

    // Runs fn on the window's thread and waits for quiet.
    void RunOnWindow(std::function<void(TContent&)> fn)
    {
        std::function<void()> call = [&] { fn(*m_pContent); };
        jxtest::CHarness::RunOnWindow(m_pWnd->GetHwnd(), call);
        m_harness.WaitIdle();
    }
    std::vector<std::string> TakeNotes() { return m_pWnd->TakeNotes(); }
    TWnd& Window() { return *m_pWnd; }
    jxtest::CHarness& Harness() { return m_harness; }

private:
    jxtest::CHarness m_harness;
    TWnd* m_pWnd = nullptr;
    TContent* m_pContent = nullptr;
};
