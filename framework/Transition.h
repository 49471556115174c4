// Window transitions: frames that turn the picture "from" into the picture "to" on a target DC.
#pragma once

#include <windows.h>

// rc is in the target's coordinates; both pictures are drawn from their origin. Types 1 to 15.
void PlayTransition(HBITMAP hbmFrom, HBITMAP hbmTo, HDC hdcTarget, const RECT* prc, UINT nType);
