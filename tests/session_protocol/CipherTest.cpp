// The 16-round TEA block, the chained padded mode and MD5 against their known answers.
#include "Md5.h"
#include "ProtocolTestUtil.h"
#include "Tea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// One line of the vector file: its first word is the kind, and the name=value words after it
// become the fields.
struct VectorLine
{
    std::string kind;
    std::map<std::string, std::string> fields;
};

// Reads the vector file, passing over blank lines and those that begin with #. A file that cannot
// be opened gives an empty list and no error, so the caller has to check the number of lines.
std::vector<VectorLine> ReadVectors()
{
    std::ifstream in(VectorsDir() + "/tea.txt");
    std::vector<VectorLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        VectorLine v;
        words >> v.kind;
        std::string field;
        while (words >> field) {
            // Splits at the first equals sign: "key=00ff" is stored as 00ff under key.
            size_t eq = field.find('=');
            v.fields[field.substr(0, eq)] = field.substr(eq + 1);
        }
        lines.push_back(v);
    }
    return lines;
}

// Stands in for the random source of the cipher and plays back the recorded bytes in order, which
// makes the padded output repeatable. The static function has the callback's form and finds its
// object through the void pointer.
struct ReplayRandom
{
    Bytes bytes;
    size_t next = 0;
    static BYTE Next(void* p)
    {
        auto* self = static_cast<ReplayRandom*>(p);
        // After the last recorded byte it returns 0xEE and next stays put. Drawing too few bytes
        // therefore shows in next, and drawing too many can show only in a wrong cipher text.
        return self->next < self->bytes.size() ? self->bytes[self->next++] : 0xEE;
    }
};

TEST(TeaKnownAnswers, BlockAndChainedVectorsOfTheVectorFileMatch)
{
    std::vector<VectorLine> vectors = ReadVectors();
    // Twelve is the four block and eight chain lines counted at the end of the test.
    ASSERT_GE(vectors.size(), 12u) << "vector file missing under " << VectorsDir();
    int nBlocks = 0, nChains = 0;
    for (const VectorLine& v : vectors) {
        if (v.kind == "block") {
            Bytes key = FromHex(v.fields.at("key")), plain = FromHex(v.fields.at("plain"));
            BYTE out[8], back[8];
            TeaEncryptBlock(plain.data(), key.data(), out);
            EXPECT_EQ(ToHex(out, 8), v.fields.at("cipher"));
            TeaDecryptBlock(out, key.data(), back);
            EXPECT_EQ(ToHex(back, 8), v.fields.at("plain"));
            ++nBlocks;
        } else if (v.kind == "chain") {
            Bytes key = FromHex(v.fields.at("key")), plain = FromHex(v.fields.at("plain"));
            ReplayRandom random{FromHex(v.fields.at("random"))};
            TeaRandomSource source{ReplayRandom::Next, &random};
            Bytes cipher(TeaEncryptedLength(plain.size()));
            size_t cb = 0;
            TeaEncrypt(plain.data(), plain.size(), cipher.data(), &cb, key.data(), &source);
            EXPECT_EQ(cb, cipher.size());
            EXPECT_EQ(ToHex(cipher), v.fields.at("cipher")) << "plain " << plain.size() << " bytes";
            EXPECT_EQ(random.next, random.bytes.size()) << "random bytes drawn";
            // One byte more than needed, so that the plaintext length must come from the decipher
            // call and cannot be just the capacity handed in through cbBack.
            Bytes back(plain.size() + 1);
            size_t cbBack = back.size();
            ASSERT_EQ(TeaDecrypt(cipher.data(), cipher.size(), back.data(), &cbBack, key.data()), 1);
            back.resize(cbBack);
            EXPECT_EQ(back, plain);
            ++nChains;
        } else if (v.kind == "md5") {
            Bytes text = FromHex(v.fields.at("text"));
            BYTE out[16];
            Md5Digest(out, text.data(), text.size());
            EXPECT_EQ(ToHex(out, 16), v.fields.at("digest"));
        }
    }
    // Lines of an unknown kind are passed over silently, so these exact counts catch a vector that
    // is missing or misnamed.
    EXPECT_EQ(nBlocks, 4);
    EXPECT_EQ(nChains, 8);
}

TEST(TeaChainedMode, EncryptedLengthAddsTenAndRoundsUpToEight)
{
    // 6 + 10 is exactly 16, while 7 + 10 = 17 moves up to 24. Even an empty text takes 16 bytes.
    const std::pair<size_t, size_t> cases[] = {{0, 16}, {2, 16}, {6, 16}, {7, 24}, {48, 64}, {2000, 2016}};
    for (auto [n, expected] : cases)
        EXPECT_EQ(TeaEncryptedLength(n), expected) << n;
}

TEST(TeaChainedMode, FirstStreamByteCarriesThePadCount)
{
    Bytes plain(48, 0x5A), cipher(64);
    size_t cb = 0;
    TeaEncrypt(plain.data(), plain.size(), cipher.data(), &cb, TEST_KEY);
    ASSERT_EQ(cb, 64u);
    BYTE first[8];
    // The first block can be deciphered on its own, as no cipher block comes before it in the
    // chain.
    TeaDecryptBlock(cipher.data(), TEST_KEY, first);
    // 48 + 10 = 58 needs 6 more bytes to reach 64, and the low three bits hold that number. The
    // other bits are masked off because they are not part of the count.
    EXPECT_EQ(first[0] & 7, 6);
}

TEST(TeaChainedMode, DecipherReturnsThePlaintextForEveryLengthUpTo2000)
{
    Bytes plain(2000), cipher(2016), back(2000);
    // The values change from byte to byte, so a shifted or swapped block would not compare equal.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = BYTE(i * 7 + 3);
    for (size_t n = 0; n <= 2000; ++n) {
        size_t cb = 0;
        TeaEncrypt(plain.data(), n, cipher.data(), &cb, TEST_KEY);
        // The capacity is exactly the plaintext length, the smallest that must be accepted.
        size_t cbBack = n;
        ASSERT_EQ(TeaDecrypt(cipher.data(), cb, back.data(), &cbBack, TEST_KEY), 1) << n;
        ASSERT_EQ(cbBack, n);
        ASSERT_TRUE(std::equal(plain.begin(), plain.begin() + n, back.begin())) << n;
    }
}

TEST(TeaChainedMode, DecipherRefusesShortCapacityBadLengthsAndAlteredTails)
{
    Bytes plain(20, 0x11), cipher(32), back(64);
    size_t cb = 0;
    // 20 bytes plus ten, rounded up, fill the 32 bytes of cipher.
    TeaEncrypt(plain.data(), plain.size(), cipher.data(), &cb, TEST_KEY);

    size_t cbBack = plain.size() - 1;
    EXPECT_EQ(TeaDecrypt(cipher.data(), cb, back.data(), &cbBack, TEST_KEY), 0) << "capacity one short";
    cbBack = back.size();
    // 15 and 20 are not multiples of 8. The 8 below is one, but lies under the shortest cipher
    // text of 16.
    EXPECT_EQ(TeaDecrypt(cipher.data(), 15, back.data(), &cbBack, TEST_KEY), 0);
    EXPECT_EQ(TeaDecrypt(cipher.data(), 20, back.data(), &cbBack, TEST_KEY), 0);
    EXPECT_EQ(TeaDecrypt(cipher.data(), 8, back.data(), &cbBack, TEST_KEY), 0);

    for (size_t bit = 0; bit < 64; ++bit) {
        Bytes altered = cipher;
        // Flips one bit of the last block in a fresh copy: bit 10 is bit 2 of byte 25. Every one
        // of the 64 changes must be noticed.
        altered[cb - 8 + bit / 8] ^= BYTE(1u << (bit % 8));
        // The call uses cbBack both for capacity and for the length, so it is set again before
        // each try.
        cbBack = back.size();
        EXPECT_EQ(TeaDecrypt(altered.data(), cb, back.data(), &cbBack, TEST_KEY), 0) << "bit " << bit;
    }
}

TEST(TeaChainedMode, EncryptBodyInPlaceFailsWhenTheBufferCannotHoldTheCipher)
{
    Bytes body(24, 0x42);
    // 10 bytes grow to 24 as cipher, so a capacity of 23 is refused with 0 and 24 just suffices.
    EXPECT_EQ(EncryptBodyInPlace(body.data(), 10, 23, TEST_KEY), 0u);
    EXPECT_EQ(EncryptBodyInPlace(body.data(), 10, 24, TEST_KEY), 24u);
}

TEST(Md5, Rfc1321TestSuite)
{
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [text, digest] : suite) {
        BYTE out[16];
        Md5Digest(out, text, std::strlen(text));
        EXPECT_EQ(ToHex(out, 16), digest) << '"' << text << '"';

        // The same digest when the text arrives in pieces that straddle the 64-byte blocks.
        Md5Context context;
        Md5Init(&context);
        // In the 80-character text the piece that starts at byte 63 crosses the block border at
        // 64. For the empty text the loop does not run, and Md5Final follows Md5Init directly.
        for (size_t i = 0, n = std::strlen(text); i < n; i += 7)
            Md5Update(&context, text + i, std::min<size_t>(7, n - i));
        Md5Final(&context, out);
        EXPECT_EQ(ToHex(out, 16), digest) << "in pieces: \"" << text << '"';
    }
}

TEST(Md5, EmptyNullUpdateAfterAPartialBlockChangesNothing)
{
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, "a", 1);
    // One byte is waiting in the partial block here. An update of length 0 must neither read the
    // null pointer nor disturb that byte, so the digest stays that of "a".
    Md5Update(&context, nullptr, 0);
    BYTE out[16];
    Md5Final(&context, out);
    EXPECT_EQ(ToHex(out, 16), "0cc175b9c0f1b6a831c399e269772661");
}

} // namespace
