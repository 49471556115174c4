// The message record, stale-tap filter and quit flag shared by the message loops of one thread.
// The window thread's Run and every DoModal nested in it share its record, so a WM_QUIT read by any
// of them ends them all; a popup's loop runs on a thread of its own and gets a record of its own,
// so its WM_QUIT ends that loop only.
#pragma once

#include <windows.h>

struct MessageLoopState
{
    MSG msg;
    int nMode;     // 1: pointer messages older than the stamp are dropped; 0: every pointer message is
    DWORD dwStamp; // GetTickCount when the filter was stamped
    BOOL bArmed;   // the stale-tap filter is active
    BOOL bQuit;    // a WM_QUIT was read by a loop of this thread; never cleared
    int nExitCode; // that WM_QUIT's code, kept apart from msg, which later loops overwrite
};

// The calling thread's record.
MessageLoopState* GetMessageLoopState();

// From Begin until Stamp every pointer message is stale; after Stamp those older than the stamp are,
// and the first newer one disarms the filter.
void BeginTapFilter();
void StampTapFilter();
BOOL IsStaleTap(const MSG* pMsg);

// Waits for the next message into the record; FALSE when it was WM_QUIT (the quit flag is then set).
BOOL ReadLoopMessage(MessageLoopState* pState);
// Translates and dispatches the record's message unless it is a stale tap.
void DispatchLoopMessage(MessageLoopState* pState);
