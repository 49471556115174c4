/*
 * Shows a profile from the records the session already holds and asks the worker thread for one
 * when there is none. The answer comes back as a window message that runs the same filling code
 * again. A null contact entry switches the window to the user's own account, whose name and status
 * come from the session instead. The session's lists are shared with the receive thread, so they
 * are read under the list lock and copied out before any control is touched.
 */
#include "friends/FriendProfileWnd.h"

#include "common/ClientMessages.h"
#include "common/ClientText.h"
#include "draw/Theme.h"
#include "friends/FriendLayout.h"
#include "friends/PageAddress.h"
#include "SessionMessages.h"

// A const at namespace scope would normally be private to its source file; the extern declaration
// in the included header is what makes this one usable elsewhere.
const WCHAR BROWSER_PROGRAM_PATH[] = u"\\Program Files\\Surfana\\SurfanaL.exe";

namespace {

enum
{
    PROFILE_ID_TOOLBAR = 100,
    PROFILE_ID_SCROLL = 101,
    PROFILE_ID_PAGE = 102,
};

constexpr int CAPTION_WIDTH = 200;
constexpr int CAPTION_OFFSET = 10; // where the item rows draw their captions
constexpr int VALUE_WIDTH = 280;
// One line, centred in the row like its caption.
constexpr UINT VALUE_FORMAT = DT_END_ELLIPSIS | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr BYTE GENDER_MALE = 0;
constexpr BYTE GENDER_FEMALE = 1;

// Values other than 0 and 1 give an empty text. Zero means male, so a zero-filled record must not
// reach this function as if it were an answer; FillRows returns before that when it finds no
// record.
const WCHAR* GenderText(BYTE nGender)
{
    if (nGender == GENDER_MALE)
        return u"男";
    if (nGender == GENDER_FEMALE)
        return u"女";
    return u"";
}

} // namespace

CFriendProfileWnd::CFriendProfileWnd(CClientSession* pSession, DWORD nUin, ContactEntry* pEntry)
    : m_pSession(pSession), m_nUin(nUin), m_pEntry(pEntry)
{
}

CFriendProfileWnd::~CFriendProfileWnd()
{
    // The receive thread sends the profile to the handle it holds: a window that is gone has none.
    HWND hSelf = m_hWnd;
    m_pSession->m_hFriendProfileWnd.compare_exchange_strong(hSelf, nullptr);
}

BOOL CFriendProfileWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(PROFILE_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(PROFILE_ID_SCROLL);
    m_scroll.SetNotifyPointer(TRUE);
    AddControl(&m_scroll);
    // Registered before ShowProfile below may post the request, so the answer has a window to go
    // to however soon it comes.
    m_pSession->m_hFriendProfileWnd = m_hWnd;
    SetUpHeader(nWidth);
    m_scroll.AddChild(&m_header);

    int nTop = FRIENDS_HEADER_HEIGHT;
    // The order of this list is the order on screen: gender at 84, then age, real name, city and
    // address at 164, 244, 324 and 404, which leaves the page row at 484.
    for (auto [pRow, pszCaption] : {std::pair<UiItemButton*, const WCHAR*>{&m_rowGender, u"性别"},
                                    {&m_rowAge, u"年龄"},
                                    {&m_rowRealName, u"真实姓名"},
                                    {&m_rowCity, u"城市"},
                                    {&m_rowAddress, u"地址"}}) {
        PlaceRow(*pRow, pszCaption, nTop);
        nTop += FRIENDS_ROW_HEIGHT;
    }
    PlaceRow(m_rowPage, u"空间", nTop);
    m_rowPage.SetId(PROFILE_ID_PAGE);
    m_rowPage.SetCaptionOffset(CAPTION_OFFSET);
    m_rowPage.SetRightTextColor(GetThemeColor(SYSCLR_LIST_TEXT_HIGHLIGHT));
    // This text can change the row's height, so the row is positioned a second time with the
    // measured height, and the description below starts from that height instead of the fixed 80.
    m_rowPage.SetTextAutoHeight(u"点击访问");
    m_rowPage.SetPos(0, nTop, nWidth, m_rowPage.GetHeight(), 0);
    nTop += m_rowPage.GetHeight();
    PlaceRow(m_rowDescription, u"个人说明", nTop);
    m_rowDescription.SetCaptionOffset(CAPTION_OFFSET);
    // Comes after the rows are placed, because FillRows derives the description's position from
    // the page row.
    ShowProfile();
    SetWindowText(u"好友资料");
    return TRUE;
}

void CFriendProfileWnd::SetUpHeader(int nWidth)
{
    m_header.SetPos(0, 0, nWidth, FRIENDS_HEADER_HEIGHT, 0);
    m_header.m_nPictureKind = HEADER_PICTURE_PERSON_PLAIN;
    m_header.m_bArrow = 0;
    m_header.m_strNumber = UintToString(m_nUin);
    // With an entry, the contact's remark or else nickname heads the window. Without one, the
    // status is the own login status and the name is looked up in the session.
    if (m_pEntry != nullptr) {
        m_header.m_nStatus = m_pEntry->m_nStatus;
        m_header.SetText(
            (m_pEntry->m_strRemark.IsEmpty() ? m_pEntry->m_strNickname : m_pEntry->m_strRemark).GetBuffer());
        SetFaceImage(&m_header, m_pEntry->m_nFace);
        return;
    }
    m_header.m_nStatus = m_pSession->m_nLoginStatus;
    ShowOwnName();
}

// Starts from the session's nickname with face 0. The first brief information record of this
// number replaces both, even if its name is empty. Profiles are consulted only while the name is
// still empty: with no nickname and no brief record, a profile named "Ann" with face 7 gives "Ann"
// and 7.
void CFriendProfileWnd::ShowOwnName()
{
    // The own brief information names the account; until it comes, the own profile's answer does.
    // The receive thread writes both, and the nickname, under the list lock.
    CWideString strNick;
    int nFace = 0;
    {
        CSessionListLock lock(*m_pSession);
        strNick = m_pSession->m_strNickname;
        for (const UserInfoRecord& info : m_pSession->m_vecUserInfos) {
            if (info.m_nUin != m_nUin)
                continue;
            strNick = FieldText(info.m_szNick);
            nFace = info.m_nFace;
            break;
        }
        for (const ProfileRecord& rec : m_pSession->m_vecProfiles) {
            if (rec.m_nUin == m_nUin && strNick.IsEmpty()) {
                strNick = FieldText(rec.m_szNick);
                nFace = rec.m_nFace;
            }
        }
    }
    // The lock is already released here; the local copies keep the receive thread from waiting on
    // control updates.
    m_header.SetText(strNick.GetBuffer());
    SetFaceImage(&m_header, nFace);
}

void CFriendProfileWnd::PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop)
{
    row.SetPos(0, nTop, GetClientWidth(), FRIENDS_ROW_HEIGHT, 0);
    row.SetType(FRIENDS_SKIN_ROW);
    row.SetText(pszCaption);
    row.SetCaptionWidth(CAPTION_WIDTH);
    row.SetRightTextWidth(VALUE_WIDTH);
    row.SetRightTextFormat(VALUE_FORMAT);
    row.UsePressedColors(FALSE);
    m_scroll.AddChild(&row);
}

void CFriendProfileWnd::ShowProfile()
{
    if (!FillRows())
        PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_PROFILE, m_nUin, 0);
}

bool CFriendProfileWnd::FillRows()
{
    // A full copy is needed because pFound points into the session's vector and is valid only
    // while the lock is held. The loop runs to the end without a break, so of two records with
    // ages 20 and 21, in that order, the second is shown.
    ProfileRecord profile{};
    {
        CSessionListLock lock(*m_pSession);
        const ProfileRecord* pFound = nullptr;
        for (const ProfileRecord& rec : m_pSession->m_vecProfiles)
            if (rec.m_nUin == m_nUin)
                pFound = &rec; // the newest answer counts
        if (pFound == nullptr)
            return false;
        profile = *pFound;
    }
    m_rowGender.SetRightText(GenderText(profile.m_nGender));
    m_rowAge.SetRightText(UintToString(profile.m_nAge).GetBuffer());
    m_rowRealName.SetRightText(FieldText(profile.m_szRealName).GetBuffer());
    m_rowCity.SetRightText(FieldText(profile.m_szCity).GetBuffer());
    m_rowAddress.SetRightText(FieldText(profile.m_szAddress).GetBuffer());
    m_rowDescription.SetTextAutoHeight(FieldText(profile.m_szDescription).GetBuffer());
    // The new text may have changed the description's height, so the row is placed again directly
    // under the page row.
    m_rowDescription.SetPos(0, m_rowPage.GetY() + m_rowPage.GetHeight(), GetClientWidth(),
                            m_rowDescription.GetHeight(), 0);
    // Fills a gap only: a nickname the entry already has is kept, and the header changes only when
    // no remark takes precedence over it.
    if (m_pEntry != nullptr && m_pEntry->m_strNickname.IsEmpty()) {
        m_pEntry->m_strNickname = FieldText(profile.m_szNick);
        if (m_pEntry->m_strRemark.IsEmpty())
            m_header.SetText(m_pEntry->m_strNickname.GetBuffer());
    }
    return true;
}

void CFriendProfileWnd::OpenPersonalPage()
{
    // On the carrier's network its forwarding page leads on, and it takes the own number.
    CWideString strAddress = m_pSession->m_bRadioNetwork ? BuildPageAddress(PAGE_FORWARD, m_pSession->m_nUin)
                                                         : BuildPageAddress(PAGE_PERSONAL, m_nUin);
    // The address is the browser's whole command line; nothing is shown when it cannot start.
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(BROWSER_PROGRAM_PATH, strAddress.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, nullptr, &info))
        return;
    // Closing the handles does not end the browser; it only releases this process's references,
    // which would otherwise leak with each visit.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

// Gives up the session's slot before the modal loop ends, so no further profile is directed here
// while the window closes. The destructor repeats the exchange without effect.
void CFriendProfileWnd::Leave()
{
    HWND hSelf = m_hWnd;
    m_pSession->m_hFriendProfileWnd.compare_exchange_strong(hSelf, nullptr);
    EndModal(2);
}

void CFriendProfileWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == PROFILE_ID_TOOLBAR && lParam == TOOLBAR_PART_LEFT)
        Leave();
    else if (LOWORD(wParam) == PROFILE_ID_PAGE)
        OpenPersonalPage();
}

LRESULT CFriendProfileWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SESSION_PROFILE:
        // The message's number is not checked, since FillRows searches by number itself. It is
        // called directly instead of through ShowProfile, so an answer that brought nothing for
        // this number does not trigger another request.
        if (!FillRows())
            return 0;
        if (m_pEntry == nullptr)
            ShowOwnName();
        InvalidateRect(nullptr, FALSE);
        return 0;
    case WM_SESSION_USER_INFO:
        // Brief information matters only to the own profile; a contact's header is drawn from its
        // entry.
        if (m_pEntry == nullptr && static_cast<DWORD>(wParam) == m_nUin) {
            ShowOwnName();
            InvalidateRect(nullptr, FALSE);
        }
        return 0;
    case WM_CLIENT_CLOSE_DIALOGS:
        Leave();
        return 0;
    default:
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
}
