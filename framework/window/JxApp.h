// CJxApp: the application base. The program has one static object of a class derived from it;
// WinMain drives it through InitInstance, Run and ExitInstance.
#pragma once

#include <windows.h>

#include "window/MessageLoop.h"

class CJxApp
{
public:
    CJxApp();
    virtual ~CJxApp();
    CJxApp(const CJxApp&) = delete;
    CJxApp& operator=(const CJxApp&) = delete;

    virtual BOOL InitInstance();
    // The main loop; returns the code of the WM_QUIT that ended it.
    virtual int Run();
    // Releases the framework's process-wide caches.
    virtual BOOL ExitInstance();
    // TRUE: the message was handled and is not dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
};

// The object under construction or alive; NULL when there is none.
CJxApp* GetApp();
HINSTANCE GetInstanceHandle();

// The program's entry: -1 without an application object or when InitInstance fails, else Run's result.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR pszCmdLine, int nShowCmd);
