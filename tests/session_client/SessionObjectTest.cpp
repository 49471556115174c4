// The session object without a connection: defaults, Reset, member pages, settings and Mask files,
// endpoint settings.
#include <gtest/gtest.h>

#include "../session_files/DeviceFiles.h"
#include "ClientSession.h"
#include "ListFiles.h"
#include "ServerSettings.h"

namespace {

// Drives a session object offline by filling its public members directly, calling one operation
// and checking the members or the files it wrote. AddGroup supplies the group entries for this and
// leaves their other fields zero. The settings and Mask tests write through the session but read
// back through the list file classes, so they check the stored contents and not the session's own
// copy. The endpoint tests cover parsing on its own, then the built-in servers with registry
// values laid over them, and finally host name lookup.
void AddGroup(CClientSession& session, DWORD nId, DWORD nNumber)
{
    GroupRecord group{};
    group.m_nGroupId = nId;
    group.m_nGroupNumber = nNumber;
    session.m_vecGroups.push_back(group);
}

TEST(ClientSessionTest, NewSessionHasTheDocumentedDefaults)
{
    CClientSession session;
    EXPECT_EQ(session.m_bRememberPassword, 1u);
    EXPECT_EQ(session.m_bSoundPrompt, 1u);
    EXPECT_EQ(session.m_nAccessPointIndex, 1u);
    // The idle socket value is INVALID_SOCKET, not 0, since 0 is not Winsock's mark for "no
    // socket".
    EXPECT_EQ(session.m_hSocket.load(), INVALID_SOCKET);
    EXPECT_EQ(session.m_pProtocol, nullptr);
    EXPECT_EQ(session.m_bLoggedIn.load(), 0);
    EXPECT_EQ(session.m_bOnline.load(), 0u);
    // Group messages are off by default, so the tests that need them stored as on have to set this
    // member themselves.
    EXPECT_EQ(session.m_bReceiveGroupMessages, 0u);
    EXPECT_EQ(session.m_bRefreshAllOnLogin, 0u);
    EXPECT_EQ(session.m_bUseGateway, 0u);
    EXPECT_EQ(session.m_dwWorkerThreadId.load(), 0u);
    EXPECT_EQ(session.m_dwReceiveThreadId.load(), 0u);
    EXPECT_TRUE(session.m_vecServers.empty());
}

TEST(ClientSessionTest, ResetKeepsAccountAndSettingsAndClearsEveryListAndCache)
{
    CClientSession session;
    session.SetAccount(123456, "pw");
    // This and the access point differ from the defaults of 1, so a Reset that restored defaults
    // would be noticed.
    session.m_bSoundPrompt = 0;
    session.m_nAccessPointIndex = 4;
    ASSERT_NE(session.CreateProtocolContext(), nullptr);
    session.m_vecFriends.push_back(FriendRecord{});
    session.m_vecTeams.push_back(TeamRecord{});
    AddGroup(session, 1, 2);
    // The message texts and the page member are allocated with new and never freed by the test:
    // once in the lists they belong to the session.
    session.m_vecBuddyMessages.push_back(BuddyMessageRecord{1, 2, new WCHAR[2]{u'x', 0}, 18, 1, 0, {}});
    GroupMessageRecord groupMessage{};
    groupMessage.m_pText = new WCHAR[2]{u'y', 0};
    session.m_vecGroupMessages.push_back(groupMessage);
    MemberPageRecord page{};
    // The count has to match the number of filled member slots, here one.
    page.m_nCount = 1;
    page.m_apMembers[0] = new MemberInfoEntry{};
    session.m_vecMemberPages.push_back(page);
    // The values are all non-zero, so the tried mark starts set and the later check for 0 shows
    // that Reset cleared it.
    session.m_vecServers.push_back(ServerEntry{1, 2, 1});
    KeyTextEntry entry;
    entry.m_nId = 7;
    // The same id can go into all three files, because uniqueness holds within one list only.
    session.m_fileGroupId.AddUniqueById(entry);
    session.m_fileFriendMemo.AddUniqueById(entry);
    session.m_fileGroupMemo.AddUniqueById(entry);
    // The flags and positions get non-zero values so that their return to 0 can be told from never
    // having been touched.
    session.m_bLoggedIn = 1;
    session.m_bFriendListLoaded = 1;
    session.m_nListPos = 9;
    session.m_nStatusPos = 9;

    session.Reset();

    EXPECT_EQ(session.m_nUin, 123456u);
    EXPECT_EQ(session.m_strPassword, "pw");
    EXPECT_EQ(session.m_bSoundPrompt, 0u);
    EXPECT_EQ(session.m_nAccessPointIndex, 4u);
    // Reset drops the protocol context, so a new one has to be created before the next login.
    EXPECT_EQ(session.m_pProtocol, nullptr);
    EXPECT_TRUE(session.m_vecFriends.empty());
    EXPECT_TRUE(session.m_vecTeams.empty());
    EXPECT_TRUE(session.m_vecGroups.empty());
    EXPECT_TRUE(session.m_vecBuddyMessages.empty());
    EXPECT_TRUE(session.m_vecGroupMessages.empty());
    EXPECT_TRUE(session.m_vecMemberPages.empty());
    // The server list is kept while only its tried marks are cleared, so a new login can go
    // through the same servers again.
    EXPECT_EQ(session.m_vecServers.size(), 1u);
    EXPECT_EQ(session.m_vecServers[0].m_bTried, 0u);
    // The interrupted load's group ids and remarks do not leak into the next account's files.
    EXPECT_EQ(session.m_fileGroupId.GetCount(), 0);
    EXPECT_EQ(session.m_fileFriendMemo.GetCount(), 0);
    EXPECT_EQ(session.m_fileGroupMemo.GetCount(), 0);
    EXPECT_EQ(session.m_bLoggedIn.load(), 0);
    EXPECT_EQ(session.m_bFriendListLoaded.load(), 0u);
    EXPECT_EQ(session.m_nListPos.load(), 0u);
    EXPECT_EQ(session.m_nStatusPos.load(), 0u);
}

TEST(ClientSessionTest, FreeMemberPagesOnAnEmptyListDoesNothing)
{
    CClientSession session;
    session.FreeMemberPages();
    EXPECT_TRUE(session.m_vecMemberPages.empty());
}

TEST(ClientSessionTest, SaveSettingsUpdatesTheOwnEntriesOnly)
{
    // An entry for another account is stored first, to show that saving merges into the existing
    // file instead of writing it anew.
    CSettingListFile fileSetting;
    SettingEntry other{};
    other.m_nUin = 11111;
    other.m_bSoundPrompt = 1;
    fileSetting.AddUnique(other);
    fileSetting.Save(u"\\Disk\\JxKivo\\Setting");

    CClientSession session;
    session.SetAccount(22222, "");
    session.m_bSoundPrompt = 0;
    session.m_bReceiveGroupMessages = 1;
    session.m_nAccessPointIndex = 3;
    session.m_nLoginStatus = 3;
    session.SaveSettings();
    // The second save changes only the login status. It must update the account's entries in
    // place: Setting still ends up with 2 entries, and Status with one whose text is "1", not "3".
    session.m_nLoginStatus = 1;
    session.SaveSettings();

    // Load replaces what the object held: it already had one entry, and appending the two from the
    // file would give 3.
    ASSERT_EQ(fileSetting.Load(u"\\Disk\\JxKivo\\Setting"), 1);
    ASSERT_EQ(fileSetting.GetCount(), 2);
    EXPECT_EQ(fileSetting.GetEntry(0)->m_nUin, 11111u);
    const SettingEntry* pOwn = fileSetting.GetEntry(1);
    EXPECT_EQ(pOwn->m_nUin, 22222u);
    EXPECT_EQ(pOwn->m_bRememberPassword, 1u);
    EXPECT_EQ(pOwn->m_bSoundPrompt, 0u);
    EXPECT_EQ(pOwn->m_bReceiveGroupMessages, 1u);
    EXPECT_EQ(pOwn->m_nAccessPointIndex, 3u);
    CKeyTextListFile fileStatus;
    ASSERT_EQ(fileStatus.Load(u"\\Disk\\JxKivo\\Status"), 1);
    ASSERT_EQ(fileStatus.GetCount(), 1);
    EXPECT_TRUE(fileStatus.GetEntry(0)->m_strText.EqualsText(u"1"));
}

TEST(ClientSessionTest, GroupMaskFileKeepsChoicesAndAddsNewGroupsWithTheDefault)
{
    CClientSession session;
    session.SetAccount(33333, "");
    AddGroup(session, 10, 100);
    AddGroup(session, 20, 200);
    session.m_bReceiveGroupMessages = 1;
    // The next checks rely on the default being 1 at this point, set just above.
    session.SaveGroupMaskFile(); // no file: every group with the default
    CKeyTextListFile fileMask;
    ASSERT_EQ(fileMask.Load(session.UserFilePath(u"Mask").GetBuffer()), 1);
    ASSERT_EQ(fileMask.GetCount(), 2);
    EXPECT_TRUE(fileMask.GetEntry(1)->m_strText.EqualsText(u"1"));

    // Stands for a user's choice: group 10 is silenced in the file while the default remains 1.
    // After group 30 joins and the file is saved again, 10 must still read 0, 20 must keep its 1,
    // and 30 must take the default 1.
    fileMask.SetTextById(10, u"0");
    fileMask.Save(session.UserFilePath(u"Mask").GetBuffer());
    AddGroup(session, 30, 300);
    session.SaveGroupMaskFile();
    ASSERT_EQ(fileMask.Load(session.UserFilePath(u"Mask").GetBuffer()), 1);
    ASSERT_EQ(fileMask.GetCount(), 3);
    // Entries are looked up by group id, so the check does not depend on where a new group is
    // placed in the file.
    EXPECT_TRUE(fileMask.GetEntry(fileMask.FindById(10))->m_strText.EqualsText(u"0"));
    EXPECT_TRUE(fileMask.GetEntry(fileMask.FindById(20))->m_strText.EqualsText(u"1"));
    EXPECT_TRUE(fileMask.GetEntry(fileMask.FindById(30))->m_strText.EqualsText(u"1"));

    session.m_bReceiveGroupMessages = 0; // switching the default off silences every group
    session.SaveGroupMaskFile();
    ASSERT_EQ(fileMask.Load(session.UserFilePath(u"Mask").GetBuffer()), 1);
    // Groups 20 and 30 go from 1 to 0 here, so stored choices survive a save only while the
    // default is on.
    for (int i = 0; i < fileMask.GetCount(); ++i)
        EXPECT_TRUE(fileMask.GetEntry(i)->m_strText.EqualsText(u"0"));
}

TEST(ServerSettingsTest, EndpointTextsParseOrAreRefused)
{
    // The table covers a missing port, which takes the 14000 passed in, and the limits of a given
    // one: 0 is refused, and so is 65536, one above the largest 16-bit port. A colon needs text on
    // both sides, and "12a" fails because the whole port has to be digits.
    struct Case
    {
        const char* pszText;
        bool bOk;
        const char* pszHost;
        DWORD nPort;
    } cases[] = {
        {"1.2.3.4", true, "1.2.3.4", 14000},
        {"127.0.0.1:5555", true, "127.0.0.1", 5555},
        {"kivo.example:80", true, "kivo.example", 80},
        {"", false, "", 0},
        {":80", false, "", 0},
        {"1.2.3.4:", false, "", 0},
        {"1.2.3.4:0", false, "", 0},
        {"1.2.3.4:65536", false, "", 0},
        {"1.2.3.4:12a", false, "", 0},
        {"bad host", false, "", 0},
        {"a/b", false, "", 0},
    };
    for (const Case& c : cases) {
        EndpointSetting setting{};
        EXPECT_EQ(ParseEndpointText(c.pszText, 14000, &setting), c.bOk) << c.pszText;
        // Host and port are compared only after success; a refused text makes no promise about the
        // setting's contents.
        if (c.bOk) {
            EXPECT_EQ(setting.m_strHost, c.pszHost);
            EXPECT_EQ(setting.m_nPort, c.nPort);
        }
    }
}

TEST(ServerSettingsTest, BuiltInEndpointsKeepTheirPortsUnlessASettingNamesOne)
{
    ServerSettings defaults = DefaultServerSettings();
    // One port for each built-in server in index order. The loop runs to BUILTIN_SERVER_COUNT, so
    // the array must grow along with that constant.
    const DWORD kPorts[] = {13001, 14000, 14000, 14000, 13001, 14000};
    for (size_t i = 0; i < BUILTIN_SERVER_COUNT; ++i)
        EXPECT_EQ(defaults.m_aServers[i].m_nPort, kPorts[i]);
    EXPECT_EQ(defaults.m_gateway.m_nPort, 80u);

    HKEY hKey = nullptr;
    DWORD nDisposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, SERVER_SETTINGS_KEY, 0, nullptr, 0, 0, nullptr, &hKey, &nDisposition),
              ERROR_SUCCESS);
    const WCHAR kServer2[] = u"10.1.2.3";
    const WCHAR kGateway[] = u"127.0.0.1:8080";
    const WCHAR kBad[] = u"no such:port";
    // Value names count from 1 and the array from 0, so "Server2" lands in m_aServers[1]. The size
    // is in bytes and includes the terminator, as REG_SZ expects: 9 units make 18.
    RegSetValueExW(hKey, u"Server2", 0, REG_SZ, reinterpret_cast<const BYTE*>(kServer2), sizeof(kServer2));
    RegSetValueExW(hKey, u"Gateway", 0, REG_SZ, reinterpret_cast<const BYTE*>(kGateway), sizeof(kGateway));
    RegSetValueExW(hKey, u"Server3", 0, REG_SZ, reinterpret_cast<const BYTE*>(kBad), sizeof(kBad));
    RegCloseKey(hKey);
    ServerSettings loaded = LoadServerSettings();
    EXPECT_EQ(loaded.m_aServers[1].m_strHost, "10.1.2.3");
    // The text named no port, so the built-in 14000 of this server stays.
    EXPECT_EQ(loaded.m_aServers[1].m_nPort, 14000u);
    // The value for "Server3" cannot be parsed, so the built-in host is kept and the other
    // settings still load.
    EXPECT_EQ(loaded.m_aServers[2].m_strHost, defaults.m_aServers[2].m_strHost);
    EXPECT_EQ(loaded.m_gateway.m_strHost, "127.0.0.1");
    EXPECT_EQ(loaded.m_gateway.m_nPort, 8080u);
    // Removes the values so that later tests see the built-in endpoints. The checks above are
    // EXPECTs, which do not leave the function, so a mismatch there still reaches this line.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, SERVER_SETTINGS_KEY);
}

TEST(ServerSettingsTest, ResolveHostTakesDottedTextAndFailsToAllOnes)
{
    CClientSession session; // starts Windows Sockets
    // Addresses come back in network byte order, hence htonl around the expected values.
    EXPECT_EQ(CClientSession::ResolveHost("1.2.3.4"), htonl(0x01020304));
    EXPECT_EQ(CClientSession::ResolveHost("localhost"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(CClientSession::ResolveHost("no-such-host.invalid"), INADDR_NONE);
    EXPECT_EQ(CClientSession::ResolveHost(""), INADDR_NONE);
}

} // namespace
