// PlaySound: finds and checks the WAV, records the call, and hands the sound to the player.
#include <deque>
#include <fstream>
#include <mutex>
#include <string>

#include "SoundPlayer.h"
#include "WaveFile.h"
#include "jxplat/clock.h"
#include "jxplat/device.h"
#include "jxplat/sound.h"
#include "mmsystem.h"

namespace jxplat {

namespace {

constexpr size_t kMaxRecords = 256;
// Checked before the buffer is allocated, so an oversized file costs no memory.
constexpr std::streamoff kMaxWaveBytes = 32 * 1024 * 1024;

struct CSoundLog
{
    std::mutex lock;
    std::deque<PlayedSoundRecord> records;
};

CSoundLog& Log()
{
    static CSoundLog* s_pLog = new CSoundLog;
    return *s_pLog;
}

// Appends one call to the log and drops the oldest entry beyond 256. A null name is recorded as an
// empty one.
void Record(const WCHAR* name, DWORD flags, bool playable)
{
    PlayedSoundRecord record;
    if (name != nullptr)
        record.strName = name;
    record.dwFlags = flags;
    record.bPlayable = playable;
    record.dwTick = TickNow();
    std::lock_guard<std::mutex> guard(Log().lock);
    Log().records.push_back(std::move(record));
    if (Log().records.size() > kMaxRecords)
        Log().records.pop_front();
}

bool LoadWave(const WCHAR* devicePath, WaveSound* sound)
{
    std::string hostPath;
    if (!MapDevicePath(devicePath, &hostPath))
        return false;
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so this test catches that as well as an empty file.
    if (size <= 0 || size > kMaxWaveBytes)
        return false;
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    return CWaveFile::Parse(bytes.data(), bytes.size(), sound);
}

} // namespace

std::vector<PlayedSoundRecord> LastPlayedSounds()
{
    std::lock_guard<std::mutex> guard(Log().lock);
    // A copy, so the caller can walk it without the lock while other threads go on playing sounds.
    return std::vector<PlayedSoundRecord>(Log().records.begin(), Log().records.end());
}

void ClearPlayedSounds()
{
    std::lock_guard<std::mutex> guard(Log().lock);
    Log().records.clear();
}

} // namespace jxplat

// Sounds come from files only; the handset's sound aliases, resources and memory images are not kept.
BOOL WINAPI PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound)
{
    using namespace jxplat;
    // A null name or SND_PURGE stops the current sound and succeeds; the call is still logged, as
    // not playable.
    if (pszSound == nullptr || (fdwSound & SND_PURGE) != 0) {
        Record(nullptr, fdwSound, false);
        CSoundPlayer::Get().Stop();
        return TRUE;
    }
    // Refused before the file is looked at, so "not playable" in this record says nothing about
    // the file itself.
    if ((fdwSound & SND_NOSTOP) != 0 && CSoundPlayer::Get().IsPlaying()) {
        Record(pszSound, fdwSound, false);
        return FALSE;
    }
    WaveSound sound;
    bool playable = LoadWave(pszSound, &sound);
    // Recorded before Play, so the entry exists however long a waiting call takes.
    Record(pszSound, fdwSound, playable);
    if (!playable)
        return FALSE;
    bool bLoop = (fdwSound & SND_LOOP) != 0;
    // SND_SYNC is zero and has no bit to test, so waiting is the absence of SND_ASYNC.
    bool bWait = (fdwSound & SND_ASYNC) == 0;
    CSoundPlayer::Get().Play(std::move(sound), bLoop, bWait);
    return TRUE;
}
