/*
 * Shows modal popups over a captured picture of the screen: a window over the work area paints
 * that picture, an optional veil and a centred panel that holds the caller's content and a row of
 * buttons. A caller adds buttons, calls Setup, then runs RunModal on the thread that is to own the
 * window, and reads GetResult afterwards. Taps, timers and shell messages end in Close, which
 * stores the result and quits RunModal's loop. One lock guards the state shared between threads
 * and is entered again by nested calls, so it must be re-entrant. The message boxes run such a
 * dialog on a thread of its own and wait for it.
 */
#include "dialogs/JxPopupDialog.h"

#include "draw/DcScope.h"

#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
#include "draw/ImageCache.h"
#include "services/SipPanel.h"
#include "window/JxMessages.h"
#include "JxSettings.h"
#include "window/MessageLoop.h"
#include "services/PlatformApi.h"
#include "services/ShellNotify.h"
#include "draw/Skin.h"
#include "motion/Transition.h"

namespace {

constexpr UINT POPUP_IMAGE_FACE = 177;
constexpr UINT POPUP_IMAGE_FRAME = 178;
constexpr UINT POPUP_IMAGE_VEIL = 197;
constexpr int POPUP_TRANSITION = 15;
constexpr int MESSAGE_WIDTH = 420;
constexpr int MESSAGE_HEIGHT = 144;

int RectWidth(const RECT& rc)
{
    return rc.right - rc.left;
}

int RectHeight(const RECT& rc)
{
    return rc.bottom - rc.top;
}

// Draws part of a bitmap at the same place of hdc.
void BlitBitmap(HDC hdc, HBITMAP hbm, const RECT& rc)
{
    if (hbm == nullptr)
        return;
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (hdcMem == nullptr)
        return;
    {
        // The inner block ends the selection before DeleteDC, so the bitmap is no longer held by
        // the memory DC when that goes away.
        CSelectScope bitmap(hdcMem, hbm);
        // Source and target use the same coordinates, so the bitmap's origin must correspond to
        // the origin of hdc.
        BitBlt(hdc, rc.left, rc.top, RectWidth(rc), RectHeight(rc), hdcMem, rc.left, rc.top, SRCCOPY);
    }
    DeleteDC(hdcMem);
}

// A stretched picture over rcTarget, with only the part inside rcClip drawn, so that a partial
// repaint gives the same pixels as a full one.
void DrawStretchedClipped(HDC hdc, CImage* pImage, const RECT& rcTarget, const RECT& rcClip)
{
    RECT rc = {};
    if (pImage == nullptr || !IntersectRect(&rc, &rcTarget, &rcClip))
        return;
    // The clip region set below would otherwise stay in hdc and cut off whatever is painted next.
    CSavedDcScope saved(hdc);
    IntersectClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
    pImage->Draw(hdc, &rcTarget, TRUE, FALSE);
}

// The buttons of the message boxes, in the order they are added.
struct MessageButton
{
    // One bit, tested against the masks in kMessageTypes.
    UINT nMask;
    UINT nStringId;
    // Caption used when the string resource comes back empty.
    const WCHAR* pszFallback;
    // Skin image ids; 0 means that the button has no picture.
    UINT nNormalImage;
    UINT nPressedImage;
};

constexpr UINT MB_BTN_OK = 1;
constexpr UINT MB_BTN_YES = 2;
constexpr UINT MB_BTN_NO = 4;
constexpr UINT MB_BTN_ABORT = 8;
constexpr UINT MB_BTN_RETRY = 16;
constexpr UINT MB_BTN_IGNORE = 32;
constexpr UINT MB_BTN_CANCEL = 64;

// The order here fixes both the place of a button from left to right and its result, since results
// count up along the added buttons. Moving a row changes what callers receive.
constexpr MessageButton kMessageButtons[] = {
    {MB_BTN_OK, 600, u"确定", 123, 122},     {MB_BTN_YES, 602, u"是", 123, 122},
    {MB_BTN_NO, 603, u"否", 142, 141},       {MB_BTN_ABORT, 621, u"中止", 0, 0},
    {MB_BTN_RETRY, 622, u"重试", 0, 0},      {MB_BTN_IGNORE, 623, u"忽略", 0, 0},
    {MB_BTN_CANCEL, 601, u"取消", 142, 141},
};

// Indexed by nType. Entry 0 has no buttons. With results counted from 1, type 4 gives Yes 1, No 2,
// Cancel 3, and type 6 gives Abort 1, Retry 2, Ignore 3.
constexpr UINT kMessageTypes[] = {
    0,
    MB_BTN_OK,
    MB_BTN_OK | MB_BTN_CANCEL,
    MB_BTN_YES | MB_BTN_NO,
    MB_BTN_YES | MB_BTN_NO | MB_BTN_CANCEL,
    MB_BTN_RETRY | MB_BTN_CANCEL,
    MB_BTN_ABORT | MB_BTN_RETRY | MB_BTN_IGNORE,
};

CImage* SkinImage(UINT nId)
{
    return nId == 0 ? nullptr : GetImage(GetResV2Module(), nId, TRUE);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// UiPopupButton

UiPopupButton::UiPopupButton(const WCHAR* pszText, CImage* pNormalImage, CImage* pPressedImage)
    : m_pNormalImage(pNormalImage), m_pPressedImage(pPressedImage)
{
    m_strText = pszText;
    m_crText = 0xFFFFFF;
    m_crPressedText = 0x643200;
    m_nFontSize = 24;
}

UiPopupButton::~UiPopupButton() = default;

// Draws the separators first and shrinks rc past them, so the background fill does not cover them.
// The first button has no left separator because nothing stands before it.
void UiPopupButton::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    RECT rc = *prcWin;
    DrawSeparator(hdc, rc.left, rc.top, rc.right, rc.top, SEPARATOR_DARK, TRUE);
    rc.top += 1;
    if (m_nId != POPUP_FIRST_BUTTON_ID) {
        DrawSeparator(hdc, rc.left, rc.top, rc.left, rc.bottom, SEPARATOR_DARK, FALSE);
        rc.left += 1;
    }
    bool bPressed = m_nState != 0;
    if (bPressed)
        DrawSelectionGradient(hdc, &rc);
    else
        GradientFillRect(hdc, &rc, RGB(74, 74, 74), RGB(24, 24, 24), GRADIENT_MODE_VERTICAL);

    // A button without a pressed picture keeps its normal one while pressed.
    CImage* pImage = bPressed && m_pPressedImage != nullptr ? m_pPressedImage : m_pNormalImage;
    CSavedDcScope saved(hdc);
    SelectObject(hdc, GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    RECT rcMeasure = rc;
    if (!m_strText.IsEmpty())
        DrawTextW(hdc, m_strText.GetBuffer(), -1, &rcMeasure, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
    int nTextWidth = m_strText.IsEmpty() ? 0 : RectWidth(rcMeasure);
    int nImageWidth = pImage != nullptr ? 48 : 0;
    // Picture and caption are centred as one group, with 48 pixels counted for the picture. With
    // rc from 0 to 210 and a caption 48 wide, nLeft is (210 - 96) / 2 = 57, the picture's
    // rectangle runs from 33 to 105 and the caption starts at 105.
    int nLeft = rc.left + (RectWidth(rc) - (nTextWidth + nImageWidth)) / 2;
    if (pImage != nullptr) {
        RECT rcImage = {nLeft - 24, rc.top, nLeft + 48, rc.bottom};
        pImage->Draw(hdc, &rcImage, FALSE, FALSE);
    }
    if (!m_strText.IsEmpty()) {
        ::SetTextColor(hdc, bPressed ? m_crPressedText : m_crText);
        RECT rcText = {nLeft + nImageWidth, rc.top, rc.right, rc.bottom};
        DrawTextW(hdc, m_strText.GetBuffer(), -1, &rcText, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    }
}

// ---------------------------------------------------------------------------------------------------------
// UiMessageText

UiMessageText::UiMessageText() : m_bCloseOnLock(0)
{
    m_crText = 0xFFFFFF;
    m_nFontSize = 24;
    m_nFontWeight = 500;
}

UiMessageText::~UiMessageText() = default;

// DT_VCENTER works for single lines only, so wrapped text is measured first, its rectangle is
// centred in the control, and the text is then drawn with the same format flags.
void UiMessageText::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    if (m_strText.IsEmpty())
        return;
    CSavedDcScope saved(hdc);
    SetBkMode(hdc, TRANSPARENT);
    SelectObject(hdc, GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    ::SetTextColor(hdc, m_crText);
    constexpr UINT uFormat = DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS;
    RECT rcText = {prcWin->left + 20, prcWin->top + 10, prcWin->right - 20, prcWin->bottom - 10};
    // DT_CALCRECT draws nothing; it sets rcText to the size of the wrapped text. In a 420 pixel
    // wide box the lines wrap at 380.
    DrawTextW(hdc, m_strText.GetBuffer(), -1, &rcText, uFormat | DT_CALCRECT);
    CenterRect(prcWin, &rcText);
    DrawTextW(hdc, m_strText.GetBuffer(), -1, &rcText, uFormat);
}

// ---------------------------------------------------------------------------------------------------------
// CJxPopupDialog

CJxPopupDialog::CJxPopupDialog()
    : m_hwndOwner(nullptr), m_pContent(nullptr), m_nButtons(0), m_apButtons{}, m_hbmBackground(nullptr),
      m_bNotifyOwner(0), m_bNoDim(0), m_nShellEvent(1), m_nAutoCloseMs(0), m_nResult(0), m_bRunning(0),
      m_nFirstResult(1), m_bCloseOnLock(0),  m_bAutoCloseTimer(FALSE), m_bCloseRequested(FALSE),
      m_bSetUp(FALSE)
{
    m_nShowAnimation = POPUP_TRANSITION;
    m_nHideAnimation = POPUP_TRANSITION;
    m_panel.SetId(POPUP_PANEL_ID);
}

const WCHAR* CJxPopupDialog::GetClassName()
{
    return u"CJxPopupDialog";
}

// The window goes first, then the panel leaves the control tree and drops its children, and only
// then are the buttons deleted, so the tree holds no pointer to a deleted button. The content is
// not deleted; it stays the caller's.
CJxPopupDialog::~CJxPopupDialog()
{
    Destroy();
    m_winManager.RemoveChild(&m_panel);
    m_panel.RemoveAllChildren();
    DestroyButtons();
    if (m_hbmBackground != nullptr)
        DeleteObject(m_hbmBackground);
}

// Clears the slots and the count as well, so AddButton can start again from the first id.
void CJxPopupDialog::DestroyButtons()
{
    for (UiPopupButton*& pButton : m_apButtons) {
        delete pButton;
        pButton = nullptr;
    }
    m_nButtons = 0;
}

// Returns null for an index outside the buttons added so far.
UiPopupButton* CJxPopupDialog::GetButton(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nButtons ? m_apButtons[nIndex] : nullptr;
}

// Prepares one run and refuses while a window exists. Buttons and the auto-close time set earlier
// are kept, while the old result and any pending close request are dropped. The content is held by
// pointer and has to outlive the run.
BOOL CJxPopupDialog::Setup(HWND hwndOwner, UiWin* pContent, const WCHAR* pszTitle, BOOL bNotifyOwner,
                           BOOL bNoDim, BOOL bCloseOnLock)
{
    CLockScope lock(m_lock);
    if (m_hWnd != nullptr)
        return FALSE;
    m_hwndOwner = hwndOwner;
    m_pContent = pContent;
    m_strTitle = pszTitle != nullptr ? pszTitle : u"";
    m_bNotifyOwner = bNotifyOwner ? 1 : 0;
    m_bNoDim = bNoDim ? 1 : 0;
    m_bCloseOnLock = bCloseOnLock ? 1 : 0;
    m_nResult = 0;
    m_bRunning = 0;
    m_bCloseRequested = FALSE;
    // From here until the run ends, a Close that finds no window is remembered instead of ignored.
    m_bSetUp = TRUE;
    return TRUE;
}

BOOL CJxPopupDialog::SetupNoTitle(HWND hwndOwner, UiWin* pContent, BOOL bNotifyOwner, BOOL bNoDim)
{
    return Setup(hwndOwner, pContent, nullptr, bNotifyOwner, bNoDim, FALSE);
}

// The id encodes the button's index, which OnJxCommand turns back into a result. The dialog owns
// the button but not its images. A button added after Layout appears with the next Layout.
BOOL CJxPopupDialog::AddButton(const WCHAR* pszText, CImage* pNormalImage, CImage* pPressedImage)
{
    CLockScope lock(m_lock);
    if (m_nButtons >= POPUP_MAX_BUTTONS)
        return FALSE;
    auto* pButton = new UiPopupButton(pszText, pNormalImage, pPressedImage);
    pButton->SetId(POPUP_FIRST_BUTTON_ID + m_nButtons);
    m_apButtons[m_nButtons++] = pButton;
    return TRUE;
}

// Before the window exists the time is just stored, and OnInitDialog starts the timer. With a live
// window the timer starts afresh, which SetTimer allows only on the thread that owns the window.
// Zero or less means no auto-close, and an unchanged value leaves a running timer alone.
void CJxPopupDialog::SetAutoClose(int nMs)
{
    CLockScope lock(m_lock);
    if (nMs == m_nAutoCloseMs)
        return;
    if (m_hWnd != nullptr) {
        if (m_bAutoCloseTimer)
            KillTimer(m_hWnd, TIMER_POPUP_AUTOCLOSE);
        m_bAutoCloseTimer =
            nMs > 0 && SetTimer(m_hWnd, TIMER_POPUP_AUTOCLOSE, static_cast<UINT>(nMs), nullptr) != 0;
    }
    m_nAutoCloseMs = nMs;
}

// Sets the result of the first button; the others count up from it, so 10 makes the second button
// return 11. A value of 0 could not be told from a popup closed without a choice.
void CJxPopupDialog::SetFirstResult(int nResult)
{
    CLockScope lock(m_lock);
    m_nFirstResult = nResult;
}

UiWin* CJxPopupDialog::GetContent()
{
    CLockScope lock(m_lock);
    return m_pContent;
}

// Lets an owner's thread change the content while the dialog thread is kept from handing messages
// to the controls. Pair it with Unlock on the same thread, and do not wait for the dialog thread
// in between, since that thread may itself be waiting for this lock.
void CJxPopupDialog::Lock()
{
    m_lock.Enter();
}

void CJxPopupDialog::Unlock()
{
    m_lock.Leave();
}

// Corrects a stale flag when the window has gone without Close. RunModal holds the lock from
// setting the flag until Create returns, so another thread cannot see the flag set before there is
// a window.
BOOL CJxPopupDialog::IsRunning()
{
    CLockScope lock(m_lock);
    if (m_bRunning && (m_hWnd == nullptr || !IsWindow(m_hWnd)))
        m_bRunning = 0;
    return m_bRunning;
}

// Gives 0 while the popup runs, and also when it ended without a choice; IsRunning tells the two
// apart.
int CJxPopupDialog::GetResult()
{
    CLockScope lock(m_lock);
    return IsRunning() ? 0 : m_nResult;
}

// Builds the panel around the content, and can be called again to swap the content. The panel is
// emptied first so that a repeated call does not add the same controls twice. The content's own
// width and height decide the size of the panel.
BOOL CJxPopupDialog::Layout(UiWin* pContent)
{
    if (pContent == nullptr)
        return FALSE;
    CLockScope lock(m_lock);
    m_winManager.RemoveChild(&m_panel);
    m_panel.RemoveAllChildren();
    m_pContent = pContent;
    int w = pContent->GetWidth();
    int h = pContent->GetHeight();
    pContent->SetPos(8, 3, w, h, 0);
    pContent->SetId(POPUP_CONTENT_ID);
    m_panel.AddChild(pContent);
    int nPanelHeight = h + 20;
    if (m_nButtons > 0) {
        int nWidth = w / m_nButtons;
        for (int i = 0; i < m_nButtons; ++i) {
            // The last button takes the remainder of the division, so the row ends flush with the
            // content: 400 pixels for three buttons give 133, 133 and 134.
            int nThis = i == m_nButtons - 1 ? w - (m_nButtons - 1) * nWidth : nWidth;
            m_apButtons[i]->SetPos(8 + i * nWidth, h + 3, nThis, POPUP_BUTTON_HEIGHT, 0);
            m_panel.AddChild(m_apButtons[i]);
        }
        // 3 pixels above the content and 17 below the buttons leave 73 for the button row. A
        // message box of 420 by 144 thus gets a panel of 436 by 237.
        nPanelHeight = h + 93;
    }
    RECT rcClient = {};
    GetClientRect(&rcClient);
    // Shortening the area from below lifts the centred panel by half the amount, 35 or 27 pixels.
    rcClient.bottom -= RectWidth(rcClient) == 480 ? 70 : 54;
    RECT rcPanel = {0, 0, w + 16, nPanelHeight};
    CenterRect(&rcClient, &rcPanel);
    m_panel.SetPos(rcPanel.left, rcPanel.top, RectWidth(rcPanel), RectHeight(rcPanel), 0);
    m_panel.SetId(POPUP_PANEL_ID);
    m_winManager.AddChild(&m_panel);
    if (m_hWnd != nullptr)
        InvalidateRect(nullptr, FALSE);
    return TRUE;
}

// The layout waits until now because centring the panel needs the client size of the created
// window.
BOOL CJxPopupDialog::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    CLockScope lock(m_lock);
    ShellNotifySet(m_hWnd, SHELL_NOTIFY_POPUP_SHOWN);
    Layout(m_pContent);
    if (m_nAutoCloseMs > 0)
        m_bAutoCloseTimer =
            SetTimer(m_hWnd, TIMER_POPUP_AUTOCLOSE, static_cast<UINT>(m_nAutoCloseMs), nullptr) != 0;
    if (m_nShellEvent != 0)
        AppsAskShellEvent11();
    return TRUE;
}

// Creates the window on the calling thread and pumps messages there until a quit arrives. The lock
// is held during creation and clean-up but not across the loop, so that other threads can call
// Close or read the state meanwhile.
void CJxPopupDialog::RunModal(BOOL bAnimate, DWORD dwStyle, DWORD dwExStyle)
{
    RECT rcWork = {};
    GetWorkArea(&rcWork);
    BOOL bCreated = FALSE;
    CWideString strTitle;
    {
        CLockScope lock(m_lock);
        // Copied under the lock because the title is set later, after the lock is released.
        strTitle = m_strTitle;
        m_bAutoCloseTimer = FALSE;
        // If Close came before the window existed, none is created, and the result that Close
        // stored remains. The screen is captured before Create, so the popup itself is not in the
        // picture.
        if (!m_bCloseRequested) {
            if (m_hbmBackground == nullptr)
                m_hbmBackground = CaptureScreen(&rcWork);
            // Running from the start of the creation, so a Close from OnInitDialog already counts.
            m_bRunning = 1;
            bCreated = Create(rcWork.left, rcWork.top, RectWidth(rcWork), RectHeight(rcWork), m_hwndOwner, 0,
                              dwStyle, dwExStyle);
            // A window whose set-up failed is not left behind.
            if (!bCreated)
                Destroy();
        }
        if (!bCreated)
            m_bRunning = 0;
    }
    if (bCreated) {
        SetWindowText(strTitle.GetBuffer());
        AnimateShowHide(TRUE, bAnimate ? m_nShowAnimation : 0);
        MessageLoopState* pState = GetMessageLoopState();
        while (ReadLoopMessage(pState))
            DispatchLoopMessage(pState);
        {
            // A quit that did not come from Close still ends the run as closed.
            CLockScope lock(m_lock);
            if (m_bRunning) {
                m_bRunning = 0;
                ShellNotifyClear(m_hWnd, SHELL_NOTIFY_POPUP_CLOSED);
            }
        }
        // An ending with result 0, such as the auto-close, hides the popup without a transition.
        AnimateShowHide(FALSE, GetResult() != 0 ? m_nHideAnimation : 0);
    }
    CLockScope lock(m_lock);
    Destroy();
    // The next run needs a new Setup, which also clears a pending close request. The background is
    // dropped below so that the next run captures the screen as it is then.
    m_bSetUp = FALSE;
    m_hwndOwner = nullptr;
    if (m_hbmBackground != nullptr)
        DeleteObject(m_hbmBackground);
    m_hbmBackground = nullptr;
}

// Transition 0 shows or hides directly. Otherwise an overlay plays the change from the present
// screen to the target picture, and the real window is switched before the overlay is released. If
// the overlay cannot be created, the window is still shown or hidden, without the effect.
void CJxPopupDialog::AnimateShowHide(BOOL bShow, int nTransition)
{
    if (m_hWnd == nullptr || (!bShow && !IsWindowVisible()))
        return;
    RECT rcWindow = {};
    GetWindowRect(&rcWindow);
    if (nTransition == 0) {
        if (bShow) {
            Show(TRUE, TRUE);
            return;
        }
        // The owner's thread cannot repaint while it waits, so the picture taken at start stays behind.
        if (HDC hdc = GetDC(m_hWnd)) {
            RECT rcClient = {0, 0, RectWidth(rcWindow), RectHeight(rcWindow)};
            BlitBitmap(hdc, m_hbmBackground, rcClient);
            ReleaseDC(m_hWnd, hdc);
        }
        Show(FALSE, FALSE);
        return;
    }
    RECT rc = {rcWindow.left + m_nMarginLeft, rcWindow.top + m_nMarginTop, rcWindow.right - m_nMarginRight,
               rcWindow.bottom - m_nMarginBottom};
    if (RectWidth(rc) <= 0 || RectHeight(rc) <= 0)
        return;
    HBITMAP hbmFrom = CaptureScreen(&rc);
    HBITMAP hbmTo = nullptr;
    if (bShow) {
        // The dialog is not on the screen yet, so its target picture comes from a snapshot of the
        // window rather than a screen capture.
        hbmTo = SnapshotRect(&rc);
    } else if (m_hbmBackground != nullptr) {
        RECT rcPart = rc;
        // rc is in screen coordinates, while the background bitmap starts at the window's corner:
        // a rectangle starting 10 pixels below the window's top is read from row 10.
        OffsetRect(&rcPart, -rcWindow.left, -rcWindow.top);
        hbmTo = CopyBitmapRect(m_hbmBackground, &rcPart);
    }
    SipPanel::Hide();
    CScreenOverlay overlay;
    if (HDC hdcOverlay = overlay.Create(&rc)) {
        RECT rcTarget = {0, 0, RectWidth(rc), RectHeight(rc)};
        PlayTransition(hbmFrom, hbmTo, hdcOverlay, &rcTarget, static_cast<UINT>(nTransition));
    }
    if (bShow)
        Show(TRUE, TRUE);
    else
        Show(FALSE, FALSE);
    overlay.Release();
    if (hbmFrom != nullptr)
        DeleteObject(hbmFrom);
    if (hbmTo != nullptr)
        DeleteObject(hbmTo);
}

// Paints from back to front: screen picture, veil, panel face, controls, frame. Because the
// picture covers what was there, a partial repaint does not darken the veil a second time.
void CJxPopupDialog::PaintContent(HDC hdc, const RECT* prcPaint)
{
    CLockScope lock(m_lock);
    HMODULE hSkin = GetResV2Module();
    RECT rcClient = {};
    GetClientRect(&rcClient);
    if (prcPaint != nullptr && !IsRectEmpty(prcPaint)) {
        BlitBitmap(hdc, m_hbmBackground, *prcPaint);
        if (!m_bNoDim)
            DrawStretchedClipped(hdc, GetImage(hSkin, POPUP_IMAGE_VEIL, TRUE), rcClient, *prcPaint);
    }
    RECT rcPanel = m_panel.GetRect();
    // These insets match Layout: 8 pixels at the sides, 3 above and 17 below, so the face lies
    // exactly behind the content and the button row.
    RECT rcFace = {rcPanel.left + 8, rcPanel.top + 3, rcPanel.right - 8, rcPanel.bottom - 17};
    DrawStretchedClipped(hdc, GetImage(hSkin, POPUP_IMAGE_FACE, TRUE), rcFace,
                         prcPaint != nullptr ? *prcPaint : rcClient);
    CJxManagerWnd::PaintContent(hdc, prcPaint);
    if (CImage* pFrame = GetImage(hSkin, POPUP_IMAGE_FRAME, TRUE); pFrame != nullptr && pFrame->GetMemDC()) {
        RECT rcSource = {0, 0, pFrame->GetWidth(), pFrame->GetHeight()};
        DrawImageNineGrid(hdc, &rcPanel, pFrame->GetMemDC(), &rcSource, SLICE_MODE_TILE, 13, 13, 8, 22, TRUE);
    }
}

// Ignores ids that are not buttons of this popup. With a first result of 1, the second button
// gives 1 + 1 = 2.
void CJxPopupDialog::OnJxCommand(WPARAM wParam, LPARAM)
{
    int nId = LOWORD(wParam);
    int nFirst = 0;
    {
        CLockScope lock(m_lock);
        if (nId < POPUP_FIRST_BUTTON_ID || nId >= POPUP_FIRST_BUTTON_ID + m_nButtons)
            return;
        nFirst = m_nFirstResult;
    }
    EndWithResult(nFirst + nId - POPUP_FIRST_BUTTON_ID);
}

// When the owner asked to be notified, the popup stays open and the result is posted to the owner,
// who has to call Close. Without an owner window it closes directly.
void CJxPopupDialog::EndWithResult(int nResult)
{
    HWND hwndOwner = nullptr;
    {
        CLockScope lock(m_lock);
        if (m_bNotifyOwner)
            hwndOwner = m_hwndOwner;
    }
    if (hwndOwner != nullptr) {
        PostMessageW(hwndOwner, JX_WM_COMMAND, static_cast<WPARAM>(nResult), 0);
        return;
    }
    Close(nResult);
}

// Can be called from any thread. From another thread the call returns before the popup has ended,
// so GetResult may still give 0 right afterwards.
void CJxPopupDialog::Close(int nResult)
{
    HWND hWnd = nullptr;
    {
        CLockScope lock(m_lock);
        hWnd = m_hWnd;
        if (hWnd == nullptr) {
            // There is no window yet, so the request is kept for RunModal. The first request
            // counts and later ones do not replace its result. Outside a set-up run the call does
            // nothing.
            if (m_bSetUp && !m_bCloseRequested) {
                m_bCloseRequested = TRUE;
                m_nResult = nResult;
            }
            return;
        }
        // The loop to end is the dialog thread's; from elsewhere the request travels as WM_CLOSE.
        if (GetWindowThreadProcessId(hWnd, nullptr) != GetCurrentThreadId()) {
            PostMessageW(hWnd, WM_CLOSE, static_cast<WPARAM>(nResult), 0);
            return;
        }
        // The first ending counts: a tap queued behind the auto-close does not change the result.
        if (!m_bRunning)
            return;
        m_nResult = nResult;
        // Cleared before the quit is posted, so RunModal does not send the closed notification a
        // second time.
        m_bRunning = 0;
    }
    ShellNotifyClear(hWnd, SHELL_NOTIFY_POPUP_CLOSED);
    PostQuitMessage(0);
}

void CJxPopupDialog::OnTimer(UINT nId)
{
    if (nId != TIMER_POPUP_AUTOCLOSE) {
        CJxManagerWnd::OnTimer(nId);
        return;
    }
    // A window timer repeats until it is killed, and this one is meant to fire once.
    KillTimer(m_hWnd, TIMER_POPUP_AUTOCLOSE);
    {
        CLockScope lock(m_lock);
        m_bAutoCloseTimer = FALSE;
    }
    // Unlike a button, the auto-close goes straight to Close, even when the owner is to be
    // notified.
    Close(0);
}

LRESULT CJxPopupDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Not passed on, because default handling of WM_CLOSE would destroy the window before RunModal
    // can play the hide transition. wParam carries the result posted by Close.
    if (msg == WM_CLOSE) {
        Close(static_cast<int>(wParam));
        return 0;
    }
    if (msg == GetShellClickMKeyMessage()) {
        EndWithResult(0);
        return 0;
    }
    // Without close-on-lock the message takes the normal route below.
    if (msg == GetShellEntryLockphoneMessage()) {
        BOOL bClose = FALSE;
        {
            CLockScope lock(m_lock);
            bClose = m_bCloseOnLock;
        }
        if (bClose) {
            EndWithResult(0);
            return 0;
        }
    }
    // The controls are handled under the lock, so owners may change the content from their thread.
    CLockScope lock(m_lock);
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

// Thread entry for a dialog already prepared with Setup. The dialog must stay alive until the
// thread ends, as RunModal works on it to the last line.
DWORD WINAPI PopupDialogThread(LPVOID pDialog)
{
    if (pDialog == nullptr)
        return static_cast<DWORD>(-1);
    static_cast<CJxPopupDialog*>(pDialog)->RunModal(TRUE, WS_POPUP, 0);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Message boxes

constexpr int MESSAGE_BOX_MAX_OWED_PAINTS = 64;

// Returns the result of the pressed button, counted from 1. Zero stands for an unknown type, a
// failed start or a box that ended without a button.
int RunMessageBox(UiMessageText& content, HWND hwndOwner, int nType, int nAutoCloseMs, BOOL bNoDim)
{
    if (nType < 0 || nType >= static_cast<int>(sizeof(kMessageTypes) / sizeof(kMessageTypes[0])))
        return 0;
    CJxPopupDialog dialog;
    dialog.SetAutoClose(nAutoCloseMs);
    for (const MessageButton& button : kMessageButtons) {
        if (!(kMessageTypes[nType] & button.nMask))
            continue;
        CWideString strCaption = LoadResString(button.nStringId, GetSystemStringModule());
        if (strCaption.IsEmpty())
            strCaption = button.pszFallback;
        dialog.AddButton(strCaption.GetBuffer(), SkinImage(button.nNormalImage),
                         SkinImage(button.nPressedImage));
    }
    // This thread waits for the box without serving its windows: what it still has to paint (the window
    // under a dialog that just closed) is painted first, or it would stay stale around the box.
    // Bounded, so a window whose paint never validates cannot keep the box away.
    MSG msg;
    for (int i = 0; i < MESSAGE_BOX_MAX_OWED_PAINTS && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        DispatchMessageW(&msg);
    // Must come before the run, because Layout derives the panel and button sizes from the
    // content's size.
    content.SetPos(0, 0, MESSAGE_WIDTH, MESSAGE_HEIGHT, 0);
    const CWideString& strTitle = content.GetTitle();
    if (!dialog.Setup(hwndOwner, &content, strTitle.IsEmpty() ? nullptr : strTitle.GetBuffer(), FALSE, bNoDim,
                      content.GetCloseOnLock()))
        return 0;
    HANDLE hThread = CreateThread(nullptr, 0, PopupDialogThread, &dialog, 0, nullptr);
    if (hThread == nullptr)
        return 0;
    // The dialog and the content live on the callers' stacks, so this thread may not return before
    // the dialog thread has finished with them.
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    return dialog.GetResult();
}

// Null text or title becomes an empty string. The content can be a local because RunMessageBox
// blocks until the box is gone.
int ShowMessageBoxEx(HWND hwndOwner, const WCHAR* pszText, const WCHAR* pszTitle, int nType, int nAutoCloseMs,
                     BOOL bNoDim, BOOL bCloseOnLock)
{
    UiMessageText content;
    content.SetText(pszText != nullptr ? pszText : u"");
    content.SetTitle(pszTitle != nullptr ? pszTitle : u"");
    content.SetCloseOnLock(bCloseOnLock);
    return RunMessageBox(content, hwndOwner, nType, nAutoCloseMs, bNoDim);
}

int ShowMessageBox(HWND hwndOwner, const WCHAR* pszText, int nType, BOOL bNoDim)
{
    return ShowMessageBoxEx(hwndOwner, pszText, nullptr, nType, 0, bNoDim, FALSE);
}

int ShowStandardMessageBox(HWND hwndOwner, const WCHAR* pszText, const WCHAR* pszTitle, UINT nStyle,
                           int nDefault)
{
    // Indexed by the Win32 button styles MB_OK (0) to MB_RETRYCANCEL (5), giving an index into
    // kMessageTypes; MB_YESNO, for instance, is 4 and maps to type 3.
    static constexpr int kTypeOfStyle[] = {1, 2, 6, 4, 3, 5};
    int nType = nStyle < 6 ? kTypeOfStyle[nStyle] : 0;
    int nResult = ShowMessageBoxEx(hwndOwner, pszText, pszTitle, nType, 0, FALSE, FALSE);
    // A box that ended without a button yields the caller's default.
    if (nResult == 0)
        return nDefault;
    // Swaps the first two results of the abort box: Abort becomes 2 and Retry becomes 1, while
    // Ignore stays 3.
    if (nType == 6 && (nResult == 1 || nResult == 2))
        return 3 - nResult;
    // In the box with Yes, No and Cancel, Cancel is reported as 2, the same as No.
    if (nType == 4 && nResult == 3)
        return 2;
    return nResult;
}
