// GSM 03.38 alphabets, septet packing, UCS2 and the BCD and RIL address forms.
#include "GsmCodec.h"

#include <array>
#include <cstring>

namespace {

// The standard default alphabet (septet to UTF-16); 0x1B, the escape, has no character.
constexpr char16_t kStandardAlphabet[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC, 0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8,
    0x000D, 0x00C5, 0x00E5, 0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8, 0x03A3, 0x0398,
    0x039E, 0x0000, 0x00C6, 0x00E6, 0x00DF, 0x00C9, u' ',   u'!',   u'"',   u'#',   0x00A4, u'%',   u'&',
    u'\'',  u'(',   u')',   u'*',   u'+',   u',',   u'-',   u'.',   u'/',   u'0',   u'1',   u'2',   u'3',
    u'4',   u'5',   u'6',   u'7',   u'8',   u'9',   u':',   u';',   u'<',   u'=',   u'>',   u'?',   0x00A1,
    u'A',   u'B',   u'C',   u'D',   u'E',   u'F',   u'G',   u'H',   u'I',   u'J',   u'K',   u'L',   u'M',
    u'N',   u'O',   u'P',   u'Q',   u'R',   u'S',   u'T',   u'U',   u'V',   u'W',   u'X',   u'Y',   u'Z',
    0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7, 0x00BF, u'a',   u'b',   u'c',   u'd',   u'e',   u'f',   u'g',
    u'h',   u'i',   u'j',   u'k',   u'l',   u'm',   u'n',   u'o',   u'p',   u'q',   u'r',   u's',   u't',
    u'u',   u'v',   u'w',   u'x',   u'y',   u'z',   0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,
};

// What the handset shows: the fullwidth pound and yen signs in place of U+00A3 and U+00A5.
constexpr char16_t kFullwidthPound = 0xFFE1;
constexpr char16_t kFullwidthYen = 0xFFE5;

// One character and its septet. Entries of kExtension are sent as an escape followed by the
// septet, those of kGreek as the septet alone.
struct ExtensionEntry
{
    char16_t wch;
    BYTE septet;
};

// Only 0x20AC lies above U+00FF. The others are also marked in kEncode, while this one is found by
// searching here.
constexpr ExtensionEntry kExtension[] = {
    {0x000C, 0x0A}, {u'^', 0x14}, {u'{', 0x28}, {u'}', 0x29}, {u'\\', 0x2F},
    {u'[', 0x3C},   {u'~', 0x3D}, {u']', 0x3E}, {u'|', 0x40}, {0x20AC, 0x65},
};

// The letters of the default alphabet above U+00FF, which the 256-entry kEncode cannot hold. They
// must agree with kStandardAlphabet.
constexpr ExtensionEntry kGreek[] = {
    {0x0394, 0x10}, {0x03A6, 0x12}, {0x0393, 0x13}, {0x039B, 0x14}, {0x03A9, 0x15},
    {0x03A0, 0x16}, {0x03A8, 0x17}, {0x03A3, 0x18}, {0x0398, 0x19}, {0x039E, 0x1A},
};

constexpr BYTE kNoSeptet = 0xFF;

// Copies the standard alphabet and swaps in the two fullwidth signs. The escape's empty slot is
// not reached, because the unpacker handles that septet before it looks here.
constexpr std::array<char16_t, 128> MakeDecodeTable()
{
    std::array<char16_t, 128> t{};
    for (int i = 0; i < 128; ++i)
        t[i] = kStandardAlphabet[i];
    t[0x01] = kFullwidthPound;
    t[0x03] = kFullwidthYen;
    return t;
}

// The inverse of the standard alphabet below U+0100; 0x1B marks the extension characters.
constexpr std::array<BYTE, 256> MakeEncodeTable()
{
    std::array<BYTE, 256> t{};
    for (auto& b : t)
        b = kNoSeptet;
    // The escape is left out because its alphabet entry is 0x0000, which would make U+0000 encode
    // as an escape.
    for (int i = 0; i < 128; ++i)
        if (i != GSM_ESCAPE_SEPTET && kStandardAlphabet[i] < 0x100)
            t[kStandardAlphabet[i]] = BYTE(i);
    for (const ExtensionEntry& e : kExtension)
        if (e.wch < 0x100)
            t[e.wch] = GSM_ESCAPE_SEPTET;
    return t;
}

constexpr std::array<char16_t, 128> kDecode = MakeDecodeTable();
constexpr std::array<BYTE, 256> kEncode = MakeEncodeTable();

bool FindSeptet(const ExtensionEntry* table, size_t n, char16_t wch, BYTE* pbSeptet)
{
    for (size_t i = 0; i < n; ++i)
        if (table[i].wch == wch) {
            *pbSeptet = table[i].septet;
            return true;
        }
    return false;
}

// An unknown septet after an escape becomes a full stop, so an escape pair still yields one
// character.
char16_t ExtensionChar(BYTE septet)
{
    for (const ExtensionEntry& e : kExtension)
        if (e.septet == septet)
            return e.wch;
    return u'.';
}

// BCD value of an address digit, or -1.
int BcdDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    // 0xF is not among the results: GSM_EncIEGsmAddr uses it as the filler after an odd last
    // digit.
    switch (c) {
    case u'*':
        return 0xA;
    case u'#':
        return 0xB;
    case u'A':
    case u'a':
        return 0xC;
    case u'B':
    case u'b':
        return 0xD;
    case u'C':
    case u'c':
        return 0xE;
    default:
        return -1;
    }
}

int HexDigit(char16_t c)
{
    BYTE b = BYTE(c); // only the low eight bits count
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    return -1;
}

// Length of a text of at most cchMax characters, or -1 when it has no terminator there.
int BoundedLength(const WCHAR* pwsz, int cchMax)
{
    for (int i = 0; i < cchMax; ++i)
        if (!pwsz[i])
            return i;
    return -1;
}

int TextLength(LPCWSTR pwsz)
{
    int n = 0;
    while (pwsz[n])
        ++n;
    return n;
}

// The text of an address of the given type: "+" first for an international one unless it is there.
int WriteAddressText(LPWSTR pwszOut, int cchOut, DWORD dwType, const WCHAR* pDigits, int cDigits)
{
    if (!pwszOut || cchOut < 1)
        return -1;
    // GSM_BuildGsmAddr keeps a typed "+" among the digits, so it must not be added twice. An
    // international address without digits gives "+" alone.
    bool plus = dwType == GSM_ADDR_INTERNATIONAL && (cDigits == 0 || pDigits[0] != u'+');
    int len = cDigits + (plus ? 1 : 0);
    if (len + 1 > cchOut)
        return -1;
    int pos = 0;
    if (plus)
        pwszOut[pos++] = u'+';
    std::memcpy(pwszOut + pos, pDigits, size_t(cDigits) * sizeof(WCHAR));
    pwszOut[len] = 0;
    return len;
}

// Milliseconds within the month, with day 1 counted as a full day. The largest value, day 31 at
// 23:59:59.999, is 2764799999 and fits a DWORD; a whole year would not.
DWORD TimeOfMonth(const SYSTEMTIME& t)
{
    return ((((DWORD(t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000) + t.wMilliseconds;
}

} // namespace

// Returns how many septets the character takes, or 0 with *pbSeptet untouched when it has none.
// For 'a' that is 1 with 0x61. For '^' kEncode holds the escape mark, so kExtension supplies 0x14
// and the result is 2.
int GSM_LookupGsm7BitsTable(WCHAR wch, BYTE* pbSeptet)
{
    BYTE septet = 0;
    int result = 0;
    if (wch < 0x100) {
        septet = kEncode[wch];
        if (septet == kNoSeptet)
            return 0;
        result = septet == GSM_ESCAPE_SEPTET ? 2 : 1;
        if (result == 2)
            FindSeptet(kExtension, std::size(kExtension), wch, &septet);
    } else if (FindSeptet(kExtension, std::size(kExtension), wch, &septet)) {
        result = 2;
    } else if (FindSeptet(kGreek, std::size(kGreek), wch, &septet)) {
        result = 1;
    } else if (wch == kFullwidthPound || wch == kFullwidthYen) {
        // What the decoder gives must encode again, or a forwarded text would be refused.
        septet = wch == kFullwidthPound ? 0x01 : 0x03;
        result = 1;
    } else {
        return 0;
    }
    if (pbSeptet)
        *pbSeptet = septet;
    return result;
}

// Writes one septet per byte, the form GSM_GsmPackToGsm7Bits takes: "a^" becomes 0x61 0x1B 0x14
// and returns 3. One character without a septet fails the whole text.
int GSM_TranUserDataTo7BitBytes(BYTE* pbOut, int cbOut, LPCWSTR pwszText, int cchText)
{
    if (!pbOut || (!pwszText && cchText > 0) || cchText < 0)
        return -1;
    int n = 0;
    for (int i = 0; i < cchText; ++i) {
        BYTE septet = 0;
        int kind = GSM_LookupGsm7BitsTable(pwszText[i], &septet);
        if (kind == 0 || n + kind > cbOut)
            return -1;
        if (kind == 2)
            pbOut[n++] = GSM_ESCAPE_SEPTET;
        pbOut[n++] = septet;
    }
    return n;
}

// Packs septets low bits first behind nFillBits zero bits and returns the bytes used. Without
// fill, 0x68 0x69 becomes 0xE8 0x34: the lowest bit of 0x69 lands in bit 7 of the first byte, the
// other six in the second.
int GSM_GsmPackToGsm7Bits(BYTE* pbOut, int cbOut, const BYTE* pbSeptets, int cSeptets, int nFillBits)
{
    if (cSeptets < 0 || nFillBits < 0 || nFillBits > 7 || (cSeptets > 0 && !pbSeptets))
        return -1;
    int needed = (7 * cSeptets + nFillBits + 7) / 8;
    if (needed > cbOut || (needed > 0 && !pbOut))
        return -1;
    std::memset(pbOut, 0, size_t(needed));
    for (int i = 0; i < cSeptets; ++i) {
        int bit = nFillBits + 7 * i;
        unsigned v = unsigned(pbSeptets[i] & 0x7F) << (bit % 8);
        pbOut[bit / 8] |= BYTE(v);
        // The next byte is touched only when the septet spills over, since the last septet may end
        // in the buffer's final byte.
        if (v > 0xFF)
            pbOut[bit / 8 + 1] |= BYTE(v >> 8);
    }
    return needed;
}

// nBitOffset counts the bits of the first byte that belong to the first septet, with 0 meaning it
// starts at bit 0. Text packed with nFillBits 1 is therefore read with 7. The result is a byte
// count, two per character, and no terminator is written.
int GSM_GsmUnpackFromGsm7Bits(LPWSTR pwszOut, int cchOut, const BYTE* pbPacked, int cSeptets, int nBitOffset,
                              BOOL* pbEscape)
{
    if (cSeptets < 0 || nBitOffset < 0 || nBitOffset > 7 || cchOut < cSeptets)
        return -1;
    int start = (8 - nBitOffset) % 8;
    if (cSeptets > 0 && (!pbPacked || !pwszOut))
        return -1;
    // The escape state enters and leaves through pbEscape, so a pair split between two calls is
    // still joined.
    bool escape = pbEscape && *pbEscape;
    int n = 0;
    for (int i = 0; i < cSeptets; ++i) {
        int bit = start + 7 * i;
        unsigned v = pbPacked[bit / 8] >> (bit % 8);
        // A septet starting at bit 0 or 1 ends inside its byte, and the next byte may lie past the
        // data. At bit 7, 0xE8 0x34 gives 1 | 0x68 = 0x69.
        if (bit % 8 > 1)
            v |= unsigned(pbPacked[bit / 8 + 1]) << (8 - bit % 8);
        BYTE septet = BYTE(v & 0x7F);
        if (escape) {
            pwszOut[n++] = ExtensionChar(septet);
            escape = false;
        } else if (septet == GSM_ESCAPE_SEPTET) {
            escape = true;
        } else {
            pwszOut[n++] = kDecode[septet];
        }
    }
    if (pbEscape)
        *pbEscape = escape ? TRUE : FALSE;
    return 2 * n;
}

int GSM_GsmPackToGsmUcs2(BYTE* pbOut, int cbOut, LPCWSTR pwszText, int cchText)
{
    if (cchText < 0 || 2 * cchText > cbOut || (cchText > 0 && (!pbOut || !pwszText)))
        return -1;
    for (int i = 0; i < cchText; ++i) {
        pbOut[2 * i] = BYTE(pwszText[i] >> 8);
        pbOut[2 * i + 1] = BYTE(pwszText[i]);
    }
    return 2 * cchText;
}

// Reads the high byte first. An odd last byte becomes the high half of a final character: 00 41 42
// gives U+0041 and U+4200 and returns 4.
int GSM_GsmUnpackFromGsmUcs2(LPWSTR pwszOut, int cchOut, const BYTE* pbBytes, int cbBytes)
{
    if (cbBytes < 0 || cchOut < 0)
        return -1;
    int rounded = cbBytes + (cbBytes & 1);
    if (rounded > 2 * cchOut || (cbBytes > 0 && (!pwszOut || !pbBytes)))
        return -1;
    for (int i = 0; i < rounded / 2; ++i) {
        BYTE hi = pbBytes[2 * i];
        BYTE lo = 2 * i + 1 < cbBytes ? pbBytes[2 * i + 1] : 0;
        pwszOut[i] = char16_t((hi << 8) | lo);
    }
    return rounded;
}

// Writes a type byte, then two digits per byte with the first in the low half. "+123" gives 0x91
// 0x21 0xF3 and *pnDigits 3, because the type alone expresses the "+".
int GSM_EncIEGsmAddr(BYTE* pbOut, int cbOut, int* pnDigits, LPCWSTR pwszNumber)
{
    if (!pbOut || !pwszNumber)
        return -1;
    bool international = pwszNumber[0] == u'+';
    LPCWSTR digits = international ? pwszNumber + 1 : pwszNumber;
    int n = TextLength(digits);
    int needed = 1 + (n + 1) / 2;
    if (needed > cbOut)
        return -1;
    pbOut[0] = international ? 0x91 : 0x81;
    for (int i = 0; i < n; i += 2) {
        int lo = BcdDigit(digits[i]);
        int hi = i + 1 < n ? BcdDigit(digits[i + 1]) : 0xF;
        if (lo < 0 || hi < 0)
            return -1;
        pbOut[1 + i / 2] = BYTE((hi << 4) | lo);
    }
    if (pnDigits)
        *pnDigits = n;
    return needed;
}

// A leading "+" sets the type and also stays in the digits. Texts of 32 characters or more are
// refused. Success is 0 here, whereas TranRilToGsmAddr returns 1.
int GSM_BuildGsmAddr(GsmAddr* pAddr, DWORD dwNumPlan, LPCWSTR pwszNumber)
{
    if (!pAddr || !pwszNumber)
        return -1;
    int len = BoundedLength(pwszNumber, 32);
    if (len < 0)
        return -1;
    std::memset(pAddr, 0, sizeof(*pAddr));
    pAddr->dwNumPlan = dwNumPlan;
    pAddr->dwType = pwszNumber[0] == u'+' ? GSM_ADDR_INTERNATIONAL : GSM_ADDR_NATIONAL;
    std::memcpy(pAddr->wszDigits, pwszNumber, size_t(len) * sizeof(WCHAR));
    return 0;
}

int GSM_ParseGsmAddr(LPWSTR pwszOut, int cchOut, const GsmAddr* pAddr)
{
    if (!pAddr)
        return -1;
    int len = BoundedLength(pAddr->wszDigits, 32);
    if (len < 0)
        return -1;
    return WriteAddressText(pwszOut, cchOut, pAddr->dwType, pAddr->wszDigits, len);
}

// Drops spaces, parentheses and hyphens and refuses other characters besides digits and "+": "+1
// (23)-4" becomes "+1234". pwszOut counts only when 1 is returned, as it is filled before the last
// checks.
int GSM_FilterPhoneNumber(LPWSTR pwszOut, int cchOut, LPCWSTR pwszInput)
{
    if (!pwszOut || !pwszInput || cchOut < 1)
        return 0;
    int n = 0;
    for (LPCWSTR p = pwszInput; *p; ++p) {
        char16_t c = *p;
        if (c == u' ' || c == u'(' || c == u')' || c == u'-')
            continue;
        if (!(c == u'+' || (c >= u'0' && c <= u'9')))
            return 0;
        if (n + 1 >= cchOut)
            return 0;
        pwszOut[n++] = c;
    }
    pwszOut[n] = 0;
    // This tests the raw input, so a number that opens with a bracket or space is refused,
    // although those are dropped further on.
    char16_t first = pwszInput[0];
    if (!(first == u'+' || (first >= u'0' && first <= u'9')) || n < 2)
        return 0;
    for (int i = 1; i < n; ++i)
        if (pwszOut[i] < u'0' || pwszOut[i] > u'9')
            return 0;
    return 1;
}

// Takes the type as given instead of deriving it from a leading "+", and refuses addresses of 32
// characters or more.
int TranRilToGsmAddr(GsmAddr* pAddr, const RILADDRESS* pRil)
{
    if (!pAddr || !pRil)
        return 0;
    int len = BoundedLength(pRil->wszAddress, 32);
    if (len < 0)
        return 0;
    std::memset(pAddr, 0, sizeof(*pAddr));
    pAddr->dwNumPlan = pRil->dwNumPlan;
    pAddr->dwType = pRil->dwType;
    std::memcpy(pAddr->wszDigits, pRil->wszAddress, size_t(len) * sizeof(WCHAR));
    return 1;
}

int ParseRilAddr(LPWSTR pwszOut, int cchOut, const RILADDRESS* pRil)
{
    if (!pRil)
        return -1;
    int len = BoundedLength(pRil->wszAddress, int(std::size(pRil->wszAddress)));
    if (len < 0)
        return -1;
    return WriteAddressText(pwszOut, cchOut, pRil->dwType, pRil->wszAddress, len);
}

// Looks at the first two characters and ignores the rest, which lets strtohex step through a
// longer text. A one-character text fails on its terminator.
int hexstrtobyte(LPCWSTR pwszHex)
{
    if (!pwszHex || !pwszHex[0])
        return -1;
    int hi = HexDigit(pwszHex[0]);
    int lo = HexDigit(pwszHex[1]);
    if (hi < 0 || lo < 0)
        return -1;
    return (hi << 4) | lo;
}

LPWSTR hextostr(LPWSTR pwszOut, int cchOut, const BYTE* pbBytes, int cbBytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (!pwszOut || cbBytes < 0 || (cbBytes > 0 && !pbBytes) || 2 * cbBytes + 1 > cchOut)
        return nullptr;
    for (int i = 0; i < cbBytes; ++i) {
        pwszOut[2 * i] = char16_t(kDigits[pbBytes[i] >> 4]);
        pwszOut[2 * i + 1] = char16_t(kDigits[pbBytes[i] & 0xF]);
    }
    pwszOut[2 * cbBytes] = 0;
    return pwszOut;
}

// *pcbBytes is the capacity on entry and the byte count on success; on failure it keeps its value.
// An odd number of digits is refused.
BYTE* strtohex(BYTE* pbOut, int* pcbBytes, LPCWSTR pwszHex)
{
    if (!pbOut || !pcbBytes || !pwszHex)
        return nullptr;
    int len = TextLength(pwszHex);
    if (len % 2 != 0 || len / 2 > *pcbBytes)
        return nullptr;
    for (int i = 0; i < len / 2; ++i) {
        int b = hexstrtobyte(pwszHex + 2 * i);
        if (b < 0)
            return nullptr;
        pbOut[i] = BYTE(b);
    }
    *pcbBytes = len / 2;
    return pbOut;
}

// Null and empty text both give 0. A sign or a space counts as a non-digit and gives 0xFFFFFFFF.
DWORD strtodec(const char* pszText)
{
    if (!pszText)
        return 0;
    DWORD value = 0;
    for (const char* p = pszText; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0xFFFFFFFF;
        value = value * 10 + DWORD(*p - '0');
    }
    return value;
}

// Null sorts before a real time and equals another null. wDayOfWeek takes no part.
int systimecmp(const SYSTEMTIME* pA, const SYSTEMTIME* pB)
{
    if (!pA || !pB)
        return pA == pB ? 0 : (pA ? 1 : -1);
    // Year and month form one number: January 2024 is 24289, just above December 2023 at 24288.
    // The rest is compared only within the same month.
    DWORD monthA = DWORD(pA->wYear) * 12 + pA->wMonth;
    DWORD monthB = DWORD(pB->wYear) * 12 + pB->wMonth;
    if (monthA != monthB)
        return monthA > monthB ? 1 : -1;
    DWORD a = TimeOfMonth(*pA);
    DWORD b = TimeOfMonth(*pB);
    return a == b ? 0 : (a > b ? 1 : -1);
}
