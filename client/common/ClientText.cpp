/*
 * Turns unsigned numbers into decimal text, writing the digits backwards from the buffer's end.
 */
#include "common/ClientText.h"

CWideString UintToString(DWORD n)
{
    WCHAR szDigits[11];
    int i = 10;
    szDigits[i] = 0;
    // The body runs once even for 0, giving "0"; 4294967295 fills all ten places.
    do {
        szDigits[--i] = static_cast<WCHAR>(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    return CWideString(szDigits + i);
}

CWideString BracketedNumber(DWORD n)
{
    CWideString str(u"(");
    str += UintToString(n).GetBuffer();
    str += u")";
    return str;
}
