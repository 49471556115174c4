// The input method scripted from the harness reaches the focused control of a manager window, each
// message with its own string even when the method is faster than the window; so does the panel's
// registered message.
#include <gtest/gtest.h>

#include <imm.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jxplat/input.h"
#include "jxplat/sip.h"
#include "jxtest/harness.h"
#include "window/JxApp.h"
#include "window/JxManagerWnd.h"

namespace {

using jxtest::CHarness;

// Keeps what each input-method message brought: "S", "M:text", "R:text", "E".
class CImeLogControl : public UiWin
{
public:
    void OnImeStartComposition() override { Add(u"S"); }
    void OnImeEndComposition() override { Add(u"E"); }
    void OnImeComposition(LPARAM lParam) override
    {
        DWORD dwIndex = (lParam & GCS_RESULTSTR) != 0 ? GCS_RESULTSTR : GCS_COMPSTR;
        HWND hWnd = GetHostWnd();
        HIMC hImc = ImmGetContext(hWnd);
        WCHAR szText[64] = {};
        LONG cb = ImmGetCompositionStringW(hImc, dwIndex, szText, sizeof(szText) - sizeof(WCHAR));
        ImmReleaseContext(hWnd, hImc);
        std::u16string strText(szText, cb > 0 ? static_cast<size_t>(cb) / sizeof(WCHAR) : 0);
        Add((dwIndex == GCS_RESULTSTR ? u"R:" : u"M:") + strText);
    }
    void OnInputPanelMessage(WPARAM wParam, LPARAM lParam) override
    {
        Add(u"P:" + std::u16string(1, static_cast<char16_t>(u'0' + wParam)) +
            std::u16string(1, static_cast<char16_t>(u'0' + lParam)));
    }
    std::vector<std::u16string> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::u16string> v;
        v.swap(m_log);
        return v;
    }

private:
    void Add(const std::u16string& s)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_log.push_back(s);
    }
    std::mutex m_lock;
    std::vector<std::u16string> m_log;
};

class CImeWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"ImeTestWnd"; }
};

class CImeApp : public CJxApp
{
public:
    BOOL InitInstance() override { return m_onInit(); }
    std::function<BOOL()> m_onInit;
};

TEST(ImeRoute, CompositionAndResultReachTheFocusedControl)
{
    CHarness harness;
    harness.UseManualClock();
    CImeWnd wnd;
    CImeLogControl control;
    ASSERT_TRUE(harness.Start([&] {
        CImeApp app;
        app.m_onInit = [&] {
            if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                return FALSE;
            control.SetPos(0, 100, 480, 80, 0);
            control.SetFocusOnTap(TRUE);
            wnd.AddControl(&control);
            wnd.Show(TRUE, TRUE);
            control.SetFocus(TRUE);
            return TRUE;
        };
        return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
    }));
    ASSERT_TRUE(harness.WaitIdle());
    harness.Compose(u"ni");
    harness.Compose(u"\u4f60");
    harness.ComposeResult(u"\u4f60\u597d");
    harness.Compose(u"x");
    harness.CancelComposition();
    EXPECT_EQ(control.Take(), (std::vector<std::u16string>{u"S", u"M:ni", u"M:\u4f60", u"R:\u4f60\u597d",
                                                           u"E", u"S", u"M:x", u"M:", u"E"}));
    // Two results before the window reads either: each keeps its own text.
    jxplat::InjectImeComposition(u"\u4eca\u5929", true);
    jxplat::InjectImeComposition(u"\u5f88\u597d", true);
    ASSERT_TRUE(harness.WaitIdle());
    EXPECT_EQ(control.Take(),
              (std::vector<std::u16string>{u"S", u"R:\u4eca\u5929", u"E", u"S", u"R:\u5f88\u597d", u"E"}));
    // A key of the panel asks the program for something: the focused control hears it.
    ASSERT_TRUE(jxplat::PostSipCommand(2, 1));
    ASSERT_TRUE(harness.WaitIdle());
    EXPECT_EQ(control.Take(), (std::vector<std::u16string>{u"P:21"}));
    EXPECT_TRUE(harness.Stop());
    wnd.RemoveControl(&control);
}

} // namespace
