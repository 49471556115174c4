// The input panel for text controls, against the platform's stand-in: what showing, hiding and
// switching input methods leave in the panel's records and the registry, the area left above it,
// its window and the key-click setting.
#include <gtest/gtest.h>

#include <objbase.h>
#include <sipapi.h>

#include <cstring>
#include <vector>

#include "input/InputPanel.h"
#include "jxplat/sip.h"
#include "jxtest/harness.h"

namespace {

using jxplat::SipRecord;
using jxplat::SipRecordKind;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return bytes;
}

// The method's "DefaultHeight" as written; -1 when there is none.
long ReadDefaultHeight(const CLSID& clsid)
{
    // A GUID in braces is 38 characters, 39 with its terminator, so 40 is enough.
    WCHAR szClsid[40] = {};
    StringFromGUID2(clsid, szClsid, 40);
    std::u16string strKey = u"CLSID\\" + std::u16string(szClsid) + u"\\DefaultHeight";
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return -1;
    DWORD dwValue = 0, cbValue = sizeof(dwValue), dwType = 0;
    LONG nResult =
        RegQueryValueExW(hKey, nullptr, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue);
    RegCloseKey(hKey);
    return nResult == ERROR_SUCCESS && dwType == REG_DWORD ? static_cast<long>(dwValue) : -1;
}

// DefaultHeight is a subkey holding its number in the unnamed value, so the whole key is deleted.
// A height left by an earlier test would otherwise be read where -1 is expected. A method without
// a class key is skipped.
void DeleteDefaultHeights()
{
    for (const CLSID* p : {&jxplat::kSipImClsidA, &jxplat::kSipImClsidB, &jxplat::kSipImClsidPlain}) {
        WCHAR szClsid[40] = {};
        StringFromGUID2(*p, szClsid, 40);
        std::u16string strKey = u"CLSID\\" + std::u16string(szClsid);
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, strKey.c_str(), 0, KEY_ALL_ACCESS, &hKey) == ERROR_SUCCESS) {
            RegDeleteKeyW(hKey, u"DefaultHeight");
            RegCloseKey(hKey);
        }
    }
}

// After SetUp method A is the current one and the panel is hidden; tests that never call UseMethod
// rely on this.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jxplat::ResetSipStandIn();
        DeleteDefaultHeights();
    }
    // The clsid is copied because SipSetCurrentIM is handed a non-const pointer. Taking the
    // records afterwards drops the SetIm one, so that a test sees just what its own calls add.
    void UseMethod(const CLSID& clsid)
    {
        CLSID c = clsid;
        ASSERT_TRUE(SipSetCurrentIM(&c));
        jxplat::TakeSipRecords();
    }
};

// One call of ShowSip: the state before it, its arguments, and the records and registry height
// expected after it.
struct ShowCase
{
    const char* pszName;
    const CLSID* pMethod;
    bool bShownBefore;
    UINT nType;
    int nHeight;
    std::vector<SipRecordKind> records; // after the method was chosen (and shown, when asked)
    std::vector<uint8_t> data;          // of the SetImData record
    long nDefaultHeight;                // as written; -1 none
};

TEST_F(PanelTest, ShowSipSetsHeightDataAndVisibilityPerMethod)
{
    // Method A's data is four words with the type in the third, so type 7 stays 7. Method B's is
    // three words with a layout in the second, chosen from the type: 3 gives 2 and 6 gives 4. A
    // height of -1 ends up as 68 on this screen, while a given 40 is written as 40.
    const ShowCase cases[] = {
        {"type 0 shows only",
         &jxplat::kSipImClsidA,
         false,
         INPUT_MODE_DEFAULT,
         -1,
         {SipRecordKind::Show},
         {},
         68},
        {"text on A",
         &jxplat::kSipImClsidA,
         false,
         INPUT_MODE_TEXT,
         -1,
         {SipRecordKind::SetImData, SipRecordKind::Show},
         Words({0xFFFF0008, 1, 1, 0}),
         68},
        {"latin on A, given height",
         &jxplat::kSipImClsidA,
         false,
         INPUT_MODE_LATIN,
         40,
         {SipRecordKind::SetImData, SipRecordKind::Show},
         Words({0xFFFF0008, 1, 2, 0}),
         40},
        {"other types go to A as they are",
         &jxplat::kSipImClsidA,
         false,
         7,
         -1,
         {SipRecordKind::SetImData, SipRecordKind::Show},
         Words({0xFFFF0008, 1, 7, 0}),
         68},
        {"already shown: data only",
         &jxplat::kSipImClsidA,
         true,
         INPUT_MODE_TEXT,
         -1,
         {SipRecordKind::SetImData},
         Words({0xFFFF0008, 1, 1, 0}),
         68},
        {"latin on B is layout 5",
         &jxplat::kSipImClsidB,
         false,
         INPUT_MODE_LATIN,
         -1,
         {SipRecordKind::SetImData, SipRecordKind::Show},
         Words({0x8888FFFF, 5, 0}),
         68},
        {"type 3 on B is layout 2",
         &jxplat::kSipImClsidB,
         false,
         3,
         -1,
         {SipRecordKind::SetImData, SipRecordKind::Show},
         Words({0x8888FFFF, 2, 0}),
         68},
        {"type 6 on B is layout 4",
         &jxplat::kSipImClsidB,
         false,
         6,
         -1,
         {SipRecordKind::SetImData, SipRecordKind::Show},
         Words({0x8888FFFF, 4, 0}),
         68},
        {"keypad types on B are layout 7",
         &jxplat::kSipImClsidB,
         false,
         INPUT_MODE_PHONEPAD,
         -1,
         {SipRecordKind::SetImData, SipRecordKind::Show},
         Words({0x8888FFFF, 7, 0}),
         68},
        {"text on B is layout 1",
         &jxplat::kSipImClsidB,
         false,
         INPUT_MODE_TEXT,
         -1,
         {SipRecordKind::SetImData, SipRecordKind::Show},
         Words({0x8888FFFF, 1, 0}),
         68},
        {"another method gets no data and no height",
         &jxplat::kSipImClsidPlain,
         false,
         INPUT_MODE_TEXT,
         -1,
         {SipRecordKind::Show},
         {},
         -1},
        {"hide type hides", &jxplat::kSipImClsidA, true, SIP_TYPE_HIDE, -1, {SipRecordKind::Hide}, {}, -1},
        {"hide type on a hidden panel does nothing",
         &jxplat::kSipImClsidA,
         false,
         SIP_TYPE_HIDE,
         -1,
         {},
         {},
         -1},
    };
    for (const ShowCase& c : cases) {
        // The framework runs SetUp once for the whole test, so each case calls it again; otherwise
        // the panel shown by one case would still be up in the next and its Show record would be
        // missing.
        SetUp();
        UseMethod(*c.pMethod);
        if (c.bShownBefore) {
            SipShowIM(SIPF_ON);
            // Drops the Show record of the preparation, leaving those of ShowSip.
            jxplat::TakeSipRecords();
        }
        RECT rc = {};
        EXPECT_EQ(ShowSip(&rc, c.nType, c.nHeight), &rc) << c.pszName;
        std::vector<SipRecord> records = jxplat::TakeSipRecords();
        std::vector<SipRecordKind> kinds;
        for (const SipRecord& r : records) {
            kinds.push_back(r.kind);
            // The data is compared only when such a record exists; a missing one is caught by the
            // comparison of kinds below.
            if (r.kind == SipRecordKind::SetImData)
                EXPECT_EQ(r.data, c.data) << c.pszName;
        }
        EXPECT_EQ(kinds, c.records) << c.pszName;
        EXPECT_EQ(ReadDefaultHeight(*c.pMethod), c.nDefaultHeight) << c.pszName;
        RECT rcVisible = {};
        GetSipVisibleRect(&rcVisible);
        // The rectangle ShowSip fills must agree with a separate query made afterwards, also when
        // the panel was hidden.
        EXPECT_EQ(rc.bottom, rcVisible.bottom) << c.pszName;
        EXPECT_EQ(IsSipVisible(), c.nType != SIP_TYPE_HIDE) << c.pszName;
    }
}

// The panel stands on the bar of its default height: on a 720-high screen, method A's 300 keys over
// 68 leave 352 rows above them; method B's 260 leave 392.
TEST_F(PanelTest, VisibleRectEndsAtThePanelOfTheCurrentMethod)
{
    RECT rc = {};
    ShowSip(&rc, INPUT_MODE_TEXT, -1);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 480);
    EXPECT_EQ(rc.bottom, 720 - 68 - jxplat::SIP_PANEL_HEIGHT_A);
    UseMethod(jxplat::kSipImClsidB);
    // A height of 0 removes the bar, so method B leaves 720 - 260 = 460 rows here. The panel is
    // still shown from the call above when the method changes.
    ShowSip(&rc, INPUT_MODE_TEXT, 0);
    EXPECT_EQ(rc.bottom, 720 - jxplat::SIP_PANEL_HEIGHT_B);
    // The rectangle is optional: with null the call still hides the panel and hands the null back.
    EXPECT_EQ(ShowSip(nullptr, SIP_TYPE_HIDE, -1), nullptr);
    EXPECT_FALSE(IsSipVisible());
    EXPECT_EQ(GetSipVisibleRect(nullptr), nullptr);
}

TEST_F(PanelTest, HideSipOnlyHidesAShownPanel)
{
    HideSip();
    EXPECT_TRUE(jxplat::TakeSipRecords().empty());
    ShowSip(nullptr, INPUT_MODE_DEFAULT, -1);
    // Empties the list of the Show record, so the single record checked below is the hide.
    jxplat::TakeSipRecords();
    HideSip();
    std::vector<SipRecord> records = jxplat::TakeSipRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, SipRecordKind::Hide);
    EXPECT_TRUE(records[0].bWasVisible);
}

TEST_F(PanelTest, SwitchingMethodsIsRecordedAndUnknownMethodsRefused)
{
    CLSID b = jxplat::kSipImClsidB;
    ASSERT_TRUE(SipSetCurrentIM(&b));
    // Choosing the method that is already current succeeds but adds no record, which is why one
    // SetIm is expected for two calls. The refused calls add none either, and leave B current.
    ASSERT_TRUE(SipSetCurrentIM(&b));
    CLSID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_FALSE(SipSetCurrentIM(&unknown));
    EXPECT_FALSE(SipSetCurrentIM(nullptr));
    CLSID current = {};
    ASSERT_TRUE(SipGetCurrentIM(&current));
    EXPECT_TRUE(current == jxplat::kSipImClsidB);
    std::vector<SipRecord> records = jxplat::TakeSipRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, SipRecordKind::SetIm);
    EXPECT_TRUE(records[0].clsid == jxplat::kSipImClsidB);
}

TEST_F(PanelTest, SetSipDefaultHeightWritesOnlyForTheKnownMethods)
{
    EXPECT_TRUE(SetSipDefaultHeight(90));
    EXPECT_EQ(ReadDefaultHeight(jxplat::kSipImClsidA), 90);
    UseMethod(jxplat::kSipImClsidB);
    // Zero is a height like any other and is written; ReadDefaultHeight tells it apart from a
    // missing key by giving -1 for the latter.
    EXPECT_TRUE(SetSipDefaultHeight(0));
    EXPECT_EQ(ReadDefaultHeight(jxplat::kSipImClsidB), 0);
    UseMethod(jxplat::kSipImClsidPlain);
    EXPECT_FALSE(SetSipDefaultHeight(50));
    EXPECT_EQ(ReadDefaultHeight(jxplat::kSipImClsidPlain), -1);
}

// Malformed data never reaches a method.
TEST_F(PanelTest, StandInRefusesBadInfo)
{
    SIPINFO info = {};
    info.cbSize = sizeof(info) - 8;
    EXPECT_FALSE(SipGetInfo(&info));
    EXPECT_FALSE(SipGetInfo(nullptr));
    info.cbSize = sizeof(info);
    // A successful get fills the structure first, so the refusals below turn on the method data
    // set afterwards and not on a bad cbSize.
    ASSERT_TRUE(SipGetInfo(&info));
    // Method A is current and takes 16 bytes in the table above, so the size fits; the first word
    // is the one that begins method B's data.
    uint32_t words[4] = {0x8888FFFF, 1, 0, 0};
    info.pvImData = words;
    info.dwImDataSize = 16;
    EXPECT_FALSE(SipSetInfo(&info));
    // The size is one byte over the limit while the array holds 16 bytes, so copying before
    // checking the size would read past its end.
    info.dwImDataSize = SIP_MAX_IMDATA + 1;
    EXPECT_FALSE(SipSetInfo(&info));
    // A size without a pointer is refused even though 4 is within the limit.
    info.pvImData = nullptr;
    info.dwImDataSize = 4;
    EXPECT_FALSE(SipSetInfo(&info));
    EXPECT_TRUE(jxplat::TakeSipRecords().empty());
}

TEST_F(PanelTest, PanelWindowIsFoundAgainAfterTheMethodRestarts)
{
    HWND hFirst = FindSipWindow();
    ASSERT_NE(hFirst, nullptr);
    // The panel window is the first child of the SipWndClass window, not that window itself.
    EXPECT_EQ(GetWindow(FindWindowW(u"SipWndClass", nullptr), GW_CHILD), hFirst);
    EXPECT_EQ(FindSipWindow(), hFirst);
    // The restart destroys the window, so a handle kept from before is dead and the search has to
    // give a new one.
    jxplat::RestartSipInputMethod();
    EXPECT_FALSE(IsWindow(hFirst));
    HWND hSecond = FindSipWindow();
    ASSERT_NE(hSecond, nullptr);
    EXPECT_NE(hSecond, hFirst);
    EXPECT_TRUE(IsWindow(hSecond));
    UseMethod(jxplat::kSipImClsidB);
    // With method B current there is no panel window to find, and null is the normal answer.
    EXPECT_EQ(FindSipWindow(), nullptr);
}

TEST_F(PanelTest, ClipboardHintReachesThePanelWindowOfMethodA)
{
    NotifySipClipboard();
    // The message arrives on its own time, so the test waits for it before taking the list.
    ASSERT_TRUE(jxplat::WaitSipPanelMessages(1, jxtest::kPatienceMs));
    std::vector<jxplat::SipPanelMessage> messages = jxplat::TakeSipPanelMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].uMsg, GetSipCommandMessage());
    EXPECT_EQ(messages[0].wParam, 3u);
    EXPECT_EQ(messages[0].lParam, 0);
    // Registering the same string again gives the same number within a session, so both sides can
    // agree on the message by its name.
    EXPECT_EQ(GetSipCommandMessage(), RegisterWindowMessageW(u"WM_P3_Z2"));

    UseMethod(jxplat::kSipImClsidB);
    NotifySipClipboard();
    // Nothing is expected for method B, so this wait runs its full 50 ms; a long one would only
    // slow the test.
    EXPECT_FALSE(jxplat::WaitSipPanelMessages(1, 50));
}

// When bPresent is false the value is absent before the call and dwValue is not used; dwAfter is
// what the registry holds once the setting has been asked for.
struct ClickCase
{
    bool bPresent;
    DWORD dwValue;
    BOOL bOn;
    DWORD dwAfter;
};

TEST(KeyClick, KeyValueDecidesAndAMissingOneIsWrittenAsOn)
{
    // In this table 0x10000 alone means off; 0 and 5 both count as on, so the value is no plain
    // boolean. Values that exist are left as they were, and only the missing one becomes 1.
    const ClickCase cases[] = {
        {false, 0, TRUE, 1}, {true, 1, TRUE, 1}, {true, 0x10000, FALSE, 0x10000},
        {true, 0, TRUE, 0},  {true, 5, TRUE, 5},
    };
    for (const ClickCase& c : cases) {
        HKEY hKey = nullptr;
        DWORD dwDisposition = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &hKey, &dwDisposition),
                  ERROR_SUCCESS);
        // Clears what the previous case left. The result is not checked, since the value may not
        // exist yet.
        RegDeleteValueW(hKey, u"Key");
        if (c.bPresent)
            RegSetValueExW(hKey, u"Key", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.dwValue), 4);
        // The question comes before the read below because asking is what writes a missing value;
        // in the first case the read would otherwise fail.
        EXPECT_EQ(IsKeyClickOn(), c.bOn) << c.dwValue;
        DWORD dwValue = 0, cbValue = 4, dwType = 0;
        ASSERT_EQ(
            RegQueryValueExW(hKey, u"Key", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue),
            ERROR_SUCCESS);
        EXPECT_EQ(dwValue, c.dwAfter);
        RegCloseKey(hKey);
    }
    // Checks the setter through the getter in both directions, ending with the click on.
    SetKeyClickOn(FALSE);
    EXPECT_FALSE(IsKeyClickOn());
    SetKeyClickOn(TRUE);
    EXPECT_TRUE(IsKeyClickOn());
}

} // namespace
