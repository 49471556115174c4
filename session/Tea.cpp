/*
 * Enciphers and deciphers message bodies with TEA over 8-byte blocks read as big-endian words.
 * TeaEncrypt wraps the plaintext in a pad prefix and a zero tail and chains the blocks; TeaDecrypt
 * undoes the chain, learns the pad count from the first block and uses the zero tail as its check
 * for a wrong key or damaged data. The only state kept between calls is the random generator, one
 * per thread.
 */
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

inline void Encipher(DWORD& y, DWORD& z, const TeaKey& k)
{
    DWORD sum = 0;
    for (int i = 0; i < TEA_ROUNDS; ++i) {
        sum += TEA_DELTA;
        y += ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
        z += ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
    }
}

inline void Decipher(DWORD& y, DWORD& z, const TeaKey& k)
{
    // Starts at the sum Encipher ends with, 0xE3779B90 once the carry above 32 bits is dropped,
    // and undoes z before y because Encipher changed z last.
    DWORD sum = TEA_DELTA * TEA_ROUNDS;
    for (int i = 0; i < TEA_ROUNDS; ++i) {
        z -= ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
        y -= ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
        sum -= TEA_DELTA;
    }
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
    DWORD y = LoadBE(abIn), z = LoadBE(abIn + 4);
    Encipher(y, z, TeaKey(abKey));
    StoreBE(abOut, y);
    StoreBE(abOut + 4, z);
}

void TeaDecryptBlock(const BYTE abIn[8], const BYTE abKey[16], BYTE abOut[8])
{
    DWORD y = LoadBE(abIn), z = LoadBE(abIn + 4);
    Decipher(y, z, TeaKey(abKey));
    StoreBE(abOut, y);
    StoreBE(abOut + 4, z);
}

size_t TeaEncryptedLength(size_t cbPlain)
{
    // The fixed 10 bytes are the count byte, two random bytes and seven zeros: 6 plaintext bytes
    // give 16, 7 give 24.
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
    // It is taken block by block so that no copy of the whole plaintext is made.
    BYTE abPrefix[10];
    const size_t cbPrefix = cbPad + 3;
    // The low three bits carry the pad count, which TeaDecrypt needs first; the upper five are
    // random.
    abPrefix[0] = BYTE((source.m_pfnNext(source.m_pContext) & 0xF8) | cbPad);
    for (size_t i = 1; i < cbPrefix; ++i)
        abPrefix[i] = source.m_pfnNext(source.m_pContext);

    DWORD c0 = 0, c1 = 0, x0 = 0, x1 = 0;
    for (size_t s = 0; s < cbOut; s += 8) {
        BYTE abStream[8];
        // The first test keeps s - cbPrefix from wrapping. With 20 plaintext bytes the prefix is 5
        // and the output 32: the blocks at 8 and 16 are copied whole, those at 0 and 24 are put
        // together byte by byte.
        if (s >= cbPrefix && s - cbPrefix + 8 <= cbPlain) {
            std::memcpy(abStream, pPlain + (s - cbPrefix), 8);
        } else {
            for (size_t i = 0; i < 8; ++i) {
                size_t n = s + i;
                abStream[i] = n < cbPrefix ? abPrefix[n] : n - cbPrefix < cbPlain ? pPlain[n - cbPrefix] : 0;
            }
        }
        // X' = P xor C(previous); cipher = E(X') xor X'(previous).
        const DWORD p0 = LoadBE(abStream) ^ c0, p1 = LoadBE(abStream + 4) ^ c1;
        DWORD y = p0, z = p1;
        Encipher(y, z, key);
        c0 = y ^ x0;
        c1 = z ^ x1;
        StoreBE(pOut + s, c0);
        StoreBE(pOut + s + 4, c1);
        x0 = p0;
        x1 = p1;
    }
    *pcbOut = cbOut;
}

int TeaDecrypt(const BYTE* pCipher, size_t cbCipher, BYTE* pOut, size_t* pcbOut, const BYTE abKey[16])
{
    if (!pCipher || !pcbOut || cbCipher % 8 != 0 || cbCipher < 16)
        return 0;
    const TeaKey key(abKey);
    // The first block is deciphered ahead of the loop because the pad count, and so the plaintext
    // length, comes from it.
    DWORD d0 = LoadBE(pCipher), d1 = LoadBE(pCipher + 4);
    Decipher(d0, d1, key);
    const size_t cbPad = (d0 >> 24) & 7;
    // A pad of 7 in a 16-byte input would need 17 bytes, and the subtraction below would wrap.
    if (cbCipher < cbPad + 10)
        return 0;
    const size_t cbPlain = cbCipher - cbPad - 10;
    if (cbPlain > *pcbOut || (cbPlain && !pOut))
        return 0;

    // D(k) deciphers C(k) xor D(k - 1); the stream block is D(k) xor C(k - 1). The length check above
    // keeps every block within the input.
    const size_t cbSkip = cbPad + 3;
    DWORD prev0 = 0, prev1 = 0;
    for (size_t s = 0; s < cbCipher; s += 8) {
        if (s > 0) {
            d0 ^= LoadBE(pCipher + s);
            d1 ^= LoadBE(pCipher + s + 4);
            Decipher(d0, d1, key);
        }
        BYTE abStream[8];
        StoreBE(abStream, d0 ^ prev0);
        StoreBE(abStream + 4, d1 ^ prev1);
        // The cipher block is read before plaintext is written, and output trails input by at
        // least three bytes, so pOut may be pCipher.
        prev0 = LoadBE(pCipher + s);
        prev1 = LoadBE(pCipher + s + 4);
        if (s >= cbSkip && s - cbSkip + 8 <= cbPlain) {
            std::memcpy(pOut + (s - cbSkip), abStream, 8);
            continue;
        }
        for (size_t i = 0; i < 8; ++i) {
            size_t n = s + i;
            if (n < cbSkip)
                continue;
            // Past the plaintext exactly seven bytes remain, and they must be zero. A failure here
            // can come after pOut has been partly written, with *pcbOut still the capacity, so
            // only a return of 1 makes the output usable.
            if (n - cbSkip < cbPlain)
                pOut[n - cbSkip] = abStream[i];
            else if (abStream[i] != 0)
                return 0;
        }
    }
    *pcbOut = cbPlain;
    return 1;
}

size_t EncryptBodyInPlace(BYTE* pBody, size_t cbPlain, size_t cbCapacity, const BYTE abKey[16])
{
    const size_t cbExpected = TeaEncryptedLength(cbPlain);
    if (!pBody || cbExpected > cbCapacity)
        return 0;
    // The scratch buffer is needed because each block TeaEncrypt writes would cover plaintext that
    // the next block has yet to read.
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
