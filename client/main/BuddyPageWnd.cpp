/*
 * Shows the contacts as collapsible sections in one scrolling column: a header and a list for each
 * category, then the strangers. Session messages arrive in OnMessage, whose handlers read the
 * session's records under its list lock and copy what they need into the rows. The rows and header
 * counts are this page's own copies, so a change to the records shows up only after a handler has
 * carried it over. Headers and lists are paired by index, and category 0 exists from BuildInitial
 * on. After a change of rows or of the open section, Layout has to place everything again.
 */
#include "main/BuddyPageWnd.h"

#include <algorithm>

#include "ClientSession.h"
#include "SessionMessages.h"
#include "common/ClientMessages.h"
#include "common/ClientText.h"
#include "main/PageRows.h"
#include "window/JxMessages.h"

namespace {

constexpr const WCHAR* DEFAULT_CATEGORY_NAME = u"我的好友";
constexpr const WCHAR* STRANGERS_NAME = u"陌生人";

CWideString CountText(int nOnline, int nTotal)
{
    // Two ints take at most 11 characters each, so with the brackets, the slash and the terminator
    // 26 of the 32 are enough. Counts of 3 and 12 give "(3/12)".
    WCHAR sz[32];
    wsprintfW(sz, u"(%d/%d)", nOnline, nTotal);
    return CWideString(sz);
}

void PrepareList(CContactList& list, int nId, int nWidth)
{
    list.SetId(nId);
    list.SetNotifyPointer(TRUE);
    // A list starts hidden and with no height. UpdateHeight sizes it once its rows are in, and
    // Layout shows it when its header is open.
    list.SetPos(0, 0, nWidth, 0, 0);
    list.SetVisible(FALSE);
}

void PrepareHeader(CCategoryHeader& header, int nId, const WCHAR* pszName, int nWidth)
{
    header.SetId(nId);
    header.SetText(pszName);
    header.SetType(0);
    header.SetPos(0, 0, nWidth, CATEGORY_HEADER_HEIGHT, 0);
}

// The caller holds the session's list lock.
bool FindFriend(const std::vector<FriendRecord>& friends, DWORD nUin, FriendRecord* pOut)
{
    // A match is copied out, so the caller can go on using the record after it lets go of the
    // lock. Without a match *pOut is left as it was.
    for (const FriendRecord& rec : friends) {
        if (rec.m_nUin == nUin) {
            *pOut = rec;
            return true;
        }
    }
    return false;
}

} // namespace

int FindRowByUin(CContactList& list, DWORD nUin)
{
    // Gives the first matching row, or -1. The number holds only until the list is sorted or loses
    // a row, so callers look it up anew for each event.
    for (int i = 0; i < list.GetItemCount(); ++i) {
        ContactEntry* pEntry = list.GetEntry(i);
        if (pEntry != nullptr && pEntry->m_nUin == nUin)
            return i;
    }
    return -1;
}

CBuddyPageWnd::CBuddyPageWnd(CClientSession* pSession) : m_pSession(pSession) {}

CBuddyPageWnd::~CBuddyPageWnd()
{
    // This needs m_hWnd, the handle OnInitDialog gave the session, so it comes before Destroy.
    ForgetWindow(m_pSession->m_hBuddyPageWnd, m_hWnd);
    // The window goes first, so no message reaches the half-deleted column.
    Destroy();
    // The container has to let go of its children before they are deleted below, or it would keep
    // pointers to freed headers and lists.
    m_scroll.RemoveAllChildren();
    for (HeaderSlot& slot : m_vecHeaders)
        delete slot.pHeader;
    for (CContactList* pList : m_vecLists)
        delete pList;
}

BOOL CBuddyPageWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_scroll.SetPos(0, 0, GetClientWidth(), GetClientHeight(), 0);
    m_scroll.SetNotifyPointer(TRUE);
    m_scroll.SetFastScroll(TRUE);
    m_scroll.SetId(BUDDY_SCROLL_ID);
    AddControl(&m_scroll);
    m_pSession->SetBuddyPageWnd(m_hWnd);
    BuildInitial();
    return TRUE;
}

CContactList* CBuddyPageWnd::GetCategoryList(int nIndex)
{
    // An index out of range gives null. OnRowNotify relies on this, because it subtracts
    // CATEGORY_LIST_ID from whatever control id it is handed.
    return nIndex >= 0 && nIndex < GetCategoryCount() ? m_vecLists[nIndex] : nullptr;
}

CCategoryHeader* CBuddyPageWnd::GetCategoryHeader(int nIndex)
{
    return nIndex >= 0 && nIndex < GetCategoryCount() ? m_vecHeaders[nIndex].pHeader : nullptr;
}

void CBuddyPageWnd::SetCounts(CCategoryHeader& header, int nOnline, int nTotal)
{
    // The numbers and the text are set together so they cannot drift apart; later changes read the
    // numbers back from the header and come through here again.
    header.SetOnlineCount(nOnline);
    header.SetTotalCount(nTotal);
    header.SetCountText(CountText(nOnline, nTotal));
}

void CBuddyPageWnd::AddCategory(const WCHAR* pszName, BYTE nCategoryId)
{
    // The count before the push is the new index, and both control ids are built from it.
    // OnJxCommand and OnRowNotify subtract the same bases to get back to the category, so ids and
    // vector positions must agree.
    int k = GetCategoryCount();
    auto* pHeader = new CCategoryHeader;
    PrepareHeader(*pHeader, CATEGORY_HEADER_ID + k, pszName, GetClientWidth());
    SetCounts(*pHeader, 0, 0);
    auto* pList = new CContactList;
    PrepareList(*pList, CATEGORY_LIST_ID + k, GetClientWidth());
    m_vecHeaders.push_back({pHeader, nCategoryId});
    m_vecLists.push_back(pList);
    // Categories come before the strangers section in the container's child order too.
    int nAt = m_scroll.HasChild(&m_hdrStrangers) ? m_scroll.IndexOfChild(&m_hdrStrangers)
                                                 : m_scroll.GetChildCount();
    // With one category present, the strangers header is child 2: the new header takes place 2,
    // its list 3, and the strangers section moves down behind them. While the strangers are not in
    // the container yet, the child count serves as the end position.
    m_scroll.AddChild(pHeader);
    m_scroll.SetChildIndex(pHeader, nAt);
    m_scroll.AddChild(pList);
    m_scroll.SetChildIndex(pList, nAt + 1);
}

void CBuddyPageWnd::BuildInitial()
{
    // The default category has to exist before anything else runs: Rebuild and AddNewFriend use
    // index 0 without a check. It goes in before the strangers section, which then stays last.
    AddCategory(DEFAULT_CATEGORY_NAME, 0);
    PrepareHeader(m_hdrStrangers, STRANGER_HEADER_ID, STRANGERS_NAME, GetClientWidth());
    SetCounts(m_hdrStrangers, 0, 0);
    PrepareList(m_listStrangers, STRANGER_LIST_ID, GetClientWidth());
    m_scroll.AddChild(&m_hdrStrangers);
    m_scroll.AddChild(&m_listStrangers);

    CContactListFile file;
    if (file.Load(StrangerFilePath(*m_pSession).GetBuffer()) == 1) {
        for (int i = 0; i < file.GetCount(); ++i) {
            const ContactFileEntry* pEntry = file.GetEntry(i);
            m_listStrangers.AddEntry(MakeStrangerRow(pEntry->m_nUin, pEntry->m_strName.GetBuffer(),
                                                     static_cast<WORD>(pEntry->m_nFace)));
        }
        // Strangers are counted as a total only; the online figure starts at 0, and the handlers
        // here do not raise it.
        SetCounts(m_hdrStrangers, 0, file.GetCount());
    }
    m_listStrangers.UpdateHeight();
    Layout();
}

void CBuddyPageWnd::Layout()
{
    // Positions start from the container's current top, so a layout in mid-scroll keeps the view
    // where it is. With a top of 0 and only category 1 open, its list 100 high, header 2 stands at
    // two header heights plus 100. A closed list is hidden and adds nothing to y.
    int y = m_scroll.GetTopPos();
    int nWidth = GetClientWidth();
    for (int k = 0; k < GetCategoryCount(); ++k) {
        CCategoryHeader* pHeader = m_vecHeaders[k].pHeader;
        CContactList* pList = m_vecLists[k];
        pHeader->SetPos(0, y, nWidth, CATEGORY_HEADER_HEIGHT, 0);
        y += CATEGORY_HEADER_HEIGHT;
        // The flag keeps the height set by UpdateHeight; the 0 passed here is not a new height.
        pList->SetPos(0, y, nWidth, 0, SETPOS_KEEP_SIZE);
        pList->SetVisible(pHeader->m_bOpen ? TRUE : FALSE);
        if (pHeader->m_bOpen)
            y += pList->GetHeight();
    }
    m_hdrStrangers.SetPos(0, y, nWidth, CATEGORY_HEADER_HEIGHT, 0);
    y += CATEGORY_HEADER_HEIGHT;
    m_listStrangers.SetPos(0, y, nWidth, 0, SETPOS_KEEP_SIZE);
    m_listStrangers.SetVisible(m_hdrStrangers.m_bOpen ? TRUE : FALSE);
}

void CBuddyPageWnd::Repaint()
{
    InvalidateRect(nullptr, FALSE);
    // UpdateWindow paints the invalid area at once instead of leaving it until the message queue
    // is empty.
    UpdateWindow();
}

void CBuddyPageWnd::Rebuild()
{
    // Built afresh each time, so a second list of categories (a new login on the same page) adds no
    // header or row twice.
    for (size_t k = 1; k < m_vecHeaders.size(); ++k) {
        m_scroll.RemoveChild(m_vecHeaders[k].pHeader);
        m_scroll.RemoveChild(m_vecLists[k]);
        delete m_vecHeaders[k].pHeader;
        delete m_vecLists[k];
    }
    m_vecHeaders.resize(1);
    m_vecLists.resize(1);
    m_vecLists[0]->RemoveAllItems();
    m_vecHeaders[0].pHeader->SetText(DEFAULT_CATEGORY_NAME);

    CSessionListLock lock(*m_pSession);
    std::vector<FriendRecord>& friends = m_pSession->m_vecFriends;
    // The flag marks friends that found a category in this pass. Marks left from an earlier pass
    // would keep friends out of the default category when their own category has since
    // disappeared.
    for (FriendRecord& rec : friends)
        rec.m_bPlaced = 0;
    for (const TeamRecord& team : m_pSession->m_vecTeams) {
        // The service's category 0 is the default category under its own name.
        if (team.m_nTeamId == 0) {
            m_vecHeaders[0].pHeader->SetText(team.m_szName);
            continue;
        }
        AddCategory(team.m_szName, static_cast<BYTE>(team.m_nTeamId));
        CContactList* pList = m_vecLists.back();
        int nOnline = 0, nTotal = 0;
        for (FriendRecord& rec : friends) {
            // Only the low byte of the friend's team field names the category: 0x0103 belongs to
            // category 3. The higher bits are left out of the comparison.
            if ((rec.m_nTeamId & 0xFF) != team.m_nTeamId)
                continue;
            rec.m_bPlaced = 1;
            ++nTotal;
            nOnline += rec.m_nStatus != PRESENCE_OFFLINE ? 1 : 0;
            pList->AddEntry(MakeFriendRow(rec));
        }
        pList->SortByStatus();
        pList->UpdateHeight();
        SetCounts(*m_vecHeaders.back().pHeader, nOnline, nTotal);
    }
    int nOnline = 0, nTotal = 0;
    // What remains goes to the default category: friends whose low byte is 0 and friends whose
    // category is not in the team list. If no team 7 exists, a friend with 0x0107 lands here and
    // the field becomes 0x0100, so the record agrees with the row's place from now on.
    for (FriendRecord& rec : friends) {
        if (rec.m_bPlaced && (rec.m_nTeamId & 0xFF) != 0)
            continue;
        rec.m_nTeamId &= ~DWORD{0xFF};
        ++nTotal;
        nOnline += rec.m_nStatus != PRESENCE_OFFLINE ? 1 : 0;
        rec.m_bPlaced = 1;
        m_vecLists[0]->AddEntry(MakeFriendRow(rec));
    }
    m_vecLists[0]->SortByStatus();
    m_vecLists[0]->UpdateHeight();
    SetCounts(*m_vecHeaders[0].pHeader, nOnline, nTotal);
    Layout();
    // The list lock is still held here and UpdateStrangers takes it again, so the lock has to
    // allow nesting on one thread.
    UpdateStrangers();
}

void CBuddyPageWnd::UpdateStrangers()
{
    // Collects senders who are not in the friend list, one entry for each however many messages
    // they left. Friends must be loaded by now, or they would be taken for strangers; Rebuild
    // calls this after the team list has arrived.
    std::vector<DWORD> vecPeers;
    {
        CSessionListLock lock(*m_pSession);
        if (m_pSession->m_vecBuddyMessages.empty())
            return;
        for (const BuddyMessageRecord& rec : m_pSession->m_vecBuddyMessages) {
            FriendRecord found;
            if (!FindFriend(m_pSession->m_vecFriends, rec.m_nPeerUin, &found) &&
                std::find(vecPeers.begin(), vecPeers.end(), rec.m_nPeerUin) == vecPeers.end())
                vecPeers.push_back(rec.m_nPeerUin);
        }
    }
    // Both windows are told whenever messages are waiting, even if every sender is a friend. The
    // notices are posted, not sent, so their handlers do not run inside this call while Rebuild
    // holds the lock.
    PostMessageW(m_pSession->m_hMainWnd, WM_SESSION_NEW_MESSAGE, 1, 0);
    PostMessageW(m_pSession->m_hSessionPageWnd, WM_SESSION_NEW_MESSAGE, 0, 0);
    if (vecPeers.empty())
        return;
    // The receive thread writes this file too: load, add and save under the session's list lock.
    CSessionListLock lock(*m_pSession);
    CWideString strPath = StrangerFilePath(*m_pSession);
    CContactListFile file;
    file.Load(strPath.GetBuffer());
    bool bChanged = false;
    for (DWORD nUin : vecPeers) {
        ContactFileEntry entry;
        entry.m_nTeam = STRANGER_TEAM;
        entry.m_nUin = nUin;
        // A sender already in the file was dealt with before, so no second row or information
        // request is made. For a new one the row is added later by OnNewStranger, when the posted
        // message comes round.
        if (file.Find(entry) >= 0)
            continue;
        file.AddUnique(entry);
        PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, nUin, 0);
        PostMessageW(m_hWnd, WM_SESSION_NEW_STRANGER, nUin, 0);
        bChanged = true;
    }
    // One save covers the whole batch, and an unchanged file is not written.
    if (bChanged)
        file.Save(strPath.GetBuffer());
}

void CBuddyPageWnd::OnFriendStatus(DWORD nUin, BYTE nPresence)
{
    for (int k = 0; k < GetCategoryCount(); ++k) {
        CContactList& list = *m_vecLists[k];
        int nRow = FindRowByUin(list, nUin);
        if (nRow < 0)
            continue;
        ContactEntry* pEntry = list.GetEntry(nRow);
        CCategoryHeader& header = *m_vecHeaders[k].pHeader;
        // The old status is needed below to tell a real change from a repeat: the online count
        // moves only when the friend crosses between offline and any other status. From "(2/5)",
        // offline to online gives "(3/5)", while one online status replacing another leaves
        // "(2/5)".
        BYTE nOld = pEntry->m_nStatus;
        pEntry->m_nStatus = nPresence;
        int nOnline = header.GetOnlineCount();
        if (nPresence == PRESENCE_OFFLINE) {
            pEntry->m_bOnline = 0;
            if (nOld != PRESENCE_OFFLINE)
                nOnline = std::max(nOnline - 1, 0);
        } else {
            pEntry->m_bOnline = 1;
            if (nOld == PRESENCE_OFFLINE)
                ++nOnline;
        }
        SetCounts(header, nOnline, header.GetTotalCount());
        // Sorting may move the row, so nRow and pEntry are not used after this.
        list.SortByStatus();
        Repaint();
        // Only PRESENCE_ONLINE plays the sound; the other statuses that count as online stay
        // silent.
        if (nPresence == PRESENCE_ONLINE && SoundPromptOn(*m_pSession))
            PlayProgramSound(SOUND_FRIEND_ONLINE);
        break;
    }
}

void CBuddyPageWnd::OnSignatures(DWORD nFirst, DWORD nCount)
{
    {
        CSessionListLock lock(*m_pSession);
        // The message names a range of positions in m_vecFriends, cut to the vector's size: first
        // 50 and count 50 with 70 friends covers 50 to 69. The rows are sorted differently, so
        // each one is found by its number, not by its position.
        DWORD nEnd = std::min<DWORD>(nFirst + nCount, static_cast<DWORD>(m_pSession->m_vecFriends.size()));
        for (DWORD i = nFirst; i < nEnd; ++i) {
            const FriendRecord& rec = m_pSession->m_vecFriends[i];
            for (CContactList* pList : m_vecLists) {
                int nRow = FindRowByUin(*pList, rec.m_nUin);
                if (nRow >= 0)
                    pList->GetEntry(nRow)->m_strSignature = rec.m_szSignature;
            }
        }
    }
    Repaint();
}

// Runs pfnCopy for each category row that still has a friend record; other rows keep what they
// show. It is a plain function pointer, so a lambda passed here cannot capture. It runs under the
// list lock and should do no more than copy fields.
void CBuddyPageWnd::CopyFromFriends(void (*pfnCopy)(ContactEntry&, const FriendRecord&))
{
    {
        CSessionListLock lock(*m_pSession);
        for (CContactList* pList : m_vecLists) {
            for (int i = 0; i < pList->GetItemCount(); ++i) {
                ContactEntry* pEntry = pList->GetEntry(i);
                FriendRecord rec;
                if (pEntry != nullptr && FindFriend(m_pSession->m_vecFriends, pEntry->m_nUin, &rec))
                    pfnCopy(*pEntry, rec);
            }
        }
    }
    // Painting happens after the lock is released, so the receive thread does not wait for it.
    Repaint();
}

void CBuddyPageWnd::CopyRemarks()
{
    CopyFromFriends([](ContactEntry& entry, const FriendRecord& rec) { entry.m_strRemark = rec.m_szRemark; });
}

void CBuddyPageWnd::RecountOnline()
{
    {
        CSessionListLock lock(*m_pSession);
        // Counts afresh from the rows instead of adjusting the old figure, so an earlier miscount
        // does not carry over. A row without a friend record keeps its status and is counted by
        // it; the totals stay as they are.
        for (int k = 0; k < GetCategoryCount(); ++k) {
            CContactList& list = *m_vecLists[k];
            int nOnline = 0;
            for (int i = 0; i < list.GetItemCount(); ++i) {
                ContactEntry* pEntry = list.GetEntry(i);
                FriendRecord rec;
                if (FindFriend(m_pSession->m_vecFriends, pEntry->m_nUin, &rec))
                    pEntry->m_nStatus = rec.m_nStatus;
                pEntry->m_bOnline = pEntry->m_nStatus != PRESENCE_OFFLINE ? 1 : 0;
                nOnline += pEntry->m_bOnline;
            }
            CCategoryHeader& header = *m_vecHeaders[k].pHeader;
            SetCounts(header, nOnline, header.GetTotalCount());
            list.SortByStatus();
        }
    }
    Repaint();
}

void CBuddyPageWnd::AddNewFriend(DWORD nUin)
{
    // The new friend starts as offline in the default category. Nickname and face come from the
    // stranger row if there is one, otherwise from the session's user information; if neither has
    // them, the name stays empty and the face 0.
    FriendRecord rec = {};
    rec.m_nUin = nUin;
    rec.m_nStatus = PRESENCE_OFFLINE;
    rec.m_bPlaced = 1;
    CWideString strNick;
    WORD nFace = 0;
    int nRow = FindRowByUin(m_listStrangers, nUin);
    if (nRow >= 0) {
        // Both values are taken before RemoveItem below drops the row that holds them.
        strNick = m_listStrangers.GetEntry(nRow)->m_strNickname;
        nFace = m_listStrangers.GetEntry(nRow)->m_nFace;
        {
            CSessionListLock lock(*m_pSession);
            CWideString strPath = StrangerFilePath(*m_pSession);
            CContactListFile file;
            if (file.Load(strPath.GetBuffer()) == 1) {
                ContactFileEntry wanted;
                wanted.m_nUin = nUin;
                int nAt = file.Find(wanted);
                if (nAt >= 0) {
                    file.EraseAt(nAt);
                    file.Save(strPath.GetBuffer());
                }
            }
        }
        m_listStrangers.RemoveItem(nRow);
        SetCounts(m_hdrStrangers, 0, std::max(m_hdrStrangers.GetTotalCount() - 1, 0));
        m_listStrangers.UpdateHeight();
    } else {
        UserInfoRecord info;
        if (FindUserInfo(*m_pSession, nUin, &info)) {
            strNick = info.m_szNick;
            nFace = info.m_nFace;
        }
    }
    rec.m_nFace = nFace;
    // A longer nickname is cut to fit the record, and the copy is terminated in either case.
    lstrcpynW(rec.m_szNick, strNick.GetBuffer(), static_cast<int>(std::size(rec.m_szNick)));
    {
        // The receive thread removes deleted friends from the FriendInfo file: both change it under the
        // list lock.
        CSessionListLock lock(*m_pSession);
        FriendRecord existing;
        // The test and the push share one lock, so the same number cannot slip in between them. A
        // friend already in the vector gets no second row and is not counted again.
        if (FindFriend(m_pSession->m_vecFriends, nUin, &existing))
            return;
        m_pSession->m_vecFriends.push_back(rec);
        CWideString strInfoPath = m_pSession->UserFilePath(u"FriendInfo");
        CContactListFile fileInfo;
        if (fileInfo.Load(strInfoPath.GetBuffer()) == 1) {
            ContactFileEntry entry;
            entry.m_nUin = nUin;
            entry.m_nFace = nFace;
            entry.m_strName = strNick;
            if (fileInfo.Find(entry) < 0) {
                fileInfo.AddUnique(entry);
                fileInfo.Save(strInfoPath.GetBuffer());
            }
        }
    }
    m_vecLists[0]->AddEntry(MakeStrangerRow(nUin, strNick.GetBuffer(), nFace));
    // The row was made by the stranger helper, so its stranger mark is cleared here. This takes
    // the last row to be the new one, so no sort may come between the two lines.
    m_vecLists[0]->GetEntry(m_vecLists[0]->GetItemCount() - 1)->m_bStranger = 0;
    CCategoryHeader& header = *m_vecHeaders[0].pHeader;
    // The online figure stays, because the friend counts as offline until a status message says
    // otherwise.
    SetCounts(header, header.GetOnlineCount(), header.GetTotalCount() + 1);
    m_vecLists[0]->UpdateHeight();
    Layout();
    Repaint();
}

void CBuddyPageWnd::RemoveContact(DWORD nUin)
{
    for (int k = 0; k < GetCategoryCount(); ++k) {
        CContactList& list = *m_vecLists[k];
        int nRow = FindRowByUin(list, nUin);
        if (nRow < 0)
            continue;
        // The status is read before the row goes, since it decides whether the online count drops
        // too. From "(2/5)", removing an online friend gives "(1/4)" and an offline one "(2/4)".
        bool bOnline = list.GetEntry(nRow)->m_nStatus != PRESENCE_OFFLINE;
        list.RemoveItem(nRow);
        CCategoryHeader& header = *m_vecHeaders[k].pHeader;
        int nOnline = bOnline ? std::max(header.GetOnlineCount() - 1, 0) : header.GetOnlineCount();
        SetCounts(header, nOnline, std::max(header.GetTotalCount() - 1, 0));
        Layout();
        Repaint();
        return;
    }
}

void CBuddyPageWnd::OnNewStranger(DWORD nUin)
{
    // The row is a placeholder without name or face until OnStrangerInfo fills it. Duplicates are
    // not checked here; UpdateStrangers posts the message only for numbers it has just added to
    // the file.
    m_listStrangers.AddEntry(MakeStrangerRow(nUin, u"", 0));
    SetCounts(m_hdrStrangers, m_hdrStrangers.GetOnlineCount(), m_hdrStrangers.GetTotalCount() + 1);
    m_listStrangers.UpdateHeight();
    Layout();
    Repaint();
}

void CBuddyPageWnd::OnStrangerInfo(DWORD nUin)
{
    int nRow = FindRowByUin(m_listStrangers, nUin);
    UserInfoRecord info;
    // The answer can come after the row has gone, for example when the stranger has become a
    // friend, and is then ignored.
    if (nRow < 0 || !FindUserInfo(*m_pSession, nUin, &info))
        return;
    ContactEntry* pEntry = m_listStrangers.GetEntry(nRow);
    pEntry->m_nFace = info.m_nFace;
    pEntry->m_strNickname = info.m_szNick;
    pEntry->m_nStatus = PRESENCE_OFFLINE;
    pEntry->m_bOnline = 0;
    RepaintRow(m_listStrangers, nRow);
}

void CBuddyPageWnd::OnRowNotify(UINT nId, UINT nCode, int x, int y)
{
    bool bStrangers = nId == STRANGER_LIST_ID;
    // Turns the list's control id back into its category index; for the strangers list the value
    // is not used.
    int k = static_cast<int>(nId) - CATEGORY_LIST_ID;
    CContactList* pList = bStrangers ? &m_listStrangers : GetCategoryList(k);
    if (pList == nullptr || (!bStrangers && (k < 0 || k >= CATEGORY_ID_RANGE)))
        return;
    int nRow = HandleRowTap(*pList, nCode, x, y);
    if (nRow < 0)
        return;
    if (bStrangers) {
        ::SendMessageW(GetParent(), WM_CLIENT_OPEN_CHAT, static_cast<WPARAM>(nRow), 3);
        // A stranger who still has no name is asked about again on a tap, in case the first
        // request brought nothing.
        ContactEntry* pEntry = pList->GetEntry(nRow);
        if (pEntry != nullptr && pEntry->m_strNickname.IsEmpty())
            PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, pEntry->m_nUin, 0);
    } else {
        // Set before the send, because the message carries the row but not the category it belongs
        // to.
        m_nClickedList = k;
        ::SendMessageW(GetParent(), WM_CLIENT_OPEN_CHAT, static_cast<WPARAM>(nRow), 0);
    }
    // The send runs its handler to the end before returning and may have changed the list, so the
    // row is checked again before it is repainted.
    if (nRow < pList->GetItemCount())
        RepaintRow(*pList, nRow);
}

LRESULT CBuddyPageWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    int x = 0, y = 0;
    switch (msg) {
    case WM_SESSION_FRIEND_STATUS:
        // This page is updated first, then the session page gets the same message by a direct
        // send, so both have handled it before the caller goes on.
        OnFriendStatus(static_cast<DWORD>(wParam), static_cast<BYTE>(lParam));
        ::SendMessageW(m_pSession->m_hSessionPageWnd, msg, wParam, lParam);
        return 0;
    case WM_SESSION_SIGNATURES:
        OnSignatures(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return 0;
    case WM_SESSION_SIGNATURES_LOADED:
        CopyFromFriends(
            [](ContactEntry& entry, const FriendRecord& rec) { entry.m_strSignature = rec.m_szSignature; });
        return 0;
    case WM_SESSION_TEAMS_LOADED:
        Rebuild();
        Repaint();
        return 0;
    case WM_SESSION_FRIENDS_CHANGED:
        CopyFromFriends([](ContactEntry& entry, const FriendRecord& rec) {
            entry.m_strNickname = rec.m_szNick;
            entry.m_nFace = static_cast<WORD>(rec.m_nFace);
        });
        return 0;
    case WM_SESSION_NEW_STRANGER:
        OnNewStranger(static_cast<DWORD>(wParam));
        return 0;
    case WM_SESSION_STRANGER_INFO:
        OnStrangerInfo(static_cast<DWORD>(wParam));
        return 0;
    case JX_WM_MOUSE_NOTIFY:
    case JX_WM_MOUSE_NOTIFY_BIGY:
        UnpackPointNotify(msg, lParam, &x, &y);
        OnRowNotify(LOWORD(wParam), HIWORD(wParam), x, y);
        // Unlike the session messages, which end here with 0, pointer notices go on to the base
        // class.
        break;
    default:
        break;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

void CBuddyPageWnd::CloseAll()
{
    for (HeaderSlot& slot : m_vecHeaders)
        slot.pHeader->m_bOpen = 0;
    m_hdrStrangers.m_bOpen = 0;
}

void CBuddyPageWnd::OnCategoryHeader(int k)
{
    CCategoryHeader* pHeader = GetCategoryHeader(k);
    if (pHeader == nullptr)
        return;
    // Read before CloseAll clears the flag; read afterwards, a tap on an open header would open it
    // again instead of closing it.
    bool bOpen = pHeader->m_bOpen == 0;
    CloseAll();
    pHeader->m_bOpen = bOpen ? 1 : 0;
    Layout();
    // The other sections are closed, so header k stands exactly k header heights down. For k = 2
    // the column moves up by two header heights and the tapped header comes to the top.
    if (bOpen)
        m_scroll.ScrollTo(SCROLL_TO_POSITION, -CATEGORY_HEADER_HEIGHT * k, TRUE);
    else
        m_scroll.ScrollTo(SCROLL_TO_START, 0, TRUE);
    Repaint();
}

void CBuddyPageWnd::OnStrangerHeader()
{
    bool bOpen = m_hdrStrangers.m_bOpen == 0;
    CloseAll();
    m_hdrStrangers.m_bOpen = bOpen ? 1 : 0;
    Layout();
    // The strangers are the last section, so the end of the column shows their rows. On closing no
    // scroll is needed, because OnJxCommand has already put the top back to 0.
    if (bOpen)
        m_scroll.ScrollTo(SCROLL_TO_END, 0, TRUE);
    Repaint();
}

void CBuddyPageWnd::OnJxCommand(WPARAM wParam, LPARAM)
{
    int nId = LOWORD(wParam);
    bool bCategory = nId >= CATEGORY_HEADER_ID && nId < CATEGORY_HEADER_ID + CATEGORY_ID_RANGE;
    if (!bCategory && nId != STRANGER_HEADER_ID)
        return;
    // Layout starts from the container's top, so it is set back first; the scroll distance in
    // OnCategoryHeader is measured from 0.
    m_scroll.SetTopPos(0);
    if (bCategory)
        OnCategoryHeader(nId - CATEGORY_HEADER_ID);
    else
        OnStrangerHeader();
}
