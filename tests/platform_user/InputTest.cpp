// Keys, characters and the input method to the focus window; placement messages; broadcasts and
// notifications; bad handles and filters.
#include <gtest/gtest.h>

#include <thread>

#include "UserTestSupport.h"
#include "imm.h"
#include "jxplat/input.h"
#include "windows.h"

using namespace jxtest;

namespace {

class UserInput : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (HWND hWnd : m_windows)
            if (IsWindow(hWnd))
                DestroyWindow(hWnd);
        PumpPending();
    }
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr)
    {
        HWND hWnd = CreateRecordingWindow(style, x, y, w, h, parent);
        m_windows.push_back(hWnd);
        return hWnd;
    }
    std::vector<HWND> m_windows;
};

TEST_F(UserInput, KeysGoToTheFocusWindowWithTheHandsetsKeyData)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top);
    SetFocus(edit);
    PumpPending();
    ClearReceived(top);
    ClearReceived(edit);
    jxplat::InjectKey(VK_CONTROL, true);
    jxplat::InjectKey('V', true);
    jxplat::InjectKey('V', true); // held: a repeat
    jxplat::InjectKey('V', false);
    jxplat::InjectKey(VK_CONTROL, false);
    PumpPending();
    std::vector<CRecordedMessage> keys;
    for (const CRecordedMessage& m : Received(edit))
        if (m.uMsg == WM_KEYDOWN || m.uMsg == WM_KEYUP)
            keys.push_back(m);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[1].wParam, WPARAM('V'));
    EXPECT_EQ(keys[1].lParam, 1) << "a first press carries key data 1";
    EXPECT_EQ(keys[2].lParam, 0x40000001) << "a repeat says the key was down";
    EXPECT_EQ(keys[3].uMsg, UINT(WM_KEYUP));
    EXPECT_TRUE(ReceivedIds(top, {WM_KEYDOWN}).empty());
    EXPECT_TRUE(ReceivedIds(edit, {WM_CHAR}).empty()) << "Ctrl+V makes no character of its own";
    jxplat::InjectChar(u'\u6c49');
    PumpPending();
    auto chars = Received(edit);
    EXPECT_EQ(chars.back().uMsg, UINT(WM_CHAR));
    EXPECT_EQ(chars.back().wParam, WPARAM(u'\u6c49'));
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0) << "a released Ctrl reads 0, whatever was pressed before";
    jxplat::InjectKey(VK_CAPITAL, true);
    jxplat::InjectKey(VK_CAPITAL, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1) << "the lock keys keep their toggle";
    jxplat::InjectKey(VK_CAPITAL, true);
    jxplat::InjectKey(VK_CAPITAL, false);
    PumpPending();
}

TEST_F(UserInput, InputMethodCompositionAndResultReachTheFocusWindow)
{
    HWND hWnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetFocus(hWnd);
    PumpPending();
    ClearReceived(hWnd);
    jxplat::InjectImeComposition(u"ni", false);
    PumpPending();
    HIMC himc = ImmGetContext(hWnd);
    ASSERT_NE(himc, nullptr);
    WCHAR buf[8] = {};
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), LONG(2 * sizeof(WCHAR)));
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, buf, sizeof buf), LONG(2 * sizeof(WCHAR)));
    EXPECT_EQ(std::u16string(buf), u"ni");
    jxplat::InjectImeComposition(u"\u4f60", true);
    PumpPending();
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), 0);
    WCHAR small[1];
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, small, 1), 0) << "never past the buffer";
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, buf, sizeof buf), LONG(sizeof(WCHAR)));
    ImmReleaseContext(hWnd, himc);
    EXPECT_EQ(ReceivedIds(hWnd, {WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}),
              (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION,
                                 WM_IME_ENDCOMPOSITION}));
    std::vector<LPARAM> flags;
    for (auto& m : Received(hWnd))
        if (m.uMsg == WM_IME_COMPOSITION)
            flags.push_back(m.lParam);
    EXPECT_EQ(flags, (std::vector<LPARAM>{GCS_COMPSTR | GCS_COMPATTR, GCS_RESULTSTR}));
}

TEST_F(UserInput, SetWindowPosSendsMoveAndSizeOnlyForWhatChanged)
{
    HWND hWnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    PumpPending();
    ClearReceived(hWnd);
    SetWindowPos(hWnd, nullptr, 0, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(ReceivedIds(hWnd, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE}));
    ClearReceived(hWnd);
    MoveWindow(hWnd, 0, 50, 80, 90, TRUE);
    auto got = Received(hWnd);
    ASSERT_EQ(ReceivedIds(hWnd, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_SIZE}));
    for (auto& m : got)
        if (m.uMsg == WM_SIZE) {
            EXPECT_EQ(LOWORD(m.lParam), 80);
            EXPECT_EQ(HIWORD(m.lParam), 90);
        }
    RECT rc;
    GetWindowRect(hWnd, &rc);
    EXPECT_EQ(rc.top, 50);
    EXPECT_EQ(rc.bottom, 140);
}

TEST_F(UserInput, BroadcastReachesEveryTopLevelWindowOfTheProcess)
{
    HWND a = Make(WS_POPUP, 0, 0, 10, 10);
    HWND b = Make(WS_POPUP, 0, 0, 10, 10);
    HWND child = Make(WS_CHILD, 0, 0, 5, 5, a);
    UINT msg = RegisterWindowMessageW(u"JxTestBroadcast");
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, msg, 1, 2));
    PumpPending();
    EXPECT_EQ(ReceivedIds(a, {msg}).size(), 1u);
    EXPECT_EQ(ReceivedIds(b, {msg}).size(), 1u);
    EXPECT_TRUE(ReceivedIds(child, {msg}).empty());
}

TEST_F(UserInput, SendNotifyMessageToAnotherThreadReturnsAtOnce)
{
    HWND hWnd = Make(WS_POPUP, 0, 0, 10, 10);
    std::atomic<bool> sent{false};
    std::thread([&] { sent = SendNotifyMessageW(hWnd, WM_USER + 4, 0, 0) != FALSE; }).join();
    EXPECT_TRUE(sent.load());
    EXPECT_TRUE(ReceivedIds(hWnd, {WM_USER + 4}).empty()) << "not yet: this thread has not looked";
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(ReceivedIds(hWnd, {WM_USER + 4}).size(), 1u) << "served when the thread reads its queue";
}

TEST_F(UserInput, WaitMessageReturnsForSomethingNew)
{
    HWND hWnd = Make(WS_POPUP, 0, 0, 10, 10);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageW(hWnd, WM_USER + 8, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    poster.join();
    EXPECT_TRUE(PeekMessageW(&msg, hWnd, WM_USER + 8, WM_USER + 8, PM_REMOVE));
}

TEST_F(UserInput, BadHandlesAndFiltersFailCleanly)
{
    HWND bogus = reinterpret_cast<HWND>(0x7FFF0F0F);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, bogus, 0, 0), -1);
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(SendMessageW(nullptr, WM_USER, 0, 0), 0);
    EXPECT_EQ(SetTimer(bogus, 1, 10, nullptr), 0u);
    EXPECT_FALSE(DestroyWindow(bogus));
    EXPECT_EQ(SetFocus(bogus), nullptr);
    EXPECT_EQ(SetCapture(bogus), nullptr);
    EXPECT_EQ(GetDC(bogus), nullptr);
    EXPECT_EQ(GetWindow(bogus, GW_CHILD), nullptr);
    EXPECT_FALSE(CreateCaret(bogus, nullptr, 2, 2));
    EXPECT_EQ(ImmGetContext(bogus), nullptr);
    WCHAR text[4] = {u'x', 0};
    EXPECT_EQ(GetWindowTextW(bogus, text, 4), 0);
    EXPECT_EQ(text[0], 0);
    HWND hWnd = Make(WS_POPUP, 0, 0, 10, 10);
    std::atomic<BOOL> destroyed{TRUE};
    std::thread([&] { destroyed = DestroyWindow(hWnd); }).join();
    EXPECT_FALSE(destroyed.load()) << "only the owning thread destroys a window";
    EXPECT_TRUE(IsWindow(hWnd));
}

} // namespace
