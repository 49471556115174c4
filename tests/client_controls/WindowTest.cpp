// The client's controls in real windows on the headless screen and the manual clock: the face picker's
// taps and pages, the spinner's frames, and full repaints of a contact list, a message list and the
// picker compared with their reference pictures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientTestUtil.h"
#include "ClientTestWindow.h"
#include "common/ClientTables.h"
#include "controls/AutoSizeButton.h"
#include "controls/BusySpinner.h"
#include "controls/CategoryHeader.h"
#include "controls/CheckButton.h"
#include "controls/ContactHeader.h"
#include "controls/FacePickerWnd.h"
#include "lists/ContactList.h"
#include "lists/MessageList.h"

namespace {

using jxtest::CHarness;
using jxtest::StepDown;
using jxtest::StepMove;
using jxtest::StepUp;
using jxtest::StepWait;

// This is 292, so the 360 px picker ends at 652 and leaves 68 px of the host uncovered below it.
constexpr int PICKER_TOP = 720 - 428;
// The 64 px segment strip and the 20 px gap above the first row come off the height before it is
// split: 276 / 4 = 69 px a row.
constexpr int FACE_ROW_HEIGHT = (360 - 64 - 20) / 4;
constexpr int FACE_PAGE_TOP = PICKER_TOP + 64;

// The screen point of face button i on the face page, not scrolled.
POINT FacePoint(int i)
{
    // Six columns of 80 px fill the 480 px width, and the point is the middle of the cell. Face 13
    // is column 1, row 2: x = 80 + 40 = 120, y = 356 + 20 + 138 + 34 = 548. Four rows fit, so 23
    // is the last face reachable without scrolling.
    return POINT{(i % 6) * 80 + 40, FACE_PAGE_TOP + 20 + (i / 6) * FACE_ROW_HEIGHT + FACE_ROW_HEIGHT / 2};
}

// Runs a program whose window thread builds what setup makes (on that thread) and keeps it alive until
// the harness stops it.
class CProgram
{
public:
    explicit CProgram(std::function<BOOL()> setup)
    {
        // The clock is made manual before the program starts, so timers and animations move only
        // when a test advances it.
        m_harness.UseManualClock();
        // The lambda is the program's whole run: the app object lives on its stack until WinMain
        // returns. It takes its own copy of setup, but what setup refers to must outlive the
        // program.
        EXPECT_TRUE(m_harness.Start([setup] {
            CSetupApp app(setup);
            return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
        }));
        // The constructor waits here so that the windows are built before the test taps or takes a
        // picture.
        EXPECT_TRUE(m_harness.WaitIdle());
    }
    // Stopping here ends the window thread before the test's screen object is freed, provided the
    // screen is declared before the program, as the tests do.
    ~CProgram() { EXPECT_TRUE(m_harness.Stop()); }
    CHarness& h() { return m_harness; }

private:
    CHarness m_harness;
};

// The chat window's picker as it places it: a child over the bottom of the host.
struct CPickerScreen
{
    CHostWnd host;
    CFacePickerWnd picker;

    BOOL Create()
    {
        if (!host.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
            return FALSE;
        host.Show(TRUE, TRUE);
        // The host stands at 0, 0, so the picker's child coordinates are also screen coordinates
        // and FacePoint can be tapped directly.
        if (!picker.CreateChild(0, PICKER_TOP, 480, 360, host.GetHwnd(), 1, 0))
            return FALSE;
        picker.SetOwner(host.GetHwnd());
        picker.Show(TRUE, TRUE);
        return TRUE;
    }
};

TEST(FacePicker, TapsInsertExactlyTheCodeAndMovedOrScrollStoppingReleasesNothing)
{
    // Declared before the program so that it is destroyed after it: the window thread uses these
    // controls until the harness has stopped.
    auto pScreen = std::make_unique<CPickerScreen>();
    CProgram program([&] { return pScreen->Create(); });
    CHarness& h = program.h();

    struct Case
    {
        // The first face, one in the second row and column, and the last of the unscrolled page,
        // so a mistake in either row or column shows.
        int nFace;
    } taps[] = {{0}, {7}, {23}};
    for (const Case& c : taps) {
        POINT pt = FacePoint(c.nFace);
        h.Tap(pt.x, pt.y);
        // Comparing with a list of one text also catches a tap that inserts twice. Taking the list
        // must empty it too, or the next face would find this one's code still there.
        EXPECT_EQ(pScreen->host.TakeInserted(), (std::vector<std::u16string>{EmoticonCodeTable[c.nFace]}))
            << "face " << c.nFace;
    }

    // A finger that drags the page before lifting chose nothing.
    POINT pt = FacePoint(13);
    h.RunScript({StepDown(pt.x, pt.y), StepWait(20), StepMove(pt.x, pt.y - 30), StepWait(20),
                 StepMove(pt.x, pt.y - 60), StepWait(20), StepUp()});
    // Three seconds let any motion left by the drag run out before the next gesture starts.
    h.AdvanceClock(3000);
    EXPECT_TRUE(pScreen->host.TakeInserted().empty());

    // A fling, then a tap while the page still moves: the tap only stops it.
    h.RunScript({StepDown(pt.x, pt.y + 60), StepWait(10), StepMove(pt.x, pt.y), StepWait(10),
                 StepMove(pt.x, pt.y - 60), StepWait(10), StepMove(pt.x, pt.y - 120), StepUp()});
    // Only 30 ms pass, to catch the page in motion. If it had come to rest, the same tap would be
    // an ordinary choice of a face.
    h.AdvanceClock(30);
    POINT ptStop = FacePoint(0);
    h.Tap(ptStop.x, ptStop.y);
    EXPECT_TRUE(pScreen->host.TakeInserted().empty());
    h.AdvanceClock(3000);
}

TEST(FacePicker, SegmentsSwitchToThePhrasesWhoseTapInsertsThePhrase)
{
    auto pScreen = std::make_unique<CPickerScreen>();
    CProgram program([&] { return pScreen->Create(); });
    CHarness& h = program.h();
    EXPECT_TRUE(h.ScreenMatches("client_controls", "face_picker_faces"));

    // The strip is split in two halves of 240 px: x = 360 is the middle of the phrases' half and x
    // = 120, used below, that of the faces' half. Adding 32 hits the middle of its 64 px height.
    h.Tap(360, PICKER_TOP + 32);
    EXPECT_TRUE(h.ScreenMatches("client_controls", "face_picker_phrases"));
    // Phrase rows are 70 px high from the top of the page; the hidden faces under them take no tap.
    POINT pt = FacePoint(0);
    // Face 0's point is y = 410, which is 54 px into the page and so inside the first 70 px phrase
    // row. One point therefore tells which page takes the tap.
    h.Tap(pt.x, pt.y);
    EXPECT_EQ(pScreen->host.TakeInserted(), (std::vector<std::u16string>{QuickPhraseList[0]}));
    h.Tap(240, FACE_PAGE_TOP + 70 + 35);
    EXPECT_EQ(pScreen->host.TakeInserted(), (std::vector<std::u16string>{QuickPhraseList[1]}));
    // The finger moves 45 px, from the middle of the first phrase to 80 px down the page, in the
    // second row. Neither phrase may be inserted.
    h.RunScript({StepDown(240, FACE_PAGE_TOP + 35), StepWait(20), StepMove(240, FACE_PAGE_TOP + 80),
                 StepWait(20), StepUp()});
    h.AdvanceClock(3000);
    EXPECT_TRUE(pScreen->host.TakeInserted().empty()) << "a moved release";

    h.Tap(120, PICKER_TOP + 32);
    // The same point as before now gives the face's code, which shows that the phrases no longer
    // take taps.
    h.Tap(pt.x, pt.y);
    EXPECT_EQ(pScreen->host.TakeInserted(), (std::vector<std::u16string>{EmoticonCodeTable[0]}));
}

TEST(BusySpinner, StepsThroughNineFramesOnItsHostsTimerAndShowsTheFirstPictureAgainAsTheNinth)
{
    struct CScreen
    {
        CHostWnd host;
        CBusySpinner spinner;
    };
    auto pScreen = std::make_unique<CScreen>();
    CProgram program([&] {
        if (!pScreen->host.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
            return FALSE;
        pScreen->spinner.SetPos(200, 300, 80, 80, 0);
        pScreen->host.AddControl(&pScreen->spinner);
        pScreen->host.Show(TRUE, TRUE);
        // Start needs the host's window handle, so it comes after the host has been created.
        pScreen->spinner.Start(pScreen->host.GetHwnd());
        return TRUE;
    });
    CHarness& h = program.h();
    RECT rc{200, 300, 280, 360};
    // Entry 0 is captured before the clock moves, so the index in this list equals the number of
    // 100 ms steps taken.
    std::vector<jxtest::ScreenImage> frames{jxtest::CaptureScreen(&rc)};
    for (int i = 1; i <= 9; ++i) {
        h.AdvanceClock(100);
        // Frames count 1 to 8 and wrap to 0 on the ninth step, since 9 % 9 = 0.
        EXPECT_EQ(pScreen->spinner.GetFrame(), i % 9);
        frames.push_back(jxtest::CaptureScreen(&rc));
    }
    EXPECT_EQ(frames[8].pixels, frames[0].pixels) << "the ninth frame is the first picture";
    // Without this check the equalities around it would also pass for a spinner that never changes
    // or is not drawn at all.
    EXPECT_NE(frames[1].pixels, frames[0].pixels);
    EXPECT_EQ(frames[9].pixels, frames[0].pixels);
    pScreen->spinner.Stop();
    h.AdvanceClock(500);
    // The loop already ended on frame 0, so this shows that no step follows Stop: five more
    // intervals would have brought it to frame 5.
    EXPECT_EQ(pScreen->spinner.GetFrame(), 0);
}

ContactEntry* Friend(const WCHAR* pszName, const WCHAR* pszSignature, int nStatus, WORD nFace)
{
    auto* p = new ContactEntry;
    p->m_strNickname = pszName;
    p->m_strSignature = pszSignature;
    p->m_strNumber = u"10001";
    p->m_nStatus = static_cast<BYTE>(nStatus);
    // Derived from the status so that the two cannot disagree; someone who is away still counts as
    // online.
    p->m_bOnline = nStatus != PRESENCE_OFFLINE;
    p->m_nFace = nFace;
    return p;
}

TEST(ClientScreens, ContactListWithPresencesAndBadges)
{
    struct CScreen
    {
        CHostWnd host;
        CCategoryHeader header;
        CContactList friends;
        CContactList sessions;
    };
    auto pScreen = std::make_unique<CScreen>();
    CProgram program([&] {
        CScreen& s = *pScreen;
        if (!s.host.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
            return FALSE;
        s.header.SetPos(0, 0, 480, 72, 0);
        s.header.SetText(u"我的好友");
        s.header.SetCountText(CWideString(u"[2/4]"));
        s.header.m_bOpen = 1;
        s.friends.AddEntry(Friend(u"张三", u"今天心情不错", PRESENCE_ONLINE, 0));
        ContactEntry* pRemarked = Friend(u"李四", u"", PRESENCE_AWAY, 12);
        // The ampersand is there because Win32 text drawing can take it as a mnemonic prefix and
        // underline the next character instead of showing it.
        pRemarked->m_strRemark = u"老李 & 小李";
        s.friends.AddEntry(pRemarked);
        s.friends.AddEntry(Friend(u"王五", u"出差中，有事留言", PRESENCE_OFFLINE, 40));
        // An entry with neither name nor signature covers the row drawn with both texts empty.
        s.friends.AddEntry(Friend(u"", u"", PRESENCE_OFFLINE, 77));
        s.friends.SortByStatus();
        // The selection is set by index after the sort, so it marks the row that ends up first,
        // whichever entry that is.
        s.friends.SetSel(0);
        s.friends.SetPos(0, 72, 480, 4 * 82, 0);
        ContactEntry* pGroup = Friend(u"", u"", PRESENCE_ONLINE, 0);
        pGroup->m_nKind = CONTACT_KIND_CONVERSATION;
        pGroup->m_nSubKind = CONVERSATION_GROUP;
        pGroup->m_strGroupName = u"大学同学群";
        pGroup->m_nUnread = 3;
        s.sessions.AddEntry(pGroup);
        ContactEntry* pChat = Friend(u"赵六", u"", PRESENCE_OFFLINE, 100);
        pChat->m_nKind = CONTACT_KIND_CONVERSATION;
        // Unread counts of one and three digits, here 250 against 3 and 1, show how the badge
        // copes with different widths.
        pChat->m_nUnread = 250;
        s.sessions.AddEntry(pChat);
        ContactEntry* pSystem = Friend(u"", u"", PRESENCE_ONLINE, 0);
        pSystem->m_nKind = CONTACT_KIND_CONVERSATION;
        pSystem->m_nSubKind = CONVERSATION_SYSTEM;
        pSystem->m_nUnread = 1;
        s.sessions.AddEntry(pSystem);
        s.sessions.ShowGridLines(TRUE);
        // The blocks are stacked without gaps: the header takes 72 px, four friend rows of 82
        // reach 400, and three session rows reach 646.
        s.sessions.SetPos(0, 72 + 4 * 82, 480, 3 * 82, 0);
        s.host.AddControl(&s.header);
        s.host.AddControl(&s.friends);
        s.host.AddControl(&s.sessions);
        s.host.Show(TRUE, TRUE);
        return TRUE;
    });
    EXPECT_TRUE(program.h().ScreenMatches("client_controls", "contact_list"));
}

TEST(ClientScreens, MessageListWithBubblesOnBothSides)
{
    struct CScreen
    {
        CHostWnd host;
        CMessageList messages;
    };
    auto pScreen = std::make_unique<CScreen>();
    CProgram program([&] {
        CScreen& s = *pScreen;
        // The emoticon codes are registered before a message containing them is added or painted.
        RegisterEmoticonSmileys();
        if (!s.host.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
            return FALSE;
        s.messages.SetVariableHeight(TRUE);
        std::u16string strSmile = std::u16string(u"周末一起去爬山吧") + EmoticonCodeTable[0];
        s.messages.AddMessage(strSmile.c_str(), u"张三", 10001, u"09:30", FALSE);
        // Two codes stand side by side in the middle of the text, so the picture covers adjacent
        // emoticons with plain text before and after them.
        std::u16string strReply = std::u16string(u"好啊") + EmoticonCodeTable[5] + EmoticonCodeTable[40] +
                                  u"，几点出发？我可以带些水和吃的，顺便叫上李四。";
        s.messages.AddMessage(strReply.c_str(), u"我", 10002, u"09:31", TRUE);
        s.messages.AddMessage(u"早上八点在学校门口见 :-)", u"张三", 10001, u"09:33", FALSE);
        s.messages.AddMessage(u"OK", u"我", 10002, u"09:34", TRUE);
        s.messages.SetPos(0, 0, 480, 720, 0);
        s.host.AddControl(&s.messages);
        s.host.Show(TRUE, TRUE);
        return TRUE;
    });
    EXPECT_TRUE(program.h().ScreenMatches("client_controls", "message_list"));
}

TEST(ClientScreens, SmallControls)
{
    struct CScreen
    {
        CHostWnd host;
        CContactHeader person;
        CContactHeader offline;
        CContactHeader group;
        CCategoryHeader closed;
        CCheckButton row;
        CCheckButton radio;
        CAutoSizeButton profile;
        CBusySpinner spinner;
    };
    auto pScreen = std::make_unique<CScreen>();
    CProgram program([&] {
        CScreen& s = *pScreen;
        if (!s.host.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
            return FALSE;
        s.person.SetPos(0, 0, 480, 84, 0);
        s.person.SetText(u"张三");
        s.person.m_strNumber = u"(10001)";
        s.person.m_strDetail = u"今天心情不错，出去走走";
        s.person.m_nStatus = 0;
        SetFaceImage(&s.person, 0);
        s.offline.SetPos(0, 84, 480, 84, 0);
        s.offline.SetText(u"王五");
        // This ten-digit number is above 2147483647, the largest signed 32-bit value.
        s.offline.m_strNumber = u"(4000000000)";
        s.offline.m_nStatus = HEADER_STATUS_OFFLINE;
        s.offline.m_bArrow = 0;
        SetFaceImage(&s.offline, 40);
        s.group.SetPos(0, 168, 480, 84, 0);
        s.group.SetText(u"大学同学群");
        s.group.m_strNumber = u"20002";
        s.group.m_nPictureKind = 1;
        s.closed.SetPos(0, 252, 480, 72, 0);
        s.closed.SetText(u"陌生人");
        s.closed.SetCountText(CWideString(u"[0/3]"));
        s.row.SetPos(0, 324, 480, 80, 0);
        s.row.SetText(u"声音提示");
        s.row.SetCheck(TRUE);
        s.radio.SetPos(0, 404, 480, 80, 0);
        s.radio.SetStyle(CHECK_STYLE_RADIO);
        s.radio.SetText(u"隐身");
        s.profile.SetPos(0, 484, 480, 80, 0);
        s.profile.SetText(u"个人主页");
        s.profile.SetLink(TRUE);
        s.profile.SetCaptionOffset(20);
        s.profile.SetTextAutoHeight(u"http://kivo.example/home/10001 点此打开个人主页查看更多资料");
        // The profile's height is read only after its text has set it, so the spinner stays 10 px
        // below it however many lines the text takes. The spinner is never started, which keeps
        // the picture repeatable.
        s.spinner.SetPos(200, 484 + s.profile.GetHeight() + 10, 80, 80, 0);
        for (UiWin* p : std::initializer_list<UiWin*>{&s.person, &s.offline, &s.group, &s.closed, &s.row,
                                                      &s.radio, &s.profile, &s.spinner})
            s.host.AddControl(p);
        s.host.Show(TRUE, TRUE);
        return TRUE;
    });
    EXPECT_TRUE(program.h().ScreenMatches("client_controls", "small_controls"));
}

} // namespace
