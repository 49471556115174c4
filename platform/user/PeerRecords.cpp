// Field-by-field writers and bounded readers of the records exchanged with other processes.
#include "PeerRecords.h"

#include <algorithm>

namespace jxuser {

namespace {

// Turns window records, peer requests and peer replies into little-endian bytes and back. The
// encoders append to a string through the Put helpers; the parsers pull the same fields in the
// same order through CReader. A failed read there is remembered, so a parser can read on and test
// once at the end, and it fills its output parameters only after every check has passed. Nothing
// ties an encoder to its parser, so a layout change must be made in both.
constexpr uint32_t kRecordMagic = 0x4E57584A;  // "JXWN"
constexpr uint32_t kRequestMagic = 0x5055584A; // "JXUP"
// Only requests carry the version; window records and replies do not. A request with another
// number is refused at its head.
constexpr uint32_t kProtocolVersion = 1;

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

void PutU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

void PutText(std::string& out, const std::u16string& text)
{
    // Longer text is cut rather than refused, so what is written stays within the limit that
    // CReader::Text enforces. The count is in UTF-16 units: "Ab" becomes 02 00 00 00 41 00 62 00.
    size_t n = std::min(text.size(), kMaxRecordText);
    PutU32(out, uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        out.push_back(char(uint8_t(text[i])));
        out.push_back(char(uint8_t(text[i] >> 8)));
    }
}

// A cursor over borrowed bytes, which must outlive it. The first failed read clears m_bOk, and
// later reads then fail too.
class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : m_p(data), m_nLeft(data ? size : 0) {}

    uint64_t Take(int bytes)
    {
        // A failed read yields 0 and does not advance, so a caller must consult Ok() before it
        // trusts a zero. At most 8 bytes fit the result.
        if (!m_bOk || m_nLeft < size_t(bytes)) {
            m_bOk = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(m_p[i]) << (8 * i);
        m_p += bytes;
        m_nLeft -= size_t(bytes);
        return v;
    }
    std::u16string Text()
    {
        uint64_t n = Take(4);
        // Checked before anything is allocated, so a forged length cannot ask for much memory. It
        // also guarantees that the Take(2) calls below succeed.
        if (!m_bOk || n > kMaxRecordText || m_nLeft < n * 2) {
            m_bOk = false;
            return {};
        }
        std::u16string text;
        for (uint64_t i = 0; i < n; ++i)
            text.push_back(char16_t(Take(2)));
        return text;
    }
    std::string Bytes(size_t nMax)
    {
        uint64_t n = Take(4);
        if (!m_bOk || n > nMax || m_nLeft < n) {
            m_bOk = false;
            return {};
        }
        std::string bytes(reinterpret_cast<const char*>(m_p), size_t(n));
        m_p += n;
        m_nLeft -= size_t(n);
        return bytes;
    }
    bool Ok() const { return m_bOk; }
    bool AtEnd() const { return m_nLeft == 0; }

private:
    const uint8_t* m_p;
    size_t m_nLeft;
    bool m_bOk = true;
};

} // namespace

std::string EncodeWindowRecord(const CWindowRecord& record)
{
    std::string out;
    PutU32(out, kRecordMagic);
    PutU32(out, record.m_nHandle);
    PutU32(out, record.m_nProcessId);
    PutU32(out, record.m_nThreadId);
    PutU64(out, record.m_nProcessStart);
    PutText(out, record.m_strClass);
    PutText(out, record.m_strTitle);
    std::string socket = record.m_strSocket.substr(0, kMaxSocketName);
    PutU32(out, uint32_t(socket.size()));
    out += socket;
    return out;
}

bool ParseWindowRecord(const uint8_t* data, size_t size, CWindowRecord* out)
{
    CReader in(data, size);
    // Input shorter than four bytes ends here as well, since the failed read gives 0.
    if (in.Take(4) != kRecordMagic)
        return false;
    CWindowRecord record;
    record.m_nHandle = uint32_t(in.Take(4));
    record.m_nProcessId = uint32_t(in.Take(4));
    record.m_nThreadId = uint32_t(in.Take(4));
    record.m_nProcessStart = in.Take(8);
    record.m_strClass = in.Text();
    record.m_strTitle = in.Text();
    record.m_strSocket = in.Bytes(kMaxSocketName);
    // Trailing bytes are refused too. A process id of 0 must not pass, because ReadRecord hands it
    // to kill(), where 0 means the caller's own process group.
    if (!in.Ok() || !in.AtEnd() || record.m_nHandle == 0 || record.m_nProcessId == 0)
        return false;
    *out = std::move(record);
    return true;
}

std::string EncodePeerRequest(const CPeerRequestRecord& request)
{
    std::string out;
    PutU32(out, kRequestMagic);
    PutU32(out, kProtocolVersion);
    PutU32(out, request.m_nOp);
    PutU32(out, request.m_nHandle);
    PutU32(out, request.m_nMsg);
    PutU64(out, request.m_nWParam);
    PutU64(out, request.m_nLParam);
    std::string root = request.m_strRoot.substr(0, kMaxPeerRoot);
    PutU32(out, uint32_t(root.size()));
    out += root;
    return out;
}

bool ParsePeerRequestHead(const uint8_t* data, size_t size, CPeerRequestRecord* out, uint32_t* rootLength)
{
    // The head is 4+4+4+4+4+8+8+4 = 40 bytes; the clamp keeps the reader off any root bytes that
    // follow it.
    CReader in(data, std::min(size, kPeerRequestHead));
    if (size < kPeerRequestHead || in.Take(4) != kRequestMagic || in.Take(4) != kProtocolVersion)
        return false;
    CPeerRequestRecord request;
    request.m_nOp = uint32_t(in.Take(4));
    request.m_nHandle = uint32_t(in.Take(4));
    request.m_nMsg = uint32_t(in.Take(4));
    request.m_nWParam = in.Take(8);
    request.m_nLParam = in.Take(8);
    // The root itself is not read here: m_strRoot stays empty, and ServeConnection receives this
    // many bytes into it.
    uint32_t length = uint32_t(in.Take(4));
    if (!in.Ok() || length > kMaxPeerRoot)
        return false;
    *out = std::move(request);
    *rootLength = length;
    return true;
}

std::string EncodePeerReply(bool ok, uint64_t result)
{
    std::string out;
    // Four bytes of flag and eight of result make the 12 of kPeerReplySize, which Exchange reads
    // in full.
    PutU32(out, ok ? 1 : 0);
    PutU64(out, result);
    return out;
}

bool ParsePeerReply(const uint8_t* data, size_t size, bool* ok, uint64_t* result)
{
    CReader in(data, size);
    uint64_t flag = in.Take(4);
    uint64_t value = in.Take(8);
    if (!in.Ok() || !in.AtEnd() || flag > 1)
        return false;
    *ok = flag == 1;
    *result = value;
    return true;
}

} // namespace jxuser
