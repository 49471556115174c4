// Result bodies and packed texts as a daemon or a network might send them: every decoder and
// unpacker must stay inside the bytes it is given.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "GsmCodec.h"
#include "ResultDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    DWORD result = data[0] & 1 ? 1 : data[0];
    int cch = data[1];
    // A copy of exactly the body's size, so the sanitizer sees any read past it.
    std::vector<BYTE> body(data + 2, data + size);
    const BYTE* pb = body.empty() ? nullptr : body.data();
    DWORD cb = DWORD(body.size());

    DWORD a = 0, b = 0, c = 0, d = 0, count = 0;
    std::vector<WCHAR> text(size_t(cch) + 1);
    static RILCALLINFO calls[8];
    static TVNCONTACTRECORD contacts[8];
    static TVNAVAILABLEPLMNRECORD ops[8];
    static TVNGPRSTRAFFICRECORD traffic[8];
    static RILMESSAGE message;
    BYTE out[300];
    DWORD cbOut = data[1];

    TvrDecodeOneWord(result, pb, cb, &a);
    count = 8, TvrDecodeCallList(result, pb, cb, &count, calls);
    TvrDecodeMsgConfig(result, pb, cb, text.data(), cch);
    TvrDecodeCallForwarding(result, pb, cb, &a, text.data(), cch, &b);
    TvrDecodeHideId(result, pb, cb, &a);
    TvrDecodeSupServiceData(result, pb, cb, out, &cbOut);
    TvrDecodePhonebookOptions(result, pb, cb, &a, &b, &c);
    count = 8, TvrDecodePhonebookEntries(result, pb, cb, &count, contacts);
    TvrDecodeMsgServiceOptions(result, pb, cb, &a, &b);
    TvrDecodeReadMsg(result, pb, cb, &a, &message);
    TvrDecodeSubscriberNumbers(result, pb, cb, text.data(), cch);
    TvrDecodeVoiceMailNumber(result, pb, cb, &a, text.data(), cch);
    cbOut = data[1], TvrDecodeSimResponse(result, pb, cb, &a, &b, out, &cbOut);
    TvrDecodeLockCount(result, pb, cb, &a, &b, &c, &d);
    TvrDecodeEquipmentState(result, pb, cb, &a, &b, &c);
    TvrDecodeRadioSWVersion(result, pb, cb, text.data(), cch);
    count = 8, TvrDecodeOperatorList(result, pb, cb, &count, ops);
    count = 8, TvrDecodeGprsTraffic(result, pb, cb, traffic, &count);
    TvrDecodeSignalQuality(result, pb, cb, &a, &b);

    std::vector<WCHAR> chars(size * 2 + 1);
    BOOL escape = data[0] >> 7;
    // The septets the input holds at its bit offset; the export reads exactly that many bytes.
    int nOffset = data[0] & 7;
    int nSeptets = std::min<int>(data[1], (8 * int(cb) - (8 - nOffset) % 8) / 7);
    GSM_GsmUnpackFromGsm7Bits(chars.data(), int(chars.size()), pb, std::max(nSeptets, 0), nOffset, &escape);
    GSM_GsmUnpackFromGsmUcs2(chars.data(), int(chars.size()), pb, int(cb));
    if (cb >= sizeof(RILADDRESS)) {
        RILADDRESS addr;
        TvrReadRilAddress(pb, &addr);
        ParseRilAddr(text.data(), cch, &addr);
        GsmAddr gsm;
        TranRilToGsmAddr(&gsm, &addr);
    }
    return 0;
}
