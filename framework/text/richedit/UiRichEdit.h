// UiRichEdit: the multi-line rich-text control (the chat input, read-only notes). It shows and edits a
// CRichTextDoc with emoticons, links and pictures, scrolls its content kinetically, and offers a caret,
// selection handles, the magnifier, the action bubble and the input panel or a keypad while focused.
//
// Threads: everything runs on the window thread except the document's two layout callbacks, which
// only set the ready flags, move the document caret and post to the host window.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <string>

#include "controls/UiWin.h"
#include "edit/EditSelection.h"
#include "lines/SmileyIndex.h"
#include "lines/Smileys.h"
#include "motion/KineticScroll.h"
#include "rich/RichTextOwner.h"
#include "touch/ActionBubble.h"

class CJxKeypadWnd;
class CMagnifier;
class CRichTextDoc;
class CSelectionHandle;

enum RichEditFrameStyle
{
    RICHEDIT_FRAME_NONE = 0,
    RICHEDIT_FRAME_ROUNDED = 1,
    RICHEDIT_FRAME_RECT = 2,
    RICHEDIT_FRAME_RECT_TOP_IMAGE = 3,
    RICHEDIT_FRAME_IMAGE = 4,
};

constexpr int RICHEDIT_BUBBLE_ID = 301;
// The posted call that sets a text kept while a layout ran.
constexpr LPARAM RICHEDIT_CALL_APPLY_PENDING = 3;

// A range of document positions, both ends included.
struct RichEditRange
{
    int nLine1 = 0;
    int nCol1 = 0;
    int nLine2 = 0;
    int nCol2 = 0;
};

class UiRichEdit : public UiWin, public CActionBubbleListener, public CRichTextOwner
{
public:
    UiRichEdit();
    ~UiRichEdit() override;
    UiRichEdit(const UiRichEdit&) = delete;
    UiRichEdit& operator=(const UiRichEdit&) = delete;

    // UiWin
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
    void SetPos(int x, int y, int nWidth, int nHeight, UINT nFlags) override;
    int GetContentHeight() override;
    int GetScrollPosY() override { return m_nTopPos; }
    // The bar shows only for a text taller than the control: a short one has nowhere to scroll.
    void DrawVScrollBar(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    void DrawScrollBarFade(HDC hdc, const RECT* prcWin, UINT nImageId) override;
    void ScrollTo(int nWhere, int nPosition, BOOL bAnimate) override;
    void SetTopPos(int nTopPos) override;
    void ScrollBy(int nDelta) override { SetTopPos(m_nTopPos + nDelta); }
    void OnLongPress() override;
    void Paste() override;
    void StopScroll() override;
    void StartScroll(double dSpeed) override;
    void OnParentScrollStart() override;
    void OnParentScrollStop() override;
    // The content as the client sends it: CR LF breaks, icons as their codes, no link markers.
    CWideString* GetText() override;
    void Copy() override;
    void Cut() override;
    void OnInputPanelMessage(WPARAM wParam, LPARAM lParam) override;
    void OnPostedCall(LPARAM lValue) override;

    // 0 handled, 1 refused (Ctrl held, read-only, or no room left), so a caller may treat it otherwise.
    int OnCharResult(WCHAR ch, LPARAM lParam);

    // CActionBubbleListener
    void OnBubbleItem(int nItem) override;

    // CRichTextOwner
    UiWin* GetOwnerControl() override { return this; }
    int GetMarginLeft() override { return m_nMarginLeft; }
    int GetMarginRight() override { return m_nMarginRight; }
    int GetMarginTop() override { return m_nMarginTop; }
    int GetMarginBottom() override { return m_nMarginBottom; }
    BOOL IsReadOnly() override { return m_bReadOnly; }
    BOOL IsSmileyCodeOn() override { return m_bSmileyCodes; }
    BOOL IsComposeReady() override { return m_bComposeReady.load(); }
    // Any thread: the layout thread matches while it builds rows.
    CRichTextIcon* SmileyMatchDoc(CRichTextLine* pRow, UINT nIndex) override;
    const CSmileyIndex* GetSmileyIndex() override { return &m_smileyIndex; }

    // -1 or 0: no limit.
    void SetMaxLength(int nMax) { m_nMaxLength = nMax; }
    int GetMaxLength() const { return m_nMaxLength; }
    // Replaces the whole content. With bCompose the rows are built on the layout thread and the call
    // returns once the first screen is ready (at most about 10 s). During a running layout the text is
    // kept and set once that layout has finished; during an input-method composition the
    // composition is cancelled first.
    void SetText(const WCHAR* pszText, BOOL bCompose);
    void SetText(const WCHAR* pszText) override { SetText(pszText, FALSE); }
    void InsertText(const WCHAR* pszText);
    void ReplaceText(const WCHAR* pszText, int nLine, int nCol);
    void ClearAll();
    void InitSmileys();
    void SetCustomSmiley(CWideString strCode, int nResId);

    int GetLinesHeight(int nFirst, int nCount);
    void SetTextColor(COLORREF cr);
    void SetFontSize(int nSize);
    // Selects nCount elements from (nLine, nCol) and places the handles; does not show them.
    void SelectRange(int nLine, int nCol, int nCount);
    int LineFromY(int y);
    virtual void DrawBackground(HDC hdc, const RECT* prc);
    int DeleteBackUnit();
    int DeleteRange(int nLine, int nCol, int nCount);
    // The handles' range, its end one position before the end handle; FALSE without handles.
    BOOL PlaceHandles(RichEditRange* pRange);
    void PlaceBubbleAtSelection(const RichEditRange& range);
    void ShowActionBubble(BOOL bShow);
    BOOL HasComposition();
    void EnsureCaretVisible();
    void UpdateCaret();
    int CountPictures(int nFirst, int nCount);

    void SetFrameStyle(int nStyle) { m_nFrameStyle = nStyle; }
    void SetBackground(COLORREF cr, BOOL bFill)
    {
        m_crBackground = cr;
        m_bFillBackground = bFill ? 1 : 0;
    }
    void EnableSmileyCodes(BOOL bOn) { m_bSmileyCodes = bOn ? 1 : 0; }
    void EnableScrolling(BOOL bOn);
    void SetLeftMargin(int n) { m_nMarginLeft = n; }
    void EnableSelection(BOOL bOn) { m_bSelectionAllowed = bOn ? 1 : 0; }
    void SetAutoSip(BOOL bOn) { m_bAutoSip = bOn ? 1 : 0; }
    void SetReadOnly(BOOL bReadOnly);
    void SetInputMode(int nMode, int nSipHeight);
    int GetBottomBarHeight() const;

    int GetLeftMargin() const { return m_nMarginLeft; }
    int GetRightMargin() const { return m_nMarginRight; }
    int GetTopMargin() const { return m_nMarginTop; }
    BOOL IsSmileyCodes() const { return m_bSmileyCodes; }
    BOOL IsHandlesShown() const { return m_bHandlesShown; }
    BOOL IsBubbleShown() const { return m_bBubbleShown; }
    BOOL IsMagnifying() const { return m_bMagnifying; }
    BOOL IsCaretShown() const { return m_bCaretShown; }
    BOOL IsLayoutDone() const { return m_bLayoutDone.load(); }
    CRichTextDoc* GetDoc() const { return m_pDoc; }
    UiActionBubble* GetBubble() const { return m_pBubble; }
    CSelectionHandle* GetStartHandle() const { return m_pHandleStart; }
    CSelectionHandle* GetEndHandle() const { return m_pHandleEnd; }
    CJxKeypadWnd* GetKeypad() const { return m_pKeypad; }
    const CKineticScroll& Scroll() const { return m_scroll; }
    UINT ScrollTimerId() const { return m_scroll.TimerId(); }

private:
    // Layout thread.
    static void OnFirstScreenComposed(CRichTextOwner* pOwner, int nCaretAdjust);
    static void OnComposeFinished(CRichTextOwner* pOwner, int nCaretAdjust);
    void SetCaretPosClamped(int nLine, int nCol);
    void PostFromLayout(UINT msg, WPARAM wParam, LPARAM lParam);

    int ExtentWithMargins();
    bool UsesKeypad() const;
    bool ScrollsItself();
    // The bubble's place for the caret as it stands (host-window coordinates), without showing it:
    // painted there at once, or (Move) left for the window's next paint.
    void PlaceBubbleAtCaret();
    void MoveBubbleToCaret();
    // rc (host-window coordinates) lies in the window where neither a child window nor the input panel
    // covers it.
    bool IsUncoveredInWindow(const RECT& rc);
    void Repaint();
    void PostNotify(UINT nCode, int nCount);
    void SendNotify(UINT nCode, int nCount);
    void SendHeight();
    void CreateKeypad(const RECT& rcArea, DWORD dwExStyle);
    void ReleaseCaret();
    void EndMagnifier();
    // The text cut to the room the limit leaves (L counts CR LF as two) and its breaks made CR.
    bool PrepareInsert(const WCHAR* pszText, std::u16string* pText);
    void ApplyText(const std::u16string& text, BOOL bCompose);
    void KeepCaretVisibleAfterChar(WCHAR ch, int nRowBefore);
    void PaintSelection(HDC hdc, const RECT* prcWin, const RECT& rcInner, const RECT* prcClip);
    void DragStartHandle(int x, int y);
    void DragEndHandle(int x, int y);
    void ReleaseWithSelection(bool bPlainPress, bool bWasMagnifying, int nLineBefore, int nColBefore);
    void ReportTap(int x, int y);
    void HideHandles();
    void ShowBubble();
    void HideBubble();
    void SetBubbleItems(std::initializer_list<UINT> actions, int nWidth);
    void UpdateBubbleItems();
    // The length limit's one rule for every way in: the characters of the text as GetText's caller
    // sends it, a line break counting one; the room is never negative (INT_MAX without a limit).
    int TextCount();
    int Room();
    // Its element offset from (0, 0).
    int CaretOffset();
    int RangeCount(const RichEditRange& range);
    void BoundaryAt(int x, int y, int* pnLine, int* pnCol);
    int LastElementCol(int nLine);
    BOOL WriteClipboard(const RichEditRange& range);

    CRichTextDoc* m_pDoc;
    int m_nMaxLength;
    BYTE m_bFillBackground;
    int m_nFrameStyle;
    COLORREF m_crBackground;
    int m_nInputMode;
    int m_nSipHeight;
    CJxKeypadWnd* m_pKeypad;
    CKineticScroll m_scroll;
    BYTE m_bCaretShown;
    BYTE m_bMagnifying;
    CMagnifier* m_pMagnifier;
    BYTE m_bHandlesShown;
    CSelectionHandle* m_pHandleStart;
    CSelectionHandle* m_pHandleEnd;
    int m_nDragDX;
    int m_nDragDY;
    BYTE m_bSmileyCodes;
    int m_nMarginLeft;
    int m_nMarginRight;
    int m_nMarginTop;
    int m_nMarginBottom;
    BYTE m_bReadOnly;
    BYTE m_bScrollEnabled;
    BYTE m_bAutoSip;
    BYTE m_bBubbleShown;
    UiActionBubble* m_pBubble;
    std::atomic<bool> m_bComposeReady;
    std::atomic<bool> m_bLayoutDone;
    // Set by the first layout callback; SetText waits on it with its bound.
    HANDLE m_hReadyEvent;
    // The host window a running layout posts to, taken on the window thread when it starts.
    std::atomic<HWND> m_hLayoutHost;
    CSmileyTable m_smileys;
    CSmileyIndex m_smileyIndex; // m_smileys by last character
    BYTE m_bSelectionAllowed;
    // What each bubble item does, by the string id naming it.
    UINT m_nBubbleActions[EDIT_BUBBLE_ITEMS];
    // A SetText that came while a layout ran, applied when it has finished.
    std::u16string m_strPendingText;
    BYTE m_bTextPending;
    BYTE m_bPendingCompose;
};
