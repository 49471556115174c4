// WAV files: RIFF "WAVE" with PCM samples of 8 or 16 bits, read through bounds-checked offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jxplat {

struct WaveSound
{
    int nRate = 0;
    int nChannels = 0;
    int nBits = 0;                // 8: unsigned samples; 16: signed little-endian
    std::vector<uint8_t> samples; // whole frames only
};

class CWaveFile
{
public:
    // False for anything but a well-formed PCM WAV (1 to 8 channels, 8 or 16 bits, 1 Hz to 384 kHz)
    // whose chunks lie inside the data.
    static bool Parse(const uint8_t* data, size_t size, WaveSound* sound);
};

} // namespace jxplat
