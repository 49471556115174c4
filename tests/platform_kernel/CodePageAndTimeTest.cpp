// Code page conversions, the user-interface language, time conversions and the debug output.
#include <gtest/gtest.h>

#include <string>

#include "jxplat/clock.h"
#include "jxplat/debug.h"
#include "windows.h"

namespace {

// Checks conversions between code pages and UTF-16, the reported language, time conversions, and
// the path of debug text to a sink. ToNarrow and ToWide call the API twice, first for the size and
// then to convert, and expect both answers to agree; the round-trip tests build on them. Tests of
// terminators, short buffers and strict flags call the API directly, because there the return
// value and last error matter. The clock and sink tests replace settings that outlast them, so
// they put these back at the end.
std::string ToNarrow(UINT cp, const std::u16string& text, BOOL* usedDefault = nullptr)
{
    int n = WideCharToMultiByte(cp, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, usedDefault);
    std::string out((size_t)n, '\0');
    EXPECT_EQ(WideCharToMultiByte(cp, 0, text.c_str(), (int)text.size(), out.data(), n, nullptr, usedDefault),
              n);
    return out;
}

std::u16string ToWide(UINT cp, const std::string& text, DWORD flags = 0)
{
    int n = MultiByteToWideChar(cp, flags, text.data(), (int)text.size(), nullptr, 0);
    std::u16string out((size_t)n, u'\0');
    // Empty or rejected input has size 0. It must not reach the second call, where a size of 0
    // would ask for the length again.
    if (n > 0)
        EXPECT_EQ(MultiByteToWideChar(cp, flags, text.data(), (int)text.size(), out.data(), n), n);
    return out;
}

TEST(CodePage, Page936RoundTripAndCharactersOutsideBecomeQuestionMarks)
{
    // Starts as TRUE so that the check below proves the call wrote FALSE.
    BOOL used = TRUE;
    std::string gbk = ToNarrow(936, u"\u4e2d\u6587abc", &used);
    // The literal is split because a, b and c are hex digits and would be taken into the escape
    // before them.
    EXPECT_EQ(gbk, "\xD6\xD0\xCE\xC4"
                   "abc");
    EXPECT_FALSE(used);
    EXPECT_EQ(ToWide(CP_ACP, gbk), u"\u4e2d\u6587abc");
    EXPECT_EQ(GetACP(), 936u);

    // A Hangul syllable and a character beyond the BMP (one surrogate pair) are outside the code page.
    EXPECT_EQ(ToNarrow(CP_ACP, u"a\uD55Cb\U0001F600c", &used), "a?b?c");
    EXPECT_TRUE(used);
    // A lead byte without its trail byte.
    EXPECT_EQ(ToWide(936, "ab\x81"), u"ab?");
    // With the strict flag the same bytes fail instead of producing a question mark.
    EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, "ab\x81", 3, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, SizesTerminatorsAndShortBuffers)
{
    // A length of -1 includes the terminator in the count: three letters and a zero make 4.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    char16_t wide[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    char narrow[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u4e2d", -1, narrow, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(narrow, "\xD6\xD0");
    // The character itself fits in two bytes but its terminator does not, so the call fails as a
    // whole.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u4e2d", -1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(ToWide(1252, "caf\xE9"), u"caf\u00e9");
    EXPECT_TRUE(IsValidCodePage(936));
    EXPECT_FALSE(IsValidCodePage(1234));
    EXPECT_EQ(MultiByteToWideChar(1234, 0, "a", 1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(CodePage, Utf8RoundTripAndMalformedInput)
{
    std::u16string text = u"a\u00e9\u4e2d\U0001F600";
    std::string utf8 = ToNarrow(CP_UTF8, text);
    // The four characters take 1, 2, 3 and 4 bytes, which covers each UTF-8 length.
    EXPECT_EQ(utf8, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(ToWide(CP_UTF8, utf8), text);
    // An overlong form's bytes and an encoded surrogate are each replaced.
    EXPECT_EQ(ToWide(CP_UTF8, "a\xC0\xAF"
                              "b\xED\xA0\x80"),
              u"a\uFFFD\uFFFDb\uFFFD");
    EXPECT_EQ(ToWide(CP_UTF8, "\xE4\xB8"), u"\uFFFD");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, nullptr, 0), 0);
    // A lone surrogate cannot be written as UTF-8.
    EXPECT_EQ(ToNarrow(CP_UTF8, std::u16string(1, (char16_t)0xD800)), "\xEF\xBF\xBD");
}

TEST(Language, SimplifiedChineseByDefault)
{
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0804);
    EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0804);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0804u);
}

TEST(Time, SystemTimeAndFileTimeConvertBothWays)
{
    // The third field is the day of the week. It is ignored on input, so 0 is fine here, and the
    // conversion back fills in the real one.
    SYSTEMTIME st{2024, 2, 0, 29, 12, 34, 56, 789};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 4); // a Thursday
    EXPECT_EQ(back.wHour, 12);
    EXPECT_EQ(back.wMinute, 34);
    EXPECT_EQ(back.wSecond, 56);
    EXPECT_EQ(back.wMilliseconds, 789);

    SYSTEMTIME epoch{1970, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
    // FILETIME counts units of 100 ns from 1601, and 1970 lies 11644473600 seconds later.
    EXPECT_EQ(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime, 116444736000000000ull);
    // 2023 is not a leap year, so 29 February must be refused.
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));

    FILETIME local{}, universal{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &universal));
    EXPECT_EQ(CompareFileTime(&universal, &ft), 0);
}

TEST(Time, ManualWallClockMovesWithTheTickClock)
{
    jxplat::TickSetManual(5000);
    jxplat::WallClockSetManual(1700000000000LL); // 2023-11-14 22:13:20 UTC
    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2023);
    EXPECT_EQ(st.wHour, 22);
    EXPECT_EQ(st.wSecond, 20);
    // Advances 61 seconds on the tick clock alone: 22:13:20 becomes 22:14:21.
    jxplat::TickAdvance(61000);
    GetSystemTime(&st);
    EXPECT_EQ(st.wMinute, 14);
    EXPECT_EQ(st.wSecond, 21);
    jxplat::WallClockSetReal();
    jxplat::TickSetReal();
}

TEST(DebugOutput, TracesReachTheSinkFormatted)
{
    std::u16string got;
    jxplat::SetDebugOutputSink([&](const std::u16string& text) { got += text; });
    NKDbgPrintfW(u"x=%d %s\n", 5, u"\u4e2d");
    // The inner parentheses pass the format and its values to the macro as one argument.
    RETAILMSG(1, (TEXT("retail %08x\n"), 0xABu));
    RETAILMSG(0, (TEXT("never\n")));
    OutputDebugStringW(u"plain");
    // The sink holds a reference to the local string, so it has to go before the test returns.
    // Text sent afterwards must not arrive.
    jxplat::SetDebugOutputSink(nullptr);
    OutputDebugStringW(u"after");
    EXPECT_EQ(got, u"x=5 \u4e2d\nretail 000000ab\nplain");
}

} // namespace
