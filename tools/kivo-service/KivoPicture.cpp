/*
 * Draws a string of digits as a one-bit greyscale PNG and encodes the file by hand. No bitmap is
 * held: Ink works out each pixel from its position, and VerifyPicturePng packs the answers into
 * rows. The rows go into an uncompressed zlib stream, which Chunk frames with a length and a CRC.
 * Equal digits and variant give equal bytes.
 */
#include "KivoPicture.h"

namespace kivo {

namespace {

constexpr int SCALE = 4;
constexpr int MARGIN = 4;
constexpr int CELL = 4 * SCALE; // three columns and a gap

// Rows of the 3 x 5 digits, three bits each, high bit left.
const uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// The mask 0 - (crc & 1) is all ones when the low bit is set, so the polynomial is applied without
// a branch.
uint32_t Crc32(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

uint32_t Adler32(const Bytes& data)
{
    uint32_t a = 1, b = 0;
    for (uint8_t c : data) {
        // Reducing at each step keeps both sums below 65521, so b fits the upper half of the
        // result.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// The length counts the data alone, but the CRC covers the type too, hence the joined buffer.
// Exactly four characters of pszType are read.
void Chunk(CWireWriter* pOut, const char* pszType, const Bytes& data)
{
    pOut->U32(static_cast<uint32_t>(data.size()));
    Bytes typed(pszType, pszType + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    pOut->Raw(typed);
    pOut->U32(Crc32(typed.data(), typed.size()));
}

bool Ink(const std::string& strDigits, uint32_t nVariant, int x, int y)
{
    uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                 (nVariant * 83492791u);
    bool bNoise = (h % 29) == 0;
    int cx = x - MARGIN, cy = y - MARGIN;
    // Tested before dividing: -1 / CELL is 0, so the left margin would otherwise pass for the
    // first digit.
    if (cx < 0 || cy < 0 || cy >= 5 * SCALE)
        return bNoise;
    size_t nChar = static_cast<size_t>(cx / CELL);
    int col = (cx % CELL) / SCALE;
    if (nChar >= strDigits.size() || col > 2)
        return bNoise;
    int digit = strDigits[nChar] - '0';
    bool bOn = digit >= 0 && digit <= 9 && ((kDigits[digit][cy / SCALE] >> (2 - col)) & 1);
    // Noise inverts the pixel, so it also punches white holes into strokes. Example: x 21, y 9
    // gives cell 1, column 0, row 1; for a 4 that row is 5 (101), so the pixel is inked unless
    // noise hits it.
    return bOn != bNoise;
}

} // namespace

Bytes VerifyPicturePng(const std::string& strDigits, uint32_t nVariant)
{
    const int w = 2 * MARGIN + CELL * static_cast<int>(strDigits.size());
    const int h = 2 * MARGIN + 5 * SCALE;
    const int nRowBytes = (w + 7) / 8;
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // filter: none
        for (int bx = 0; bx < nRowBytes; ++bx) {
            uint8_t bits = 0;
            for (int k = 0; k < 8; ++k) {
                int x = bx * 8 + k;
                // A set bit is white. Bits past the width are padded white.
                bool bWhite = x >= w || !Ink(strDigits, nVariant, x, y);
                bits |= static_cast<uint8_t>(bWhite) << (7 - k);
            }
            raw.push_back(bits);
        }
    }
    // zlib stream of one stored block; the picture is far below its 65535-byte limit.
    CWireWriter z;
    z.U8(0x78);
    z.U8(0x01);
    z.U8(0x01);
    uint16_t n = static_cast<uint16_t>(raw.size());
    // Stored blocks want the length low byte first, then its complement. Four digits give 28 rows
    // of 10 bytes, 280 in all, written 18 01 E7 FE.
    z.U8(n & 0xFF);
    z.U8(n >> 8);
    z.U8(~n & 0xFF);
    z.U8((~n >> 8) & 0xFF);
    z.Raw(raw);
    // The checksum covers the raw rows, not the block header.
    z.U32(Adler32(raw));

    CWireWriter header;
    header.U32(static_cast<uint32_t>(w));
    header.U32(static_cast<uint32_t>(h));
    header.U8(1); // bit depth
    header.U8(0); // greyscale
    header.Zeros(3);

    CWireWriter png;
    const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png.Raw(kSignature, sizeof(kSignature));
    Chunk(&png, "IHDR", header.Data());
    Chunk(&png, "IDAT", z.Data());
    Chunk(&png, "IEND", {});
    return png.Take();
}

} // namespace kivo
