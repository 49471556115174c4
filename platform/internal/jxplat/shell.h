// The shell's stand-in: a thread that reads the shell's two message queues, keeps the records it read
// for tests, and broadcasts the shell's registered window messages on request. Implemented in services/.
#pragma once

#include <cstddef>
#include <vector>

#include "windef.h"

namespace jxplat {

// "QueueNameOfShellNotifyMessage": 12 bytes, type (1 set, 2 clear), window (32 bits), value.
struct ShellNotifyRecord
{
    DWORD dwType;
    DWORD dwWindow;
    DWORD dwValue;
};

// "QueueNameOffAppsAskShellEvent": 232 bytes, event, then the window (32 bits) for event 10, zeros.
struct ShellEventRecord
{
    DWORD dwEvent;
    DWORD dwWindow;
};

extern const WCHAR kShellNotifyQueueName[];
extern const WCHAR kAppsAskShellQueueName[];
constexpr DWORD SHELL_NOTIFY_RECORD_SIZE = 12;
constexpr DWORD SHELL_EVENT_RECORD_SIZE = 232;
constexpr DWORD SHELL_QUEUE_MAX_MESSAGES = 16;

// Opens both queues for reading and starts the reader; false when a queue cannot be opened. Starting
// a running shell does nothing.
bool StartShellStandIn();
void StopShellStandIn();
// Waits (real time) until at least so many records of each kind have been read and not yet taken.
bool WaitShellRecords(size_t nNotify, size_t nEvents, DWORD dwTimeoutMs);
std::vector<ShellNotifyRecord> TakeShellNotifyRecords();
std::vector<ShellEventRecord> TakeShellEventRecords();
// Messages of a wrong size, dropped by the reader.
size_t ShellDroppedRecords();

// The shell's broadcasts to every window of the process.
void ShellPressHomeKey();   // "ShellNotifyMsg/ClickMKey"
void ShellTapTaskbar();     // "ShellNotifyMsg/ClickTaskbar"
void ShellEnterLockphone(); // "ShellNotifyMsg/EntryLockphone"

} // namespace jxplat
