// CAutoSizeButton: a row button whose value text is a wrapped paragraph under the caption line, and
// which grows to fit it.
#pragma once

#include "controls/UiButton.h"

class CAutoSizeButton : public UiItemButton
{
public:
    CAutoSizeButton() = default;
    ~CAutoSizeButton() override = default;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;

    // Sets the value text and the height that shows all of it (at least 80); the width stays and the
    // caller places the button afterwards.
    void SetTextAutoHeight(const WCHAR* pszText);
    // On: a press shows the pressed background and the texts keep their colours; off: the
    // background never shows it and the texts take their pressed colours.
    void SetPressedBackground(BOOL bOn) { m_bPressedBackground = bOn ? 1 : 0; }
    // The value text drawn underlined in the link colour.
    void SetLink(BOOL bLink) { m_bLink = bLink ? 1 : 0; }

private:
    RECT ValueTextRect(const RECT& rc) const;

    int m_bPressedBackground = 1;
    int m_bLink = 0;
};
