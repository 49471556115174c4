// The process's one screen surface and the damage not yet shown.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "jxplat/screen.h"

namespace jxplat {

class CScreen
{
public:
    // Created at first use with the size of JXKIVO_SCREEN=WxH (480 x 720 when unset or unusable).
    static CScreen& Get();

    ScreenSurface& Surface() { return m_surface; }
    std::mutex& Lock() { return m_lock; }

    // Adds rc (clipped to the screen) to the damage; returns true when the damage was empty before.
    bool AddDamage(const RECT& rc);
    // Takes the damage gathered so far; false when there is none.
    bool TakeDamage(RECT* rc);

private:
    CScreen(int width, int height);

    std::vector<uint32_t> m_pixels;
    ScreenSurface m_surface;
    std::mutex m_lock;

    std::mutex m_damageLock;
    RECT m_rcDamage = {};
    bool m_bDamaged = false;
};

// Parses "WxH"; false unless both are between 1 and 4096.
bool ParseScreenSize(const char* text, int* width, int* height);

} // namespace jxplat
