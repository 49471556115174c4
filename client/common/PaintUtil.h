// Small painting pieces the client's controls share: a DC state scope, centred pictures, and texts in
// the client's fonts (weight 500) drawn transparently.
#pragma once

#include <windows.h>

#include "draw/Image.h"

// One line, vertically centred, cut with an ellipsis. Texts from the service are drawn as they are, so
// no prefix processing ('&' stays '&'). DrawText centres vertically only single lines, so every
// "centred" text of the client is drawn in this single-line form.
constexpr UINT TEXT_ONE_LINE = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr UINT TEXT_ONE_LINE_TOP = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr UINT TEXT_ONE_LINE_RIGHT = TEXT_ONE_LINE | DT_RIGHT;
constexpr UINT TEXT_ONE_LINE_CENTRED = TEXT_ONE_LINE | DT_CENTER;
constexpr UINT TEXT_PARAGRAPH = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

constexpr int CLIENT_FONT_WEIGHT = 500;

// Restores everything selected or set on the DC while it lives.
class CSavedDC
{
public:
    explicit CSavedDC(HDC hdc) : m_hdc(hdc), m_nSaved(SaveDC(hdc)) {}
    ~CSavedDC() { RestoreDC(m_hdc, m_nSaved); }
    CSavedDC(const CSavedDC&) = delete;
    CSavedDC& operator=(const CSavedDC&) = delete;

private:
    HDC m_hdc;
    int m_nSaved;
};

// The picture at its natural size centred in rc; nothing for a missing picture.
void DrawCentredImage(HDC hdc, CImage* pImage, const RECT& rc);

struct TextStyle
{
    int nSize;
    COLORREF cr;
    UINT uFormat = TEXT_ONE_LINE;
    int nWeight = CLIENT_FONT_WEIGHT;
    BOOL bUnderline = FALSE;
};

// Draws pszText in rc (nothing for NULL or empty text); the DC is left as it was.
void DrawClientText(HDC hdc, const WCHAR* pszText, RECT rc, const TextStyle& style);
// The width of the text on one line in the style's font.
int MeasureClientText(HDC hdc, const WCHAR* pszText, const TextStyle& style);
