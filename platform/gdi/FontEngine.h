// Fonts through FreeType and fontconfig: a face per font file, an instance per LOGFONT, and the glyph
// cache shared by every thread. FreeType is entered under one lock, taken only to render a glyph the
// cache lacks; cached glyphs are immutable.
#pragma once

#include <memory>
#include <vector>

#include <wingdi.h>

#include "GlyphCache.h"

namespace jxgdi {

class CFontFace;
class CGlyphFace;

class CFontInstance
{
public:
    LOGFONTW m_lf{};
    std::shared_ptr<CFontFace> m_face;
    int m_nPixelSize = 16; // em size in pixels
    bool m_bSynthBold = false;
    bool m_bSynthItalic = false;
    bool m_bMono = false;
    int m_nRotation = 0; // quarter turns counter-clockwise, from lfEscapement
    int m_nAscent = 0;
    int m_nDescent = 0;
    int m_nInternalLeading = 0;
    int m_nAveCharWidth = 0;
    int m_nMaxCharWidth = 0;
    int m_nUnderlinePos = 1; // pixels below the baseline
    int m_nUnderlineThickness = 1;
    // The glyphs' key in the cache, shared by every instance that renders alike (same face, size and
    // rendering; underline, strike-out and escapement are drawn apart from the glyphs).
    std::shared_ptr<CGlyphFace> m_glyphFace;

    int Height() const { return m_nAscent + m_nDescent; }
    // The glyph for a code point (the default face's when this face lacks it); never null.
    std::shared_ptr<const CGlyph> Glyph(char32_t cp) const;
    int Advance(char32_t cp) const;
    std::u16string FamilyName() const;
};

// Resolves a LOGFONT to a face and size; never fails while the default face is installed.
std::shared_ptr<CFontInstance> CreateFontInstance(const LOGFONTW& lf);

// Decodes one code point from UTF-16 at text[i], advancing i (an unpaired surrogate becomes U+FFFD).
char32_t NextCodePoint(const WCHAR* text, int count, int* i);

} // namespace jxgdi
