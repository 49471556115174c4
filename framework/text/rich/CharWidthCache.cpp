/*
 * Finds a font's table, trying the last one used before a linear search, and stores widths in it;
 * tables are held by pointer, so a Font* survives growth of the vector.
 */
#include "rich/CharWidthCache.h"

#include <algorithm>

CCharWidthCache::Font* CCharWidthCache::FontFor(uint32_t nFontKey, bool bMake)
{
    if (m_pLast && m_pLast->nKey == nFontKey)
        return m_pLast;
    for (const auto& pFont : m_fonts) {
        if (pFont->nKey == nFontKey)
            return m_pLast = pFont.get();
    }
    if (!bMake)
        return nullptr;
    m_fonts.push_back(std::make_unique<Font>());
    m_fonts.back()->nKey = nFontKey;
    return m_pLast = m_fonts.back().get();
}

void CCharWidthCache::Store(uint32_t nFontKey, WCHAR ch, int nWidth)
{
    Font* pFont = FontFor(nFontKey, true);
    std::unique_ptr<int[]>& pPage = pFont->pages[ch >> 8];
    if (!pPage) {
        pPage.reset(new int[256]);
        // new int[256] leaves the page uninitialised; unmeasured characters must read as UNKNOWN.
        std::fill(pPage.get(), pPage.get() + 256, UNKNOWN);
    }
    pPage[ch & 0xFF] = nWidth;
}
