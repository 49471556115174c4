// The popup menu on the headless screen: its height by rows, choosing rows and the cancel button with
// taps, disabled rows, presses that move, closing it from another thread, and its picture.
#include <gtest/gtest.h>

#include <thread>

#include "DialogTestSupport.h"
#include "dialogs/PopupMenu.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;
using jxtest::DragPoint;

constexpr int SCREEN_HEIGHT = 720;
constexpr int BAND = 70;

// Where the rows of a shown menu are: the list at (8, 3) in a panel centred above the band.
struct MenuGeometry
{
    // A list of n rows that doesn't scroll is 73 * n - 1 high, so 291 for four rows.
    int nListHeight;
    bool bCancel;

    // The cancel button's row adds 93 px, its absence 20. Four rows put the top at (650 - 384) / 2
    // = 133 with the button and at 169 without.
    int PanelTop() const { return (SCREEN_HEIGHT - BAND - (nListHeight + (bCancel ? 93 : 20))) / 2; }
    // Rows are 73 px apart and counted from 0. This holds only while the list is not scrolled: row
    // 3 of four, with a cancel button, is at 133 + 3 + 219 + 36 = 391.
    int RowY(int nRow) const { return PanelTop() + 3 + 73 * nRow + 36; }
    int CancelY() const { return PanelTop() + 3 + nListHeight + 36; }
    static int X() { return 240; }
};

TEST(PopupMenuLayout, HeightAndScrollingFollowTheRowCount)
{
    struct Case
    {
        int nRows;
        int nHeight;
        int nDragMode;
    };
    // The height grows with the rows, 72 for one and 291 for four. Five would need 364, so it
    // stays at 340 and the drag mode changes from 2 to 0. An empty menu keeps the height of one
    // row.
    for (const Case& c :
         {Case{0, 72, 2}, Case{1, 72, 2}, Case{4, 291, 2}, Case{5, 340, 0}, Case{9, 340, 0}}) {
        SCOPED_TRACE(c.nRows);
        UiPopupMenu menu;
        for (int i = 0; i < c.nRows; ++i)
            menu.AddItem(static_cast<DWORD>(i), u"行", 0);
        menu.Layout();
        EXPECT_EQ(menu.GetList()->GetHeight(), c.nHeight);
        EXPECT_EQ(menu.GetList()->GetWidth(), 420);
        EXPECT_EQ(menu.GetList()->GetDragScrollMode(), c.nDragMode);
        EXPECT_EQ(menu.GetList()->GetId(), 1007);
        EXPECT_EQ(menu.GetHeight(), c.nHeight);
        EXPECT_EQ(menu.GetWidth(), 420);
    }
}

class PopupMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CHarness::InstallDeviceTemplate());
        harness.UseManualClock();
        harness.SetQuietCheck(PopupQuiet(harness, u"CJxPopupDialog"));
    }

    void ShowMenu(BOOL bCancel)
    {
        ASSERT_TRUE(harness.Start([this, bCancel] {
            return program.Run([this, bCancel](HWND hwndOwner) {
                // Holds the program's thread until the menu closes, so its return value becomes
                // the body's result.
                return menu.ShowModal(hwndOwner, bCancel, nullptr, FALSE);
            });
        }));
        harness.WaitIdle();
        ASSERT_NE(FindVisible(u"CJxPopupDialog"), nullptr);
    }

    int FinishedResult()
    {
        EXPECT_TRUE(CHarness::WaitUntil([this] { return program.bBodyDone.load(); }));
        harness.WaitIdle();
        return program.nResult.load();
    }

    void AddRows(int nRows)
    {
        // Each row's value is its index. Row 2 is the disabled one, so a menu needs at least three
        // rows to have one.
        for (int i = 0; i < nRows; ++i)
            menu.AddItem(static_cast<DWORD>(i), i == 2 ? u"不可用" : u"选项",
                         i == 2 ? POPUP_MENU_DISABLED : 0);
    }

    CHarness harness;
    CDialogProgram program;
    UiPopupMenu menu;
};

TEST_F(PopupMenuTest, TappedRowGivesItsValueAndCancelTheFirstResult)
{
    struct Case
    {
        const char* pszName;
        int nTapRow; // -1: the cancel button
        int nExpected;
        int nChosenRow;
    };
    // Rows hold the values 0 to 3: 0 and 1 look like a close and the cancel button, the chosen row tells.
    const Case cases[] = {
        {"row of value 3", 3, 3, 3},
        {"row of value 0", 0, 0, 0},
        {"row of value 1", 1, 1, 1},
        {"cancel", -1, 1, -1},
    };
    // The rows are added once and the same menu is shown four times, so each case also checks that
    // nothing of the choice before it remains.
    AddRows(4);
    MenuGeometry geometry{291, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        program.bBodyDone = false;
        ShowMenu(TRUE);
        harness.Tap(MenuGeometry::X(), c.nTapRow < 0 ? geometry.CancelY() : geometry.RowY(c.nTapRow));
        EXPECT_EQ(FinishedResult(), c.nExpected);
        EXPECT_EQ(menu.GetChosenRow(), c.nChosenRow);
        EXPECT_EQ(FindWindowW(u"CJxPopupDialog", nullptr), nullptr);
        ASSERT_TRUE(harness.Stop());
    }
}

TEST_F(PopupMenuTest, DisabledRowAndMovedPressChooseNothing)
{
    AddRows(4);
    MenuGeometry geometry{291, false};
    ShowMenu(FALSE);
    harness.Tap(MenuGeometry::X(), geometry.RowY(2));
    EXPECT_FALSE(program.bBodyDone.load());
    EXPECT_EQ(menu.GetList()->GetSel(), -1);
    // Press a row, slide within it, lift: the selection went with the move.
    harness.Down(MenuGeometry::X(), geometry.RowY(1));
    // The press alone selects the row; the choice is made only on release, so the menu is still
    // open here.
    EXPECT_EQ(menu.GetList()->GetSel(), 1);
    harness.Move(MenuGeometry::X() + 30, geometry.RowY(1) + 5);
    EXPECT_EQ(menu.GetList()->GetSel(), -1);
    harness.Up();
    EXPECT_FALSE(program.bBodyDone.load());
    // Four rows fit in the list, so the slide hasn't scrolled it either.
    EXPECT_EQ(menu.GetList()->GetTopPos(), 0);
    harness.Tap(MenuGeometry::X(), geometry.RowY(3));
    EXPECT_EQ(FinishedResult(), 3);
    EXPECT_TRUE(harness.Stop());
}

TEST_F(PopupMenuTest, FiveRowsScrollUnderTheFinger)
{
    // Six rows need 6 * 73 - 1 = 437 px and the list stops at 340, so there is something to
    // scroll.
    AddRows(6);
    MenuGeometry geometry{340, false};
    ShowMenu(FALSE);
    // Moves 80 px up in 100 ms, more than the height of one row, starting on row 3.
    harness.Drag({DragPoint{MenuGeometry::X(), geometry.RowY(3), 0},
                  DragPoint{MenuGeometry::X(), geometry.RowY(3) - 40, 50},
                  DragPoint{MenuGeometry::X(), geometry.RowY(3) - 80, 100}});
    // Gives any motion left after the lift time to run out before the position is read. The top
    // position is negative once the list has moved up.
    harness.AdvanceClock(2000);
    EXPECT_LT(menu.GetList()->GetTopPos(), 0);
    EXPECT_FALSE(program.bBodyDone.load());
    EXPECT_TRUE(menu.Close());
    EXPECT_EQ(FinishedResult(), 0);
    EXPECT_TRUE(harness.Stop());
}

TEST_F(PopupMenuTest, CloseFromAnotherThreadEndsTheMenuWithZero)
{
    AddRows(3);
    ShowMenu(TRUE);
    BOOL bClosed = FALSE;
    std::thread closer([this, &bClosed] { bClosed = menu.Close(); });
    // The join makes it certain that bClosed has been written before it is read.
    closer.join();
    EXPECT_TRUE(bClosed);
    EXPECT_EQ(FinishedResult(), 0);
    EXPECT_EQ(menu.GetChosenRow(), -1);
    EXPECT_EQ(FindWindowW(u"CJxPopupDialog", nullptr), nullptr);
    // Nothing left to close; the menu shows again afterwards.
    EXPECT_FALSE(menu.Close());
    EXPECT_TRUE(harness.Stop());
    program.bBodyDone = false;
    ShowMenu(TRUE);
    // Three rows make the list 73 * 3 - 1 = 218 high. Row 0 holds the value 0, the same result as
    // a close, so the chosen row is checked as well.
    harness.Tap(MenuGeometry::X(), MenuGeometry{73 * 3 - 1, true}.RowY(0));
    EXPECT_EQ(FinishedResult(), 0);
    EXPECT_EQ(menu.GetChosenRow(), 0);
    EXPECT_TRUE(harness.Stop());
}

TEST_F(PopupMenuTest, RowAddedWhileShownCanBeChosen)
{
    AddRows(2);
    ShowMenu(TRUE);
    // Called from the test's thread while the popup is open; WaitIdle then lets the popup's thread
    // take in the new row.
    menu.AddItem(77, u"新的一行", 0);
    harness.WaitIdle();
    // Worked out for three rows, because the panel grows and is centred again: its top moves from
    // 206 to 169, and the new row's middle is at 354.
    MenuGeometry geometry{73 * 3 - 1, true};
    harness.Tap(MenuGeometry::X(), geometry.RowY(2));
    EXPECT_EQ(FinishedResult(), 77);
    EXPECT_TRUE(harness.Stop());
}

TEST_F(PopupMenuTest, MenuWithACheckedRow)
{
    // One checked, one plain and one disabled row, so a single picture covers all three looks.
    menu.AddItem(1, u"按号码查找", POPUP_MENU_CHECKED);
    menu.AddItem(2, u"按条件查找", 0);
    menu.AddItem(3, u"不可用", POPUP_MENU_DISABLED);
    ShowMenu(TRUE);
    EXPECT_TRUE(harness.ScreenMatches("framework_dialogs", "popup_menu_checked_row"));
    // Closed from the test without a choice, which ends the body with 0.
    EXPECT_TRUE(menu.Close());
    EXPECT_EQ(FinishedResult(), 0);
    EXPECT_TRUE(harness.Stop());
}

} // namespace
