/*
 * Registers the application object, starts it and pumps its messages. The object must be
 * constructed before WinMain, which finds it through GetApp, stores the instance handle and then
 * runs the start, loop and exit steps.
 */
#include <atomic>

#include "window/JxApp.h"

#include <objbase.h>

#include "DebugZone.h"
#include "draw/ImageCache.h"
#include "JxSettings.h"
#include "draw/Skin.h"
#include "draw/Theme.h"

namespace {

std::atomic<CJxApp*> g_pApp{nullptr};
std::atomic<HINSTANCE> g_hInstance{nullptr};

} // namespace

CJxApp::CJxApp()
{
    CoInitializeEx(nullptr, 0);
    g_pApp.store(this);
}

CJxApp::~CJxApp()
{
    // The exchange clears the pointer only if it still names this object, so a later one stays
    // registered.
    CJxApp* pSelf = this;
    g_pApp.compare_exchange_strong(pSelf, nullptr);
}

BOOL CJxApp::InitInstance()
{
    return TRUE;
}

int CJxApp::Run()
{
    MessageLoopState* pState = GetMessageLoopState();
    while (!pState->bQuit) {
        BOOL bMessage = ReadLoopMessage(pState);
        // The hook runs even when ReadLoopMessage returns FALSE, but its TRUE then skips nothing.
        if (PreTranslateMessage(&pState->msg) && bMessage)
            continue;
        if (pState->bQuit)
            break;
        DispatchLoopMessage(pState);
    }
    return pState->nExitCode;
}

BOOL CJxApp::ExitInstance()
{
    ClearImageCache();
    ReleaseImagingFactory();
    FreeResModule();
    FreeResV2Module();
    DestroyImageCache();
    DeleteAllFonts();
    ClearCircleMaskCache();
    return TRUE;
}

BOOL CJxApp::PreTranslateMessage(MSG* pMsg)
{
    return FALSE;
}

CJxApp* GetApp()
{
    return g_pApp.load();
}

HINSTANCE GetInstanceHandle()
{
    return g_hInstance.load();
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR pszCmdLine, int nShowCmd)
{
    SetDebugZones(GetDebugZoneMask(u"JXFC"));
    g_hInstance.store(hInstance);
    int nResult = -1;
    CJxApp* pApp = GetApp();
    if (!pApp)
        return nResult;
    GetClickMKeyMessage();
    if (pApp->InitInstance())
        nResult = pApp->Run();
    // This runs after a failed InitInstance too, so overrides must cope with a partial start.
    pApp->ExitInstance();
    return nResult;
}
