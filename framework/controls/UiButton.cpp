/*
 * Turns mouse input into a button state, notifications and a command, and paints the three kinds
 * of button from that state. A press sets or flips the state at once; the release decides whether
 * a command is posted and resets a push button or undoes a cancelled toggle. Each state change
 * reaches the virtual hook first and the host window second. Painting draws the background, then
 * pictures and text over it. Pictures are held as plain pointers and are not freed here, so they
 * must outlive their use by the button.
 */
#include "controls/UiButton.h"

#include "draw/DcScope.h"
#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
#include "window/JxMessages.h"
#include "JxSettings.h"
#include "draw/Skin.h"
#include "draw/Theme.h"

namespace {

constexpr UINT BUTTON_TYPE_SWITCH = 11;
constexpr UINT BUTTON_TYPE_LIST_ROW = 256;
constexpr UINT BUTTON_TYPE_FIXED_CAPTION = 528;
constexpr COLORREF FIXED_CAPTION_COLOR = 0x6F5046;
constexpr COLORREF ITEM_PRESSED_TEXT_COLOR = 0x643200;

// Packs x into the low word and y into the high word: (10, 20) becomes 0x0014000A. The mask keeps
// the sign bits of a negative x out of the y half.
LPARAM PackReleasePoint(int x, int y)
{
    return static_cast<LPARAM>((static_cast<DWORD>(x) & 0xFFFF) | (static_cast<DWORD>(y) << 16));
}

// Draws text in rc with the control's font and restores the DC's font, colour and mode.
void DrawCaptionText(HDC hdc, const CWideString& strText, RECT rc, int nSize, int nWeight, COLORREF cr,
                     UINT uFormat)
{
    CSelectScope font(hdc, GetFont(nSize, nWeight, FALSE, FALSE, 0, 0));
    CTransparentTextScope transparent(hdc);
    CTextColorScope color(hdc, cr);
    DrawTextString(hdc, strText.GetBuffer(), &rc, uFormat);
}

} // namespace

UiButton::UiButton() : m_crPressedText(0xFFFFFF), m_nState(0), m_nType(1), m_bToggle(0)
{
    m_nWidth = 70;
    m_nHeight = 44;
    m_nFontSize = 25;
    m_nFontWeight = 400;
    // The theme colour is copied here, so a button keeps it until its text colour is set again.
    m_crText = GetThemeColor(SYSCLR_BUTTON_TEXT);
    m_nTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
}

UiButton::~UiButton() = default;

void UiButton::SetState(int nState)
{
    // Stored before both notifications, so the hook and the host read the new value from GetState.
    // They are told even when the value has not changed.
    m_nState = nState;
    OnStateChanged(nState);
    SendToHost(JX_WM_BUTTON_STATE, static_cast<WPARAM>(m_nId), reinterpret_cast<LPARAM>(this));
}

void UiButton::Press()
{
    // The type number also picks the sound: 11 gives the switch sound, other types up to 256 the
    // key click, and higher ones such as 528 stay silent.
    if (HasClickSound()) {
        if (m_nType == BUTTON_TYPE_SWITCH)
            PlaySwitchSound();
        else if (m_nType <= BUTTON_TYPE_LIST_ROW)
            PlayKeyClickSound();
    }
    // A push button always goes to 1, while a toggle already on goes back to 0.
    SetState(m_bToggle && m_nState != 0 ? 0 : 1);
    Invalidate(nullptr);
    Update();
}

int UiButton::OnLButtonDown(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonDown(nKeys, x, y);
    if (m_bPressStoppedScroll || m_bInactive)
        return 0;
    Press();
    return 0;
}

int UiButton::OnLButtonDblClk(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonDblClk(nKeys, x, y);
    // A double tap is never the tap that stopped a scroll, so its release must not read an earlier one.
    m_bPressStoppedScroll = 0;
    if (m_bInactive)
        return 0;
    Press();
    return 0;
}

int UiButton::OnMouseMove(UINT nKeys, int x, int y)
{
    // A row under a finger that starts to scroll its page stops looking pressed at the first move.
    if (m_bPressed && !m_bMoved && !m_bToggle && FindScrollContainer() != nullptr)
        SetState(0);
    return UiWin::OnMouseMove(nKeys, x, y);
}

int UiButton::OnLButtonUp(UINT nKeys, int x, int y)
{
    if (m_bPressed) {
        // For a toggle this is the state after the press has flipped it, not the one before. A
        // toggle pressed from 0 holds 1 here, and a cancelled release turns it back to 0.
        int nOldState = m_nState;
        // Coordinates are relative to the button and the far edges are outside: at width 70, x =
        // 69 counts and x = 70 does not.
        bool bInside = x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight;
        // A press that stopped a scroll or met an inactive button never became a press of the button.
        bool bClick = bInside && !m_bPressCancelled && !m_bPressStoppedScroll && !m_bInactive;
        UINT nCode = m_bDblClk ? JX_BN_DBLCLK : JX_BN_CLICKED;
        if (!m_bToggle) {
            // A push button is released whether or not the click counts, and the host learns of
            // that before the command is posted.
            SetState(0);
            if (bClick)
                PostCommand(static_cast<UINT>(m_nId), nCode, PackReleasePoint(x, y));
        } else if (bClick) {
            // The press has already changed the toggle, so a valid release only posts the command.
            PostCommand(static_cast<UINT>(m_nId), nCode, PackReleasePoint(x, y));
        } else if (!m_bPressStoppedScroll && !m_bInactive) {
            // Undo only a press that flipped the state; an ignored press left nothing to undo.
            SetState(nOldState != 0 ? 0 : 1);
        }
    }
    // The base handler gets the release last, after the press flags have been read above.
    int nResult = UiWin::OnLButtonUp(nKeys, x, y);
    Invalidate(nullptr);
    Update();
    UiWin::ReleaseCapture();
    return nResult;
}

COLORREF UiButton::CaptionColor() const
{
    // This type keeps its colour in the pressed state too, so it is tested before the state.
    if (m_nType == BUTTON_TYPE_FIXED_CAPTION)
        return FIXED_CAPTION_COLOR;
    return m_nState != 0 ? m_crPressedText : m_crText;
}

void UiButton::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    DrawBackground(hdc, prcWin, m_nType, m_nState, FALSE);
    if (m_strText.IsEmpty())
        return;
    DrawCaptionText(hdc, m_strText, *prcWin, m_nFontSize, m_nFontWeight, CaptionColor(), m_nTextFormat);
}

UiItemButton::UiItemButton()
    : m_bShowLeftImage(0), m_bShowRightImage(0), m_nLeftImageWidth(0), m_nRightImageWidth(0),
      m_pLeftImage(nullptr), m_pRightImage(nullptr), m_crRightText(GetThemeColor(SYSCLR_BUTTONEX_TEXT2)),
      m_nRightTextSize(23), m_uRightTextFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS),
      m_crRightTextPressed(ITEM_PRESSED_TEXT_COLOR), m_nCaptionOffset(0), m_nCaptionWidth(288),
      m_nRightTextWidth(288), m_bNoPressedColors(0), m_crSubText(GetThemeColor(SYSCLR_LIST_TEXT3)),
      m_nSubTextSize(21), m_uSubTextFormat(DT_EDITCONTROL), m_crSubTextPressed(ITEM_PRESSED_TEXT_COLOR),
      m_nSubTextOffset(0), m_nSubTextWidth(288), m_nLeftImageMargin(15), m_nRightImageMargin(15)
{
    // 256 is the highest type that still gets the key click in Press.
    m_nType = BUTTON_TYPE_LIST_ROW;
    m_nFontSize = 27;
    m_nTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    m_crText = GetThemeColor(SYSCLR_BUTTONEX_TEXT);
    m_crPressedText = ITEM_PRESSED_TEXT_COLOR;
}

UiItemButton::~UiItemButton() = default;

// Sets only the text colour; the caller must already have selected the font and a transparent
// background. In a row from 0 to 480, offset 10 and width 288 from the right give a band from 182
// to 470. With a width of 0 or less the band runs to the opposite edge of prc.
void UiItemButton::DrawItemText(HDC hdc, const WCHAR* pszText, const RECT* prc, int nOffset, int nWidth,
                                COLORREF cr, UINT uFormat, BOOL bFromRight)
{
    RECT rc = *prc;
    if (bFromRight) {
        rc.right = prc->right - nOffset;
        if (nWidth > 0)
            rc.left = rc.right - nWidth;
    } else {
        rc.left = prc->left + nOffset;
        if (nWidth > 0)
            rc.right = rc.left + nWidth;
    }
    CTextColorScope color(hdc, cr);
    DrawTextString(hdc, pszText, &rc, uFormat);
}

int UiItemButton::DrawItemImage(HDC hdc, CImage* pImage, const RECT* prc, int nOffset, int nWidth,
                                BOOL bFromRight)
{
    if (pImage == nullptr || pImage->GetWidth() <= 0 || pImage->GetHeight() <= 0)
        return 0;
    int nRowHeight = prc->bottom - prc->top;
    // Without a width the band is a square as wide as the row is high.
    if (nWidth < 1)
        nWidth = nRowHeight;
    RECT rcBand{0, prc->top, 0, prc->bottom};
    if (bFromRight) {
        rcBand.right = prc->right - nOffset;
        rcBand.left = rcBand.right - nWidth;
    } else {
        rcBand.left = prc->left + nOffset;
        rcBand.right = rcBand.left + nWidth;
    }
    int nImageWidth = pImage->GetWidth();
    int nImageHeight = pImage->GetHeight();
    if (nImageWidth <= nWidth && nImageHeight <= nRowHeight) {
        pImage->Draw(hdc, &rcBand, FALSE, FALSE);
        return 1;
    }
    // Fits the width first and falls back to the height. In a band 60 wide and 80 high, a 200x100
    // image becomes 60x30; a 100x200 image would be 120 high, so it becomes 40x80.
    int nDrawWidth = nWidth;
    int nDrawHeight = nWidth * nImageHeight / nImageWidth;
    if (nDrawHeight > nRowHeight) {
        nDrawHeight = nRowHeight;
        nDrawWidth = nRowHeight * nImageWidth / nImageHeight;
    }
    RECT rcImage{0, 0, nDrawWidth, nDrawHeight};
    CenterRect(&rcBand, &rcImage);
    pImage->Draw(hdc, &rcImage, TRUE, TRUE);
    return 1;
}

// The image must not be null; OnPaint checks that before calling.
int UiItemButton::ImageBandWidth(CImage* pImage, int nRowWidth) const
{
    int nImageWidth = pImage->GetWidth();
    return nRowWidth < nImageWidth ? nRowWidth - 16 : nImageWidth;
}

void UiItemButton::DrawCaption(HDC hdc, const RECT* prc, bool bPressedColors)
{
    CSelectScope font(hdc, GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    DrawItemText(hdc, m_strText.GetBuffer(), prc, m_nCaptionOffset, m_nCaptionWidth,
                 bPressedColors ? m_crPressedText : m_crText, m_nTextFormat, FALSE);
}

void UiItemButton::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    const RECT& rc = *prcWin;
    bool bPressedColors = m_nState != 0 && !m_bNoPressedColors;
    DrawBackground(hdc, prcWin, m_nType, m_nState, m_bNoPressedColors);
    int nRowWidth = rc.right - rc.left;
    if (m_bShowLeftImage) {
        // The measured width is kept for later paints. After changing the picture, set the width
        // to 0 to have it measured again.
        if (m_nLeftImageWidth <= 0 && m_pLeftImage != nullptr)
            m_nLeftImageWidth = ImageBandWidth(m_pLeftImage, nRowWidth);
        DrawItemImage(hdc, m_pLeftImage, prcWin, m_nLeftImageMargin, m_nLeftImageWidth, FALSE);
    }
    if (m_bShowRightImage) {
        if (m_nRightImageWidth <= 0 && m_pRightImage != nullptr)
            m_nRightImageWidth = ImageBandWidth(m_pRightImage, nRowWidth);
        DrawItemImage(hdc, m_pRightImage, prcWin, m_nRightImageMargin, m_nRightImageWidth, TRUE);
    }

    CTransparentTextScope transparent(hdc);
    CSelectScope font(hdc, GetFont(m_nRightTextSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    // Must follow the image code above, which may have just filled in the width. An image 48 wide
    // with margin 15 moves the text 63 pixels in from the right edge.
    int nRightOffset = m_bShowRightImage ? m_nRightImageMargin + m_nRightImageWidth : 10;
    DrawItemText(hdc, m_strRightText.GetBuffer(), prcWin, nRightOffset, m_nRightTextWidth,
                 bPressedColors ? m_crRightTextPressed : m_crRightText, m_uRightTextFormat, TRUE);

    int nLeftExtent = m_bShowLeftImage ? m_nLeftImageMargin + m_nLeftImageWidth : 10;
    // The offsets are only ever raised, and the raised value is stored. A caption moved to 63 to
    // clear an image stays there after the image is hidden, until its offset is set again.
    if (m_nCaptionOffset < nLeftExtent)
        m_nCaptionOffset = nLeftExtent;
    if (m_nSubTextOffset < nLeftExtent)
        m_nSubTextOffset = nLeftExtent;

    if (m_strSubText.IsEmpty()) {
        DrawCaption(hdc, prcWin, bPressedColors);
    } else {
        // Caption, an 8-pixel gap and the second line are centred as one block.
        int nBlock = m_nFontSize + m_nSubTextSize + 8;
        RECT rcCaption = rc;
        rcCaption.top = (rc.top + rc.bottom - nBlock) / 2;
        rcCaption.bottom = rcCaption.top + m_nFontSize;
        DrawCaption(hdc, &rcCaption, bPressedColors);
        RECT rcSub = rc;
        rcSub.bottom = (nBlock + rc.top + rc.bottom) / 2;
        rcSub.top = rcSub.bottom - m_nSubTextSize;
        // Selected directly because the font scope opened for the right text restores the DC's
        // earlier font at the end.
        SelectObject(hdc, GetFont(m_nSubTextSize, m_nFontWeight, FALSE, FALSE, 0, 0));
        DrawItemText(hdc, m_strSubText.GetBuffer(), &rcSub, m_nSubTextOffset, m_nSubTextWidth,
                     bPressedColors ? m_crSubTextPressed : m_crSubText, m_uSubTextFormat, FALSE);
    }
}

UiImageButton::UiImageButton()
    : m_pNormalImage(nullptr), m_pPressedImage(nullptr), m_bAlwaysDrawNormal(0), m_bNormalImageOnTop(0)
{
    m_nType = 0;
}

UiImageButton::~UiImageButton() = default;

void UiImageButton::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    DrawBackground(hdc, prcWin, m_nType, m_nState, FALSE);
    // The pressed picture needs state exactly 1, whereas the caption below changes colour for any
    // nonzero state. In state 1 without a pressed picture, the normal one disappears unless it is
    // set to be always drawn.
    bool bNormal = m_pNormalImage != nullptr && (m_nState == 0 || m_bAlwaysDrawNormal);
    bool bPressed = m_pPressedImage != nullptr && m_nState == 1;
    // Order matters only when both are drawn: the later one covers the earlier, and by default
    // that is the pressed picture.
    if (bNormal && bPressed && m_bNormalImageOnTop) {
        m_pPressedImage->Draw(hdc, prcWin, FALSE, FALSE);
        m_pNormalImage->Draw(hdc, prcWin, FALSE, FALSE);
    } else {
        if (bNormal)
            m_pNormalImage->Draw(hdc, prcWin, FALSE, FALSE);
        if (bPressed)
            m_pPressedImage->Draw(hdc, prcWin, FALSE, FALSE);
    }
    if (m_strText.IsEmpty())
        return;
    // Picks the colour directly instead of through CaptionColor, so the fixed caption colour of
    // type 528 does not apply here.
    DrawCaptionText(hdc, m_strText, *prcWin, m_nFontSize, m_nFontWeight,
                    m_nState != 0 ? m_crPressedText : m_crText, m_nTextFormat);
}
