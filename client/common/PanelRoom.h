// How much of a window stays in view above the input panel: forms that make room for the panel while a
// box has the focus end there.
#pragma once

#include <windows.h>

// The client y where the part of hWnd above the input panel ends: the panel's top when it is shown and
// leaves more than the client height less nReserved, else the client height less nReserved.
int RoomAboveInputPanel(HWND hWnd, int nReserved);
