// The SIM PIN cache's cipher: one 16-byte block, enciphered in place with a key bound to the device.
#pragma once

#include "windef.h"

// false when the device's key cannot be had; the block is then left as it was.
bool TvnPinEncipher(BYTE* pbBlock);
bool TvnPinDecipher(BYTE* pbBlock);
