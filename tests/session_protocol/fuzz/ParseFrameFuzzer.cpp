// Feeds arbitrary bytes to ParseFrame under a fixed session key, frame after frame as the receive
// thread does.
#include "Frame.h"
#include "ParsedEvent.h"
#include "ProtocolContext.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

ProtocolContext* FixedContext()
{
    static ProtocolContext* pContext = [] {
        ProtocolSettings settings{};
        settings.m_nVersion = 0x0B06;
        std::memcpy(settings.m_abClientBlock, "JXKIVO-Z2-060001", CLIENT_BLOCK_SIZE);
        ProtocolContext* p = NewProtocolContextWithSettings(12345678, u"13800000000", settings);
        const BYTE abKey[TEA_KEY_SIZE] = {0x9f, 0x3c, 0x1a, 0x07, 0xe2, 0xd4, 0xb6, 0x58,
                                          0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
        SetSessionKey(p, abKey);
        return p;
    }();
    return pContext;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    ProtocolContext* pContext = FixedContext();
    BYTE abKey[TEA_KEY_SIZE];
    GetSessionKey(pContext, abKey);
    // An exact-size copy, so that a read behind the input is caught.
    std::unique_ptr<BYTE[]> bytes(new BYTE[cbData ? cbData : 1]);
    std::memcpy(bytes.get(), pData, cbData);
    size_t pos = 0;
    while (pos < cbData) {
        ParsedEvent event;
        int n = ParseFrame(pContext, bytes.get() + pos, cbData - pos, &event);
        FreeParsedEvent(&event);
        if (n <= 0)
            break;
        pos += size_t(n);
    }
    // A prelogin reply in the input may have replaced the key; the next input starts from the fixed one.
    SetSessionKey(pContext, abKey);
    return 0;
}
