// Running a client window modally as a popup over the work area, owned by its opener.
#pragma once

#include "window/JxManagerWnd.h"

// The window's DoModal result; 0 when it could not be created. The caller deletes the window.
int RunOverWorkArea(CJxManagerWnd& wnd, HWND hOwner);
