// What the edit box and the rich edit control share about selecting: the two selection handles, the
// action bubble with the actions its items stand for, and the bubble's sizes.
#pragma once

#include <windows.h>

#include <initializer_list>

class CActionBubbleListener;
class CSelectionHandle;
class UiActionBubble;

constexpr int EDIT_BUBBLE_ITEMS = 3;
constexpr int EDIT_BUBBLE_WIDTH = 270; // three items
constexpr int EDIT_BUBBLE_ONE_ITEM_WIDTH = 90;
constexpr int EDIT_BUBBLE_HEIGHT = 75;
// The room above the caret's row the bubble needs to open there.
constexpr int EDIT_BUBBLE_CLEARANCE = 75;

// The bubble an edit box opens: hidden, at (0, 20) as wide as three items, telling pListener its taps.
UiActionBubble* NewEditBubble(int nId, CActionBubbleListener* pListener);

// Gives the bubble one item per action, in order, each named by the action's system string. The
// actions go to pActions (EDIT_BUBBLE_ITEMS entries, those left over cleared): a tapped item is told by
// its action, never by its text.
void SetEditBubbleActions(UiActionBubble* pBubble, UINT* pActions, std::initializer_list<UINT> actions);

// The start and end handles with their pictures, each made when missing.
void MakeSelectionHandles(CSelectionHandle** ppStart, CSelectionHandle** ppEnd);
