// The popup's panel sits centred above the bottom band: 70 px on a 480-px-wide screen, 54 px on any
// other width (this program also runs on a 400-px-wide screen).
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "dialogs/JxPopupDialog.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;

// A 300 x 100 content with one button gives a panel of 300 + 16 = 316 by 100 + 93 = 193. Its left
// edge is at 82 on a screen 480 wide and at 42 on one 400 wide.
TEST(PopupBand, PanelIsCentredAboveTheBandOfTheScreenWidth)
{
    ASSERT_TRUE(CHarness::InstallDeviceTemplate());
    CHarness harness;
    harness.UseManualClock();
    harness.SetQuietCheck(PopupQuiet(harness, u"CJxPopupDialog"));
    // Asked of the system, because the same test runs on both screen widths.
    int nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    int nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    int nBand = nScreenWidth == 480 ? 70 : 54;

    // The program's thread uses these objects by reference, so they live in the test's own scope
    // until the program is stopped.
    CJxPopupDialog dialog;
    UiMessageText content;
    CDialogProgram program;
    ASSERT_TRUE(harness.Start([&] {
        return program.Run([&](HWND hwndOwner) {
            content.SetPos(0, 0, 300, 100, 0);
            dialog.AddButton(u"确定", nullptr, nullptr);
            if (!dialog.Setup(hwndOwner, &content, nullptr, FALSE, FALSE, FALSE))
                return -1;
            HANDLE hThread = CreateThread(nullptr, 0, PopupDialogThread, &dialog, 0, nullptr);
            // Holds the owner's thread while the popup is open, as a message box does, so
            // bBodyDone is set only after the answer.
            WaitForSingleObject(hThread, INFINITE);
            CloseHandle(hThread);
            return dialog.GetResult();
        });
    }));
    harness.WaitIdle();
    ASSERT_NE(FindVisible(u"CJxPopupDialog"), nullptr);
    dialog.Lock();
    RECT rcPanel = dialog.GetPanelRect();
    dialog.Unlock();
    EXPECT_EQ(rcPanel.right - rcPanel.left, 316);
    EXPECT_EQ(rcPanel.bottom - rcPanel.top, 193);
    EXPECT_EQ(rcPanel.left, (nScreenWidth - 316) / 2);
    EXPECT_EQ(rcPanel.top, (nScreenHeight - nBand - 193) / 2);
    // The middle of the only button: 158 is half of 316, 103 is the border of 3 plus the content,
    // and 36 is half the button's height.
    harness.Tap(rcPanel.left + 158, rcPanel.top + 103 + 36);
    EXPECT_TRUE(CHarness::WaitUntil([&] { return program.bBodyDone.load(); }));
    EXPECT_EQ(program.nResult.load(), 1);
    EXPECT_TRUE(harness.Stop());
}

} // namespace
