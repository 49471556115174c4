// Helpers of the protocol tests: bodies written field by field, frames around them, hex.
#pragma once

#include "Frame.h"
#include "ProtocolContext.h"
#include "Tea.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const uint8_t* p, size_t cb)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < cb; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

inline std::string ToHex(const Bytes& b)
{
    return ToHex(b.data(), b.size());
}

// A body written big-endian, as the service writes it.
class BodyBuilder
{
public:
    BodyBuilder& U8(unsigned v)
    {
        m_bytes.push_back(uint8_t(v));
        return *this;
    }
    BodyBuilder& U16(unsigned v) { return U8(v >> 8).U8(v); }
    BodyBuilder& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
    BodyBuilder& Fill(size_t n, unsigned v = 0)
    {
        m_bytes.insert(m_bytes.end(), n, uint8_t(v));
        return *this;
    }
    BodyBuilder& Raw(const Bytes& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    BodyBuilder& Text(const std::u16string& s)
    {
        for (char16_t c : s)
            U16(c);
        return *this;
    }
    // A u16 byte count, then the text.
    BodyBuilder& Counted(const std::u16string& s) { return U16(unsigned(s.size() * 2)).Text(s); }
    const Bytes& Get() const { return m_bytes; }
    operator const Bytes&() const { return m_bytes; }

private:
    Bytes m_bytes;
};

inline ProtocolSettings TestSettings()
{
    ProtocolSettings settings{};
    settings.m_nVersion = 0x0B06;
    for (size_t i = 0; i < CLIENT_BLOCK_SIZE; ++i)
        settings.m_abClientBlock[i] = uint8_t('A' + i);
    return settings;
}

inline const uint8_t TEST_KEY[TEA_KEY_SIZE] = {0x9f, 0x3c, 0x1a, 0x07, 0xe2, 0xd4, 0xb6, 0x58,
                                               0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

// A frame as the service sends it: the body enciphered with the key unless `bPlain`.
inline Bytes MakeFrame(uint16_t nCommand, uint16_t nSequence, uint8_t nStatus, const Bytes& body,
                       const uint8_t* pKey = TEST_KEY, bool bPlain = false)
{
    Bytes enciphered = body;
    if (!bPlain && !body.empty()) {
        enciphered.resize(TeaEncryptedLength(body.size()));
        size_t cb = 0;
        TeaEncrypt(body.data(), body.size(), enciphered.data(), &cb, pKey);
    }
    BodyBuilder frame;
    frame.U8(0x02).U16(unsigned(enciphered.size() + 15)).U16(0x0B06).U16(nCommand).U16(nSequence);
    frame.U32(12345678).U8(nStatus).Raw(enciphered).U8(0x03);
    return frame.Get();
}

// Deciphers the body of a built frame with the key.
inline Bytes FrameBodyPlain(const uint8_t* pFrame, size_t cbFrame, const uint8_t* pKey = TEST_KEY)
{
    if (cbFrame <= FRAME_OVERHEAD)
        return {};
    Bytes plain(cbFrame);
    size_t cb = plain.size();
    if (!TeaDecrypt(pFrame + FRAME_OFFSET_BODY, cbFrame - FRAME_OVERHEAD, plain.data(), &cb, pKey))
        return {0xDE, 0xAD};
    plain.resize(cb);
    return plain;
}

// The known-answer files travel with the tests, so a clone alone passes them.
inline std::string VectorsDir()
{
    const char* pszSource = std::getenv("JXKIVO_SOURCE");
    return std::string(pszSource ? pszSource : ".") + "/tests/session_protocol/vectors";
}
