// Any bytes as a message on a client's queue: the head is read within the bytes given, and what it
// delivers is exactly a message of this client whose length is what was read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "TvnWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > TVN_MAX_MESSAGE_SIZE + 1)
        return 0;
    const DWORD client = data[0];
    // A copy of exactly the message's size, so the sanitizer sees any read past it.
    const std::vector<BYTE> message(data + 1, data + size);
    const DWORD cb = DWORD(message.size());
    TvnMessageHeader header = {};
    const TvnIncoming incoming = TvnReadIncoming(message.data(), cb, client, &header);
    if ((incoming == TvnIncoming::Short) != (cb < TVN_MSG_HEADER_SIZE))
        abort();
    const bool delivered = incoming == TvnIncoming::Result || incoming == TvnIncoming::Notify;
    if (delivered && (header.dwLength != cb || header.dwClientId != client))
        abort();
    if (incoming == TvnIncoming::Result && header.dwKind != TVN_KIND_RESULT)
        abort();
    if (incoming == TvnIncoming::Notify && header.dwKind != TVN_KIND_NOTIFY)
        abort();
    return 0;
}
