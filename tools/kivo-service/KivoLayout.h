// The layout checks of the client's requests (see KivoLayout.cpp).
#pragma once

#include "KivoWire.h"

#include <set>
#include <string>

namespace kivo {

using CRequestSequences = std::set<uint16_t>;

// Why a request (its header and deciphered body) differs from what the client writes; "" when it does not.
// pSeen holds the sequence numbers the connection used so far.
std::string RequestLayoutViolation(const KivoFrameHeader& header, const Bytes& body,
                                   CRequestSequences* pSeen);

} // namespace kivo
