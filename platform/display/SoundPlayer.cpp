/*
 * Feeds PCM samples to an SDL audio device, which pulls them through a callback on its own thread.
 * Play closes the old device, stores the new voice, then opens and starts the device; Fill
 * advances the voice and marks it done, and that mark is what a waiting Play and IsPlaying read.
 * Callers are serialised by m_lock, while m_voiceLock guards the voice against the callback and is
 * taken second when both are held.
 */
#include "SoundPlayer.h"

#include <cstring>

#include "jxplat/display.h"

namespace jxplat {

namespace {

// The audio callback never takes the player's lock, so a waiter re-checks the end of its sound.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

} // namespace

CSoundPlayer& CSoundPlayer::Get()
{
    static CSoundPlayer* s_pPlayer = new CSoundPlayer;
    return *s_pPlayer;
}

// Audio thread: copies the next samples, repeating for a loop, then silence.
void SDLCALL CSoundPlayer::Fill(void* userdata, Uint8* stream, int len)
{
    CSoundPlayer& player = *static_cast<CSoundPlayer*>(userdata);
    std::lock_guard<std::mutex> guard(player.m_voiceLock);
    CVoice* voice = player.m_pVoice.get();
    // Unsigned 8-bit samples rest at 0x80, signed 16-bit ones at 0.
    Uint8 silence = voice != nullptr && voice->sound.nBits == 8 ? 0x80 : 0;
    size_t want = static_cast<size_t>(len);
    size_t written = 0;
    while (voice != nullptr && !voice->bDone && written < want) {
        const std::vector<uint8_t>& samples = voice->sound.samples;
        size_t n = std::min(want - written, samples.size() - voice->nPos);
        std::memcpy(stream + written, samples.data() + voice->nPos, n);
        written += n;
        voice->nPos += n;
        if (voice->nPos < samples.size())
            continue;
        // An empty looping sound must end here, or the loop would spin without writing a byte.
        if (voice->bLoop && !samples.empty()) {
            voice->nPos = 0;
        } else {
            voice->bDone = true;
        }
    }
    std::memset(stream + written, silence, want - written);
}

bool CSoundPlayer::Play(WaveSound sound, bool bLoop, bool bWait)
{
    std::unique_lock<std::mutex> lock(m_lock);
    CloseLocked();
    if (!DisplayIsInteractive() || SDL_WasInit(SDL_INIT_AUDIO) == 0)
        return false;
    SDL_AudioSpec want = {};
    want.freq = sound.nRate;
    want.format = sound.nBits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(sound.nChannels);
    want.samples = 1024;
    want.callback = &CSoundPlayer::Fill;
    want.userdata = this;
    {
        // The voice must be in place before the device starts asking for samples.
        std::lock_guard<std::mutex> guard(m_voiceLock);
        m_pVoice = std::make_unique<CVoice>();
        m_pVoice->sound = std::move(sound);
        m_pVoice->bLoop = bLoop;
    }
    SDL_AudioSpec have = {};
    // With no allowed changes SDL converts to the hardware's format itself, so Fill can rely on
    // the requested one.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        std::lock_guard<std::mutex> guard(m_voiceLock);
        m_pVoice.reset();
        return false;
    }
    SDL_PauseAudioDevice(m_device, 0);
    if (!bWait || bLoop)
        return true;
    CVoice* voice = m_pVoice.get();
    // Waiting releases m_lock, so Stop or another Play can get in and end this wait by replacing
    // the voice.
    while (!m_done.wait_for(lock, kWaitSlice, [&] {
        std::lock_guard<std::mutex> guard(m_voiceLock);
        return m_pVoice.get() != voice || voice->bDone;
    })) {
    }
    return true;
}

void CSoundPlayer::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    CloseLocked();
}

bool CSoundPlayer::IsPlaying()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::lock_guard<std::mutex> guard(m_voiceLock);
    return m_pVoice != nullptr && !m_pVoice->bDone;
}

void CSoundPlayer::CloseLocked()
{
    // Close before taking m_voiceLock: the callback needs that lock, and closing waits for the
    // callback.
    if (m_device != 0) {
        // Waits for a running callback, so the voice can go afterwards.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    std::lock_guard<std::mutex> guard(m_voiceLock);
    m_pVoice.reset();
    m_done.notify_all();
}

} // namespace jxplat
