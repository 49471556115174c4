// UiRichEdit: construction, frame and setters, painting, the caret, scrolling, focus, keys and the
// layout callbacks.
#include "richedit/UiRichEdit.h"

#include <algorithm>

#include "JxSettings.h"
#include "draw/DcScope.h"
#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
#include "draw/Image.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "edit/EditActions.h"
#include "input/InputPanel.h"
#include "input/Keypads.h"
#include "rich/RichTextDoc.h"
#include "rich/RichTextElement.h"
#include "rich/RichTextLine.h"
#include "touch/Magnifier.h"
#include "touch/SelectionHandle.h"
#include "window/JxMessages.h"
#include "window/JxWnd.h"
#include "window/WinManager.h"

namespace {

// Runs the window-side life of a rich-text control: it builds and tears down the document and its
// helpers, paints frame, text and selection, and keeps caret and scroll position in step. The
// document holds rows and elements; the control holds m_nTopPos, which is zero or negative once
// scrolled down, and passes it on through SetTopPos. Repaint leads to OnPaint, which puts the
// caret back after drawing. Layout may run on another thread, whose callbacks set atomic flags,
// move the caret under the document's lock and post messages that OnPostedCall handles on the
// window thread.
constexpr COLORREF kRoundFramePen = 0x8E8A87;
constexpr int kRoundFrameRadius = 14;
constexpr int kImageFrameInset = 5;
constexpr UINT kFrameTopImage = 219;
constexpr COLORREF kMagnifierBar = 0xC80000;
constexpr int kMagnifierBarWidth = 4;
// COLORREF stores its bytes as blue, green, red, so this is blue 0xE9, green 0xA0 and red 0, a
// bright blue.
constexpr COLORREF kSelectionFill = 0xE9A000;
constexpr int kSelectionExtraBottom = 5;
constexpr int kHandleVisibleTop = 10;
constexpr int kHandleVisibleBottom = 790;
constexpr int kReadOnlyLongPressMs = 400;
constexpr int kDefaultBottomBar = 65;
constexpr int kWideWorkArea = 720;
constexpr int kInputPanelSelect = 2;
constexpr int kInputPanelSelectCount = 5;

// Posted calls from the layout thread, run on the window thread.
constexpr LPARAM kCallLayoutRepaint = 1;
// Both values must stay different from RICHEDIT_CALL_APPLY_PENDING, which is 3, because
// OnPostedCall tells the three apart by this number alone.
constexpr LPARAM kCallLayoutFinished = 2;

} // namespace

// m_scroll gets a callable rather than a number, so the extent is measured when the scroller asks
// and follows later edits. m_bLayoutDone starts true because no layout is running yet. The ready
// event is manual-reset and starts unsignalled: once set, it stays set until it is reset
// explicitly.
UiRichEdit::UiRichEdit()
    : m_pDoc(new CRichTextDoc), m_nMaxLength(-1), m_bFillBackground(1), m_nFrameStyle(RICHEDIT_FRAME_NONE),
      m_crBackground(0xFFFFFF), m_nInputMode(0), m_nSipHeight(-1), m_pKeypad(nullptr),
      m_scroll(*this, [this] { return ExtentWithMargins(); }), m_bCaretShown(0), m_bMagnifying(0),
      m_pMagnifier(nullptr), m_bHandlesShown(0), m_pHandleStart(nullptr), m_pHandleEnd(nullptr), m_nDragDX(0),
      m_nDragDY(0), m_bSmileyCodes(0), m_nMarginLeft(10), m_nMarginRight(10), m_nMarginTop(10),
      m_nMarginBottom(10), m_bReadOnly(0), m_bScrollEnabled(1), m_bAutoSip(1), m_bBubbleShown(0),
      m_pBubble(NewEditBubble(RICHEDIT_BUBBLE_ID, this)), m_bComposeReady(false), m_bLayoutDone(true),
      m_hReadyEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_hLayoutHost(nullptr),
      m_bSelectionAllowed(1), m_nBubbleActions{}, m_bTextPending(0), m_bPendingCompose(0)
{
    SetLongPressEnabled(TRUE);
    SetFocusOnTap(TRUE);
    SetNotifyPointer(TRUE);
    SetKineticScroll(TRUE);
    m_pDoc->SetOwner(this);
    // Both callbacks are static and run on the layout thread, so they receive the owner as an
    // argument and must leave painting to the window thread.
    m_pDoc->SetCallbacks(&UiRichEdit::OnFirstScreenComposed, &UiRichEdit::OnComposeFinished);
    SetBubbleItems({IDS_EDIT_SELECT, IDS_EDIT_SELECT_ALL, IDS_EDIT_PASTE}, EDIT_BUBBLE_WIDTH);
    InitSmileys();
}

UiRichEdit::~UiRichEdit()
{
    if (UsesKeypad()) {
        if (m_pKeypad != nullptr)
            m_pKeypad->Show(FALSE, FALSE);
    } else if (HasFocus()) {
        UiWin::SetFocus(FALSE);
    }
    // A visible bubble has to be taken off the manager while the object still exists; it is
    // deleted further down.
    if (m_pBubble->IsVisible())
        m_pBubble->Hide(GetManager());
    // The document's icons point at the smiley entries, and its layout thread may still be matching
    // against them: the document (which stops and waits for that thread) goes first.
    delete m_pDoc;
    m_pDoc = nullptr;
    for (auto& entry : m_smileys)
        delete entry.second;
    m_smileys.clear();
    delete m_pKeypad;
    delete m_pHandleStart;
    delete m_pHandleEnd;
    delete m_pMagnifier;
    delete m_pBubble;
    // The layout callbacks signal this event, so it may be closed only after the document, and
    // with it the layout thread, is gone.
    CloseHandle(m_hReadyEvent);
}

// ---- setters

void UiRichEdit::EnableScrolling(BOOL bOn)
{
    m_bScrollEnabled = bOn ? 1 : 0;
    // The drag mode also steers EnsureCaretVisible through ScrollsItself: with DRAG_SCROLL_NEVER
    // the caret is brought into view by asking the host to scroll or grow, not by moving the text.
    SetDragScrollMode(bOn ? DRAG_SCROLL_ALWAYS : DRAG_SCROLL_NEVER);
    SetKineticScroll(bOn);
}

void UiRichEdit::SetReadOnly(BOOL bReadOnly)
{
    if (bReadOnly)
        UiWin::SetFocus(FALSE);
    if (GetManager() != nullptr)
        UpdateCaret();
    m_bReadOnly = bReadOnly ? 1 : 0;
    SetLongPressTime(kReadOnlyLongPressMs);
}

// Decides between the control's own keypad window and the system input panel; the focus code and
// the destructor branch on it, so a further keypad mode has to be added here and in CreateKeypad.
bool UiRichEdit::UsesKeypad() const
{
    return m_nInputMode == INPUT_MODE_NUMPAD || m_nInputMode == INPUT_MODE_PHONEPAD;
}

// Without a host window the mode is just remembered, and OnSetFocus creates the keypad on the
// first focus. A height of -1 lets GetBottomBarHeight choose the bar from the work area.
void UiRichEdit::SetInputMode(int nMode, int nSipHeight)
{
    m_nInputMode = nMode;
    m_nSipHeight = nSipHeight;
    if (GetHostWnd() == nullptr || !UsesKeypad())
        return;
    RECT rcArea;
    GetWorkArea(&rcArea);
    CreateKeypad(rcArea, 0);
}

int UiRichEdit::GetBottomBarHeight() const
{
    if (m_nSipHeight != -1)
        return m_nSipHeight;
    RECT rcArea;
    GetWorkArea(&rcArea);
    // The test is for exact equality: a work area 720 wide reserves nothing at the bottom, while
    // one 719 or 800 wide reserves 65.
    return rcArea.right - rcArea.left == kWideWorkArea ? 0 : kDefaultBottomBar;
}

// Replaces the existing keypad. m_pKeypad is cleared first and set again only after the child
// window was created, so a failure leaves it null and callers must test it before use.
void UiRichEdit::CreateKeypad(const RECT& rcArea, DWORD dwExStyle)
{
    HWND hWnd = GetHostWnd();
    if (hWnd == nullptr)
        return;
    delete m_pKeypad;
    m_pKeypad = nullptr;
    bool bDigits = m_nInputMode == INPUT_MODE_NUMPAD;
    CJxKeypadWnd* pKeypad = bDigits ? static_cast<CJxKeypadWnd*>(new CJxNumPadWnd) : new CJxPhonePadWnd;
    int nHeight = bDigits ? NUMPAD_HEIGHT : PHONEPAD_HEIGHT;
    pKeypad->SetTargetWnd(hWnd);
    // The keypad's lower edge rests on top of the bottom bar: with an area ending at 1280 and a
    // bar of 65, it ends at 1215.
    int y = rcArea.bottom - GetBottomBarHeight() - nHeight;
    if (!pKeypad->CreateChild(0, y, NUMPAD_WIDTH, nHeight, hWnd, 0, dwExStyle)) {
        delete pKeypad;
        return;
    }
    m_pKeypad = pKeypad;
}

void UiRichEdit::SetTextColor(COLORREF cr)
{
    m_pDoc->SetTextColor(cr, TRUE);
    UiWin::SetTextColor(cr);
}

void UiRichEdit::SetFontSize(int nSize)
{
    m_pDoc->SetFontSize(nSize, TRUE);
    UiWin::SetFontSize(nSize);
}

void UiRichEdit::SetPos(int x, int y, int nWidth, int nHeight, UINT nFlags)
{
    // The shift is measured against the old m_nX and m_nY, so it has to be taken before the base
    // SetPos runs. Moving from x 10 to x 30 gives 20; SETPOS_KEEP_POSITION gives 0 whatever x and
    // y hold.
    const int dx = nFlags & SETPOS_KEEP_POSITION ? 0 : x - m_nX;
    const int dy = nFlags & SETPOS_KEEP_POSITION ? 0 : y - m_nY;
    UiWin::SetPos(x, y, nWidth, nHeight, nFlags);
    m_pDoc->SetRect(x, y, nWidth, nHeight, nFlags);
    // The bubble lies over the whole window, not inside the edit: it follows the edit's move (a tap
    // that gives the focus shows it before the window's layout for typing moves the edit). At the caret
    // it is placed again, since what covers the window around the edit's new place differs. Either way it
    // waits for the window's next paint, which the layout gives once, whole.
    if (m_pBubble->IsVisible() && (dx != 0 || dy != 0) && !m_bHandlesShown)
        MoveBubbleToCaret();
    else if (m_pBubble->IsVisible() && (dx != 0 || dy != 0))
        m_pBubble->MoveBy(dx, dy);
    // The caret is the window's, placed in window coordinates: it goes with the edit too (painting an
    // empty edit does not place it again).
    if ((dx != 0 || dy != 0) && GetManager() != nullptr && HasFocus())
        UpdateCaret();
}

int UiRichEdit::GetContentHeight()
{
    int nHeight = 0;
    m_pDoc->MeasureAll(nullptr, &nHeight);
    return nHeight;
}

// The full scrollable height. With 500 of content and margins of 10 and 10 it is 520, so in a
// control 300 high the top position runs from 0 down to -220.
int UiRichEdit::ExtentWithMargins()
{
    return GetContentHeight() + m_nMarginTop + m_nMarginBottom;
}

void UiRichEdit::DrawVScrollBar(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    if (ExtentWithMargins() > m_nHeight)
        UiWin::DrawVScrollBar(hdc, prcWin, prcClip);
}

void UiRichEdit::DrawScrollBarFade(HDC hdc, const RECT* prcWin, UINT nImageId)
{
    if (ExtentWithMargins() > m_nHeight)
        UiWin::DrawScrollBarFade(hdc, prcWin, nImageId);
}

int UiRichEdit::GetLinesHeight(int nFirst, int nCount)
{
    int nHeight = 0;
    if (nFirst >= 0 && nCount > 0)
        m_pDoc->MeasureLines(static_cast<UINT>(nFirst), static_cast<UINT>(nCount), nullptr, &nHeight);
    return nHeight;
}

int UiRichEdit::LineFromY(int y)
{
    int nLine = 0, nCol = 0;
    m_pDoc->PositionFromPoint(0, y, &nLine, &nCol);
    return nLine;
}

int UiRichEdit::DeleteBackUnit()
{
    return m_pDoc->DeleteBackUnit();
}

int UiRichEdit::CountPictures(int nFirst, int nCount)
{
    if (nFirst < 0)
        return 0;
    // A negative count means up to the last line. The max keeps a start past the end from becoming
    // a huge unsigned number: with 5 lines and a start of 7, the difference of -2 turns into 0.
    UINT n = nCount < 0 ? static_cast<UINT>(std::max(m_pDoc->GetLineCount() - nFirst, 0))
                        : static_cast<UINT>(nCount);
    return m_pDoc->CountPictures(static_cast<UINT>(nFirst), n);
}

// Has to run on the window thread, which is why the layout callbacks post a request that ends
// here.
void UiRichEdit::Repaint()
{
    Invalidate(nullptr);
    Update();
}

void UiRichEdit::PostNotify(UINT nCode, int nCount)
{
    // The code travels in the low word and the count in the high word, so each is cut to 16 bits:
    // code 3 with count 1 arrives as 0x00010003.
    PostToHost(JX_WM_RICHEDIT_NOTIFY, static_cast<WPARAM>(m_nId), MAKELONG(nCode, nCount));
}

void UiRichEdit::SendNotify(UINT nCode, int nCount)
{
    SendToHost(JX_WM_RICHEDIT_NOTIFY, static_cast<WPARAM>(m_nId), MAKELONG(nCode, nCount));
}

void UiRichEdit::SendHeight()
{
    // Here the value is in WPARAM and the control id in LPARAM, the reverse of the notify
    // messages. OnComposeFinished posts the same message and has to keep the same layout.
    SendToHost(JX_WM_RICHEDIT_HEIGHT, static_cast<WPARAM>(ExtentWithMargins()), static_cast<LPARAM>(m_nId));
}

// ---- painting

void UiRichEdit::DrawBackground(HDC hdc, const RECT* prc)
{
    // m_bFillBackground governs just this first fill; the rounded and rectangular frames below use
    // m_crBackground in any case. Without a frame style nothing is drawn, and whatever lies behind
    // the control stays visible.
    if (m_bFillBackground && m_nFrameStyle != RICHEDIT_FRAME_NONE) {
        RECT rcFill = *prc;
        // Keeps the fill inside the frame image's border: an area of 100 by 50 is filled as 90 by
        // 40.
        if (m_nFrameStyle == RICHEDIT_FRAME_IMAGE)
            InflateRect(&rcFill, -kImageFrameInset, -kImageFrameInset);
        HBRUSH hBrush = CreateSolidBrush(m_crBackground);
        FillRect(hdc, &rcFill, hBrush);
        DeleteObject(hBrush);
    }
    switch (m_nFrameStyle) {
    case RICHEDIT_FRAME_ROUNDED:
        FillRoundRect(hdc, prc, kRoundFrameRadius, kRoundFramePen, m_crBackground);
        break;
    case RICHEDIT_FRAME_RECT:
        FillRectangle(hdc, prc, m_crBackground, m_crBackground);
        break;
    case RICHEDIT_FRAME_RECT_TOP_IMAGE:
        FillRectangle(hdc, prc, m_crBackground, m_crBackground);
        // The image spans the control's whole width at its own height, over the fill just drawn;
        // if it can't be loaded, the plain rectangle remains.
        if (CImage* pImage = GetImage(GetResModule(), kFrameTopImage, TRUE)) {
            RECT rcImage{prc->left, prc->top, prc->right, prc->top + pImage->GetHeight()};
            pImage->Draw(hdc, &rcImage, TRUE, FALSE);
        }
        break;
    case RICHEDIT_FRAME_IMAGE:
        DrawImageFrame(hdc, prc);
        break;
    default:
        break;
    }
}

void UiRichEdit::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    DrawBackground(hdc, prcWin);
    CSelectScope font(hdc, GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    CTextColorScope color(hdc, m_crText);
    CTransparentTextScope transparent(hdc);
    RECT rcInner{prcWin->left + m_nMarginLeft, prcWin->top + m_nMarginTop, prcWin->right - m_nMarginRight,
                 prcWin->bottom - m_nMarginBottom};
    RECT rcDraw;
    if (!IntersectRect(&rcDraw, &rcInner, prcClip))
        return;
    // SelectRange calls elsewhere pass the element count less one, so a count of one stands for an
    // empty text. Leaving here also skips the caret update at the end, so an empty edit relies on
    // other calls to place its caret.
    if (m_pDoc->GetElementCount() < 2 &&
        m_pDoc->CountPictures(0, static_cast<UINT>(m_pDoc->GetLineCount())) == 0)
        return;
    CSavedDcScope saved(hdc);
    IntersectClipRect(hdc, rcDraw.left, rcDraw.top, rcDraw.right, rcDraw.bottom);
    if (m_bMagnifying) {
        int x = 0, y = 0, h = 0;
        m_pDoc->GetCaretRect(&x, &y, &h);
        int wx = x, wy = 0;
        MapToWindow(this, &wx, &wy, TRUE);
        // The caret's y is its lower edge, so the bar reaches up by h: with y 40, h 20 and a top
        // position of -10 it covers 10 to 30 below the control's top. It is filled before the
        // document paints, so text is drawn over it.
        RECT rcBar{wx, wy + y + m_nTopPos - h, wx + kMagnifierBarWidth, wy + y + m_nTopPos};
        HBRUSH hBrush = CreateSolidBrush(kMagnifierBar);
        FillRect(hdc, &rcBar, hBrush);
        DeleteObject(hBrush);
    }
    if (m_bHandlesShown && m_pHandleStart != nullptr && m_pHandleEnd != nullptr)
        PaintSelection(hdc, prcWin, rcInner, &rcDraw);
    else
        m_pDoc->Paint(hdc, &rcInner, &rcDraw);
    // Scrolling repaints through here, so the caret follows the text; UpdateCaret also hides it
    // once it has left the visible area.
    if (m_bCaretShown)
        UpdateCaret();
}

void UiRichEdit::PaintSelection(HDC hdc, const RECT* prcWin, const RECT& rcInner, const RECT* prcClip)
{
    RichEditRange range;
    // Brings the handles up to date and yields the range they enclose. OnPaint calls this method
    // only when both handles exist, which PlaceHandles needs to give a range.
    PlaceHandles(&range);
    HBRUSH hBrush = CreateSolidBrush(kSelectionFill);
    int nScroll = m_pDoc->GetScrollTop();
    for (int r = range.nLine1; r <= range.nLine2; ++r) {
        CRichTextLine* pRow = m_pDoc->GetLine(static_cast<UINT>(r));
        if (pRow == nullptr)
            break;
        int nLeft = 0, nRight = 0, nBottom = 0;
        m_pDoc->GetPositionXY(static_cast<UINT>(r), 0, &nLeft, &nBottom);
        // A row inside the range is filled to the end of its content. The first and last rows then
        // override one side each, and when the range lies in a single row both overrides apply.
        nRight = m_nMarginLeft + pRow->GetContentRight();
        if (r == range.nLine1)
            m_pDoc->GetPositionXY(static_cast<UINT>(r), static_cast<UINT>(range.nCol1), &nLeft, nullptr);
        // The range includes its last element, so the right edge is where the next one begins:
        // columns 2 to 4 are filled up to the start of column 5.
        if (r == range.nLine2)
            m_pDoc->GetPositionXY(static_cast<UINT>(r), static_cast<UINT>(range.nCol2 + 1), &nRight, nullptr);
        int nTop = nBottom - pRow->GetHeight();
        RECT rc{prcWin->left + nLeft, prcWin->top + nTop + nScroll, prcWin->left + nRight,
                prcWin->top + nBottom + nScroll + kSelectionExtraBottom};
        FillRect(hdc, &rc, hBrush);
    }
    DeleteObject(hBrush);
    // The elements are marked just for this one paint, after the fill so that they appear on top
    // of it. The call that clears the mark must use the same range, or elements would stay drawn
    // as selected.
    m_pDoc->SetSelected(TRUE, static_cast<UINT>(range.nLine1), static_cast<UINT>(range.nCol1),
                        static_cast<UINT>(range.nLine2), static_cast<UINT>(range.nCol2));
    m_pDoc->Paint(hdc, &rcInner, prcClip);
    m_pDoc->SetSelected(FALSE, static_cast<UINT>(range.nLine1), static_cast<UINT>(range.nCol1),
                        static_cast<UINT>(range.nLine2), static_cast<UINT>(range.nCol2));
    // The handles can reach outside the text area, so OnPaint's clipping is lifted before they are
    // drawn.
    SelectClipRgn(hdc, nullptr);
    for (CSelectionHandle* pHandle : {m_pHandleStart, m_pHandleEnd}) {
        pHandle->SetOrigin(pHandle->GetLeft(), pHandle->GetLineY() + nScroll);
        pHandle->SetPosition(prcWin->left, prcWin->top);
        const RECT& rcHandle = pHandle->GetDrawRect();
        // A handle is judged by its lower edge alone and is skipped when that falls outside 10 to
        // 790.
        if (rcHandle.bottom >= kHandleVisibleTop && rcHandle.bottom <= kHandleVisibleBottom)
            pHandle->Draw(hdc);
    }
}

// ---- caret

void UiRichEdit::ReleaseCaret()
{
    if (HWND hWnd = GetHostWnd())
        ReleaseWindowCaret(hWnd);
    m_bCaretShown = 0;
}

// Places the caret first, then decides whether it may stay visible, so it can be called after a
// move, scroll or edit. Without focus or in read-only mode it returns at once and leaves
// m_bCaretShown as it was.
void UiRichEdit::UpdateCaret()
{
    if (!HasFocus() || m_bReadOnly)
        return;
    m_pDoc->PlaceCaret();
    int x = 0, y = 0, h = 0;
    m_pDoc->GetCaretRect(&x, &y, &h);
    int mx = x + GetScrollPosX();
    // The caret's middle is tested, so it disappears once more than half of it is above the top: y
    // 40, h 20 and a top position of -35 give -5, and the caret is released.
    int my = y + m_nTopPos - h / 2;
    if (mx < 0 || mx > m_nWidth || my < 0 || my > m_nHeight) {
        ReleaseCaret();
        return;
    }
    m_bCaretShown = 1;
    if (UiWin* pContainer = FindScrollContainer()) {
        // Inside a scrolling container the caret may lie within the edit and still be scrolled out
        // of sight, so its place is tested again relative to the container.
        int cx = mx + m_nX, cy = my + m_nY;
        if (cx < 0 || cx > pContainer->GetWidth() || cy < 0 || cy > pContainer->GetHeight())
            ReleaseCaret();
    }
}

bool UiRichEdit::ScrollsItself()
{
    int nMode = GetDragScrollMode();
    // The second mode also holds while the text is scrolled, even if it fits: after a deletion
    // shortens a scrolled text, it can still be moved back to the top.
    return nMode == DRAG_SCROLL_ALWAYS ||
           (nMode == DRAG_SCROLL_WHEN_TALLER && (ExtentWithMargins() > m_nHeight || m_nTopPos != 0));
}

// Two ways to reveal the caret's row. A control that scrolls itself shifts its own text; otherwise
// it reports its height when the text no longer fits, and asks the host to scroll the container by
// the missing distance.
void UiRichEdit::EnsureCaretVisible()
{
    int nLine = m_pDoc->GetCaretLine();
    if (ScrollsItself()) {
        if (nLine == 0) {
            SetTopPos(0);
        } else {
            int nAbove = GetLinesHeight(0, nLine);
            int nRow = GetLinesHeight(nLine, 1);
            int nThrough = nAbove + nRow;
            if (nAbove + m_nMarginTop + m_nTopPos < 0)
                ScrollBy(nRow - m_nTopPos - nAbove - m_nMarginTop);
            else if (m_nHeight >= nThrough + m_nMarginTop + m_nMarginBottom + m_nTopPos)
                Repaint();
            else
                ScrollBy(m_nHeight - m_nTopPos - nThrough - m_nMarginTop - m_nMarginBottom);
        }
        UpdateCaret();
        return;
    }
    if (m_nHeight < ExtentWithMargins() + m_nTopPos)
        SendHeight();
    if (UiWin* pContainer = FindScrollContainer()) {
        int x = 0, y = 0, h = 0;
        m_pDoc->GetCaretRect(&x, &y, &h);
        int wx = x, wy = y + m_nTopPos;
        MapToWindow(this, &wx, &wy, TRUE);
        int cx = 0, cy = 0;
        MapToWindow(pContainer, &cx, &cy, TRUE);
        int nBottom = wy;
        if (nBottom > cy + pContainer->GetHeight()) {
            // Asks for the overshoot plus one line spacing: a caret ending at 530 in a container
            // that ends at 500, with a spacing of 24, requests 54.
            SendToHost(JX_WM_RICHEDIT_SCROLL_DOWN,
                       static_cast<WPARAM>(m_pDoc->GetLineSpacing() + nBottom - cy - pContainer->GetHeight()),
                       static_cast<LPARAM>(m_nId));
            // UpdateCaret may have cleared this flag while the caret was outside the container.
            // OnPaint restores the caret only when it is set, so the repaint below needs it.
            m_bCaretShown = 1;
        } else if (nBottom - h < cy) {
            // The distance by which the caret's upper edge is hidden: a container starting at 100
            // and a caret from 90 to 110 give 10.
            SendToHost(JX_WM_RICHEDIT_SCROLL_UP, static_cast<WPARAM>(cy + h - nBottom),
                       static_cast<LPARAM>(m_nId));
            m_bCaretShown = 1;
        }
    }
    Repaint();
}

// ---- scrolling

void UiRichEdit::StartScroll(double dSpeed)
{
    m_scroll.Start(dSpeed);
}

void UiRichEdit::OnTimer(UINT nId)
{
    m_scroll.OnTimer(nId);
}

// Besides stopping the motion, this restores what depends on a resting text: a bubble visible next
// to the handles counts as shown again, so OnKillFocus will hide it, and the caret is placed anew.
void UiRichEdit::StopScroll()
{
    m_scroll.Stop();
    if (m_bHandlesShown && m_pBubble->IsVisible())
        m_bBubbleShown = 1;
    if (m_bCaretShown || HasFocus())
        UpdateCaret();
}

// Keeps the control's and the document's scroll positions equal; painting uses both, so m_nTopPos
// should not be changed alone. The value is taken without a range check, which leaves the limits
// to the caller.
void UiRichEdit::SetTopPos(int nTopPos)
{
    m_nTopPos = nTopPos;
    m_pDoc->SetScrollTop(nTopPos);
    Repaint();
}

void UiRichEdit::ScrollTo(int nWhere, int nPosition, BOOL bAnimate)
{
    int nExtent = ExtentWithMargins();
    // Requests that match neither case below go to the top, including a position of zero or more
    // and a text that fits.
    int nTarget = 0;
    if (nWhere == SCROLL_TO_END && nExtent >= m_nHeight)
        nTarget = m_nHeight - nExtent;
    else if (nWhere == SCROLL_TO_POSITION && nPosition < 0 && nExtent > m_nHeight)
        nTarget = std::max(nPosition, m_nHeight - nExtent);
    m_bScrolling = 1;
    MoveTopPosTo(nTarget, bAnimate);
    m_bScrolling = 0;
    Repaint();
}

void UiRichEdit::OnParentScrollStart()
{
    OutputDebugStringW(u"OnParentScrollStart\n");
    if (m_bCaretShown)
        ReleaseCaret();
}

void UiRichEdit::OnParentScrollStop()
{
    OutputDebugStringW(u"OnParentScrollStop\n");
    if (HasFocus())
        UpdateCaret();
}

// ---- focus

void UiRichEdit::OnSetFocus(UiWin* pPrevious)
{
    HWND hWnd = GetHostWnd();
    // A read-only or hidden edit takes the focus silently, with no caret, no panel and no
    // notification to the host.
    if (GetManager() == nullptr || hWnd == nullptr || !IsWindowVisible(hWnd) || m_bReadOnly)
        return;
    if (UsesKeypad()) {
        if (m_pKeypad == nullptr) {
            RECT rcArea;
            if (WindowMap::Instance().Lookup(hWnd) != nullptr)
                ::GetClientRect(hWnd, &rcArea);
            else
                GetWorkArea(&rcArea);
            // WS_EX_NOACTIVATE keeps a tap on the keypad from activating it and so taking
            // activation from the host window.
            CreateKeypad(rcArea, WS_EX_NOACTIVATE);
        }
        HideSip();
        if (m_pKeypad != nullptr)
            m_pKeypad->Show(TRUE, TRUE);
    } else if (pPrevious != this || (!IsSipVisible() && m_bAutoSip)) {
        UpdateCaret();
        if (m_bAutoSip) {
            RECT rcSip;
            ShowSip(&rcSip, static_cast<UINT>(m_nInputMode), m_nSipHeight);
        }
    }
    PostNotify(JX_MN_EDIT_FOCUS, 1);
}

// The input panel closes only if no other control takes the focus and no composition is running;
// passing the focus from one edit to another therefore doesn't close it here.
void UiRichEdit::OnKillFocus(UiWin* pNext)
{
    if (pNext == nullptr && !HasComposition() && !UsesKeypad())
        HideSip();
    if (UsesKeypad() && m_pKeypad != nullptr)
        m_pKeypad->Show(FALSE, FALSE);
    ReleaseCaret();
    if (m_bMagnifying)
        EndMagnifier();
    // What the bubble offers acts on the focused control: without the focus it has nothing to offer.
    if (m_bBubbleShown)
        HideBubble();
}

void UiRichEdit::EndMagnifier()
{
    m_bMagnifying = 0;
    delete m_pMagnifier;
    m_pMagnifier = nullptr;
    SetScrollWithParent(TRUE);
}

// ---- keys and the input panel

void UiRichEdit::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    bool bCtrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // The exact comparison accepts a press whose repeat count is 1 and whose other bits are all
    // zero.
    if (bCtrl && lParam == 1) {
        switch (wParam) {
        case 'A':
            // The last position is left out of the count, in line with an empty text having an
            // element count of one.
            SelectRange(0, 0, m_pDoc->GetElementCount() - 1);
            if (m_bSelectionAllowed)
                m_bHandlesShown = 1;
            Repaint();
            return;
        case 'C':
            Copy();
            HideHandles();
            Repaint();
            return;
        case 'V':
            if (!m_bHandlesShown)
                Paste();
            return;
        case 'X':
            Cut();
            Repaint();
            return;
        default:
            break;
        }
    }
    // Clears the whole content, not one element. Ctrl with Delete gets here too, since the switch
    // above lets keys it doesn't know pass.
    if (wParam == VK_DELETE && lParam == 1 && !m_bReadOnly) {
        ClearAll();
        Repaint();
    }
}

void UiRichEdit::OnInputPanelMessage(WPARAM wParam, LPARAM)
{
    if (wParam != kInputPanelSelect || m_pDoc->GetElementCount() <= 1 ||
        m_nTopPos + m_nMarginTop + GetContentHeight() < 0 || HasComposition())
        return;
    if (m_bHandlesShown) {
        HideHandles();
    } else {
        // The height hidden above the visible part: the edit's own scroll if it scrolls itself,
        // otherwise how far the edit has moved above its parent's top.
        int nHidden = ScrollsItself() ? -m_nTopPos : -m_nY;
        int nRow = 0, nAbove = 0;
        int nLines = m_pDoc->GetLineCount();
        // Skips the rows that are hidden completely, but stops at the last one. With rows of 20
        // and 50 hidden, it ends at row 2 with 40 above it.
        while (nRow < nLines - 1 && nAbove + GetLinesHeight(nRow, 1) <= nHidden)
            nAbove += GetLinesHeight(nRow++, 1);
        // A row more than half hidden is passed over as well: 55 hidden leaves 15 of row 2
        // covered, so row 3 is chosen, while 50 leaves exactly half and keeps row 2.
        if (nHidden - nAbove > GetLinesHeight(nRow, 1) / 2 && nRow < nLines - 1)
            ++nRow;
        SelectRange(nRow, 0, kInputPanelSelectCount);
        if (m_bSelectionAllowed)
            m_bHandlesShown = 1;
    }
    Repaint();
}

// ---- the layout callbacks

void UiRichEdit::PostFromLayout(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Posting doesn't wait for the receiver. That matters because the window thread may be blocked
    // in SetText until these very callbacks signal it. With no host the message is dropped.
    if (HWND hHost = m_hLayoutHost.load())
        PostMessageW(hHost, msg, wParam, lParam);
}

// Layout thread.
void UiRichEdit::OnFirstScreenComposed(CRichTextOwner* pOwner, int)
{
    auto* pThis = static_cast<UiRichEdit*>(pOwner);
    pThis->m_bComposeReady.store(true);
    pThis->SetCaretPosClamped(0, 0);
    // Queued before the window thread leaves SetText's wait, so the repaint is there when it looks.
    pThis->PostFromLayout(JX_WM_POSTED_CALL, reinterpret_cast<WPARAM>(static_cast<UiWin*>(pThis)),
                          kCallLayoutRepaint);
    SetEvent(pThis->m_hReadyEvent);
}

// Layout thread. The repaint and the height go to the window thread: painting belongs to it.
void UiRichEdit::OnComposeFinished(CRichTextOwner* pOwner, int)
{
    auto* pThis = static_cast<UiRichEdit*>(pOwner);
    pThis->m_bComposeReady.store(true);
    // Must be set before the call is posted: OnPostedCall reads it to decide whether a kept text
    // may be applied.
    pThis->m_bLayoutDone.store(true);
    pThis->SetCaretPosClamped(0, 0);
    // WPARAM carries no type, and the class has several bases, so the pointer is converted to
    // UiWin first; the receiving side has to read it back as that type.
    pThis->PostFromLayout(JX_WM_POSTED_CALL, reinterpret_cast<WPARAM>(static_cast<UiWin*>(pThis)),
                          kCallLayoutFinished);
    int nHeight = 0;
    pThis->m_pDoc->MeasureAll(nullptr, &nHeight);
    pThis->PostFromLayout(JX_WM_RICHEDIT_HEIGHT,
                          static_cast<WPARAM>(nHeight + pThis->m_nMarginTop + pThis->m_nMarginBottom),
                          static_cast<LPARAM>(pThis->m_nId));
    // Last: the window thread leaves SetText's wait with the repaint and the height already queued.
    SetEvent(pThis->m_hReadyEvent);
}

// Both layout calls repaint. The finishing call and the retry then apply a text that SetText kept
// during the layout, provided the layout has reported its end.
void UiRichEdit::OnPostedCall(LPARAM lValue)
{
    if (lValue != kCallLayoutRepaint && lValue != kCallLayoutFinished && lValue != RICHEDIT_CALL_APPLY_PENDING)
        return;
    if (lValue != RICHEDIT_CALL_APPLY_PENDING)
        Repaint();
    if (lValue == kCallLayoutRepaint || !m_bTextPending || !m_bLayoutDone.load())
        return;
    if (m_pDoc->IsComposing()) {
        // The layout has reported its end but its thread is still leaving the document: once more later.
        PostCall(this, RICHEDIT_CALL_APPLY_PENDING);
        return;
    }
    m_bTextPending = 0;
    std::u16string text;
    // The text is moved to a local and the flag cleared before SetText runs, so that call may keep
    // a new pending text without touching the characters it is reading.
    text.swap(m_strPendingText);
    SetText(text.c_str(), m_bPendingCompose);
}

// Any thread (the document is locked for the move).
void UiRichEdit::SetCaretPosClamped(int nLine, int nCol)
{
    CRichTextDocLock lock(m_pDoc);
    int nLast = m_pDoc->GetLineCount() - 1;
    if (nLast < 0)
        return;
    CRichTextLine* pLast = m_pDoc->GetLine(static_cast<UINT>(nLast));
    int nLastCol = std::max(static_cast<int>(pLast->GetElementCount()) - 1, 0);
    // The column is checked on the last line only; for earlier lines the caller must pass a valid
    // one. If the last line is 3 with 4 elements, both (5, 0) and (3, 9) end up at (3, 3).
    if (nLine < nLast || (nLine == nLast && nCol <= nLastCol)) {
        m_pDoc->SetCaretLine(nLine);
        m_pDoc->SetCaretCol(nCol);
    } else {
        m_pDoc->SetCaretLine(nLast);
        m_pDoc->SetCaretCol(nLastCol);
    }
}
