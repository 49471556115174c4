// The Tarnwell stand-in: scripted status and dial results, one callback on another thread after the delay.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <windows.h>

#include <tarnwell.h>

#include "jxplat/clock.h"
#include "jxplat/tarnwell.h"

namespace {

// Drives the dial interface from a script or from registry values and watches its callback through
// these globals, since the callback is a plain function without a context argument. The fixture
// resets the count and result and holds the platform clock at a known time, so a dial's delay
// passes when a test advances the clock. WaitForCallbacks, by contrast, polls in real time.
std::atomic<int> g_nCallbacks{0};
std::atomic<int> g_nResult{-100};
std::atomic<DWORD> g_dwCallbackThread{0};

void CALLBACK OnDial(int nResult)
{
    g_nResult = nResult;
    g_dwCallbackThread = GetCurrentThreadId();
    // Counted last: whoever sees the new count also finds the result and the thread id already
    // stored.
    ++g_nCallbacks;
}

bool WaitForCallbacks(int n)
{
    // Gives up after 5000 sleeps of a millisecond, so a callback that never comes fails the test
    // instead of hanging it.
    for (int i = 0; i < 5000 && g_nCallbacks.load() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return g_nCallbacks.load() >= n;
}

void SetTarnwellValue(const WCHAR* pszName, DWORD dwValue)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\JxPlatform\\Tarnwell", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
    RegCloseKey(hKey);
}

class Tarnwell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nCallbacks = 0;
        // A value that no test sets as a dial result, so a callback that never stored anything
        // shows up.
        g_nResult = -100;
        jxplat::TickSetManual(1000);
    }
    void TearDown() override
    {
        // A script left behind would answer in place of the registry values that the first test
        // relies on.
        jxplat::ClearTarnwellScript();
        jxplat::TickSetReal();
    }
};

TEST_F(Tarnwell, StatusAndDialComeFromTheRegistryWithoutAScript)
{
    EXPECT_EQ(QueryNetWorkStatus(), 0) << "no radio network unless configured";
    SetTarnwellValue(u"NetworkStatus", 5);
    SetTarnwellValue(u"DialResult", 7);
    // With no delay the callback has to come although the clock stands still.
    SetTarnwellValue(u"DialDelayMs", 0);
    EXPECT_EQ(QueryNetWorkStatus(), 5);
    ASSERT_TRUE(Dial_StartGprsConnect2(OnDial, 4, u"cmwap"));
    ASSERT_TRUE(WaitForCallbacks(1));
    EXPECT_EQ(g_nResult.load(), 7);
    EXPECT_EQ(jxplat::GetTarnwellStats().strLastAccessPoint, u"cmwap");
}

TEST_F(Tarnwell, CallbackComesOnceOnAnotherThreadAfterTheDelay)
{
    jxplat::TarnwellScript script;
    script.nNetworkStatus = 1;
    script.nDialResult = 1;
    script.dwDialDelayMs = 3000;
    jxplat::SetTarnwellScript(script);
    EXPECT_EQ(QueryNetWorkStatus(), 1);
    ASSERT_TRUE(Dial_StartGprsConnect2(OnDial, 4, u"cmnet"));
    jxplat::TickAdvance(2999);
    // Real time for a callback that wrongly fires early to show itself; the manual clock stays at
    // 2999 of 3000 meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_nCallbacks.load(), 0) << "not before the delay";
    jxplat::TickAdvance(1);
    ASSERT_TRUE(WaitForCallbacks(1));
    EXPECT_EQ(g_nResult.load(), 1);
    EXPECT_NE(g_dwCallbackThread.load(), GetCurrentThreadId());
    jxplat::TickAdvance(10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_nCallbacks.load(), 1) << "exactly once";
    EXPECT_FALSE(Dial_StartGprsConnect2(nullptr, 4, u"cmnet"));
}

TEST_F(Tarnwell, StopCutsOffARunningDialWhichReportsFailure)
{
    jxplat::TarnwellScript script;
    script.nDialResult = 1;
    script.dwDialDelayMs = 60000;
    jxplat::SetTarnwellScript(script);
    ASSERT_TRUE(Dial_StartGprsConnect2(OnDial, 4, u"cmwap"));
    // A made-up handle. The test needs it just to recognise it again in the statistics.
    HWND hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));
    EXPECT_TRUE(Dial_StopGprsConnect2(hWnd));
    // The clock is not advanced here, so the 60000 delay cannot have run out: this callback comes
    // from the stop.
    ASSERT_TRUE(WaitForCallbacks(1));
    EXPECT_NE(g_nResult.load(), 1);
    jxplat::TarnwellStats stats = jxplat::GetTarnwellStats();
    EXPECT_EQ(stats.hLastStopWindow, hWnd);
    EXPECT_EQ(stats.nPending, 0);
    EXPECT_TRUE(Dial_StopGprsConnect2(hWnd)) << "harmless when nothing runs";
}

} // namespace
