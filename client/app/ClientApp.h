// CClientApp: the client's application object. One instance per device; a second start shows the first.
#pragma once

#include "window/JxApp.h"

class CLoginWnd;

class CClientApp : public CJxApp
{
public:
    ~CClientApp() override;
    BOOL InitInstance() override;

private:
    // Another instance runs: raise its window and give up.
    static void ShowRunningInstance();

    HANDLE m_hInstanceMutex = nullptr;
    CLoginWnd* m_pLoginWnd = nullptr;
};
