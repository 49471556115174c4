// Character widths a document has measured, by font: a table per font in pages of 256 characters made
// on first use, so looking a width up costs two indexings where a hash lookup cost a good part of
// laying a character out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

class CCharWidthCache
{
public:
    static constexpr int UNKNOWN = INT32_MIN;
    struct Font;

    // The widths known in the font of nFontKey, made when missing: kept as long as the cache, so a
    // layout looks a character up without finding its font again.
    Font* Table(uint32_t nFontKey) { return FontFor(nFontKey, true); }
    static int Find(const Font* pFont, WCHAR ch)
    {
        const int* pPage = pFont->pages[ch >> 8].get();
        return pPage ? pPage[ch & 0xFF] : UNKNOWN;
    }

    // The width of ch in the font of nFontKey, or UNKNOWN. Inline: asked at every character laid out.
    int Find(uint32_t nFontKey, WCHAR ch)
    {
        Font* pFont = m_pLast && m_pLast->nKey == nFontKey ? m_pLast : FontFor(nFontKey, false);
        if (!pFont)
            return UNKNOWN;
        const int* pPage = pFont->pages[ch >> 8].get();
        return pPage ? pPage[ch & 0xFF] : UNKNOWN;
    }
    void Store(uint32_t nFontKey, WCHAR ch, int nWidth);
    void Clear() { m_fonts.clear(); }

    struct Font
    {
        uint32_t nKey;
        std::unique_ptr<int[]> pages[256];
    };

private:
    Font* FontFor(uint32_t nFontKey, bool bMake);

    std::vector<std::unique_ptr<Font>> m_fonts;
    Font* m_pLast = nullptr; // nearly every character asks for the font the one before it did
};
