// The yardstick for a buddy message's round trip: the same shape as two sessions talking through the
// service stand-in, made of plain sockets, threads and condition variables. A relay thread with a poll
// loop passes each frame to the other client; each client's receive thread polls its socket, reads the
// frame, optionally appends it to a record file (as the session appends every message it receives)
// before or after it hands it to that client's window thread; B's window thread answers, A's tells the
// waiting caller.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSameShapeRoundTrip
{
public:
    struct Options
    {
        std::string strRecordFolder;      // empty: no record file is appended
        bool bAppendAfterHandOff = false; // as the session now does: the window first, then the file
    };

    explicit CSameShapeRoundTrip(const Options& options);
    ~CSameShapeRoundTrip();
    bool Ready() const { return m_bReady; }
    // A sends a 39-byte frame; B answers with another; true once A's window thread has it.
    bool RoundTrip();

private:
    struct CClient
    {
        int m_fd = -1;
        std::string m_strRecord;
        bool m_bAppendAfterHandOff = false;
        std::thread m_receive;
        std::thread m_window;
        std::mutex m_lock;
        std::condition_variable m_cv;
        std::deque<std::vector<uint8_t>> m_queue;
        bool m_bStop = false;
    };

    void Relay();
    void Receive(CClient& client);
    void Window(CClient& client, bool bAnswers);
    static void AppendRecord(const std::string& strPath, const std::vector<uint8_t>& frame);

    bool m_bReady = false;
    int m_fdListen = -1;
    int m_fdRelayA = -1, m_fdRelayB = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_relay;
    CClient m_a, m_b;
    std::mutex m_doneLock;
    std::condition_variable m_doneCv;
    uint64_t m_nReplies = 0;
};
