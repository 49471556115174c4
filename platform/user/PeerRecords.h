// The byte layouts that leave the process: the machine-wide record of a top-level window, and a request
// from one process to another about one of its windows. Written and read field by field (little-endian);
// the readers take any bytes and refuse what is malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jxuser {

struct CWindowRecord
{
    uint32_t m_nHandle = 0;
    uint32_t m_nProcessId = 0;
    uint32_t m_nThreadId = 0;
    uint64_t m_nProcessStart = 0; // tells a live owner from a reused process id
    std::u16string m_strClass;
    std::u16string m_strTitle;
    std::string m_strSocket; // the owner's socket name: random, so no one can bind it first or guess it
};

struct CPeerRequestRecord
{
    uint32_t m_nOp = 0;
    uint32_t m_nHandle = 0;
    uint32_t m_nMsg = 0;
    uint64_t m_nWParam = 0;
    uint64_t m_nLParam = 0;
    std::string m_strRoot; // the objects folder of the sender: only peers of the same device root are heard
};

constexpr size_t kMaxRecordText = 1024; // UTF-16 units of a class name or title
constexpr size_t kMaxPeerRoot = 4096;
constexpr size_t kMaxSocketName = 64;
constexpr size_t kPeerRequestHead = 40; // the fixed part, before the root
constexpr size_t kPeerReplySize = 12;

std::string EncodeWindowRecord(const CWindowRecord& record);
bool ParseWindowRecord(const uint8_t* data, size_t size, CWindowRecord* out);

std::string EncodePeerRequest(const CPeerRequestRecord& request);
// The fixed head; rootLength tells how many bytes of root follow (at most kMaxPeerRoot).
bool ParsePeerRequestHead(const uint8_t* data, size_t size, CPeerRequestRecord* out, uint32_t* rootLength);

std::string EncodePeerReply(bool ok, uint64_t result);
bool ParsePeerReply(const uint8_t* data, size_t size, bool* ok, uint64_t* result);

} // namespace jxuser
