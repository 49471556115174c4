// What PlaySound was asked to play (implemented in display/). Kept in every mode, so tests on the
// headless screen can check which sound would have played.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace jxplat {

struct PlayedSoundRecord
{
    std::u16string strName; // the device path as given; empty for a stop (NULL or SND_PURGE)
    DWORD dwFlags = 0;      // the caller's SND_* flags
    bool bPlayable = false; // the sound was found and is a WAV the layer can play
    DWORD dwTick = 0;       // GetTickCount at the call
};

// The most recent calls, oldest first (at most 256 are kept).
std::vector<PlayedSoundRecord> LastPlayedSounds();
void ClearPlayedSounds();

} // namespace jxplat
