/*
 * Feeds fuzzer bytes to the wave parser and traps when an accepted sound holds a partial sample
 * frame.
 */
#include <cstddef>
#include <cstdint>

#include "WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    jxplat::WaveSound sound;
    if (jxplat::CWaveFile::Parse(data, size, &sound) && sound.nChannels * (sound.nBits / 8) > 0 &&
        sound.samples.size() % static_cast<size_t>(sound.nChannels * (sound.nBits / 8)) != 0)
        __builtin_trap();
    return 0;
}
