// What a program tells the shell about its windows: a focused control, a popup shown or closed.
#pragma once

#include <windows.h>

constexpr int SHELL_NOTIFY_POPUP_CLOSED = 1;
constexpr int SHELL_NOTIFY_FOCUSED_CONTROL = 2;
constexpr int SHELL_NOTIFY_POPUP_SHOWN = 5;

// FALSE for a NULL window. The shell's queue is written once the platform services are in; until
// then the notice is accepted and goes nowhere.
BOOL ShellNotifySet(HWND hWnd, int nValue);
BOOL ShellNotifyClear(HWND hWnd, int nValue);
