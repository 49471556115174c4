/*
 * Computes MD5 digests, in one call or piece by piece. Md5Init sets the starting state, Md5Update
 * feeds bytes through a 64-byte buffer into Md5Transform, and Md5Final pads the message through
 * Md5Update and writes the state out. The context's bit count also gives the fill level of the
 * buffer, so the two must stay in step. A context has to go through Md5Init first, and again after
 * Md5Final before it serves another message.
 */
#include "Md5.h"

#include <cstring>

namespace {

// Assembles the word from single bytes, so neither the alignment of the input nor the byte order
// of the machine matters.
inline DWORD LoadLE(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

// n must be 1 to 31, because a shift by 32 is undefined; the steps below use 4 to 23.
inline DWORD Rotl(DWORD x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The four auxiliary functions, written so that compilers emit the short forms.
inline DWORD F(DWORD x, DWORD y, DWORD z)
{
    return z ^ (x & (y ^ z));
}
inline DWORD G(DWORD x, DWORD y, DWORD z)
{
    return y ^ (z & (x ^ y));
}
inline DWORD H(DWORD x, DWORD y, DWORD z)
{
    return x ^ y ^ z;
}
inline DWORD I(DWORD x, DWORD y, DWORD z)
{
    return y ^ (x | ~z);
}

// Sums wrap modulo 2^32, as MD5 requires. Only the first variable is assigned, so the calls rotate
// the four names instead of moving values between variables.
#define MD5_STEP(f, a, b, c, d, x, s, t) a = b + Rotl(a + f(b, c, d) + x + t, s)

} // namespace

// The buffer needs no clearing: a bit count of zero marks it as empty.
void Md5Init(Md5Context* pContext)
{
    pContext->m_anState[0] = 0x67452301u;
    pContext->m_anState[1] = 0xEFCDAB89u;
    pContext->m_anState[2] = 0x98BADCFEu;
    pContext->m_anState[3] = 0x10325476u;
    pContext->m_nBitCount = 0;
}

void Md5Transform(DWORD anState[4], const BYTE abBlock[64])
{
    DWORD x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE(abBlock + 4 * i);
    DWORD a = anState[0], b = anState[1], c = anState[2], d = anState[3];

    MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478u);
    MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756u);
    MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070dbu);
    MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceeeu);
    MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0fafu);
    MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62au);
    MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613u);
    MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501u);
    MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8u);
    MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7afu);
    MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1u);
    MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7beu);
    MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122u);
    MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193u);
    MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438eu);
    MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821u);

    // From here each round takes the words in another order, modulo 16: steps of 5 from word 1,
    // then of 3 from word 5, then of 7 from word 0.
    MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562u);
    MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340u);
    MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51u);
    MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aau);
    MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105du);
    MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453u);
    MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681u);
    MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8u);
    MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6u);
    MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6u);
    MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87u);
    MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14edu);
    MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905u);
    MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8u);
    MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9u);
    MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8au);

    MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942u);
    MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681u);
    MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122u);
    MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380cu);
    MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44u);
    MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9u);
    MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60u);
    MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70u);
    MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6u);
    MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fau);
    MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085u);
    MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05u);
    MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039u);
    MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5u);
    MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8u);
    MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665u);

    MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244u);
    MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97u);
    MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7u);
    MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039u);
    MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3u);
    MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92u);
    MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47du);
    MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1u);
    MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4fu);
    MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0u);
    MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314u);
    MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1u);
    MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82u);
    MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235u);
    MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bbu);
    MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391u);

    // The result is added to the state the block started from, which chains it to the blocks
    // before.
    anState[0] += a;
    anState[1] += b;
    anState[2] += c;
    anState[3] += d;
}

void Md5Update(Md5Context* pContext, const void* pData, size_t cbData)
{
    // Nothing to add: also keeps a null pointer away from memcpy.
    if (cbData == 0)
        return;
    const BYTE* p = static_cast<const BYTE*>(pData);
    // The fill level has to be taken before the count grows. After 70 bytes the count is 560 bits,
    // 560 >> 3 is 70, and 70 & 63 gives 6 bytes in the buffer.
    size_t nUsed = size_t(pContext->m_nBitCount >> 3) & 63;
    pContext->m_nBitCount += ULONGLONG(cbData) << 3;
    // With 6 bytes waiting and 100 arriving, 58 complete the block and the other 42 end up in the
    // buffer again.
    if (nUsed) {
        size_t nFree = 64 - nUsed;
        if (cbData < nFree) {
            std::memcpy(pContext->m_abBuffer + nUsed, p, cbData);
            return;
        }
        std::memcpy(pContext->m_abBuffer + nUsed, p, nFree);
        Md5Transform(pContext->m_anState, pContext->m_abBuffer);
        p += nFree;
        cbData -= nFree;
    }
    for (; cbData >= 64; p += 64, cbData -= 64)
        Md5Transform(pContext->m_anState, p);
    if (cbData)
        std::memcpy(pContext->m_abBuffer, p, cbData);
}

void Md5Final(Md5Context* pContext, BYTE abDigest[16])
{
    // Saved first, because the padding below goes through Md5Update and raises the count.
    const ULONGLONG nBits = pContext->m_nBitCount;
    BYTE abLength[8];
    for (int i = 0; i < 8; ++i)
        abLength[i] = BYTE(nBits >> (8 * i));
    static const BYTE abPadding[64] = {0x80};
    size_t nUsed = size_t(nBits >> 3) & 63;
    // Pads to 56 bytes modulo 64 to leave room for the length: 3 used bytes take 53, 60 take 60
    // and 56 take 64. At least one byte is added in each case, so the 0x80 marker is never left
    // out.
    size_t cbPad = nUsed < 56 ? 56 - nUsed : 120 - nUsed;
    Md5Update(pContext, abPadding, cbPad);
    // These 8 bytes fill the block exactly, so this call runs the last transform and the state is
    // final.
    Md5Update(pContext, abLength, 8);
    for (int i = 0; i < 4; ++i) {
        DWORD v = pContext->m_anState[i];
        abDigest[4 * i] = BYTE(v);
        abDigest[4 * i + 1] = BYTE(v >> 8);
        abDigest[4 * i + 2] = BYTE(v >> 16);
        abDigest[4 * i + 3] = BYTE(v >> 24);
    }
}

// pData may be null when cbData is 0, since Md5Update returns before using it.
void Md5Digest(BYTE abDigest[16], const void* pData, size_t cbData)
{
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, pData, cbData);
    Md5Final(&context, abDigest);
}
