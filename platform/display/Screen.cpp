/*
 * Holds the pixels that windows paint on and one rectangle that covers all damage not yet shown.
 * The screen is created at first use, with a size from the environment or the default. Painters
 * add damage and the presenter takes it, under a lock separate from the one offered for the
 * pixels. Only the first damage after a take reports true, which tells the caller to wake the
 * presenter.
 */
#include "Screen.h"

#include <algorithm>
#include <cstdlib>

namespace jxplat {

namespace {

constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 720;
constexpr int kMaxSide = 4096;

// Moves p past the digits it reads. Testing the limit after each digit also keeps n from
// overflowing on a long number.
bool ParseSide(const char*& p, int* value)
{
    if (*p < '0' || *p > '9')
        return false;
    long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > kMaxSide)
            return false;
    }
    *value = static_cast<int>(n);
    return n >= 1;
}

} // namespace

// "480x720" gives 480 and 720, while "480x", "0x720" and "480x720 " are refused. The outputs are
// written only on success.
bool ParseScreenSize(const char* text, int* width, int* height)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    int w = 0;
    int h = 0;
    if (!ParseSide(p, &w) || (*p != 'x' && *p != 'X'))
        return false;
    ++p;
    if (!ParseSide(p, &h) || *p != '\0')
        return false;
    *width = w;
    *height = h;
    return true;
}

CScreen& CScreen::Get()
{
    // Lives until the process ends: windows paint on it after WinMain returns.
    static CScreen* s_pScreen = [] {
        int width = kDefaultWidth;
        int height = kDefaultHeight;
        if (!ParseScreenSize(std::getenv("JXKIVO_SCREEN"), &width, &height)) {
            width = kDefaultWidth;
            height = kDefaultHeight;
        }
        return new CScreen(width, height);
    }();
    return *s_pScreen;
}

CScreen::CScreen(int width, int height)
    : m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0)
{
    m_surface.pixels = m_pixels.data();
    m_surface.width = width;
    m_surface.height = height;
    // The stride counts pixels, not bytes.
    m_surface.stride = width;
}

bool CScreen::AddDamage(const RECT& rc)
{
    RECT clipped = {std::max<LONG>(rc.left, 0), std::max<LONG>(rc.top, 0),
                    std::min<LONG>(rc.right, m_surface.width), std::min<LONG>(rc.bottom, m_surface.height)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
        return false;
    std::lock_guard<std::mutex> guard(m_damageLock);
    if (!m_bDamaged) {
        m_rcDamage = clipped;
        m_bDamaged = true;
        return true;
    }
    // The union is a bounding box: (0,0,10,10) and (100,100,110,110) become (0,0,110,110), so
    // untouched pixels between them are shown again too.
    m_rcDamage.left = std::min(m_rcDamage.left, clipped.left);
    m_rcDamage.top = std::min(m_rcDamage.top, clipped.top);
    m_rcDamage.right = std::max(m_rcDamage.right, clipped.right);
    m_rcDamage.bottom = std::max(m_rcDamage.bottom, clipped.bottom);
    return false;
}

bool CScreen::TakeDamage(RECT* rc)
{
    std::lock_guard<std::mutex> guard(m_damageLock);
    if (!m_bDamaged)
        return false;
    *rc = m_rcDamage;
    m_bDamaged = false;
    return true;
}

ScreenSurface& Screen()
{
    return CScreen::Get().Surface();
}

std::mutex& ScreenLock()
{
    return CScreen::Get().Lock();
}

} // namespace jxplat
