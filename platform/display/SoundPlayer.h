// Plays one sound at a time through SDL audio when the display is interactive; headless, nothing plays.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "WaveFile.h"

namespace jxplat {

class CSoundPlayer
{
public:
    static CSoundPlayer& Get();

    // Stops the sound that plays and starts this one; with bWait, returns when it has played
    // (or was stopped by another call). Returns false when no audio device could take it.
    bool Play(WaveSound sound, bool bLoop, bool bWait);
    void Stop();
    bool IsPlaying();

private:
    // What the audio callback reads; owned by the player until its device is closed.
    struct CVoice
    {
        WaveSound sound;
        size_t nPos = 0;
        bool bLoop = false;
        bool bDone = false;
    };

    CSoundPlayer() = default;
    static void SDLCALL Fill(void* userdata, Uint8* stream, int len);
    void CloseLocked();

    std::mutex m_lock;      // one caller at a time opens, waits on or closes the device
    std::mutex m_voiceLock; // the voice, between the callers and the audio callback
    std::condition_variable m_done;
    SDL_AudioDeviceID m_device = 0;
    std::unique_ptr<CVoice> m_pVoice;
};

} // namespace jxplat
