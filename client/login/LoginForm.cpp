// The login form: its controls, the saved accounts, the per-account options and the login command.
#include <objbase.h>

#include <algorithm>
#include <tarnwell.h>

#include "common/ClientImages.h"
#include "common/ClientMessages.h"
#include "common/ClientTables.h"
#include "common/ClientText.h"
#include "common/GroupMask.h"
#include "common/PanelRoom.h"
#include "dialogs/JxPopupDialog.h"
#include "dialogs/WaitDialog.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "input/InputPanel.h"
#include "input/Keypads.h"
#include "JxSettings.h"
#include "login/AccountFolder.h"
#include "login/LoginProgressWnd.h"
#include "login/LoginWnd.h"
#include "main/MainWnd.h"
#include "AccountPassword.h"
#include "NumberText.h"
#include "services/PlatformApi.h"
#include "settings/AdvancedSettingsWnd.h"
#include "SessionMessages.h"
#include "TextConvert.h"
#include "window/JxMessages.h"

namespace {

constexpr UINT PIC_LOGIN_LOGO = 112;
constexpr UINT PIC_DROP_PRESSED = 381;
constexpr UINT PIC_DROP = 382;
constexpr UINT SKIN_ROW_FIRST = 263;
constexpr UINT SKIN_ROW = 262;
constexpr UINT SKIN_SWITCH = 11;
constexpr int TOOLBAR_HEIGHT = 70;
constexpr int EDIT_HEIGHT = 64;
constexpr int EDIT_TEXT_START = 120;
constexpr int EDIT_FONT_SIZE = 26;
constexpr int ACCOUNT_MAX_LENGTH = 10;
constexpr int PASSWORD_MAX_LENGTH = 16;
// Tested only in OnLoginCommand. The login button itself is already enabled with one character in
// each box.
constexpr int ACCOUNT_MIN_LENGTH = 5;
constexpr int ROW_HEIGHT = 80;
constexpr int KEYPAD_FORM_HEIGHT = 430; // the form's height less the keypad while a box has the focus
constexpr int KEYPAD_SCROLL_POS = -200;

// OnInitDialog creates this folder at start; the three files below and the per-account folders lie
// in it.
const WCHAR kDataFolder[] = u"\\Disk\\JxKivo";
const WCHAR kAccountPath[] = u"\\Disk\\JxKivo\\Account";
const WCHAR kSettingPath[] = u"\\Disk\\JxKivo\\Setting";
const WCHAR kStatusPath[] = u"\\Disk\\JxKivo\\Status";

// The form reads the Account file into a list of its own: the session's copy belongs to the receive
// thread, which writes the file at a successful login. The texts stay in their stored (protected) form,
// so a save after a removal writes them as they were; they are opened where a password is shown.
CKeyTextListFile LoadAccountFile()
{
    // The result of Load is not passed on, so callers judge by GetCount whether there are saved
    // accounts.
    CKeyTextListFile file;
    file.Load(kAccountPath);
    return file;
}

// Account 12345 gives \Disk\JxKivo\12345. DeleteAccount removes that whole tree, so anything
// stored under this path goes with the account.
CWideString AccountFolderPath(DWORD nUin)
{
    CWideString strPath(kDataFolder);
    strPath += u"\\";
    // The temporary string lives until the end of the statement, long enough for the append to
    // read its buffer.
    strPath += UintToString(nUin).GetBuffer();
    return strPath;
}

// For account 12345 this is \Disk\JxKivo\12345\Mask. It lies inside the account's folder and so is
// deleted together with it.
CWideString MaskPath(DWORD nUin)
{
    CWideString strPath = AccountFolderPath(nUin);
    strPath += u"\\Mask";
    return strPath;
}

} // namespace

CLoginWnd::CLoginWnd() = default;

int CLoginWnd::GetHomeKeyBehavior(UINT, WPARAM, LPARAM)
{
    return m_session.m_bLoggedIn ? HOMEKEY_BACKGROUND : HOMEKEY_QUIT;
}

// The order of the calls in the second half matters. BuildForm creates the boxes,
// FillFromAccountFile puts a number into the account box, LoadOptions reads that number to find
// the options, ApplyOptionsToChecks shows them, and UpdateLoginEnabled looks at the text of both
// boxes.
BOOL CLoginWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    // This comes before the first access to the disk folder. The form is not built yet, so the
    // message has no owner window, and the quit message ends the program's message loop.
    if (GetUsbFunctionState() == 0) {
        ShowMessageBox(nullptr, u"Kivo不能在U盘模式下使用,请先断开USB连接!", 1, FALSE);
        PostQuitMessage(0);
        return FALSE;
    }
    // The number is known only at run time; OnMessage compares incoming messages with it.
    m_nUsbMessage = RegisterUsbNotify();
    // The call fails when the folder already exists, as on any later start, so its result is not
    // checked. Setting FILE_ATTRIBUTE_NORMAL then clears attributes such as hidden or read-only.
    CreateDirectoryW(kDataFolder, nullptr);
    SetFileAttributesW(kDataFolder, FILE_ATTRIBUTE_NORMAL);
    // Both pictures must be loaded before BuildForm, which hands their addresses to the drop
    // button.
    m_imgDrop.LoadFromResource(GetProgramModule(), RT_RCDATA, PIC_DROP, TRUE, TRUE, TRUE);
    m_imgDropPressed.LoadFromResource(GetProgramModule(), RT_RCDATA, PIC_DROP_PRESSED, TRUE, TRUE, TRUE);

    BuildForm(GetClientWidth(), GetClientHeight());
    FillFromAccountFile();
    LoadOptions();
    ApplyOptionsToChecks();
    UpdateLoginEnabled();
    RegisterEmoticonSmileys();
    m_listAccounts.SetVisible(FALSE);
    // The receive thread ends the wait of an add-friend request; it is set before any session thread runs.
    m_session.SetWaitDialogCloser(&CloseWaitDialog);
    m_session.BuildServerList();
    SetWindowText(u"Kivo");
    return TRUE;
}

// Lays the form out from top to bottom, each row placed from the one above. In form coordinates
// the logo takes 0 to 231, the account box 231 to 295, the password box 305 to 369, the checks 376
// to 456, the sound row 456 to 536 and the advanced row 536 to 616. The ids set here are the ones
// OnJxCommand and OnMessage switch on.
void CLoginWnd::BuildForm(int nWidth, int nHeight)
{
    // The toolbar belongs to the window and not to the scroll area, so it keeps its place while
    // the form scrolls. In a client area 800 high it starts at 730 and the scroll area takes the
    // 730 above it.
    m_toolbar.SetPos(0, nHeight - TOOLBAR_HEIGHT, nWidth, TOOLBAR_HEIGHT, 0);
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"登录");
    m_toolbar.SetId(LOGIN_ID_TOOLBAR);
    AddControl(&m_toolbar);

    m_scroll.SetPos(0, 0, nWidth, nHeight - TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(LOGIN_ID_SCROLL);
    m_scroll.SetVScrollBar(FALSE);
    AddControl(&m_scroll);

    m_logo.SetPos(0, 0, nWidth, 231, 0);
    m_logo.LoadImage(GetProgramModule(), RT_RCDATA, PIC_LOGIN_LOGO, TRUE);
    m_scroll.AddChild(&m_logo);

    m_editAccount.SetPos(10, 231, nWidth - 20, EDIT_HEIGHT, 0);
    m_editAccount.SetLabel(u" 帐号 :", FALSE);
    m_editAccount.SetLeftMargin(EDIT_TEXT_START);
    m_editAccount.SetFontSize(EDIT_FONT_SIZE);
    m_editAccount.SetMaxLength(ACCOUNT_MAX_LENGTH);
    // The pad stands above the toolbar, so "登录" stays in reach with a remembered account.
    m_editAccount.SetInputMode(INPUT_MODE_NUMPAD, TOOLBAR_HEIGHT);
    m_editAccount.EnableSelection(FALSE);
    m_editAccount.SetFramed(TRUE);
    m_editAccount.SetId(LOGIN_ID_ACCOUNT);
    m_scroll.AddChild(&m_editAccount);
    m_editAccount.SetFocus(TRUE);

    // The button covers the right 60 units of the account box: at a width of 480 the box runs from
    // 10 to 470 and the button from 410 to 470.
    m_btnDropAccounts.SetPos(m_editAccount.GetX() + m_editAccount.GetWidth() - 60, m_editAccount.GetY(), 60,
                             EDIT_HEIGHT, 0);
    m_btnDropAccounts.SetNormalImage(&m_imgDrop);
    m_btnDropAccounts.SetPressedImage(&m_imgDropPressed);
    m_btnDropAccounts.SetId(LOGIN_ID_DROP);
    // With no saved account there is nothing to drop down. OnLoggedOut adds the button once the
    // file has an entry, and DeleteAccount takes it away with the last one.
    if (LoadAccountFile().GetCount() > 0)
        m_scroll.AddChild(&m_btnDropAccounts);

    int nAccountBottom = m_editAccount.GetY() + EDIT_HEIGHT;
    m_editPassword.SetPos(10, nAccountBottom + 10, nWidth - 20, EDIT_HEIGHT, 0);
    m_editPassword.SetLabel(u" 密码 :", FALSE);
    m_editPassword.SetLeftMargin(EDIT_TEXT_START);
    m_editPassword.SetFontSize(EDIT_FONT_SIZE);
    m_editPassword.SetMaxLength(PASSWORD_MAX_LENGTH);
    m_editPassword.SetPasswordMode();
    m_editPassword.SetInputMode(INPUT_MODE_LATIN, 0);
    m_editPassword.EnableSelection(FALSE);
    m_editPassword.SetFramed(TRUE);
    m_editPassword.SetId(LOGIN_ID_PASSWORD);
    m_scroll.AddChild(&m_editPassword);

    int nChecksTop = m_editPassword.GetY() + EDIT_HEIGHT + 7;
    struct CheckPlace
    {
        CCheckButton* pButton;
        int x;
        const WCHAR* pszText;
        int nId;
    } const aChecks[] = {{&m_btnRemember, 60, u"记住密码", LOGIN_ID_REMEMBER},
                         {&m_btnInvisible, 280, u"隐身登录", LOGIN_ID_INVISIBLE}};
    for (const CheckPlace& c : aChecks) {
        // The radio style does not make the two exclusive: OnJxCommand flips each one on its own.
        c.pButton->SetStyle(CHECK_STYLE_RADIO);
        c.pButton->SetPos(c.x, nChecksTop, 180, ROW_HEIGHT, 0);
        c.pButton->SetText(c.pszText);
        c.pButton->SetFontSize(22);
        c.pButton->SetCheck(FALSE);
        c.pButton->SetId(c.nId);
        m_scroll.AddChild(c.pButton);
    }

    int nSoundTop = nChecksTop + ROW_HEIGHT;
    m_rowSound.SetPos(0, nSoundTop, nWidth, ROW_HEIGHT, 0);
    m_rowSound.SetText(u"开启声音提示");
    m_rowSound.SetCaptionWidth(300);
    m_rowSound.UsePressedColors(FALSE);
    m_rowSound.SetType(SKIN_ROW_FIRST);
    m_rowSound.SetId(LOGIN_ID_SOUND_ROW);
    m_scroll.AddChild(&m_rowSound);

    // The switch lies over the right end of the sound row and has its own id, and it is this id
    // that OnJxCommand handles. At a width of 480 it runs from 344 to 464.
    m_btnSound.SetPos(nWidth - 136, nSoundTop, 120, ROW_HEIGHT, 0);
    m_btnSound.SetType(SKIN_SWITCH);
    m_btnSound.SetToggle(TRUE);
    m_btnSound.SetId(LOGIN_ID_SOUND);
    m_scroll.AddChild(&m_btnSound);

    m_pAdvancedArrow = GetImage(GetResV2Module(), RESV2_ROW_ARROW, TRUE);
    m_rowAdvanced.SetPos(0, nSoundTop + ROW_HEIGHT, nWidth, ROW_HEIGHT, 0);
    m_rowAdvanced.SetText(u"高级设置");
    m_rowAdvanced.SetRightImage(m_pAdvancedArrow);
    m_rowAdvanced.ShowRightImage(TRUE);
    m_rowAdvanced.SetRightImageWidth(25);
    m_rowAdvanced.SetType(SKIN_ROW);
    m_rowAdvanced.SetId(LOGIN_ID_ADVANCED);
    m_scroll.AddChild(&m_rowAdvanced);
}

// Shows the first saved account. With an empty file both boxes stay as BuildForm left them. The
// stored password text is opened here because the box needs the real characters.
void CLoginWnd::FillFromAccountFile()
{
    CKeyTextListFile file = LoadAccountFile();
    if (file.GetCount() == 0)
        return;
    KeyTextEntry* pFirst = file.GetEntry(0);
    m_editAccount.SetText(UintToString(pFirst->m_nId).GetBuffer());
    m_editPassword.SetText(UnprotectPasswordText(pFirst->m_strText.GetBuffer()).GetBuffer());
}

// Takes the account number from the box, not from a parameter, so a caller that changes the
// account must set the box text first. The results go into the session only; ApplyOptionsToChecks
// has to follow for the form to show them.
void CLoginWnd::LoadOptions()
{
    int nUin = StringToInt(m_editAccount.GetText()->GetBuffer());
    CSettingListFile fileSetting;
    fileSetting.Load(kSettingPath);
    const SettingEntry* pFound = nullptr;
    // There is no early exit, so the last matching record wins: with records for 10001, 20002 and
    // 10001, the third is used for 10001. A number below 1 ends the loop at once and leaves the
    // defaults in force.
    for (int i = 0; i < fileSetting.GetCount() && nUin > 0; ++i) {
        if (fileSetting.GetEntry(i)->m_nUin == static_cast<DWORD>(nUin))
            pFound = fileSetting.GetEntry(i);
    }
    // Used for an account without a record: password remembered, sound on, access point 1. Fields
    // not set here keep the initial values of SettingEntry.
    SettingEntry defaults;
    defaults.m_bRememberPassword = 1;
    defaults.m_bSoundPrompt = 1;
    defaults.m_nAccessPointIndex = 1;
    // Refers to one of two locals without a copy. A found record lives inside fileSetting, which
    // therefore has to stay alive while s is read.
    const SettingEntry& s = pFound != nullptr ? *pFound : defaults;
    m_session.m_bRememberPassword = s.m_bRememberPassword;
    m_session.m_bSoundPrompt = s.m_bSoundPrompt;
    m_session.m_bReceiveGroupMessages = s.m_bReceiveGroupMessages;
    m_session.m_bRefreshAllOnLogin = s.m_bRefreshAllOnLogin;
    m_session.m_nAccessPointIndex = s.m_nAccessPointIndex;

    int nProfiles = PlatformApi::Dial_GetConnectNodeCount();
    // Index 0 is passed over: a count of 3 tries 1 and 2. If the saved index is not among those
    // tried, the access point name and the proxy flag keep their earlier values.
    for (int k = 1; k < nProfiles; ++k) {
        if (static_cast<DWORD>(k) != m_session.m_nAccessPointIndex)
            continue;
        ConnectNodeInfo info{};
        // The name goes into the structure first, because the same structure is then handed to the
        // info call. A proxy counts as set when its text has at least one character.
        PlatformApi::Dial_GetConnectNodeName(info.szName, k);
        m_session.m_strAccessPoint = info.szName;
        PlatformApi::Dial_GetConnectNodeInfo(&info);
        m_session.m_bProxy = info.szProxy[0] != 0 ? 1 : 0;
    }
    if (nUin < 1)
        return;
    // Replaces the value just taken from the settings record: for an account with a number, the
    // Mask file decides.
    m_session.m_bReceiveGroupMessages =
        ReadGroupMaskAny(MaskPath(static_cast<DWORD>(nUin)).GetBuffer()) == 1 ? 1 : 0;
    CKeyTextListFile fileStatus;
    // Cleared before the lookup, so an account without a status entry does not inherit the status
    // of the one shown before.
    m_session.m_nLoginStatus = 0;
    if (fileStatus.Load(kStatusPath) == 1) {
        if (KeyTextEntry* pEntry = fileStatus.GetEntry(fileStatus.FindById(static_cast<DWORD>(nUin))))
            m_session.m_nLoginStatus = static_cast<BYTE>(StringToInt(pEntry->m_strText.GetBuffer()));
    }
}

// Copies from the session to the controls; OnJxCommand goes the other way. A stored status other
// than invisible shows as an unchecked box and stays in the session until the box is pressed.
void CLoginWnd::ApplyOptionsToChecks()
{
    m_btnRemember.SetCheck(m_session.m_bRememberPassword != 0);
    m_btnInvisible.SetCheck(m_session.m_nLoginStatus == LOGIN_STATUS_INVISIBLE);
    m_btnSound.SetState(m_session.m_bSoundPrompt ? 1 : 0);
}

bool CLoginWnd::BothBoxesHoldText()
{
    return m_editAccount.GetText()->GetLength() > 0 && m_editPassword.GetText()->GetLength() > 0;
}

// Has to run after every change of either text. It asks only for non-empty boxes; the minimum
// account length is left to OnLoginCommand, which can explain it to the user.
void CLoginWnd::UpdateLoginEnabled()
{
    m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, BothBoxesHoldText());
}

void CLoginWnd::Redraw()
{
    InvalidateRect(nullptr, FALSE);
}

// The low word of wParam is the id of the control. For the toolbar, lParam tells which part was
// pressed.
void CLoginWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case LOGIN_ID_TOOLBAR:
        if (lParam == TOOLBAR_PART_LEFT)
            OnCancelEditing();
        else if (lParam == TOOLBAR_PART_RIGHT)
            OnLoginCommand();
        break;
    case LOGIN_ID_DROP:
        // The button opens and closes the list in turn, which is why OnLButtonDown leaves presses
        // on it alone.
        if (IsAccountListOpen())
            CloseAccountList();
        else
            OpenAccountList();
        break;
    case LOGIN_ID_INVISIBLE:
        m_btnInvisible.SetCheck(!m_btnInvisible.GetCheck());
        m_session.m_nLoginStatus = m_btnInvisible.GetCheck() ? LOGIN_STATUS_INVISIBLE : 0;
        m_btnInvisible.Invalidate(nullptr);
        break;
    case LOGIN_ID_ADVANCED:
        RunAdvancedSettings();
        break;
    case LOGIN_ID_REMEMBER:
        m_btnRemember.SetCheck(!m_btnRemember.GetCheck());
        m_session.m_bRememberPassword = m_btnRemember.GetCheck();
        m_btnRemember.Invalidate(nullptr);
        break;
    case LOGIN_ID_SOUND:
        // The switch is a toggle control, so its state is read here and not flipped as with the
        // two checks.
        m_session.m_bSoundPrompt = m_btnSound.GetState() ? 1 : 0;
        break;
    default:
        break;
    }
}

// Ends the editing only: the text already typed stays in both boxes.
void CLoginWnd::OnCancelEditing()
{
    m_editAccount.SetFocus(FALSE);
    m_editPassword.SetFocus(FALSE);
    m_toolbar.SetPartVisible(TOOLBAR_PART_LEFT, FALSE);
    m_toolbar.Invalidate(nullptr);
    if (IsAccountListOpen())
        CloseAccountList();
}

// Checks the account, puts up the progress window, gives the session its window and credentials,
// and starts the connection once the protocol context exists.
void CLoginWnd::OnLoginCommand()
{
    // A cancel left over from an earlier attempt must not count against this one.
    m_bLoginCancelled = 0;
    m_editAccount.SetFocus(FALSE);
    m_editPassword.SetFocus(FALSE);
    // A reference to the box's own text, read again further down for the session, so nothing in
    // between may change the box.
    const CWideString& strAccount = *m_editAccount.GetText();
    if (strAccount.GetLength() < ACCOUNT_MIN_LENGTH) {
        ShowMessageBox(m_hWnd, u"请输入正确的帐号,至少5位!", 1, FALSE);
        return;
    }
    // The window of an earlier attempt must go before the pointer to it is overwritten below.
    DropProgressWnd();
    RECT rcWork;
    GetWorkArea(&rcWork);
    m_pProgressWnd = new CLoginProgressWnd(strAccount.GetBuffer());
    if (!m_pProgressWnd->CreateChild(0, 0, rcWork.right - rcWork.left, rcWork.bottom - rcWork.top, m_hWnd, 0,
                                     0)) {
        // The pointer is cleared with the object, or the next DropProgressWnd would work on a
        // deleted window. The session has not been touched yet, so the user can simply try again.
        delete m_pProgressWnd;
        m_pProgressWnd = nullptr;
        return;
    }
    m_pProgressWnd->SetShowAnimation(7);
    m_pProgressWnd->Show(TRUE, TRUE);

    // The handle is set before StartConnect, so the session knows its window before any connecting
    // begins.
    m_session.SetLoginWnd(m_hWnd);
    std::string strPassword = WideToNarrow(m_editPassword.GetText()->GetBuffer(), GetDefaultCodePage());
    m_session.SetAccount(static_cast<DWORD>(StringToInt(strAccount.GetBuffer())), strPassword.c_str());
    if (m_session.CreateProtocolContext() != nullptr)
        StartConnect();
    else
        ShowStandardMessageBox(m_hWnd, u"初始化失败!", u"Test", MB_OK, 1);
}

// Returns the height the scroll area may take while an edit box has the focus. In a client area
// 800 high the reserve gives 370. A keypad top at 500 gives 500, one at 300 still gives 370, and
// one at 900 is cut to 800. A box without a keypad of its own is measured against the input panel
// instead.
int CLoginWnd::FormBottomWithInput(UiEdit* pEdit)
{
    // The keypad or the input panel may leave more of the form in view than the fixed reserve: the form
    // then ends at its top, so no row stands half under it.
    CJxKeypadWnd* pKeypad = pEdit->GetKeypad();
    if (pKeypad == nullptr)
        return RoomAboveInputPanel(m_hWnd, KEYPAD_FORM_HEIGHT);
    int nBottom = GetClientHeight() - KEYPAD_FORM_HEIGHT;
    RECT rcKeypad;
    if (!pKeypad->IsWindowVisible() || !pKeypad->GetWindowRect(&rcKeypad))
        return nBottom;
    // The keypad's rectangle is in screen coordinates, while the form is laid out in client
    // coordinates.
    POINT pt{0, rcKeypad.top};
    ScreenToClient(m_hWnd, &pt);
    return std::max(nBottom, std::min(pt.y, GetClientHeight()));
}

// With the focus in an edit box the form shrinks and scrolls to bring the boxes into view; with
// the focus elsewhere it gets its full height back, returns to the start and loses the cancel
// button.
void CLoginWnd::OnFocusChanged()
{
    UiWin* pFocus = GetWinManager()->GetFocusedControl();
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    if (pFocus == &m_editAccount || pFocus == &m_editPassword) {
        m_scroll.SetPos(0, 0, nWidth, FormBottomWithInput(static_cast<UiEdit*>(pFocus)), 0);
        m_scroll.ScrollTo(SCROLL_TO_POSITION, KEYPAD_SCROLL_POS, FALSE);
    } else {
        m_scroll.SetPos(0, 0, nWidth, nHeight - TOOLBAR_HEIGHT, 0);
        m_scroll.ScrollTo(SCROLL_TO_START, 0, TRUE);
        m_toolbar.SetPartVisible(TOOLBAR_PART_LEFT, FALSE);
    }
    // The list was placed once, under the account box, when it opened. The form has just moved, so
    // an open list would no longer fit under the box.
    if (IsAccountListOpen())
        CloseAccountList();
    Redraw();
}

// The cancel button appears with an edit notification and goes again in OnCancelEditing or when
// the focus leaves the boxes.
void CLoginWnd::OnEditNotify()
{
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"取消");
    UpdateLoginEnabled();
    m_toolbar.Invalidate(nullptr);
}

void CLoginWnd::OnUsbStorage()
{
    ShowMessageBox(nullptr, u"Kivo不能在U盘模式下使用,将退出!", 1, FALSE);
    PostQuitMessage(0);
}

// The main window goes before the session is reset, and the remember option is read before the
// reset as well. The form is brought to the front last, when its contents are up to date.
void CLoginWnd::OnLoggedOut()
{
    DeleteMainWnd();
    if (!m_session.m_bRememberPassword)
        m_editPassword.SetText(u"");
    m_session.Reset();
    m_session.m_nChosenIp = 0;
    m_session.BuildServerList();
    // The first successful login may have written the first entry. The HasChild test keeps the
    // button from being added twice.
    if (LoadAccountFile().GetCount() > 0 && !m_scroll.HasChild(&m_btnDropAccounts))
        m_scroll.AddChild(&m_btnDropAccounts);
    // The options screen may have changed the sound and the presence: the form shows them as they are.
    ApplyOptionsToChecks();
    UpdateLoginEnabled();
    ShowOnTop();
}

// Closes an open list when the press falls outside both the list and the drop button. If a press
// on the button closed the list here, the button's own command would find it closed and open it
// again.
void CLoginWnd::OnLButtonDown(UINT nKeys, int x, int y)
{
    CJxManagerWnd::OnLButtonDown(nKeys, x, y);
    if (!IsAccountListOpen())
        return;
    POINT pt{x, y};
    RECT rcList = m_listAccounts.GetRect();
    int xDrop = 0;
    int yDrop = 0;
    // The button is a child of the scroll area, so its corner, starting from 0,0, is mapped to
    // window coordinates. The list belongs to the window itself and needs no mapping.
    UiWin::MapToWindow(&m_btnDropAccounts, &xDrop, &yDrop, TRUE);
    RECT rcDrop{xDrop, yDrop, xDrop + m_btnDropAccounts.GetWidth(), yDrop + m_btnDropAccounts.GetHeight()};
    if (!PtInRect(&rcList, pt) && !PtInRect(&rcDrop, pt))
        CloseAccountList();
}

// Fills the list anew from the file at each opening and marks the account whose number stands in
// the box.
void CLoginWnd::OpenAccountList()
{
    int xBox = 0;
    // Starting from the box height, the mapping gives the lower edge of the account box: a box at
    // 231 gives 295. In a client area 800 high the list is then 435 high and ends at the toolbar.
    int nTop = EDIT_HEIGHT;
    UiWin::MapToWindow(&m_editAccount, &xBox, &nTop, TRUE);
    m_listAccounts.RemoveAllItems();
    m_listAccounts.SetPos(0, nTop, GetClientWidth(), GetClientHeight() - nTop - TOOLBAR_HEIGHT, 0);
    m_listAccounts.SetNotifyPointer(TRUE);
    m_listAccounts.SetVScrollBar(TRUE);
    m_listAccounts.SetId(LOGIN_ID_ACCOUNT_LIST);
    m_listAccounts.SetSel(-1);
    DWORD nShown = static_cast<DWORD>(StringToInt(m_editAccount.GetText()->GetBuffer()));
    CKeyTextListFile file = LoadAccountFile();
    for (int i = 0; i < file.GetCount(); ++i) {
        const KeyTextEntry* pFileEntry = file.GetEntry(i);
        auto* pEntry = new AccountEntry;
        pEntry->m_nUin = pFileEntry->m_nId;
        // The list holds opened passwords, so that ChooseAccount can fill the box directly;
        // CloseAccountList removes the entries again.
        pEntry->m_strPassword = UnprotectPasswordText(pFileEntry->m_strText.GetBuffer());
        pEntry->m_strNumber = UintToString(pFileEntry->m_nId);
        pEntry->m_bSelected = pFileEntry->m_nId == nShown ? 1 : 0;
        m_listAccounts.AddEntry(pEntry);
    }
    // CloseAccountList takes the control out of the window, so it is normally added again here;
    // the test prevents a second entry.
    if (!GetWinManager()->HasChild(&m_listAccounts))
        AddControl(&m_listAccounts);
    m_listAccounts.SetVisible(TRUE);
    UpdateLoginEnabled();
    Redraw();
}

void CLoginWnd::CloseAccountList()
{
    // A list opened again starts still: a press on it then picks a row instead of stopping a motion.
    m_listAccounts.StopScroll();
    m_listAccounts.SetVisible(FALSE);
    m_listAccounts.RemoveAllItems();
    RemoveControl(&m_listAccounts);
    Redraw();
}

// The high word of wParam is the mouse event and lParam holds the point. A row is marked on press,
// unmarked by movement, and acted on at release.
void CLoginWnd::OnAccountListNotify(WPARAM wParam, LPARAM lParam)
{
    UINT nCode = HIWORD(wParam);
    // The cast to short keeps the sign: 0xFFFF becomes -1 and not 65535 for a point left of the
    // list.
    int x = static_cast<short>(LOWORD(lParam));
    int y = static_cast<short>(HIWORD(lParam));
    int nRow = m_listAccounts.ItemFromPoint(x, y);
    switch (nCode) {
    case JX_MN_LBUTTONDOWN:
        // A press that stops a moving list is not meant for a row, so it marks none, and the
        // release below ignores it too.
        if (!m_listAccounts.GetPressStoppedScroll()) {
            m_listAccounts.SetSel(nRow);
            m_listAccounts.InvalidateItem(nRow);
        }
        break;
    case JX_MN_MOUSEMOVE:
        if (m_listAccounts.GetSel() >= 0) {
            int nOld = m_listAccounts.GetSel();
            m_listAccounts.SetSel(-1);
            m_listAccounts.InvalidateItem(nOld);
        }
        break;
    case JX_MN_LBUTTONUP:
        // A release counts only on a row, and only if the list was not dragged in the meantime.
        if (nRow < 0 || m_listAccounts.IsMoved() || m_listAccounts.GetPressStoppedScroll())
            break;
        m_listAccounts.SetSel(-1);
        if (m_listAccounts.HitDeleteIcon(nRow, x, y))
            DeleteAccount(nRow);
        else
            ChooseAccount(nRow);
        break;
    default:
        break;
    }
}

// The number goes into the box before LoadOptions, which reads it from there. The list is closed
// only after the texts are taken over, since closing removes the entry pChosen points to.
void CLoginWnd::ChooseAccount(int nRow)
{
    AccountEntry* pChosen = m_listAccounts.GetEntry(nRow);
    if (pChosen == nullptr)
        return;
    // Choosing the account already shown just closes the list, so a password typed by hand and
    // options changed in the form are kept.
    if (pChosen->m_bSelected) {
        CloseAccountList();
        return;
    }
    for (int i = 0; i < m_listAccounts.GetItemCount(); ++i)
        m_listAccounts.GetEntry(i)->m_bSelected = i == nRow ? 1 : 0;
    m_editAccount.SetText(pChosen->m_strNumber.GetBuffer());
    m_editPassword.SetText(pChosen->m_strPassword.GetBuffer());
    LoadOptions();
    ApplyOptionsToChecks();
    CloseAccountList();
    UpdateLoginEnabled();
}

// Removes the account's folder, its entry in the Account file and its row, then brings the form in
// line. Any answer but 1 leaves everything as it is.
void CLoginWnd::DeleteAccount(int nRow)
{
    AccountEntry* pEntry = m_listAccounts.GetEntry(nRow);
    if (pEntry == nullptr)
        return;
    if (ShowMessageBox(m_hWnd, u"确定删除此账号吗?", 2, FALSE) != 1)
        return;
    // Both values are copied now because they are needed apart from the entry, which goes with
    // RemoveItem.
    DWORD nUin = pEntry->m_nUin;
    bool bWasSelected = pEntry->m_bSelected != 0;
    DeleteFolderTree(AccountFolderPath(nUin).GetBuffer());

    CKeyTextListFile file = LoadAccountFile();
    // Rows and entries are in the same order; the number decides, should the file have changed since
    // the list opened.
    int nIndex = file.FindById(nUin);
    if (nIndex >= 0) {
        file.EraseAt(nIndex);
        file.Save(kAccountPath);
    }
    m_listAccounts.RemoveItem(nRow);
    // With the last account gone, the boxes are emptied and the drop button disappears.
    // LoadOptions runs after the boxes are cleared, so it no longer finds the deleted number.
    if (m_listAccounts.GetItemCount() == 0) {
        m_editAccount.SetText(u"");
        m_editPassword.SetText(u"");
        m_scroll.RemoveChild(&m_btnDropAccounts);
        CloseAccountList();
        LoadOptions();
        ApplyOptionsToChecks();
    } else if (bWasSelected) {
        // The rows have moved up: after row 0 of three is deleted, the former row 1 is row 0 and
        // becomes the account shown. If the deleted account was not the one shown, the boxes stay
        // untouched and the list stays open.
        AccountEntry* pFirst = m_listAccounts.GetEntry(0);
        pFirst->m_bSelected = 1;
        m_editAccount.SetText(pFirst->m_strNumber.GetBuffer());
        m_editPassword.SetText(pFirst->m_strPassword.GetBuffer());
        // The form shows another account now: its options, not the deleted one's.
        LoadOptions();
        ApplyOptionsToChecks();
    }
    UpdateLoginEnabled();
    Redraw();
}

void CLoginWnd::RunAdvancedSettings()
{
    RECT rcWork;
    GetWorkArea(&rcWork);
    // A negative result becomes 0; cast directly, -1 would turn into 4294967295.
    DWORD nUin = static_cast<DWORD>(std::max(0, StringToInt(m_editAccount.GetText()->GetBuffer())));
    auto* pWnd = new CAdvancedSettingsWnd(&m_session, nUin);
    if (pWnd->CreatePopup(rcWork.left, rcWork.top, rcWork.right - rcWork.left, rcWork.bottom - rcWork.top,
                          m_hWnd, 0, 0)) {
        pWnd->SetAnimationMargins(70, 0, 0, 0);
        pWnd->SetShowAnimation(7);
        pWnd->SetHideAnimation(5);
        // Returns when the window is closed, so the object can be deleted right after; a failed
        // creation reaches the same delete.
        pWnd->DoModal(TRUE);
    }
    delete pWnd;
    SetWindowText(u"Kivo");
}

// Session messages are tried first and end here when handled. Focus and edit notifications are
// acted on and still passed to the base class, while the handled logout, list and USB messages are
// not.
LRESULT CLoginWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (OnSessionMessage(msg, wParam, lParam))
        return 0;
    switch (msg) {
    case WM_CLIENT_LOGGED_OUT:
        OnLoggedOut();
        return 0;
    case JX_WM_MOUSE_NOTIFY:
        if (LOWORD(wParam) == LOGIN_ID_ACCOUNT_LIST) {
            OnAccountListNotify(wParam, lParam);
            return 0;
        }
        break;
    case JX_WM_FOCUS_CHANGED:
        OnFocusChanged();
        break;
    case JX_WM_EDIT_NOTIFY:
        OnEditNotify();
        break;
    default:
        // The number comes from RegisterUsbNotify, so it cannot be a case label. 0 and -1 count as
        // no registration; without the test for 0, a plain WM_NULL with wParam 0 would end the
        // program.
        if (m_nUsbMessage != 0 && m_nUsbMessage != static_cast<UINT>(-1) && msg == m_nUsbMessage &&
            wParam == 0) {
            OnUsbStorage();
            return 0;
        }
        break;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
