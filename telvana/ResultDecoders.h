// Decoders of the daemon's result bodies, shared by the synchronous requests and the exported
// class. Each takes the result code, the body and its size: a result other than 1 passes through
// unchanged (the operator and traffic lists decode first); 1 on success; -1 for a body of the wrong
// size or with a text or size that runs past it; -2 for an output that is too small; -3 for a
// failed copy or conversion. Outputs are written only on success.
#pragma once

#include "TvnRilRecords.h"
#include "windef.h"

int TvrDecodeOneWord(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwWord);
int TvrDecodeCallList(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwCount, RILCALLINFO* pCalls);
int TvrDecodeMsgConfig(DWORD dwResult, const BYTE* pb, DWORD cb, LPWSTR pwszNumber, int cchNumber);
int TvrDecodeCallForwarding(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwStatus, LPWSTR pwszNumber,
                            int cchNumber, DWORD* pdwDelay);
int TvrDecodeHideId(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwStatus);
int TvrDecodeSupServiceData(DWORD dwResult, const BYTE* pb, DWORD cb, BYTE* pbOut, DWORD* pcbOut);
int TvrDecodePhonebookOptions(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdw1, DWORD* pdw2,
                              DWORD* pdw3);
int TvrDecodePhonebookEntries(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwCount,
                              TVNCONTACTRECORD* pEntries);
int TvrDecodeMsgServiceOptions(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwUsed, DWORD* pdwTotal);
int TvrDecodeReadMsg(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwStatus, RILMESSAGE* pMessage);
int TvrDecodeSubscriberNumbers(DWORD dwResult, const BYTE* pb, DWORD cb, LPWSTR pwszNumber, int cchNumber);
int TvrDecodeVoiceMailNumber(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwFlag, LPWSTR pwszNumber,
                             int cchNumber);
int TvrDecodeSimResponse(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwSw1, DWORD* pdwSw2,
                         BYTE* pbResponse, DWORD* pcbResponse);
int TvrDecodeLockCount(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdw0, DWORD* pdw1, DWORD* pdw2,
                       DWORD* pdw3);
int TvrDecodeEquipmentState(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdw1, DWORD* pdw2, DWORD* pdw3);
int TvrDecodeRadioSWVersion(DWORD dwResult, const BYTE* pb, DWORD cb, LPWSTR pwszVersion, int cchVersion);
int TvrDecodeOperatorList(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwCount,
                          TVNAVAILABLEPLMNRECORD* pOps);
int TvrDecodeGprsTraffic(DWORD dwResult, const BYTE* pb, DWORD cb, TVNGPRSTRAFFICRECORD* pRecords,
                         DWORD* pdwCount);
// The signal-quality result (32 bytes): strength word 2 (signed) when word 1 has 0x1, else
// 0xFFFFFFFF; bit-error rate word 5 when word 1 has 0x8, else 0xFFFFFFFF.
int TvrDecodeSignalQuality(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwStrength,
                           DWORD* pdwBitErrorRate);

// A RILADDRESS read field by field from a body.
void TvrReadRilAddress(const BYTE* p, RILADDRESS* pAddress);
