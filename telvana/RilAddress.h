// Telephone numbers as the Radio Interface Layer's RILADDRESS.
#pragma once

#include "TvnExport.h"
#include "TvnRil.h"

// Fills the address from a UTF-16 number: 1 on success, 0 for a NULL number, one shorter than two
// characters or longer than 255.
TVN_EXTERN_C TVN_API int EncodeRilTelAddress(RILADDRESS* pAddress, LPCWSTR pwszNumber);
