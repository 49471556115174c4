// What a program tells the shell about its windows: a focused control, a popup shown or closed.
#pragma once

#include <windows.h>

constexpr int SHELL_NOTIFY_POPUP_CLOSED = 1;
constexpr int SHELL_NOTIFY_FOCUSED_CONTROL = 2;
constexpr int SHELL_NOTIFY_POPUP_SHOWN = 5;

// FALSE for a NULL window; else the record goes to the shell's notification queue without waiting
// (FALSE when the queue is full or cannot be opened). Any thread.
BOOL ShellNotifySet(HWND hWnd, int nValue);
BOOL ShellNotifyClear(HWND hWnd, int nValue);
