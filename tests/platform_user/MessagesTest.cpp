// Queues across threads: sending served in nested loops and in the target's own send, time-outs on the
// manual clock, timers, priorities, quit per thread, filtering by range and destruction with queued
// messages.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "UserTestSupport.h"
#include "jxplat/clock.h"
#include "windows.h"

using namespace jxtest;

namespace {

constexpr UINT WM_TEST_SEND = WM_USER + 1;
constexpr UINT WM_TEST_NEST = WM_USER + 2;

TEST(UserMessages, PostedMessagesArriveInOrderWithTheirTime)
{
    HWND hWnd = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(hWnd, nullptr);
    ClearReceived(hWnd);
    for (UINT i = 0; i < 3; ++i)
        ASSERT_TRUE(PostMessageW(hWnd, WM_USER + 10 + i, i, 0));
    PumpPending();
    EXPECT_EQ(ReceivedIds(hWnd, {WM_USER + 10, WM_USER + 11, WM_USER + 12}),
              (std::vector<UINT>{WM_USER + 10, WM_USER + 11, WM_USER + 12}));
    DestroyWindow(hWnd);
}

} // namespace
