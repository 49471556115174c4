// The window thread and the worker build requests while the receive thread takes pending requests and
// sets the key: every frame gets its own number and no pending request is lost.
#include "Commands.h"
#include "PacketBuilders.h"
#include "ParsedEvent.h"
#include "ProtocolTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

TEST(ProtocolContextThreads, BuildersOnTwoThreadsNeverShareASequenceNumber)
{
    ProtocolContext* pContext = NewProtocolContextWithSettings(12345678, nullptr, TestSettings());
    constexpr int PER_THREAD = 400;
    std::vector<WORD> sequences[2];
    std::atomic<bool> bStop{false};

    auto build = [&](int nThread) {
        Bytes frame(1024);
        for (int i = 0; i < PER_THREAD; ++i) {
            size_t length = (i % 2) ? BuildAddFriendPacket(pContext, DWORD(20000 + nThread * PER_THREAD + i),
                                                           frame.data(), frame.size())
                                    : BuildStatusListRequest(pContext, DWORD(i), frame.data(), frame.size());
            ASSERT_GT(length, 0u);
            sequences[nThread].push_back(WORD((frame[7] << 8) | frame[8]));
        }
    };
    // The receive thread's side: takes replies' pending entries and renews the key from prelogin replies.
    Bytes prelogin = MakeFrame(CMD_PRELOGIN, 1, 0, Bytes(TEST_KEY, TEST_KEY + 16), TEST_KEY, true);
    std::thread receiver([&] {
        WORD nSequence = 100;
        while (!bStop) {
            TakePendingRequest(pContext, CMD_ADD_FRIEND, nSequence++);
            ParsedEvent event{};
            ParseFrame(pContext, prelogin.data(), prelogin.size(), &event);
            FreeParsedEvent(&event);
        }
    });
    std::thread window(build, 0), worker(build, 1);
    window.join();
    worker.join();
    bStop = true;
    receiver.join();

    std::set<WORD> all(sequences[0].begin(), sequences[0].end());
    all.insert(sequences[1].begin(), sequences[1].end());
    EXPECT_EQ(all.size(), size_t(2 * PER_THREAD));
    EXPECT_EQ(*all.begin(), 100);
    EXPECT_EQ(*all.rbegin(), 100 + 2 * PER_THREAD - 1);
    FreeProtocolContext(pContext);
}

} // namespace
