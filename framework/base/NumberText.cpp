/*
 * Turns 32-bit integers into decimal text and back without leaving the 32-bit range at either end.
 */
#include <climits>

#include "NumberText.h"

CWideString IntToString(int nValue)
{
    // Eleven characters for "-2147483648" and one for the terminator, filled from the back.
    WCHAR sz[12];
    int i = 11;
    sz[i] = 0;
    // Work in unsigned so that the smallest value has a magnitude too.
    unsigned int u = nValue < 0 ? 0u - static_cast<unsigned int>(nValue) : static_cast<unsigned int>(nValue);
    do {
        sz[--i] = static_cast<WCHAR>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (nValue < 0)
        sz[--i] = u'-';
    return CWideString(sz + i);
}

int StringToInt(const WCHAR* pszText)
{
    if (!pszText)
        return 0;
    const WCHAR* p = pszText;
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r'))
        ++p;
    bool bNegative = false;
    if (*p == u'+' || *p == u'-')
        bNegative = *p++ == u'-';
    long long n = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        n = n * 10 + (*p - u'0');
        // Holding n at 2147483648 stops long digit runs from overflowing, yet still lets
        // "-2147483648" through once the sign is applied.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (bNegative)
        n = -n;
    if (n > INT_MAX)
        return INT_MAX;
    return n < INT_MIN ? INT_MIN : static_cast<int>(n);
}
