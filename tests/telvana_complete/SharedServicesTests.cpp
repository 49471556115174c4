// The services that need no daemon: the shared record between processes, the PIN cache, the
// settings on a scratch registry, the sibling checks and starts, the OAM ids and the log line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "TvnSettings.h"
#include "TvnShareData.h"
#include "TvnSiblings.h"
#include "jxplat/debug.h"
#include "jxplat/device.h"
#include "jxplat/registry.h"
#include "windows.h"

namespace {

// Runs the peer program with mode as its argument and turns its "name=value" output into a map.
// Text without "=" is dropped, and a name printed twice keeps its last value. If popen fails the
// map is empty, so looking up "exit" gives an empty string rather than "0".
std::map<std::string, std::string> RunPeer(const std::string& mode)
{
    std::map<std::string, std::string> fields;
    FILE* p = popen((std::string(TELVANA_PEER_PROGRAM) + " " + mode).c_str(), "r");
    if (!p)
        return fields;
    char line[256];
    while (std::fgets(line, sizeof(line), p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        size_t eq = s.find('=');
        if (eq != std::string::npos)
            fields[s.substr(0, eq)] = s.substr(eq + 1);
    }
    // pclose waits for the peer to end, so whatever it wrote to the shared record is in place when
    // RunPeer returns. The number is a wait status, in which "0" means a normal exit with code 0.
    fields["exit"] = std::to_string(pclose(p));
    return fields;
}

// Makes a string object so that EXPECT_EQ compares characters and not pointers. The text must be
// terminated.
std::u16string Text(const char16_t* p)
{
    return std::u16string(p);
}

// Holds only while nothing has written to the record yet, so it has to come before the tests
// below, which store an operator and a phone model.
TEST(SharedRecord, StartsAtItsInitialValues)
{
    DWORD value = 0;
    ASSERT_EQ(1, TVN_SGetCurrentOperator(&value));
    EXPECT_EQ(0xFFFFFFFFu, value);
    ASSERT_EQ(1, TVN_SGetSIMStatus(&value));
    EXPECT_EQ(0u, value);
    // The buffer starts non-empty, so an empty result shows that the getter wrote a terminator.
    char16_t model[32] = u"x";
    ASSERT_EQ(1, TVN_SGetPhoneModel(model, 32));
    EXPECT_EQ(u"", Text(model));
}

// Covers both directions: values set here must show up in the peer's output, then values stored by
// the peer must be readable through this process's getters.
TEST(SharedRecord, OneProcessWritesAndAnotherReads)
{
    ASSERT_EQ(1, TVN_SSetExistedCallCnt(2));
    ASSERT_EQ(1, TVN_SSetPinPassword(u"1234"));
    ASSERT_EQ(1, TVN_SSetPowerOffFlag());
    auto seen = RunPeer("read");
    EXPECT_EQ("2", seen["calls"]);
    EXPECT_EQ("1234", seen["pin"]); // the other process has the device's key too
    EXPECT_EQ("1", seen["poweroff"]);
    ASSERT_EQ(1, TVN_SClrPowerOffFlag());
    // Unlike the other getters here, this one returns the flag itself instead of a status with an
    // output pointer.
    EXPECT_EQ(0u, TVN_SGetPowerOffFlag());

    // A clean exit is required first, since otherwise the reads below would be judged on values
    // the peer may not have stored.
    ASSERT_EQ("0", RunPeer("write")["exit"]);
    DWORD value = 0;
    TVN_SGetCurrentOperator(&value);
    EXPECT_EQ(46001u, value);
    TVN_SGetMissedCallCnt(&value);
    EXPECT_EQ(7u, value);
    char16_t imsi[20];
    ASSERT_EQ(1, TVN_SGetPhoneIMSI(imsi, 20));
    EXPECT_EQ(u"460001234567890", Text(imsi));
}

TEST(SharedRecord, TextsMustFitTheirFieldsAndTheCallersBuffer)
{
    struct Case
    {
        int (*set)(LPCWSTR);
        int (*get)(LPWSTR, int);
        // Longest text the field takes, without its terminator.
        size_t maxChars;
    };
    const Case cases[] = {{TVN_SSetPhoneModel, TVN_SGetPhoneModel, 31},
                          {TVN_SSetPhoneIMEI, TVN_SGetPhoneIMEI, 15},
                          {TVN_SSetPhoneIMSI, TVN_SGetPhoneIMSI, 19}};
    for (const Case& c : cases) {
        // For the IMEI row this is fifteen eights: they are stored, while the same text with a 9
        // added is sixteen characters and is refused.
        std::u16string full(c.maxChars, u'8');
        EXPECT_EQ(0, c.set((full + u"9").c_str()));
        ASSERT_EQ(1, c.set(full.c_str()));
        char16_t out[40];
        // The size passed to a getter counts the terminator, so a text of 15 characters fails with
        // 15 and succeeds with 16. The array of 40 is larger than either size used in any row.
        EXPECT_EQ(0, c.get(out, int(c.maxChars)));
        ASSERT_EQ(1, c.get(out, int(c.maxChars + 1)));
        EXPECT_EQ(full, Text(out));
    }
}

// Looks at the raw bytes of the mapping, because the PIN getter returns plain text and so can't
// show how the PIN is stored.
TEST(SharedRecord, PinIsKeptOnlyEnciphered)
{
    ASSERT_EQ(1, TVN_SSetPinPassword(u"4321"));
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, TVN_SHARE_DATA_SIZE,
                                        TVN_SHARE_DATA_NAME);
    ASSERT_NE(nullptr, mapping);
    // Creating a mapping under an existing name also returns a valid handle, so only the last
    // error tells the two cases apart. A newly created section would be all zeros, and the
    // searches below would pass without having seen the record.
    ASSERT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    auto* record = static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, TVN_SHARE_DATA_SIZE));
    ASSERT_NE(nullptr, record);
    // The length is given explicitly because the record contains zero bytes, at which a plain C
    // string would end.
    const std::string bytes(reinterpret_cast<const char*>(record), TVN_SHARE_DATA_SIZE);
    // The PIN as UTF-16 in memory: each digit followed by a zero byte, eight bytes in all. An
    // octal escape takes at most three digits, so \0003 is a zero byte and then the character 3.
    // The next check looks for the one-byte form.
    EXPECT_EQ(std::string::npos, bytes.find(std::string("4\0003\0002\0001\0", 8)));
    EXPECT_EQ(std::string::npos, bytes.find("4321"));
    UnmapViewOfFile(record);
    CloseHandle(mapping);

    char16_t pin[8];
    ASSERT_EQ(1, TVN_SGetPinPassword(pin, 8));
    EXPECT_EQ(u"4321", Text(pin));
    // Four digits need five units with the terminator, so a buffer of four is refused. Likewise
    // seven digits are the longest PIN accepted, and they exactly fill the array of eight.
    EXPECT_EQ(0, TVN_SGetPinPassword(pin, 4));
    EXPECT_EQ(0, TVN_SSetPinPassword(u"12345678"));
    ASSERT_EQ(1, TVN_SSetPinPassword(u"1234567"));
    ASSERT_EQ(1, TVN_SGetPinPassword(pin, 8));
    EXPECT_EQ(u"1234567", Text(pin));
}

TEST(SharedRecord, PinNeverReachesTheDebugOutput)
{
    std::u16string seen;
    jxplat::SetDebugOutputSink([&](const std::u16string& s) { seen += s; });
    TVN_SSetPinPassword(u"9753");
    char16_t pin[8];
    TVN_SGetPinPassword(pin, 8);
    // The sink holds a reference to the local string, so it must be removed before the test
    // returns. There is no ASSERT between setting and removing it that could leave early.
    jxplat::SetDebugOutputSink({});
    EXPECT_EQ(std::u16string::npos, seen.find(u"9753"));
}

TEST(SignalLevel, StrengthsGiveBars)
{
    // The pairs sit on the edges of the ranges: -105 is still one bar and -104 is two, -83 is four
    // and -82 is five. The value -1 gives no bars although it is numerically above -50, so it
    // can't be handled by the same ascending comparison.
    const std::pair<int, int> cases[] = {{-1, 0},  {-120, 1}, {-110, 1}, {-105, 1}, {-104, 2},
                                         {-96, 3}, {-90, 4},  {-83, 4},  {-82, 5},  {-50, 5}};
    for (auto [strength, level] : cases)
        EXPECT_EQ(level, TVN_SConvertSignalStrengthToLevel(strength)) << strength;
}

TEST(OamEvents, IdsAreApartAndNamesFit)
{
    DWORD a = 0, b = 0;
    ASSERT_EQ(1, TVN_GenerateOamEventUniqueId(&a));
    ASSERT_EQ(1, TVN_GenerateOamEventUniqueId(&b));
    // The subtraction is unsigned, so the distance also comes out right if the counter wraps
    // between the two calls.
    EXPECT_GE(b - a, 10u);
    // Twelve letters of prefix, eight hex digits and the terminator make 21. The id is padded with
    // zeros and written in lower case, so 0x1A2B becomes 00001a2b, and a buffer of 20 is refused.
    char16_t name[21];
    ASSERT_EQ(1, TVN_GenerateOamSuccEventName(name, 21, 0x1A2B));
    EXPECT_EQ(u"TVNOAMSUCCEV00001a2b", Text(name));
    ASSERT_EQ(1, TVN_GenerateOamFailEventName(name, 21, 0xFFFFFFFF));
    EXPECT_EQ(u"TVNOAMFAILEVffffffff", Text(name));
    EXPECT_EQ(0, TVN_GenerateOamFailEventName(name, 20, 1));
}

// Each test starts with both settings keys removed, so a getter gives its default until the test
// stores something. Deleting an absent key fails, and that result is ignored.
class PhoneSettingsTest : public ::testing::Test
{
protected:
    // Only the settings' keys: the rest of the registry (the PIN cache's key) stays as it is.
    void SetUp() override
    {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, TVN_PHONE_SETTINGS_KEY);
        RegDeleteKeyW(HKEY_CURRENT_USER, TVN_FLYMODE_KEY);
    }
    // Writes straight to the registry, past the setters, so that values a setter would refuse can
    // be put there. A failed ASSERT leaves only this helper; the calling test goes on.
    static void Store(LPCWSTR name, DWORD value)
    {
        ASSERT_EQ(1, WriteRegisteryNonVolatileDWORD(HKEY_LOCAL_MACHINE, TVN_PHONE_SETTINGS_KEY, name, value));
    }
};

TEST_F(PhoneSettingsTest, AbsentValuesGiveTheDefaults)
{
    EXPECT_EQ(0u, TVN_SettingGetFlyMode());
    EXPECT_EQ(30000u, TVN_SettingGetLongMsgDelayTime());
    EXPECT_EQ(0u, TVN_SettingGetLongMsgReference());
    EXPECT_EQ(0u, TVN_SettingGetNwkStatusLogEnabled());
    EXPECT_EQ(1u, TVN_SettingGetRingdeckMonitorEnabled());
    EXPECT_EQ(1u, TVN_SettingGetTextdeckMonitorEnabled());
    EXPECT_EQ(10000u, TVN_SettingGetPeriodTimer());
    EXPECT_EQ(1u, TVN_SettingGetGPRSAttachOption());
    EXPECT_EQ(5u, TVN_SettingGetPwrOffAtRetryCnt());
    EXPECT_EQ(3000u, TVN_SettingGetPwrOffAtWaitTime());
}

TEST_F(PhoneSettingsTest, StoredValuesAreClampedOnReading)
{
    struct Case
    {
        LPCWSTR name;
        DWORD stored;
        DWORD (*get)();
        DWORD read;
    };
    // Out-of-range values aren't all treated alike. Waits, retries and delays go to the nearest
    // limit, as 70000 becomes 60000, but GPRSAttach 3 falls back to the default 1 and not to 2. A
    // switch reads any nonzero value as 1, as the 7 shows, and the message reference passes
    // unchanged.
    const Case cases[] = {
        {u"ATPWROffWait", 70000, TVN_SettingGetPwrOffAtWaitTime, 60000},
        {u"ATPWROffWait", 500, TVN_SettingGetPwrOffAtWaitTime, 1000},
        {u"ATPWROffRetry", 0, TVN_SettingGetPwrOffAtRetryCnt, 1},
        {u"ATPWROffRetry", 25, TVN_SettingGetPwrOffAtRetryCnt, 10},
        {u"GPRSAttach", 3, TVN_SettingGetGPRSAttachOption, 1},
        {u"GPRSAttach", 2, TVN_SettingGetGPRSAttachOption, 2},
        {u"LongMsgDelay", 100, TVN_SettingGetLongMsgDelayTime, 5000},
        {u"LongMsgDelay", 90000, TVN_SettingGetLongMsgDelayTime, 60000},
        {u"OAMPeriod", 20000, TVN_SettingGetPeriodTimer, 20000},
        {u"LogNetworkStatus", 7, TVN_SettingGetNwkStatusLogEnabled, 1},
        {u"RingdeckMonitor", 0, TVN_SettingGetRingdeckMonitorEnabled, 0},
        {u"LongMsgRefer", 123456, TVN_SettingGetLongMsgReference, 123456},
    };
    for (const Case& c : cases) {
        Store(c.name, c.stored);
        EXPECT_EQ(c.read, c.get()) << c.stored;
    }
}

// Two policies are told apart by the result. A refusing setter returns 0 and leaves the setting as
// it was; a clamping one returns 1 and stores the adjusted value, so a period of 500 reads back as
// 1000.
TEST_F(PhoneSettingsTest, SettersRefuseOrClampOutOfRangeValues)
{
    struct Case
    {
        int (*set)(DWORD);
        DWORD value;
        int result;
        DWORD (*get)();
        DWORD read; // after the call
    };
    // The order matters because the rows share one registry state. The refused waits come while
    // the value is still absent and therefore read back as the default 3000; after the row that
    // stores 1000 they would read 1000. The period row with 90000 comes last of its kind, and the
    // raw read below depends on it.
    const Case cases[] = {
        {TVN_SettingSetPwrOffAtWaitTime, 999, 0, TVN_SettingGetPwrOffAtWaitTime, 3000},
        {TVN_SettingSetPwrOffAtWaitTime, 60001, 0, TVN_SettingGetPwrOffAtWaitTime, 3000},
        {TVN_SettingSetPwrOffAtWaitTime, 1000, 1, TVN_SettingGetPwrOffAtWaitTime, 1000},
        {TVN_SettingSetPwrOffAtRetryCnt, 0, 0, TVN_SettingGetPwrOffAtRetryCnt, 5},
        {TVN_SettingSetPwrOffAtRetryCnt, 10, 1, TVN_SettingGetPwrOffAtRetryCnt, 10},
        {TVN_SettingSetGPRSAttachOption, 3, 0, TVN_SettingGetGPRSAttachOption, 1},
        {TVN_SettingSetGPRSAttachOption, 0, 1, TVN_SettingGetGPRSAttachOption, 0},
        {TVN_SettingSetPeriodTimer, 500, 1, TVN_SettingGetPeriodTimer, 1000},
        {TVN_SettingSetPeriodTimer, 90000, 1, TVN_SettingGetPeriodTimer, 60000},
        {TVN_SettingSetFlyMode, 5, 1, TVN_SettingGetFlyMode, 1},
        {TVN_SettingSetTextdeckMonitorEnabled, 0, 1, TVN_SettingGetTextdeckMonitorEnabled, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.set(c.value)) << c.value;
        EXPECT_EQ(c.read, c.get()) << c.value;
    }
    // What was written, exactly: the clamped period, and fly mode as 1 under the user's key.
    DWORD raw = 0;
    // Getters can bring a stored value into range while reading, so only a raw read shows that the
    // setter had already clamped it.
    ASSERT_EQ(1, ReadRegisteryDWORD(HKEY_LOCAL_MACHINE, TVN_PHONE_SETTINGS_KEY, u"OAMPeriod", &raw));
    EXPECT_EQ(60000u, raw);
    ASSERT_EQ(1, ReadRegisteryDWORD(HKEY_CURRENT_USER, TVN_FLYMODE_KEY, u"FlyModeFlag", &raw));
    EXPECT_EQ(1u, raw);
}

TEST_F(PhoneSettingsTest, ValuesOfAnotherTypeCountAsAbsent)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, TVN_PHONE_SETTINGS_KEY, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // Twelve bytes are five digits and a terminator at two bytes each. If the text were parsed as
    // a number, 70000 would be clamped to 60000; the expected 3000 shows that the type alone rules
    // it out.
    RegSetValueExW(key, u"ATPWROffWait", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"70000"), 12);
    // A REG_DWORD with two bytes instead of four. Read as a little-endian number it would be 5000,
    // which differs from the default 10000, so accepting the short value would be noticed.
    const BYTE shortWord[2] = {0x88, 0x13};
    RegSetValueExW(key, u"OAMPeriod", 0, REG_DWORD, shortWord, 2);
    RegCloseKey(key);
    EXPECT_EQ(3000u, TVN_SettingGetPwrOffAtWaitTime());
    EXPECT_EQ(10000u, TVN_SettingGetPeriodTimer());
    char16_t text[8];
    ASSERT_EQ(1, ReadRegisteryString(HKEY_LOCAL_MACHINE, TVN_PHONE_SETTINGS_KEY, u"ATPWROffWait", text, 8));
    EXPECT_EQ(u"70000", Text(text));
    EXPECT_EQ(0, ReadRegisteryString(HKEY_LOCAL_MACHINE, TVN_PHONE_SETTINGS_KEY, u"ATPWROffWait", text, 5));
}

TEST_F(PhoneSettingsTest, VolatileValuesAreForgottenAtRestart)
{
    ASSERT_EQ(1,
              WriteRegisteryVolatileDWORD(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Volatile", u"Count", 3));
    // This overload takes text in spite of the DWORD in its name, and the value is read back as a
    // string.
    ASSERT_EQ(
        1, WriteRegisteryVolatileDWORD(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Volatile", u"Name", u"abc"));
    char16_t text[8];
    ASSERT_EQ(1, ReadRegisteryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Volatile", u"Name", text, 8));
    EXPECT_EQ(u"abc", Text(text));
    // Simulates the restart inside this process. The value must have been readable before it, or
    // its absence afterwards would prove nothing.
    jxplat::RegistryRestart();
    DWORD value = 0;
    EXPECT_EQ(0, ReadRegisteryDWORD(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Volatile", u"Count", &value));
}

// Waits for an event that another process may not have created yet. Opening fails until the name
// exists, so it is retried every 20 ms; once open, the wait for the signal gets the full time
// again. With 10000 the call can therefore take about 20 seconds.
bool WaitForEvent(LPCWSTR name, DWORD ms)
{
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, name)) {
            DWORD r = WaitForSingleObject(h, ms);
            CloseHandle(h);
            return r == WAIT_OBJECT_0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Siblings, AProgramThatDoesNotRunLeavesNoMutexBehind)
{
    EXPECT_EQ(0, TVN_SCheckMondrelActivation());
    // Asked twice because a check that created the mutex and kept its handle would find its own
    // mutex the second time and report a running program.
    EXPECT_EQ(0, TVN_SCheckMondrelActivation());
    // The open handle is what makes the daemon look alive. A named mutex disappears with its last
    // handle, so after CloseHandle the check must return 0 again.
    HANDLE daemon = CreateMutexW(nullptr, FALSE, u"MondrelMutex");
    EXPECT_EQ(1, TVN_SCheckMondrelActivation());
    CloseHandle(daemon);
    EXPECT_EQ(0, TVN_SCheckMondrelActivation());
    EXPECT_EQ(0, TVN_SCheckTextdeckActivation());
}

TEST(Siblings, RingdeckStartsFromItsDevicePathAndIsSeenRunning)
{
    EXPECT_EQ(0, TVN_SActiveRingdeckProcess()); // nothing installed yet
    const std::string windows = jxplat::DeviceRoot() + "/Windows";
    mkdir(windows.c_str(), 0700);
    const std::string target = windows + "/Ringdeck.exe";
    {
        std::ifstream in(TELVANA_PEER_PROGRAM, std::ios::binary);
        // The inner block closes both files before the program is started. That flushes the copy,
        // and a file still open for writing can't be executed on Linux.
        std::ofstream out(target, std::ios::binary);
        out << in.rdbuf();
    }
    // Copying the contents doesn't carry over the execute permission.
    chmod(target.c_str(), 0700);

    // Manual-reset, so the signal stays set however late the other side begins to wait. It is
    // created before the start so that the name already exists when the program runs.
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, u"RingdeckQuit");
    // Opened before the start, since only a handle that exists by then could be inherited.
    HANDLE ours = CreateMutexW(nullptr, FALSE, u"TextdeckMutex");
    ASSERT_NE(0, TVN_SActiveRingdeckProcess());
    // A successful start doesn't mean that the program has got as far as creating its mutex, so
    // its ready event is awaited before the activation check.
    ASSERT_TRUE(WaitForEvent(u"RingdeckReady", 10000));
    EXPECT_EQ(1, TVN_SCheckRingdeckActivation());
    // The started program inherited none of our objects: closing ours ends it.
    CloseHandle(ours);
    EXPECT_EQ(0, TVN_SCheckTextdeckActivation());
    SetEvent(quit);
    bool gone = false;
    // The program needs some time to end after the signal. The check is repeated up to 500 times
    // with 10 ms between, about five seconds, and stops as soon as the mutex is gone.
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = TVN_SCheckRingdeckActivation() == 0;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
    CloseHandle(quit);
    EXPECT_EQ(0, TVN_SActiveTextdeckProcess());
}

TEST(TvnLog, LinesCarryTheTimeAndLevelPrefix)
{
    ASSERT_EQ(1, TVN_SWriteTvnLogFile(u"\\tvn.log", 3, u"network up\n"));
    // The second write must append, and the count of two below also needs the log not to exist
    // before this test.
    ASSERT_EQ(1, TVN_SWriteTvnLogFile(u"\\tvn.log", 12, u"second\n"));
    FILE* f = _wfopen(u"\\tvn.log", u"r");
    ASSERT_NE(nullptr, f);
    char16_t line[128];
    std::vector<std::string> lines;
    while (fgetws(line, 128, f)) {
        std::string s;
        // Narrowing each unit is enough because the expected text is plain ASCII. fgetws keeps the
        // newline, which is why the patterns end in one.
        for (char16_t* p = line; *p; ++p)
            s += char(*p);
        lines.push_back(s);
    }
    fclose(f);
    ASSERT_EQ(2u, lines.size());
    // regex_match has to cover the whole text, so anything extra before the time or after the
    // message fails. The level follows the seconds without a space and may have more than one
    // digit, as 12 shows.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\[3\] network up\n)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\[12\] second\n)")))
        << lines[1];
    EXPECT_EQ(0, TVN_SWriteTvnLogFile(u"\\no\\such\\folder\\tvn.log", 1, u"x\n"));
}

} // namespace
