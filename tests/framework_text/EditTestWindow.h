// One window with one edit box, run by the harness on the program thread. The test thread runs code
// on the window's thread through RunOnWindow, and reads the edit notifications the window was posted.
#pragma once

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jxtest/harness.h"
#include "edit/UiEdit.h"
#include "window/JxApp.h"
#include "window/JxManagerWnd.h"
#include "window/JxMessages.h"

constexpr UINT WM_TEST_RUN = WM_APP + 1;
constexpr int ID_EDIT = 7;

// "insert a", "insert 13", "ime", "delete", "nothing", "focus 1"
inline std::string DescribeEditNotify(LPARAM lParam)
{
    UINT nCode = LOWORD(static_cast<DWORD>(lParam));
    UINT nArg = HIWORD(static_cast<DWORD>(lParam));
    switch (nCode) {
    case JX_MN_EDIT_INSERT:
        return nArg >= 0x20 && nArg < 0x7F ? "insert " + std::string(1, static_cast<char>(nArg))
                                           : "insert " + std::to_string(nArg);
    case JX_MN_EDIT_IME:
        return "ime";
    case JX_MN_EDIT_DELETE:
        return "delete";
    case JX_MN_EDIT_NOTHING:
        return "nothing";
    case JX_MN_EDIT_FOCUS:
        return "focus " + std::to_string(nArg);
    default:
        return "code " + std::to_string(nCode);
    }
}

class CEditTestWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"EditTestWnd"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_TEST_RUN) {
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            return 0;
        }
        if (msg == JX_WM_EDIT_NOTIFY && wParam == ID_EDIT) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_vecNotes.push_back(DescribeEditNotify(lParam));
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }

    std::vector<std::string> TakeNotes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> vec;
        vec.swap(m_vecNotes);
        return vec;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_vecNotes;
};

class CEditTestApp : public CJxApp
{
public:
    BOOL InitInstance() override { return m_onInit ? m_onInit() : TRUE; }
    std::function<BOOL()> m_onInit;
};

// The window (480 x 720 at the origin, white) with the edit box at (20, 100), 440 x 60.
class CEditHarness
{
public:
    static constexpr RECT kEditRect{20, 100, 460, 160};

    CEditHarness()
    {
        m_harness.UseManualClock();
        jxtest::CHarness::InstallDeviceTemplate();
        bool bStarted = m_harness.Start([this] {
            CEditTestApp app;
            CEditTestWnd wnd;
            UiEdit edit;
            app.m_onInit = [&] {
                if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                    return FALSE;
                edit.SetId(ID_EDIT);
                edit.SetPos(kEditRect.left, kEditRect.top, kEditRect.right - kEditRect.left,
                            kEditRect.bottom - kEditRect.top, 0);
                wnd.AddControl(&edit);
                wnd.Show(TRUE, TRUE);
                m_pWnd = &wnd;
                m_pEdit = &edit;
                return TRUE;
            };
            int nResult = WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
            m_pWnd = nullptr;
            m_pEdit = nullptr;
            return nResult;
        });
        EXPECT_TRUE(bStarted);
        EXPECT_TRUE(m_harness.WaitIdle());
    }
    ~CEditHarness() { EXPECT_TRUE(m_harness.Stop()); }

    // Runs fn on the window's thread and waits for quiet.
    void RunOnWindow(std::function<void(UiEdit&)> fn)
    {
        std::function<void()> call = [&] { fn(*m_pEdit); };
        SendMessageW(m_pWnd->GetHwnd(), WM_TEST_RUN, 0, reinterpret_cast<LPARAM>(&call));
        m_harness.WaitIdle();
    }
    void Focus()
    {
        RunOnWindow([](UiEdit& edit) { edit.SetFocus(TRUE); });
        m_harness.AdvanceClock(300); // the caret comes after its delay
    }
    std::vector<std::string> TakeNotes() { return m_pWnd->TakeNotes(); }

    jxtest::CHarness& Harness() { return m_harness; }

private:
    jxtest::CHarness m_harness;
    CEditTestWnd* m_pWnd = nullptr;
    UiEdit* m_pEdit = nullptr;
};

// The clipboard's unicode text as the test thread sets it; nullptr empties it.
inline void SetClipboardText(const char16_t* pszText)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    if (pszText != nullptr) {
        size_t nBytes = (std::char_traits<char16_t>::length(pszText) + 1) * sizeof(char16_t);
        HLOCAL hMem = LocalAlloc(LMEM_MOVEABLE, nBytes);
        std::memcpy(LocalLock(hMem), pszText, nBytes);
        LocalUnlock(hMem);
        SetClipboardData(CF_UNICODETEXT, hMem);
    }
    CloseClipboard();
}

inline std::u16string ClipboardText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr))
        return u"<not open>";
    if (HANDLE hData = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const char16_t*>(LocalLock(hData));
        LocalUnlock(hData);
    }
    CloseClipboard();
    return text;
}
