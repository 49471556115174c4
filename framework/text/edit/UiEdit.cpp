// UiEdit: construction, setters, the display text and its character boxes, horizontal scrolling,
// caret placement, painting and the two timers.
#include "edit/UiEdit.h"

#include <climits>
#include <string>

#include "JxSettings.h"
#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
#include "draw/Image.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "draw/Theme.h"
#include "input/InputPanel.h"
#include "input/Keypads.h"
#include "touch/Magnifier.h"
#include "touch/SelectionHandle.h"
#include "window/JxWnd.h"

namespace {

constexpr COLORREF kGreyText = 0x787878;
constexpr COLORREF kCaretDragBar = 0xC80000;
constexpr UINT kFrameImage = 134;
constexpr int kFrameCap = 8;
constexpr UINT kLabelFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr UINT kWideFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// Drops CR and LF, since the box shows a single line: "ab", CR, LF, "cd" becomes "abcd". NULL
// gives an empty string.
CWideString WithoutLineBreaks(const WCHAR* pszText)
{
    std::u16string str;
    for (const WCHAR* p = pszText; p != nullptr && *p != 0; ++p)
        if (*p != 13 && *p != 10)
            str.push_back(*p);
    return CWideString(str.c_str());
}

} // namespace

UiEdit::UiEdit()
    : m_nHeadLength(0), m_nTailLength(0), m_nMarginLeft(10), m_nMarginRight(10), m_nMaxLength(128),
      m_nCaretIndex(-1), m_nScrollX(0), m_ptLastPress{0, 0}, m_bCaretDragging(0), m_ptCaret{0, 0},
      m_nInputMode(0), m_pKeypad(nullptr), m_nFlags(EDIT_FLAG_FRAMED), m_pMagnifier(nullptr),
      m_nSipHeight(-1), m_bLabelRight(0), m_bSelectionAllowed(1), m_bBubbleShown(0), m_pBubble(nullptr),
      m_bSelecting(0), m_pHandleStart(nullptr),
      m_pHandleEnd(nullptr), m_ptGrabOffset{0, 0}, m_nBubbleActions{}, m_bCaretHeld(0)
{
    // This small DC is never painted on; Relayout selects the font into it to measure text outside
    // of painting.
    m_memDC.Create(1, 1, nullptr);
    m_nTextFormat = DT_SINGLELINE | DT_VCENTER;
    m_bFocusOnTap = 1;
    m_bLongPressEnabled = 1;
    m_nLongPressTime = 400;
    m_crText = GetThemeColor(SYSCLR_EDIT_TEXT);
    CreateBubble();
}

UiEdit::~UiEdit()
{
    // The input panel or keypad goes first, while the box and its window can still be asked about
    // it.
    if (UsesKeypad()) {
        if (m_pKeypad != nullptr)
            m_pKeypad->Show(FALSE, FALSE);
    } else {
        HideSip();
    }
    delete m_pKeypad;
    // The timers and the caret belong to the host window rather than to the box, so they are given
    // back here; otherwise a tick could still arrive for a box that is gone.
    if (HWND hWnd = GetHostWnd()) {
        KillTimer(hWnd, CaretTimerId());
        KillTimer(hWnd, RevealTimerId());
        if (m_bCaretHeld)
            ReleaseWindowCaret(hWnd);
    }
    delete m_pMagnifier;
    delete m_pBubble;
    delete m_pHandleStart;
    delete m_pHandleEnd;
}

void UiEdit::SetInputMode(int nMode, int nSipHeight)
{
    // Both values are stored before the keypad is made, because CreateKeypad picks its kind by the
    // mode and its place by the height. Without a host window they are only stored.
    m_nInputMode = nMode;
    m_nSipHeight = nSipHeight;
    if (UsesKeypad() && GetHostWnd() != nullptr) {
        RECT rcWork;
        CreateKeypad(*GetWorkArea(&rcWork));
    }
}

// The keypad stands at the bottom of rcArea (top and bottom count), above the bottom bar, hidden
// until the box has the focus; it types into the box's window.
void UiEdit::CreateKeypad(const RECT& rcArea)
{
    // The old keypad is deleted and its pointer cleared before anything can fail, so a missing
    // window or a failed creation leaves the box without a keypad, not with a dangling pointer.
    delete m_pKeypad;
    m_pKeypad = nullptr;
    HWND hWnd = GetHostWnd();
    if (hWnd == nullptr)
        return;
    bool bDigits = m_nInputMode == INPUT_MODE_NUMPAD;
    CJxKeypadWnd* pKeypad = bDigits ? static_cast<CJxKeypadWnd*>(new CJxNumPadWnd) : new CJxPhonePadWnd;
    int nHeight = bDigits ? NUMPAD_HEIGHT : PHONEPAD_HEIGHT;
    pKeypad->SetTargetWnd(hWnd);
    // The position counts from the top of the area: with top 40, bottom 1280 and a bar of 65 the
    // keypad starts at 1175 less its own height.
    int y = rcArea.bottom - rcArea.top - GetBottomBarHeight() - nHeight;
    if (!pKeypad->CreateChild(0, y, bDigits ? NUMPAD_WIDTH : PHONEPAD_WIDTH, nHeight, hWnd, 0, 0)) {
        delete pKeypad;
        return;
    }
    m_pKeypad = pKeypad;
}

void UiEdit::SetLabel(const WCHAR* pszText, BOOL bRight)
{
    m_bLabelRight = bRight ? 1 : 0;
    m_label.Assign(pszText);
}

void UiEdit::SetFramed(BOOL bFramed)
{
    if (bFramed)
        m_nFlags |= EDIT_FLAG_FRAMED;
    else
        m_nFlags &= ~EDIT_FLAG_FRAMED;
}

int UiEdit::GetBottomBarHeight() const
{
    // -1 means that no height was given; the bar then counts as 0 on a work area 720 wide and as
    // 65 on others.
    if (m_nSipHeight != -1)
        return m_nSipHeight;
    RECT rcWork;
    GetWorkArea(&rcWork);
    return rcWork.right - rcWork.left == 720 ? 0 : 65;
}

void UiEdit::Repaint()
{
    Invalidate(nullptr);
    Update();
}

void UiEdit::Notify(UINT nCode)
{
    PostToHost(JX_WM_EDIT_NOTIFY, static_cast<WPARAM>(m_nId), static_cast<LPARAM>(nCode));
}

// Replaces the text and starts afresh with the caret at the end. Composition, selection, bubble
// and reveal timer all refer to the old text, so they are ended first. Afterwards the order
// matters: MaskDisplay builds the display text, Relayout measures it, and ScrollToCaret needs
// those widths.
void UiEdit::SetText(const WCHAR* pszText)
{
    if (IsComposing())
        CancelImeComposition();
    DropComposition();
    EndSelection();
    HideBubble();
    if (HWND hWnd = GetHostWnd())
        KillTimer(hWnd, RevealTimerId());
    CWideString strText = WithoutLineBreaks(pszText);
    // A maximum of 0 means no limit; with 128, a text of 200 characters keeps its first 128.
    if (m_nMaxLength != 0 && strText.GetLength() > m_nMaxLength)
        strText = strText.Mid(0, m_nMaxLength);
    UiWin::SetText(strText.GetBuffer());
    m_nScrollX = 0;
    // -1 stands for the place behind the last character. The head is the text before the caret and
    // the tail the text after it, so here the whole text is head.
    m_nCaretIndex = -1;
    m_nHeadLength = TextLength();
    m_nTailLength = 0;
    MaskDisplay();
    Relayout();
    ScrollToCaret(1);
}

void UiEdit::MaskDisplay()
{
    if (!IsPasswordMode()) {
        ShowTextWithComposition();
        return;
    }
    // One star for each stored character keeps display indexes equal to text indexes. A
    // composition is not shown in a password box.
    m_display.Clear();
    for (int i = 0; i < TextLength(); ++i)
        m_display.Append(u'*');
}

void UiEdit::ShowTextWithComposition()
{
    m_display.Assign(m_strText.GetBuffer());
    m_display.Append(m_composition);
}

// Measures the display text into one box per character, counted from the start of the text without
// margin or scrolling. It has to run after each change of m_display; when measuring fails the
// array stays empty.
void UiEdit::Relayout()
{
    m_charBoxes.Clear();
    int nLength = m_display.GetLength();
    if (nLength == 0)
        return;
    HDC hdc = m_memDC.GetDC();
    HGDIOBJ hOld = SelectObject(hdc, GetFont(m_nFontSize, 400, FALSE, FALSE, 0, 0));
    INT* pAdvances = new INT[nLength];
    SIZE size{0, 0};
    if (GetTextExtentExPointW(hdc, m_display.GetData(), nLength, INT_MAX, nullptr, pAdvances, &size)) {
        // The advances are running totals, so each box begins where the one before ends: 10, 25,
        // 31 give 0 to 10, 10 to 25 and 25 to 31.
        for (int i = 0; i < nLength; ++i)
            m_charBoxes.Add(RECT{i == 0 ? 0 : pAdvances[i - 1], 0, pAdvances[i], size.cy});
    }
    delete[] pAdvances;
    SelectObject(hdc, hOld);
}

// Moves the system caret to the left edge of the character at m_nCaretIndex, or behind the text
// for -1. An index without a box falls back to the start of the text.
void UiEdit::PlaceCaret()
{
    int x = 0;
    if (m_charBoxes.GetCount() != 0) {
        if (m_nCaretIndex == -1)
            x = GetTextWidth();
        else if (IsBoxIndex(m_nCaretIndex))
            x = m_charBoxes[m_nCaretIndex].left;
    }
    int wx = 0, wy = 0;
    MapToWindow(this, &wx, &wy, TRUE);
    // In window coordinates: scroll -30, margin 10, a character edge at 50 and a box standing at
    // 100 give x = 130. A font of 24 in a box 60 high puts the caret 18 below its top.
    m_ptCaret = POINT{m_nScrollX + m_nMarginLeft + x + wx, wy + (m_nHeight - m_nFontSize) / 2};
    SetCaretPos(m_ptCaret.x, m_ptCaret.y);
}

// Scrolls no further than needed to bring the caret into view. A scroll of zero or less stays so
// here, as negative values shift the text left. A positive nDirection looks after the right edge,
// any other value after the left edge and the room left over at the right.
void UiEdit::ScrollToCaret(int nDirection)
{
    int nAvailable = AvailableWidth();
    int nText = GetTextWidth();
    if (nDirection <= 0) {
        if (nText <= nAvailable) {
            m_nScrollX = 0;
            return;
        }
        // A caret edge at 40 with scroll -60 lies 20 left of the area; scroll -40 puts it right at
        // the area's start.
        if (IsBoxIndex(m_nCaretIndex) && m_nScrollX + m_charBoxes[m_nCaretIndex].left < 0) {
            m_nScrollX = -m_charBoxes[m_nCaretIndex].left;
            return;
        }
        // Closes a gap behind the text: 300 wide in an area of 200 with scroll -150, it would end
        // at 150, so the scroll becomes -100.
        if (nText + m_nScrollX < nAvailable)
            m_nScrollX = nAvailable - nText;
        return;
    }
    // With the caret at the end it is the end of the text that must show: 260 wide in an area of
    // 200 gives scroll -60.
    if (m_nCaretIndex == -1) {
        if (nText + m_nScrollX > nAvailable)
            m_nScrollX = nAvailable - nText;
        return;
    }
    if (IsBoxIndex(m_nCaretIndex) && m_charBoxes[m_nCaretIndex].left + m_nScrollX > nAvailable)
        m_nScrollX = nAvailable - m_charBoxes[m_nCaretIndex].left;
}

// Finds the caret index for a point, with x counted from the box's left edge. -1 means behind the
// last character, just as in m_nCaretIndex, and is also the answer without text.
int UiEdit::CharIndexFromX(int x)
{
    int nCount = m_charBoxes.GetCount();
    if (nCount == 0)
        return -1;
    if (x < m_nScrollX + m_nMarginLeft)
        x = m_nMarginLeft;
    // The distance from the start of the text: x = 80 with margin 10 and scroll -30 gives 100.
    int d = x - m_nMarginLeft - m_nScrollX;
    if (d >= GetTextWidth())
        return -1;
    if (d < 1)
        return 0;
    int nAvailable = AvailableWidth();
    for (int i = 0; i < nCount; ++i) {
        const RECT& rc = m_charBoxes[i];
        // The row is tested at a fixed height of 1, so in practice only x decides.
        if (d < rc.left || d >= rc.right || 1 < rc.top || 1 >= rc.bottom)
            continue;
        int nIndex;
        // The half that was hit decides: in a box from 20 to 30, 26 goes to the next character and
        // 25 stays. The exceptions keep the caret in view: it does not move to a right edge beyond
        // the area, nor stay at a left edge that is scrolled out.
        if ((rc.left + rc.right) / 2 < d)
            nIndex = rc.right + m_nScrollX <= nAvailable ? i + 1 : i;
        else
            nIndex = m_nScrollX + rc.left < 0 ? i + 1 : i;
        return nIndex >= nCount ? -1 : nIndex;
    }
    return -1;
}

int UiEdit::GetCharX(int nIndex)
{
    int nCount = m_charBoxes.GetCount();
    // The count itself is valid and means the edge behind the last character. The caret's -1 is
    // not understood here and gives 0, so a caller has to turn it into the count first.
    if (nIndex < 0 || nIndex > nCount)
        return 0;
    int nEdge = nIndex == nCount ? GetTextWidth() : m_charBoxes[nIndex].left;
    return m_nScrollX + m_nMarginLeft + nEdge;
}

void UiEdit::DrawBackground(HDC hdc, const RECT* prcWin)
{
    if (!IsFramed())
        return;
    // Without a ready image the box is painted without its frame; the text does not depend on it.
    CImage* pImage = GetImage(GetResV2Module(), kFrameImage, TRUE);
    if (pImage == nullptr || !pImage->IsDCReady())
        return;
    RECT rcSource{0, 0, pImage->GetWidth(), pImage->GetHeight()};
    DrawImageNineGrid(hdc, prcWin, pImage->GetMemDC(), &rcSource, SLICE_MODE_STRETCH, kFrameCap, kFrameCap,
                      kFrameCap, kFrameCap, TRUE);
}

UINT UiEdit::TextFormat()
{
    UINT nFormat = m_nTextFormat | DT_NOPREFIX;
    // Centred text that is too wide would stick out on both sides, so it is drawn from the left,
    // where scrolling can reach all of it.
    if ((nFormat & DT_CENTER) && GetTextWidth() > AvailableWidth())
        nFormat = kWideFormat;
    return nFormat;
}

// Paints from back to front: frame, label, text, handles, drag bar. The saved DC state takes back
// fonts, colours and clipping at the end.
void UiEdit::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    DrawBackground(hdc, prcWin);
    // The caret follows each paint, so a new scroll position or layout moves it too.
    if (HasFocus())
        PlaceCaret();
    int nSaved = SaveDC(hdc);
    SetBkMode(hdc, TRANSPARENT);
    if (!m_label.IsEmpty()) {
        SelectObject(hdc, GetFont(m_nFontSize, 400, FALSE, FALSE, 0, 0));
        ::SetTextColor(hdc, kGreyText);
        // The label stands inside the margin, which must be set wide enough: a left margin of 110
        // leaves it 90 pixels, the default of 10 none.
        RECT rcLabel =
            m_bLabelRight
                ? RECT{prcWin->right - m_nMarginRight, prcWin->top, prcWin->right - 10, prcWin->bottom}
                : RECT{prcWin->left + 10, prcWin->top, prcWin->left + m_nMarginLeft - 10, prcWin->bottom};
        DrawTextW(hdc, m_label.GetData(), -1, &rcLabel,
                  m_bLabelRight ? (kLabelFormat | DT_RIGHT) : kLabelFormat);
    }
    if (!m_display.IsEmpty() || !m_hint.IsEmpty()) {
        RECT rcText{prcWin->left + m_nMarginLeft + m_nScrollX, prcWin->top, prcWin->right - m_nMarginRight,
                    prcWin->bottom};
        SelectObject(hdc, GetFont(m_nFontSize, 400, FALSE, FALSE, 0, 0));
        // The text area only, within what is being painted (below the box too while handles hang there).
        int nTop = prcClip->top, nBottom = prcClip->bottom;
        if (m_bPaintOutside) {
            nTop -= m_nOuterTop;
            nBottom += m_nOuterBottom;
        }
        // This inner state confines the clipping to the text; the handles and the drag bar drawn
        // later must not be cut by it.
        int nTextSaved = SaveDC(hdc);
        IntersectClipRect(hdc, std::max<LONG>(prcClip->left, prcWin->left + m_nMarginLeft), nTop,
                          std::min<LONG>(prcClip->right, prcWin->right - m_nMarginRight), nBottom);
        PaintText(hdc, prcWin, rcText, TextFormat());
        RestoreDC(hdc, nTextSaved);
    }
    // The handles hang below the text area, in what the box may paint outside its rect.
    if (m_bSelecting && HasHandles() && !IsPasswordMode())
        DrawHandles(hdc, prcWin);
    // The bar stands where PlaceCaret last put the caret, 4 pixels wide and as high as the font.
    if (m_bCaretDragging) {
        RECT rcBar{m_ptCaret.x, m_ptCaret.y, m_ptCaret.x + 4, m_ptCaret.y + m_nFontSize};
        FillRectangle(hdc, &rcBar, kCaretDragBar, kCaretDragBar);
    }
    RestoreDC(hdc, nSaved);
}

// The cases exclude each other and their order counts: an empty display shows the hint, which does
// not scroll; a password box returns before m_strText is touched; a selection with handles has its
// own painting. Otherwise the head, the composition and the tail are drawn one after another.
void UiEdit::PaintText(HDC hdc, const RECT* prcWin, RECT rcText, UINT nFormat)
{
    if (m_display.IsEmpty()) {
        ::SetTextColor(hdc, kGreyText);
        RECT rcHint{prcWin->left + m_nMarginLeft, prcWin->top, prcWin->right, prcWin->bottom};
        DrawTextW(hdc, m_hint.GetData(), -1, &rcHint, nFormat);
        return;
    }
    ::SetTextColor(hdc, m_crText);
    if (IsPasswordMode()) {
        DrawTextW(hdc, m_display.GetData(), -1, &rcText, nFormat);
        return;
    }
    if (m_bSelecting && HasHandles()) {
        PaintSelection(hdc, prcWin, rcText);
        return;
    }
    CWideCharArray text(m_strText.GetBuffer());
    if (m_nHeadLength > 0) {
        CWideCharArray head = text.Mid(0, m_nHeadLength);
        DrawTextW(hdc, head.GetData(), -1, &rcText, nFormat);
    }
    if (IsComposing()) {
        // The composition is set apart by its font, and the plain one is selected again before the
        // tail.
        SelectObject(hdc, GetFont(m_nFontSize, 400, TRUE, FALSE, 0, 0));
        DrawRun(hdc, m_composition, m_nHeadLength, prcWin, rcText, nFormat);
        SelectObject(hdc, GetFont(m_nFontSize, 400, FALSE, FALSE, 0, 0));
    }
    if (m_nTailLength > 0)
        DrawRun(hdc, text.Mid(m_nHeadLength, m_nTailLength), m_nHeadLength + m_composition.GetLength(),
                prcWin, rcText, nFormat);
}

// A part of the display text drawn from the left edge of its first box.
void UiEdit::DrawRun(HDC hdc, const CWideCharArray& run, int nBoxIndex, const RECT* prcWin, RECT rcText,
                     UINT nFormat)
{
    // After a failed measurement there is no box to start from, so the run is left out instead of
    // reading past the array.
    if (run.IsEmpty() || !IsBoxIndex(nBoxIndex))
        return;
    // A box edge at 45 with margin 10 and scroll -20 starts the run 35 pixels from the box's left
    // edge.
    rcText.left = prcWin->left + m_nMarginLeft + m_nScrollX + m_charBoxes[nBoxIndex].left;
    DrawTextW(hdc, run.GetData(), -1, &rcText, nFormat);
}

void UiEdit::OnTimer(UINT nId)
{
    HWND hWnd = GetHostWnd();
    if (nId == CaretTimerId()) {
        if (hWnd == nullptr)
            return;
        // A window timer repeats until killed, so both timers are stopped at their first tick and
        // act once.
        KillTimer(hWnd, nId);
        // The flag keeps the caret from being acquired twice and tells the destructor that it has
        // to be released.
        if (!m_bCaretHeld) {
            AcquireWindowCaret(hWnd, m_nFontSize);
            m_bCaretHeld = 1;
        }
        PlaceCaret();
        return;
    }
    if (nId == RevealTimerId()) {
        if (hWnd != nullptr)
            KillTimer(hWnd, nId);
        // A star need not be as wide as the character it replaces, so the boxes are measured again
        // before painting places the caret by them.
        MaskDisplay();
        Relayout();
        Repaint();
    }
}
