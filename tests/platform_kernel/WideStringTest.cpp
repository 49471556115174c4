// The wide C runtime on char16_t: strings, conversions and the printf forms.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"

namespace {

// Formats into a fixed buffer and checks that the returned count equals the length of the text.
// This vswprintf takes no size, so a case must stay within 511 units and the terminator.
std::u16string Format(const char16_t* format, ...)
{
    char16_t buffer[512];
    va_list args;
    va_start(args, format);
    int n = vswprintf(buffer, format, args);
    va_end(args);
    EXPECT_EQ(n, (int)wcslen(buffer));
    return buffer;
}

TEST(WideFormat, FormatsTable)
{
    // Both strings are built while the array is initialised, so all formatting is done before the
    // loop compares. Less obvious rows: %hd cuts 65537 to 16 bits and gives 1, %s takes wide text
    // and %S narrow, %.*d with 3 and 2 gives 002, and %0d is a zero flag without a width.
    struct Case
    {
        std::u16string got;
        std::u16string want;
    } cases[] = {
        {Format(u"%d", -42), u"-42"},
        {Format(u"%i|%u", 7, 4000000000u), u"7|4000000000"},
        {Format(u"%x %X", 0xBEEFu, 0xBEEFu), u"beef BEEF"},
        {Format(u"%08x", 0x1234u), u"00001234"},
        {Format(u"%08X", 0xABCDu), u"0000ABCD"},
        {Format(u"%5d|%-5d|%05d", 42, 42, -42), u"   42|42   |-0042"},
        {Format(u"%02d:%02d", 5, 7), u"05:07"},
        {Format(u"%04lX", 0x804u), u"0804"},
        {Format(u"%s", u"\u4e2d\u6587"), u"\u4e2d\u6587"},
        {Format(u"%ls|%S|%hs", u"wide", "narrow", "h"), u"wide|narrow|h"},
        {Format(u"%S", "\xD6\xD0"), u"\u4e2d"}, // narrow text is in code page 936
        {Format(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcd"), u"[    ab][ab    ][ab]"},
        {Format(u"%c%c", u'\u4e2d', u'A'), u"\u4e2dA"},
        {Format(u"100%%"), u"100%"},
        {Format(u"%ld %lu %hd", -1, 1u, 65537), u"-1 1 1"},
        {Format(u"%I64d %lld", (long long)-1234567890123LL, 9000000000LL), u"-1234567890123 9000000000"},
        {Format(u"%*d|%.*d", 4, 1, 3, 2), u"   1|002"},
        {Format(u"%+d % d", 3, 3), u"+3  3"},
        {Format(u"%#x", 255u), u"0xff"},
        {Format(u"%.3f", 3.14159), u"3.142"},
        {Format(u"%s", (const char16_t*)nullptr), u"(null)"},
        {Format(u"%0d", 5), u"5"},
        {Format(u"%04d-%02d-%02d %02d:%02d:%02d[%0d] ", 2024, 1, 2, 3, 4, 5, 1), u"2024-01-02 03:04:05[1] "},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.got, c.want);
    char16_t buffer[32];
    // A pointer prints as 16 digits with leading zeros and no 0x.
    swprintf(buffer, u"%p", (void*)0x1234);
    EXPECT_EQ(std::u16string(buffer), u"0000000000001234");
}

TEST(WideFormat, CountedFormsNeverOverrunAndReportTruncation)
{
    char16_t buffer[8];
    // The filler makes any write past the counted part visible.
    for (auto& c : buffer)
        c = u'#';
    // Three digits and the terminator fill the count of 4 exactly, so this is not yet a
    // truncation.
    EXPECT_EQ(_snwprintf(buffer, 4, u"%d", 123), 3);
    EXPECT_EQ(std::u16string(buffer), u"123");
    // Six letters do not fit: the result is -1, yet the text is cut to three units and terminated
    // in the last counted cell, buffer[3].
    EXPECT_EQ(_snwprintf(buffer, 4, u"%s", u"abcdef"), -1);
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], u'#');
    EXPECT_EQ(swprintf(buffer, 8, u"%s", u"abcdefghij"), -1);
    EXPECT_EQ(std::u16string(buffer), u"abcdefg");
    // Counts without writing anywhere.
    EXPECT_EQ(_scwprintf(u"%05d", 1), 5);
    std::u16string big(2000, u'x');
    char16_t large[2048];
    // The buffer could hold all 2000 letters, so the limit is the function's own: 1024 units with
    // the terminator, 1023 without.
    EXPECT_EQ(wsprintfW(large, u"%s", big.c_str()), 1023);
}

TEST(WideString, CopyCompareSearch)
{
    char16_t buffer[32];
    wcscpy(buffer, u"Hello");
    wcscat(buffer, u" World");
    EXPECT_EQ(wcslen(buffer), 11u);
    EXPECT_EQ(wcscmp(buffer, u"Hello World"), 0);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    EXPECT_GT(wcscmp(u"\u4e2d", u"abc"), 0);
    EXPECT_EQ(wcsncmp(u"abcx", u"abcy", 3), 0);
    EXPECT_EQ(_wcsicmp(u"HeLLo", u"hello"), 0);
    // Case folding reaches past ASCII: these are the fullwidth A and a.
    EXPECT_EQ(_wcsicmp(u"\uFF21", u"\uFF41"), 0);
    // By plain code value B (0x42) would come before a (0x61); folding turns the order round.
    EXPECT_LT(_wcsicmp(u"a", u"B"), 0);
    EXPECT_EQ(_wcsnicmp(u"ABCd", u"abcE", 3), 0);
    EXPECT_EQ(wcschr(buffer, u'o') - buffer, 4);
    EXPECT_EQ(wcsrchr(buffer, u'o') - buffer, 7);
    // The terminator counts as part of the searched string and is found at index 11.
    EXPECT_EQ(wcschr(buffer, u'\0') - buffer, 11);
    EXPECT_EQ(wcsstr(buffer, u"World") - buffer, 6);
    EXPECT_EQ(wcsstr(buffer, u"world"), nullptr);
    char16_t padded[6];
    // A short source is padded with zeros up to the count.
    wcsncpy(padded, u"ab", 6);
    EXPECT_EQ(padded[2], 0);
    EXPECT_EQ(padded[5], 0);
    // A source that is too long fills all six cells and leaves no terminator, so padded may not be
    // read as a string here.
    wcsncpy(padded, u"abcdefgh", 6);
    EXPECT_EQ(padded[5], u'f');
    EXPECT_EQ(towlower(u'A'), u'a');
    EXPECT_EQ(towupper(u'\u00e9'), u'\u00c9');
    EXPECT_EQ(towlower(u'\u4e2d'), u'\u4e2d');
}

TEST(WideString, NumberConversions)
{
    char16_t* end = nullptr;
    EXPECT_EQ(wcstol(u"  -123xyz", &end, 10), -123);
    EXPECT_EQ(*end, u'x');
    EXPECT_EQ(wcstol(u"0x1F", nullptr, 16), 31);
    // Base 0 takes the base from the prefix: 0x means 16, and a leading 0 means 8, so 017 is 8 + 7
    // = 15.
    EXPECT_EQ(wcstol(u"0x1F", nullptr, 0), 31);
    EXPECT_EQ(wcstol(u"017", nullptr, 0), 15);
    // The value is clamped to the 32-bit maximum, whatever the width of long on the host.
    EXPECT_EQ(wcstol(u"99999999999", nullptr, 10), 2147483647);
    EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295ul);
    // Without any digit the result is 0 and end goes back to the start, which tells this apart
    // from a real zero.
    EXPECT_EQ(wcstol(u"abc", &end, 10), 0);
    EXPECT_EQ(*end, u'a');
    EXPECT_EQ(_wtoi(u"42"), 42);
    EXPECT_EQ(_wtoi(u""), 0);
    EXPECT_EQ(_wtoi(u"-7 apples"), -7);
    char16_t buffer[40];
    EXPECT_EQ(std::u16string(_itow(-255, buffer, 10)), u"-255");
    EXPECT_EQ(std::u16string(_itow(255, buffer, 16)), u"ff");
    // Outside base 10 a negative number is shown as its unsigned 32-bit pattern.
    EXPECT_EQ(std::u16string(_itow(-1, buffer, 16)), u"ffffffff");
    EXPECT_EQ(std::u16string(_itow(0, buffer, 10)), u"0");
}

TEST(BaseHelpers, MulDivRoundsHalfAwayFromZeroAndLstrcpynTerminates)
{
    // 2.5 becomes 3 and -2.5 becomes -3; the sign of the quotient decides, wherever the minus
    // stands.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(5, -1, 2), -3);
    EXPECT_EQ(MulDiv(-5, -1, -2), -3);
    // The product is 10,000,000,000, beyond 32 bits, so it must be held wider before the division.
    EXPECT_EQ(MulDiv(100000, 100000, 100), 100000000);
    // -1 stands for a zero divisor and also for a result that does not fit, as in the next check.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 2, 1), -1);
    char16_t buffer[4];
    // The count includes the terminator, so three letters remain.
    lstrcpynW(buffer, u"abcdef", 4);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(lstrcmpiW(u"ABC", u"abc"), 0);
    EXPECT_EQ(lstrlenW(nullptr), 0);
}

TEST(WideScan, ReadsNumbersTextAndStopsAtAMismatch)
{
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(swscanf(u"192.168.0.12", u"%d.%d.%d.%d", &a, &b, &c, &d), 4);
    // One sum checks the first and last field: 192 * 1000 + 12.
    EXPECT_EQ(a * 1000 + d, 192012);
    unsigned x = 0;
    char16_t word[16];
    EXPECT_EQ(swscanf(u"  ff  name rest", u"%x %s", &x, word), 2);
    EXPECT_EQ(x, 0xFFu);
    EXPECT_EQ(std::u16string(word), u"name");
    // The count covers the fields stored before the mismatch, here just the 12.
    EXPECT_EQ(swscanf(u"12:ab", u"%d:%d", &a, &b), 1);
    // Input that ends before the first conversion gives -1, not 0.
    EXPECT_EQ(swscanf(u"", u"%d", &a), -1);
    // The starred field is read and dropped, and does not count in the result.
    EXPECT_EQ(swscanf(u"-7 8", u"%*d %d", &a), 1);
    EXPECT_EQ(a, 8);
    short s = 0;
    // The width stops the number after three digits, so it also fits a short.
    EXPECT_EQ(swscanf(u"123456", u"%3hd", &s), 1);
    EXPECT_EQ(s, 123);
}

TEST(WideStdio, WideTextRoundTripsThroughAStream)
{
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_GT(fwprintf(f, u"%s=%d\n", u"\u4e2d", 7), 0);
    EXPECT_EQ(fputws(u"tail", f), 0);
    rewind(f);
    char16_t line[16];
    ASSERT_NE(fgetws(line, 16, f), nullptr);
    EXPECT_EQ(std::u16string(line), u"\u4e2d=7\n");
    // The size counts the terminator, so two units are read and the rest of the line waits for the
    // next call.
    ASSERT_NE(fgetws(line, 3, f), nullptr);
    EXPECT_EQ(std::u16string(line), u"ta");
    ASSERT_NE(fgetws(line, 16, f), nullptr);
    EXPECT_EQ(std::u16string(line), u"il");
    EXPECT_EQ(fgetws(line, 16, f), nullptr);
    fclose(f);
}

} // namespace
