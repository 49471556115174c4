// The Radio Interface Layer records that results and notifications carry, byte for byte as the
// daemon sends them, and the library's own small result records.
#pragma once

#include "TvnRil.h"
#include "windef.h"

#define RILCALLINFO_SIZE 1072
#define RILDIALINFO_SIZE 16
#define RILREMOTEPARTYINFO_SIZE 1576
#define RILCALLWAITINGINFO_SIZE 1592
#define RILINTERMEDIATESSINFO_SIZE 16
#define RILUNSOLICITEDSSINFO_SIZE 1068

struct RILCALLINFO
{
    BYTE abRaw[RILCALLINFO_SIZE];
};
struct RILDIALINFO
{
    BYTE abRaw[RILDIALINFO_SIZE];
};
struct RILREMOTEPARTYINFO
{
    BYTE abRaw[RILREMOTEPARTYINFO_SIZE];
};
struct RILCALLWAITINGINFO
{
    BYTE abRaw[RILCALLWAITINGINFO_SIZE];
};
struct RILINTERMEDIATESSINFO
{
    BYTE abRaw[RILINTERMEDIATESSINFO_SIZE];
};
struct RILUNSOLICITEDSSINFO
{
    BYTE abRaw[RILUNSOLICITEDSSINFO_SIZE];
};

// One operator of the operator list.
struct TVNAVAILABLEPLMNRECORD
{
    DWORD dwStatus;
    DWORD dwNumeric; // the operator's numeric name read as a decimal number
};
static_assert(sizeof(TVNAVAILABLEPLMNRECORD) == 8, "8 bytes");

// One GPRS traffic record as the daemon keeps it.
struct TVNGPRSTRAFFICRECORD
{
    DWORD adwWords[5];
};
static_assert(sizeof(TVNGPRSTRAFFICRECORD) == 20, "20 bytes");

// A call's activity, for the class's callback of that name (no notification carries it).
struct TVNCALLACTIVESTAT
{
    DWORD dwCallId;
    DWORD dwStatus;
};
