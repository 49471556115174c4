// Run on a 720 x 480 screen: there the panel's default height is 0, and the panel stands on the
// screen's bottom edge.
#include <gtest/gtest.h>

#include <objbase.h>

#include "input/InputPanel.h"
#include "jxplat/sip.h"

// Shows the panel for text with height -1, which leaves the height to the default, then checks the
// result twice: the visible area loses the panel's height alone, and the registry holds a
// REG_DWORD of 0. The width is asserted first because the default depends on it.
TEST(LandscapePanel, DefaultHeightIsZeroOnAWorkAreaSevenHundredTwentyWide)
{
    RECT rcWork = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0);
    ASSERT_EQ(rcWork.right - rcWork.left, 720);
    jxplat::ResetSipStandIn();
    RECT rc = {};
    ShowSip(&rc, INPUT_MODE_TEXT, -1);
    EXPECT_EQ(rc.bottom, 480 - jxplat::SIP_PANEL_HEIGHT_A);
    WCHAR szClsid[40] = {};
    StringFromGUID2(IM_CLSID_A, szClsid, 40);
    std::u16string strKey = u"CLSID\\" + std::u16string(szClsid) + u"\\DefaultHeight";
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, strKey.c_str(), 0, KEY_READ, &hKey), ERROR_SUCCESS);
    // Starting at 99 means a 0 can only come from the registry.
    DWORD dwValue = 99, cbValue = 4, dwType = 0;
    EXPECT_EQ(RegQueryValueExW(hKey, nullptr, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    EXPECT_EQ(dwType, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(dwValue, 0u);
}
