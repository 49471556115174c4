/*
 * Implements the base control: a tree of rectangles, each placed relative to its parent, with
 * painting, hit testing, scroll bars, pointer state and child handling. Paint runs down the tree
 * with an ever narrower clip, and HitTest searches it from the topmost child. Focus, capture,
 * repainting and messages go the other way, through GetManager, which climbs the parents to the
 * WinManager; without one those calls do nothing. Scroll positions are zero at the top or left and
 * negative further on. Children are not owned: removing one detaches it and makes the manager
 * forget it, but does not delete it.
 */
#include "controls/UiWin.h"

#include "draw/DcScope.h"

#include <cmath>

#include "DebugZone.h"
#include "window/JxMessages.h"
#include "window/JxWnd.h"
#include "draw/Skin.h"
#include "draw/Theme.h"
#include "window/WinManager.h"

namespace {

// Pixels; DrawHScrollBar also uses it as the shortest thumb, so a horizontal thumb is never
// narrower than it is thick.
const int kScrollBarWidth = 9;
const int kDraggedThumbMargin = 13;
const float kMinimumVThumb = 10.0f;

// Rectangles that only share an edge do not meet: 0 to 10 and 10 to 20 give false, so such a child
// is not painted.
bool RectsMeet(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT rc{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    // Rectangles that lie apart would give a negative size: 0 to 10 with 20 to 30 yields left 20
    // and right 10, which is raised to 20 to make it empty.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

} // namespace

// Works in view units first and scales to the track at the end. With view 200, content 800 and
// insets of 5, the thumb is 50 long; at position -300, halfway, its offset is 75. The scale 190 /
// 200 turns these into 47.5 and 71.25.
BOOL CalcVScrollThumb(float fView, float fContent, float fInsetTop, float fInsetBottom, float fMinimum,
                      float fPosition, float* pfOffset, float* pfLength)
{
    // Both values are divisors below. On FALSE the outputs are left unwritten, so the caller must
    // not read them.
    if (fView == 0.0f || fContent == 0.0f)
        return FALSE;
    float fTrack = fView - fInsetTop - fInsetBottom;
    float fScale = fTrack / fView;
    float fRatio = fView / fContent;
    float fLength = fRatio > 1.0f ? fView : fRatio * fView;
    float fOver = 0.0f;
    // Pulling past either end shortens the thumb by the overshoot's share of the view. At view 200
    // and content 800 the range ends at -600, so position -700 overshoots by 100 and halves the
    // thumb.
    if (fPosition > 0.0f)
        fOver = std::trunc(std::fabs(fPosition)) / fView;
    else if (fPosition < fView - fContent)
        fOver = std::trunc(std::fabs(fRatio > 1.0f ? fPosition : (fView - fContent) - fPosition)) / fView;
    fLength = (1.0f - fOver) * fLength;
    float fOffset = 0.0f;
    if (fPosition >= 0.0f)
        fOffset = 0.0f;
    else if (fContent > fView && fPosition >= fView - fContent)
        fOffset = (-fPosition / (fContent - fView)) * (fView - fLength);
    else
        fOffset = fView - fLength;
    // The length must be final before the offset is limited. With view 200, content 10000 and
    // insets of 5, the thumb grows from 3.8 to the minimum of 10, and the offset at the end is cut
    // from 186.2 to 180 to keep the thumb inside the track.
    fLength = std::max(fLength * fScale, fMinimum);
    fOffset = std::min(fOffset * fScale, fTrack - fLength);
    *pfOffset = fOffset;
    *pfLength = fLength;
    return TRUE;
}

// Gives the length alone; DrawHScrollBar works out the offset. View 200 and content 800 give 50,
// and a pull of 100 beyond the start halves that to 25. The result is at least 4, except for the 0
// that stands for an empty view or content.
int CalcHScrollThumb(float fView, float fContent, float fPosition)
{
    if (fView == 0.0f || fContent == 0.0f)
        return 0;
    float fLength = 0.0f;
    if (fView >= fContent) {
        fLength = fView;
        if (fPosition == 0.0f)
            return static_cast<int>(fView);
    } else {
        fLength = std::trunc((fView / fContent) * fView);
    }
    float fOver = 0.0f;
    if (fPosition > 0.0f)
        fOver = fPosition;
    else if (fContent >= fView && fPosition < fView - fContent)
        fOver = std::trunc(std::fabs(fPosition + fContent - fView));
    else if (fContent < fView && fPosition < 0.0f)
        fOver = std::fabs(fPosition);
    int nLength = static_cast<int>((1.0f - fOver / fView) * fLength);
    return std::max(nLength, 4);
}

// Fits both coordinates into 32 bits, and the message number tells the receiver which layout was
// used. Normally each gets 16 bits; a y above 65535 gets 20 bits and leaves 12 for x, and a large
// x is the reverse. For example (100, 70000) becomes 70000 * 4096 + 100 = 286720100. A large y is
// tested first, so it wins when both are large, and x is then exact only up to 4095.
void PackPointNotify(int x, int y, UINT* pnMessage, LPARAM* plParam)
{
    if (y > 0xFFFF) {
        *pnMessage = JX_WM_MOUSE_NOTIFY_BIGY;
        *plParam = static_cast<LPARAM>((static_cast<DWORD>(x) & 0xFFF) | (static_cast<DWORD>(y) << 12));
    } else if (x > 0xFFFF) {
        *pnMessage = JX_WM_MOUSE_NOTIFY_BIGX;
        *plParam = static_cast<LPARAM>((static_cast<DWORD>(x) & 0xFFFFF) ^ (static_cast<DWORD>(y) << 20));
    } else {
        *pnMessage = JX_WM_MOUSE_NOTIFY;
        *plParam = static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
    }
}

// Uses the same layouts as PackPointNotify for ordinary points and for a large y, under message
// numbers of its own.
void PackHDragStart(int x, int y, UINT* pnMessage, LPARAM* plParam)
{
    if (y > 0xFFFF) {
        *pnMessage = JX_WM_HDRAG_START_BIGY;
        *plParam = static_cast<LPARAM>((static_cast<DWORD>(x) & 0xFFF) | (static_cast<DWORD>(y) << 12));
        return;
    }
    *pnMessage = JX_WM_HDRAG_START;
    *plParam = static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
}

// A new control has no size and no parent. Until AddChild links it into a tree with a manager, its
// repaint, focus and capture calls have no effect.
UiWin::UiWin()
    : m_bNotifyPointer(0), m_bLongPressEnabled(0), m_nLongPressTime(1000), m_bLongPressFired(0),
      m_bFocusOnTap(0), m_nTopPos(0), m_nLeftPos(0), m_nId(0), m_nX(0), m_nY(0), m_nHeight(0), m_nWidth(0),
      m_bVisible(1), m_bEnabled(1), m_bInactive(0), m_bHScrollBar(0), m_bVScrollBar(0),
      m_nScrollBarMarginY(5), m_nScrollBarMarginX(5), m_pChildren(new CPtrArray), m_pParent(nullptr),
      m_bScrolling(0), m_bScrollWithParent(1), m_bPressed(0), m_bMoved(0), m_bDblClk(0), m_bPaintOutside(0),
      m_nOuterLeft(0), m_crText(GetThemeColor(SYSCLR_WINDOW_TEXT)), m_nFontSize(24),
      m_nTextFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE), m_nFontWeight(500), m_ptPress{0, 0},
      m_bPressCancelled(0), m_bHDragCapable(0), m_bHDragPending(0), m_bHDragging(0), m_bPressStoppedScroll(0),
      m_nScrollInsetLeft(0), m_nScrollInsetRight(0), m_nScrollInsetTop(0), m_nScrollInsetBottom(0),
      m_bFastScroll(0), m_bThumbDragEnabled(0), m_bThumbDragging(0), m_bClickSound(0), m_bKineticScroll(1),
      m_nDragScrollMode(DRAG_SCROLL_ALWAYS), m_bScrollBarFading(0), m_nScrollBarFadeImage(0),
      m_bSkipHitTest(0), m_bNoChildHitTest(0), m_bRedrawEnabled(1), m_nOuterTop(0), m_nOuterRight(0),
      m_nOuterBottom(0), m_bHitOutside(0)
{
}

UiWin::~UiWin()
{
    // The manager must not keep a pointer to this control or any below it once it is gone.
    if (WinManager* pManager = GetManager(); pManager != nullptr && pManager != this)
        pManager->ForgetControls(this);
    // The children outlive this control, so their parent pointers must be cleared or they would
    // point at freed memory.
    RemoveAllChildren();
    // The parent's list holds a bare pointer to this control, which has to go before the object
    // does.
    if (m_pParent != nullptr)
        m_pParent->RemoveChild(this);
    // Comes last because RemoveAllChildren still walks and changes this array.
    delete m_pChildren;
}

RECT UiWin::OuterRect(const RECT& rc) const
{
    return RECT{rc.left - m_nOuterLeft, rc.top - m_nOuterTop, rc.right + m_nOuterRight, rc.bottom + m_nOuterBottom};
}

// prcWin is this control's rectangle in the coordinates of the DC, and child rectangles are built
// by adding their offsets to it. Children are painted in index order, so a later one covers an
// earlier one, and the scroll bars come last to lie above them all.
void UiWin::Paint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    if (!m_bVisible)
        return;
    OnPaint(hdc, prcWin, prcClip);
    for (int i = 0; i < GetChildCount(); ++i) {
        UiWin* pChild = GetChild(i);
        RECT rcChild{prcWin->left + pChild->m_nX, prcWin->top + pChild->m_nY,
                     prcWin->left + pChild->m_nX + pChild->m_nWidth, prcWin->top + pChild->m_nY + pChild->m_nHeight};
        // A child that paints outside its own rectangle is tested and clipped against its outer
        // margins instead; otherwise that part would be cut off.
        RECT rcReach = pChild->m_bPaintOutside ? pChild->OuterRect(rcChild) : rcChild;
        if (!RectsMeet(rcReach, *prcClip))
            continue;
        RECT rcInter = Intersect(*prcClip, rcReach);
        // The clip of the caller is put back after each child, not removed.
        CSavedDcScope saved(hdc);
        IntersectClipRect(hdc, rcInter.left, rcInter.top, rcInter.right, rcInter.bottom);
        pChild->Paint(hdc, &rcChild, &rcInter);
    }
    // During a fade the fading thumb replaces the normal bars, so the two are not drawn over each
    // other.
    if (m_bScrollBarFading) {
        DrawScrollBarFade(hdc, prcWin, static_cast<UINT>(m_nScrollBarFadeImage));
        return;
    }
    if (m_bVScrollBar && m_bScrolling)
        DrawVScrollBar(hdc, prcWin, prcClip);
    if (m_bHScrollBar && m_bScrolling)
        DrawHScrollBar(hdc, prcWin, prcClip);
    // Keeps the bar in view while its thumb is dragged without a scroll running. The last test
    // avoids drawing it twice, as the first case above already covers scrolling.
    if (m_bVScrollBar && m_bThumbDragEnabled && m_bThumbDragging && !m_bScrolling)
        DrawVScrollBar(hdc, prcWin, prcClip);
}

void UiWin::Invalidate(const RECT* prc)
{
    if (!m_bRedrawEnabled)
        return;
    if (WinManager* pManager = GetManager())
        pManager->InvalidateControl(this, prc);
}

void UiWin::Update()
{
    if (!m_bRedrawEnabled)
        return;
    if (WinManager* pManager = GetManager())
        pManager->UpdateHost();
}

void UiWin::PostCall(UiWin* pTarget, LPARAM lValue)
{
    if (WinManager* pManager = GetManager())
        pManager->PostCall(pTarget, lValue);
}

void UiWin::TracePointer(const WCHAR* pszHandler, int x, int y)
{
    JxTraceZone(ZONE_MOUSE, u"jxfc ZONE_MOUSE: UiWin::%s(%d, %d);\n", pszHandler, x, y);
}

int UiWin::OnLButtonDown(UINT nKeys, int x, int y)
{
    TracePointer(u"OnLButtonDown", x, y);
    // With the capture held, moves and the release keep coming here after the pointer leaves the
    // control.
    SetCapture();
    m_bPressed = 1;
    m_bMoved = 0;
    m_bDblClk = 0;
    m_bPressCancelled = 0;
    return 0;
}

// Counts as a press as well, with m_bDblClk telling the two apart until the release clears it.
int UiWin::OnLButtonDblClk(UINT nKeys, int x, int y)
{
    TracePointer(u"OnLButtonDblClk", x, y);
    SetCapture();
    m_bMoved = 0;
    m_bPressed = 1;
    m_bDblClk = 1;
    return 0;
}

// m_bMoved is left alone, so code running after the release can still tell a drag from a tap; the
// next press resets it.
int UiWin::OnLButtonUp(UINT nKeys, int x, int y)
{
    TracePointer(u"OnLButtonUp", x, y);
    ReleaseCapture();
    m_bPressed = 0;
    m_bDblClk = 0;
    return 0;
}

int UiWin::OnMouseMove(UINT nKeys, int x, int y)
{
    TracePointer(u"OnMouseMove", x, y);
    // There is no distance threshold here: the first move event marks the press as moved.
    m_bMoved = 1;
    return 0;
}

void UiWin::SetFocus(BOOL bFocus)
{
    WinManager* pManager = GetManager();
    if (pManager == nullptr)
        return;
    if (bFocus) {
        if (pManager->GetFocusedControl() != this)
            pManager->SetFocusedControl(this);
        return;
    }
    // Giving up the focus also drops this control as the default focus, so a later RestoreFocus
    // does not bring it back. SetVisible depends on this and sets the default again afterwards.
    if (pManager->GetDefaultFocus() == this)
        pManager->SetDefaultFocus(nullptr);
    if (pManager->GetFocusedControl() == this)
        pManager->SetFocusedControl(nullptr);
}

void UiWin::MoveBy(int dx, int dy)
{
    m_nX += dx;
    m_nY += dy;
}

// Changes the fields alone; the caller has to invalidate the old and new areas. Each flag leaves
// its pair of values untouched, whatever was passed for it.
void UiWin::SetPos(int x, int y, int nWidth, int nHeight, UINT nFlags)
{
    if (!(nFlags & SETPOS_KEEP_SIZE)) {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    if (!(nFlags & SETPOS_KEEP_POSITION)) {
        m_nX = x;
        m_nY = y;
    }
}

void UiWin::SetVisible(BOOL bVisible)
{
    BYTE bNew = bVisible ? 1 : 0;
    if (bNew == m_bVisible)
        return;
    m_bVisible = bNew;
    WinManager* pManager = GetManager();
    if (pManager == nullptr)
        return;
    if (bNew) {
        // Undoes what hiding did: if the remembered control is this one or lies below it, the
        // focus goes back to it.
        UiWin* pDefault = pManager->GetDefaultFocus();
        if (pDefault != nullptr && (pDefault == this || IsDescendant(pDefault)))
            pManager->RestoreFocus();
        return;
    }
    UiWin* pFocus = pManager->GetFocusedControl();
    if (pFocus != nullptr && (pFocus == this || IsDescendant(pFocus))) {
        // The order matters: SetFocus(FALSE) clears the default focus when it is this same
        // control, so remembering it first would lose it at once.
        pFocus->SetFocus(FALSE);
        pManager->SetDefaultFocus(pFocus);
    }
}

// The thumb is in the same coordinates as prcWin. With a right edge of 480 and a margin of 5 it
// spans 466 to 475; during a thumb drag the margin of 13 moves it to 458 to 467.
BOOL UiWin::GetVScrollThumbRect(const RECT* prcWin, RECT* prcThumb)
{
    int nMargin = (m_bThumbDragEnabled && m_bThumbDragging) ? kDraggedThumbMargin : m_nScrollBarMarginX;
    RECT rcBar{0, prcWin->top + m_nScrollBarMarginY, prcWin->right - nMargin, prcWin->bottom - m_nScrollBarMarginY};
    rcBar.left = rcBar.right - kScrollBarWidth;
    float fOffset = 0.0f;
    float fLength = 0.0f;
    if (!CalcVScrollThumb(static_cast<float>(m_nHeight), static_cast<float>(GetContentHeight()),
                          static_cast<float>(m_nScrollBarMarginY), static_cast<float>(m_nScrollBarMarginY),
                          kMinimumVThumb, static_cast<float>(GetScrollPosY()), &fOffset, &fLength))
        return FALSE;
    *prcThumb = RECT{rcBar.left, rcBar.top + static_cast<LONG>(fOffset), rcBar.right,
                     rcBar.top + static_cast<LONG>(fOffset + fLength)};
    return TRUE;
}

void UiWin::DrawVScrollBar(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    if (!m_bVScrollBar)
        return;
    // A fast-scroll repaint whose clip ends before the right inset strip leaves the bar alone;
    // BlitScrollBy keeps that strip out of the pixels it moves.
    if (m_bFastScroll && prcClip->right < prcWin->right - m_nScrollInsetRight)
        return;
    RECT rcThumb;
    if (!GetVScrollThumbRect(prcWin, &rcThumb))
        return;
    DrawVScrollThumb(hdc, &rcThumb);
    if (m_bThumbDragEnabled && m_bThumbDragging)
        DrawThumbDragTrack(hdc, prcWin);
}

void UiWin::DrawHScrollBar(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    if (!m_bHScrollBar)
        return;
    int nTrack = (prcWin->right - prcWin->left) - 2 * m_nScrollBarMarginX;
    int nLength = std::max(CalcHScrollThumb(static_cast<float>(m_nWidth), static_cast<float>(GetContentWidth()),
                                            static_cast<float>(GetScrollPosX())),
                           kScrollBarWidth);
    int nContent = GetContentWidth();
    int nOffset = 0;
    // With width 200, content 800 and margins of 5, the track is 190 and the thumb 50. Position
    // -300 is halfway through the 600 of travel, so the offset is half of 140, or 70.
    if (nContent > m_nWidth && GetScrollPosX() < 0)
        nOffset = static_cast<int>(static_cast<float>(-GetScrollPosX()) / (nContent - m_nWidth) * (nTrack - nLength));
    // Beyond the end the ratio exceeds 1: at -700 the thumb has shrunk to 25 and the offset would
    // be 192, so it is held at 165, the last place that fits.
    nOffset = std::max(0, std::min(nOffset, nTrack - nLength));
    int nBottom = prcWin->bottom - m_nScrollBarMarginY;
    RECT rcThumb{prcWin->left + m_nScrollBarMarginX + nOffset, nBottom - kScrollBarWidth,
                 prcWin->left + m_nScrollBarMarginX + nOffset + nLength, nBottom};
    DrawHScrollThumb(hdc, &rcThumb);
}

void UiWin::FadeOutScrollBar()
{
    // The fade draws the vertical thumb alone: without that bar there is nothing to fade.
    if (!m_bVScrollBar)
        return;
    // The steps run on a short timer of the manager, so the fade is seen and a touch ends it at once.
    if (WinManager* pManager = GetManager())
        pManager->StartScrollBarFade(this);
}

RECT UiWin::VScrollColumn() const
{
    return RECT{m_nWidth - m_nScrollBarMarginX - kScrollBarWidth, 0, m_nWidth, m_nHeight};
}

void UiWin::RepaintScrollBars()
{
    if (!m_bVScrollBar && !m_bHScrollBar)
        return;
    if (m_bVScrollBar) {
        RECT rcColumn = VScrollColumn();
        Invalidate(&rcColumn);
    }
    if (m_bHScrollBar) {
        RECT rcRow{0, m_nHeight - m_nScrollBarMarginY - kScrollBarWidth, m_nWidth, m_nHeight};
        Invalidate(&rcRow);
    }
    Update();
}

void UiWin::SetScrollBarFadeImage(UINT nImageId)
{
    m_nScrollBarFadeImage = static_cast<int>(nImageId);
    // A non-zero image switches Paint to the fade and shows that step; zero ends the fade and
    // gives the normal bars back.
    m_bScrollBarFading = nImageId != 0 ? 1 : 0;
    RECT rcColumn = VScrollColumn();
    Invalidate(&rcColumn);
    Update();
}

void UiWin::DrawScrollBarFade(HDC hdc, const RECT* prcWin, UINT nImageId)
{
    if (!m_bVScrollBar)
        return;
    RECT rcThumb;
    if (GetVScrollThumbRect(prcWin, &rcThumb))
        DrawVScrollThumbImage(hdc, &rcThumb, nImageId);
}

void UiWin::SetParent(UiWin* pParent)
{
    // The old parent must drop the control first, or two child lists would hold it. This does not
    // add it to the new parent's list, which is AddChild's part.
    if (m_pParent != nullptr && m_pParent != pParent)
        m_pParent->RemoveChild(this);
    m_pParent = pParent;
}

WinManager* UiWin::GetManager()
{
    return m_pParent != nullptr ? m_pParent->GetManager() : nullptr;
}

HWND UiWin::GetHostWnd()
{
    WinManager* pManager = GetManager();
    return pManager != nullptr ? pManager->GetHostWnd() : nullptr;
}

// The search starts with this control itself, so a scroll container finds itself.
UiWin* UiWin::FindScrollContainer()
{
    for (UiWin* p = this; p != nullptr; p = p->m_pParent)
        if (p->IsScrollContainer())
            return p;
    return nullptr;
}

// Call it while m_bScrolling is still set, or the children are not told. The host gets its message
// either way.
void UiWin::StopScroll()
{
    if (m_bScrolling)
        for (int i = 0; i < GetChildCount(); ++i)
            GetChild(i)->OnParentScrollStop();
    PostToHost(JX_WM_SCROLL_STOPPED, static_cast<WPARAM>(m_nId), 0);
}

// Must run before m_bScrolling is set, since a scroll already under way returns at once without
// telling the children.
void UiWin::StartScroll(double dSpeed)
{
    if (m_bScrolling)
        return;
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->OnParentScrollStart();
}

// The new child goes to the end of the list and so on top. Null and a child already here are
// ignored, and one that belongs elsewhere is taken from its old parent by SetParent.
void UiWin::AddChild(UiWin* pChild)
{
    if (pChild == nullptr || HasChild(pChild))
        return;
    pChild->SetParent(this);
    void* p = pChild;
    m_pChildren->Add(p);
}

void UiWin::RemoveChildAt(int nIndex)
{
    UiWin* pChild = GetChild(nIndex);
    if (pChild == nullptr)
        return;
    // The child finds the manager through its parent, so its focus has to be given up before
    // m_pParent is cleared.
    pChild->SetFocus(FALSE);
    if (WinManager* pManager = GetManager())
        pManager->ForgetControls(pChild);
    pChild->m_pParent = nullptr;
    m_pChildren->RemoveRange(static_cast<UINT>(nIndex), 1);
}

void UiWin::RemoveChild(UiWin* pChild)
{
    int nIndex = IndexOfChild(pChild);
    // IndexOfChild reports a missing child as the child count, so that value means there is
    // nothing to remove.
    if (nIndex < GetChildCount())
        RemoveChildAt(nIndex);
}

void UiWin::RemoveAllChildren()
{
    // Runs from the end because each removal shifts the later children down by one.
    for (int i = GetChildCount() - 1; i >= 0; --i)
        RemoveChildAt(i);
    m_pChildren->Grow(0);
}

// Changes the stacking order without detaching, so focus and parent stay as they are. nIndex
// counts in the list without the child: in A, B, C, moving A to 1 gives B, A, C. An index outside
// that list puts it last, on top.
void UiWin::SetChildIndex(UiWin* pChild, int nIndex)
{
    int nOld = IndexOfChild(pChild);
    if (nOld >= GetChildCount())
        return;
    m_pChildren->RemoveRange(static_cast<UINT>(nOld), 1);
    void* p = pChild;
    if (nIndex < 0 || nIndex >= GetChildCount())
        m_pChildren->Add(p);
    else
        m_pChildren->InsertAt(p, static_cast<UINT>(nIndex));
}

UiWin* UiWin::GetChild(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetChildCount())
        return nullptr;
    return static_cast<UiWin*>((*m_pChildren)[static_cast<UINT>(nIndex)]);
}

// The control itself does not count as its own descendant, so callers such as SetVisible compare
// for equality separately.
BOOL UiWin::IsDescendant(const UiWin* pControl) const
{
    for (int i = 0; i < GetChildCount(); ++i) {
        const UiWin* pChild = GetChild(i);
        if (pChild == pControl || pChild->IsDescendant(pControl))
            return TRUE;
    }
    return FALSE;
}

int UiWin::IndexOfChild(const UiWin* pChild) const
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i) == pChild)
            return i;
    return GetChildCount();
}

void UiWin::MoveChildrenBy(int dx, int dy)
{
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->MoveBy(dx, dy);
}

// Takes the point in the parent's coordinates and subtracts its own position for the children.
// They are searched in reverse of the paint order, so the one seen on top wins. A point outside
// this control's area never reaches its children.
UiWin* UiWin::HitTest(int x, int y)
{
    if (!m_bVisible)
        return nullptr;
    RECT rc = GetRect();
    if (m_bHitOutside)
        rc = OuterRect(rc);
    if (x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom)
        return nullptr;
    // A disabled control still takes the hit itself, so neither its children nor a control behind
    // it receives the point.
    if (!m_bEnabled || m_bNoChildHitTest)
        return this;
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        UiWin* pChild = GetChild(i);
        if (pChild->m_bSkipHitTest)
            continue;
        if (UiWin* pHit = pChild->HitTest(x - m_nX, y - m_nY))
            return pHit;
    }
    return this;
}

// Adds up the offsets of the control and all its ancestors, or subtracts them for the way back.
// For a child at (10, 5) in a parent at (100, 50) that sits in a root at the origin, (0, 0) maps
// to (110, 55).
void UiWin::MapToWindow(const UiWin* pControl, int* px, int* py, BOOL bToWindow)
{
    int nSign = bToWindow ? 1 : -1;
    for (const UiWin* p = pControl; p != nullptr; p = p->m_pParent) {
        *px += nSign * p->m_nX;
        *py += nSign * p->m_nY;
    }
}

BOOL UiWin::HasFocus()
{
    WinManager* pManager = GetManager();
    return pManager != nullptr && pManager->GetFocusedControl() == this;
}

void UiWin::PostCommand(UINT nId, UINT nCode, LPARAM lValue)
{
    // Packed as in WM_COMMAND, with the id in the low word and the code in the high one: id 7 with
    // code 2 gives 0x20007. Bits of the id above 16 are cut off so they cannot disturb the code.
    if (WinManager* pManager = GetManager())
        pManager->PostCommand(static_cast<WPARAM>((nId & 0xFFFF) | (nCode << 16)), lValue);
}

LRESULT UiWin::SendToHost(UINT msg, WPARAM wParam, LPARAM lParam)
{
    WinManager* pManager = GetManager();
    return pManager != nullptr ? pManager->SendToHostWindow(msg, wParam, lParam) : 0;
}

void UiWin::PostToHost(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (WinManager* pManager = GetManager())
        pManager->PostToHostWindow(msg, wParam, lParam);
}

void UiWin::SetCapture()
{
    if (WinManager* pManager = GetManager())
        pManager->SetCaptureControl(this);
}

void UiWin::ReleaseCapture()
{
    WinManager* pManager = GetManager();
    // Only the holder may release the capture; otherwise a late call here would take it from
    // another control.
    if (pManager != nullptr && pManager->GetCaptureControl() == this)
        pManager->ReleaseCaptureControl();
}

void UiWin::SetOuterMargins(int nLeft, int nTop, int nRight, int nBottom)
{
    m_nOuterLeft = nLeft;
    m_nOuterTop = nTop;
    m_nOuterRight = nRight;
    m_nOuterBottom = nBottom;
}

int UiWin::GetOuterMargin(int nSide) const
{
    switch (nSide) {
    case 0: return m_nOuterLeft;
    case 1: return m_nOuterTop;
    case 2: return m_nOuterRight;
    case 3: return m_nOuterBottom;
    default: return 0;
    }
}

bool UiWin::IsOverlaid(const RECT& rcInWindow) const
{
    const UiWin* pTop = this;
    // Climbs to the ancestor directly below the root. Only siblings after it in the root's list
    // are painted above it, so those alone are compared.
    while (pTop->GetParent() != nullptr && pTop->GetParent()->GetParent() != nullptr)
        pTop = pTop->GetParent();
    const UiWin* pRoot = pTop->GetParent();
    if (pRoot == nullptr)
        return false;
    for (int i = pRoot->IndexOfChild(pTop) + 1; i < pRoot->GetChildCount(); ++i) {
        const UiWin* pOver = pRoot->GetChild(i);
        RECT rcOver = pOver->GetRect();
        RECT rcBoth;
        if (pOver->IsVisible() && IntersectRect(&rcBoth, &rcOver, &rcInWindow))
            return true;
    }
    return false;
}

// Moves the pixels already on screen instead of repainting them; a negative nDelta moves the
// content up. For a scroll area from 0 to 400 and a delta of -30, the source starts at row 30 and
// the rows kept are 0 to 370, leaving the last 30 uncovered by the move.
void UiWin::BlitScrollBy(int nDelta)
{
    int nLeft = 0, nTop = 0;
    MapToWindow(this, &nLeft, &nTop, TRUE);
    RECT rcControl{nLeft, nTop, nLeft + m_nWidth, nTop + m_nHeight};
    // A control painted over this one (an edit's action bubble) would be moved with the pixels.
    if (IsOverlaid(rcControl)) {
        Invalidate(nullptr);
        Update();
        return;
    }
    RECT rcScroll{rcControl.left + m_nScrollInsetLeft, rcControl.top + m_nScrollInsetTop,
                  rcControl.right - m_nScrollInsetRight, rcControl.bottom - m_nScrollInsetBottom};
    int nMove = nDelta < 0 ? -nDelta : nDelta;
    POINT ptSource{rcScroll.left, nDelta < 0 ? rcScroll.top + nMove : rcScroll.top};
    RECT rcKeep = rcScroll;
    if (nDelta < 0)
        rcKeep.bottom -= nMove;
    else
        rcKeep.top += nMove;
    if (CJxWnd* pHost = WindowMap::Instance().Lookup(GetHostWnd()))
        pHost->ScrollBlit(&rcControl, 0, &ptSource, &rcKeep);
}

// Targets are zero or negative. With a height of 400 and content of 1000 the end is -600; a
// requested -700 is held at -600, and a positive one gives 0. Content that fits the view always
// gives 0.
int UiWin::ScrollTarget(int nWhere, int nPosition)
{
    int nContent = GetContentHeight();
    if (nWhere == SCROLL_TO_END)
        return nContent >= m_nHeight ? m_nHeight - nContent : 0;
    if (nWhere == SCROLL_TO_POSITION && nPosition < 0 && nContent > m_nHeight)
        return std::max(nPosition, m_nHeight - nContent);
    return 0;
}

bool UiWin::MoveTopPosTo(int nTarget, BOOL bAnimate)
{
    // The slide's steps would run back to back inside this call with no frame between them, so only its
    // end could ever be seen: it is taken as one move, which leaves the same pixels.
    int nFrom = m_nTopPos;
    SetTopPos(nTarget);
    // Reads the position back after the move, so the result is true only if an animation was asked
    // for and m_nTopPos really changed.
    return bAnimate && m_nTopPos != nFrom;
}
