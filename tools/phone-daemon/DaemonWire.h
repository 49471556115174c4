// The stand-in daemon's own reading and writing of the library's messages. Written apart from the
// library's code on purpose, so that a mistake on one side shows up as a mismatch on the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phoned {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kMaxMessage = 16384;
constexpr uint32_t kNameChars = 64;

enum Kind : uint32_t
{
    kKindControl = 0,
    kKindRequest = 1,
    kKindResult = 3,
    kKindNotify = 4
};

constexpr uint32_t kAttach = 0x2008001;
constexpr uint32_t kAttachResponse = 0x2008002;
constexpr uint32_t kDetach = 0x2008003;
constexpr uint32_t kStartSession = 0x2000001;
constexpr uint32_t kStopSession = 0x2000002;
constexpr uint32_t kPowerOff = 0x2000003;

struct Header
{
    uint32_t length = 0;
    uint32_t clientId = 0;
    uint32_t kind = 0;
    uint32_t code = 0;
    uint32_t sequence = 0;
};

uint32_t Word(const uint8_t* p);
void AppendWord(Bytes& out, uint32_t v);
// Reads the header of a message of n bytes; false when it is shorter than a header.
bool ReadHeader(const uint8_t* p, size_t n, Header* h);
Bytes Message(uint32_t clientId, uint32_t kind, uint32_t code, uint32_t sequence, const Bytes& body);

// The total length a control message or request of that code must have; 0 for an unknown code.
uint32_t ExpectedLength(uint32_t kind, uint32_t code);
// A result body of the shape the library's decoders read, for a request that succeeded.
Bytes DefaultResultBody(uint32_t code);
// A notification body of the length the library's client class expects for that code.
Bytes DefaultNotifyBody(uint32_t code);
// The notification codes the library's client class handles.
const std::vector<uint32_t>& NotificationCodes();

// UTF-16 text of a zero-terminated field of n characters at p; false when no terminator is inside.
bool ReadWideField(const uint8_t* p, uint32_t chars, std::u16string* out);

std::string ToHex(const uint8_t* p, size_t n);
inline std::string ToHex(const Bytes& b)
{
    return ToHex(b.data(), b.size());
}
bool FromHex(const std::string& s, Bytes* out);
std::u16string Widen(const std::string& s);
std::string Narrow(const std::u16string& s);

} // namespace phoned
