// GSM text and address codecs: the 7-bit default alphabet with its extension table, septet packing,
// big-endian UCS2, BCD address fields, RILADDRESS conversions, the phone-number filter and small
// hexadecimal, decimal and time helpers. Stateless; no output text is terminated unless said.
#pragma once

#include "TvnExport.h"
#include "TvnRil.h"
#include "windef.h"

// The library's own address record (72 bytes).
struct GsmAddr
{
    DWORD dwNumPlan;
    DWORD dwType; // GSM_ADDR_INTERNATIONAL or GSM_ADDR_NATIONAL
    WCHAR wszDigits[32];
};
static_assert(sizeof(GsmAddr) == 72, "GsmAddr is 72 bytes");

#define GSM_ADDR_INTERNATIONAL 1
#define GSM_ADDR_NATIONAL 2
#define GSM_ESCAPE_SEPTET 0x1B

// 1: one septet; 2: the escape 0x1B must precede the septet; 0: no GSM form.
TVN_EXTERN_C TVN_API int GSM_LookupGsm7BitsTable(WCHAR wch, BYTE* pbSeptet);
// Septets written (escapes included), or -1 when a character has no GSM form or the output is full.
TVN_EXTERN_C TVN_API int GSM_TranUserDataTo7BitBytes(BYTE* pbOut, int cbOut, LPCWSTR pwszText, int cchText);
// Bytes written, (7 * cSeptets + nFillBits + 7) / 8; -1 when the output is smaller.
TVN_EXTERN_C TVN_API int GSM_GsmPackToGsm7Bits(BYTE* pbOut, int cbOut, const BYTE* pbSeptets, int cSeptets,
                                               int nFillBits);
// Reads cSeptets septets, starting at bit (8 - nBitOffset) % 8 of the first byte, so it reads
// ((8 - nBitOffset) % 8 + 7 * cSeptets + 7) / 8 bytes; *pbEscape carries an escape across calls.
// Bytes of UTF-16 written (2 per character); -1 when the output has fewer characters than cSeptets.
TVN_EXTERN_C TVN_API int GSM_GsmUnpackFromGsm7Bits(LPWSTR pwszOut, int cchOut, const BYTE* pbPacked,
                                                   int cSeptets, int nBitOffset, BOOL* pbEscape);
// 2 * cchText big-endian bytes; -1 when the output is smaller.
TVN_EXTERN_C TVN_API int GSM_GsmPackToGsmUcs2(BYTE* pbOut, int cbOut, LPCWSTR pwszText, int cchText);
// cbBytes rounded up to even; -1 when that exceeds twice the output's characters.
TVN_EXTERN_C TVN_API int GSM_GsmUnpackFromGsmUcs2(LPWSTR pwszOut, int cchOut, const BYTE* pbBytes,
                                                  int cbBytes);
// The address part of a SIM dialling-number record: type-of-address byte, then BCD digit pairs.
// Bytes written and the digit count in *pnDigits; -1 for a too small output or an invalid digit.
TVN_EXTERN_C TVN_API int GSM_EncIEGsmAddr(BYTE* pbOut, int cbOut, int* pnDigits, LPCWSTR pwszNumber);
// 0, or -1 when the number has 32 or more characters.
TVN_EXTERN_C TVN_API int GSM_BuildGsmAddr(GsmAddr* pAddr, DWORD dwNumPlan, LPCWSTR pwszNumber);
// The terminated text ("+" first for an international address) and its length, or -1.
TVN_EXTERN_C TVN_API int GSM_ParseGsmAddr(LPWSTR pwszOut, int cchOut, const GsmAddr* pAddr);
// 1 when the input is a usable number (its digits and "+" in pwszOut, terminated), else 0.
TVN_EXTERN_C TVN_API int GSM_FilterPhoneNumber(LPWSTR pwszOut, int cchOut, LPCWSTR pwszInput);

// 1 on success, 0 for a NULL number, one shorter than two characters or longer than 255.
TVN_EXTERN_C TVN_API int EncodeRilTelAddress(RILADDRESS* pAddress, LPCWSTR pwszNumber);
// 1, or 0 when the address has 32 or more characters (or no terminator).
TVN_EXTERN_C TVN_API int TranRilToGsmAddr(GsmAddr* pAddr, const RILADDRESS* pRil);
// As GSM_ParseGsmAddr, for an address that may come from the daemon: an unterminated text gives -1.
TVN_EXTERN_C TVN_API int ParseRilAddr(LPWSTR pwszOut, int cchOut, const RILADDRESS* pRil);

// The byte of the first two hexadecimal characters, or -1.
TVN_EXTERN_C TVN_API int hexstrtobyte(LPCWSTR pwszHex);
// Upper-case hexadecimal text of the bytes, terminated; NULL when the output is too small.
TVN_EXTERN_C TVN_API LPWSTR hextostr(LPWSTR pwszOut, int cchOut, const BYTE* pbBytes, int cbBytes);
// *pcbBytes: in the capacity, out the bytes written. NULL for an odd length, too small an output or
// an invalid digit.
TVN_EXTERN_C TVN_API BYTE* strtohex(BYTE* pbOut, int* pcbBytes, LPCWSTR pwszHex);
// Decimal value (wrapping at 32 bits); 0 for an empty text; 0xFFFFFFFF when a character is not a digit.
TVN_EXTERN_C TVN_API DWORD strtodec(const char* pszText);
// -1, 0 or 1 as a is earlier than, equal to or later than b (the day of the week is ignored).
TVN_EXTERN_C TVN_API int systimecmp(const SYSTEMTIME* pA, const SYSTEMTIME* pB);
