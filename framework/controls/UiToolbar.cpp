/*
 * Paints a bar with two text buttons and a middle zone, and turns mouse presses and releases on it
 * into click commands. The setters store texts, images and flags and mark zones as present,
 * without repainting. A press goes through HitTest to a part number, kept in m_nPressedPart if
 * that part is usable; a release posts JX_BN_CLICKED when it lands on the same part. Two more
 * fields carry the look: m_nPressedButton for the text buttons, m_nSelectedIcon for the icons and
 * the title. OnPaint draws background, separators, buttons and middle from that state.
 */
#include "controls/UiToolbar.h"

#include "draw/DcScope.h"

#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
#include "draw/ImageCache.h"
#include "window/JxMessages.h"
#include "draw/Skin.h"
#include "draw/Theme.h"

namespace {

// The header's InTextButtonZone and InMiddle and the separators in OnPaint repeat this 112 as a
// literal, so a new width has to be set there as well.
constexpr int TEXT_BUTTON_WIDTH = 112;
constexpr int TITLE_IMAGE_GAP = 15;
constexpr UINT SEPARATOR_IMAGE = 116;
constexpr COLORREF EMBOSS_LIGHT = 0xFFF6A0;
constexpr COLORREF EMBOSS_DARK = 0x592400;
constexpr UINT CENTRED_FORMAT = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr UINT LEFT_FORMAT = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// A picture that was never set is skipped, so callers can pass a null image for a state that has
// none.
void DrawImageCentred(HDC hdc, CImage* pImage, const RECT& rc)
{
    if (pImage != nullptr)
        pImage->Draw(hdc, &rc, FALSE, FALSE);
}

// The rectangle comes by value, so the text call works on a copy and the caller can use its own
// again, as DrawEmbossed does.
void DrawTextIn(HDC hdc, const WCHAR* pszText, RECT rc, COLORREF cr, UINT uFormat)
{
    CTextColorScope color(hdc, cr);
    DrawTextString(hdc, pszText, &rc, uFormat);
}

} // namespace

void DrawPressedGradient(HDC hdc, const RECT* prc)
{
    // A height of 50 gives 17 rows to the upper band and 33 to the lower. Both bands have 0xFFCC00
    // at the split, so no edge shows between them.
    int nSplit = static_cast<int>(prc->top + static_cast<double>(0.34f) * (prc->bottom - prc->top));
    RECT rcTop{prc->left, prc->top, prc->right, nSplit};
    RECT rcBottom{prc->left, nSplit, prc->right, prc->bottom};
    GradientFillRect(hdc, &rcTop, 0xCD8500, 0xFFCC00, GRADIENT_MODE_VERTICAL);
    GradientFillRect(hdc, &rcBottom, 0xFFCC00, 0xFDFF6B, GRADIENT_MODE_VERTICAL);
}

// The 3 in m_nPressedButton names neither text button, so none is drawn pressed at first. Likewise
// -1 in m_nMiddleMode means neither title nor icons until SetTitle or SetIconButton chooses one.
UiToolbar::UiToolbar()
    : m_nPressedButton(3), m_abButtonEnabled{1, 1}, m_abButtonVisible{0, 0}, m_bTitleEnabled(0),
      m_bTitleVisible(0), m_bTitlePressed(0), m_pTitleImage(nullptr), m_pTitleImagePressed(nullptr),
      m_pTitleImageDisabled(nullptr), m_nIconCount(3),
      m_nIconMode(TOOLBAR_ICON_MODE_RADIO), m_abIconEnabled{1, 1, 1}, m_abIconVisible{1, 1, 1},
      m_apIconImage{}, m_apIconImagePressed{}, m_apIconImageDisabled{}, m_nMiddleMode(-1),
      m_nSelectedIcon(-1), m_nPressedPart(-1), m_bLeftPresent(0), m_bRightPresent(0), m_bMiddlePresent(0),
      m_crDisabledText(GetThemeColor(SYSCLR_TOOLBAR_TEXT_DISABLED))
{
    m_crText = GetThemeColor(SYSCLR_TOOLBAR_TEXT);
    m_nFontSize = 23;
}

UiToolbar::~UiToolbar() = default;

void UiToolbar::SetTextButton(int nPart, BOOL bVisible, BOOL bEnabled, const WCHAR* pszText)
{
    // The part number indexes two-element arrays, so other values must be turned away here.
    if (nPart != TOOLBAR_PART_LEFT && nPart != TOOLBAR_PART_RIGHT)
        return;
    m_astrButtonText[nPart] = pszText;
    m_abButtonVisible[nPart] = bVisible ? 1 : 0;
    m_abButtonEnabled[nPart] = bEnabled ? 1 : 0;
    // Present is separate from visible: a hidden button that has been set still gets its separator
    // line, but no text and no clicks.
    if (nPart == TOOLBAR_PART_LEFT)
        m_bLeftPresent = 1;
    else
        m_bRightPresent = 1;
}

void UiToolbar::SetTitle(BOOL bVisible, BOOL bEnabled, const WCHAR* pszText, CImage* pImage, CImage* pPressed,
                         CImage* pDisabled)
{
    m_bTitleVisible = bVisible ? 1 : 0;
    m_bTitleEnabled = bEnabled ? 1 : 0;
    m_strTitle = pszText;
    // The pictures are kept as bare pointers and read at each paint, so they must stay alive while
    // the toolbar uses them.
    m_pTitleImage = pImage;
    m_pTitleImagePressed = pPressed;
    m_pTitleImageDisabled = pDisabled;
    // Title and icons share the middle zone, and the setter called last decides which is shown.
    // The icon settings stay stored but IsIconInUse then reports false for them.
    m_nMiddleMode = 0;
    m_bMiddlePresent = 1;
}

void UiToolbar::SetIconButton(int nPart, BOOL bVisible, BOOL bEnabled, CImage* pImage, CImage* pPressed,
                              CImage* pDisabled)
{
    if (nPart < TOOLBAR_PART_ICON1 || nPart > TOOLBAR_PART_ICON3)
        return;
    int k = nPart - TOOLBAR_PART_ICON1;
    m_abIconVisible[k] = bVisible ? 1 : 0;
    m_abIconEnabled[k] = bEnabled ? 1 : 0;
    m_apIconImage[k] = pImage;
    m_apIconImagePressed[k] = pPressed;
    m_apIconImageDisabled[k] = pDisabled;
    m_nMiddleMode = 1;
    // Part 3 gives a count of 1 and part 5 a count of 3. Set the icons in ascending order: setting
    // part 5 and then part 3 leaves one icon in use.
    m_nIconCount = nPart - 2;
    m_bMiddlePresent = 1;
}

void UiToolbar::SetIconMode(int nMode)
{
    m_nIconMode = nMode;
    // This overwrites the current selection, so a call to SetSelectedIcon has to come after it to
    // last.
    m_nSelectedIcon = nMode == TOOLBAR_ICON_MODE_RADIO ? TOOLBAR_PART_ICON1 : -1;
}

// Returns a pointer into this object, through which the setters write. It does not look at the
// icon count, so the flags of an icon outside the count can still be changed; IsPartEnabled and
// IsPartVisible check the count themselves.
const BYTE* UiToolbar::PartFlag(int nPart, bool bVisible) const
{
    if (nPart == TOOLBAR_PART_LEFT || nPart == TOOLBAR_PART_RIGHT)
        return bVisible ? &m_abButtonVisible[nPart] : &m_abButtonEnabled[nPart];
    if (nPart == TOOLBAR_PART_TITLE)
        return bVisible ? &m_bTitleVisible : &m_bTitleEnabled;
    if (nPart >= TOOLBAR_PART_ICON1 && nPart <= TOOLBAR_PART_ICON3) {
        int k = nPart - TOOLBAR_PART_ICON1;
        return bVisible ? &m_abIconVisible[k] : &m_abIconEnabled[k];
    }
    return nullptr;
}

void UiToolbar::SetPartVisible(int nPart, BOOL bVisible)
{
    if (BYTE* pFlag = PartFlag(nPart, true))
        *pFlag = bVisible ? 1 : 0;
}

void UiToolbar::SetPartEnabled(int nPart, BOOL bEnabled)
{
    if (BYTE* pFlag = PartFlag(nPart, false))
        *pFlag = bEnabled ? 1 : 0;
}

bool UiToolbar::IsIconInUse(int nPart) const
{
    // The count is at most 3, so this also rejects numbers above the last icon: part 6 gives index
    // 3, which is not below 3.
    return m_nMiddleMode == 1 && nPart >= TOOLBAR_PART_ICON1 && nPart - TOOLBAR_PART_ICON1 < m_nIconCount;
}

BOOL UiToolbar::IsPartEnabled(int nPart) const
{
    if (nPart >= TOOLBAR_PART_ICON1 && !IsIconInUse(nPart))
        return FALSE;
    const BYTE* pFlag = PartFlag(nPart, false);
    // The -1 that HitTest gives for a miss has no flag and so counts as not enabled; callers can
    // pass its result on unchecked.
    return pFlag != nullptr && *pFlag;
}

BOOL UiToolbar::IsPartVisible(int nPart) const
{
    if (nPart >= TOOLBAR_PART_ICON1 && !IsIconInUse(nPart))
        return FALSE;
    const BYTE* pFlag = PartFlag(nPart, true);
    return pFlag != nullptr && *pFlag;
}

// The limits match InTextButtonZone and InMiddle. At width 480 the left button is 1 to 111, the
// middle 113 to 367 and the right button 369 to 479; the columns between them belong to no part.
int UiToolbar::HitTest(int x, int y) const
{
    int w = m_nWidth;
    if (y < 0 || y > m_nHeight)
        return -1;
    if (x >= 1 && x <= TEXT_BUTTON_WIDTH - 1)
        return TOOLBAR_PART_LEFT;
    if (x > w - TEXT_BUTTON_WIDTH && x < w)
        return TOOLBAR_PART_RIGHT;
    if (!InMiddle(x))
        return -1;
    if (m_nMiddleMode == 0)
        return TOOLBAR_PART_TITLE;
    if (m_nMiddleMode != 1)
        return -1;
    switch (m_nIconCount) {
    case 1:
        return TOOLBAR_PART_ICON1;
    case 2:
        // The drawn border between two icons is 112 + (w - 224) / 2, which is also w / 2, so the
        // hit areas meet where the pictures do.
        return x < w / 2 ? TOOLBAR_PART_ICON1 : TOOLBAR_PART_ICON1 + 1;
    case 3: {
        // The hit bands are narrower than the drawn ones and leave gaps between them.
        int nW = w - 2 * (w / 4);
        // At width 480, w / 4 is 120 and nW is 240: x below 192 is the first icon, 193 to 271 the
        // second and 281 upward the third, while 192 and 272 to 280 hit nothing.
        if (x < nW / 3 + TEXT_BUTTON_WIDTH)
            return TOOLBAR_PART_ICON1;
        if (x > nW / 3 + TEXT_BUTTON_WIDTH && x < 2 * nW / 3 + TEXT_BUTTON_WIDTH)
            return TOOLBAR_PART_ICON1 + 1;
        return x > 280 ? TOOLBAR_PART_ICON3 : -1;
    }
    default:
        return -1;
    }
}

void UiToolbar::RepaintTextButton(int nPart)
{
    if (nPart != TOOLBAR_PART_LEFT && nPart != TOOLBAR_PART_RIGHT)
        return;
    int nLeft = nPart == TOOLBAR_PART_LEFT ? 0 : m_nWidth - TEXT_BUTTON_WIDTH;
    RECT rc{nLeft, 0, nLeft + TEXT_BUTTON_WIDTH, m_nHeight};
    Invalidate(&rc);
    Update();
}

void UiToolbar::RepaintMiddle()
{
    RECT rc{TEXT_BUTTON_WIDTH, 0, m_nWidth - TEXT_BUTTON_WIDTH, m_nHeight};
    Invalidate(&rc);
    Update();
}

int UiToolbar::OnLButtonDown(UINT nKeys, int x, int y)
{
    // The base handler captures the mouse, so the release comes back to this control even when the
    // pointer has left it.
    UiWin::OnLButtonDown(nKeys, x, y);
    int nPart = HitTest(x, y);
    if ((m_bLeftPresent || m_bRightPresent) && InTextButtonZone(x)) {
        bool bPresent =
            nPart == TOOLBAR_PART_LEFT ? m_bLeftPresent : nPart == TOOLBAR_PART_RIGHT && m_bRightPresent;
        int nWasPressed = m_nPressedButton;
        if (bPresent && IsPartEnabled(nPart) && IsPartVisible(nPart)) {
            m_nPressedButton = nPart;
            m_nPressedPart = nPart;
        }
        // Both the button that loses the pressed look and the one that gains it are painted.
        // Pressing the same button again changes nothing and paints nothing.
        if (nWasPressed != m_nPressedButton) {
            RepaintTextButton(nWasPressed);
            RepaintTextButton(m_nPressedButton);
        }
    }
    if (m_bMiddlePresent && InMiddle(x)) {
        if (m_nMiddleMode == 1) {
            // A hidden icon is not drawn, so it cannot be pressed either.
            if (nPart >= TOOLBAR_PART_ICON1 && IsPartEnabled(nPart) && IsPartVisible(nPart)) {
                m_nPressedPart = nPart;
                // A push icon shows as pressed from the press on. A radio icon keeps the old
                // selection until ReleaseMiddle confirms the click.
                if (m_nIconMode == TOOLBAR_ICON_MODE_PUSH)
                    m_nSelectedIcon = nPart;
            }
        } else if (m_nMiddleMode == 0 && m_bTitleEnabled && m_bTitleVisible) {
            m_bTitlePressed = 1;
            m_nPressedPart = TOOLBAR_PART_TITLE;
            // The title borrows m_nSelectedIcon for its highlight: DrawTitle paints the gradient
            // when it holds the title's part number, which matches no icon.
            m_nSelectedIcon = TOOLBAR_PART_TITLE;
        }
        RepaintMiddle();
    }
    return 0;
}

void UiToolbar::ReleaseTextButton(int x, int nPart)
{
    if (InTextButtonZone(x)) {
        // Sliding off the button before letting go cancels the click, because the released part
        // must equal the pressed one.
        if (IsPartEnabled(nPart) && IsPartVisible(m_nPressedPart) && m_nPressedPart == nPart)
            PostCommand(static_cast<UINT>(m_nId), JX_BN_CLICKED, nPart);
        // Cleared only for a release over a text button. OnLButtonUp calls ReleaseMiddle next, and
        // that still needs the pressed part to recognise a click in the middle.
        m_nPressedPart = -1;
    }
    // The pressed look ends wherever the mouse is released, even when no click was posted.
    int nWasPressed = m_nPressedButton;
    m_nPressedButton = -1;
    RepaintTextButton(nWasPressed);
}

void UiToolbar::ReleaseMiddle(int x, int nPart)
{
    if (m_nMiddleMode == 1) {
        bool bPush = m_nIconMode == TOOLBAR_ICON_MODE_PUSH;
        if (nPart >= TOOLBAR_PART_ICON1 && IsPartEnabled(nPart) && IsPartVisible(nPart)) {
            if (nPart == m_nPressedPart) {
                // A click leaves a radio icon selected, while a push icon springs back to no
                // selection.
                m_nSelectedIcon = bPush ? -1 : nPart;
                RepaintMiddle();
                PostCommand(static_cast<UINT>(m_nId), JX_BN_CLICKED, nPart);
            } else if (bPush) {
                m_nSelectedIcon = -1;
                RepaintMiddle();
            }
        } else if (nPart < TOOLBAR_PART_ICON1 && bPush) {
            m_nSelectedIcon = -1;
            RepaintMiddle();
        }
        m_nPressedPart = -1;
        return;
    }
    if (m_nMiddleMode != 0)
        return;
    if (InMiddle(x) && IsPartEnabled(nPart) && IsPartVisible(nPart) && nPart == m_nPressedPart)
        PostCommand(static_cast<UINT>(m_nId), JX_BN_CLICKED, TOOLBAR_PART_TITLE);
    // Taken before the fields below are reset, since afterwards it could no longer be told whether
    // the title had been drawn pressed.
    bool bLookChanges = m_bTitlePressed || m_nSelectedIcon == TOOLBAR_PART_TITLE;
    m_bTitlePressed = 0;
    m_nPressedPart = -1;
    m_nSelectedIcon = -1;
    if (bLookChanges)
        RepaintMiddle();
}

int UiToolbar::OnLButtonUp(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonUp(nKeys, x, y);
    int nPart = HitTest(x, y);
    if (m_bLeftPresent || m_bRightPresent)
        ReleaseTextButton(x, nPart);
    // A miss of -1 passes this test too, so a release outside the bar still reaches ReleaseMiddle
    // and ends the press there.
    if (m_bMiddlePresent && nPart <= TOOLBAR_PART_ICON3)
        ReleaseMiddle(x, nPart);
    return 1;
}

void UiToolbar::DrawEmbossed(HDC hdc, const WCHAR* pszText, RECT rc, UINT uFormat)
{
    RECT rcLow = rc;
    OffsetRect(&rcLow, 0, 1);
    // The light copy goes first, one pixel lower, so that the dark text covers all of it but a
    // thin lower edge.
    DrawTextIn(hdc, pszText, rcLow, EMBOSS_LIGHT, uFormat);
    DrawTextIn(hdc, pszText, rc, EMBOSS_DARK, uFormat);
}

void UiToolbar::DrawTextButtons(HDC hdc, const RECT& rc)
{
    RECT arcButton[2] = {{rc.left, rc.top, rc.left + TEXT_BUTTON_WIDTH, rc.bottom},
                         {rc.right - TEXT_BUTTON_WIDTH, rc.top, rc.right, rc.bottom}};
    BYTE abPresent[2] = {m_bLeftPresent, m_bRightPresent};
    // The field also holds 3 or -1 when no button is pressed, and neither may index the two
    // rectangles. The gradient comes before the loop so that the text lies on top of it.
    if (m_nPressedButton == TOOLBAR_PART_LEFT || m_nPressedButton == TOOLBAR_PART_RIGHT)
        DrawPressedGradient(hdc, &arcButton[m_nPressedButton]);
    for (int i = 0; i < 2; ++i) {
        if (!abPresent[i] || !m_abButtonVisible[i])
            continue;
        const WCHAR* pszText = m_astrButtonText[i].GetBuffer();
        if (m_nPressedButton == i)
            DrawEmbossed(hdc, pszText, arcButton[i], CENTRED_FORMAT);
        else
            DrawTextIn(hdc, pszText, arcButton[i], m_abButtonEnabled[i] ? m_crText : m_crDisabledText,
                       CENTRED_FORMAT);
    }
}

void UiToolbar::DrawTitle(HDC hdc, const RECT& rc)
{
    int w = rc.right - rc.left;
    SIZE size{0, 0};
    // Measures with the font selected in hdc, which OnPaint has to select before calling here. An
    // empty title keeps width 0.
    if (!m_strTitle.IsEmpty())
        GetTextExtentPoint32W(hdc, m_strTitle.GetBuffer(), m_strTitle.GetLength(), &size);
    int tw = size.cx;
    RECT rcImage{0, rc.top, 0, rc.bottom};
    RECT rcText{0, rc.top, rc.right - TEXT_BUTTON_WIDTH, rc.bottom};
    if (m_pTitleImage != nullptr) {
        int iw = m_pTitleImage->GetWidth();
        // Centres image, gap and text as one block in the middle zone. At width 480 with a
        // 30-pixel image and 85 pixels of text, (480 - 130 - 224) / 2 is 63, so the image starts
        // at 175 and the text at 220, leaving 63 pixels on either side.
        rcImage.left =
            rc.left + TEXT_BUTTON_WIDTH + (w - (iw + tw + TITLE_IMAGE_GAP) - 2 * TEXT_BUTTON_WIDTH) / 2;
        rcImage.right = rcImage.left + iw;
        rcText.left = rcImage.right + TITLE_IMAGE_GAP;
    } else {
        rcText.left = rc.left + TEXT_BUTTON_WIDTH + (w - tw - 2 * TEXT_BUTTON_WIDTH) / 2;
    }
    if (m_nSelectedIcon == TOOLBAR_PART_TITLE) {
        RECT rcPressed{rc.left + TEXT_BUTTON_WIDTH, rc.top, rc.right - TEXT_BUTTON_WIDTH, rc.bottom};
        DrawPressedGradient(hdc, &rcPressed);
    }
    if (!m_bTitleVisible)
        return;
    // The position is always worked out from the normal image, so the title does not jump when
    // another state's picture is drawn.
    CImage* pImage = !m_bTitleEnabled  ? m_pTitleImageDisabled
                     : m_bTitlePressed ? m_pTitleImagePressed
                                       : m_pTitleImage;
    if (m_pTitleImage != nullptr)
        DrawImageCentred(hdc, pImage, rcImage);
    if (m_bTitlePressed)
        DrawEmbossed(hdc, m_strTitle.GetBuffer(), rcText, LEFT_FORMAT);
    else
        DrawTextIn(hdc, m_strTitle.GetBuffer(), rcText, m_bTitleEnabled ? m_crText : m_crDisabledText,
                   LEFT_FORMAT);
}

void UiToolbar::DrawIcons(HDC hdc, const RECT& rc)
{
    if (m_nIconCount < 1 || m_nIconCount > 3)
        return;
    // At width 480 with three icons each band is 256 / 3 = 85 pixels wide: 112 to 197, 197 to 282
    // and 282 to 367. The division drops one pixel, left unused at the right.
    int bw = (rc.right - rc.left - 2 * TEXT_BUTTON_WIDTH) / m_nIconCount;
    bool bPush = m_nIconMode == TOOLBAR_ICON_MODE_PUSH;
    for (int k = 0; k < m_nIconCount; ++k) {
        if (!m_abIconVisible[k])
            continue;
        RECT rcBand{rc.left + TEXT_BUTTON_WIDTH + k * bw, rc.top, rc.left + TEXT_BUTTON_WIDTH + (k + 1) * bw,
                    rc.bottom};
        bool bSelected = m_nSelectedIcon == TOOLBAR_PART_ICON1 + k;
        if (!bPush && bSelected && m_abIconEnabled[k])
            DrawImageCentred(hdc, m_apIconImagePressed[k], rcBand);
        else
            DrawImageCentred(hdc, m_abIconEnabled[k] ? m_apIconImage[k] : m_apIconImageDisabled[k], rcBand);
        // In push mode the pressed picture is laid over the normal one, while radio mode above
        // draws it in place of the normal one.
        if (bPush && bSelected)
            DrawImageCentred(hdc, m_apIconImagePressed[k], rcBand);
    }
}

void UiToolbar::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    const RECT& rc = *prcWin;
    // The two gradients share 0x343434 at the split, so the bar darkens from top to bottom without
    // a step.
    int nSplit = static_cast<int>(rc.top + 0.5 * (rc.bottom - rc.top));
    RECT rcUpper{rc.left, rc.top, rc.right, nSplit};
    RECT rcLower{rc.left, nSplit, rc.right, rc.bottom};
    GradientFillRect(hdc, &rcUpper, 0x4E4E4E, 0x343434, GRADIENT_MODE_VERTICAL);
    GradientFillRect(hdc, &rcLower, 0x343434, 0x1A1A1A, GRADIENT_MODE_VERTICAL);

    if (CImage* pSeparator = GetImage(GetResV2Module(), SEPARATOR_IMAGE, TRUE)) {
        // Each line is two pixels wide and lies just inside the middle zone. It is needed as soon
        // as either of the zones it divides is present.
        if (m_bLeftPresent || m_bMiddlePresent)
            DrawImageCentred(hdc, pSeparator, RECT{rc.left + 112, rc.top, rc.left + 114, rc.bottom});
        if (m_bRightPresent || m_bMiddlePresent)
            DrawImageCentred(hdc, pSeparator, RECT{rc.right - 114, rc.top, rc.right - 112, rc.bottom});
    }

    // Both scopes last to the end of the function, so the text of the buttons and the title is
    // drawn, and the title measured, with them in force.
    CTransparentTextScope transparent(hdc);
    CSelectScope font(hdc, GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    DrawTextButtons(hdc, rc);
    if (m_bMiddlePresent && m_nMiddleMode == 0)
        DrawTitle(hdc, rc);
    else if (m_bMiddlePresent && m_nMiddleMode == 1)
        DrawIcons(hdc, rc);
}
