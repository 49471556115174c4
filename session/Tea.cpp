#include "Tea.h"

#include <cstring>
#include <memory>
#include <new>
#include <random>

namespace {

constexpr DWORD TEA_DELTA = 0x9E3779B9u;
constexpr int TEA_ROUNDS = 16;

inline DWORD LoadBE(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

inline void StoreBE(BYTE* p, DWORD v)
{
    p[0] = BYTE(v >> 24);
    p[1] = BYTE(v >> 16);
    p[2] = BYTE(v >> 8);
    p[3] = BYTE(v);
}

struct TeaKey
{
    DWORD k0, k1, k2, k3;
    explicit TeaKey(const BYTE* key)
        : k0(LoadBE(key)), k1(LoadBE(key + 4)), k2(LoadBE(key + 8)), k3(LoadBE(key + 12))
    {
    }
};

inline void EncipherBlock(const BYTE* in, const TeaKey& k, BYTE* out)
{
    DWORD y = LoadBE(in), z = LoadBE(in + 4), sum = 0;
    for (int i = 0; i < TEA_ROUNDS; ++i) {
        sum += TEA_DELTA;
        y += ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
        z += ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
    }
    StoreBE(out, y);
    StoreBE(out + 4, z);
}

inline void DecipherBlock(const BYTE* in, const TeaKey& k, BYTE* out)
{
    DWORD y = LoadBE(in), z = LoadBE(in + 4), sum = TEA_DELTA * TEA_ROUNDS;
    for (int i = 0; i < TEA_ROUNDS; ++i) {
        z -= ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
        y -= ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
        sum -= TEA_DELTA;
    }
    StoreBE(out, y);
    StoreBE(out + 4, z);
}

BYTE DefaultRandom(void*)
{
    return RandomByte();
}

} // namespace

BYTE RandomByte()
{
    // The padding needs no secrecy, only variety; a generator per thread keeps the threads apart.
    thread_local std::minstd_rand generator{std::random_device{}()};
    return BYTE(generator());
}

void TeaEncryptBlock(const BYTE abIn[8], const BYTE abKey[16], BYTE abOut[8])
{
    EncipherBlock(abIn, TeaKey(abKey), abOut);
}

void TeaDecryptBlock(const BYTE abIn[8], const BYTE abKey[16], BYTE abOut[8])
{
    DecipherBlock(abIn, TeaKey(abKey), abOut);
}

size_t TeaEncryptedLength(size_t cbPlain)
{
    return (cbPlain + 10 + 7) & ~size_t(7);
}

void TeaEncrypt(const BYTE* pPlain, size_t cbPlain, BYTE* pOut, size_t* pcbOut, const BYTE abKey[16],
                const TeaRandomSource* pRandom)
{
    const TeaRandomSource defaultSource{DefaultRandom, nullptr};
    const TeaRandomSource& source = pRandom ? *pRandom : defaultSource;
    const TeaKey key(abKey);
    size_t cbPad = (cbPlain + 10) % 8;
    if (cbPad)
        cbPad = 8 - cbPad;
    const size_t cbOut = cbPlain + 10 + cbPad;

    // The stream: first byte with the pad count, pad and two random bytes, the plaintext, seven zeros.
    // It is produced block by block so that no copy of the whole plaintext is made.
    BYTE abPrefix[10];
    size_t cbPrefix = 0;
    abPrefix[cbPrefix++] = BYTE((source.m_pfnNext(source.m_pContext) & 0xF8) | cbPad);
    for (size_t i = 0; i < cbPad + 2; ++i)
        abPrefix[cbPrefix++] = source.m_pfnNext(source.m_pContext);

    BYTE abPrevCipher[8] = {};
    BYTE abPrevInput[8] = {};
    for (size_t nBlock = 0; nBlock < cbOut; nBlock += 8) {
        BYTE abInput[8];
        for (size_t i = 0; i < 8; ++i) {
            size_t s = nBlock + i;
            BYTE b;
            if (s < cbPrefix)
                b = abPrefix[s];
            else if (s - cbPrefix < cbPlain)
                b = pPlain[s - cbPrefix];
            else
                b = 0;
            abInput[i] = BYTE(b ^ abPrevCipher[i]);
        }
        BYTE abCipher[8];
        EncipherBlock(abInput, key, abCipher);
        for (size_t i = 0; i < 8; ++i) {
            abCipher[i] ^= abPrevInput[i];
            pOut[nBlock + i] = abCipher[i];
        }
        std::memcpy(abPrevCipher, abCipher, 8);
        std::memcpy(abPrevInput, abInput, 8);
    }
    *pcbOut = cbOut;
}

int TeaDecrypt(const BYTE* pCipher, size_t cbCipher, BYTE* pOut, size_t* pcbOut, const BYTE abKey[16])
{
    if (!pCipher || !pcbOut || cbCipher % 8 != 0 || cbCipher < 16)
        return 0;
    const TeaKey key(abKey);
    BYTE abDecrypted[8];
    DecipherBlock(pCipher, key, abDecrypted);
    const size_t cbPad = abDecrypted[0] & 7;
    if (cbCipher < cbPad + 10)
        return 0;
    const size_t cbPlain = cbCipher - cbPad - 10;
    if (cbPlain > *pcbOut || (cbPlain && !pOut))
        return 0;

    // Stream byte s of block b is D[b][s % 8] XOR C[b - 1][s % 8]; D[b] deciphers C[b] XOR D[b - 1].
    const BYTE abZero[8] = {};
    const BYTE* pPrevCipher = abZero;
    size_t nBlock = 0;
    const size_t cbSkip = 1 + cbPad + 2;
    for (size_t s = 0; s < cbCipher; ++s) {
        size_t i = s % 8;
        if (i == 0 && s > 0) {
            // The length check above makes every block lie within the input.
            BYTE abInput[8];
            for (size_t j = 0; j < 8; ++j)
                abInput[j] = BYTE(pCipher[s + j] ^ abDecrypted[j]);
            DecipherBlock(abInput, key, abDecrypted);
            pPrevCipher = pCipher + nBlock;
            nBlock = s;
        }
        BYTE b = BYTE(abDecrypted[i] ^ pPrevCipher[i]);
        if (s < cbSkip)
            continue;
        if (s - cbSkip < cbPlain)
            pOut[s - cbSkip] = b;
        else if (b != 0)
            return 0;
    }
    *pcbOut = cbPlain;
    return 1;
}

size_t EncryptBodyInPlace(BYTE* pBody, size_t cbPlain, size_t cbCapacity, const BYTE abKey[16])
{
    const size_t cbExpected = TeaEncryptedLength(cbPlain);
    if (!pBody || cbExpected > cbCapacity)
        return 0;
    std::unique_ptr<BYTE[]> cipher(new (std::nothrow) BYTE[cbExpected]());
    if (!cipher)
        return 0;
    size_t cbProduced = 0;
    TeaEncrypt(pBody, cbPlain, cipher.get(), &cbProduced, abKey);
    if (cbProduced != cbExpected)
        return 0;
    std::memcpy(pBody, cipher.get(), cbExpected);
    return cbExpected;
}
