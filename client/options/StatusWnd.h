// CStatusWnd ("状态"): the presence picker, online, away or invisible; the opener reads the choice
// after the window ends.
#pragma once

#include "controls/CheckButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "window/JxManagerWnd.h"

// These values are not row positions: invisible is the third row, index 2, but its value is 3.
enum
{
    STATUS_CHOICE_ONLINE = 0,
    STATUS_CHOICE_AWAY = 1,
    STATUS_CHOICE_INVISIBLE = 3,
};

class CStatusWnd : public CJxManagerWnd
{
public:
    explicit CStatusWnd(int nStatus) : m_nStatus(nStatus) {}
    ~CStatusWnd() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoStatus"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    int GetStatus() const { return m_nStatus; }

private:
    void PlaceRow(CCheckButton& row, const WCHAR* pszCaption, int nIndex, int nId, CImage* pImage);
    void Choose(CCheckButton& row, int nStatus);

    CCheckButton m_rowOnline;
    CCheckButton m_rowInvisible;
    CCheckButton m_rowAway;
    UiToolbar m_toolbar;
    // Starts as the opener's value and changes only in Choose, so a value that matches no row is
    // returned unchanged by GetStatus until a row is picked.
    int m_nStatus;
    // The three pictures are null until OnInitDialog fetches them and hands them to the rows; this
    // class does not delete them.
    CImage* m_pOnline = nullptr;
    CImage* m_pAway = nullptr;
    CImage* m_pInvisible = nullptr;
    UiScrollWin m_scroll;
};
