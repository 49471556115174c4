// ParseFrame under a fixed session key. An input whose first byte is odd is a header and a plaintext
// body that the fuzzer enciphers into a frame, so that the parsers behind the cipher are reached; any
// other input is taken as a received byte stream, frame after frame as the receive thread does.
#include "Frame.h"
#include "ParsedEvent.h"
#include "ProtocolContext.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const BYTE FIXED_KEY[TEA_KEY_SIZE] = {0x9f, 0x3c, 0x1a, 0x07, 0xe2, 0xd4, 0xb6, 0x58,
                                      0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

ProtocolContext* FixedContext()
{
    static ProtocolContext* pContext = [] {
        ProtocolSettings settings{};
        settings.m_nVersion = 0x0B06;
        std::memcpy(settings.m_abClientBlock, "JXKIVO-Z2-060001", CLIENT_BLOCK_SIZE);
        return NewProtocolContextWithSettings(12345678, u"13800000000", settings);
    }();
    SetSessionKey(pContext, FIXED_KEY);
    return pContext;
}

BYTE ZeroRandom(void*)
{
    return 0;
}

// Input: command (2), sequence (2), status (1), plaintext body.
std::vector<BYTE> EncipheredFrame(const uint8_t* pData, size_t cbData)
{
    if (cbData < 5)
        return {};
    const uint8_t* pPlain = pData + 5;
    size_t cbPlain = cbData - 5;
    size_t cbCipher = TeaEncryptedLength(cbPlain);
    if (cbCipher + FRAME_OVERHEAD > FRAME_RECEIVE_CAPACITY)
        return {};
    std::vector<BYTE> frame(FRAME_OVERHEAD + cbCipher);
    size_t cbFrame = frame.size();
    frame[0] = FRAME_START_BYTE;
    frame[1] = BYTE(cbFrame >> 8);
    frame[2] = BYTE(cbFrame);
    std::memcpy(&frame[FRAME_OFFSET_COMMAND], pData, 4);
    frame[FRAME_OFFSET_STATUS] = pData[4];
    const TeaRandomSource random{ZeroRandom, nullptr};
    size_t cb = 0;
    TeaEncrypt(pPlain, cbPlain, &frame[FRAME_OFFSET_BODY], &cb, FIXED_KEY, &random);
    frame.back() = FRAME_END_BYTE;
    return frame;
}

void ParseStream(ProtocolContext* pContext, const BYTE* pBytes, size_t cbBytes)
{
    size_t pos = 0;
    while (pos < cbBytes) {
        ParsedEvent event;
        int n = ParseFrame(pContext, pBytes + pos, cbBytes - pos, &event);
        FreeParsedEvent(&event);
        if (n <= 0)
            break;
        pos += size_t(n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    if (cbData == 0)
        return 0;
    ProtocolContext* pContext = FixedContext();
    if (pData[0] & 1) {
        std::vector<BYTE> frame = EncipheredFrame(pData + 1, cbData - 1);
        ParseStream(pContext, frame.data(), frame.size());
        return 0;
    }
    // An exact-size copy, so that a read behind the input is caught.
    std::unique_ptr<BYTE[]> bytes(new BYTE[cbData]);
    std::memcpy(bytes.get(), pData, cbData);
    ParseStream(pContext, bytes.get() + 1, cbData - 1);
    return 0;
}
