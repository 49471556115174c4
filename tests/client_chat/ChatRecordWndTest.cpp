// The chat record viewer on the headless screen over record files written by the session's record
// writer: pages aligned to the end of a 45-message record, the copy popup and its clipboard text, and
// clearing with its question, which deletes the file and tells the main window.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ChatRecord.h"
#include "ClientSession.h"
#include "chat/ChatRecordWnd.h"
#include "common/ClientMessages.h"
#include "common/ClientTables.h"
#include "jxplat/input.h"
#include "PopupBox.h"
#include "SetupApp.h"
#include "jxtest/harness.h"
#include "window/JxManagerWnd.h"
#include "JxSettings.h"

namespace {

using jxtest::CHarness;
using jxtest::CTextLog;
using screentest::BOX_BUTTON_Y;
using screentest::BOX_CANCEL_X;
using screentest::BOX_OK_X;

constexpr DWORD OWN_UIN = 10001;
constexpr UINT WM_OPEN_RECORD = WM_APP + 2;

class CSkinsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(CHarness::InstallDeviceTemplate()); }
};
const ::testing::Environment* const g_pSkins = ::testing::AddGlobalTestEnvironment(new CSkinsEnvironment);

// Stands in for the main window: runs the viewer modally on request, runs test code on the window
// thread and counts the record-cleared notices.
class CHostWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"ChatRecordHost"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CLIENT_RECORDS_CLEARED:
            ++m_nCleared;
            return 0;
        case WM_OPEN_RECORD:
            RunViewer();
            return 0;
        default:
            return CJxManagerWnd::OnMessage(msg, wParam, lParam);
        }
    }

    void RunViewer()
    {
        RECT rcWork;
        GetWorkArea(&rcWork);
        auto pViewer = std::make_unique<CChatRecordWnd>(m_pSession, m_entry);
        if (!pViewer->CreatePopup(rcWork.left, rcWork.top, rcWork.right - rcWork.left,
                                  rcWork.bottom - rcWork.top, m_hWnd, 0, 0))
            return;
        m_pViewer = pViewer.get();
        m_nResult = pViewer->DoModal(TRUE);
        m_pViewer = nullptr;
    }

    CClientSession* m_pSession = nullptr;
    ContactEntry m_entry;
    CChatRecordWnd* m_pViewer = nullptr; // window thread only
    int m_nCleared = 0;                  // window thread only
    std::atomic<int> m_nResult{0};
};

// Writes nCount entries through the session's writer: every third one sent, the rest from the peer;
// entry k says "消息 k" unless the table gives it another text.
void WriteRecord(DWORD nPeer, int nCount, const std::function<std::u16string(int)>& text = {})
{
    SYSTEMTIME st{};
    st.wMonth = 5;
    st.wDay = 4;
    st.wHour = 9;
    for (int k = 0; k < nCount; ++k) {
        std::u16string str = text ? text(k) : std::u16string();
        if (str.empty())
            str = u"消息 " + std::u16string(1, u'0' + k / 10) + std::u16string(1, u'0' + k % 10);
        st.wMinute = static_cast<WORD>(k);
        CWideString strEntry =
            BuildChatRecordEntry(k % 3 == 0 ? CHAT_RECORD_SENT : CHAT_RECORD_FROM_PEER, str.c_str(), st);
        ASSERT_EQ(AppendChatRecord(OWN_UIN, nPeer, strEntry.GetBuffer()), 1);
    }
}

// The viewer of peer nPeer open in the program on the manual clock.
class CViewerProgram
{
public:
    explicit CViewerProgram(DWORD nPeer)
    {
        m_session.m_nUin = OWN_UIN;
        m_session.m_strNickname = u"我";
        m_pHost = std::make_unique<CHostWnd>();
        m_pHost->m_pSession = &m_session;
        m_pHost->m_entry.m_nUin = nPeer;
        m_pHost->m_entry.m_strNickname = u"乙";
        m_pHost->m_entry.m_strRemark = u"老乙";
        m_harness.UseManualClock();
        CHostWnd* pHost = m_pHost.get();
        CClientSession* pSession = &m_session;
        EXPECT_TRUE(m_harness.Start([pHost, pSession] {
            CSetupApp app([pHost, pSession] {
                RegisterEmoticonSmileys();
                if (!pHost->CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                    return FALSE;
                pHost->Show(TRUE, TRUE);
                pSession->SetMainWnd(pHost->GetHwnd());
                PostMessageW(pHost->GetHwnd(), WM_OPEN_RECORD, 0, 0);
                return TRUE;
            });
            return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
        }));
        EXPECT_TRUE(m_harness.WaitIdle());
        m_harness.AdvanceClock(1000); // the opening scroll
        EXPECT_TRUE(m_harness.WaitIdle());
        OnWindow([this] {
            ASSERT_NE(m_pHost->m_pViewer, nullptr);
            RECT rc;
            GetWindowRect(m_pHost->m_pViewer->GetHwnd(), &rc);
            m_nTop = rc.top;
        });
    }
    ~CViewerProgram() { EXPECT_TRUE(m_harness.Stop()); }

    CHarness& h() { return m_harness; }
    void OnWindow(std::function<void()> fn) { CHarness::RunOnWindow(m_pHost->GetHwnd(), fn); }
    CChatRecordWnd& Viewer() { return *m_pHost->m_pViewer; }
    CHostWnd& Host() { return *m_pHost; }

    // The texts of the rows shown, and the paging state; window thread.
    std::vector<std::u16string> Rows()
    {
        std::vector<std::u16string> vec;
        for (int i = 0; i < Viewer().GetList()->GetItemCount(); ++i)
            vec.emplace_back(Viewer().GetList()->GetEntry(i)->m_strText.GetBuffer());
        return vec;
    }
    bool PartEnabled(int nPart) { return Viewer().GetToolbar()->IsPartEnabled(nPart) != FALSE; }

    // Taps toolbar part nPart where the toolbar itself places it.
    void TapPart(int nPart)
    {
        int x = -1;
        OnWindow([&] {
            UiToolbar* pBar = Viewer().GetToolbar();
            for (int i = 0; i < pBar->GetWidth() && x < 0; ++i)
                if (pBar->HitTest(i, 35) == nPart)
                    x = i + 20;
        });
        ASSERT_GE(x, 0) << "part " << nPart;
        m_harness.Tap(x, 720 - 35);
        m_harness.AdvanceClock(1000);
        ASSERT_TRUE(m_harness.WaitIdle());
    }
    // A window point as a screen point.
    int Y(int y) const { return m_nTop + y; }

    // Quiet: a message box, when one is up, is shown and its thread idle; else the program is idle.
    void QuietWithBoxes()
    {
        CHarness& h = m_harness;
        h.SetQuietCheck([&h] {
            HWND hWnd = FindWindowW(u"CJxPopupDialog", nullptr);
            if (hWnd == nullptr)
                return jxplat::IsThreadIdle(h.ProgramThreadId());
            return IsWindowVisible(hWnd) && jxplat::IsThreadIdle(GetWindowThreadProcessId(hWnd, nullptr));
        });
    }

private:
    CClientSession m_session;
    std::unique_ptr<CHostWnd> m_pHost;
    CHarness m_harness;
    int m_nTop = 0;
};

std::u16string Label(int k)
{
    return u"消息 " + std::u16string(1, u'0' + k / 10) + std::u16string(1, u'0' + k % 10);
}

std::vector<std::u16string> Labels(int nFirst, int nEnd)
{
    std::vector<std::u16string> vec;
    for (int k = nFirst; k < nEnd; ++k)
        vec.push_back(Label(k));
    return vec;
}

TEST(ChatRecordWnd, PagesOfTwentyAlignedToTheEndOfTheRecord)
{
    WriteRecord(20045, 45);
    CViewerProgram program(20045);
    CTextLog log;

    struct Step
    {
        int nPart; // toolbar part tapped first, -1 for none
        int nFirst;
        int nEnd;
        bool bPrevious;
        bool bNext;
    } steps[] = {
        {-1, 25, 45, true, false},
        {TOOLBAR_PART_ICON1, 5, 25, true, true},
        {TOOLBAR_PART_ICON1, 0, 5, false, true},
        {TOOLBAR_PART_ICON3, 5, 25, true, true},
        {TOOLBAR_PART_ICON3, 25, 45, true, false},
    };
    for (const Step& s : steps) {
        if (s.nPart >= 0)
            program.TapPart(s.nPart);
        program.OnWindow([&] {
            EXPECT_EQ(program.Rows(), Labels(s.nFirst, s.nEnd)) << "part " << s.nPart;
            EXPECT_EQ(program.Viewer().GetTotal(), 45);
            EXPECT_EQ(program.PartEnabled(TOOLBAR_PART_ICON1), s.bPrevious) << s.nFirst;
            EXPECT_EQ(program.PartEnabled(TOOLBAR_PART_ICON3), s.bNext) << s.nFirst;
            EXPECT_TRUE(program.PartEnabled(TOOLBAR_PART_RIGHT));
        });
    }
    // Senders as stored: the peer by its remark, the user by the own nickname, with the stored times.
    program.OnWindow([&] {
        ChatMessageEntry* pSent = program.Viewer().GetList()->GetEntry(45 - 25 - 3); // entry 42
        ChatMessageEntry* pPeer = program.Viewer().GetList()->GetEntry(45 - 25 - 1); // entry 44
        EXPECT_TRUE(pSent->m_bOwn);
        EXPECT_TRUE(pSent->m_strSender.EqualsText(u"我"));
        EXPECT_FALSE(pPeer->m_bOwn);
        EXPECT_TRUE(pPeer->m_strSender.EqualsText(u"老乙"));
        EXPECT_EQ(pPeer->m_nSenderUin, 20045u);
    });
    EXPECT_TRUE(log.Drew(u"老乙"));
    // "Next" shows its page from the top.
    EXPECT_TRUE(log.Drew(u"消息 25"));
    EXPECT_TRUE(log.Drew(u"20045"));

    program.TapPart(TOOLBAR_PART_LEFT);
    EXPECT_EQ(program.Host().m_nResult.load(), 2);
}

TEST(ChatRecordWnd, ShortOrMissingRecordsPageNowhereAndAnEmptyOneCannotBeCleared)
{
    WriteRecord(20020, 20);
    WriteRecord(20003, 3);
    struct Case
    {
        DWORD nPeer;
        int nRows;
        bool bClear;
    } cases[] = {{20020, 20, true}, {20003, 3, true}, {29999, 0, false}};
    for (const Case& c : cases) {
        CViewerProgram program(c.nPeer);
        program.OnWindow([&] {
            EXPECT_EQ(static_cast<int>(program.Rows().size()), c.nRows) << c.nPeer;
            EXPECT_FALSE(program.PartEnabled(TOOLBAR_PART_ICON1)) << c.nPeer;
            EXPECT_FALSE(program.PartEnabled(TOOLBAR_PART_ICON3)) << c.nPeer;
            EXPECT_EQ(program.PartEnabled(TOOLBAR_PART_RIGHT), c.bClear) << c.nPeer;
        });
    }
}

std::u16string ReadClipboard()
{
    std::u16string str;
    if (!OpenClipboard(nullptr))
        return u"(closed)";
    HANDLE hData = GetClipboardData(CF_UNICODETEXT);
    if (const auto* p = hData != nullptr ? static_cast<const WCHAR*>(LocalLock(hData)) : nullptr) {
        str = p;
        LocalUnlock(hData);
    }
    CloseClipboard();
    return str;
}

TEST(ChatRecordWnd, LongPressBringsAHalfHiddenRowInAndCopyPutsItsTextWithCodesOnTheClipboard)
{
    const std::u16string strMarks = std::u16string(u"a<b&c ") + EmoticonCodeTable[0];
    WriteRecord(20030, 30, [&](int k) { return strMarks + Label(k); });
    CViewerProgram program(20030);
    CHarness& h = program.h();

    // The last page (10..29) ends at the bottom: the row at the top edge is cut off above.
    int nRow = -1;
    program.OnWindow([&] {
        CMessageList* pList = program.Viewer().GetList();
        nRow = pList->ItemFromPoint(100, 2 - pList->GetY());
        RECT rcList{0, pList->GetY(), 480, pList->GetY() + pList->GetHeight()};
        RECT rcRow{};
        pList->GetItemRect(nRow, &rcList, &rcRow);
        EXPECT_LT(rcRow.top, 0);
    });
    ASSERT_GE(nRow, 0);
    const std::u16string strFirst = strMarks + Label(10 + nRow);

    h.LongPress(100, program.Y(84 + 2), 1600);
    ASSERT_TRUE(h.WaitIdle());
    RECT rcPopup{};
    program.OnWindow([&] {
        ASSERT_TRUE(program.Viewer().IsPopupShown());
        rcPopup = program.Viewer().GetPopupRect();
        // The row now starts at the top of the list's view, the popup reaching 55 above it.
        EXPECT_EQ(rcPopup.top, 84 - 55);
        RECT rcList{0, program.Viewer().GetList()->GetY(), 480, 0};
        RECT rcRow{};
        program.Viewer().GetList()->GetItemRect(nRow, &rcList, &rcRow);
        EXPECT_EQ(rcRow.top, 0);
    });
    EXPECT_TRUE(h.ScreenMatches("client_chat", "record_copy_popup"));

    // A tap inside the frame but off the label keeps it; a tap on the label copies and closes.
    h.Tap(240, program.Y(rcPopup.bottom - 10));
    program.OnWindow([&] { EXPECT_TRUE(program.Viewer().IsPopupShown()); });
    h.Tap(240, program.Y(rcPopup.top + 27));
    program.OnWindow([&] { EXPECT_FALSE(program.Viewer().IsPopupShown()); });
    program.OnWindow([&] { EXPECT_EQ(ReadClipboard(), strFirst); });

    // Shown again, a tap outside only closes it; the clipboard keeps the last copy.
    h.LongPress(100, program.Y(84 + 200), 1600);
    ASSERT_TRUE(h.WaitIdle());
    program.OnWindow([&] { EXPECT_TRUE(program.Viewer().IsPopupShown()); });
    h.Tap(240, program.Y(84 + 550));
    program.OnWindow([&] {
        EXPECT_FALSE(program.Viewer().IsPopupShown());
        EXPECT_EQ(ReadClipboard(), strFirst);
    });
}

TEST(ChatRecordWnd, ClearAsksThenDeletesTheFileEmptiesTheViewAndTellsTheMainWindow)
{
    WriteRecord(20025, 25);
    CViewerProgram program(20025);
    CHarness& h = program.h();
    program.QuietWithBoxes();
    CWideString strPath = ChatRecordPath(OWN_UIN, 20025);

    // "取消" keeps everything.
    program.TapPart(TOOLBAR_PART_RIGHT);
    CTextLog log;
    ASSERT_TRUE(h.WaitIdle());
    h.Tap(BOX_CANCEL_X, BOX_BUTTON_Y);
    h.AdvanceClock(1000);
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_NE(GetFileAttributesW(strPath.GetBuffer()), INVALID_FILE_ATTRIBUTES);
    program.OnWindow([&] {
        EXPECT_EQ(program.Rows().size(), 20u);
        EXPECT_EQ(program.Host().m_nCleared, 0);
    });

    // A read-only record is cleared all the same.
    SetFileAttributesW(strPath.GetBuffer(), FILE_ATTRIBUTE_READONLY);
    program.TapPart(TOOLBAR_PART_RIGHT);
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_TRUE(log.Drew(u"确定清除聊天记录?"));
    h.Tap(BOX_OK_X, BOX_BUTTON_Y);
    h.AdvanceClock(1000);
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(GetFileAttributesW(strPath.GetBuffer()), INVALID_FILE_ATTRIBUTES);
    program.OnWindow([&] {
        EXPECT_TRUE(program.Rows().empty());
        EXPECT_EQ(program.Host().m_nCleared, 1);
        EXPECT_FALSE(program.PartEnabled(TOOLBAR_PART_RIGHT));
        EXPECT_FALSE(program.PartEnabled(TOOLBAR_PART_ICON1));
        EXPECT_FALSE(program.PartEnabled(TOOLBAR_PART_ICON3));
    });
}

TEST(ChatRecordWnd, Screenshot)
{
    WriteRecord(20010, 10,
                [](int k) { return k == 9 ? std::u16string(u"好的 ") + EmoticonCodeTable[1] : u""; });
    CViewerProgram program(20010);
    EXPECT_TRUE(program.h().ScreenMatches("client_chat", "record_viewer"));
}

} // namespace
