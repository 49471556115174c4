// The 16-round TEA block cipher and the protocol's padded, chained mode. Keys are passed per call, so the
// three threads that encipher and decipher never share a key slot.
#pragma once

#include <windef.h>

#include <cstddef>

constexpr size_t TEA_KEY_SIZE = 16;
constexpr size_t TEA_BLOCK_SIZE = 8;

// A source of the random bytes that fill the padding, drawn in order: the first byte, the pad bytes, two
// more.
typedef BYTE (*TeaRandomProc)(void* pContext);
struct TeaRandomSource
{
    TeaRandomProc m_pfnNext;
    void* m_pContext;
};

// The default random source; each thread has a generator of its own.
BYTE RandomByte();

void TeaEncryptBlock(const BYTE abIn[8], const BYTE abKey[16], BYTE abOut[8]);
// abOut may be abIn.
void TeaDecryptBlock(const BYTE abIn[8], const BYTE abKey[16], BYTE abOut[8]);

// n + 10 rounded up to the next multiple of 8.
size_t TeaEncryptedLength(size_t cbPlain);
// Writes TeaEncryptedLength(cbPlain) bytes to pOut (the caller provides them) and stores that length.
// pRandom null: RandomByte.
void TeaEncrypt(const BYTE* pPlain, size_t cbPlain, BYTE* pOut, size_t* pcbOut, const BYTE abKey[16],
                const TeaRandomSource* pRandom = nullptr);
// *pcbOut holds the capacity of pOut on entry and the plaintext length on success. 1 success, 0 failure
// (bad length, a pad that does not fit, a capacity too small, a non-zero tail).
int TeaDecrypt(const BYTE* pCipher, size_t cbCipher, BYTE* pOut, size_t* pcbOut, const BYTE abKey[16]);

// Enciphers the cbPlain plaintext bytes at pBody in place; pBody holds cbCapacity bytes. Returns the
// enciphered length, or 0 when it does not fit or memory ran out.
size_t EncryptBodyInPlace(BYTE* pBody, size_t cbPlain, size_t cbCapacity, const BYTE abKey[16]);
