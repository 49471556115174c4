// Chained TEA over message-sized bodies, MD5 beside OpenSSL's, and parsing a full friend-information reply.
#include "Commands.h"
#include "Frame.h"
#include "Md5.h"
#include "ParsedEvent.h"
#include "ProtocolContext.h"
#include "ReplyParsers.h"
#include "Tea.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The same key enciphers the test data and later serves as the session key, so the parser can
// decipher the prepared frame.
const BYTE KEY[TEA_KEY_SIZE] = {0x9f, 0x3c, 0x1a, 0x07, 0xe2, 0xd4, 0xb6, 0x58,
                                0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

// Gives the same bytes on every run: 7, 38, 69 and so on, modulo 256. As 31 is odd, all 256 values
// occur before the pattern repeats.
std::vector<BYTE> Pattern(size_t n)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = BYTE(i * 31 + 7);
    return bytes;
}

void BM_TeaEncrypt(benchmark::State& state)
{
    std::vector<BYTE> plain = Pattern(size_t(state.range(0)));
    // The output buffer is sized once outside the loop, so its allocation is not timed.
    std::vector<BYTE> cipher(TeaEncryptedLength(plain.size()));
    for (auto _ : state) {
        size_t cb = 0;
        TeaEncrypt(plain.data(), plain.size(), cipher.data(), &cb, KEY);
        benchmark::DoNotOptimize(cipher.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TeaEncrypt)->Arg(64)->Arg(2000);

void BM_TeaDecrypt(benchmark::State& state)
{
    std::vector<BYTE> plain = Pattern(size_t(state.range(0)));
    std::vector<BYTE> cipher(TeaEncryptedLength(plain.size())), back(plain.size());
    size_t cbCipher = 0;
    // The cipher text is made once beforehand, leaving only deciphering in the timed loop.
    TeaEncrypt(plain.data(), plain.size(), cipher.data(), &cbCipher, KEY);
    for (auto _ : state) {
        // Reset for each call, because TeaDecrypt gets its address and may change it.
        size_t cb = back.size();
        benchmark::DoNotOptimize(TeaDecrypt(cipher.data(), cbCipher, back.data(), &cb, KEY));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TeaDecrypt)->Arg(64)->Arg(2000);

void BM_Md5(benchmark::State& state)
{
    std::vector<BYTE> data = Pattern(size_t(state.range(0)));
    BYTE digest[MD5_DIGEST_SIZE];
    for (auto _ : state) {
        Md5Digest(digest, data.data(), data.size());
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(16)->Arg(64)->Arg(4096)->Arg(1 << 20);

// Uses the same pattern and sizes as BM_Md5, so the two rates can be compared directly.
void BM_Md5OpenSsl(benchmark::State& state)
{
    std::vector<BYTE> data = Pattern(size_t(state.range(0)));
    BYTE digest[MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        MD5(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5OpenSsl)->Arg(16)->Arg(64)->Arg(4096)->Arg(1 << 20);

// High byte first, as in network order: 0x0B06 becomes 0B 06. Bits above the low 16 are dropped by
// the casts.
void PutU16(std::vector<BYTE>& b, unsigned v)
{
    b.push_back(BYTE(v >> 8));
    b.push_back(BYTE(v));
}

// The high half goes first, so 12345678, which is 0x00BC614E, becomes 00 BC 61 4E.
void PutU32(std::vector<BYTE>& b, uint32_t v)
{
    PutU16(b, v >> 16);
    PutU16(b, v & 0xFFFF);
}

// A friend-information body whose enciphered frame fills the 2048-byte receive buffer.
std::vector<BYTE> FriendInfoBody()
{
    const size_t cbMax = FRAME_RECEIVE_CAPACITY - FRAME_OVERHEAD - 10;
    std::vector<BYTE> body;
    PutU16(body, 0xFFFF);
    // Holds the place of the entry count at offsets 2 and 3, which is known only after the loop.
    PutU16(body, 0);
    WORD nCount = 0;
    // An entry takes 13 fixed bytes (4 + 4 + 2 + 2 + 1) and 16 bytes of name. Testing for all 29
    // beforehand stops at the last whole entry that fits in cbMax.
    for (uint32_t uin = 20000; body.size() + 13 + 16 <= cbMax; ++uin, ++nCount) {
        PutU32(body, uin);
        PutU32(body, 0);
        PutU16(body, 3 * (uin % 100));
        PutU16(body, 0);
        // The length counts bytes, not characters: the eight 16-bit units that follow make 16.
        // Changing one means changing the other and the loop condition.
        body.push_back(16);
        for (int i = 0; i < 8; ++i)
            PutU16(body, 0x5C0F + i);
    }
    // Written high byte first, to match PutU16.
    body[2] = BYTE(nCount >> 8);
    body[3] = BYTE(nCount);
    return body;
}

void BM_ParseFriendInfoBody(benchmark::State& state)
{
    std::vector<BYTE> body = FriendInfoBody();
    for (auto _ : state) {
        ParsedEvent event{};
        ParseFriendInfoReply(body.data(), body.size(), 0, &event);
        // Freeing inside the loop keeps events from piling up over the iterations, and its cost is
        // part of the measured time.
        FreeParsedEvent(&event);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_ParseFriendInfoBody);

void BM_ParseFriendInfoFrame(benchmark::State& state)
{
    std::vector<BYTE> body = FriendInfoBody();
    std::vector<BYTE> cipher(TeaEncryptedLength(body.size()));
    size_t cbCipher = 0;
    TeaEncrypt(body.data(), body.size(), cipher.data(), &cbCipher, KEY);
    // Fourteen bytes go before the cipher text and the end byte after it. The length field needs
    // cbCipher, so the body is enciphered first.
    std::vector<BYTE> frame = {FRAME_START_BYTE};
    PutU16(frame, unsigned(cbCipher + FRAME_OVERHEAD));
    PutU16(frame, 0x0B06);
    PutU16(frame, CMD_GET_FRIEND_INFO);
    PutU16(frame, 1);
    // The same number is given to the context below.
    PutU32(frame, 12345678);
    frame.push_back(0);
    frame.insert(frame.end(), cipher.begin(), cipher.end());
    frame.push_back(FRAME_END_BYTE);

    ProtocolSettings settings{};
    ProtocolContext* pContext = NewProtocolContextWithSettings(12345678, nullptr, settings);
    // The key must be set before the first ParseFrame, as the body was enciphered with it.
    SetSessionKey(pContext, KEY);
    for (auto _ : state) {
        ParsedEvent event{};
        benchmark::DoNotOptimize(ParseFrame(pContext, frame.data(), frame.size(), &event));
        FreeParsedEvent(&event);
    }
    // Counts the whole frame, while BM_ParseFriendInfoBody counts only the plain body, so the two
    // byte rates have different bases.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
    state.counters["frame_bytes"] = double(frame.size());
    FreeProtocolContext(pContext);
}
BENCHMARK(BM_ParseFriendInfoFrame);

} // namespace

BENCHMARK_MAIN();
