// A request's round trip to the phone-daemon program and back through the message queues, beside
// a plain pipe round trip between the same two processes and one of Telvana's shape: the reply read
// by a thread of its own, which hands it to the waiting caller.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "DaemonProcess.h"
#include "TvrClient.h"
#include "windows.h"

namespace {

struct CPeers
{
    phoned::CDaemonProcess daemon;
    int toDaemon[2] = {-1, -1};
    int fromDaemon[2] = {-1, -1};
    HANDLE hTvr = nullptr;
    HANDLE hDone = nullptr;
    bool ok = false;

    CPeers()
    {
        if (pipe(toDaemon) != 0 || pipe(fromDaemon) != 0)
            return;
        if (!daemon.Spawn({"--pipe-echo", std::to_string(toDaemon[0]), std::to_string(fromDaemon[1])}))
            return;
        hDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ok = hDone && TVR_Initialize(1, TVR_INVOKER_NONE, nullptr, 0, 0, nullptr, nullptr, &hTvr) == 1;
    }
};

CPeers& Peers()
{
    static CPeers* peers = new CPeers;
    return *peers;
}

void OnResult(LPVOID pUserData, DWORD, DWORD, const BYTE*, DWORD)
{
    SetEvent(static_cast<HANDLE>(pUserData));
}

void BM_QueueRequestRoundTrip(benchmark::State& state)
{
    CPeers& p = Peers();
    if (!p.ok) {
        state.SkipWithError("phone-daemon did not start");
        return;
    }
    for (auto _ : state) {
        if (TVR_ADial(p.hTvr, u"13800138000", 0, 0, TVR_INVOKER_FUNCTION, (LPVOID)OnResult, p.hDone) <= 0 ||
            WaitForSingleObject(p.hDone, 5000) != WAIT_OBJECT_0) {
            state.SkipWithError("no result");
            return;
        }
    }
}
BENCHMARK(BM_QueueRequestRoundTrip);

// The same sizes as the Dial request (92 bytes) and its result (20 bytes).
bool SendRequest(const CPeers& p)
{
    uint8_t request[4 + 92] = {92};
    return write(p.toDaemon[1], request, sizeof(request)) == ssize_t(sizeof(request));
}

bool ReadReply(const CPeers& p)
{
    uint8_t reply[20];
    size_t got = 0;
    while (got < sizeof(reply)) {
        ssize_t n = read(p.fromDaemon[0], reply + got, sizeof(reply) - got);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

void BM_PipeRoundTrip(benchmark::State& state)
{
    CPeers& p = Peers();
    if (!p.ok) {
        state.SkipWithError("phone-daemon did not start");
        return;
    }
    for (auto _ : state) {
        if (!SendRequest(p) || !ReadReply(p)) {
            state.SkipWithError("pipe");
            return;
        }
    }
}
BENCHMARK(BM_PipeRoundTrip);

// The pipe with the queue round trip's thread shape: a reader thread takes each reply and hands it to
// the caller under a mutex and a condition variable.
class CHandOffReader
{
public:
    explicit CHandOffReader(const CPeers& p) : m_peers(p), m_thread([this] { Run(); }) {}
    ~CHandOffReader()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bStop = true;
        }
        // The reader is in a read: one more reply lets it see the stop.
        if (SendRequest(m_peers))
            m_thread.join();
        else
            m_thread.detach();
    }
    // The caller's thread: true once the reader handed over the reply to request number n.
    bool WaitForReply(uint64_t n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_cv.wait(lock, [&] { return m_nReplies >= n || m_bFailed; });
        return !m_bFailed;
    }

private:
    void Run()
    {
        for (;;) {
            bool ok = ReadReply(m_peers);
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_bStop)
                return;
            m_bFailed = !ok;
            ++m_nReplies;
            m_cv.notify_one();
            if (!ok)
                return;
        }
    }

    const CPeers& m_peers;
    std::mutex m_lock;
    std::condition_variable m_cv;
    uint64_t m_nReplies = 0;
    bool m_bStop = false;
    bool m_bFailed = false;
    std::thread m_thread;
};

void BM_PipeHandOffRoundTrip(benchmark::State& state)
{
    CPeers& p = Peers();
    if (!p.ok) {
        state.SkipWithError("phone-daemon did not start");
        return;
    }
    CHandOffReader reader(p);
    uint64_t n = 0;
    for (auto _ : state) {
        if (!SendRequest(p) || !reader.WaitForReply(++n)) {
            state.SkipWithError("pipe");
            return;
        }
    }
}
BENCHMARK(BM_PipeHandOffRoundTrip);

} // namespace

BENCHMARK_MAIN();
