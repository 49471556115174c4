// The profile files' parser on small UTF-16 fixtures, and the profile index over the operator's copy
// and the user's file as the registry names them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/PlatformApi.h"

namespace {

// Writes small profile files below the directory named by JXKIVO_DEVICE, or the current one, and
// reads them back through the INI functions and PlatformApi's profile calls. WriteRaw takes a
// relative path with forward slashes, and DevicePath turns the same path into the rooted backslash
// form that the functions under test are given. The section and value tests need only their files.
// The Profiles tests also call SetOperator before reading, because the registry values it writes
// choose the operator's file and the user's file.
std::filesystem::path DeviceRoot()
{
    const char* pszRoot = std::getenv("JXKIVO_DEVICE");
    return pszRoot != nullptr ? pszRoot : ".";
}

// Writes $JXKIVO_DEVICE/<relative> as UTF-16 little-endian, with the byte-order mark when asked.
void WriteRaw(const std::string& relative, const std::string& bytes)
{
    std::filesystem::path path = DeviceRoot() / relative;
    // Opening an ofstream does not create missing directories, so the parents are made first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each character becomes two bytes, low byte first: 'A' (0x0041) is written as 41 00. With bBom
// false the same text is written without the mark, which the parser is expected to read as a file
// with no sections.
std::string Utf16(std::u16string_view text, bool bBom = true)
{
    std::string bytes = bBom ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    return bytes;
}

// Widens byte by byte, so it suits ASCII names only: "ini/long.ini" becomes "\ini\long.ini".
std::u16string DevicePath(const std::string& relative)
{
    std::u16string path = u"\\";
    for (char ch : relative)
        path.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
    return path;
}

// Walks the indexes from 0 to the count and expects each of them to give a name. The buffer is
// cleared for every index, so a failed lookup adds an empty name instead of repeating the one
// before. EXPECT is used because ASSERT cannot return from a function with a result.
std::vector<std::u16string> SectionNames(const std::u16string& path)
{
    std::vector<std::u16string> names;
    int nCount = CountIniSections(path.c_str());
    for (int i = 0; i < nCount; ++i) {
        WCHAR szName[CONNECT_NODE_TEXT_LENGTH] = {};
        EXPECT_TRUE(GetIniSectionName(szName, i, path.c_str()));
        names.emplace_back(szName);
    }
    return names;
}

// pszName is both the test's name and the fixture's file name, so it must be unique in the table
// and hold only letters, digits or underscores, as GoogleTest requires of parameter names.
struct SectionCase
{
    const char* pszName;
    std::string bytes;
    std::vector<std::u16string> sections;
};

// A header counts only if it starts its line and a closing bracket stands right before the line
// end or the end of the text. So "[a]b]" gives "a]b", while "[x]y" gives nothing. In "[a]\rX\n"
// the lone return does not end the line, which leaves X after the bracket. The last case passes
// the length 9 (4 + 1 + 4 characters) because a string built from the bare pointer would end at
// the zero and lose "[b]".
const SectionCase kSectionCases[] = {
    {"NoByteOrderMark", Utf16(u"[a]\r\nK=1\r\n", false), {}},
    {"EmptyFile", "", {}},
    {"OneByte", "\xFF", {}},
    {"OnlyTheMark", "\xFF\xFE", {}},
    {"HeaderOnLastLineWithoutLineEnd", Utf16(u"[a]\r\nK=1\r\n[b]"), {u"a", u"b"}},
    {"TextAfterBracketIsNoHeader", Utf16(u"[x]y\n[z]\n"), {u"z"}},
    {"BracketNotAtLineStartIsNoHeader", Utf16(u" [a]\nK=[b]\n\n[c]\n"), {u"c"}},
    {"LaterBracketClosesTheHeader", Utf16(u"[a]b]\r\n"), {u"a]b"}},
    {"UnclosedBracketIsNoHeader", Utf16(u"[abc\n[d]\n"), {u"d"}},
    {"LoneCarriageReturnIsNoLineEnd", Utf16(u"[a]\rX\n[b]\r\n"), {u"b"}},
    {"TextStopsAtZeroCharacter", Utf16(std::u16string(u"[a]\n\0[b]\n", 9)), {u"a"}},
};

class IniSections : public ::testing::TestWithParam<SectionCase>
{
};

// Checks two routes against each other: names listed by index must equal the table in order and
// number, and every listed name must also be found by IniHasSection.
TEST_P(IniSections, AreFoundInFileOrder)
{
    const SectionCase& c = GetParam();
    std::string relative = std::string("ini/") + c.pszName + ".ini";
    WriteRaw(relative, c.bytes);
    std::u16string path = DevicePath(relative);
    EXPECT_EQ(SectionNames(path), c.sections);
    for (const std::u16string& name : c.sections)
        EXPECT_TRUE(IniHasSection(name.c_str(), path.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Table, IniSections, ::testing::ValuesIn(kSectionCases),
                         [](const ::testing::TestParamInfo<SectionCase>& info) {
                             return info.param.pszName;
                         });

TEST(IniSections, MissingFileAndLongNames)
{
    EXPECT_EQ(CountIniSections(u"\\ini\\missing.ini"), 0);
    WCHAR szName[CONNECT_NODE_TEXT_LENGTH] = u"unchanged";
    EXPECT_FALSE(GetIniSectionName(szName, 0, u"\\ini\\missing.ini"));
    // A failed lookup must leave the caller's buffer as it was.
    EXPECT_EQ(std::u16string(szName), u"unchanged");
    std::u16string longName(300, u'n');
    WriteRaw("ini/long.ini", Utf16(u"[" + longName + u"]\n"));
    EXPECT_TRUE(GetIniSectionName(szName, 0, u"\\ini\\long.ini"));
    // The 300 character name is cut to 254 and the call still reports success, so a caller cannot
    // tell from the result that a name was shortened.
    EXPECT_EQ(std::u16string(szName), std::u16string(254, u'n'));
    EXPECT_FALSE(GetIniSectionName(szName, 1, u"\\ini\\long.ini"));
    EXPECT_FALSE(IniHasSection(u"", u"\\ini\\long.ini"));
}

// value is compared only when the key was found; in the rows with bFound false it is just a
// filler.
struct ValueCase
{
    const char16_t* pszSection;
    const char16_t* pszKey;
    bool bFound;
    std::u16string value;
};

// The fixture is built around near misses. PASSPORT=9999 stands before PORT=80, so a plain
// substring search for PORT would give 9999. AGENCY exists only in the second section, so finding
// it under CMNET would mean the search ran past the next header. PROXY has no equals sign and
// counts as absent, while NAME= counts as present with an empty value. MMSC is split at its first
// equals sign only, and it ends the file without a line end.
TEST(IniValues, KeysMatchAtLineStartWithinTheirSectionAndRunToTheLineEnd)
{
    WriteRaw("ini/profiles.ini", Utf16(u"[CMNET]\r\n"
                                       u"APN=cmnet\r\n"
                                       u"PASSPORT=9999\r\n"
                                       u"PORT=80\r\n"
                                       u"NAME=\r\n"
                                       u"[CMWAP]\n"
                                       u"APN=cmwap\n"
                                       u"PROXY\n"
                                       u"AGENCY=10.0.0.172\n"
                                       u"MMSC=http://mmsc/x=1"));
    const ValueCase cases[] = {
        {u"CMNET", u"APN", true, u"cmnet"},
        {u"CMNET", u"PORT", true, u"80"},
        {u"CMNET", u"NAME", true, u""},
        {u"CMNET", u"AGENCY", false, u""},
        {u"CMNET", u"ASSPORT", false, u""},
        {u"CMWAP", u"PN", false, u""},
        {u"CMWAP", u"PROXY", false, u""},
        {u"CMWAP", u"AGENCY", true, u"10.0.0.172"},
        {u"CMWAP", u"MMSC", true, u"http://mmsc/x=1"},
        {u"CMNE", u"APN", false, u""},
        {u"MISSING", u"APN", false, u""},
    };
    for (const ValueCase& c : cases) {
        // Starts as null because the delete[] below also runs for the rows where no value is
        // found. A found value is an array that the caller must free.
        WCHAR* pszValue = nullptr;
        BOOL bFound = GetIniString(c.pszSection, c.pszKey, &pszValue, u"\\ini\\profiles.ini");
        std::string what = std::string(c.pszKey, c.pszKey + std::char_traits<char16_t>::length(c.pszKey));
        EXPECT_EQ(bFound != FALSE, c.bFound) << what;
        if (bFound)
            EXPECT_EQ(std::u16string(pszValue), c.value) << what;
        delete[] pszValue;
    }
    int nPort = 0;
    EXPECT_TRUE(GetIniInt(u"CMNET", u"PORT", &nPort, u"\\ini\\profiles.ini"));
    EXPECT_EQ(nPort, 80);
    WriteRaw("ini/passport.ini", Utf16(u"[A]\nPASSPORT=5\n"));
    // Only PASSPORT exists here, so a match inside the line would wrongly report a port of 5.
    EXPECT_FALSE(GetIniInt(u"A", u"PORT", &nPort, u"\\ini\\passport.ini"));
}

// The registry as the profile functions read it.
void SetOperator(const DWORD* pdwId, const char16_t* pszUserFile)
{
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    // An ASSERT in a helper returns from the helper only; the calling test is marked as failed but
    // goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"DialParameter", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &hKey, &dwDisposition),
              ERROR_SUCCESS);
    // A null pdwId removes the value, since one stored by an earlier test could still be there and
    // the case of a missing identifier needs it gone.
    if (pdwId != nullptr)
        RegSetValueExW(hKey, u"subScriberId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(pdwId),
                       sizeof(DWORD));
    else
        RegDeleteValueW(hKey, u"subScriberId");
    RegCloseKey(hKey);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Path", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &hKey, &dwDisposition),
              ERROR_SUCCESS);
    RegSetValueExW(hKey, u"UsrConnectNodePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(pszUserFile),
                   static_cast<DWORD>((std::char_traits<char16_t>::length(pszUserFile) + 1) * sizeof(WCHAR)));
    RegCloseKey(hKey);
}

std::vector<std::u16string> ProfileNames()
{
    std::vector<std::u16string> names;
    int nCount = PlatformApi::Dial_GetConnectNodeCount();
    for (int i = 0; i < nCount; ++i) {
        WCHAR szName[CONNECT_NODE_TEXT_LENGTH] = {};
        PlatformApi::Dial_GetConnectNodeName(szName, i);
        names.emplace_back(szName);
    }
    return names;
}

// Writes the operator's file and the user's file anew for each test. The user's file has no line
// end after PORT=8080, so reading that port also covers a value that runs to the end of the file.
class Profiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteRaw("Windows/46000.ini",
                 Utf16(u"[CMNET]\r\nAPN=cmnet\r\n[CMWAP]\r\nAPN=cmwap\r\nAGENCY=10.0.0.172\r\n"
                       u"PORT=80\r\nNAME=wap\r\nPASSWORD=secret\r\nMMSC=http://mmsc\r\n"));
        WriteRaw("Disk/user.ini", Utf16(u"[Home]\nAPN=home.apn\nPORT=8080"));
    }
};

TEST_F(Profiles, IndexRunsOverTheOperatorCopyThenTheUserFile)
{
    // The identifier picks the file by its decimal digits: 46000 stands for 46000.ini, whose copy
    // 46000cpy.ini is the one the profile calls name.
    const DWORD dwId = 46000;
    SetOperator(&dwId, u"\\Disk\\user.ini");
    DWORD dwRead = 0;
    EXPECT_EQ(PlatformApi::Dial_GetOperatorIdentifier(&dwRead), 1);
    EXPECT_EQ(dwRead, 46000u);
    // The result is a code and not a flag: 1 when the output was written, 3 for a null pointer.
    EXPECT_EQ(PlatformApi::Dial_GetOperatorIdentifier(nullptr), 3);
    WCHAR szFile[MAX_PATH] = {};
    PlatformApi::Dial_GetOperatorConnectFile(szFile);
    EXPECT_EQ(std::u16string(szFile), u"\\Windows\\46000cpy.ini");
    EXPECT_TRUE(std::filesystem::exists(DeviceRoot() / "Windows" / "46000cpy.ini"));
    EXPECT_EQ(ProfileNames(), (std::vector<std::u16string>{u"CMNET", u"CMWAP", u"Home"}));
    WCHAR szName[CONNECT_NODE_TEXT_LENGTH] = u"unchanged";
    // The index runs on across both files: 0 and 1 are CMNET and CMWAP, 2 is Home. So 3 is the
    // first one past the end and must not touch the buffer.
    PlatformApi::Dial_GetConnectNodeName(szName, 3);
    EXPECT_EQ(std::u16string(szName), u"unchanged");
}

// szName is the input and selects the section; the other fields are filled from its keys. The
// names differ in places: AGENCY goes to szProxy and NAME to szUser. The copy lengths include the
// closing zero, such as 6 for "CMWAP".
TEST_F(Profiles, InfoFillsTheKeysPresentAndKeepsTheOthers)
{
    const DWORD dwId = 46000;
    SetOperator(&dwId, u"\\Disk\\user.ini");
    ConnectNodeInfo wap{};
    std::char_traits<char16_t>::copy(wap.szName, u"CMWAP", 6);
    ASSERT_TRUE(PlatformApi::Dial_GetConnectNodeInfo(&wap));
    EXPECT_EQ(std::u16string(wap.szApn), u"cmwap");
    EXPECT_EQ(std::u16string(wap.szUser), u"wap");
    EXPECT_EQ(std::u16string(wap.szPassword), u"secret");
    EXPECT_EQ(std::u16string(wap.szProxy), u"10.0.0.172");
    EXPECT_EQ(std::u16string(wap.szMmsc), u"http://mmsc");
    EXPECT_EQ(wap.dwPort, 80u);

    ConnectNodeInfo home{};
    std::char_traits<char16_t>::copy(home.szName, u"Home", 5);
    // The Home section has no NAME key, so this text must survive the call.
    std::char_traits<char16_t>::copy(home.szUser, u"kept", 5);
    ASSERT_TRUE(PlatformApi::Dial_GetConnectNodeInfo(&home));
    EXPECT_EQ(std::u16string(home.szApn), u"home.apn");
    EXPECT_EQ(std::u16string(home.szUser), u"kept");
    EXPECT_EQ(home.dwPort, 8080u);

    // Fails first with an empty name and then with a name that neither file holds.
    ConnectNodeInfo none{};
    EXPECT_FALSE(PlatformApi::Dial_GetConnectNodeInfo(&none));
    std::char_traits<char16_t>::copy(none.szName, u"Nowhere", 8);
    EXPECT_FALSE(PlatformApi::Dial_GetConnectNodeInfo(&none));
}

TEST_F(Profiles, MissingOperatorIdentifierListsOnlyTheUserProfiles)
{
    SetOperator(nullptr, u"\\Disk\\user.ini");
    // 99 shows that the call really writes: with no value in the registry it still returns 1, but
    // stores 0.
    DWORD dwRead = 99;
    EXPECT_EQ(PlatformApi::Dial_GetOperatorIdentifier(&dwRead), 1);
    EXPECT_EQ(dwRead, 0u);
    // Starts non-empty to prove that the path is cleared when there is no operator.
    WCHAR szFile[MAX_PATH] = u"x";
    PlatformApi::Dial_GetOperatorConnectFile(szFile);
    EXPECT_EQ(szFile[0], 0);
    EXPECT_EQ(ProfileNames(), std::vector<std::u16string>{u"Home"});
}

// The first two calls name a key that they have to create themselves, which the RegOpenKeyExW
// below proves by opening it. They still return false, since the value is missing, and dwOut keeps
// its 7.
TEST(RegGetDwordCreate, ReadsOnlyFourByteValuesAndCreatesTheKey)
{
    DWORD dwOut = 7;
    EXPECT_FALSE(RegGetDwordCreate(HKEY_LOCAL_MACHINE, u"Test\\Fresh", u"Missing", nullptr));
    EXPECT_FALSE(RegGetDwordCreate(HKEY_LOCAL_MACHINE, u"Test\\Fresh", u"Missing", &dwOut));
    EXPECT_EQ(dwOut, 7u);
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Fresh", 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
    // Eight bytes whose low four would read as 1. The call must refuse the value for its size and
    // not cut it down to a DWORD.
    const BYTE wide[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    RegSetValueExW(hKey, u"Wide", 0, REG_BINARY, wide, sizeof(wide));
    DWORD dwValue = 42;
    RegSetValueExW(hKey, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
    RegCloseKey(hKey);
    EXPECT_FALSE(RegGetDwordCreate(HKEY_LOCAL_MACHINE, u"Test\\Fresh", u"Wide", &dwOut));
    EXPECT_TRUE(RegGetDwordCreate(HKEY_LOCAL_MACHINE, u"Test\\Fresh", u"Value", &dwOut));
    EXPECT_EQ(dwOut, 42u);
}

} // namespace
