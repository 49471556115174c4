// Fonts through FreeType and fontconfig: a face per font file, an instance per LOGFONT and one glyph
// cache shared by every thread. FreeType is entered under one lock; cached glyphs are immutable.
#pragma once

#include <memory>
#include <vector>

#include <wingdi.h>

namespace jxgdi {

// A rendered glyph: coverage 0..255 per pixel, placed relative to the pen on the baseline
// (left to the right, top upwards), and the integer advance.
struct CGlyph
{
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nAdvance = 0;
    std::vector<uint8_t> m_cov;
};

class CFontFace;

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
    uint32_t m_nId = 0; // key of this instance in the glyph cache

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
