// Start-up of the client, headless: the program's entry to the first painted login form in this
// process, and a new JxKivo process until its login window is up, with that process's resident memory.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <windows.h>

#include "../support/ResidentMemory.h"
#include "app/ClientApp.h"
#include "jxtest/harness.h"
#include "window/JxApp.h"

extern char** environ;

namespace {

int RunClient()
{
    CClientApp app;
    return WinMain(GetModuleHandleW(nullptr), nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
}

// The last row of the form is drawn at the end of its first paint.
bool FormPainted(const jxtest::CTextLog& log)
{
    return log.Drew(u"高级设置") && log.Drew(u"登录");
}

void BM_EntryToFirstPaintedForm(benchmark::State& state)
{
    if (!jxtest::CHarness::InstallDeviceTemplate()) {
        state.SkipWithError("no device template");
        return;
    }
    for (auto _ : state) {
        jxtest::CHarness harness;
        jxtest::CTextLog log;
        auto t0 = std::chrono::steady_clock::now();
        if (!harness.Start(RunClient)) {
            state.SkipWithError("the client did not start");
            return;
        }
        while (!FormPainted(log))
            std::this_thread::yield();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        harness.Stop();
    }
}
BENCHMARK(BM_EntryToFirstPaintedForm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The login window is created, filled and shown in one go before the loop runs, so its appearance in
// the device's window table marks the painted form to within the first paint.
void BM_ProcessStartToLoginWindow(benchmark::State& state)
{
    if (!jxtest::CHarness::InstallDeviceTemplate()) {
        state.SkipWithError("no device template");
        return;
    }
    setenv("JXKIVO_HEADLESS", "1", 1);
    long nResident = 0;
    for (auto _ : state) {
        char szProgram[] = JXKIVO_PROGRAM;
        char* argv[] = {szProgram, nullptr};
        pid_t pid = 0;
        auto t0 = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, szProgram, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start JxKivo");
            return;
        }
        while (FindWindowW(u"JxKivoLoginWindow", nullptr) == nullptr)
            std::this_thread::yield();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        nResident = benchsupport::ResidentKiB(std::to_string(pid));
        kill(pid, SIGTERM);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        // The window table entry of the ended process goes with it.
        while (FindWindowW(u"JxKivoLoginWindow", nullptr) != nullptr)
            std::this_thread::yield();
    }
    state.counters["resident_KiB"] = static_cast<double>(nResident);
}
BENCHMARK(BM_ProcessStartToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
