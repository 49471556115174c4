// Small UTF-16 text helpers of the service-menu parser. All accept null and then return 0 or the input.
#pragma once

#include <windef.h>

#include <cstddef>

// Copies at most `cchMax` characters, stopping before a zero character; writes no terminator.
size_t CopyText16(WCHAR* pDst, const WCHAR* pSrc, size_t cchMax);
// 0 when the first `cch` characters of `pText` equal the ASCII bytes one by one, else -1.
int CompareText16Ascii(const WCHAR* pText, const char* pAscii, size_t cch);
// Writes the decimal digits of `nValue` into the caller's zeroed buffer; nothing when the number has
// `cchMax` digits or more. Returns the number of digits.
size_t FormatDecimal16(DWORD nValue, WCHAR* pBuffer, size_t cchMax);
// First occurrence of an ASCII string in `pText`; null when the text ends first. An empty pattern matches.
const WCHAR* FindAscii16(const WCHAR* pText, const char* pAscii);
size_t TextLength16(const WCHAR* pText);
// Appends `pSrc` behind the text in the zeroed `pDst`; writes no terminator.
void AppendText16(WCHAR* pDst, const WCHAR* pSrc);
size_t FieldLengthToCommaOrAmp(const WCHAR* pText);
size_t FieldLengthToAmp(const WCHAR* pText);
// Two hexadecimal digits as a byte value; a character that is no digit counts as 0.
BYTE HexPairToByte(const WCHAR* pText);
// Decodes up to `cchMax` characters, "%" and two hexadecimal digits giving one character, and stops at a
// zero character or "&", whose position it returns; otherwise returns the position after the last consumed
// character. Writes no terminator.
const WCHAR* PercentDecode16(const WCHAR* pSrc, WCHAR* pDst, size_t cchMax);
