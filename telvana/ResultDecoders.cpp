// Result bodies are read through bounds given by their size: nothing here reads past a body.
#include "ResultDecoders.h"

#include <cstring>

#include "GsmCodec.h"
#include "TvnWire.h"
#include "windows.h"

namespace {

// The sizes follow from the layouts: an address field takes 16 + 2 * 256 = 528 bytes, so 8 + 528
// gives 536 here and 4 + 528 gives the 532 of kVoiceMailSize.
constexpr DWORD kMsgConfigSize = 536;
constexpr DWORD kCallForwardingSize = 1072;
constexpr DWORD kHideIdSize = 16;
constexpr DWORD kPhonebookOptionsSize = 20;
constexpr DWORD kContactSize = sizeof(TVNCONTACTRECORD);
constexpr DWORD kMsgServiceOptionsSize = 52;
constexpr DWORD kReadMsgSize = 16 + RILMESSAGE_SIZE;
constexpr DWORD kSubscriberSize = 1064;
constexpr DWORD kVoiceMailSize = 532;
constexpr DWORD kSimResponseHeader = 16;
constexpr DWORD kLockCountSize = 16;
constexpr DWORD kEquipmentSize = 20;
constexpr DWORD kOperatorSize = 96;
constexpr DWORD kOperatorNumericAt = 72;
constexpr DWORD kTrafficSize = sizeof(TVNGPRSTRAFFICRECORD);
constexpr DWORD kSignalQualitySize = 32;
constexpr DWORD kSubscriberAddressPresent = 0x1;
constexpr DWORD kSimResponsePresent = 0x4;

// The index counts DWORDs, not bytes: index 267 reads bytes 1068 to 1071. Nothing is checked here,
// so callers first compare the body size.
DWORD Word(const BYTE* pb, int index)
{
    return TvnGetDword(pb + 4 * index);
}

// Looks for a zero character, reading at most 2 * chars bytes. Both bytes must be zero, so a
// character such as 0x0100, whose low byte is zero, does not end the text.
bool WideTerminated(const BYTE* p, DWORD chars)
{
    for (DWORD i = 0; i < chars; ++i)
        if ((p[2 * i] | p[2 * i + 1]) == 0)
            return true;
    return false;
}

// The address at that offset as text: -1 when its text runs past the field, else failCode when
// the output cannot take it.
int AddressText(const BYTE* p, LPWSTR pwszOut, int cchOut, int failCode)
{
    // The text starts after four DWORDs, so p needs 528 readable bytes, which the callers' exact
    // size checks provide.
    if (!WideTerminated(p + 16, 256))
        return -1;
    RILADDRESS addr;
    TvrReadRilAddress(p, &addr);
    return ParseRilAddr(pwszOut, cchOut, &addr) < 0 ? failCode : 1;
}

} // namespace

// Checks neither size nor termination: p must have 528 bytes behind it, and wszAddress ends up
// terminated only if the body's text is. AddressText tests that before it calls this.
void TvrReadRilAddress(const BYTE* p, RILADDRESS* pAddress)
{
    pAddress->cbSize = TvnGetDword(p);
    pAddress->dwParams = TvnGetDword(p + 4);
    pAddress->dwType = TvnGetDword(p + 8);
    pAddress->dwNumPlan = TvnGetDword(p + 12);
    for (int i = 0; i < 256; ++i)
        pAddress->wszAddress[i] = char16_t(p[16 + 2 * i] | (p[17 + 2 * i] << 8));
}

// Unlike the decoders of fixed layouts, this one accepts a body longer than it needs and ignores
// what follows the first word.
int TvrDecodeOneWord(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwWord)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb < 4)
        return -1;
    if (pdwWord)
        *pdwWord = Word(pb, 0);
    return 1;
}

// On entry *pdwCount is the room in pCalls, on success the number of calls in the body. A null
// pCalls asks for the count alone, and then the value on entry does not matter. An empty body is a
// valid list of none.
int TvrDecodeCallList(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwCount, RILCALLINFO* pCalls)
{
    if (dwResult != 1)
        return int(dwResult);
    if (cb % RILCALLINFO_SIZE != 0 || (cb && !pb) || !pdwCount)
        return -1;
    DWORD n = cb / RILCALLINFO_SIZE;
    if (pCalls) {
        if (n > *pdwCount)
            return -2;
        if (cb)
            std::memcpy(pCalls, pb, cb);
    }
    *pdwCount = n;
    return 1;
}

int TvrDecodeMsgConfig(DWORD dwResult, const BYTE* pb, DWORD cb, LPWSTR pwszNumber, int cchNumber)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kMsgConfigSize)
        return -1;
    return AddressText(pb + 8, pwszNumber, cchNumber, -2);
}

int TvrDecodeCallForwarding(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwStatus, LPWSTR pwszNumber,
                            int cchNumber, DWORD* pdwDelay)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kCallForwardingSize)
        return -1;
    // The number is decoded before status and delay are written, so a number that fails leaves
    // both untouched. The address fills bytes 16 to 543; the delay, word 267, is the last DWORD of
    // the body.
    int r = AddressText(pb + 16, pwszNumber, cchNumber, -2);
    if (r != 1)
        return r;
    if (pdwStatus)
        *pdwStatus = Word(pb, 2);
    if (pdwDelay)
        *pdwDelay = Word(pb, 267);
    return 1;
}

int TvrDecodeHideId(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwStatus)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kHideIdSize)
        return -1;
    if (pdwStatus)
        *pdwStatus = Word(pb, 2);
    return 1;
}

int TvrDecodeSupServiceData(DWORD dwResult, const BYTE* pb, DWORD cb, BYTE* pbOut, DWORD* pcbOut)
{
    if (dwResult != 1)
        return int(dwResult);
    // *pcbOut is the capacity on entry and the byte count on success. Both output pointers are
    // required, even for an empty body, and a body larger than the capacity gives -1 here.
    if (!pbOut || !pcbOut || cb > *pcbOut || (cb && !pb))
        return -1;
    if (cb)
        std::memcpy(pbOut, pb, cb);
    *pcbOut = cb;
    return 1;
}

int TvrDecodePhonebookOptions(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdw1, DWORD* pdw2, DWORD* pdw3)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kPhonebookOptionsSize)
        return -1;
    if (pdw1)
        *pdw1 = Word(pb, 2);
    if (pdw2)
        *pdw2 = Word(pb, 3);
    if (pdw3)
        *pdw3 = Word(pb, 4);
    return 1;
}

// Works in two passes: every entry is checked before the first is copied, so a bad last entry
// leaves pEntries and *pdwCount as they were. A malformed body is reported ahead of missing or
// short outputs.
int TvrDecodePhonebookEntries(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwCount,
                              TVNCONTACTRECORD* pEntries)
{
    if (dwResult != 1)
        return int(dwResult);
    if (cb % kContactSize != 0 || (cb && !pb))
        return -1;
    DWORD n = cb / kContactSize;
    for (DWORD i = 0; i < n; ++i) {
        const BYTE* e = pb + i * kContactSize;
        // Offsets within an entry: index at 0, 17 characters of number at 4, 49 characters of name
        // at 4 + 34 = 38, ending at 38 + 98 = 136.
        if (!WideTerminated(e + 4, 17) || !WideTerminated(e + 38, 49))
            return -1;
    }
    if (!pdwCount || (n && !pEntries))
        return -3;
    if (n > *pdwCount)
        return -2;
    for (DWORD i = 0; i < n; ++i) {
        const BYTE* e = pb + i * kContactSize;
        pEntries[i].dwIndex = TvnGetDword(e);
        for (int c = 0; c < 17; ++c)
            pEntries[i].wszNumber[c] = char16_t(e[4 + 2 * c] | (e[5 + 2 * c] << 8));
        for (int c = 0; c < 49; ++c)
            pEntries[i].wszName[c] = char16_t(e[38 + 2 * c] | (e[39 + 2 * c] << 8));
    }
    *pdwCount = n;
    return 1;
}

int TvrDecodeMsgServiceOptions(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwUsed, DWORD* pdwTotal)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kMsgServiceOptionsSize)
        return -1;
    if (pdwUsed)
        *pdwUsed = Word(pb, 11);
    if (pdwTotal)
        *pdwTotal = Word(pb, 12);
    return 1;
}

int TvrDecodeReadMsg(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwStatus, RILMESSAGE* pMessage)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kReadMsgSize)
        return -1;
    if (pdwStatus)
        *pdwStatus = Word(pb, 3);
    if (pMessage)
        std::memcpy(pMessage->abRaw, pb + 16, RILMESSAGE_SIZE);
    return 1;
}

int TvrDecodeSubscriberNumbers(DWORD dwResult, const BYTE* pb, DWORD cb, LPWSTR pwszNumber, int cchNumber)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kSubscriberSize)
        return -1;
    if (!pwszNumber || cchNumber < 1)
        return -2;
    // Without the address flag the number becomes the text "0" and the call still succeeds, so 1
    // does not prove that an address was present. The text needs two characters, one for the
    // terminator.
    if (!(Word(pb, 1) & kSubscriberAddressPresent)) {
        if (cchNumber < 2)
            return -3;
        pwszNumber[0] = u'0';
        pwszNumber[1] = 0;
        return 1;
    }
    return AddressText(pb + 8, pwszNumber, cchNumber, -3);
}

int TvrDecodeVoiceMailNumber(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwFlag, LPWSTR pwszNumber,
                             int cchNumber)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kVoiceMailSize)
        return -1;
    if (!pwszNumber || cchNumber < 1)
        return -2;
    int r = AddressText(pb + 4, pwszNumber, cchNumber, -3);
    if (r == 1 && pdwFlag)
        *pdwFlag = Word(pb, 0);
    return r;
}

int TvrDecodeSimResponse(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwSw1, DWORD* pdwSw2,
                         BYTE* pbResponse, DWORD* pcbResponse)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb < kSimResponseHeader)
        return -1;
    DWORD n = 0;
    // When the flag is clear the size word is not looked at and the response counts as empty.
    if (Word(pb, 1) & kSimResponsePresent) {
        DWORD size = Word(pb, 0);
        // The response's own size is bounded by the body that carries it.
        if (size < kSimResponseHeader || size > cb)
            return -1;
        // The size includes the 16-byte header: a size of 18 means two response bytes.
        n = size - kSimResponseHeader;
        // A caller that gave no response buffer does not want the bytes.
        if (pbResponse && pcbResponse) {
            if (n > *pcbResponse)
                return -2;
            if (n)
                std::memcpy(pbResponse, pb + kSimResponseHeader, n);
        }
    }
    if (pdwSw1)
        *pdwSw1 = Word(pb, 2);
    if (pdwSw2)
        *pdwSw2 = Word(pb, 3);
    // Set even without pbResponse, which lets a caller learn the length alone.
    if (pcbResponse)
        *pcbResponse = n;
    return 1;
}

int TvrDecodeLockCount(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdw0, DWORD* pdw1, DWORD* pdw2,
                       DWORD* pdw3)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kLockCountSize)
        return -1;
    DWORD* outs[] = {pdw0, pdw1, pdw2, pdw3};
    for (int i = 0; i < 4; ++i)
        if (outs[i])
            *outs[i] = Word(pb, i);
    return 1;
}

int TvrDecodeEquipmentState(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdw1, DWORD* pdw2, DWORD* pdw3)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kEquipmentSize)
        return -1;
    DWORD* outs[] = {pdw1, pdw2, pdw3};
    for (int i = 0; i < 3; ++i)
        if (outs[i])
            *outs[i] = Word(pb, i + 2);
    return 1;
}

int TvrDecodeRadioSWVersion(DWORD dwResult, const BYTE* pb, DWORD cb, LPWSTR pwszVersion, int cchVersion)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pwszVersion || cchVersion < 1 || (cb && !pb))
        return -2;
    DWORD n = 0;
    // The text may end at a zero byte or at the end of the body, so it needs no terminator of its
    // own.
    while (n < cb && pb[n])
        ++n;
    // Bytes serve as an upper bound on characters: "1.2" needs room for 3 + 1 = 4. Multi-byte text
    // can be refused although its converted form would fit.
    if (n + 1 > DWORD(cchVersion))
        return -2;
    int chars = 0;
    // MultiByteToWideChar rejects a length of 0, so empty text skips it and just gets a
    // terminator.
    if (n) {
        chars = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, reinterpret_cast<LPCSTR>(pb), int(n),
                                    pwszVersion, cchVersion - 1);
        if (chars <= 0)
            return -3;
    }
    pwszVersion[chars] = 0;
    return 1;
}

int TvrDecodeOperatorList(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwCount,
                          TVNAVAILABLEPLMNRECORD* pOps)
{
    // The result code is not looked at until the end: the list is decoded whatever it is, and a
    // bad body or short output hides it behind -1 or -2.
    if (cb % kOperatorSize != 0 || (cb && !pb) || !pdwCount)
        return -1;
    DWORD n = cb / kOperatorSize;
    if (n > *pdwCount || (n && !pOps))
        return -2;
    for (DWORD i = 0; i < n; ++i) {
        const BYTE* e = pb + i * kOperatorSize;
        const char* numeric = reinterpret_cast<const char*>(e + kOperatorNumericAt);
        // strtodec receives no length, so the text has to end within its 96 - 72 = 24 bytes.
        // Checking the whole list first keeps pOps untouched when one entry is bad.
        if (!std::memchr(numeric, 0, kOperatorSize - kOperatorNumericAt))
            return -1;
    }
    for (DWORD i = 0; i < n; ++i) {
        const BYTE* e = pb + i * kOperatorSize;
        pOps[i].dwStatus = Word(e, 3);
        pOps[i].dwNumeric = strtodec(reinterpret_cast<const char*>(e + kOperatorNumericAt));
    }
    *pdwCount = n;
    return int(dwResult);
}

int TvrDecodeGprsTraffic(DWORD dwResult, const BYTE* pb, DWORD cb, TVNGPRSTRAFFICRECORD* pRecords,
                         DWORD* pdwCount)
{
    if (cb % kTrafficSize != 0 || (cb && !pb) || !pdwCount)
        return -1;
    DWORD n = cb / kTrafficSize;
    if (n > *pdwCount || (n && !pRecords))
        return -2;
    for (DWORD i = 0; i < n; ++i)
        for (int w = 0; w < 5; ++w)
            pRecords[i].adwWords[w] = Word(pb + i * kTrafficSize, w);
    *pdwCount = n;
    return int(dwResult);
}

int TvrDecodeSignalQuality(DWORD dwResult, const BYTE* pb, DWORD cb, DWORD* pdwStrength,
                           DWORD* pdwBitErrorRate)
{
    if (dwResult != 1)
        return int(dwResult);
    if (!pb || cb != kSignalQualitySize)
        return -1;
    DWORD flags = Word(pb, 1);
    // 0xFFFFFFFF is -1 as a signed int, the value TVN_SConvertSignalStrengthToLevel maps to level
    // 0. Flags of 0x8 alone give that for strength and word 5 for the error rate.
    if (pdwStrength)
        *pdwStrength = (flags & 0x1) ? Word(pb, 2) : 0xFFFFFFFF;
    if (pdwBitErrorRate)
        *pdwBitErrorRate = (flags & 0x8) ? Word(pb, 5) : 0xFFFFFFFF;
    return 1;
}
