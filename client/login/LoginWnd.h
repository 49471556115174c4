// CLoginWnd: the program's top-level window for its whole run. It is the login form (LoginForm.cpp),
// the control of a login and of the connection while logged in (LoginControl.cpp), and it owns the
// session, the progress window and the main window.
#pragma once

#include "ClientSession.h"
#include "controls/CheckButton.h"
#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "edit/UiEdit.h"
#include "login/AccountDropList.h"
#include "window/JxManagerWnd.h"

class CLoginProgressWnd;
class CMainWnd;

// Control ids of the form.
enum
{
    LOGIN_ID_TOOLBAR = 100,
    LOGIN_ID_ACCOUNT = 101,
    LOGIN_ID_PASSWORD = 102,
    LOGIN_ID_DROP = 103,
    LOGIN_ID_INVISIBLE = 104,
    LOGIN_ID_ADVANCED = 105,
    LOGIN_ID_SCROLL = 106,
    LOGIN_ID_REMEMBER = 107,
    LOGIN_ID_SOUND_ROW = 108,
    LOGIN_ID_SOUND = 109,
    LOGIN_ID_ACCOUNT_LIST = 110,
};

// The login status the "隐身登录" check asks for.
constexpr BYTE LOGIN_STATUS_INVISIBLE = 3;

class CLoginWnd : public CJxManagerWnd
{
public:
    CLoginWnd();
    ~CLoginWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoLoginWindow"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nKeys, int x, int y) override;
    void OnTimer(UINT nId) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    int GetHomeKeyBehavior(UINT msg, WPARAM wParam, LPARAM lParam) override;

    CClientSession* GetSession() { return &m_session; }
    CMainWnd* GetMainWnd() const { return m_pMainWnd; }
    CLoginProgressWnd* GetProgressWnd() const { return m_pProgressWnd; }

    // The dial-or-connect decision (LoginControl.cpp).
    void StartConnect();

private:
    // LoginForm.cpp
    void BuildForm(int nWidth, int nHeight);
    void PlaceDropButton();
    void FillFromAccountFile();
    void LoadOptions();
    void ApplyOptionsToChecks();
    void UpdateLoginEnabled();
    void OnLoginCommand();
    void OnCancelEditing();
    void OnFocusChanged();
    int FormBottomWithInput(UiEdit* pEdit);
    void OnEditNotify();
    void OnUsbStorage();
    void OnLoggedOut();
    void OpenAccountList();
    void CloseAccountList();
    bool IsAccountListOpen()
    {
        return m_listAccounts.IsVisible() && GetWinManager()->HasChild(&m_listAccounts);
    }
    void OnAccountListNotify(WPARAM wParam, LPARAM lParam);
    void ChooseAccount(int nRow);
    void DeleteAccount(int nRow);
    void RunAdvancedSettings();
    void Redraw();
    bool BothBoxesHoldText();

    // LoginControl.cpp
    bool OnSessionMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void DropProgressWnd();
    void DeleteMainWnd();
    // Ends every modal loop still running on this thread; true when there was one.
    bool EndModalLoops();
    // Hides the main window and deletes it once the loops above it on the stack are over.
    void RetireMainWnd();
    void DeleteRetiredMainWnd();
    void ShowOnTop();
    void OnLoginOk();
    void OnLoginFailed(WPARAM nReason, LPARAM lText);
    void OnVerifyPicture();
    void OnForcedOffline();
    void OnCancelLogin();
    void OnDialResult(WPARAM bConnected);
    void StopReceiveAndWorker();
    void ShowBox(const WCHAR* pszText);

    CClientSession m_session;
    CLoginProgressWnd* m_pProgressWnd = nullptr;
    CMainWnd* m_pMainWnd = nullptr;
    CMainWnd* m_pRetiredMainWnd = nullptr;
    UiToolbar m_toolbar;
    UiImageStatic m_logo;
    UiEdit m_editAccount;
    UiEdit m_editPassword;
    UiItemButton m_rowAdvanced;
    CImage* m_pAdvancedArrow = nullptr;
    UiScrollWin m_scroll;
    DWORD m_bLoginCancelled = 0;
    CCheckButton m_btnRemember;
    CCheckButton m_btnInvisible;
    UiItemButton m_rowSound;
    UiButton m_btnSound;
    UiImageButton m_btnDropAccounts;
    CImage m_imgDrop;
    CImage m_imgDropPressed;
    CAccountDropList m_listAccounts;
    UINT m_nUsbMessage = 0;
};
