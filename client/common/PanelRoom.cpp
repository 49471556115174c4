/*
 * Compares the input panel's top, converted from screen to client coordinates, with a minimum
 * height.
 */
#include "common/PanelRoom.h"

#include <algorithm>

#include "input/InputPanel.h"

int RoomAboveInputPanel(HWND hWnd, int nReserved)
{
    RECT rcClient{};
    ::GetClientRect(hWnd, &rcClient);
    int nBottom = rcClient.bottom - nReserved;
    RECT rcAbove{};
    if (!IsSipVisible() || GetSipVisibleRect(&rcAbove) == nullptr)
        return nBottom;
    POINT pt{0, rcAbove.bottom};
    ScreenToClient(hWnd, &pt);
    // For a client height of 800 with 100 reserved, a panel top at 750 gives 750, and one at 500
    // gives 700.
    return std::max(nBottom, std::min<int>(pt.y, rcClient.bottom));
}
