// UiEdit: the single-line edit box. One line of text with a caret, horizontal scrolling, a grey hint
// while empty, an inline label, a password mode, input-method composition, the clipboard, and the
// input panel (or a numeric keypad) while it has the focus. Window thread only.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "controls/UiWin.h"
#include "draw/MemDC.h"
#include "edit/EditActions.h"
#include "edit/EditSelection.h"
#include "edit/RectArray.h"
#include "edit/WideCharArray.h"
#include "input/InputPanel.h"
#include "touch/ActionBubble.h"
#include "window/JxMessages.h"

class CJxKeypadWnd;
class CMagnifier;
class CSelectionHandle;

// m_nFlags
constexpr UINT EDIT_FLAG_PASSWORD = 0x4;
constexpr UINT EDIT_FLAG_FRAMED = 0x20;

class UiEdit : public UiWin, public CActionBubbleListener
{
public:
    UiEdit();
    ~UiEdit() override;
    UiEdit(const UiEdit&) = delete;
    UiEdit& operator=(const UiEdit&) = delete;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;
    int OnMouseMove(UINT nKeys, int x, int y) override;
    void OnTimer(UINT nId) override;
    void OnSetFocus(UiWin* pPrevious) override;
    void OnKillFocus(UiWin* pNext) override;
    void OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnChar(WCHAR ch, LPARAM lParam) override;
    void OnImeComposition(LPARAM lParam) override;
    void OnImeEndComposition() override;
    void MoveBy(int dx, int dy) override;
    void OnLongPress() override;
    void Paste() override;
    // Line breaks are dropped and the text is cut to the maximum length; the caret goes to the end.
    // Ends any composition. Sends no notification and does not repaint.
    void SetText(const WCHAR* pszText) override;
    void OnParentScrollStop() override;
    void Copy() override;
    void Cut() override;

    // The bubble's item nItem was chosen.
    void OnBubbleItem(int nItem) override;

    virtual void DrawBackground(HDC hdc, const RECT* prcWin);
    // x in control coordinates of the boundary before character index; index = length gives the end
    // of the text; 0 for an index outside the text.
    virtual int GetCharX(int nIndex);

    // 0: no limit. The current text is not cut.
    void SetMaxLength(int nMax) { m_nMaxLength = nMax; }
    void SetLeftMargin(int nPixels) { m_nMarginLeft = nPixels; }
    void SetInputMode(int nMode, int nSipHeight);
    void SetHintText(const WCHAR* pszText) { m_hint.Assign(pszText); }
    void SetLabel(const WCHAR* pszText, BOOL bRight);
    void SetFramed(BOOL bFramed);
    // There is no way back.
    void SetPasswordMode() { m_nFlags |= EDIT_FLAG_PASSWORD; }
    void EnableSelection(BOOL bAllowed) { m_bSelectionAllowed = bAllowed ? 1 : 0; }

    int GetTextWidth() const { return m_charBoxes.GetRight(); }
    // The caret index for a pointer x in control coordinates (-1: after the last character).
    int CharIndexFromX(int x);
    // Keeps the caret inside the text area after a change: direction > 0 after an insertion, <= 0
    // after a deletion or a shrinking composition.
    void ScrollToCaret(int nDirection);
    void PlaceCaret();
    // Measures the display text into the character boxes.
    void Relayout();
    // The space kept below a keypad: the given input-panel height, else 65 (0 on a 720-pixel-wide
    // work area).
    int GetBottomBarHeight() const;

    // Text changes at a character index (-1: at the end). InsertChar respects the maximum length;
    // InsertString does not (its callers cut the text first).
    void InsertChar(WCHAR ch, int nIndex);
    void InsertString(const WCHAR* pszText, int nIndex);
    // Deletes the character before nIndex (-1: the last one).
    void DeleteBack(int nIndex);
    // Deletes characters nFirst to nLast, counted from 1, both included.
    void DeleteRange(int nFirst, int nLast);

    // Selection mode: the two handles at character indexes (-1: the end of the text), and the bubble
    // over the middle of x1..x2 (control coordinates).
    void PlaceHandles(int nStart, int nEnd);
    void PlaceBubble(int x1, int x2);
    void BeginSelection();
    void EndSelection();

    int GetCaretIndex() const { return m_nCaretIndex; }
    int GetScrollX() const { return m_nScrollX; }
    int GetMaxLength() const { return m_nMaxLength; }
    const CWideCharArray& GetDisplayText() const { return m_display; }
    const CWideCharArray& GetComposition() const { return m_composition; }
    const CRectArray& GetCharBoxes() const { return m_charBoxes; }
    BOOL IsPasswordMode() const { return (m_nFlags & EDIT_FLAG_PASSWORD) != 0; }
    BOOL IsFramed() const { return (m_nFlags & EDIT_FLAG_FRAMED) != 0; }
    BOOL IsSelecting() const { return m_bSelecting; }
    BOOL IsBubbleShown() const { return m_bBubbleShown; }
    BOOL IsCaretDragging() const { return m_bCaretDragging; }
    UiActionBubble* GetBubble() const { return m_pBubble; }
    CSelectionHandle* GetStartHandle() const { return m_pHandleStart; }
    CSelectionHandle* GetEndHandle() const { return m_pHandleEnd; }
    POINT GetCaretPoint() const { return m_ptCaret; }
    CJxKeypadWnd* GetKeypad() const { return m_pKeypad; }
    CMagnifier* GetMagnifier() const { return m_pMagnifier; }

    UINT CaretTimerId() const { return TIMER_EDIT_CARET + static_cast<UINT>(m_nId); }
    UINT RevealTimerId() const { return TIMER_PASSWORD_REVEAL + static_cast<UINT>(m_nId); }

private:
    int AvailableWidth() const { return m_nWidth - m_nMarginLeft - m_nMarginRight; }
    int TextLength() { return m_strText.GetLength(); }
    bool IsBoxIndex(int nIndex) const { return nIndex >= 0 && nIndex < m_charBoxes.GetCount(); }
    bool IsComposing() const { return !m_composition.IsEmpty(); }
    bool UsesKeypad() const
    {
        return m_nInputMode == INPUT_MODE_NUMPAD || m_nInputMode == INPUT_MODE_PHONEPAD;
    }
    void CreateKeypad(const RECT& rcArea);
    void ShowKeypad();
    void Repaint();
    void Notify(UINT nCode);
    // The display text for the text as it is: masked in password mode, else with the composition.
    void MaskDisplay();
    void ShowTextWithComposition();
    void RevealInserted(int nIndex, const WCHAR* pszShown);
    void DropComposition();
    void CancelImeComposition();
    // The new text after an edit; the caret index is -1 when it stands after the last character.
    void StoreText(const CWideString& strText, int nCaretIndex);
    int NormalizedCaret(int nIndex) { return nIndex >= TextLength() ? -1 : nIndex; }
    void MoveCaretByKey(UINT nKey);
    void OnCompositionString(HIMC hIMC);
    void OnResultString(HIMC hIMC);
    void PaintText(HDC hdc, const RECT* prcWin, RECT rcText, UINT nFormat);
    void DrawRun(HDC hdc, const CWideCharArray& run, int nBoxIndex, const RECT* prcWin, RECT rcText,
                 UINT nFormat);
    UINT TextFormat();
    // The clipboard's text, without line breaks; FALSE when it cannot be opened or holds none.
    BOOL ReadClipboardText(CWideString* pstrText);
    // TRUE when the clipboard took the text.
    BOOL WriteClipboardText(const CWideString& strText);
    void DragCaret(int x, int y);
    void ReleaseWithSelection(bool bMoved, int nCaretBefore);
    // The selected characters [*pnStart, *pnEnd); FALSE outside selection mode.
    BOOL GetSelectedRange(int* pnStart, int* pnEnd);
    BOOL HasHandles() const;
    // A press near a handle takes it; its moves carry it (TRUE while one is dragged); the release
    // drops it (TRUE when one was being dragged).
    void GrabHandle(int x, int y);
    BOOL DragHandle(int x, int y);
    BOOL ReleaseHandle();
    void PositionHandles();
    // How far the handles hang below the box; 0 or less when they stay inside it.
    int HandlesReachBelow() const;
    void PaintSelection(HDC hdc, const RECT* prcWin, RECT rcText);
    void DrawHandles(HDC hdc, const RECT* prcWin);
    void CreateBubble();
    void SetBubbleItems(std::initializer_list<UINT> actions);
    void OpenBubbleAtCaret();
    void ShowBubble();
    void ShowSelectionBubble();
    // Hides the bubble; the View form keeps it counted as shown until the finger lifts.
    void HideBubble();
    void HideBubbleView();
    void BeginMagnifier(int x, int y);
    void UpdateMagnifier(int x, int y);
    void EndMagnifier();

    int m_nHeadLength;
    int m_nTailLength;
    int m_nMarginLeft;
    int m_nMarginRight;
    int m_nMaxLength;
    int m_nCaretIndex;
    int m_nScrollX;
    POINT m_ptLastPress;
    BYTE m_bCaretDragging;
    POINT m_ptCaret;
    int m_nInputMode;
    CJxKeypadWnd* m_pKeypad;
    UINT m_nFlags;
    CMagnifier* m_pMagnifier;
    int m_nSipHeight;
    BYTE m_bLabelRight;
    CWideCharArray m_hint;
    CWideCharArray m_label;
    CWideCharArray m_composition;
    CWideCharArray m_display;
    CRectArray m_charBoxes;
    CMemDC m_memDC;
    BYTE m_bSelectionAllowed;
    BYTE m_bBubbleShown;
    UiActionBubble* m_pBubble;
    BYTE m_bSelecting;
    CSelectionHandle* m_pHandleStart;
    CSelectionHandle* m_pHandleEnd;
    POINT m_ptGrabOffset;
    // What each bubble item does: the string id that names it.
    UINT m_nBubbleActions[EDIT_BUBBLE_ITEMS];
    // The window caret is ours from its timer until the focus goes: given back exactly once.
    BYTE m_bCaretHeld;
};
