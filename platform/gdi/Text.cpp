// Fonts, text output, text measuring and DrawText.
#include <algorithm>
#include <cstring>

#include "TextRun.h"

using namespace jxgdi;

namespace {

// Creates fonts, measures and draws strings and lays out DrawText paragraphs. The calls that take
// a DC look it up, get its font through FontOf and fail if either is missing. Output goes through
// CTextRun, which holds code points, advances and underline flags in parallel. DrawTextW splits
// the text with Paragraphs, breaks it with Wrap, shortens it with Ellipsize, and then either
// reports the size or passes each line to DrawRun.
int TextLength(const WCHAR* text, int count)
{
    if (!text)
        return 0;
    if (count >= 0)
        return count;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf)
{
    if (!lf)
        return nullptr;
    // The instance is made first, so a font that cannot be built never gets a handle.
    auto inst = CreateFontInstance(*lf);
    if (!inst)
        return nullptr;
    auto f = std::make_shared<CGdiFont>();
    f->m_lf = *lf;
    f->m_inst = std::move(inst);
    return static_cast<HFONT>(InsertObject(f));
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                        const int* dx)
{
    auto dc = LookupDC(hdc);
    // Null text is allowed with a count of 0, which lets a caller pass just an opaque rectangle.
    if (!dc || (count > 0 && !text) || !CoordOk(x) || !CoordOk(y))
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    CTextRun run = MakeRun(*font, text, int(count), dx);
    const RECT* clip = rc && (options & ETO_CLIPPED) ? rc : nullptr;
    const RECT* opaque = rc && (options & ETO_OPAQUE) ? rc : nullptr;
    DrawRun(*dc, *font, x, y, run, clip, opaque);
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size)
{
    auto dc = LookupDC(hdc);
    if (!dc || !size || count < 0 || (count > 0 && !text))
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    size->cx = MakeRun(*font, text, count, nullptr).Width();
    size->cy = font->Height();
    return TRUE;
}

// Adds up advances and records how much of the text fits. With advances 5, 6, 7 and maxExtent 12
// the totals are 5, 11, 18, so *fit is 2 while size->cx is still 18: the size covers the whole
// string. A negative maxExtent means no limit.
BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx,
                                  LPSIZE size)
{
    auto dc = LookupDC(hdc);
    if (!dc || !size || count < 0 || (count > 0 && !text))
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    int total = 0, fitted = 0;
    bool fits = true;
    for (int i = 0; i < count;) {
        int start = i;
        total += font->Advance(NextCodePoint(text, count, &i));
        if (fit && fits && maxExtent >= 0 && total > maxExtent)
            fits = false;
        // fitted counts UTF-16 units, not characters, because i has moved past the whole code
        // point. A surrogate pair is therefore never split.
        if (fits)
            fitted = i;
        if (dx)
            for (int k = start; k < i; ++k)
                dx[k] = total;
    }
    if (fit)
        *fit = maxExtent < 0 ? count : fitted;
    size->cx = total;
    size->cy = font->Height();
    return TRUE;
}

BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC abc)
{
    auto dc = LookupDC(hdc);
    // The upper bound also ensures that the loop ends: with last at the largest UINT, c <= last
    // would always hold. The array needs last - first + 1 entries.
    if (!dc || !abc || last < first || last > 0x10FFFF)
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    for (UINT c = first; c <= last; ++c) {
        auto g = font->Glyph(char32_t(c));
        ABC& out = abc[c - first];
        // A glyph without pixels, such as a blank, puts its advance in B. In both branches A + B +
        // C equals the advance: left 1, width 5 and advance 8 give C = 2.
        if (g->m_nWidth == 0) {
            out.abcA = 0;
            out.abcB = UINT(g->m_nAdvance);
            out.abcC = 0;
        } else {
            out.abcA = g->m_nLeft;
            out.abcB = UINT(g->m_nWidth);
            out.abcC = g->m_nAdvance - g->m_nLeft - g->m_nWidth;
        }
    }
    return TRUE;
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths)
{
    auto dc = LookupDC(hdc);
    if (!dc || !widths || last < first || last > 0x10FFFF)
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = font->Advance(char32_t(c));
    return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm)
{
    auto dc = LookupDC(hdc);
    if (!dc || !tm)
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    std::memset(tm, 0, sizeof(*tm));
    tm->tmHeight = font->Height();
    tm->tmAscent = font->m_nAscent;
    tm->tmDescent = font->m_nDescent;
    tm->tmInternalLeading = font->m_nInternalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = font->m_nAveCharWidth;
    tm->tmMaxCharWidth = font->m_nMaxCharWidth;
    // A weight of 0 in LOGFONT means "don't care", so it is reported as normal.
    tm->tmWeight = font->m_lf.lfWeight ? font->m_lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFD;
    tm->tmDefaultChar = u'?';
    tm->tmBreakChar = u' ';
    tm->tmItalic = font->m_lf.lfItalic;
    tm->tmUnderlined = font->m_lf.lfUnderline;
    tm->tmStruckOut = font->m_lf.lfStrikeOut;
    tm->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS | 0x06; // vector, TrueType
    tm->tmCharSet = font->m_lf.lfCharSet;
    return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int count, LPWSTR face)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    auto font = FontOf(*dc);
    std::u16string name = font ? font->FamilyName() : std::u16string();
    // Without a buffer the result is the size needed, terminator included. With one it is the
    // number of characters copied, terminator excluded: a six-letter name and a count of 4 store
    // three letters and return 3.
    if (!face)
        return int(name.size()) + 1;
    if (count <= 0)
        return 0;
    int n = std::min(int(name.size()), count - 1);
    std::copy_n(name.data(), n, face);
    face[n] = 0;
    return n;
}

// ---- DrawText --------------------------------------------------------------------------------------

namespace {

// 0x3000 is the ideographic space. It also lies in the range of IsIdeographic, so BreakBefore has
// to test for blanks first.
inline bool IsSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0x3000;
}
// East Asian characters break lines between themselves.
inline bool IsIdeographic(char32_t c)
{
    return (c >= 0x2E80 && c < 0xA000) || (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF00 && c < 0xFFF0) ||
           c >= 0x20000;
}

// The text with '&' prefixes resolved, as a run per paragraph.
std::vector<CTextRun> Paragraphs(const CFontInstance& font, const WCHAR* text, int count, UINT format)
{
    std::vector<CTextRun> paras(1);
    const bool prefix = !(format & DT_NOPREFIX);
    const bool single = format & DT_SINGLELINE;
    if (single) {
        paras[0].m_cps.reserve(size_t(count));
        paras[0].m_adv.reserve(size_t(count));
        paras[0].m_underline.reserve(size_t(count));
    }
    // At least 1, since the tab calculation divides by it.
    const int tabWidth = std::max(1, 8 * font.m_nAveCharWidth);
    bool underlineNext = false;
    for (int i = 0; i < count;) {
        char32_t cp = NextCodePoint(text, count, &i);
        // With DT_SINGLELINE line breaks stay in the run as ordinary characters. Otherwise "\r\n"
        // counts as one break, and a break at the end leaves an empty last paragraph.
        if (!single && (cp == U'\r' || cp == U'\n')) {
            if (cp == U'\r' && i < count && text[i] == u'\n')
                ++i;
            paras.emplace_back();
            continue;
        }
        if (prefix && cp == U'&') {
            if (i < count && text[i] == u'&') {
                ++i; // "&&" is one literal '&'
            } else {
                // The '&' itself is dropped and the flag waits for the next character;
                // DT_HIDEPREFIX drops it without underlining.
                underlineNext = !(format & DT_HIDEPREFIX);
                continue;
            }
        }
        CTextRun& run = paras.back();
        int adv = font.Advance(cp);
        if (cp == U'\t' && (format & DT_EXPANDTABS)) {
            int pos = run.Width();
            // Moves to the next tab stop, measured from the start of the paragraph. With stops
            // every 48 pixels, position 50 gets an advance of 46, and position 48 a full 48.
            adv = (pos / tabWidth + 1) * tabWidth - pos;
        }
        run.m_cps.push_back(cp);
        run.m_adv.push_back(adv);
        run.m_underline.push_back(underlineNext);
        underlineNext = false;
    }
    return paras;
}

// Copies [from, to) from all three vectors, which must stay equally long.
CTextRun Slice(const CTextRun& run, size_t from, size_t to)
{
    CTextRun out;
    out.m_cps.assign(run.m_cps.begin() + ptrdiff_t(from), run.m_cps.begin() + ptrdiff_t(to));
    out.m_adv.assign(run.m_adv.begin() + ptrdiff_t(from), run.m_adv.begin() + ptrdiff_t(to));
    out.m_underline.assign(run.m_underline.begin() + ptrdiff_t(from),
                           run.m_underline.begin() + ptrdiff_t(to));
    return out;
}

// A line may break before character i.
bool BreakBefore(const CTextRun& para, size_t i)
{
    // i must be at least 1. No line breaks before a blank, so blanks stay with the word they
    // follow.
    char32_t c = para.m_cps[i], prev = para.m_cps[i - 1];
    return !IsSpace(c) && (IsSpace(prev) || IsIdeographic(c) || IsIdeographic(prev));
}

// Greedy word wrap: breaks after blanks and around East Asian characters; a word longer than the
// line is broken between characters when breakWords (DT_EDITCONTROL) is set. Blanks at a break are dropped.
void Wrap(const CTextRun& para, int limit, bool breakWords, std::vector<CTextRun>* lines)
{
    size_t n = para.m_cps.size(), start = 0;
    // An empty paragraph still yields a line, so blank lines keep their height.
    if (n == 0) {
        lines->push_back(CTextRun{});
        return;
    }
    while (start < n) {
        int width = 0;
        size_t i = start, lastBreak = start;
        for (; i < n; ++i) {
            char32_t c = para.m_cps[i];
            if (i > start && BreakBefore(para, i))
                lastBreak = i;
            // Blanks may run past the limit, as they are trimmed anyway. With advances of 5 and a
            // limit of 25, "aa bb cc" overflows at the first 'c' and gives "aa bb" and "cc". The
            // test i > start puts at least one character on each line, so the loop advances even
            // when the limit is 0 or negative.
            if (!IsSpace(c) && width + para.m_adv[i] > limit && i > start)
                break;
            width += para.m_adv[i];
        }
        size_t end = i;
        // lastBreak was updated before the overflow test, so a break right before the character
        // that overflowed is used too.
        if (i < n && lastBreak > start) {
            end = lastBreak;
        } else if (i < n && !breakWords) {
            // A word wider than the line stays whole (and overflows) unless an edit control breaks it.
            while (end < n && !BreakBefore(para, end))
                ++end;
        }
        size_t trimmed = end;
        while (trimmed > start && IsSpace(para.m_cps[trimmed - 1]))
            --trimmed;
        lines->push_back(Slice(para, start, trimmed));
        start = end;
        while (start < n && IsSpace(para.m_cps[start]))
            ++start;
    }
}

// Cuts the run so that it and "..." fit in limit.
void Ellipsize(const CFontInstance& font, CTextRun* run, int limit, bool always)
{
    if (!always && run->Width() <= limit)
        return;
    int dot = font.Advance(U'.');
    // With dots of 3, a limit of 30 and advances of 6, room is 21 and three characters stay, 27
    // pixels in all. If room is negative, only the dots remain, even when they are wider than the
    // limit.
    int room = limit - 3 * dot, width = 0;
    size_t keep = 0;
    while (keep < run->m_cps.size() && width + run->m_adv[keep] <= room)
        width += run->m_adv[keep++];
    *run = Slice(*run, 0, keep);
    for (int k = 0; k < 3; ++k) {
        run->m_cps.push_back(U'.');
        run->m_adv.push_back(dot);
        run->m_underline.push_back(false);
    }
}

} // namespace

int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rc || !text || !CoordOk(rc->left) || !CoordOk(rc->top) || !CoordOk(rc->right) ||
        !CoordOk(rc->bottom))
        return 0;
    auto font = FontOf(*dc);
    if (!font)
        return 0;
    count = TextLength(text, count);
    const bool single = format & DT_SINGLELINE;
    const bool calc = format & DT_CALCRECT;
    const int limit = rc->right - rc->left;
    const int lineHeight = font->Height();
    const int rcHeight = rc->bottom - rc->top;
    int top = rc->top;
    if (single && (format & DT_VCENTER))
        top = rc->top + (rcHeight - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rc->bottom - lineHeight;
    // The distance from the rectangle's top to the bottom of the line. A height of 30 and a line
    // of 14 give 8 + 14 = 22 when centred. It is worked out before the layout so that the early
    // return gives the same value as drawing.
    const int singleResult =
        (format & (DT_VCENTER | DT_BOTTOM)) ? top - rc->top + lineHeight : (count > 0 ? lineHeight : 0);
    // A line clipped to a rectangle outside the clip draws nothing (a list's rows beside the strip a
    // scroll step repaints): its height needs no layout.
    if (single && !calc && !(format & DT_NOCLIP) && IsClippedOut(*dc, *rc))
        return singleResult;

    std::vector<CTextRun> lines;
    for (CTextRun& para : Paragraphs(*font, text, count, format)) {
        if ((format & DT_WORDBREAK) && !single)
            Wrap(para, limit, (format & DT_EDITCONTROL) != 0, &lines);
        else
            lines.push_back(std::move(para));
    }
    // Paragraphs returns one empty run even for no text; dropping it makes the height 0.
    if (count == 0)
        lines.clear();

    // Measuring ignores the ellipsis, so DT_CALCRECT reports the room the full text needs.
    const bool ellipsis = (format & DT_END_ELLIPSIS) && !calc;
    if (ellipsis && !(format & DT_WORDBREAK))
        for (CTextRun& line : lines)
            Ellipsize(*font, &line, limit, false);
    if (!calc && !single && (format & DT_EDITCONTROL) && lines.size() > 1) {
        // An edit control shows no partly visible last line; the last whole line carries the ellipsis.
        size_t whole = size_t(std::max(1, rcHeight / std::max(1, lineHeight)));
        if (lines.size() > whole) {
            lines.resize(whole);
            if (ellipsis)
                Ellipsize(*font, &lines.back(), limit, true);
        }
    }

    int widest = 0;
    for (const CTextRun& line : lines)
        widest = std::max(widest, line.Width());
    const int total = int(lines.size()) * lineHeight;

    if (calc) {
        // Only the right and bottom edges move. The right one can pass the original edge when an
        // unbroken word is wider than the limit.
        rc->right = rc->left + widest;
        rc->bottom = rc->top + total;
        return total;
    }

    // Lines are drawn from the top-left of their cell, whatever the DC's alignment says.
    UINT savedAlign = dc->m_state.m_nTextAlign;
    // The saved alignment is restored after the loop, so a new return between the two would leave
    // the DC changed.
    dc->m_state.m_nTextAlign = TA_TOP | TA_LEFT;
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : rc;
    int y = top;
    for (const CTextRun& line : lines) {
        int w = line.Width();
        int x = rc->left;
        if (format & DT_CENTER)
            x = rc->left + (limit - w) / 2;
        else if (format & DT_RIGHT)
            x = rc->right - w;
        DrawRun(*dc, *font, x, y, line, clip, nullptr);
        y += lineHeight;
    }
    dc->m_state.m_nTextAlign = savedAlign;
    return single ? singleResult : total;
}
