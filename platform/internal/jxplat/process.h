// What CreateProcess was asked to start (implemented in kernel/Process.cpp). Kept for every call,
// started or not, so tests can check the exact program and command line without the program existing.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace jxplat {

struct ProcessStartRecord
{
    std::u16string strApplication; // the device path as given
    std::u16string strCommandLine; // handed to the program as its one argument; empty for none
    bool bStarted = false;         // the program was found and spawned
    DWORD dwError = 0;             // the last error the call left
};

// The calls since the last take, oldest first (at most 64 are kept); the log is emptied.
std::vector<ProcessStartRecord> TakeProcessStarts();

} // namespace jxplat
