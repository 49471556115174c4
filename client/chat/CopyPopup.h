// CCopyPopup: the "复制" frame over a long-pressed message of a CMessageList, shared by the chat window
// and the record viewer. While shown, the list's scroll container takes no pointer input.
#pragma once

#include "controls/UiScrollWin.h"
#include "controls/UiStatic.h"
#include "lists/MessageList.h"

enum CopyRelease
{
    COPY_RELEASE_NONE = 0,   // no popup, or a release inside its frame off the label: it stays
    COPY_RELEASE_CLOSED = 1, // released outside: closed
    COPY_RELEASE_COPIED = 2, // pressed and released on the label: closed, the row's text copied
};

class CCopyPopup
{
public:
    CCopyPopup(CMessageList& list, UiScrollWin& scroll);

    // The list's view starts nViewTop below the window's top and is nVisibleHeight high; (x, y) is
    // the long press in the list's coordinates. A row partly out of view is brought in first.
    void Show(int x, int y, int nViewTop, int nVisibleHeight, int nWindowWidth);
    void Hide();
    BOOL IsShown() const { return m_bShown; }
    const RECT& GetRect() const { return m_rcPopup; }
    void OnPress(int x, int y) { m_ptPress = POINT{x, y}; }
    CopyRelease OnRelease(HWND hWndOwner, int x, int y);
    void Paint(HDC hdc);

private:
    RECT RowRect(int nRow);
    RECT LabelRect() const;

    CMessageList& m_list;
    UiScrollWin& m_scroll;
    UiStatic m_lblCopy;
    BOOL m_bShown = FALSE;
    RECT m_rcPopup{};
    int m_nRow = -1;
    POINT m_ptPress{};
};

// Puts a copy of the text on the clipboard as Unicode text; an empty text only empties it. The
// clipboard is closed on every path; FALSE when it could not be opened.
BOOL CopyTextToClipboard(HWND hWndOwner, const CWideString& strText);
