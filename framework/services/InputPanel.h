// The on-screen input panel, as far as windows that move or animate need it.
#pragma once

#include <windows.h>

void HideSip();
// Shows the panel for an input type; height -1 asks for the default. Returns out.
RECT* ShowSip(RECT* prcOut, UINT nType, int nHeight);
BOOL IsSipVisible();
