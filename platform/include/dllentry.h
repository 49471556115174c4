// A shared library's entry point. The loader stand-in: JX_DLL_ENTRY_POINT(DllMain) makes the library
// call DllMain with DLL_PROCESS_ATTACH when a process loads it and DLL_PROCESS_DETACH when it is
// unloaded (or the process ends normally). Thread notifications are not delivered.
#pragma once

#include "windef.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define JX_DLL_ENTRY_POINT(entry)                                                                            \
    __attribute__((constructor)) static void JxDllProcessAttach()                                            \
    {                                                                                                        \
        entry(nullptr, DLL_PROCESS_ATTACH, nullptr);                                                         \
    }                                                                                                        \
    __attribute__((destructor)) static void JxDllProcessDetach()                                             \
    {                                                                                                        \
        entry(nullptr, DLL_PROCESS_DETACH, nullptr);                                                         \
    }
