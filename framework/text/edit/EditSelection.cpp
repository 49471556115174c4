/*
 * Builds the selection tools that edit controls share. A bubble comes hidden and without actions;
 * SetEditBubbleActions then fills its items and the caller's action array in step, so that item i
 * always stands for pActions[i].
 */
#include "edit/EditSelection.h"

#include "JxSettings.h"
#include "touch/ActionBubble.h"
#include "touch/SelectionHandle.h"

UiActionBubble* NewEditBubble(int nId, CActionBubbleListener* pListener)
{
    auto* pBubble = new UiActionBubble;
    pBubble->SetId(nId);
    pBubble->SetPos(0, 20, EDIT_BUBBLE_WIDTH, EDIT_BUBBLE_HEIGHT, 0);
    pBubble->SetVisible(FALSE);
    pBubble->SetListener(pListener);
    return pBubble;
}

void SetEditBubbleActions(UiActionBubble* pBubble, UINT* pActions, std::initializer_list<UINT> actions)
{
    HMODULE hStrings = GetSystemStringModule();
    int nCount = 0;
    for (UINT nAction : actions) {
        // Further actions are dropped, which keeps the writes inside pActions.
        if (nCount == EDIT_BUBBLE_ITEMS)
            break;
        pActions[nCount] = nAction;
        pBubble->SetItemText(nCount, LoadResString(nAction, hStrings).GetBuffer());
        ++nCount;
    }
    // With two actions the third entry becomes 0, so nothing stays from a longer list.
    for (int i = nCount; i < EDIT_BUBBLE_ITEMS; ++i)
        pActions[i] = 0;
    pBubble->SetItemCount(nCount);
}

void MakeSelectionHandles(CSelectionHandle** ppStart, CSelectionHandle** ppEnd)
{
    if (*ppStart == nullptr) {
        *ppStart = new CSelectionHandle;
        (*ppStart)->LoadImage(SELECTION_HANDLE_START);
    }
    if (*ppEnd == nullptr) {
        *ppEnd = new CSelectionHandle;
        (*ppEnd)->LoadImage(SELECTION_HANDLE_END);
    }
}
