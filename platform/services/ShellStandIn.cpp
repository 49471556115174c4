// The shell's stand-in: one reader thread over the shell's two queues. Records are decoded field by
// field (little-endian, windows in 32 bits); messages of another size are dropped and counted.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "jxplat/shell.h"
#include "msgqueue.h"
#include "winbase.h"
#include "winuser.h"

namespace jxplat {

// Plays the shell for programs that talk to it through message queues and broadcast messages.
// StartShellStandIn opens both queues and a stop event and starts a thread that decodes messages
// into records. Tests wait for those with WaitShellRecords and collect them with the Take
// functions, all under the one lock in ShellState. The shell's own notices go the other way, as
// window messages posted to all top-level windows, and need no running reader.
const WCHAR kShellNotifyQueueName[] = u"QueueNameOfShellNotifyMessage";
const WCHAR kAppsAskShellQueueName[] = u"QueueNameOffAppsAskShellEvent";

namespace {

// lock guards all the other members. The reader thread gets its own copies of the handles, so it
// can wait on them without the lock.
struct ShellState
{
    std::mutex lock;
    std::condition_variable changed;
    std::thread reader;
    HANDLE hStop = nullptr;
    HANDLE hNotifyQueue = nullptr;
    HANDLE hEventQueue = nullptr;
    bool bRunning = false;
    std::vector<ShellNotifyRecord> notifies;
    std::vector<ShellEventRecord> events;
    size_t nDropped = 0;
};

ShellState& Shell()
{
    static ShellState* state = new ShellState;
    return *state;
}

DWORD ReadDword(const BYTE* b)
{
    // Each byte is widened before its shift, so the top one cannot run into an int's sign bit. The
    // bytes 78 56 34 12 give 0x12345678.
    return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
}

HANDLE OpenReader(const WCHAR* pszName, DWORD cbMessage)
{
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, SHELL_QUEUE_MAX_MESSAGES,
                            cbMessage, TRUE};
    return CreateMsgQueue(pszName, &options);
}

// Reads every message waiting on hQueue.
void Drain(ShellState& shell, HANDLE hQueue, bool bNotify)
{
    BYTE buffer[MSGQUEUE_MAX_MESSAGE_SIZE];
    DWORD cbRead = 0, dwFlags = 0;
    // The timeout of 0 makes the read fail once the queue is empty, which ends the loop. The lock
    // is taken afresh for each message, so waiting tests get their turn between two.
    while (ReadMsgQueue(hQueue, buffer, sizeof(buffer), &cbRead, 0, &dwFlags)) {
        std::lock_guard<std::mutex> guard(shell.lock);
        if (bNotify && cbRead == SHELL_NOTIFY_RECORD_SIZE)
            shell.notifies.push_back({ReadDword(buffer), ReadDword(buffer + 4), ReadDword(buffer + 8)});
        else if (!bNotify && cbRead == SHELL_EVENT_RECORD_SIZE)
            shell.events.push_back({ReadDword(buffer), ReadDword(buffer + 4)});
        else
            ++shell.nDropped;
        shell.changed.notify_all();
    }
}

void ReaderLoop(ShellState* shell, HANDLE hStop, HANDLE hNotifyQueue, HANDLE hEventQueue)
{
    // The wait reports the lowest signalled index, so with hStop first a stop wins over messages
    // still waiting.
    const HANDLE handles[3] = {hStop, hNotifyQueue, hEventQueue};
    for (;;) {
        DWORD dwWait = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
        if (dwWait == WAIT_OBJECT_0 + 1)
            Drain(*shell, hNotifyQueue, true);
        else if (dwWait == WAIT_OBJECT_0 + 2)
            Drain(*shell, hEventQueue, false);
        else
            return;
    }
}

void Broadcast(const WCHAR* pszMessage)
{
    // Registering the same text gives the same message number in every program, so receivers find
    // it by registering that text too.
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(pszMessage), 0, 0);
}

} // namespace

bool StartShellStandIn()
{
    ShellState& shell = Shell();
    std::lock_guard<std::mutex> guard(shell.lock);
    if (shell.bRunning)
        return true;
    HANDLE hNotifyQueue = OpenReader(kShellNotifyQueueName, SHELL_NOTIFY_RECORD_SIZE);
    HANDLE hEventQueue = OpenReader(kAppsAskShellQueueName, SHELL_EVENT_RECORD_SIZE);
    // A manual-reset event stays signalled, so the reader sees the stop even if it is busy in
    // Drain when it is set.
    HANDLE hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (hNotifyQueue == nullptr || hEventQueue == nullptr || hStop == nullptr) {
        // It is all or nothing: whatever did open is closed again, and the state stays as it was.
        for (HANDLE h : {hNotifyQueue, hEventQueue, hStop}) {
            if (h != nullptr)
                CloseHandle(h);
        }
        return false;
    }
    shell.hNotifyQueue = hNotifyQueue;
    shell.hEventQueue = hEventQueue;
    shell.hStop = hStop;
    // The lock is still held here, so a reader that already has a message waits in Drain until the
    // start is complete.
    shell.reader = std::thread(ReaderLoop, &shell, hStop, hNotifyQueue, hEventQueue);
    shell.bRunning = true;
    return true;
}

void StopShellStandIn()
{
    ShellState& shell = Shell();
    std::thread reader;
    HANDLE handles[3] = {};
    {
        // The thread and handles are moved out under the lock, but the join happens outside it:
        // Drain takes the same lock, so joining while holding it could deadlock. Records already
        // collected are kept.
        std::lock_guard<std::mutex> guard(shell.lock);
        if (!shell.bRunning)
            return;
        shell.bRunning = false;
        SetEvent(shell.hStop);
        reader = std::move(shell.reader);
        handles[0] = shell.hStop;
        handles[1] = shell.hNotifyQueue;
        handles[2] = shell.hEventQueue;
    }
    // The reader still waits on these handles, so they may be closed only after it has ended.
    reader.join();
    for (HANDLE h : handles)
        CloseHandle(h);
}

// Counts the records not yet taken, at least nNotify and nEvents of them. After a Take of two
// notifies, waiting for one needs a new one. False means the time ran out.
bool WaitShellRecords(size_t nNotify, size_t nEvents, DWORD dwTimeoutMs)
{
    ShellState& shell = Shell();
    std::unique_lock<std::mutex> guard(shell.lock);
    return shell.changed.wait_for(guard, std::chrono::milliseconds(dwTimeoutMs), [&] {
        return shell.notifies.size() >= nNotify && shell.events.size() >= nEvents;
    });
}

std::vector<ShellNotifyRecord> TakeShellNotifyRecords()
{
    ShellState& shell = Shell();
    std::lock_guard<std::mutex> guard(shell.lock);
    std::vector<ShellNotifyRecord> records;
    // The swap leaves the shared list empty, so each record is handed out once, in order of
    // arrival.
    records.swap(shell.notifies);
    return records;
}

std::vector<ShellEventRecord> TakeShellEventRecords()
{
    ShellState& shell = Shell();
    std::lock_guard<std::mutex> guard(shell.lock);
    std::vector<ShellEventRecord> records;
    records.swap(shell.events);
    return records;
}

// A running total over both queues that starting, stopping and taking records do not reset.
size_t ShellDroppedRecords()
{
    ShellState& shell = Shell();
    std::lock_guard<std::mutex> guard(shell.lock);
    return shell.nDropped;
}

// Returns once the message is posted, without waiting for a window to handle it.
void ShellPressHomeKey()
{
    Broadcast(u"ShellNotifyMsg/ClickMKey");
}

void ShellTapTaskbar()
{
    Broadcast(u"ShellNotifyMsg/ClickTaskbar");
}

void ShellEnterLockphone()
{
    Broadcast(u"ShellNotifyMsg/EntryLockphone");
}

} // namespace jxplat
