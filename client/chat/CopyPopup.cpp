/*
 * Frames one message row with a copy label and turns a tap on that label into clipboard text. Show
 * picks the row under a long press, scrolls it into view, fixes the frame in window coordinates
 * and disables the scroll container; Hide enables it again. OnPress must run before OnRelease,
 * because a copy needs both points on the label. Paint draws from the rectangles that Show stored.
 */
#include "chat/CopyPopup.h"

#include <algorithm>

#include "common/ClientImages.h"
#include "common/PaintUtil.h"
#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"

namespace {
constexpr UINT PIC_COPY_POPUP = 380;
// The frame reaches this far above its row and below it; the label is its top band.
constexpr int POPUP_ABOVE = 55;
constexpr int POPUP_BELOW = 23;
// The caps are taller than the frame's reach, 73 against 55 and 44 against 23, so they run on over
// the row's own edges.
constexpr int POPUP_CAP_TOP = 73;
constexpr int POPUP_CAP_BOTTOM = 44;
constexpr int POPUP_FONT_SIZE = 28;

bool PointIn(const RECT& rc, int x, int y)
{
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}
} // namespace

CCopyPopup::CCopyPopup(CMessageList& list, UiScrollWin& scroll) : m_list(list), m_scroll(scroll)
{
    m_lblCopy.SetText(u"复制");
    m_lblCopy.SetTextColor(0xFFFFFF);
    m_lblCopy.SetFontSize(POPUP_FONT_SIZE);
    m_lblCopy.SetTextFormat(TEXT_ONE_LINE_CENTRED);
}

RECT CCopyPopup::RowRect(int nRow)
{
    // The list's current position goes in, so the result follows scrolling and is stale after any
    // scroll.
    RECT rcList{m_list.GetX(), m_list.GetY(), m_list.GetX() + m_list.GetWidth(),
                m_list.GetY() + m_list.GetHeight()};
    RECT rcRow{};
    m_list.GetItemRect(nRow, &rcList, &rcRow);
    return rcRow;
}

RECT CCopyPopup::LabelRect() const
{
    return RECT{m_lblCopy.GetX(), m_lblCopy.GetY(), m_lblCopy.GetX() + m_lblCopy.GetWidth(),
                m_lblCopy.GetY() + m_lblCopy.GetHeight()};
}

void CCopyPopup::Show(int x, int y, int nViewTop, int nVisibleHeight, int nWindowWidth)
{
    int nRow = m_list.ItemFromPoint(x, y);
    // A press on no row does nothing, and a second long press cannot move a popup already open.
    if (nRow < 0 || m_bShown)
        return;
    m_bShown = TRUE;
    m_nRow = nRow;
    RECT rcRow = RowRect(nRow);
    // A row top of -30 adds 30 to the position; a bottom 20 past the view subtracts 20. The top is
    // tested first, so it wins for a row that overruns both ends.
    if (rcRow.top < 0)
        m_scroll.SetTopPos(m_scroll.GetScrollPosY() - rcRow.top);
    else if (rcRow.bottom > nVisibleHeight)
        m_scroll.SetTopPos(m_scroll.GetScrollPosY() - (rcRow.bottom - nVisibleHeight));
    // Read again: the jump moved the row.
    rcRow = RowRect(nRow);
    // With the view at 80 and a row from 100 to 180, the frame spans 125 to 283 and the label 125
    // to 180, ending exactly where the row begins.
    m_rcPopup = RECT{rcRow.left, nViewTop + rcRow.top - POPUP_ABOVE, nWindowWidth + rcRow.left,
                     nViewTop + rcRow.bottom + POPUP_BELOW};
    m_lblCopy.SetPos(m_rcPopup.left, m_rcPopup.top, nWindowWidth, POPUP_ABOVE, 0);
    // The frame's rectangle is not recomputed, so the row must not scroll away beneath it.
    m_scroll.SetEnabled(FALSE);
}

void CCopyPopup::Hide()
{
    m_bShown = FALSE;
    m_scroll.SetEnabled(TRUE);
}

CopyRelease CCopyPopup::OnRelease(HWND hWndOwner, int x, int y)
{
    if (!m_bShown)
        return COPY_RELEASE_NONE;
    if (!PointIn(m_rcPopup, x, y)) {
        Hide();
        return COPY_RELEASE_CLOSED;
    }
    RECT rcLabel = LabelRect();
    // Testing the press as well keeps a finger that went down elsewhere and slid onto the label
    // from copying.
    if (!PointIn(rcLabel, m_ptPress.x, m_ptPress.y) || !PointIn(rcLabel, x, y))
        return COPY_RELEASE_NONE;
    Hide();
    // Hide leaves m_nRow alone, so the row can still be looked up here.
    ChatMessageEntry* pEntry = m_list.GetEntry(m_nRow);
    CopyTextToClipboard(hWndOwner, pEntry != nullptr ? pEntry->m_strText : CWideString());
    return COPY_RELEASE_COPIED;
}

void CCopyPopup::Paint(HDC hdc)
{
    if (!m_bShown)
        return;
    CImage* pFrame = GetImage(GetProgramModule(), PIC_COPY_POPUP, TRUE);
    if (pFrame != nullptr && pFrame->IsDCReady()) {
        RECT rcSource{0, 1, pFrame->GetWidth(), pFrame->GetHeight() - 2};
        DrawImage3SliceV(hdc, &m_rcPopup, pFrame->GetMemDC(), &rcSource, SLICE_MODE_STRETCH, POPUP_CAP_TOP,
                         POPUP_CAP_BOTTOM, TRUE);
    }
    // The label goes on after the frame, which would otherwise cover it.
    RECT rcLabel = LabelRect();
    m_lblCopy.OnPaint(hdc, &rcLabel, &rcLabel);
}

BOOL CopyTextToClipboard(HWND hWndOwner, const CWideString& strText)
{
    if (!OpenClipboard(hWndOwner))
        return FALSE;
    EmptyClipboard();
    int nLength = strText.GetLength();
    if (nLength > 0) {
        // One extra character holds the terminator: five characters take 12 bytes.
        HLOCAL hMem = LocalAlloc(LMEM_MOVEABLE, sizeof(WCHAR) * static_cast<SIZE_T>(nLength + 1));
        if (auto* pDest = hMem != nullptr ? static_cast<WCHAR*>(LocalLock(hMem)) : nullptr) {
            std::copy(strText.GetBuffer(), strText.GetBuffer() + nLength, pDest);
            pDest[nLength] = 0;
            LocalUnlock(hMem);
            // The clipboard owns the memory once it takes it.
            if (SetClipboardData(CF_UNICODETEXT, hMem) == nullptr)
                LocalFree(hMem);
        } else if (hMem != nullptr) {
            // The lock failed, so the clipboard never received this block and it is still ours to
            // free.
            LocalFree(hMem);
        }
    }
    CloseClipboard();
    return TRUE;
}
