/*
 * Runs a picker with two pages in the same area under a segment bar: a scrolling grid of emoticon
 * buttons and a list of phrases. Emoticon taps and segment changes arrive as commands in
 * OnJxCommand, while the phrase list reports raw mouse events through OnMessage to OnPhraseNotify.
 * Both kinds of choice end in InsertText, which hands the text to the parent window. OnInitDialog
 * must place the controls and fill both pages before any of this works.
 */
#include "controls/FacePickerWnd.h"

#include "common/ClientImages.h"
#include "common/ClientMessages.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "window/JxMessages.h"

namespace {
constexpr int SEGMENT_BAR_HEIGHT = 64;
constexpr int FACES_PER_ROW = 6;
constexpr int FACE_BUTTON_WIDTH = 80;
constexpr int FACE_PAGE_WIDTH = 480;
constexpr int FACE_TOP_MARGIN = 20;
constexpr int VISIBLE_FACE_ROWS = 4;
constexpr COLORREF PHRASE_TEXT_COLOR = 0xFFFFFF;
} // namespace

BOOL CFacePickerWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_pBackground = GetImage(GetResV2Module(), RESV2_PICKER_BACKGROUND, TRUE);
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();

    m_segments.SetPos(0, 0, nWidth, SEGMENT_BAR_HEIGHT, 0);
    m_segments.SetId(ID_PICKER_SEGMENTS);
    m_segments.SetItemCount(2);
    m_segments.SetItemText(0, u"表情");
    m_segments.SetItemText(1, u"常用语");
    AddControl(&m_segments);

    m_facePage.SetPos(0, SEGMENT_BAR_HEIGHT, FACE_PAGE_WIDTH, nHeight - SEGMENT_BAR_HEIGHT, 0);
    m_facePage.SetId(ID_PICKER_FACE_PAGE);
    m_facePage.SetNotifyPointer(TRUE);
    AddControl(&m_facePage);

    m_phraseList.SetPos(0, SEGMENT_BAR_HEIGHT, nWidth, nHeight - SEGMENT_BAR_HEIGHT, 0);
    m_phraseList.SetId(ID_PICKER_PHRASES);
    m_phraseList.SetNotifyPointer(TRUE);
    m_phraseList.SetTextColor(PHRASE_TEXT_COLOR);
    // Both pages cover the same place below the bar, so one has to be hidden; the faces show
    // first.
    m_phraseList.SetVisible(FALSE);
    AddControl(&m_phraseList);
    FillPhraseList();

    LayoutFaceButtons();
    return TRUE;
}

void CFacePickerWnd::LayoutFaceButtons()
{
    // Four rows share the height left under the bar and the top margin: a client height of 400
    // gives (400 - 64 - 20) / 4 = 79 per row. Further rows lie below and are reached by scrolling.
    int nRowHeight = (GetClientHeight() - SEGMENT_BAR_HEIGHT - FACE_TOP_MARGIN) / VISIBLE_FACE_ROWS;
    int y = FACE_TOP_MARGIN;
    CImage* pPressed = GetImage(GetProgramModule(), PIC_EMOTICON_PRESSED, TRUE);
    for (int i = 0; i < EMOTICON_COUNT; ++i) {
        UiImageButton& button = m_aFaceButtons[i];
        button.SetNormalImage(GetImage(GetProgramModule(), EmoticonImageTable[i], TRUE));
        // The pressed ring lies under the face, which is always drawn on top.
        button.SetPressedImage(pPressed);
        button.SetAlwaysDrawNormal(TRUE);
        button.SetNormalImageOnTop(TRUE);
        // The id carries the table index; OnJxCommand subtracts ID_PICKER_FACE_FIRST again to find
        // the code. Image and code tables must therefore keep the same order.
        button.SetId(ID_PICKER_FACE_FIRST + i);
        // Button 7 falls in column 1 of the second row: x is 80 and, with rows of 79, y is 20 + 79
        // = 99.
        button.SetPos((i % FACES_PER_ROW) * FACE_BUTTON_WIDTH, y, FACE_BUTTON_WIDTH, nRowHeight, 0);
        m_facePage.AddChild(&button);
        if (i % FACES_PER_ROW == FACES_PER_ROW - 1)
            y += nRowHeight;
    }
}

void CFacePickerWnd::FillPhraseList()
{
    // Emptying the list first lets this public method be called again without doubling the
    // phrases.
    m_phraseList.RemoveAllItems();
    for (const WCHAR* pszPhrase : QuickPhraseList) {
        UiListItem item;
        item.m_strText = pszPhrase;
        m_phraseList.AddItem(item);
    }
}

void CFacePickerWnd::ShowPage(int nPage)
{
    m_facePage.SetVisible(nPage == PICKER_PAGE_FACES);
    m_phraseList.SetVisible(nPage == PICKER_PAGE_PHRASES);
    m_segments.SetSel(nPage);
}

void CFacePickerWnd::PaintContent(HDC hdcBackBuffer, const RECT* prcPaint)
{
    // The background has to go in before the base class paints the controls, or it would cover
    // them.
    if (m_pBackground != nullptr) {
        RECT rcClient{0, 0, GetClientWidth(), GetClientHeight()};
        m_pBackground->Draw(hdcBackBuffer, &rcClient, TRUE, TRUE);
    }
    CJxManagerWnd::PaintContent(hdcBackBuffer, prcPaint);
}

void CFacePickerWnd::InsertText(const WCHAR* pszText)
{
    // SendMessageW returns after the parent has handled the message, so the text pointer has to
    // stay valid just for this call. The target is the window's parent, not m_hOwner.
    SendMessageW(::GetParent(m_hWnd), WM_CLIENT_INSERT_TEXT, reinterpret_cast<WPARAM>(pszText), 0);
}

void CFacePickerWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    int nId = LOWORD(wParam);
    if (nId >= ID_PICKER_FACE_FIRST && nId < ID_PICKER_FACE_FIRST + EMOTICON_COUNT) {
        InsertText(EmoticonCodeTable[nId - ID_PICKER_FACE_FIRST]);
        return;
    }
    if (nId != ID_PICKER_SEGMENTS)
        return;
    // For the segment bar lParam is the chosen page; any other value leaves the pages as they are,
    // and the window is still repainted.
    if (lParam == PICKER_PAGE_FACES || lParam == PICKER_PAGE_PHRASES)
        ShowPage(static_cast<int>(lParam));
    InvalidateRect(nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

void CFacePickerWnd::OnPhraseNotify(UINT nCode, int x, int y)
{
    if (nCode == JX_MN_LBUTTONDOWN) {
        // A press that merely stopped a running scroll must not select a phrase; the release below
        // tests the same flag.
        if (m_phraseList.GetPressStoppedScroll())
            return;
        int nRow = m_phraseList.ItemFromPoint(x, y);
        m_phraseList.SetSel(nRow);
        m_phraseList.InvalidateItem(nRow);
        m_phraseList.Update();
    } else if (nCode == JX_MN_MOUSEMOVE) {
        int nSel = m_phraseList.GetSel();
        if (nSel < 0)
            return;
        // Moving the pointer takes the highlight away, since the press may be turning into a drag.
        m_phraseList.SetSel(-1);
        m_phraseList.InvalidateItem(nSel);
        m_phraseList.Update();
    } else if (nCode == JX_MN_LBUTTONUP) {
        int nRow = m_phraseList.ItemFromPoint(x, y);
        UiListItem* pItem = m_phraseList.GetItem(nRow);
        // A release picks a phrase only if it lies on an item, the list was not dragged and the
        // press did not stop a scroll.
        if (pItem == nullptr || m_phraseList.IsMoved() || m_phraseList.GetPressStoppedScroll())
            return;
        m_phraseList.SetSel(-1);
        InsertText(pItem->m_strText.GetBuffer());
        m_phraseList.InvalidateItem(nRow);
        m_phraseList.Update();
    }
}

LRESULT CFacePickerWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == JX_WM_MOUSE_NOTIFY && LOWORD(wParam) == ID_PICKER_PHRASES) {
        // The casts to short keep the sign of the coordinates: a low word of 0xFFFB becomes -5
        // instead of 65531.
        OnPhraseNotify(HIWORD(wParam), static_cast<short>(LOWORD(lParam)),
                       static_cast<short>(HIWORD(lParam)));
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
