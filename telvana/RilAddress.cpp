/*
 * Turns a UTF-16 number into a telephone-plan RILADDRESS, where a leading plus sign selects the
 * international type and is left out of the digits.
 */
#include "RilAddress.h"

#include <cstring>

#include "TvnWire.h"

int EncodeRilTelAddress(RILADDRESS* pAddress, LPCWSTR pwszNumber)
{
    if (!pAddress || !pwszNumber)
        return 0;
    size_t len = TvnTextLength(pwszNumber);
    if (len < 2)
        return 0;
    bool international = pwszNumber[0] == u'+';
    LPCWSTR digits = international ? pwszNumber + 1 : pwszNumber;
    size_t n = international ? len - 1 : len;
    if (n > 255)
        return 0;
    // The zeroed structure supplies the terminator, since at most 255 characters go into the
    // 256-character field.
    std::memset(pAddress, 0, sizeof(*pAddress));
    pAddress->cbSize = sizeof(RILADDRESS);
    pAddress->dwParams = RIL_PARAM_A_TYPE | RIL_PARAM_A_NUMPLAN | RIL_PARAM_A_ADDRESS;
    pAddress->dwType = international ? RIL_ADDRTYPE_INTERNATIONAL : RIL_ADDRTYPE_NATIONAL;
    pAddress->dwNumPlan = RIL_NUMPLAN_TELEPHONE;
    std::memcpy(pAddress->wszAddress, digits, n * sizeof(WCHAR));
    return 1;
}
