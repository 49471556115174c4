// One window with one rich edit control, run by the harness on the program thread. The test thread
// runs code on the window's thread through RunOnWindow and reads the host messages the control sent
// or posted, in order.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "controls/UiScrollWin.h"
#include "jxtest/harness.h"
#include "richedit/UiRichEdit.h"
#include "window/JxApp.h"
#include "window/JxManagerWnd.h"
#include "window/JxMessages.h"

constexpr UINT WM_TEST_RUN = WM_APP + 1;
constexpr int ID_RICHEDIT = 9;

// "height 65", "tap 30", "insert 1", "delete 3", "ime char 1", "ime compose 3", "ime clear 3",
// "focus", "down 12", "up 12", "link 4 www.a.cn"
inline std::string DescribeNotify(LPARAM lParam)
{
    UINT nCode = LOWORD(static_cast<DWORD>(lParam));
    std::string strCount = std::to_string(HIWORD(static_cast<DWORD>(lParam)));
    switch (nCode) {
    case JX_MN_EDIT_INSERT:
        return "insert " + strCount;
    case JX_MN_EDIT_DELETE:
        return "delete " + strCount;
    case JX_MN_EDIT_FOCUS:
        return "focus";
    case JX_MN_EDIT_IME_CHAR:
        return "ime char " + strCount;
    case JX_MN_EDIT_IME_COMPOSE:
        return "ime compose " + strCount;
    case JX_MN_EDIT_IME_CLEAR:
        return "ime clear " + strCount;
    default:
        return "code " + std::to_string(nCode);
    }
}

inline std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t ch : s)
        out.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    return out;
}

class CRichEditTestWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"RichEditTestWnd"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_TEST_RUN) {
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            return 0;
        }
        std::string strNote;
        switch (msg) {
        case JX_WM_RICHEDIT_NOTIFY:
            if (wParam == ID_RICHEDIT)
                strNote = DescribeNotify(lParam);
            break;
        case JX_WM_RICHEDIT_HEIGHT:
            // The value depends on the fonts: kept apart, the sequence only says "height".
            if (lParam == ID_RICHEDIT) {
                strNote = "height";
                m_nLastHeight = static_cast<int>(wParam);
            }
            break;
        case JX_WM_RICHEDIT_TAP:
            if (wParam == ID_RICHEDIT)
                strNote = "tap " + std::to_string(lParam);
            break;
        case JX_WM_RICHEDIT_SCROLL_DOWN:
            strNote = "down " + std::to_string(wParam);
            break;
        case JX_WM_RICHEDIT_SCROLL_UP:
            strNote = "up " + std::to_string(wParam);
            break;
        case JX_WM_RICHEDIT_LINK: {
            // The receiver owns the copy.
            auto* pLink = reinterpret_cast<CWideString*>(lParam);
            strNote = "link " + std::to_string(HIWORD(static_cast<DWORD>(wParam))) + " " +
                      Narrow(pLink->GetBuffer() != nullptr ? pLink->GetBuffer() : u"");
            delete pLink;
            break;
        }
        default:
            break;
        }
        if (!strNote.empty() && m_bRecording) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_vecNotes.push_back(strNote);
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

    bool m_bRecording = true;
    std::atomic<int> m_nLastHeight{-1};

private:
    std::mutex m_lock;
    std::vector<std::string> m_vecNotes;
};

class CRichEditTestApp : public CJxApp
{
public:
    BOOL InitInstance() override { return m_onInit ? m_onInit() : TRUE; }
    std::function<BOOL()> m_onInit;
};

// Where the control lives: on the window itself, or inside a scroll container (at 0, 100, 480 x 200,
// its id ID_CONTAINER) at the same place on the screen.
enum class RichEditHost
{
    Window,
    ScrollContainer,
};

constexpr int ID_CONTAINER = 8;

// The window (480 x 720 at the origin, white) with the control at (20, 100), 440 x 300.
class CRichEditHarness
{
public:
    static constexpr RECT kRect{20, 100, 460, 400};
    static constexpr RECT kContainerRect{0, 100, 480, 300};

    explicit CRichEditHarness(std::function<void(UiRichEdit&)> setup = nullptr,
                              RichEditHost host = RichEditHost::Window)
    {
        m_harness.UseManualClock();
        jxtest::CHarness::InstallDeviceTemplate();
        bool bStarted = m_harness.Start([this, setup, host] {
            CRichEditTestApp app;
            CRichEditTestWnd wnd;
            UiScrollWin container;
            UiRichEdit edit;
            app.m_onInit = [&] {
                if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                    return FALSE;
                edit.SetId(ID_RICHEDIT);
                int nTop = kRect.top;
                if (host == RichEditHost::ScrollContainer) {
                    container.SetId(ID_CONTAINER);
                    container.SetPos(kContainerRect.left, kContainerRect.top,
                                     kContainerRect.right - kContainerRect.left,
                                     kContainerRect.bottom - kContainerRect.top, 0);
                    nTop -= kContainerRect.top;
                }
                edit.SetPos(kRect.left, nTop, kRect.right - kRect.left, kRect.bottom - kRect.top, 0);
                if (setup)
                    setup(edit);
                if (host == RichEditHost::ScrollContainer) {
                    container.AddChild(&edit);
                    wnd.AddControl(&container);
                    m_pContainer = &container;
                } else {
                    wnd.AddControl(&edit);
                }
                wnd.Show(TRUE, TRUE);
                m_pWnd = &wnd;
                m_pEdit = &edit;
                return TRUE;
            };
            int nResult = WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
            m_pWnd = nullptr;
            m_pEdit = nullptr;
            m_pContainer = nullptr;
            return nResult;
        });
        EXPECT_TRUE(bStarted);
        EXPECT_TRUE(m_harness.WaitIdle());
    }
    ~CRichEditHarness() { EXPECT_TRUE(m_harness.Stop()); }

    void RunOnWindow(std::function<void(UiRichEdit&)> fn)
    {
        std::function<void()> call = [&] { fn(*m_pEdit); };
        SendMessageW(m_pWnd->GetHwnd(), WM_TEST_RUN, 0, reinterpret_cast<LPARAM>(&call));
        m_harness.WaitIdle();
    }
    // The scroll container's part of a test, on the window's thread.
    void RunOnContainer(std::function<void(UiScrollWin&)> fn)
    {
        std::function<void()> call = [&] { fn(*m_pContainer); };
        SendMessageW(m_pWnd->GetHwnd(), WM_TEST_RUN, 0, reinterpret_cast<LPARAM>(&call));
        m_harness.WaitIdle();
    }
    void Focus()
    {
        RunOnWindow([](UiRichEdit& edit) { edit.SetFocus(TRUE); });
        m_harness.AdvanceClock(50);
    }
    std::vector<std::string> TakeNotes() { return m_pWnd->TakeNotes(); }
    int LastHeight() const { return m_pWnd->m_nLastHeight.load(); }
    jxtest::CHarness& Harness() { return m_harness; }

private:
    jxtest::CHarness m_harness;
    CRichEditTestWnd* m_pWnd = nullptr;
    UiRichEdit* m_pEdit = nullptr;
    UiScrollWin* m_pContainer = nullptr;
};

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
