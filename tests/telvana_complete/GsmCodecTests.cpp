// The GSM text and address codecs: a table per function, and round trips through the packer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GsmCodec.h"

namespace {

using Bytes = std::vector<BYTE>;

// The return value classes the character: 1 is a septet of the basic table, 2 a septet that must
// follow the 0x1B escape, 0 no mapping. 0x00A3 and 0xFFE1 share septet 0x01, and 0x00A5 and 0xFFE5
// share 0x03, so encoding is many to one.
TEST(GsmLookup, CharactersMapToTheirSeptetsEscapesOrNothing)
{
    struct Case
    {
        char16_t wch;
        int kind;
        BYTE septet;
    };
    const Case cases[] = {
        {u'@', 1, 0x00},   {0x00A3, 1, 0x01}, {0x00A5, 1, 0x03}, {0x00C9, 1, 0x1F}, {0x00DC, 1, 0x5E},
        {u'A', 1, 0x41},   {u'a', 1, 0x61},   {u'\n', 1, 0x0A},  {0x00E0, 1, 0x7F}, {0x000C, 2, 0x0A},
        {u'^', 2, 0x14},   {u'{', 2, 0x28},   {u'}', 2, 0x29},   {u'\\', 2, 0x2F},  {u'[', 2, 0x3C},
        {u'~', 2, 0x3D},   {u']', 2, 0x3E},   {u'|', 2, 0x40},   {0x20AC, 2, 0x65}, {0x0394, 1, 0x10},
        {0x039E, 1, 0x1A}, {0x03A3, 1, 0x18}, {0xFFE1, 1, 0x01}, {0xFFE5, 1, 0x03}, {u'`', 0, 0},
        {0x00FF, 0, 0},    {0x4E2D, 0, 0},    {0x03B1, 0, 0},
    };
    for (const Case& c : cases) {
        // The seed is wider than seven bits, so a lookup that reports success without storing its
        // septet cannot match a table entry.
        BYTE septet = 0xEE;
        EXPECT_EQ(c.kind, GSM_LookupGsm7BitsTable(c.wch, &septet)) << std::hex << unsigned(c.wch);
        if (c.kind)
            EXPECT_EQ(c.septet, septet) << std::hex << unsigned(c.wch);
    }
}

TEST(GsmTranUserData, WritesEscapesAndStopsAtTheFirstFault)
{
    BYTE out[8];
    // The result counts septets, not characters: three characters give four, because the euro sign
    // becomes 0x1B 0x65.
    EXPECT_EQ(4, GSM_TranUserDataTo7BitBytes(out, 8, u"A\u20ACb", 3));
    EXPECT_EQ((Bytes{0x41, 0x1B, 0x65, 0x62}), Bytes(out, out + 4));
    EXPECT_EQ(-1, GSM_TranUserDataTo7BitBytes(out, 8, u"A\u4E2D", 2));
    EXPECT_EQ(-1, GSM_TranUserDataTo7BitBytes(out, 2, u"A{", 2)); // the extension septet does not fit
    // Nothing to write succeeds with 0 even without capacity; -1 is kept for failures.
    EXPECT_EQ(0, GSM_TranUserDataTo7BitBytes(out, 0, u"", 0));
}

// The expected size is (7 * septets + fill) / 8 rounded up: 2 septets after 7 fill bits are 21
// bits, so 3 bytes. Fill bits count even without septets, which is why {0, 3} takes 1 byte.
TEST(GsmPack, SizesFollowSeptetsAndFillBits)
{
    struct Case
    {
        int septets, fill, bytes;
    };
    const Case cases[] = {{8, 0, 7}, {1, 1, 1}, {0, 0, 0}, {0, 3, 1}, {7, 0, 7}, {2, 7, 3}, {160, 0, 140}};
    BYTE septets[160] = {};
    BYTE out[160];
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes, GSM_GsmPackToGsm7Bits(out, sizeof(out), septets, c.septets, c.fill))
            << c.septets << "/" << c.fill;
        // One byte less than needed must be refused. The guard keeps the zero-byte case from
        // passing a capacity of -1.
        if (c.bytes > 0)
            EXPECT_EQ(-1, GSM_GsmPackToGsm7Bits(out, c.bytes - 1, septets, c.septets, c.fill));
    }
}

TEST(GsmPack, PacksLeastSignificantBitFirst)
{
    // "hellohello", the classic example of the packing.
    const BYTE septets[] = {0x68, 0x65, 0x6C, 0x6C, 0x6F, 0x68, 0x65, 0x6C, 0x6C, 0x6F};
    BYTE out[16];
    // Ten septets are 70 bits, so 9 bytes. The first byte is 0x68 with the low bit of 0x65 moved
    // into bit 7, giving 0xE8; the remaining six bits of 0x65 start the next byte as 0x32.
    ASSERT_EQ(9, GSM_GsmPackToGsm7Bits(out, sizeof(out), septets, 10, 0));
    EXPECT_EQ((Bytes{0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC, 0x37}), Bytes(out, out + 9));
    // One fill bit shifts everything up by one.
    ASSERT_EQ(2, GSM_GsmPackToGsm7Bits(out, sizeof(out), septets, 2, 1));
    EXPECT_EQ((Bytes{0xD0, 0x65}), Bytes(out, out + 2));
}

// The text mixes basic characters with four that need an escape ({, }, the euro sign and ~), so
// its 21 characters become 25 septets and the unpacker has to join the pairs again at each
// alignment.
TEST(GsmUnpack, RoundTripsEveryFillBitCount)
{
    const std::u16string text = u"Hello {world} \u20AC5 @\u0394\u00E0~";
    BYTE septets[64];
    int n = GSM_TranUserDataTo7BitBytes(septets, sizeof(septets), text.data(), int(text.size()));
    ASSERT_GT(n, 0);
    for (int fill = 0; fill < 8; ++fill) {
        BYTE packed[64];
        int cb = GSM_GsmPackToGsm7Bits(packed, sizeof(packed), septets, n, fill);
        ASSERT_GT(cb, 0);
        char16_t out[64];
        BOOL escape = FALSE;
        // The unpacker takes the bit position within the byte rather than the number of fill bits:
        // 3 fill bits are passed as offset 5. The modulo turns fill 0 into offset 0, since an
        // offset of 8 is refused.
        int written = GSM_GsmUnpackFromGsm7Bits(out, 64, packed, n, (8 - fill) % 8, &escape);
        // The unpacker returns bytes written, two for each UTF-16 unit, hence the doubling here
        // and the halving below.
        ASSERT_EQ(int(2 * text.size()), written) << fill;
        EXPECT_EQ(text, std::u16string(out, out + written / 2)) << fill;
        EXPECT_FALSE(escape);
    }
}

// The escape flag is both input and output: it carries a trailing 0x1B into the next call, so text
// split between two buffers still decodes. Callers must keep the same variable across the parts
// and start unrelated text with FALSE.
TEST(GsmUnpack, EscapesDecodeAcrossCallsAndUnknownOnesGiveADot)
{
    const BYTE euro[] = {0x1B, 0x65};
    const BYTE unknown[] = {0x1B, 0x41};
    BYTE packed[4];
    char16_t out[4];
    BOOL escape = FALSE;
    int cb = GSM_GsmPackToGsm7Bits(packed, 4, euro, 2, 0);
    ASSERT_EQ(2, GSM_GsmUnpackFromGsm7Bits(out, 4, packed, 2, 0, &escape));
    EXPECT_EQ(0x20AC, out[0]);

    cb = GSM_GsmPackToGsm7Bits(packed, 4, unknown, 2, 0);
    // An escape followed by a septet without an extension character yields one dot for the pair,
    // not a dot and then an "A".
    ASSERT_EQ(2, GSM_GsmUnpackFromGsm7Bits(out, 4, packed, 2, 0, &escape));
    EXPECT_EQ(u'.', out[0]);

    // The escape ends one call; the next call's first septet is an extension character.
    cb = GSM_GsmPackToGsm7Bits(packed, 4, euro, 1, 0);
    ASSERT_EQ(0, GSM_GsmUnpackFromGsm7Bits(out, 4, packed, 1, 0, &escape));
    EXPECT_TRUE(escape);
    const BYTE paren[] = {0x28};
    cb = GSM_GsmPackToGsm7Bits(packed, 4, paren, 1, 0);
    // The pending escape makes 0x28 decode as "{" instead of the basic table's "(", and using it
    // up clears the flag.
    ASSERT_EQ(2, GSM_GsmUnpackFromGsm7Bits(out, 4, packed, 1, 0, &escape));
    EXPECT_EQ(u'{', out[0]);
    EXPECT_FALSE(escape);
}

// Only the septets survive this round trip unchanged: text that held U+00A3 comes back as U+FFE1,
// which encodes to 0x01 again.
TEST(GsmUnpack, PoundAndYenDecodeFullwidthAndEncodeAgain)
{
    const BYTE septets[] = {0x01, 0x03};
    BYTE packed[4];
    char16_t out[4];
    BOOL escape = FALSE;
    int cb = GSM_GsmPackToGsm7Bits(packed, 4, septets, 2, 0);
    ASSERT_EQ(4, GSM_GsmUnpackFromGsm7Bits(out, 4, packed, 2, 0, &escape));
    EXPECT_EQ(0xFFE1, out[0]);
    EXPECT_EQ(0xFFE5, out[1]);
    BYTE again[4];
    ASSERT_EQ(2, GSM_TranUserDataTo7BitBytes(again, 4, out, 2));
    EXPECT_EQ((Bytes{0x01, 0x03}), Bytes(again, again + 2));
}

// The six arguments a caller of the exported function passes: the bytes read follow from the
// septet count and the bit offset alone.
TEST(GsmUnpack, ReadsWhatTheSeptetCountAndOffsetNeedAndNeverWritesPastTheOutput)
{
    const BYTE packed[8] = {0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC};
    char16_t out[16];
    BOOL escape = FALSE;
    struct Case
    {
        // The output capacity is in characters but the result is in bytes, so 8 septets need a
        // capacity of 8 and return 16.
        int cchOut, cSeptets, nBitOffset, nResult;
    } cases[] = {
        {16, 8, 0, 16}, // 8 septets in 7 bytes
        {16, 9, 0, 18}, // the ninth from the eighth byte
        {7, 8, 0, -1},  // an output one character short
        {16, 8, 8, -1}, // an offset past the byte
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The flag is an input as well, so it is reset to keep one case from affecting the next.
        escape = FALSE;
        EXPECT_EQ(c.nResult,
                  GSM_GsmUnpackFromGsm7Bits(out, c.cchOut, packed, c.cSeptets, c.nBitOffset, &escape))
            << c.cSeptets << " septets at offset " << c.nBitOffset;
    }
    ASSERT_EQ(16, GSM_GsmUnpackFromGsm7Bits(out, 16, packed, 8, 0, &escape));
    EXPECT_EQ(u"hellohel", std::u16string(out, out + 8));
    // With both counts zero, null buffers are accepted.
    EXPECT_EQ(0, GSM_GsmUnpackFromGsm7Bits(nullptr, 0, nullptr, 0, 0, &escape));
}

TEST(GsmUcs2, BigEndianBothWaysWithAnOddTail)
{
    BYTE out[8];
    ASSERT_EQ(4, GSM_GsmPackToGsmUcs2(out, 8, u"\u4E2DA", 2));
    EXPECT_EQ((Bytes{0x4E, 0x2D, 0x00, 0x41}), Bytes(out, out + 4));
    EXPECT_EQ(-1, GSM_GsmPackToGsmUcs2(out, 3, u"\u4E2DA", 2));

    char16_t text[4];
    const BYTE odd[] = {0x4E, 0x2D, 0x41};
    // The length is in bytes. A lone last byte becomes the high half of a character with a zero
    // low half, so 0x41 gives 0x4100, and three bytes need room for two characters.
    ASSERT_EQ(4, GSM_GsmUnpackFromGsmUcs2(text, 4, odd, 3));
    EXPECT_EQ(0x4E2D, text[0]);
    EXPECT_EQ(0x4100, text[1]);
    EXPECT_EQ(-1, GSM_GsmUnpackFromGsmUcs2(text, 1, odd, 3));
}

// The first byte is 0x91 for a number with a leading "+" and 0x81 otherwise. Digits follow in
// pairs with the first in the low nibble, so "86" is 0x68, and an odd count is filled with 0xF, so
// "3" is 0xF3. The characters *, #, a and b take the nibbles 0xA to 0xD. The digit count leaves
// out the "+", while the result includes the type byte.
TEST(GsmAddress, EncodesBcdPairsWithTypeOfAddress)
{
    struct Case
    {
        const char16_t* number;
        int result;
        int digits;
        Bytes bytes;
    };
    const Case cases[] = {
        {u"+8613", 3, 4, {0x91, 0x68, 0x31}},
        {u"123", 3, 3, {0x81, 0x21, 0xF3}},
        {u"*#ab", 3, 4, {0x81, 0xBA, 0xDC}},
        {u"", 1, 0, {0x81}},
        {u"12D", -1, 0, {}},
        {u"1 2", -1, 0, {}},
    };
    for (const Case& c : cases) {
        BYTE out[16] = {};
        int digits = -7;
        int r = GSM_EncIEGsmAddr(out, sizeof(out), &digits, c.number);
        EXPECT_EQ(c.result, r) << std::string(c.number,
                                              c.number + std::char_traits<char16_t>::length(c.number));
        if (r > 0) {
            EXPECT_EQ(c.digits, digits);
            EXPECT_EQ(c.bytes, Bytes(out, out + r));
        }
    }
    BYTE small[2];
    // "123" needs the type byte and two digit bytes, one more than the buffer has.
    EXPECT_EQ(-1, GSM_EncIEGsmAddr(small, 2, nullptr, u"123"));
}

TEST(GsmAddress, BuildsAndParsesTheLibrarysRecord)
{
    GsmAddr addr;
    ASSERT_EQ(0, GSM_BuildGsmAddr(&addr, 1, u"+8613800"));
    EXPECT_EQ(DWORD(GSM_ADDR_INTERNATIONAL), addr.dwType);
    EXPECT_EQ(std::u16string(u"+8613800"), std::u16string(addr.wszDigits));
    char16_t text[32];
    EXPECT_EQ(8, GSM_ParseGsmAddr(text, 32, &addr)); // the "+" is there already
    EXPECT_EQ(std::u16string(u"+8613800"), std::u16string(text));

    ASSERT_EQ(0, GSM_BuildGsmAddr(&addr, 1, u"10086"));
    EXPECT_EQ(DWORD(GSM_ADDR_NATIONAL), addr.dwType);
    // Forcing the type onto digits stored without a "+" makes the parser add one, giving 6
    // characters. The terminator needs a seventh place, so a capacity of 6 fails below.
    addr.dwType = GSM_ADDR_INTERNATIONAL;
    EXPECT_EQ(6, GSM_ParseGsmAddr(text, 32, &addr));
    EXPECT_EQ(std::u16string(u"+10086"), std::u16string(text));
    EXPECT_EQ(-1, GSM_ParseGsmAddr(text, 6, &addr));
    EXPECT_EQ(-1, GSM_ParseGsmAddr(text, 0, &addr));

    // The longest number accepted is 31 characters; one more is refused rather than cut short.
    std::u16string longNumber(32, u'1');
    EXPECT_EQ(-1, GSM_BuildGsmAddr(&addr, 1, longNumber.c_str()));
    EXPECT_EQ(0, GSM_BuildGsmAddr(&addr, 1, longNumber.substr(0, 31).c_str()));
}

TEST(GsmAddress, RilAddressesConvertBothWays)
{
    RILADDRESS ril;
    ASSERT_EQ(1, EncodeRilTelAddress(&ril, u"+8613912345678"));
    EXPECT_EQ(528u, ril.cbSize);
    EXPECT_EQ(7u, ril.dwParams);
    EXPECT_EQ(1u, ril.dwType);
    EXPECT_EQ(1u, ril.dwNumPlan);
    EXPECT_EQ(std::u16string(u"8613912345678"), std::u16string(ril.wszAddress));
    // Refused input must leave the record alone, because the parse below still expects the number
    // encoded above.
    EXPECT_EQ(0, EncodeRilTelAddress(&ril, u"1"));
    EXPECT_EQ(0, EncodeRilTelAddress(&ril, nullptr));

    char16_t text[32];
    ASSERT_EQ(14, ParseRilAddr(text, 32, &ril));
    EXPECT_EQ(std::u16string(u"+8613912345678"), std::u16string(text));
    // Already with its "+": one "+" only.
    std::memcpy(ril.wszAddress, u"+861", 10);
    ASSERT_EQ(4, ParseRilAddr(text, 32, &ril));
    EXPECT_EQ(std::u16string(u"+861"), std::u16string(text));

    GsmAddr addr;
    // Success is 1 and failure 0 here, unlike GSM_BuildGsmAddr, which returns 0 and -1.
    ASSERT_EQ(1, TranRilToGsmAddr(&addr, &ril));
    EXPECT_EQ(std::u16string(u"+861"), std::u16string(addr.wszDigits));
    std::u16string longNumber(32, u'5');
    std::memcpy(ril.wszAddress, longNumber.c_str(), 66);
    EXPECT_EQ(0, TranRilToGsmAddr(&addr, &ril));

    // An address text without its terminator, as a daemon might send it.
    for (WCHAR& c : ril.wszAddress)
        c = u'7';
    // Every unit of the array is now a digit, so the search for the end has to stop at the array's
    // bound and report failure.
    EXPECT_EQ(-1, ParseRilAddr(text, 32, &ril));
}

// Separators are dropped only after the first character, which must be a digit or "+". A later
// "+", a letter or a single digit makes the whole number unusable.
TEST(GsmFilter, KeepsDigitsOfUsableNumbersOnly)
{
    struct Case
    {
        const char16_t* input;
        int result;
        const char16_t* output;
    };
    const Case cases[] = {
        {u"12 34-56", 1, u"123456"}, {u"+86 (10) 1234", 1, u"+86101234"},
        {u"(10)1234", 0, nullptr},   {u" 1234", 0, nullptr},
        {u"12a4", 0, nullptr},       {u"5", 0, nullptr},
        {u"1+2", 0, nullptr},        {u"+", 0, nullptr},
    };
    for (const Case& c : cases) {
        char16_t out[32];
        EXPECT_EQ(c.result, GSM_FilterPhoneNumber(out, 32, c.input));
        if (c.output)
            EXPECT_EQ(std::u16string(c.output), std::u16string(out));
    }
    char16_t small[4];
    EXPECT_EQ(0, GSM_FilterPhoneNumber(small, 4, u"1234"));
    // Capacity is measured on what is kept: five input characters shrink to three digits plus the
    // terminator, which fit in 4.
    EXPECT_EQ(1, GSM_FilterPhoneNumber(small, 4, u"1-2-3"));
}

TEST(HexAndDecimal, ConvertAndRefuseBadDigits)
{
    EXPECT_EQ(0xAF, hexstrtobyte(u"aF"));
    EXPECT_EQ(-1, hexstrtobyte(u"G0"));
    EXPECT_EQ(-1, hexstrtobyte(u"1"));
    EXPECT_EQ(0x11, hexstrtobyte(u"\u0131\u0031")); // only the low eight bits count

    char16_t text[8];
    const BYTE bytes[] = {0x00, 0xAB, 0x7F};
    ASSERT_NE(nullptr, hextostr(text, 7, bytes, 3));
    // Three bytes make six digits plus a terminator, so 7 is the smallest capacity that works.
    EXPECT_EQ(std::u16string(u"00AB7F"), std::u16string(text));
    EXPECT_EQ(nullptr, hextostr(text, 6, bytes, 3));

    BYTE out[4];
    // The count goes in as the capacity in bytes and comes out as the bytes written, so it is set
    // again before later calls.
    int count = 4;
    ASSERT_NE(nullptr, strtohex(out, &count, u"00ab7F"));
    EXPECT_EQ(3, count);
    EXPECT_EQ((Bytes{0x00, 0xAB, 0x7F}), Bytes(out, out + 3));
    count = 2;
    EXPECT_EQ(nullptr, strtohex(out, &count, u"00ab7F"));
    count = 4;
    EXPECT_EQ(nullptr, strtohex(out, &count, u"0ab"));
    EXPECT_EQ(nullptr, strtohex(out, &count, u"0x"));
    count = 4;
    // Empty text is a success with count 0; only a null return means failure.
    ASSERT_NE(nullptr, strtohex(out, &count, u""));
    EXPECT_EQ(0, count);

    EXPECT_EQ(46001u, strtodec("46001"));
    EXPECT_EQ(0u, strtodec(""));
    // A bad digit gives all bits set, since 0 is already the result for empty text.
    EXPECT_EQ(0xFFFFFFFFu, strtodec("46a01"));
    EXPECT_EQ(1410065408u, strtodec("10000000000")); // wraps at 32 bits
}

TEST(SysTimeCompare, OrdersByMonthThenByTimeWithinTheMonth)
{
    auto at = [](WORD year, WORD month, WORD day, WORD hour, WORD minute = 0) {
        // Zeroing the structure leaves the fields not set here equal, so cases differ only in the
        // values passed.
        SYSTEMTIME t{};
        t.wYear = year;
        t.wMonth = month;
        t.wDay = day;
        t.wHour = hour;
        t.wMinute = minute;
        return t;
    };
    struct Case
    {
        SYSTEMTIME a, b;
        int result;
    };
    const Case cases[] = {
        {at(2026, 5, 3, 10), at(2026, 5, 2, 23), 1},         {at(2026, 5, 30, 0), at(2026, 5, 2, 0), 1},
        {at(2026, 4, 30, 23), at(2026, 5, 1, 0), -1},        {at(2025, 12, 31, 23), at(2026, 1, 1, 0), -1},
        {at(2026, 5, 2, 10, 30), at(2026, 5, 2, 10, 30), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, systimecmp(&c.a, &c.b));
    SYSTEMTIME a = at(2026, 5, 2, 10), b = a;
    b.wDayOfWeek = 3;
    // A single millisecond is enough to make the otherwise equal time earlier.
    b.wMilliseconds = 1;
    EXPECT_EQ(-1, systimecmp(&a, &b));
}

} // namespace
