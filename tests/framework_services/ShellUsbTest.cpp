// The shell's two queues through the shell stand-in, and the USB function driver's stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "window/JxApp.h"
#include "window/JxManagerWnd.h"
#include "services/PlatformApi.h"
#include "controls/UiStatic.h"
#include "jxtest/harness.h"
#include "jxtest/privatedevice.h"
#include "services/ShellNotify.h"
#include "devmgr.h"
#include "jxplat/shell.h"
#include "jxplat/usbfn.h"
#include "msgqueue.h"

// Compared in tests by their fields (found by argument lookup from the standard algorithms).
namespace jxplat {

bool operator==(const ShellNotifyRecord& a, const ShellNotifyRecord& b)
{
    return a.dwType == b.dwType && a.dwWindow == b.dwWindow && a.dwValue == b.dwValue;
}

bool operator==(const ShellEventRecord& a, const ShellEventRecord& b)
{
    return a.dwEvent == b.dwEvent && a.dwWindow == b.dwWindow;
}

} // namespace jxplat

namespace {

// The tests read the device's shell queues: each copy of this program is a device of its own.
const ::testing::Environment* const g_pDevice =
    ::testing::AddGlobalTestEnvironment(new jxtest::CPrivateDevice);

using jxplat::ShellEventRecord;
using jxplat::ShellNotifyRecord;

// A handle above 16 bits, as the platform hands them out, that still fits the records' 32 bits.
const HWND kWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x00123456));

// The queues outlive each test (they are machine-wide); each test starts with them read empty.
class ShellQueues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(jxplat::StartShellStandIn());
        // Drain whatever an earlier test left, then stop the reader so the queues can fill.
        ShellNotifySet(kWindow, 0);
        AppsAskShellEvent11();
        ASSERT_TRUE(jxplat::WaitShellRecords(1, 1, jxtest::kPatienceMs));
        jxplat::StopShellStandIn();
        jxplat::TakeShellNotifyRecords();
        jxplat::TakeShellEventRecords();
    }
    void TearDown() override { jxplat::StopShellStandIn(); }
};

// With the reader stopped, exactly SHELL_QUEUE_MAX_MESSAGES writes fit. The next one must fail
// with ERROR_TIMEOUT instead of blocking the caller until the shell reads.
TEST_F(ShellQueues, FullNotifyQueueFailsAtOnceAndTheShellReadsEveryRecord)
{
    for (DWORD i = 0; i < jxplat::SHELL_QUEUE_MAX_MESSAGES; ++i)
        ASSERT_TRUE(ShellNotifySet(kWindow, SHELL_NOTIFY_FOCUSED_CONTROL)) << i;
    EXPECT_FALSE(ShellNotifyClear(kWindow, SHELL_NOTIFY_POPUP_CLOSED));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_FALSE(ShellNotifySet(nullptr, SHELL_NOTIFY_POPUP_SHOWN));

    ASSERT_TRUE(jxplat::StartShellStandIn());
    ASSERT_TRUE(jxplat::WaitShellRecords(jxplat::SHELL_QUEUE_MAX_MESSAGES, 0, jxtest::kPatienceMs));
    std::vector<ShellNotifyRecord> records = jxplat::TakeShellNotifyRecords();
    // The fields are type, window and value: type 1 is a set and 2 the focused control. The
    // refused clear must not turn up among them.
    EXPECT_EQ(records, std::vector<ShellNotifyRecord>(jxplat::SHELL_QUEUE_MAX_MESSAGES, {1, 0x123456, 2}));

    EXPECT_TRUE(ShellNotifySet(kWindow, SHELL_NOTIFY_POPUP_SHOWN));
    EXPECT_TRUE(ShellNotifyClear(kWindow, SHELL_NOTIFY_POPUP_CLOSED));
    ASSERT_TRUE(jxplat::WaitShellRecords(2, 0, jxtest::kPatienceMs));
    // A clear differs from a set by its type, 2 instead of 1. The values are 5 for a shown popup
    // and 1 for a closed one, and the order of the calls is kept.
    EXPECT_EQ(jxplat::TakeShellNotifyRecords(),
              (std::vector<ShellNotifyRecord>{{1, 0x123456, 5}, {2, 0x123456, 1}}));
}

// Fills the queue with both kinds of event in turn, so the comparison also proves the order. Even
// turns send event 10 with the window, odd turns event 11, whose window field is 0.
TEST_F(ShellQueues, EventsCarryTheWindowInThirtyTwoBitsAndAFullQueueFails)
{
    for (DWORD i = 0; i < jxplat::SHELL_QUEUE_MAX_MESSAGES; ++i)
        ASSERT_TRUE(i % 2 == 0 ? AppsAskShellEvent10(kWindow) : AppsAskShellEvent11()) << i;
    EXPECT_FALSE(AppsAskShellEvent11());
    EXPECT_FALSE(AppsAskShellEvent10(nullptr));
    EXPECT_FALSE(AppsAskShellWrite(nullptr));

    ASSERT_TRUE(jxplat::StartShellStandIn());
    ASSERT_TRUE(jxplat::WaitShellRecords(0, jxplat::SHELL_QUEUE_MAX_MESSAGES, jxtest::kPatienceMs));
    std::vector<ShellEventRecord> expected;
    for (DWORD i = 0; i < jxplat::SHELL_QUEUE_MAX_MESSAGES; ++i)
        expected.push_back(i % 2 == 0 ? ShellEventRecord{10, 0x123456} : ShellEventRecord{11, 0});
    EXPECT_EQ(jxplat::TakeShellEventRecords(), expected);
}

TEST_F(ShellQueues, ShellDropsMessagesOfAnotherSize)
{
    // Opens the shell's own queue by name for writing (the last field, read access, is FALSE),
    // with room for 16 messages of up to 12 bytes. That is the size of a notify record with its
    // three 32-bit fields. MSGQUEUE_ALLOW_BROKEN lets the write below succeed while no reader is
    // there.
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 16, 12, FALSE};
    HANDLE hWriter = CreateMsgQueue(jxplat::kShellNotifyQueueName, &options);
    ASSERT_NE(hWriter, nullptr);
    // Five bytes are too few for a record. The bytes begin like a set, so a reader that skipped
    // the size check would take them for one.
    BYTE shortRecord[5] = {1, 0, 0, 0, 9};
    ASSERT_TRUE(WriteMsgQueue(hWriter, shortRecord, sizeof(shortRecord), 0, 0));
    // The counter is not reset between tests, so only its growth is compared.
    size_t nDroppedBefore = jxplat::ShellDroppedRecords();
    ASSERT_TRUE(jxplat::StartShellStandIn());
    ASSERT_TRUE(ShellNotifySet(kWindow, 2));
    // The good record was queued behind the short one, so once it has arrived the short one has
    // been dealt with and the counter can be read.
    ASSERT_TRUE(jxplat::WaitShellRecords(1, 0, jxtest::kPatienceMs));
    EXPECT_EQ(jxplat::ShellDroppedRecords(), nDroppedBefore + 1);
    EXPECT_EQ(jxplat::TakeShellNotifyRecords(), (std::vector<ShellNotifyRecord>{{1, 0x123456, 2}}));
    CloseMsgQueue(hWriter);
}

class CFocusWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"ShellFocusTestWnd"; }
};

// InitInstance hands over to m_onInit, which must be set before WinMain runs: calling an empty
// std::function throws.
class CFocusApp : public CJxApp
{
public:
    BOOL InitInstance() override { return m_onInit(); }
    std::function<BOOL()> m_onInit;
};

// Runs a whole application on the harness's thread and taps its only control. The app, window and
// field are locals of the thread function, so they live until WinMain returns, and Stop must come
// before this test's own locals go. The tap at (50, 40) falls inside the field, which takes the
// focus because of SetFocusOnTap.
TEST_F(ShellQueues, ShellHearsOfTheControlAWindowFocuses)
{
    ASSERT_TRUE(jxplat::StartShellStandIn());
    std::atomic<DWORD> dwWindow{0};
    jxtest::CHarness harness;
    harness.UseManualClock();
    ASSERT_TRUE(harness.Start([&] {
        CFocusApp app;
        CFocusWnd wnd;
        UiStatic field;
        app.m_onInit = [&] {
            if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                return FALSE;
            field.SetPos(20, 20, 200, 60, 0);
            field.SetFocusOnTap(TRUE);
            wnd.AddControl(&field);
            wnd.Show(TRUE, TRUE);
            // Cut to 32 bits, the width in which the record carries the window. The variable is
            // atomic because this thread writes it and the test's thread reads it.
            dwWindow = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(wnd.GetHwnd()));
            return TRUE;
        };
        return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
    }));
    ASSERT_TRUE(harness.WaitIdle());
    harness.Tap(50, 40);
    ASSERT_TRUE(harness.WaitIdle());
    ASSERT_TRUE(jxplat::WaitShellRecords(1, 0, jxtest::kPatienceMs));
    EXPECT_EQ(jxplat::TakeShellNotifyRecords(), (std::vector<ShellNotifyRecord>{{1, dwWindow.load(), 2}}));
    EXPECT_TRUE(harness.Stop());
}

// Windows returns the same number for the same string, so equal numbers prove that the exact names
// were registered. Zero would mean that registering failed.
TEST(ShellMessages, AreRegisteredOnceUnderTheShellsNames)
{
    EXPECT_EQ(GetShellClickMKeyMessage(), RegisterWindowMessageW(u"ShellNotifyMsg/ClickMKey"));
    EXPECT_EQ(GetShellClickTaskbarMessage(), RegisterWindowMessageW(u"ShellNotifyMsg/ClickTaskbar"));
    EXPECT_EQ(GetShellEntryLockphoneMessage(), RegisterWindowMessageW(u"ShellNotifyMsg/EntryLockphone"));
    EXPECT_NE(GetShellClickMKeyMessage(), GetShellClickTaskbarMessage());
    EXPECT_NE(GetShellClickMKeyMessage(), 0u);
}

// A top-level window of the test thread that keeps the messages it is sent or posted.
class CListeningWindow
{
public:
    // The class stays registered after the first window is gone, so registering it again for a
    // later window fails harmlessly and CreateWindowExW still finds it. IsValid tells whether the
    // window was made.
    CListeningWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = u"ShellListener";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, u"ShellListener", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    }
    ~CListeningWindow() { DestroyWindow(m_hWnd); }

    // Dispatches what waits and returns the (message, wParam) pairs seen since the last call.
    std::vector<std::pair<UINT, WPARAM>> Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::vector<std::pair<UINT, WPARAM>> seen;
        // Hands over the collected pairs and leaves the list empty for the next call.
        seen.swap(Seen());
        return seen;
    }
    bool IsValid() const { return m_hWnd != nullptr; }

private:
    // WndProc is static and has no object to reach, so the list is shared by all windows of this
    // class. The tests call Pump once before they act, to discard what is left in it.
    static std::vector<std::pair<UINT, WPARAM>>& Seen()
    {
        static std::vector<std::pair<UINT, WPARAM>> seen;
        return seen;
    }
    static LRESULT WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // 0xC000 to 0xFFFF is the range RegisterWindowMessageW hands out. Keeping only that leaves
        // out creation and other system messages, which would upset the exact comparisons.
        if (msg >= 0xC000 && msg <= 0xFFFF)
            Seen().emplace_back(msg, wParam);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }

    HWND m_hWnd = nullptr;
};

TEST(ShellBroadcasts, ReachTheProcesssWindowsAsTheRegisteredMessages)
{
    CListeningWindow window;
    ASSERT_TRUE(window.IsValid());
    window.Pump();
    jxplat::ShellPressHomeKey();
    jxplat::ShellTapTaskbar();
    jxplat::ShellEnterLockphone();
    EXPECT_EQ(window.Pump(), (std::vector<std::pair<UINT, WPARAM>>{{GetShellClickMKeyMessage(), 0},
                                                                   {GetShellClickTaskbarMessage(), 0},
                                                                   {GetShellEntryLockphoneMessage(), 0}}));
}

// Puts the driver back to present, answering and in state 1. The tests rely on this: the first one
// expects state 1 before it has set anything.
class UsbFunction : public ::testing::Test
{
protected:
    void TearDown() override
    {
        jxplat::SetUsbFunctionPresent(true);
        jxplat::SetUsbStateQueryFails(false);
        jxplat::SetUsbFunctionState(1);
    }
};

TEST_F(UsbFunction, StateIsReadThroughTheBusAndTheNotifyMessageHandedOver)
{
    EXPECT_EQ(GetUsbFunctionState(), 1u);
    jxplat::SetUsbFunctionState(0);
    EXPECT_EQ(GetUsbFunctionState(), 0u);
    UINT nMessage = RegisterUsbNotify();
    EXPECT_EQ(nMessage, RegisterWindowMessageW(u"UsbNotifyMsgName"));
    EXPECT_EQ(jxplat::GetUsbNotifyMessage(), nMessage);
    CListeningWindow window;
    ASSERT_TRUE(window.IsValid());
    window.Pump();
    jxplat::SetUsbFunctionState(1);
    EXPECT_EQ(window.Pump(), (std::vector<std::pair<UINT, WPARAM>>{{nMessage, 1}}));
    jxplat::SetUsbStateQueryFails(true);
    // A failed query gives 0xFFFFFFFF, which callers must tell apart from a real state.
    EXPECT_EQ(GetUsbFunctionState(), static_cast<DWORD>(-1));
}

TEST_F(UsbFunction, WithoutTheDriverEveryCallReportsMinusOne)
{
    jxplat::SetUsbFunctionPresent(false);
    EXPECT_EQ(OpenUsbFunctionBus(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(RegisterUsbNotify(), static_cast<UINT>(-1));
    EXPECT_EQ(GetUsbFunctionState(), static_cast<DWORD>(-1));
    // Once the driver is back the next call works, so an earlier failure must not be remembered.
    jxplat::SetUsbFunctionPresent(true);
    EXPECT_EQ(GetUsbFunctionState(), 1u);
}

TEST_F(UsbFunction, UnknownCodesAndOtherHandlesAreRefused)
{
    HANDLE hBus = OpenUsbFunctionBus();
    ASSERT_NE(hBus, INVALID_HANDLE_VALUE);
    DWORD dwOut = 0, cbReturned = 0;
    EXPECT_FALSE(DeviceIoControl(hBus, 0x220000, nullptr, 0, &dwOut, sizeof(dwOut), &cbReturned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // A known code, but with room for only two of the DWORD's four bytes.
    EXPECT_FALSE(DeviceIoControl(hBus, 0x220198, nullptr, 0, &dwOut, 2, &cbReturned, nullptr));
    EXPECT_FALSE(DeviceIoControl(hBus, 0x22019C, nullptr, 0, nullptr, 0, &cbReturned, nullptr));
    CloseHandle(hBus);
    // An open handle that is not the bus: the call must fail for the kind of handle, not because
    // it is closed.
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(DeviceIoControl(hEvent, 0x220198, nullptr, 0, &dwOut, sizeof(dwOut), &cbReturned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(hEvent);
    DEVMGR_DEVICE_INFORMATION info{};
    // A wrong dwSize is refused. With the right one the search runs, finds no device and says so
    // with ERROR_NO_MORE_ITEMS.
    info.dwSize = 4;
    const GUID guid{};
    EXPECT_EQ(FindFirstDevice(DeviceSearchByGuid, &guid, &info), INVALID_HANDLE_VALUE);
    info.dwSize = sizeof(info);
    EXPECT_EQ(FindFirstDevice(DeviceSearchByGuid, &guid, &info), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

} // namespace
