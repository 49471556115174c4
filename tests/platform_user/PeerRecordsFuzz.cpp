// Any bytes given to the readers of peer records: refused or read, never a crash; what is read encodes
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PeerRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace jxuser;
    CWindowRecord record;
    if (ParseWindowRecord(data, size, &record)) {
        std::string again = EncodeWindowRecord(record);
        if (again.size() != size || again.compare(0, size, reinterpret_cast<const char*>(data), size) != 0)
            abort();
    }
    CPeerRequestRecord request;
    uint32_t rootLength = 0;
    if (ParsePeerRequestHead(data, size, &request, &rootLength) && rootLength > kMaxPeerRoot)
        abort();
    bool ok;
    uint64_t value;
    ParsePeerReply(data, size, &ok, &value);
    return 0;
}
