// The layer's one UTF-16 to UTF-8 rule, through every place that converts: the conversion itself, code
// page output, the debug output on stderr, file names and queue names. A lone surrogate shows as
// U+FFFD where text is only shown and is refused where it would name something.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "jxplat/device.h"
#include "jxplat/utf.h"
#include "msgqueue.h"
#include "windows.h"

namespace {

// One row feeds the whole parameterized suite, so a text added here is tried in conversion, code
// page output, debug output, file names and queue names alike. bWhole decides which outcome the
// naming tests expect.
struct UtfCase
{
    const char* pszName;
    std::u16string text;
    std::string utf8; // with U+FFFD for a lone surrogate
    bool bWhole;      // no lone surrogate
};

const UtfCase kCases[] = {
    {"LastTwoByteForm", u"a\u07FF", "a\xDF\xBF", true},
    {"FirstThreeByteForm", u"a\u0800", "a\xE0\xA0\x80", true},
    {"LastOfThePlane", u"a\uFFFF", "a\xEF\xBF\xBF", true},
    {"SurrogatePair", u"a\xD83D\xDE00", "a\xF0\x9F\x98\x80", true},
    {"LoneHighBeforeText", u"a\xD800z", "a\xEF\xBF\xBDz", false},
    {"LoneHighAtTheEnd", u"a\xDBFF", "a\xEF\xBF\xBD", false},
    {"LoneLow", u"a\xDC00z", "a\xEF\xBF\xBDz", false},
    {"PairInTheWrongOrder", u"a\xDC00\xD800", "a\xEF\xBF\xBD\xEF\xBF\xBD", false},
};

class Utf8Rule : public ::testing::TestWithParam<UtfCase>
{
};

TEST_P(Utf8Rule, ConversionReplacesAndReportsALoneSurrogate)
{
    const UtfCase& c = GetParam();
    // The old content must vanish, which shows that the conversion replaces the output and does
    // not append to it.
    std::string out = "left over";
    // A false result still comes with the full converted text, so the next check holds for both
    // kinds of row.
    EXPECT_EQ(jxplat::Utf16ToUtf8(c.text, &out), c.bWhole);
    EXPECT_EQ(out, c.utf8);
}

TEST_P(Utf8Rule, CodePageOutputShowsTheReplacement)
{
    const UtfCase& c = GetParam();
    // With no buffer the call returns the bytes needed. The source length is passed, so no
    // terminator is counted: the SurrogatePair row gives 1 + 4 = 5.
    int n = WideCharToMultiByte(CP_UTF8, 0, c.text.data(), static_cast<int>(c.text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, c.text.data(), static_cast<int>(c.text.size()), out.data(), n,
                                  nullptr, nullptr),
              n);
    EXPECT_EQ(out, c.utf8);
}

TEST_P(Utf8Rule, DebugOutputWritesTheReplacement)
{
    const UtfCase& c = GetParam();
    std::string path = std::string(jxplat::DeviceRoot()) + "/stderr.txt";
    // Pending text must leave before descriptor 2 is redirected, or it would land in the capture
    // file.
    fflush(stderr);
    int saved = dup(2);
    FILE* capture = fopen(path.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), 2);
    OutputDebugStringW((c.text + u"\n").c_str());
    // This flush has to come before descriptor 2 is restored, or buffered output would miss the
    // file.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(capture);
    std::ifstream in(path, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    // A search, not an equality, so other text around the message does no harm.
    EXPECT_NE(written.str().find(c.utf8 + "\n"), std::string::npos) << written.str();
}

TEST_P(Utf8Rule, FileNamesRefuseALoneSurrogate)
{
    const UtfCase& c = GetParam();
    CreateDirectoryW(u"\\Utf", nullptr);
    std::u16string name = u"\\Utf\\" + c.text;
    HANDLE hFile =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!c.bWhole) {
        EXPECT_EQ(hFile, INVALID_HANDLE_VALUE);
        return;
    }
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    CloseHandle(hFile);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(jxplat::DeviceRoot()) / "Utf" / c.utf8));
    EXPECT_TRUE(DeleteFileW(name.c_str()));
}

TEST_P(Utf8Rule, QueueNamesRefuseALoneSurrogate)
{
    const UtfCase& c = GetParam();
    // Room for 4 messages of up to 64 bytes; the closing TRUE asks for the reading end.
    MSGQUEUEOPTIONS options = {sizeof(MSGQUEUEOPTIONS), 0, 4, 64, TRUE};
    std::u16string name = u"utf-" + c.text;
    HANDLE hReader = CreateMsgQueue(name.c_str(), &options);
    if (!c.bWhole) {
        EXPECT_EQ(hReader, nullptr);
        return;
    }
    ASSERT_NE(hReader, nullptr);
    options.bReadAccess = FALSE;
    HANDLE hWriter = CreateMsgQueue(name.c_str(), &options);
    ASSERT_NE(hWriter, nullptr);
    char message[] = "one";
    // sizeof counts the terminator, so 4 bytes travel and the reader gets a finished string.
    EXPECT_TRUE(WriteMsgQueue(hWriter, message, sizeof message, 0, 0));
    char received[64] = {};
    DWORD dwRead = 0, dwFlags = 0;
    EXPECT_TRUE(ReadMsgQueue(hReader, received, sizeof received, &dwRead, 0, &dwFlags));
    EXPECT_EQ(std::string(received), "one");
    CloseMsgQueue(hWriter);
    CloseMsgQueue(hReader);
}

// The row name becomes part of the test name, so it must be unique and hold just letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Rule, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UtfCase>& info) { return info.param.pszName; });

// A name with a lone surrogate and the name with U+FFFD in its place stay two names: only the second
// can be made at all.
TEST(Utf8RuleNames, ALoneSurrogateNeverMeetsTheReplacementCharacter)
{
    MSGQUEUEOPTIONS options = {sizeof(MSGQUEUEOPTIONS), 0, 4, 64, TRUE};
    // This queue stays open during the next call: if the surrogate were replaced, that call would
    // find this queue and return a handle.
    HANDLE hReplacement = CreateMsgQueue(u"utf-\uFFFD", &options);
    ASSERT_NE(hReplacement, nullptr);
    EXPECT_EQ(CreateMsgQueue(u"utf-\xD800", &options), nullptr);
    CloseMsgQueue(hReplacement);
}

} // namespace
