/*
 * Hands out shared fonts, creating each on first request and finding it again by size and packed
 * attributes. One mutex guards both the map and the font description that requests refill; the
 * theme's face name is read into it once. DeleteAllFonts invalidates the handles given out, so it
 * must follow the last use.
 */
#include "draw/FontCache.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "JxSettings.h"

namespace {

// Size, then weight (10 bits), underline, italic, orientation (2 bits) and quality (3 bits).
using FontKey = std::pair<int, uint32_t>;

struct FontCache
{
    std::mutex lock; // the rich text's layout thread measures with these fonts too
    std::map<FontKey, HFONT> fonts;
    LOGFONTW logFont{};
    bool bFaceRead = false;
};

FontCache& GetFontCache()
{
    static FontCache* s_pCache = new FontCache;
    return *s_pCache;
}

void ReadTemplateFace(LOGFONTW* pLogFont)
{
    pLogFont->lfCharSet = DEFAULT_CHARSET;
    pLogFont->lfOutPrecision = OUT_DEFAULT_PRECIS;
    pLogFont->lfClipPrecision = CLIP_DEFAULT_PRECIS;
    pLogFont->lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    CWideString face = GetThemeFontName();
    const WCHAR* p = face.GetBuffer();
    int i = 0;
    // Stops at 31 characters, which leaves room for the terminator.
    for (; i < LF_FACESIZE - 1 && p[i] != 0; ++i)
        pLogFont->lfFaceName[i] = p[i];
    pLogFont->lfFaceName[i] = 0;
}

BYTE QualityOf(int nQuality)
{
    switch (nQuality) {
    case 1:
        return DRAFT_QUALITY;
    case 2:
        return ANTIALIASED_QUALITY;
    case 3:
        return NONANTIALIASED_QUALITY;
    case 4:
        return CLEARTYPE_QUALITY;
    default:
        return DEFAULT_QUALITY;
    }
}

} // namespace

HFONT GetFont(int nSize, int nWeight, BOOL bUnderline, BOOL bItalic, int nOrientation, int nQuality)
{
    // Resolved before the key is built, so size 12 with quality 0 and with 4 share one font.
    if (nQuality == 0)
        nQuality = nSize < 18 ? 4 : 2;
    FontCache& cache = GetFontCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.bFaceRead) {
        ReadTemplateFace(&cache.logFont);
        cache.bFaceRead = true;
    }
    // Weight 700, underlined, quality 4 packs to 700 + 1024 + 65536 = 67260. The masks must match
    // those used for the LOGFONT below.
    uint32_t uAttributes = (static_cast<uint32_t>(nWeight) & 0x3FF) | (bUnderline ? 1u << 10 : 0) |
                           (bItalic ? 1u << 11 : 0) | ((static_cast<uint32_t>(nOrientation) & 3) << 12) |
                           ((static_cast<uint32_t>(nQuality) & 7) << 14);
    FontKey key{nSize, uAttributes};
    auto it = cache.fonts.find(key);
    if (it != cache.fonts.end())
        return it->second;

    LOGFONTW& lf = cache.logFont;
    // A negative height asks for character height, not cell height.
    lf.lfHeight = -nSize;
    // Tenths of a degree: orientation 1 gives 900.
    lf.lfEscapement = lf.lfOrientation = (nOrientation & 3) * 900;
    lf.lfWeight = nWeight & 0x3FF;
    lf.lfItalic = bItalic ? 1 : 0;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfQuality = QualityOf(nQuality & 7);
    HFONT hFont = CreateFontIndirectW(&lf);
    if (hFont)
        cache.fonts.emplace(key, hFont);
    return hFont;
}

void DeleteAllFonts()
{
    FontCache& cache = GetFontCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    for (auto& entry : cache.fonts)
        DeleteObject(entry.second);
    // The face stays read, so later fonts keep it.
    cache.fonts.clear();
}
