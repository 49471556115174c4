// The MD5 message digest (RFC 1321); the login request carries the digest of the password.
#pragma once

#include <windef.h>

#include <cstddef>

constexpr size_t MD5_DIGEST_SIZE = 16;

struct Md5Context
{
    DWORD m_anState[4];
    ULONGLONG m_nBitCount;
    BYTE m_abBuffer[64];
};

void Md5Init(Md5Context* pContext);
// Runs the compression function over one 64-byte block.
void Md5Transform(DWORD anState[4], const BYTE abBlock[64]);
void Md5Update(Md5Context* pContext, const void* pData, size_t cbData);
// Pads, appends the bit length and writes the digest in the RFC's byte order.
void Md5Final(Md5Context* pContext, BYTE abDigest[16]);
void Md5Digest(BYTE abDigest[16], const void* pData, size_t cbData);
