// A request's round trip to the phone-daemon program and back through the message queues, beside
// a plain pipe round trip between the same two processes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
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

void BM_PipeRoundTrip(benchmark::State& state)
{
    CPeers& p = Peers();
    if (!p.ok) {
        state.SkipWithError("phone-daemon did not start");
        return;
    }
    // The same sizes as the Dial request (92 bytes) and its result (20 bytes).
    uint8_t request[4 + 92] = {92};
    uint8_t reply[20];
    for (auto _ : state) {
        if (write(p.toDaemon[1], request, sizeof(request)) != ssize_t(sizeof(request))) {
            state.SkipWithError("pipe write");
            return;
        }
        size_t got = 0;
        while (got < sizeof(reply)) {
            ssize_t n = read(p.fromDaemon[0], reply + got, sizeof(reply) - got);
            if (n <= 0) {
                state.SkipWithError("pipe read");
                return;
            }
            got += size_t(n);
        }
    }
}
BENCHMARK(BM_PipeRoundTrip);

} // namespace

BENCHMARK_MAIN();
