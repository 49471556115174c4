// The group information, member list and group profile windows in the real program's windows on the
// headless screen, logged in to the Kivo service stand-in over loopback: the members filling in as
// their batches arrive (another group's batch ignored), the receive switch reaching the service and
// the Mask file only when it changed, and the profile's rows.
#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <fileapi.h>

#include "ClientSession.h"
#include "JxSettings.h"
#include "ListFiles.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "common/ClientText.h"
#include "groups/GroupInfoWnd.h"
#include "groups/GroupMemberWnd.h"
#include "groups/GroupProfileWnd.h"
#include "jxplat/clock.h"
#include "jxtest/harness.h"
#include "window/JxManagerWnd.h"
#include "ScreenHost.h"

namespace {

using jxtest::CHarness;
using jxtest::CTextLog;

constexpr DWORD GROUP_ID = 6001;
constexpr DWORD GROUP_NUMBER = 800001;
constexpr DWORD MEMBER_COUNT = 60; // two batches

// The owner, two named members, fifty-seven shown by number only, and a second group.
std::string Fixture()
{
    std::string str = "user 40001\npassword p40001\nnick 主人\n"
                      "user 40002\npassword p40002\nnick 乙\nface 3\n"
                      "user 40060\npassword p40060\nnick 末位\n"
                      "group 6001 800001 周末羽毛球\nmemo 周六上午九点体育馆见，带好球拍和水。\nmember";
    for (DWORD n = 40001; n < 40001 + MEMBER_COUNT; ++n)
        str += " " + std::to_string(n);
    str += "\ngroup 6002 800002 项目组\nmember 40001 40002\n";
    return str;
}

class GroupWindowsTest : public screentest::ScreenTest
{
protected:
    GroupWindowsTest() : ScreenTest(Fixture(), 40001, "p40001") {}

    void SetUp() override
    {
        // The member request pauses between its batches.
        jxplat::TickSetSleepAdvances(true);
        ScreenTest::SetUp();
        ASSERT_TRUE(CHarness::WaitUntil([this] { return GroupKnown(); }));
        Settle();
        m_entry.m_nKind = CONTACT_KIND_GROUP;
        m_entry.m_nGroupId = GROUP_ID;
        m_entry.m_nGroupNumber = GROUP_NUMBER;
        m_entry.m_strGroupName = u"周末羽毛球";
    }

    bool GroupKnown()
    {
        CSessionListLock lock(*m_pSession);
        for (const GroupRecord& group : m_pSession->m_vecGroups)
            if (group.m_nGroupNumber == GROUP_NUMBER && group.m_nMemberCount == MEMBER_COUNT &&
                group.m_szMemo[0])
                return true;
        return false;
    }

    void TapBack() { Tap(56, Work().bottom - 35); }
    void TapSwitch() { Tap(GetSystemMetrics(SM_CXSCREEN) - 70, Top() + 84 + 2 * 80 + 40); }

    CWideString MaskPath() { return m_pSession->UserFilePath(u"Mask"); }
    void WriteMask(const char16_t* pszText)
    {
        CKeyTextListFile mask;
        KeyTextEntry entry;
        entry.m_nId = GROUP_ID;
        entry.m_strText = pszText;
        mask.AddUniqueById(entry);
        ASSERT_EQ(1, mask.Save(MaskPath().GetBuffer()));
    }
    // The text the Mask file holds for the group; "-" without an entry, "missing" without the file.
    std::u16string MaskText()
    {
        CKeyTextListFile mask;
        if (mask.Load(MaskPath().GetBuffer()) != 1)
            return u"missing";
        const KeyTextEntry* pEntry = mask.GetEntry(mask.FindById(GROUP_ID));
        return pEntry ? std::u16string(pEntry->m_strText.GetBuffer()) : u"-";
    }
    bool ServiceSwitch()
    {
        kivo::KivoUser user;
        EXPECT_TRUE(m_service.GetUser(40001, &user));
        auto it = user.m_mapGroupSwitch.find(GROUP_NUMBER);
        return it != user.m_mapGroupSwitch.end() && it->second;
    }

    ContactEntry m_entry;
};

TEST_F(GroupWindowsTest, InformationShowsTheGroupAndItsRows)
{
    WriteMask(u"1");
    CTextLog log;
    Open(new CGroupInfoWnd(m_pSession.get(), &m_entry));
    for (const char16_t* psz : {u"周末羽毛球", u"800001", u"成员列表", u"群组资料", u"接收群组消息", u"返回"})
        EXPECT_TRUE(log.Drew(psz));
    EXPECT_TRUE(m_harness.ScreenMatches("client_groups", "information"));
    TapBack();
    EXPECT_EQ(2, Result());
}

// Each case: the Mask file's text for the group (nullptr: no file), the session's setting, the taps on
// the switch, then whether one request went out, the file's text after and the entry's flag.
TEST_F(GroupWindowsTest, TheReceiveSwitchSendsOneRequestOnlyWhenItChanged)
{
    struct Case
    {
        const char16_t* pszMask;
        DWORD bSetting;
        int nTaps;
        bool bSent;
        std::u16string strFileAfter;
        DWORD bEntryAfter;
    } cases[] = {
        {u"1", 0, 1, true, u"0", 0},
        {u"1", 0, 2, false, u"1", 1},
        {u"0", 1, 1, true, u"1", 1},
        {u"0", 1, 0, false, u"0", 0},
        // No file: the session's setting decides, and the change is written to a new file.
        {nullptr, 1, 1, true, u"0", 0},
        {nullptr, 0, 1, true, u"1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszMask ? std::string(c.pszMask, c.pszMask + 1) + " taps " + std::to_string(c.nTaps)
                               : "no file, taps " + std::to_string(c.nTaps));
        DeleteFileW(MaskPath().GetBuffer());
        if (c.pszMask)
            WriteMask(c.pszMask);
        m_pSession->m_bReceiveGroupMessages = c.bSetting;
        m_entry.m_bReceiveGroup = 2; // neither: the window leaves its state in it
        size_t nBefore = m_service.CountRequests(kivo::KIVO_CMD_SET_GROUP_MASK);
        auto* pWnd = new CGroupInfoWnd(m_pSession.get(), &m_entry);
        Open(pWnd);
        bool bOpenOn = c.pszMask ? c.pszMask[0] == u'1' : c.bSetting != 0;
        bool bShown = false;
        OnWindow([&] { bShown = pWnd->IsReceiveOn() != 0; });
        EXPECT_EQ(bOpenOn, bShown);
        for (int i = 0; i < c.nTaps; ++i)
            TapSwitch();
        TapBack();
        EXPECT_EQ(2, Result());
        if (c.bSent) {
            EXPECT_TRUE(m_service.WaitForRequest(kivo::KIVO_CMD_SET_GROUP_MASK, nBefore + 1));
            EXPECT_EQ(c.bEntryAfter != 0, ServiceSwitch());
        }
        Settle();
        EXPECT_EQ(nBefore + (c.bSent ? 1 : 0), m_service.CountRequests(kivo::KIVO_CMD_SET_GROUP_MASK));
        EXPECT_EQ(c.pszMask || c.bSent ? c.strFileAfter : u"missing", MaskText());
        EXPECT_EQ(c.bEntryAfter, m_entry.m_bReceiveGroup);
    }
}

TEST_F(GroupWindowsTest, MembersFillInAsTheirBatchesArriveAndAnotherGroupsBatchIsIgnored)
{
    auto* pWnd = new CGroupMemberWnd(m_pSession.get(), m_entry);
    // Opened over a still hand: every member first shows as its number.
    int nRows = 0;
    CTextLog log;
    Open(pWnd);
    OnWindow([&] { nRows = pWnd->GetMembers().GetItemCount(); });
    EXPECT_EQ(static_cast<int>(MEMBER_COUNT), nRows);
    EXPECT_TRUE(m_service.WaitForRequest(kivo::KIVO_CMD_GROUP, 1));
    auto named = [&](int nRow) {
        std::u16string str;
        OnWindow([&] {
            if (MemberEntry* p = pWnd->GetMembers().GetEntry(nRow))
                str = std::u16string(p->m_strName.GetBuffer()) + u"|" + p->m_strNumberText.GetBuffer() +
                      u"|" + char16_t(u'0' + p->m_nFace);
        });
        return str;
    };
    // Both batches (50 and 10) come back; rows take names and faces where the service knows them.
    EXPECT_TRUE(CHarness::WaitUntil([&] {
        Settle();
        return named(static_cast<int>(MEMBER_COUNT) - 1) == u"末位|(40060)|0";
    }));
    EXPECT_EQ(u"主人|(40001)|0", named(0));
    EXPECT_EQ(u"乙|(40002)|3", named(1));
    EXPECT_TRUE(m_harness.ScreenMatches("client_groups", "members"));

    // A batch of the other group reaches this window too; it changes nothing.
    OnWindow([&] { m_pSession->RequestGroupMembers(6002); });
    EXPECT_TRUE(CHarness::WaitUntil([&] {
        Settle();
        CSessionListLock lock(*m_pSession);
        return !m_pSession->m_vecMemberPages.empty() &&
               m_pSession->m_vecMemberPages.back().m_nGroupId == 6002;
    }));
    Settle();
    EXPECT_EQ(u"乙|(40002)|3", named(1));
    EXPECT_EQ(static_cast<int>(MEMBER_COUNT), [&] {
        int n = 0;
        OnWindow([&] { n = pWnd->GetMembers().GetItemCount(); });
        return n;
    }());
    // An index past the pages is dropped.
    PostMessageW(FindWindowW(u"JxKivoGroupMembers", nullptr), WM_SESSION_GROUP_MEMBERS, 9999, 0);
    Settle();
    EXPECT_EQ(u"乙|(40002)|3", named(1));

    TapBack();
    EXPECT_EQ(2, Result());
    // The window is gone: the session no longer posts to it.
    EXPECT_EQ(nullptr, m_pSession->m_hGroupMemberWnd.load());
}

TEST_F(GroupWindowsTest, TheMemberWindowOpenedFromInformationIsForgottenWhenItCloses)
{
    Open(new CGroupInfoWnd(m_pSession.get(), &m_entry));
    Tap(200, Top() + 84 + 40);
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoGroupMembers", nullptr) != nullptr; }));
    EXPECT_NE(nullptr, m_pSession->m_hGroupMemberWnd.load());
    Settle();
    TapBack();
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoGroupMembers", nullptr) == nullptr; }));
    EXPECT_EQ(nullptr, m_pSession->m_hGroupMemberWnd.load());
    // Back on the information window: its profile row opens the profile.
    CTextLog log;
    Tap(200, Top() + 84 + 80 + 40);
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoGroupProfile", nullptr) != nullptr; }));
    Settle();
    EXPECT_TRUE(log.Drew(u"群号"));
    TapBack();
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoGroupProfile", nullptr) == nullptr; }));
    TapBack();
    EXPECT_EQ(2, Result());
}

// The notice from the session's record sizes its row; an empty notice keeps the row at 80.
TEST_F(GroupWindowsTest, TheProfileShowsNumberNameAndNotice)
{
    struct Case
    {
        bool bEmptyNotice;
        const char* pszShot;
    } cases[] = {{false, "profile"}, {true, nullptr}};
    for (const Case& c : cases) {
        if (c.bEmptyNotice) {
            CSessionListLock lock(*m_pSession);
            for (GroupRecord& group : m_pSession->m_vecGroups)
                if (group.m_nGroupNumber == GROUP_NUMBER)
                    group.m_szMemo[0] = 0;
        }
        CTextLog log;
        auto* pWnd = new CGroupProfileWnd(m_pSession.get(), m_entry);
        Open(pWnd);
        int nNotice = 0;
        OnWindow([&] { nNotice = pWnd->GetNoticeHeight(); });
        for (const char16_t* psz : {u"群号", u"800001", u"群名", u"周末羽毛球", u"公告"})
            EXPECT_TRUE(log.Drew(psz));
        if (c.bEmptyNotice) {
            EXPECT_EQ(80, nNotice);
        } else {
            EXPECT_GT(nNotice, 80);
            EXPECT_TRUE(log.DrewContaining(u"周六上午九点"));
            EXPECT_TRUE(m_harness.ScreenMatches("client_groups", c.pszShot));
        }
        TapBack();
        EXPECT_EQ(2, Result());
    }
}

} // namespace
