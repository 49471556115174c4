/*
 * Paints a framed box with an optional icon and button and posts JX_BN_CLICKED when a release
 * lands on the shown button. The release point alone decides this, wherever the press was;
 * m_bButtonPressed only follows the pointer to choose the button picture. The button's rectangle
 * is in control coordinates, as the mouse events are, and painting shifts it to the window's
 * origin.
 */
#include "controls/UiSelectBox.h"

#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "window/JxMessages.h"
#include "draw/Skin.h"

namespace {

constexpr UINT IMAGE_FRAME = 165;
constexpr UINT IMAGE_BUTTON = 166;
constexpr UINT IMAGE_BUTTON_PRESSED = 167;
constexpr UINT IMAGE_ICON = 127;
constexpr int ICON_LEFT = 25;

} // namespace

UiSelectBox::~UiSelectBox() = default;

void UiSelectBox::ShowButton(BOOL bShow)
{
    m_bShowButton = bShow ? 1 : 0;
    Repaint();
}

// The right and bottom edges are outside: with a width of 480 the button covers x 420 to 459.
bool UiSelectBox::InButton(int x, int y) const
{
    RECT rc = GetButtonRect();
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

void UiSelectBox::Repaint()
{
    Invalidate(nullptr);
    Update();
}

int UiSelectBox::OnLButtonDown(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonDown(nKeys, x, y);
    if (m_bShowButton)
        m_bButtonPressed = InButton(x, y) ? 1 : 0;
    Repaint();
    return 0;
}

int UiSelectBox::OnMouseMove(UINT nKeys, int x, int y)
{
    UiWin::OnMouseMove(nKeys, x, y);
    if (m_bShowButton)
        m_bButtonPressed = InButton(x, y) ? 1 : 0;
    Repaint();
    return 0;
}

int UiSelectBox::OnLButtonUp(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonUp(nKeys, x, y);
    // The button is shown released before the command is posted, so the owner handles the click
    // with the box back at rest.
    m_bButtonPressed = 0;
    Repaint();
    if (m_bShowButton && InButton(x, y))
        PostCommand(static_cast<UINT>(m_nId), JX_BN_CLICKED, 0);
    return 0;
}

void UiSelectBox::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    const RECT& rc = *prcWin;
    HMODULE hModule = GetResV2Module();
    // A picture that cannot be had is left out, and the rest is still painted.
    if (CImage* pFrame = GetImage(hModule, IMAGE_FRAME, TRUE)) {
        RECT rcSrc{0, 0, pFrame->GetWidth(), pFrame->GetHeight()};
        DrawImage3SliceH(hdc, prcWin, pFrame->GetMemDC(), &rcSrc, SLICE_MODE_TILE, 16, 16,
                         pFrame->HasAlpha());
    }
    if (m_bShowIcon) {
        if (CImage* pIcon = GetImage(hModule, IMAGE_ICON, TRUE)) {
            RECT rcIcon{rc.left + ICON_LEFT, rc.top, rc.left + ICON_LEFT + pIcon->GetWidth(), rc.bottom};
            pIcon->Draw(hdc, &rcIcon, FALSE, FALSE);
        }
    }
    if (m_bShowButton) {
        if (CImage* pButton =
                GetImage(hModule, m_bButtonPressed ? IMAGE_BUTTON_PRESSED : IMAGE_BUTTON, TRUE)) {
            RECT rcButton = GetButtonRect();
            OffsetRect(&rcButton, rc.left, rc.top);
            pButton->Draw(hdc, &rcButton, FALSE, FALSE);
        }
    }
}
