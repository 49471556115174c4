/*
 * Builds and takes apart the binary messages that pass between the daemon and its clients, and
 * holds the tables of lengths and ready-made bodies for each code. A message is a header of five
 * little-endian words followed by a body; Message joins the two and ReadHeader splits the header
 * off again. The body builders start from a zeroed buffer of the final size and fill in chosen
 * fields, so whatever they leave alone reads as zero or as a text terminator. Nothing here keeps
 * state between calls.
 */
#include "DaemonWire.h"

#include <cstring>

namespace phoned {
namespace {

// Stores the low byte first whatever the host's byte order: 0x10002 becomes 02 00 01 00. The
// buffer grows when the word does not fit, and AppendWord relies on this by writing at the current
// end.
void PutWordAt(Bytes& b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
    b[at + 2] = uint8_t(v >> 16);
    b[at + 3] = uint8_t(v >> 24);
}

// Unlike PutWordAt this never grows the buffer, and it writes no terminator: the caller must have
// sized the body and left zeros behind the text.
void PutWideAt(Bytes& b, size_t at, const char* ascii)
{
    for (size_t i = 0; ascii[i]; ++i) {
        b[at + 2 * i] = uint8_t(ascii[i]);
        b[at + 2 * i + 1] = 0;
    }
}

// An address record: size, flags, type, numbering plan, 256 characters.
void PutAddressAt(Bytes& b, size_t at, const char* number)
{
    // A leading '+' only selects the type word and is not stored. The record takes 16 + 2 * 256 =
    // 528 bytes from its start, so the body must reach at least that far.
    bool international = number[0] == '+';
    PutWordAt(b, at, 528);
    PutWordAt(b, at + 4, 7);
    PutWordAt(b, at + 8, international ? 1 : 2);
    PutWordAt(b, at + 12, 1);
    PutWideAt(b, at + 16, international ? number + 1 : number);
}

Bytes Zeros(size_t n)
{
    return Bytes(n, 0);
}

} // namespace

uint32_t Word(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void AppendWord(Bytes& out, uint32_t v)
{
    PutWordAt(out, out.size(), v);
}

bool ReadHeader(const uint8_t* p, size_t n, Header* h)
{
    // Only the size is tested here; whether the length word agrees with n is left to the caller.
    // On false the header is untouched.
    if (n < kHeaderSize)
        return false;
    h->length = Word(p);
    h->clientId = Word(p + 4);
    h->kind = Word(p + 8);
    h->code = Word(p + 12);
    h->sequence = Word(p + 16);
    return true;
}

Bytes Message(uint32_t clientId, uint32_t kind, uint32_t code, uint32_t sequence, const Bytes& body)
{
    Bytes m;
    m.reserve(kHeaderSize + body.size());
    // The length word counts the header too: a body of 8 bytes gives 28.
    AppendWord(m, uint32_t(kHeaderSize + body.size()));
    AppendWord(m, clientId);
    AppendWord(m, kind);
    AppendWord(m, code);
    AppendWord(m, sequence);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

uint32_t ExpectedLength(uint32_t kind, uint32_t code)
{
    struct Entry
    {
        uint32_t kind, code, length;
    };
    // Lengths include the 20 header bytes. Attach, for example, is 20 + 4 + 64 two-byte characters
    // = 152. As no entry is below 20, the 0 returned for an unknown pair cannot be mistaken for a
    // length.
    static const Entry kTable[] = {
        {0, kAttach, 152},  {0, kDetach, 24},    {0, kStartSession, 20}, {0, kStopSession, 20},
        {0, kPowerOff, 24}, {1, 0x10001, 92},    {1, 0x10002, 20},       {1, 0x10003, 20},
        {1, 0x10004, 28},   {1, 0x10005, 280},   {1, 0x10006, 32},       {1, 0x10007, 32},
        {1, 0x10008, 24},   {1, 0x10009, 20},    {1, 0x20001, 24},       {1, 0x20002, 2780},
        {1, 0x20003, 20},   {1, 0x80001, 24},    {1, 0x80002, 96},       {1, 0x80005, 20},
        {1, 0x80006, 24},   {1, 0x80007, 20},    {1, 0x80008, 24},       {1, 0x80009, 88},
        {1, 0x8000A, 92},   {1, 0x8000B, 532},   {1, 0x8000C, 20},       {1, 0x1000001, 20},
        {1, 0x1000002, 28}, {1, 0x1000003, 156}, {1, 0x1000004, 24},     {1, 0x1000005, 20},
        {1, 0x1000006, 24}, {1, 0x1000007, 24},  {1, 0x1000008, 308},    {1, 0x1000009, 20},
        {1, 0x1000010, 20}, {1, 0x1000011, 552}, {1, 0x400001, 20},      {1, 0x400002, 20},
        {1, 0x400003, 84},  {1, 0x400004, 20},   {1, 0x400005, 28},      {1, 0x400006, 20},
        {1, 0x400008, 24},  {1, 0x400009, 24},   {1, 0x40000A, 20},      {1, 0x40000B, 20},
        {1, 0x40000C, 20},  {1, 0x40000D, 24},   {1, 0x40000F, 64},      {1, 0x400010, 60},
        {1, 0x400011, 20},  {1, 0x400012, 100},  {1, 0x400020, 20},      {1, 0x400021, 40},
    };
    for (const Entry& e : kTable)
        if (e.kind == kind && e.code == code)
            return e.length;
    return 0;
}

// Gives the body alone, without a header. A code with no case of its own gets an empty body.
Bytes DefaultResultBody(uint32_t code)
{
    Bytes b;
    switch (code) {
    case 0x10009: // one call
        b = Zeros(1072);
        PutWordAt(b, 0, 1072);
        PutWordAt(b, 8, 1);
        break;
    case 0x20002: // message reference
    case 0x80005:
    case 0x80009:
    case 0x400001:
    case 0x400010:
    case 0x40000A:
        b = Zeros(4);
        PutWordAt(b, 0, code == 0x20002 ? 7 : 1);
        break;
    case 0x20003: // message configuration: service centre at offset 8
        b = Zeros(536);
        PutAddressAt(b, 8, "+8613800100500");
        break;
    case 0x80001: // forwarding: status word 2, number at 16, delay word 267
        b = Zeros(1072);
        PutWordAt(b, 8, 1);
        PutAddressAt(b, 16, "13900000000");
        // Word 267 starts at byte 1068 and is the last one in the 1072 bytes, well behind the
        // address record, which ends at 544.
        PutWordAt(b, 267 * 4, 20);
        break;
    case 0x80007:
        b = Zeros(16);
        PutWordAt(b, 8, 2);
        break;
    case 0x8000B:
        b = {'O', 'K', 0, 0};
        break;
    case 0x1000001:
        b = Zeros(20);
        PutWordAt(b, 8, 1);
        PutWordAt(b, 12, 250);
        PutWordAt(b, 16, 40);
        break;
    case 0x1000002: // two phonebook entries
        b = Zeros(272);
        for (int i = 0; i < 2; ++i) {
            // Entries are 136 bytes apart: the second has its index at 136, its number at 140 and
            // its name at 174.
            PutWordAt(b, 136 * i, uint32_t(i + 1));
            PutWideAt(b, 136 * i + 4, i ? "10086" : "13800138000");
            PutWideAt(b, 136 * i + 38, i ? "Service" : "Home");
        }
        break;
    case 0x1000005:
        b = Zeros(52);
        PutWordAt(b, 44, 3);
        PutWordAt(b, 48, 50);
        break;
    case 0x1000006:
        b = Zeros(2772);
        PutWordAt(b, 12, 1);
        break;
    case 0x1000008: // SIM response: size, flags (response present), status words, bytes
        b = Zeros(20);
        PutWordAt(b, 0, 20);
        PutWordAt(b, 4, 0x4);
        PutWordAt(b, 8, 144);
        PutWordAt(b, 12, 0);
        b[16] = 0x62;
        b[17] = 0x1C;
        break;
    case 0x1000009:
        b = Zeros(1064);
        PutWordAt(b, 4, 0x1);
        PutAddressAt(b, 8, "+8613912345678");
        break;
    case 0x1000010:
        b = Zeros(532);
        PutWordAt(b, 0, 1);
        PutAddressAt(b, 4, "13800138000");
        break;
    case 0x400002:
        b = Zeros(16);
        // Gives the words 3, 2, 3, 2.
        for (int i = 0; i < 4; ++i)
            PutWordAt(b, 4 * i, uint32_t(3 - (i & 1)));
        break;
    case 0x400004:
        b = Zeros(20);
        PutWordAt(b, 8, 1);
        PutWordAt(b, 12, 1);
        PutWordAt(b, 16, 0);
        break;
    case 0x400006: // two operators: status word 3, numeric name at 72
        b = Zeros(192);
        for (int i = 0; i < 2; ++i) {
            PutWordAt(b, 96 * i + 12, uint32_t(i + 1));
            // Five digits are copied without a terminator; the zeros behind them end the text. The
            // second name lands at 96 + 72 = 168.
            std::memcpy(b.data() + 96 * i + 72, i ? "46001" : "46000", 5);
        }
        break;
    case 0x40000C: {
        static const char kVersion[] = "JX-RADIO-1.0";
        // The size is reduced by one to leave out the literal's terminator, so the body is exactly
        // 12 characters.
        b.assign(kVersion, kVersion + sizeof(kVersion) - 1);
        break;
    }
    case 0x400011: // signal quality: flags, strength, bit-error rate
        b = Zeros(32);
        PutWordAt(b, 4, 0x9);
        // A negative strength travels as its two's complement: -80 becomes 0xFFFFFFB0.
        PutWordAt(b, 8, uint32_t(-80));
        PutWordAt(b, 20, 3);
        break;
    case 0x400020: // two traffic records
        b = Zeros(40);
        for (int i = 0; i < 10; ++i)
            PutWordAt(b, 4 * i, uint32_t(100 + i));
        break;
    default:
        break;
    }
    return b;
}

Bytes DefaultNotifyBody(uint32_t code)
{
    struct Entry
    {
        uint32_t code, length;
    };
    // These lengths are for the body only, unlike those in ExpectedLength, and are multiples of
    // four, so the word pattern below fills a body completely. For 0x10002 the 16 bytes hold
    // 0x10002, 0x10006, 0x1000A and 0x1000E.
    static const Entry kLengths[] = {
        {0x10001, 32},   {0x1000A, 16},  {0x10002, 16},   {0x10003, 8},    {0x1000B, 1072}, {0x20001, 2756},
        {0x20003, 2756}, {0x20007, 16},  {0x80001, 1576}, {0x80003, 1592}, {0x80005, 16},   {0x80006, 1068},
        {0x80004, 20},   {0x408001, 12}, {0x400005, 32},  {0x40000A, 4},   {0x400001, 0},   {0x40001, 4},
        {0x40004, 4},    {0x40006, 16},  {0x40005, 4},    {0x40F08, 4},    {0x40008, 12},   {0x800001, 20},
        {0x800002, 4},   {0x800003, 0},  {0x808001, 0},
    };
    for (const Entry& e : kLengths) {
        if (e.code != code)
            continue;
        Bytes b = Zeros(e.length);
        // Recognisable words, so a receiver can tell the body arrived whole.
        for (uint32_t at = 0; at + 4 <= e.length; at += 4)
            PutWordAt(b, at, code + at);
        // Three words of the pattern are replaced by plausible readings for this code; the others
        // keep the pattern.
        if (code == 0x400005) {
            PutWordAt(b, 4, 0x9);
            PutWordAt(b, 8, uint32_t(-75));
            PutWordAt(b, 20, 2);
        }
        return b;
    }
    return Bytes();
}

const std::vector<uint32_t>& NotificationCodes()
{
    // Lists the same codes as the length table in DefaultNotifyBody. Keep the two in step: a code
    // found only here would get an empty body.
    static const std::vector<uint32_t> kCodes = {
        0x10001, 0x1000A, 0x10002, 0x10003, 0x1000B,  0x20001,  0x20003,  0x20007,  0x80001,
        0x80003, 0x80005, 0x80006, 0x80004, 0x408001, 0x400005, 0x40000A, 0x400001, 0x40001,
        0x40004, 0x40006, 0x40005, 0x40F08, 0x40008,  0x800001, 0x800002, 0x800003, 0x808001,
    };
    return kCodes;
}

// The caller must guarantee 2 * chars readable bytes at p. When no terminator turns up, the
// characters read are still left in out.
bool ReadWideField(const uint8_t* p, uint32_t chars, std::u16string* out)
{
    out->clear();
    for (uint32_t i = 0; i < chars; ++i) {
        char16_t c = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        if (c == 0)
            return true;
        *out += c;
    }
    return false;
}

std::string ToHex(const uint8_t* p, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

bool FromHex(const std::string& s, Bytes* out)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // An odd count is refused before out is touched, but a bad digit later on leaves the bytes
    // decoded so far in it. Empty text is valid and gives no bytes.
    if (s.size() % 2)
        return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(uint8_t(hi * 16 + lo));
    }
    return true;
}

std::u16string Widen(const std::string& s)
{
    // Each char becomes one UTF-16 unit without any decoding, which suits ASCII names.
    return std::u16string(s.begin(), s.end());
}

std::string Narrow(const std::u16string& s)
{
    std::string out;
    // A unit outside ASCII turns into '?', so such a name does not survive a trip through Narrow
    // and Widen.
    for (char16_t c : s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

} // namespace phoned
