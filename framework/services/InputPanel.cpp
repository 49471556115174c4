#include "services/InputPanel.h"

// No input panel yet: it never shows, so hiding it is nothing.
void HideSip() {}

RECT* ShowSip(RECT* prcOut, UINT nType, int nHeight)
{
    if (prcOut)
        SetRectEmpty(prcOut);
    return prcOut;
}

BOOL IsSipVisible()
{
    return FALSE;
}
