// Sound playback: PlaySound.
#pragma once

#include "windef.h"

#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_MEMORY 0x0004u
#define SND_LOOP 0x0008u
#define SND_NOSTOP 0x0010u
#define SND_FILENAME 0x00020000u
#define SND_PURGE 0x0040u

// Plays a WAV sound (PCM, 8 or 16 bits): a device path with SND_FILENAME (or without a source flag),
// a WAV image in memory with SND_MEMORY. NULL, or SND_PURGE, stops the sound that plays.
// A new sound stops the one before it; SND_NOSTOP fails instead while one plays.
BOOL WINAPI PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound);
#define PlaySound PlaySoundW
