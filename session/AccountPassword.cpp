/*
 * Converts passwords between plain text and a storable text built on CryptProtectData. Protecting
 * encrypts the UTF-16 bytes, then writes the blob as hex behind a marker; unprotecting checks the
 * marker, decodes the hex and decrypts. Failures in either direction come back as an empty text,
 * so callers cannot tell them from an empty password.
 */
#include "AccountPassword.h"

#include <string>
#include <vector>

namespace {

// P is no hex digit, so the escape ends before it and the marker is four characters, which
// kMarkerLength must match.
const WCHAR kMarker[] = u"\x0001P1:";
const size_t kMarkerLength = 4;

std::u16string ToHex(const BYTE* pBytes, DWORD cbBytes)
{
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string strHex;
    strHex.reserve(cbBytes * 2);
    for (DWORD i = 0; i < cbBytes; ++i) {
        strHex += kDigits[pBytes[i] >> 4];
        strHex += kDigits[pBytes[i] & 0x0F];
    }
    return strHex;
}

// Only the uppercase digits that ToHex writes are accepted; a lowercase "a" gives -1.
int HexValue(WCHAR ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

// Each digit pair makes one byte: "4F" becomes 4 << 4 | 15 = 79. On a bad digit the output is left
// partly filled, so it counts only when the result is true.
bool FromHex(const WCHAR* pszHex, std::vector<BYTE>* pvecBytes)
{
    size_t cch = wcslen(pszHex);
    if (cch == 0 || cch % 2 != 0)
        return false;
    pvecBytes->resize(cch / 2);
    for (size_t i = 0; i < cch; i += 2) {
        int nHigh = HexValue(pszHex[i]);
        int nLow = HexValue(pszHex[i + 1]);
        if (nHigh < 0 || nLow < 0)
            return false;
        (*pvecBytes)[i / 2] = static_cast<BYTE>(nHigh << 4 | nLow);
    }
    return true;
}

// The plain password should not linger in freed memory.
void WipeBytes(BYTE* pBytes, DWORD cbBytes)
{
    // Volatile keeps the compiler from dropping writes to memory that is about to be freed.
    volatile BYTE* p = pBytes;
    for (DWORD i = 0; i < cbBytes; ++i)
        p[i] = 0;
}

} // namespace

BOOL IsProtectedPasswordText(const WCHAR* pszStored)
{
    return pszStored != nullptr && wcsncmp(pszStored, kMarker, kMarkerLength) == 0;
}

CWideString ProtectPasswordText(const WCHAR* pszPassword)
{
    if (pszPassword == nullptr || pszPassword[0] == 0)
        return CWideString();
    // The length is in bytes without the terminator: "abc" gives 6.
    DATA_BLOB in{static_cast<DWORD>(wcslen(pszPassword) * sizeof(WCHAR)),
                 reinterpret_cast<BYTE*>(const_cast<WCHAR*>(pszPassword))};
    DATA_BLOB out{0, nullptr};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return CWideString();
    std::u16string strText = std::u16string(kMarker) + ToHex(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return CWideString(strText.c_str());
}

CWideString UnprotectPasswordText(const WCHAR* pszStored)
{
    if (pszStored == nullptr || pszStored[0] == 0)
        return CWideString();
    if (!IsProtectedPasswordText(pszStored))
        return CWideString(pszStored);
    std::vector<BYTE> vecBlob;
    if (!FromHex(pszStored + kMarkerLength, &vecBlob))
        return CWideString();
    DATA_BLOB in{static_cast<DWORD>(vecBlob.size()), vecBlob.data()};
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return CWideString();
    // The decrypted bytes carry no terminator, so the character count comes from cbData.
    std::u16string strPassword(reinterpret_cast<const char16_t*>(out.pbData), out.cbData / sizeof(WCHAR));
    WipeBytes(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return CWideString(strPassword.c_str());
}
