// CFacePickerWnd: the emoticon and phrase picker under the chat window's input. A tap on an emoticon
// or a phrase sends its text to the parent window (WM_CLIENT_INSERT_TEXT); the segment bar switches
// between the two pages.
#pragma once

#include "common/ClientTables.h"
#include "controls/UiButton.h"
#include "controls/UiList.h"
#include "controls/UiScrollWin.h"
#include "controls/UiSegmentBar.h"
#include "window/JxManagerWnd.h"

enum
{
    ID_PICKER_FACE_FIRST = 1, // face buttons 1 to 105
    ID_PICKER_FACE_PAGE = 200,
    ID_PICKER_SEGMENTS = 201,
    ID_PICKER_PHRASES = 300,
};

enum
{
    PICKER_PAGE_FACES = 0,
    PICKER_PAGE_PHRASES = 1,
};

class CFacePickerWnd : public CJxManagerWnd
{
public:
    CFacePickerWnd() = default;
    ~CFacePickerWnd() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoFacePicker"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PaintContent(HDC hdcBackBuffer, const RECT* prcPaint) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void SetOwner(HWND hOwner) { m_hOwner = hOwner; }
    HWND GetOwner() const { return m_hOwner; }
    void FillPhraseList();
    void ShowPage(int nPage);

private:
    void OnPhraseNotify(UINT nCode, int x, int y);
    void InsertText(const WCHAR* pszText);
    void LayoutFaceButtons();

    UiImageButton m_aFaceButtons[EMOTICON_COUNT];
    UiScrollWin m_facePage;
    HWND m_hOwner = nullptr;
    CImage* m_pBackground = nullptr;
    UiList m_phraseList;
    UiSegmentBar m_segments;
};
