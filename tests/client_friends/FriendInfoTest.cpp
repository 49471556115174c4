// The friend information window, the remark dialog and the profile in the real program's windows on
// the headless screen, logged in to the Kivo service stand-in over loopback: the remark sent only when
// it changed (row, header and remark cache following), deleting after the question with the chat
// record kept until the service confirms, adding a stranger, every field of the profile, and the
// personal page handed to the browser as its one argument.
#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fileapi.h>

#include "ChatRecord.h"
#include "ClientSession.h"
#include "JxSettings.h"
#include "ListFiles.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "common/ClientMessages.h"
#include "dialogs/WaitDialog.h"
#include "friends/FriendInfoWnd.h"
#include "friends/FriendProfileWnd.h"
#include "friends/PageAddress.h"
#include "jxplat/clock.h"
#include "jxplat/input.h"
#include "jxplat/process.h"
#include "jxtest/harness.h"
#include "window/JxManagerWnd.h"
#include "ScreenHost.h"

namespace {

using namespace screentest;
using jxtest::CHarness;
using jxtest::CTextLog;

const char kFixture[] = R"(user 50001
password p50001
nick 主人
face 5
category 0 好友
friend 50002 0
friend 50003 0
remark 50002 老友
user 50002
password p50002
nick 乙
face 3
signature 周末去爬山
gender 2
age 28
realname 张小乙
city 杭州
address 西湖区文三路一百号
description 喜欢爬山、摄影和做饭。周末常去西湖边走走，欢迎一起！
user 50003
password p50003
nick 丙
gender 0
user 50009
password p50009
nick 陌生客
)";

constexpr DWORD OWN = 50001;
constexpr DWORD FRIEND = 50002;
constexpr DWORD OTHER_FRIEND = 50003;
constexpr DWORD STRANGER = 50009;

class FriendInfoTest : public screentest::ScreenTest
{
protected:
    FriendInfoTest() : ScreenTest(kFixture, OWN, "p50001") {}

    void SetUp() override
    {
        ScreenTest::SetUp();
        jxplat::TakeProcessStarts();
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        RegDeleteKey(HKEY_LOCAL_MACHINE, PAGE_SETTINGS_KEY);
    }

    void TapRow(int nRow) { Tap(200, Top() + 84 + nRow * 80 + 40); }
    bool WaitForClass(const char16_t* pszClass, bool bOpen)
    {
        bool bSeen =
            CHarness::WaitUntil([&] { return (FindWindowW(pszClass, nullptr) != nullptr) == bOpen; });
        Settle();
        return bSeen;
    }

    ContactEntry Entry(DWORD nUin, const char16_t* pszNick, const char16_t* pszRemark)
    {
        ContactEntry entry;
        entry.m_nUin = nUin;
        entry.m_strNickname = pszNick;
        entry.m_strRemark = pszRemark;
        entry.m_nFace = 3;
        entry.m_strSignature = u"周末去爬山";
        return entry;
    }
    bool IsSessionFriend(DWORD nUin)
    {
        CSessionListLock lock(*m_pSession);
        for (const FriendRecord& rec : m_pSession->m_vecFriends)
            if (rec.m_nUin == nUin)
                return true;
        return false;
    }
    bool RecordExists(DWORD nPeer)
    {
        return GetFileAttributesW(ChatRecordPath(OWN, nPeer).GetBuffer()) != INVALID_FILE_ATTRIBUTES;
    }
    void WriteRecord(DWORD nPeer)
    {
        SYSTEMTIME st{};
        st.wYear = 2026;
        st.wMonth = 12;
        st.wDay = 19;
        CWideString strEntry = BuildChatRecordEntry(CHAT_RECORD_FROM_PEER, u"你好", st);
        ASSERT_EQ(1, AppendChatRecord(OWN, nPeer, strEntry.GetBuffer()));
    }
    std::vector<std::pair<DWORD, LPARAM>> Deleted()
    {
        std::vector<std::pair<DWORD, LPARAM>> vec;
        OnWindow([&] { vec = m_pHost.load()->m_vecDeleted; });
        return vec;
    }
};

TEST_F(FriendInfoTest, InformationShowsTheContactItsRowsAndTheButtonForItsKind)
{
    ContactEntry entry = Entry(FRIEND, u"乙", u"老友");
    {
        CTextLog log;
        Open(new CFriendInfoWnd(m_pSession.get(), &entry));
        for (const char16_t* psz : {u"老友", u"(50002)", u"周末去爬山", u"修改备注", u"好友资料", u"聊天记录",
                                    u"返回", u"删除好友"})
            EXPECT_TRUE(log.Drew(psz));
        EXPECT_FALSE(log.Drew(u"添加好友"));
        EXPECT_NE(nullptr, m_pSession->m_hFriendInfoWnd.load());
        EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "friend_info"));
        TapLeft();
        EXPECT_EQ(2, Result());
        EXPECT_EQ(nullptr, m_pSession->m_hFriendInfoWnd.load());
    }
    ContactEntry stranger = Entry(STRANGER, u"陌生客", u"");
    stranger.m_bStranger = 1;
    CTextLog log;
    Open(new CFriendInfoWnd(m_pSession.get(), &stranger));
    EXPECT_TRUE(log.Drew(u"陌生客"));
    EXPECT_TRUE(log.Drew(u"添加好友"));
    EXPECT_FALSE(log.Drew(u"删除好友"));
    TapLeft();
    EXPECT_EQ(2, Result());
}

// Each case: what is typed over the remark, whether a request goes out, and what the header shows.
TEST_F(FriendInfoTest, ARemarkIsSentOnlyWhenItChangedAndTheRowHeaderAndCacheFollow)
{
    struct Case
    {
        const char* pszName;
        int nBackspaces;
        const char16_t* pszTyped;
        const char* pszSent; // the request the service logs; nullptr: none
        const char16_t* pszRemarkAfter;
        const char16_t* pszCaptionAfter;
    } cases[] = {
        {"unchanged", 0, u"", nullptr, u"老友", u"老友"},
        {"retyped the same", 1, u"友", nullptr, u"老友", u"老友"},
        {"changed", 2, u"阿乙", "set account 50002 \"阿乙\"", u"阿乙", u"阿乙"},
        {"emptied: the nickname shows", 2, u"", "set account 50002 \"\"", u"", u"乙"},
    };
    CWideString strMemoPath = m_pSession->UserFilePath(u"FriendMemo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ContactEntry entry = Entry(FRIEND, u"乙", u"老友");
        auto* pWnd = Open(new CFriendInfoWnd(m_pSession.get(), &entry));
        size_t nBefore = m_service.CountRequests(kivo::KIVO_CMD_FRIEND_MEMO);
        TapRow(0);
        ASSERT_TRUE(WaitForClass(u"JxKivoRemark", true));
        if (c.nBackspaces == 2 && c.pszTyped[0] == u'阿')
            EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "remark_dialog"));
        for (int i = 0; i < c.nBackspaces; ++i)
            m_harness.Key(VK_BACK);
        if (c.pszTyped[0])
            m_harness.Text(c.pszTyped);
        CTextLog log;
        TapRight(); // 保存
        ASSERT_TRUE(WaitForClass(u"JxKivoRemark", false));
        bool bSent = c.pszSent != nullptr;
        if (bSent) {
            ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_FRIEND_MEMO, nBefore + 1));
            EXPECT_EQ(c.pszSent, LastSummary(kivo::KIVO_CMD_FRIEND_MEMO));
        }
        Settle();
        EXPECT_EQ(nBefore + (bSent ? 1 : 0), m_service.CountRequests(kivo::KIVO_CMD_FRIEND_MEMO));
        EXPECT_TRUE(entry.m_strRemark.EqualsText(c.pszRemarkAfter));
        std::u16string strCaption, strRow;
        OnWindow([&] {
            strCaption = pWnd->GetHeader().GetText()->GetBuffer();
            strRow = pWnd->GetRemarkRow().GetSubText()->GetBuffer();
        });
        EXPECT_EQ(std::u16string(c.pszCaptionAfter), strCaption);
        EXPECT_EQ(std::u16string(c.pszRemarkAfter), strRow);
        if (bSent)
            EXPECT_TRUE(log.Drew(c.pszCaptionAfter));
        // The remark cache holds the friend (the service's list put it there) and takes the new text.
        CKeyTextListFile memo;
        ASSERT_EQ(1, memo.Load(strMemoPath.GetBuffer()));
        const KeyTextEntry* pMemo = memo.GetEntry(memo.FindById(FRIEND));
        ASSERT_NE(nullptr, pMemo);
        EXPECT_TRUE(pMemo->m_strText.EqualsText(bSent ? c.pszRemarkAfter : u"老友"));
        TapLeft();
        EXPECT_EQ(2, Result());
        // Back to the service's remark for the next case.
        memo.SetTextById(FRIEND, u"老友");
        memo.Save(strMemoPath.GetBuffer());
    }
}

// A session without a connection cannot send the remark: the user is told, and nothing changes.
TEST_F(FriendInfoTest, ARemarkThatCannotBeSentKeepsTheOldOne)
{
    CClientSession offline;
    offline.SetAccount(OWN, "p50001");
    ContactEntry entry = Entry(FRIEND, u"乙", u"老友");
    auto* pWnd = Open(new CFriendInfoWnd(&offline, &entry));
    TapRow(0);
    ASSERT_TRUE(WaitForClass(u"JxKivoRemark", true));
    m_harness.Text(u"甲");
    CTextLog log;
    TapRight();
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"发送修改备注请求失败!"); }));
    DismissBox();
    EXPECT_TRUE(entry.m_strRemark.EqualsText(u"老友"));
    std::u16string strRow;
    OnWindow([&] { strRow = pWnd->GetRemarkRow().GetSubText()->GetBuffer(); });
    EXPECT_EQ(u"老友", strRow);
    CKeyTextListFile memo;
    ASSERT_EQ(1, memo.Load(m_pSession->UserFilePath(u"FriendMemo").GetBuffer()));
    EXPECT_TRUE(memo.GetEntry(memo.FindById(FRIEND))->m_strText.EqualsText(u"老友"));
    TapLeft();
    EXPECT_EQ(2, Result());
    EXPECT_EQ(nullptr, offline.m_hFriendInfoWnd.load());
}

TEST_F(FriendInfoTest, DeletingAsksFirstAndTheRecordGoesOnlyWhenTheServiceConfirms)
{
    WriteRecord(FRIEND);
    WriteRecord(OTHER_FRIEND);
    ContactEntry entry = Entry(FRIEND, u"乙", u"老友");

    // Cancelled: nothing is sent and nothing goes.
    CTextLog log;
    Open(new CFriendInfoWnd(m_pSession.get(), &entry));
    TapMiddle();
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"确定删除好友?"); }));
    TapBox(BOX_CANCEL_X);
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(0u, m_service.CountRequests(kivo::KIVO_CMD_DELETE_FRIEND));
    TapLeft();
    EXPECT_EQ(2, Result());
    EXPECT_TRUE(RecordExists(FRIEND));
    EXPECT_TRUE(IsSessionFriend(FRIEND));

    // Confirmed: the window ends with 1 at once; the record, the friend and the cache entry go with the
    // service's confirmation.
    Open(new CFriendInfoWnd(m_pSession.get(), &entry));
    TapMiddle();
    TapBox(BOX_OK_X);
    EXPECT_EQ(1, Result());
    ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_DELETE_FRIEND, 1));
    EXPECT_EQ("account 50002", LastSummary(kivo::KIVO_CMD_DELETE_FRIEND));
    // The main window is told last, after the record and the friend went.
    EXPECT_TRUE(CHarness::WaitUntil([&] { return !Deleted().empty(); }));
    EXPECT_FALSE(RecordExists(FRIEND));
    EXPECT_FALSE(IsSessionFriend(FRIEND));
    EXPECT_EQ((std::vector<std::pair<DWORD, LPARAM>>{{FRIEND, 1}}), Deleted());

    // Refused by the service: the record and the friend stay, and nothing says it was deleted.
    m_service.Script(kivo::KIVO_CMD_DELETE_FRIEND, kivo::KivoAction::Status(1));
    ContactEntry other = Entry(OTHER_FRIEND, u"丙", u"");
    Open(new CFriendInfoWnd(m_pSession.get(), &other));
    TapMiddle();
    TapBox(BOX_OK_X);
    EXPECT_EQ(1, Result());
    ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_DELETE_FRIEND, 2));
    EXPECT_TRUE(RecordExists(OTHER_FRIEND));
    EXPECT_TRUE(IsSessionFriend(OTHER_FRIEND));
    EXPECT_EQ(1u, Deleted().size());
}

TEST_F(FriendInfoTest, AStrangerIsAddedAndTheButtonTurnsIntoDelete)
{
    // The wait dialog polls with short sleeps until its window exists.
    jxplat::TickSetSleepAdvances(true);
    ContactEntry stranger = Entry(STRANGER, u"陌生客", u"");
    stranger.m_bStranger = 1;
    Open(new CFriendInfoWnd(m_pSession.get(), &stranger));
    CTextLog log;
    TapMiddle();
    ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_ADD_FRIEND, 1));
    EXPECT_TRUE(CHarness::WaitUntil([&] {
        Settle();
        return log.Drew(u"删除好友");
    }));
    EXPECT_EQ(0u, stranger.m_bStranger);
    EXPECT_TRUE(CHarness::WaitUntil([] {
        return FindWindowW(u"WaitDialog", nullptr) == nullptr ||
               !IsWindowVisible(FindWindowW(u"WaitDialog", nullptr));
    }));
    // The add's time-out is over: six seconds later nothing says it failed.
    log.Clear();
    m_harness.AdvanceClock(TIMER_ADD_FRIEND_MS + 100);
    Settle();
    EXPECT_FALSE(log.Drew(u"添加好友失败!"));
    TapLeft();
    EXPECT_EQ(2, Result());
}

TEST_F(FriendInfoTest, AnAddWithoutAnswerFailsAfterItsTimeOut)
{
    // The wait dialog polls with short sleeps until its window exists.
    jxplat::TickSetSleepAdvances(true);
    m_service.Script(kivo::KIVO_CMD_ADD_FRIEND, kivo::KivoAction::Drop());
    ContactEntry stranger = Entry(STRANGER, u"陌生客", u"");
    stranger.m_bStranger = 1;
    Open(new CFriendInfoWnd(m_pSession.get(), &stranger));
    CTextLog log;
    TapMiddle();
    ASSERT_TRUE(m_service.WaitForRequest(kivo::KIVO_CMD_ADD_FRIEND, 1));
    Settle();
    EXPECT_FALSE(log.Drew(u"添加好友失败!"));
    m_harness.AdvanceClock(TIMER_ADD_FRIEND_MS);
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"添加好友失败!"); }));
    TapBox(BOX_SINGLE_X);
    EXPECT_EQ(1u, stranger.m_bStranger);
    TapLeft();
    EXPECT_EQ(2, Result());
}

// The profile is asked once, and every field lands in its row; the description row grows under the
// personal page's row, and an entry without a nickname takes the profile's.
TEST_F(FriendInfoTest, TheProfileShowsEveryFieldAskedOnceFromTheService)
{
    ContactEntry entry = Entry(FRIEND, u"", u"");
    size_t nAsked = m_service.CountRequests(kivo::KIVO_CMD_GET_USER_INFO);
    CTextLog log;
    auto* pWnd = Open(new CFriendProfileWnd(m_pSession.get(), FRIEND, &entry));
    ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_GET_USER_INFO, nAsked + 1));
    EXPECT_EQ("type 3 account 50002", LastSummary(kivo::KIVO_CMD_GET_USER_INFO));
    EXPECT_NE(nullptr, m_pSession->m_hFriendProfileWnd.load());
    EXPECT_TRUE(CHarness::WaitUntil([&] {
        Settle();
        return log.Drew(u"张小乙");
    }));
    for (const char16_t* psz :
         {u"乙", u"50002", u"性别", u"女", u"年龄", u"28", u"真实姓名", u"城市", u"杭州", u"地址",
          u"西湖区文三路一百号", u"空间", u"点击访问", u"个人说明", u"返回"})
        EXPECT_TRUE(log.Drew(psz));
    EXPECT_TRUE(log.DrewContaining(u"喜欢爬山"));
    EXPECT_TRUE(entry.m_strNickname.EqualsText(u"乙"));
    int nTop = 0, nHeight = 0, nPageBottom = 0;
    OnWindow([&] {
        nTop = pWnd->GetDescriptionTop();
        nHeight = pWnd->GetDescriptionHeight();
        nPageBottom = pWnd->GetPageRowBottom();
    });
    EXPECT_GE(nPageBottom, 84 + 6 * 80);
    EXPECT_EQ(nPageBottom, nTop);
    EXPECT_GT(nHeight, 80);
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "friend_profile"));
    // Dragged up slowly: the end of the description comes into view.
    m_harness.Drag(
        {{240, Top() + 500, 0}, {240, Top() + 450, 200}, {240, Top() + 300, 800}, {240, Top() + 300, 1500}});
    for (int i = 0; i < 20; ++i)
        Settle();
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "friend_profile_end"));
    TapLeft();
    EXPECT_EQ(2, Result());
    EXPECT_EQ(nullptr, m_pSession->m_hFriendProfileWnd.load());

    // Held by the session now: shown at once, not asked again.
    CTextLog again;
    Open(new CFriendProfileWnd(m_pSession.get(), FRIEND, &entry));
    EXPECT_TRUE(again.Drew(u"张小乙"));
    EXPECT_EQ(nAsked + 1, m_service.CountRequests(kivo::KIVO_CMD_GET_USER_INFO));
    TapLeft();
    EXPECT_EQ(2, Result());
}

TEST_F(FriendInfoTest, AGenderOtherThanMaleOrFemaleShowsNoneAndTheOwnProfileShowsTheOwnName)
{
    ContactEntry entry = Entry(OTHER_FRIEND, u"丙", u"");
    size_t nAsked = m_service.CountRequests(kivo::KIVO_CMD_GET_USER_INFO);
    {
        CTextLog log;
        Open(new CFriendProfileWnd(m_pSession.get(), OTHER_FRIEND, &entry));
        ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_GET_USER_INFO, nAsked + 1));
        EXPECT_TRUE(log.Drew(u"性别"));
        EXPECT_FALSE(log.Drew(u"男"));
        EXPECT_FALSE(log.Drew(u"女"));
        TapLeft();
        EXPECT_EQ(2, Result());
    }
    // The own profile has no entry: its name and face come from the own brief information, which the
    // main window asks for after the login. The account being logged in elsewhere closes it.
    PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, OWN, 0);
    ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_GET_USER_INFO, nAsked + 2));
    ASSERT_TRUE(CHarness::WaitUntil([&] {
        CSessionListLock lock(*m_pSession);
        for (const UserInfoRecord& info : m_pSession->m_vecUserInfos)
            if (info.m_nUin == OWN)
                return true;
        return false;
    }));
    CTextLog log;
    Open(new CFriendProfileWnd(m_pSession.get(), OWN, nullptr));
    ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_GET_USER_INFO, nAsked + 3));
    EXPECT_EQ("type 3 account 50001", LastSummary(kivo::KIVO_CMD_GET_USER_INFO));
    EXPECT_TRUE(log.Drew(u"主人"));
    EXPECT_TRUE(log.Drew(u"50001"));
    PostMessageW(m_pSession->m_hFriendProfileWnd.load(), WM_CLIENT_CLOSE_DIALOGS, 0, 0);
    EXPECT_EQ(2, Result());
    EXPECT_EQ(nullptr, m_pSession->m_hFriendProfileWnd.load());
}

// The own profile names the account with what the session knows: nothing yet, then the own brief
// information when it arrives while the profile is open; without it, the profile's own answer.
TEST_F(FriendInfoTest, TheOwnProfileShowsTheNameKnownAndTakesTheBriefInformationWhenItComes)
{
    auto headerText = [this](CFriendProfileWnd* pWnd) {
        std::u16string str;
        OnWindow([&] { str = pWnd->GetHeader().GetText()->GetBuffer(); });
        return str;
    };
    {
        CSessionListLock lock(*m_pSession);
        ASSERT_TRUE(m_pSession->m_vecUserInfos.empty());
        ASSERT_TRUE(m_pSession->m_strNickname.IsEmpty());
    }
    size_t nAsked = m_service.CountRequests(kivo::KIVO_CMD_GET_USER_INFO);
    m_service.Script(kivo::KIVO_CMD_GET_USER_INFO, kivo::KivoAction::Drop());
    auto* pWnd = Open(new CFriendProfileWnd(m_pSession.get(), OWN, nullptr));
    ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_GET_USER_INFO, nAsked + 1)); // the profile, unanswered
    EXPECT_EQ(headerText(pWnd), u"");
    m_service.ClearScripts();
    CTextLog log;
    PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, OWN, 0);
    EXPECT_TRUE(CHarness::WaitUntil([&] {
        Settle();
        return headerText(pWnd) == u"主人";
    }));
    EXPECT_TRUE(log.Drew(u"主人"));
    TapLeft();
    EXPECT_EQ(2, Result());

    // No brief information: the profile's answer names it.
    {
        CSessionListLock lock(*m_pSession);
        m_pSession->m_vecUserInfos.clear();
        m_pSession->m_strNickname = u"";
    }
    pWnd = Open(new CFriendProfileWnd(m_pSession.get(), OWN, nullptr));
    ASSERT_TRUE(WaitRequest(kivo::KIVO_CMD_GET_USER_INFO, nAsked + 3));
    EXPECT_TRUE(CHarness::WaitUntil([&] {
        Settle();
        return headerText(pWnd) == u"主人";
    }));
    TapLeft();
    EXPECT_EQ(2, Result());
}

// Each case: the carrier network or not, the settings, and the one command line the browser gets.
TEST_F(FriendInfoTest, ThePersonalPageStartsTheBrowserWithTheAddressAsItsOneArgument)
{
    struct Case
    {
        const char* pszName;
        DWORD bRadio;
        const char16_t* pszPersonal;
        const char16_t* pszForward;
        std::u16string strCommandLine;
    } cases[] = {
        {"built-in personal page", 0, nullptr, nullptr, u"http://50002.home.kivo.example.com/"},
        {"carrier network: the own number", 1, nullptr, nullptr,
         u"http://wap.carrier.example.net:8080/forward?uin=50001"},
        {"personal page setting", 0, u"https://%d.space.example.org/index", nullptr,
         u"https://50002.space.example.org/index"},
        {"forward setting", 1, nullptr, u"http://gw.example.net:8080/p/%d?from=jx",
         u"http://gw.example.net:8080/p/50001?from=jx"},
        {"a space and a quote: built-in", 0, u"http://%d.x.example.org/ \"&calc", nullptr,
         u"http://50002.home.kivo.example.com/"},
        {"a second conversion: built-in", 0, u"http://%d.x.example.org/%s", nullptr,
         u"http://50002.home.kivo.example.com/"},
        {"number not the first label: built-in", 0, u"http://www.example.org/%d", nullptr,
         u"http://50002.home.kivo.example.com/"},
        {"forward number in the host: built-in", 1, nullptr, u"http://%d.example.net:8080/",
         u"http://wap.carrier.example.net:8080/forward?uin=50001"},
        {"another scheme: built-in", 0, u"file://%d.x/", nullptr, u"http://50002.home.kivo.example.com/"},
    };
    ContactEntry entry = Entry(FRIEND, u"乙", u"");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        RegDeleteKey(HKEY_LOCAL_MACHINE, PAGE_SETTINGS_KEY);
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, PAGE_SETTINGS_KEY, 0, nullptr, 0, 0,
                                                nullptr, &hKey, nullptr));
        for (auto [pszName, pszValue] : {std::pair{u"PersonalPageAddress", c.pszPersonal},
                                         std::pair{u"ForwardPageAddress", c.pszForward}})
            if (pszValue != nullptr)
                RegSetValueEx(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                              static_cast<DWORD>((std::u16string(pszValue).size() + 1) * sizeof(char16_t)));
        RegCloseKey(hKey);
        m_pSession->m_bRadioNetwork = c.bRadio;
        Open(new CFriendProfileWnd(m_pSession.get(), FRIEND, &entry));
        jxplat::TakeProcessStarts();
        Tap(200, Top() + 84 + 5 * 80 + 40);
        std::vector<jxplat::ProcessStartRecord> starts = jxplat::TakeProcessStarts();
        ASSERT_EQ(1u, starts.size());
        EXPECT_EQ(std::u16string(BROWSER_PROGRAM_PATH), starts[0].strApplication);
        EXPECT_EQ(c.strCommandLine, starts[0].strCommandLine);
        EXPECT_TRUE(IsOpen()); // the window stays; a browser that is not there shows nothing
        TapLeft();
        EXPECT_EQ(2, Result());
    }
    m_pSession->m_bRadioNetwork = 0;
}

} // namespace
