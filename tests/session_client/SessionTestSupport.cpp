/*
 * Stands in for both ends that a session under test talks to: a window that receives its
 * notifications and an account service that answers its requests. CTestWindow runs a message loop
 * on its own thread, passes timers to the session, runs a test's handler and only then records the
 * message and wakes waiters, so a finished wait means the handling is over. CFixtureService::Serve
 * takes each request from the peer, may leave it unanswered, and otherwise builds a body from the
 * FixtureAccount and frames it with ServiceFrame. The remaining helpers write the endpoint
 * settings, clear stored data and generate predictable accounts.
 */
#include "SessionTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../session_files/DeviceFiles.h"
#include "ClientSession.h"
#include "Commands.h"
#include "Md5.h"
#include "ServerSettings.h"
#include "SessionMessages.h"

namespace sctest {

const uint8_t PEER_KEY[16] = {0x21, 0x43, 0x65, 0x87, 0xa9, 0xcb, 0xff, 0x10,
                              0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x0f};

namespace {

constexpr UINT WM_TEST_RUN = WM_APP + 1;
constexpr UINT WM_TEST_QUIT = WM_APP + 2;
// WndProc is static and finds its object through this pointer. It is per thread because each
// CTestWindow has a thread of its own, so several windows can exist together.
thread_local CTestWindow* t_pWindow = nullptr;

std::u16string TextAt(LPARAM lParam)
{
    const WCHAR* psz = reinterpret_cast<const WCHAR*>(lParam);
    return psz ? std::u16string(psz) : std::u16string();
}

} // namespace

// The lock is taken before the thread starts, and the wait releases it so that Run can publish
// m_hWnd. After construction the handle no longer changes, which is why Handle() reads it without
// the lock.
CTestWindow::CTestWindow(CClientSession* pSession) : m_pSession(pSession)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_thread = std::thread([this] { Run(); });
    m_cv.wait(lock, [this] { return m_hWnd != nullptr; });
}

// The quit request is posted because a window has to be destroyed by the thread that created it.
// Until the join returns, the loop may still call into m_pSession, so the session must outlive
// this object.
CTestWindow::~CTestWindow()
{
    PostMessage(m_hWnd, WM_TEST_QUIT, 0, 0);
    m_thread.join();
}

void CTestWindow::Run()
{
    // The static initialiser runs once per process, even when threads race to it, so later windows
    // reuse the registered class instead of registering it twice.
    static ATOM s_atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = u"SessionTestWindow";
        return RegisterClassW(&wc);
    }();
    (void)s_atom;
    // Set before CreateWindowW, which already sends messages to WndProc while it is creating the
    // window.
    t_pWindow = this;
    HWND hWnd = CreateWindowW(u"SessionTestWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hWnd = hWnd;
    }
    m_cv.notify_all();
    MSG msg;
    // GetMessage gives 0 for WM_QUIT and -1 on an error; the comparison ends the loop on both.
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    DestroyWindow(hWnd);
}

LRESULT CALLBACK CTestWindow::WndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CTestWindow* pThis = t_pWindow;
    if (!pThis)
        return DefWindowProc(hWnd, nMsg, wParam, lParam);
    // lParam points at the function object of the thread that called RunOnWindow. It stays valid
    // because SendMessage holds that thread until this branch returns.
    if (nMsg == WM_TEST_RUN) {
        (*reinterpret_cast<std::function<void()>*>(lParam))();
        return 0;
    }
    if (nMsg == WM_TEST_QUIT) {
        PostQuitMessage(0);
        return 0;
    }
    if (nMsg == WM_TIMER) {
        // A window timer repeats until it is killed. Killing it before the routine lets the
        // routine arm the same id again without losing the new timer.
        KillTimer(hWnd, wParam);
        pThis->m_pSession->OnRequestTimer(wParam);
        {
            // Noted only after OnRequestTimer has returned, so a test that finds the id in
            // Timers() can check what the routine did. The lock is not held during the routine: a
            // message sent to this window from inside it would re-enter WndProc and lock the same
            // mutex again.
            std::lock_guard<std::mutex> lock(pThis->m_lock);
            pThis->m_vecTimers.push_back(wParam);
        }
        pThis->m_cv.notify_all();
        return 0;
    }
    if (nMsg >= WM_SESSION_BASE && nMsg < WM_SESSION_BASE + 100) {
        RecordedMessage rec{nMsg, wParam, lParam, {}};
        if (nMsg == WM_SESSION_LOGIN_FAILED)
            rec.m_strText = TextAt(lParam);
        // Here lParam is a number by which the session hands over the text, not a pointer as it is
        // for a failed login.
        if (nMsg == WM_SESSION_FRIEND_REQUEST)
            rec.m_strText = pThis->m_pSession->TakeFriendRequestText(static_cast<DWORD>(lParam)).GetBuffer();
        // The handler is copied under the lock and called outside it, so it may itself call
        // OnMessage, Count or Messages without deadlock.
        std::function<void(WPARAM, LPARAM)> handler;
        {
            std::lock_guard<std::mutex> lock(pThis->m_lock);
            auto it = pThis->m_handlers.find(nMsg);
            if (it != pThis->m_handlers.end())
                handler = it->second;
        }
        if (handler)
            handler(wParam, lParam);
        {
            // Recording comes after the handler, so when WaitFor succeeds the handler's effects
            // are in place. List and count change under one lock and therefore agree.
            std::lock_guard<std::mutex> lock(pThis->m_lock);
            pThis->m_vecMessages.push_back(rec);
            ++pThis->m_mapCounts[nMsg];
        }
        pThis->m_cv.notify_all();
        return 0;
    }
    return DefWindowProc(hWnd, nMsg, wParam, lParam);
}

void CTestWindow::OnMessage(UINT nMsg, std::function<void(WPARAM, LPARAM)> fn)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_handlers[nMsg] = std::move(fn);
}

std::vector<RecordedMessage> CTestWindow::Messages()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecMessages;
}

size_t CTestWindow::Count(UINT nMsg)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_mapCounts.find(nMsg);
    return it == m_mapCounts.end() ? 0 : it->second;
}

// Counts run from the window's construction and are not used up by a wait: to wait for a second
// arrival, pass nCount 2. The result is false when the timeout passes first.
bool CTestWindow::WaitFor(UINT nMsg, size_t nCount, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, timeout, [&] {
        auto it = m_mapCounts.find(nMsg);
        return it != m_mapCounts.end() && it->second >= nCount;
    });
}

std::vector<UINT_PTR> CTestWindow::Timers()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecTimers;
}

void CTestWindow::RunOnWindow(std::function<void()> fn)
{
    SendMessage(m_hWnd, WM_TEST_RUN, 0, reinterpret_cast<LPARAM>(&fn));
}

// The last argument is true for CMD_PRELOGIN alone, the reply whose body hands PEER_KEY to the
// client.
Bytes ServiceFrame(uint16_t nCommand, uint16_t nSequence, uint8_t nStatus, const Bytes& body)
{
    return MakeFrame(nCommand, nSequence, nStatus, body, PEER_KEY, nCommand == CMD_PRELOGIN);
}

Bytes PreloginReply()
{
    return ServiceFrame(CMD_PRELOGIN, 0, 0, Bytes(PEER_KEY, PEER_KEY + 16));
}

Bytes LoginOkReply(uint16_t nSequence)
{
    return ServiceFrame(CMD_LOGIN, nSequence, 0, Bytes(16, 0));
}

// The length field counts bytes, not characters: a text of 5 UTF-16 units is announced as 10.
Bytes BuddyMessageFrame(uint32_t nSender, const std::u16string& strText, uint16_t nSubType)
{
    BodyBuilder body;
    body.U16(nSubType).U32(nSender).U16(unsigned(strText.size() * 2)).Text(strText);
    return ServiceFrame(CMD_RECV_MESSAGE, 0, 0, body);
}

namespace {

// Writes exactly cchField units, cutting a longer text and padding a shorter one with zeros. With
// 16 units, "组A" becomes 2 units and 14 zeros; a text that fills the field has no terminator.
BodyBuilder& FixedText(BodyBuilder& body, const std::u16string& strText, size_t cchField)
{
    for (size_t i = 0; i < cchField; ++i)
        body.U16(i < strText.size() ? strText[i] : 0);
    return body;
}

} // namespace

// Friends and groups form one list, friends first, and nPos is an index into it. The third header
// field is the next position, or 0 at the end. With 6 friends, 1 group and a page of 4, position 0
// returns items 0 to 3 and next 4; position 4 returns items 4 to 6 and next 0.
Bytes CFixtureService::FriendListPage(uint32_t nPos)
{
    struct Item
    {
        uint32_t nId;
        uint8_t nType, nTeam;
    };
    std::vector<Item> vecItems;
    for (const FixtureFriend& f : m_account.m_vecFriends)
        vecItems.push_back({f.m_nUin, 1, f.m_nTeam});
    for (const FixtureGroup& g : m_account.m_vecGroups)
        vecItems.push_back({g.m_nId, 4, 0});
    size_t nEnd = std::min(vecItems.size(), size_t(nPos) + m_account.m_nFriendPage);
    BodyBuilder body;
    body.U8(0).U32(7).U32(nEnd < vecItems.size() ? uint32_t(nEnd) : 0);
    // The team number sits above the two lowest bits, so team 1 is sent as 4. A position past the
    // end writes no items.
    for (size_t i = nPos; i < nEnd; ++i)
        body.U32(vecItems[i].nId).U8(vecItems[i].nType).U8(unsigned(vecItems[i].nTeam) << 2);
    return body;
}

Bytes CFixtureService::FriendInfoPage(uint16_t nIndex)
{
    const auto& vecFriends = m_account.m_vecFriends;
    size_t nEnd = std::min(vecFriends.size(), size_t(nIndex) + m_account.m_nFriendPage);
    BodyBuilder body;
    // Here the end is marked by 0xFFFF, not 0. The inner min keeps the count from wrapping when
    // the index is past the end: index 9 of 6 friends gives nEnd 6 and count 0.
    body.U16(nEnd < vecFriends.size() ? unsigned(nEnd) : 0xFFFF).U16(unsigned(nEnd - std::min<size_t>(nIndex, nEnd)));
    for (size_t i = nIndex; i < nEnd; ++i) {
        const FixtureFriend& f = vecFriends[i];
        body.U32(f.m_nUin).Fill(4).U16(f.m_nFace).Fill(2).U8(unsigned(f.m_strNick.size() * 2)).Text(f.m_strNick);
    }
    return body;
}

// Pages by account number, not by index: each page holds up to 20 friends whose number is above
// nPos, and 0 starts from the beginning. This needs friends in ascending order, as MakeAccount
// creates them. For 25 friends the first page has 20 entries and marker 0, the second has 5 and
// marker 255.
Bytes CFixtureService::StatusPage(uint32_t nPos)
{
    std::vector<uint32_t> vecAfter;
    for (const FixtureFriend& f : m_account.m_vecFriends)
        if (nPos == 0 || f.m_nUin > nPos)
            vecAfter.push_back(f.m_nUin);
    size_t nCount = std::min<size_t>(vecAfter.size(), 20);
    BodyBuilder body;
    body.U8(nCount < vecAfter.size() ? 0 : 255).U16(unsigned(nCount));
    // Each entry is 38 bytes: 4 for the number, 7 filler, 2 for the status and the remaining 25
    // filler.
    for (size_t i = 0; i < nCount; ++i)
        body.U32(vecAfter[i]).Fill(7).U16(10).Fill(38 - 13);
    return body;
}

Bytes CFixtureService::GroupInfo(uint32_t nId)
{
    for (const FixtureGroup& g : m_account.m_vecGroups) {
        if (g.m_nId != nId)
            continue;
        BodyBuilder body;
        body.U8(4).U8(0).U32(g.m_nId).U32(g.m_nNumber).U8(1).Fill(13);
        body.Counted(g.m_strName).Fill(2).Counted(g.m_strMemo).U16(0);
        // Members run to the end of the body at five bytes each; their count is not written. An
        // unknown group id gives an empty body, which Serve still sends.
        for (uint32_t nMember : g.m_vecMembers)
            body.U32(nMember).U8(0);
        return body;
    }
    return {};
}

Bytes CFixtureService::Signatures(const Bytes& request)
{
    BodyBuilder body;
    body.U8(3).U8(0).U32(0);
    // Bytes 1 and 2 hold the entry count, high byte first, and entries of 8 bytes start at offset
    // 3. The loop also checks the real size, so a count larger than the data stops at the last
    // entry whose first four bytes are present.
    size_t nCount = request.size() >= 3 ? (size_t(request[1]) << 8 | request[2]) : 0;
    for (size_t i = 0; i < nCount && 3 + i * 8 + 4 <= request.size(); ++i) {
        const uint8_t* p = request.data() + 3 + i * 8;
        uint32_t nUin = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        for (const FixtureFriend& f : m_account.m_vecFriends)
            if (f.m_nUin == nUin)
                body.U32(nUin).U32(0).Counted(f.m_strSignature);
    }
    return body;
}

Bytes CFixtureService::Memos()
{
    BodyBuilder body;
    body.U8(0).U8(1);
    int nCount = 0;
    for (const FixtureFriend& f : m_account.m_vecFriends) {
        // Friends without a remark are left out and the reply stops growing at 50 entries.
        if (f.m_strRemark.empty() || nCount == 50)
            continue;
        body.U32(f.m_nUin).U8(0).Counted(f.m_strRemark).Fill(12);
        ++nCount;
    }
    return body;
}

void CFixtureService::Serve(CPeerLink& link, const PeerRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Silence is tested before the drop table, so a silenced request does not use up a drop.
        // After DropFirst(command, 1) the first request lowers the count to 0 and the second is
        // answered.
        if (m_setSilent.count(request.m_nCommand))
            return;
        auto it = m_mapDrop.find(request.m_nCommand);
        if (it != m_mapDrop.end() && it->second > 0) {
            --it->second;
            return;
        }
    }
    const Bytes& b = request.m_body;
    // Reads four bytes, high byte first. A body that is too short yields 0, which the paging
    // replies treat as the first page.
    auto u32At = [&](size_t n) {
        return b.size() >= n + 4 ? uint32_t(b[n]) << 24 | uint32_t(b[n + 1]) << 16 | uint32_t(b[n + 2]) << 8 | b[n + 3]
                                 : 0u;
    };
    uint16_t nSeq = request.m_nSequence;
    switch (request.m_nCommand) {
    case CMD_PRELOGIN: link.Send(PreloginReply()); break;
    case CMD_LOGIN: {
        uint8_t abDigest[16];
        Md5Digest(abDigest, reinterpret_cast<const uint8_t*>(m_account.m_strPassword.data()),
                  m_account.m_strPassword.size());
        // The digest is expected at bytes 24 to 39, hence the minimum of 40. The outcome is stored
        // before the reply goes out, so a test that reacts to the login result already sees it.
        bool bMatch = b.size() >= 40 && std::memcmp(b.data() + 24, abDigest, 16) == 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bDigestMatched = bMatch;
        }
        if (bMatch)
            link.Send(LoginOkReply(nSeq));
        else
            link.Send(ServiceFrame(CMD_LOGIN, nSeq, 1, BodyBuilder().Text(u"密码错误")));
        break;
    }
    case CMD_GET_FRIEND_LIST: link.Send(ServiceFrame(CMD_GET_FRIEND_LIST, nSeq, 0, FriendListPage(u32At(0)))); break;
    case CMD_GET_TEAM_LIST: {
        BodyBuilder body;
        body.U8(1).U8(0).U32(0);
        // FixedText returns the same builder, so each team adds 33 bytes: its number and 16 units
        // of name.
        for (const auto& team : m_account.m_vecTeams)
            FixedText(body.U8(team.first), team.second, 16);
        link.Send(ServiceFrame(CMD_GET_TEAM_LIST, nSeq, 0, body));
        break;
    }
    case CMD_GET_FRIEND_INFO: {
        uint16_t nIndex = b.size() >= 2 ? uint16_t(b[0] << 8 | b[1]) : 0;
        link.Send(ServiceFrame(CMD_GET_FRIEND_INFO, nSeq, 0, FriendInfoPage(nIndex)));
        break;
    }
    case CMD_GET_STATUS_LIST: link.Send(ServiceFrame(CMD_GET_STATUS_LIST, nSeq, 0, StatusPage(u32At(1)))); break;
    case CMD_GROUP:
        if (!b.empty() && b[0] == CMD_GROUP_SUB_INFO)
            link.Send(ServiceFrame(CMD_GROUP, nSeq, 0, GroupInfo(u32At(1))));
        break;
    case CMD_GET_SIGNATURES: link.Send(ServiceFrame(CMD_GET_SIGNATURES, nSeq, 0, Signatures(b))); break;
    case CMD_FRIEND_MEMO:
        if (!b.empty() && b[0] == 0)
            link.Send(ServiceFrame(CMD_FRIEND_MEMO, nSeq, 0, Memos()));
        break;
    case CMD_GET_USER_INFO: {
        uint32_t nUin = u32At(2);
        std::u16string strNick = u"用户" + std::u16string(1, char16_t(u'0' + nUin % 10));
        BodyBuilder body;
        body.U16(2).U32(nUin).U16(3).U16(0).U16(0).Counted(strNick);
        link.Send(ServiceFrame(CMD_GET_USER_INFO, nSeq, 0, body));
        break;
    }
    default: break;
    }
}

// The same arguments give the same account. MakeAccount(700200, 6, 2, 1, 3) yields friends 700201
// to 700206 alternating between teams 0 and 1, remarks on friends 0 and 3, and group 5000 with
// members 800200 to 800202.
FixtureAccount MakeAccount(uint32_t nUin, size_t nFriends, size_t nTeams, size_t nGroups, size_t nMembers)
{
    FixtureAccount account;
    account.m_nUin = nUin;
    account.m_strPassword = "secret-" + std::to_string(nUin);
    for (size_t t = 0; t < nTeams; ++t)
        account.m_vecTeams.push_back({uint8_t(t), u"组" + std::u16string(1, char16_t(u'A' + t))});
    for (size_t i = 0; i < nFriends; ++i) {
        FixtureFriend f;
        f.m_nUin = nUin + 1 + uint32_t(i);
        // Without teams everyone goes to team 0, which also avoids a division by zero.
        f.m_nTeam = uint8_t(nTeams ? i % nTeams : 0);
        f.m_nFace = uint16_t(i % 100);
        std::u16string strNumber;
        for (char ch : std::to_string(i))
            strNumber += char16_t(ch);
        f.m_strNick = u"友" + strNumber;
        f.m_strSignature = u"sig " + strNumber;
        if (i % 3 == 0)
            f.m_strRemark = u"备注" + strNumber;
        account.m_vecFriends.push_back(f);
    }
    for (size_t g = 0; g < nGroups; ++g) {
        FixtureGroup group;
        group.m_nId = 5000 + uint32_t(g);
        group.m_nNumber = 800000 + uint32_t(g);
        group.m_strName = u"群" + std::u16string(1, char16_t(u'a' + g % 26));
        group.m_strMemo = u"memo";
        for (size_t m = 0; m < nMembers; ++m)
            group.m_vecMembers.push_back(nUin + 100000 + uint32_t(m));
        account.m_vecGroups.push_back(group);
    }
    return account;
}

void SetServerSetting(const WCHAR* pszName, const std::string& strValue)
{
    HKEY hKey = nullptr;
    DWORD nDisposition = 0;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, SERVER_SETTINGS_KEY, 0, nullptr, 0, 0, nullptr, &hKey, &nDisposition);
    // Widens byte by byte, which is right for ASCII values only. The size passed below includes
    // the terminator.
    std::u16string strWide(strValue.begin(), strValue.end());
    RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strWide.c_str()),
                   DWORD((strWide.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(hKey);
}

// The last port fills the remaining settings: one port serves all six, while two give the first to
// Server1 and the second to the other five. The list must not be empty.
void PointServersAt(const std::vector<uint16_t>& vecPorts)
{
    static const WCHAR* const kNames[] = {u"Server1", u"Server2", u"Server3", u"Server4", u"Server5", u"Server6"};
    for (size_t i = 0; i < 6; ++i)
        SetServerSetting(kNames[i], "127.0.0.1:" + std::to_string(vecPorts[std::min(i, vecPorts.size() - 1)]));
}

void ClearDataFolder()
{
    const char* pszRoot = std::getenv("JXKIVO_DEVICE");
    if (!pszRoot)
        return;
    // The error-code form keeps remove_all from throwing.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(pszRoot) / "Disk" / "JxKivo", ec);
}

std::string ReadFileBytes(const WCHAR* pszPath)
{
    return ReadDeviceFile(pszPath);
}

} // namespace sctest
