// Radio Interface Layer records that the library carries byte for byte between callers and the
// phone daemon. Only the fields that the library itself looks at are named.
#pragma once

#include "windef.h"

#define RILADDRESS_SIZE 528
#define RILMESSAGE_SIZE 2756
#define RILSIMCMDPARAMETERS_SIZE 24

// Parameter flags of RILADDRESS.
#define RIL_PARAM_A_TYPE 0x00000001
#define RIL_PARAM_A_NUMPLAN 0x00000002
#define RIL_PARAM_A_ADDRESS 0x00000004
#define RIL_ADDRTYPE_INTERNATIONAL 1
#define RIL_ADDRTYPE_NATIONAL 2
#define RIL_NUMPLAN_TELEPHONE 1

struct RILADDRESS
{
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwType;
    DWORD dwNumPlan;
    WCHAR wszAddress[256];
};
static_assert(sizeof(RILADDRESS) == RILADDRESS_SIZE, "RILADDRESS travels as 528 bytes");

// A short message as the daemon takes and returns it; the library never looks inside.
struct RILMESSAGE
{
    BYTE abRaw[RILMESSAGE_SIZE];
};

// Parameter flags of RILSIMCMDPARAMETERS.
#define RIL_PARAM_SCP_FILEID 0x00000001
#define RIL_PARAM_SCP_PARAM1 0x00000002
#define RIL_PARAM_SCP_PARAM2 0x00000004
#define RIL_PARAM_SCP_PARAM3 0x00000008

struct RILSIMCMDPARAMETERS
{
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFileID;
    DWORD dwParameter1;
    DWORD dwParameter2;
    DWORD dwParameter3;
};
static_assert(sizeof(RILSIMCMDPARAMETERS) == RILSIMCMDPARAMETERS_SIZE, "24 bytes on the wire");

// One phonebook entry as it travels: index, number W[17], name W[49].
struct TVNCONTACTRECORD
{
    DWORD dwIndex;
    WCHAR wszNumber[17];
    WCHAR wszName[49];
};
static_assert(sizeof(TVNCONTACTRECORD) == 136, "136 bytes on the wire");
