/*
 * Scans and builds zero-terminated UTF-16 text in buffers the caller owns, without allocating. The
 * writers add no terminator, so the caller's buffer must be zeroed beforehand; PercentDecode16
 * reads its escapes through HexDigit and HexPairToByte.
 */
#include "Text16.h"

size_t CopyText16(WCHAR* pDst, const WCHAR* pSrc, size_t cchMax)
{
    if (!pDst || !pSrc)
        return 0;
    size_t n = 0;
    while (n < cchMax && pSrc[n]) {
        pDst[n] = pSrc[n];
        ++n;
    }
    return n;
}

int CompareText16Ascii(const WCHAR* pText, const char* pAscii, size_t cch)
{
    if (!pText || !pAscii)
        return -1;
    for (size_t i = 0; i < cch; ++i) {
        // Going through BYTE keeps a byte such as 0xE9 at 0x00E9 where char is signed, instead of
        // 0xFFE9.
        if (pText[i] != WCHAR(BYTE(pAscii[i])))
            return -1;
        if (!pAscii[i])
            return 0;
    }
    return 0;
}

size_t FormatDecimal16(DWORD nValue, WCHAR* pBuffer, size_t cchMax)
{
    if (!pBuffer)
        return 0;
    char digits[10];
    size_t n = 0;
    do {
        digits[n++] = char('0' + nValue % 10);
        nValue /= 10;
    } while (nValue);
    // One place stays free for a terminator: 305 needs a cchMax of at least 4, and with 3 nothing
    // is written though 3 is returned.
    if (n >= cchMax)
        return n;
    for (size_t i = 0; i < n; ++i)
        pBuffer[i] = WCHAR(digits[n - 1 - i]);
    return n;
}

const WCHAR* FindAscii16(const WCHAR* pText, const char* pAscii)
{
    if (!pText || !pAscii)
        return nullptr;
    for (const WCHAR* pStart = pText;; ++pStart) {
        size_t i = 0;
        while (pAscii[i] && pStart[i] == WCHAR(BYTE(pAscii[i])))
            ++i;
        if (!pAscii[i])
            return pStart;
        // Tested after the match, so an empty pattern is found even in an empty text.
        if (!*pStart)
            return nullptr;
    }
}

size_t TextLength16(const WCHAR* pText)
{
    size_t n = 0;
    while (pText && pText[n])
        ++n;
    return n;
}

void AppendText16(WCHAR* pDst, const WCHAR* pSrc)
{
    if (!pDst || !pSrc)
        return;
    // No capacity is passed: pDst must have room for both texts and a zero behind them.
    WCHAR* p = pDst + TextLength16(pDst);
    while (*pSrc)
        *p++ = *pSrc++;
}

size_t FieldLengthToCommaOrAmp(const WCHAR* pText)
{
    size_t n = 0;
    while (pText && pText[n] && pText[n] != u',' && pText[n] != u'&')
        ++n;
    return n;
}

size_t FieldLengthToAmp(const WCHAR* pText)
{
    size_t n = 0;
    while (pText && pText[n] && pText[n] != u'&')
        ++n;
    return n;
}

namespace {

int HexDigit(WCHAR ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

} // namespace

BYTE HexPairToByte(const WCHAR* pText)
{
    if (!pText)
        return 0;
    int hi = HexDigit(pText[0]);
    // The second character is read only when the first is not the terminator. "4G" gives 0x40 and
    // "G4" gives 0x04.
    int lo = hi < 0 && !pText[0] ? -1 : HexDigit(pText[1]);
    return BYTE((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
}

const WCHAR* PercentDecode16(const WCHAR* pSrc, WCHAR* pDst, size_t cchMax)
{
    if (!pSrc || !pDst)
        return pSrc;
    size_t n = 0;
    while (n < cchMax && *pSrc && *pSrc != u'&') {
        // Only a complete escape is decoded, so the scan never steps over the end of the text.
        if (*pSrc == u'%' && HexDigit(pSrc[1]) >= 0 && HexDigit(pSrc[2]) >= 0) {
            // Each escape becomes a character of its own, so "%C3%A9" gives U+00C3 and U+00A9, not
            // one character decoded from UTF-8.
            pDst[n++] = WCHAR(HexPairToByte(pSrc + 1));
            pSrc += 3;
        } else {
            pDst[n++] = *pSrc++;
        }
    }
    return pSrc;
}
