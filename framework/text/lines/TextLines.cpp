/*
 * Wraps a text into rows of measured characters and emoticon pictures, draws the rows and frees
 * them. BuildTextLines measures the text into one flat work list, and CLineBuilder deals that list
 * out; meanwhile the same item pointers sit in both the list and the rows, and at the end the rows
 * alone keep them. DrawTextLines passes the open-link state from row to row. Drawing reuses the
 * stored widths, so the DC needs the same font selected as in the build.
 */
#include "lines/TextLines.h"

#include <algorithm>
#include <string>

#include "draw/FontCache.h"
#include "draw/Image.h"
#include "draw/Skin.h"
#include "lines/Smileys.h"
#include "lines/TextChars.h"

namespace {

const COLORREF LINK_COLOR = 0xFF0000;
const int LINK_FALLBACK_FONT_SIZE = 24;

bool IsChar(const CTextLineItem* pItem)
{
    return pItem && pItem->m_nKind == TEXT_ITEM_CHAR;
}

WCHAR CharOf(const CTextLineItem* pItem)
{
    return IsChar(pItem) ? static_cast<const CTextLineChar*>(pItem)->GetValue() : 0;
}

// The underlined copy of the font the text was measured in, so a link keeps the size of its text.
HFONT UnderlinedFont(HDC hdc)
{
    LOGFONTW lf = {};
    HGDIOBJ hFont = GetCurrentObject(hdc, OBJ_FONT);
    if (!hFont || GetObjectW(hFont, sizeof(lf), &lf) != sizeof(lf) || lf.lfHeight == 0)
        return GetFont(LINK_FALLBACK_FONT_SIZE, FW_NORMAL, TRUE, FALSE, 0, 0);
    return GetFont(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, lf.lfWeight, TRUE, lf.lfItalic, 0, 0);
}

// Link look switched on and off while a row is drawn; what it changed is put back by Off.
class CLinkStyle
{
public:
    explicit CLinkStyle(HDC hdc) : m_hdc(hdc) {}
    // A link still open at the end of a row is closed here, so the caller gets its DC back with
    // the old colour and font.
    ~CLinkStyle() { Off(); }

    void On()
    {
        // A second On would save the link's own colour and font as the old ones, and Off could no
        // longer restore the row's.
        if (m_bOn)
            return;
        if (!m_hLinkFont)
            m_hLinkFont = UnderlinedFont(m_hdc);
        m_crOld = SetTextColor(m_hdc, LINK_COLOR);
        m_hOldFont = m_hLinkFont ? SelectObject(m_hdc, m_hLinkFont) : nullptr;
        m_bOn = true;
    }
    void Off()
    {
        if (!m_bOn)
            return;
        SetTextColor(m_hdc, m_crOld);
        if (m_hOldFont)
            SelectObject(m_hdc, m_hOldFont);
        m_bOn = false;
    }

private:
    HDC m_hdc;
    HFONT m_hLinkFont = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    COLORREF m_crOld = 0;
    bool m_bOn = false;
};

// CR LF pairs become CR when the text has any; else every LF does. A lone LF among CR LF pairs stays
// an invisible format character.
std::u16string NormaliseBreaks(const CWideString& strText)
{
    const WCHAR* p = strText.GetBuffer();
    std::u16string text = p ? std::u16string(p, strText.GetLength()) : std::u16string();
    // For example, a CR LF b LF c becomes a CR b LF c, while a LF b becomes a CR b.
    if (text.find(u"\r\n") != std::u16string::npos) {
        std::u16string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            out += text[i];
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
        return out;
    }
    std::replace(text.begin(), text.end(), u'\n', u'\r');
    return text;
}

// Deals the measured items of a text out into rows no wider than nMaxWidth.
class CLineBuilder
{
public:
    CLineBuilder(HDC hdc, int nFontSize, int nMaxWidth, BOOL bSmileys, CPtrArray* pRows)
        : m_hdc(hdc), m_nFontSize(nFontSize), m_nMaxWidth(nMaxWidth), m_bSmileys(bSmileys), m_pRows(pRows)
    {
    }

    void Run(CTextLine* pWork)
    {
        m_pWork = pWork;
        UINT i = 0;
        while (i < static_cast<UINT>(m_pWork->GetItemCount()))
            i = Step(i);
    }

private:
    CTextLine* Row() const { return static_cast<CTextLine*>(m_pRows->GetAt(m_pRows->GetCount() - 1)); }

    // Places item i and returns the index to go on with. That index can be lower than i: after a
    // word is moved to a new row its items are dealt again. This ends, because the moved items
    // hold no break, so the next overflow finds none in the new row and moves nothing.
    UINT Step(UINT i)
    {
        CTextLineItem* pItem = m_pWork->GetItem(i);
        bool bSpecial = !IsChar(pItem);
        if (m_bSmileys && MayEndCode(pItem)) {
            if (CTextLineItem* pImage = ReplaceCode(&i)) {
                pItem = pImage;
                bSpecial = true;
            }
        }
        const WCHAR ch = CharOf(pItem);
        if (IsChar(pItem) && (IsLinkMarker(ch) || IsFormatChar(ch)))
            bSpecial = true;
        const int nWidth = IsChar(pItem) && (ch == u'\r' || IsLinkMarker(ch)) ? 0 : pItem->m_nWidth;
        // The first item of a row is placed even when it is wider than the row; otherwise a narrow
        // or zero width would open new rows without end.
        if (m_bFresh || m_nRunning + nWidth <= m_nMaxWidth) {
            Place(pItem, bSpecial, nWidth);
        } else {
            // With a width of 60 and characters of 10, the last b of "aa bbbb" (item 6) overflows.
            // The break is item 2 and the row's last item is 5, so 3 items move, Step returns 3
            // and the second row becomes "bbbb".
            UINT nMoved = MovableTail(pItem);
            if (nMoved > 0) {
                Row()->RemoveItems(Row()->GetItemCount() - nMoved, nMoved);
                NewRow();
                return i - nMoved; // the moved items are placed again, one by one
            }
            NewRow();
            Place(pItem, bSpecial, nWidth);
        }
        // A new row starts only when something follows the CR: "a" CR gives one row, "a" CR "b"
        // gives two.
        if (ch == u'\r' && IsChar(pItem) && i + 1 < static_cast<UINT>(m_pWork->GetItemCount()))
            NewRow();
        return i + 1;
    }

    // A cheap test that spares most characters the table search. A code is replaced only if its
    // last character passes here, which matters when codes are added to the table.
    static bool MayEndCode(const CTextLineItem* pItem)
    {
        const WCHAR ch = CharOf(pItem);
        return IsChar(pItem) && ch != u'\r' && (ch <= 253 || ch == 0x256F || ch == 0x2570 || ch == 0x56E7);
    }

    // A code ending at *pi becomes one picture: its earlier characters, placed last, leave their rows and
    // the work list; the picture takes the first one's place and *pi moves there.
    CTextLineItem* ReplaceCode(UINT* pi)
    {
        CTextLineImage* pImage = MatchSmiley(m_pWork, *pi);
        if (!pImage)
            return nullptr;
        const UINT nCode = static_cast<UINT>(pImage->GetValue()->GetLength());
        // The code's last character is not placed yet, so only nCode - 1 items come back. For a
        // three-character code ending at item 7, items 5 and 6 leave the rows, 5 to 7 are deleted,
        // the picture becomes item 5 and Step goes on at 6.
        for (UINT k = 1; k < nCode; ++k)
            TakeBackLastPlaced();
        m_bFresh = Row()->GetItemCount() == 0;
        const UINT nFirst = *pi + 1 - nCode;
        // This frees the characters, so it must come after they have left the rows, which would
        // otherwise keep dangling pointers.
        m_pWork->DeleteItems(nFirst, nCode);
        m_pWork->InsertItem(pImage, static_cast<int>(nFirst));
        pImage->Measure(m_hdc, m_nFontSize);
        *pi = nFirst;
        return pImage;
    }

    void TakeBackLastPlaced()
    {
        // The search goes back over several rows because a wrap may have split the code, leaving
        // the current row empty while earlier characters stand on the row before.
        for (UINT r = m_pRows->GetCount(); r-- > 0;) {
            auto* pRow = static_cast<CTextLine*>(m_pRows->GetAt(r));
            const int nCount = pRow->GetItemCount();
            if (nCount == 0)
                continue;
            if (pRow == Row())
                m_nRunning -= pRow->GetItem(nCount - 1)->m_nWidth;
            pRow->RemoveItems(nCount - 1, 1); // deleted with the work list's copy
            // A wrapped row left empty by the code's picture goes; the current row stays.
            if (nCount == 1 && r + 1 < m_pRows->GetCount()) {
                delete pRow;
                m_pRows->RemoveRange(r, 1);
            }
            return;
        }
    }

    // How many of the current row's items follow its last break, when they can move to a new row.
    UINT MovableTail(const CTextLineItem* pItem) const
    {
        const int nRow = static_cast<int>(m_pRows->GetCount()) - 1;
        const int nLast = Row()->GetItemCount() - 1;
        int nBreakRow = 0;
        int nBreak = 0;
        // On 0 the new item goes to the next row alone: it is a break itself, the row has no break
        // past its first item, or the break is the row's last item and nothing follows it.
        if (IsTextLineBreak(pItem) || nLast < 0 ||
            !FindLineBreak(m_pRows, nRow, nLast, &nBreakRow, &nBreak) || nBreakRow != nRow || nBreak == 0)
            return 0;
        return static_cast<UINT>(nLast - nBreak);
    }

    void Place(CTextLineItem* pItem, bool bSpecial, int nWidth)
    {
        CTextLine* pRow = Row();
        pRow->m_nHeight = std::max(pRow->m_nHeight, pItem->m_nHeight);
        if (bSpecial)
            pRow->m_bSpecial = 1;
        pRow->InsertItem(pItem, -1);
        m_nRunning += nWidth;
        m_bFresh = false;
    }

    void NewRow()
    {
        m_pRows->Add(new CTextLine);
        m_nRunning = 0;
        m_bFresh = true;
    }

    HDC m_hdc;
    int m_nFontSize;
    int m_nMaxWidth;
    BOOL m_bSmileys;
    CPtrArray* m_pRows;
    CTextLine* m_pWork = nullptr;
    // Width used on the current row. CR and link markers add 0 whatever their measured width, so a
    // CR after an exactly full row stays on that row.
    int m_nRunning = 0;
    bool m_bFresh = true;
};

} // namespace

BOOL CTextLineChar::Measure(HDC hdc, int nFontSize)
{
    // Surrogates fall in this range too, so a character outside the BMP is two items, each a
    // square of the font size.
    if (m_chValue > 0x4E00) {
        m_nWidth = m_nHeight = nFontSize;
        return TRUE;
    }
    if (IsFormatChar(m_chValue)) {
        m_nWidth = m_nHeight = 0;
        return TRUE;
    }
    // CR gets this height as well, so a blank line, whose row holds nothing but its CR, still
    // takes up a full line.
    m_nHeight = nFontSize;
    // A marker takes no space, in the layout as in the drawing.
    if (IsLinkMarker(m_chValue)) {
        m_nWidth = 0;
        return TRUE;
    }
    ABC abc = {};
    // This call works for TrueType fonts only; on failure the character keeps its height but takes
    // no width, and BuildTextLines goes on regardless.
    if (!GetCharABCWidthsW(hdc, m_chValue, m_chValue, &abc)) {
        m_nWidth = 0;
        return FALSE;
    }
    m_nWidth = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    return TRUE;
}

void CTextLineChar::Draw(HDC hdc, const RECT* prc)
{
    if (!prc || IsFormatChar(m_chValue) || IsLinkMarker(m_chValue) || m_chValue == u'\r')
        return;
    ExtTextOutW(hdc, prc->left, prc->bottom - m_nHeight, 0, nullptr, &m_chValue, 1, nullptr);
}

CTextLineImage::~CTextLineImage()
{
    delete m_pCode;
}

void CTextLineImage::SetValue(CWideString* pCode)
{
    if (pCode != m_pCode)
        delete m_pCode;
    m_pCode = pCode;
}

BOOL CTextLineImage::Measure(HDC, int)
{
    if (!m_pImage)
        return FALSE;
    // Pictures that are not from the skin get one pixel of space on each side, which Draw takes
    // off again: one 24 wide occupies 26 and is drawn 24 wide from left + 1.
    const bool bFramed = m_pEntry && m_pEntry->m_nSource != SMILEY_SOURCE_SKIN;
    m_nWidth = m_pImage->GetWidth() + (bFramed ? 2 : 0);
    m_nHeight = m_pImage->GetHeight();
    return TRUE;
}

void CTextLineImage::Draw(HDC hdc, const RECT* prc)
{
    if (!prc || (!m_pImage && !LoadSmileyImage(this)))
        return;
    if (m_nWidth == 0 || m_nHeight == 0)
        Measure(hdc, 0);
    RECT rc = {prc->left, prc->bottom - m_nHeight, prc->left + m_nWidth, prc->bottom};
    if (m_pEntry && m_pEntry->m_nSource != SMILEY_SOURCE_SKIN) {
        ++rc.left;
        --rc.right;
    }
    m_pImage->Draw(hdc, &rc, TRUE, TRUE);
}

CTextLine::CTextLine() : m_pItems(new CPtrArray) {}

// Frees the array but not the items, since the work list and the rows share them during a build.
// Whoever owns the items must call DeleteItems first.
CTextLine::~CTextLine()
{
    delete m_pItems;
}

int CTextLine::GetItemCount()
{
    if (!m_pItems)
        m_pItems = new CPtrArray;
    return static_cast<int>(m_pItems->GetCount());
}

CTextLineItem* CTextLine::GetItem(UINT i) const
{
    return m_pItems && i < m_pItems->GetCount() ? static_cast<CTextLineItem*>(m_pItems->GetAt(i)) : nullptr;
}

BOOL CTextLine::InsertItem(CTextLineItem* pItem, int nIndex)
{
    if (!pItem || nIndex < -1)
        return FALSE;
    GetItemCount();
    void* p = pItem;
    if (nIndex == -1)
        return m_pItems->Add(p);
    // Grown by doubling, as Add does, so many insertions stay linear.
    if (m_pItems->GetCount() == m_pItems->GetCapacity() && !m_pItems->Grow(2 * m_pItems->GetCount() + 1))
        return FALSE;
    return m_pItems->InsertAt(p, static_cast<UINT>(nIndex));
}

int CTextLine::RemoveItems(UINT nFirst, UINT n)
{
    const UINT nCount = static_cast<UINT>(GetItemCount());
    if (nFirst >= nCount || n == 0)
        return 0;
    // Clamped by subtraction, as nFirst + n could overflow; of 5 items, a request for 10 from
    // index 3 removes 2.
    const UINT nRemoved = std::min(n, nCount - nFirst);
    m_pItems->RemoveRange(nFirst, nRemoved);
    return static_cast<int>(nRemoved);
}

void CTextLine::DeleteItems(UINT nFirst, UINT n)
{
    const UINT nCount = static_cast<UINT>(GetItemCount());
    if (nFirst >= nCount || n == 0)
        return;
    const UINT nEnd = nFirst + std::min(n, nCount - nFirst);
    for (UINT i = nFirst; i < nEnd; ++i)
        delete GetItem(i);
    m_pItems->RemoveRange(nFirst, nEnd - nFirst);
}

int CTextLine::GetTextLength() const
{
    int nLength = 0;
    for (UINT i = 0; m_pItems && i < m_pItems->GetCount(); ++i) {
        const CTextLineItem* pItem = GetItem(i);
        if (!IsChar(pItem))
            nLength += static_cast<const CTextLineImage*>(pItem)->GetValue()->GetLength();
        else if (!IsLinkMarker(CharOf(pItem)))
            ++nLength;
    }
    return nLength;
}

void CTextLine::GetText(CWideString& strOut) const
{
    std::u16string text;
    for (UINT i = 0; m_pItems && i < m_pItems->GetCount(); ++i) {
        const CTextLineItem* pItem = GetItem(i);
        if (!IsChar(pItem)) {
            const CWideString* pCode = static_cast<const CTextLineImage*>(pItem)->GetValue();
            if (pCode && pCode->GetBuffer())
                text.append(pCode->GetBuffer(), pCode->GetLength());
        } else if (!IsLinkMarker(CharOf(pItem))) {
            text += CharOf(pItem);
        }
    }
    strOut = text.c_str();
}

void CTextLine::Draw(HDC hdc, const RECT* prc)
{
    if (!prc)
        return;
    CLinkStyle link(hdc);
    // Without a marker the row passes the incoming state on, so a link can run across any number
    // of rows.
    m_bLinkOut = m_bLinkIn;
    if (m_bLinkIn)
        link.On();
    // CLineBuilder marks rows with pictures, link markers or format characters as special. The
    // others have one style throughout, so they are drawn in a single call.
    if (!m_bSpecial) {
        DrawPlain(hdc, prc);
        return;
    }
    int x = prc->left;
    for (UINT i = 0; i < static_cast<UINT>(GetItemCount()); ++i) {
        CTextLineItem* pItem = GetItem(i);
        int nKind = 0;
        if (IsChar(pItem) && GetLinkMarkerKind(CharOf(pItem), &nKind)) {
            if (nKind == LINK_MARKER_BEGIN)
                link.On();
            else
                link.Off();
            m_bLinkOut = nKind == LINK_MARKER_BEGIN;
        }
        RECT rc = {x, prc->top, x + pItem->m_nWidth, prc->bottom};
        pItem->Draw(hdc, &rc);
        x = rc.right;
    }
    // An open link is closed here and reopened by the next row (its m_bLinkIn).
}

void CTextLine::DrawPlain(HDC hdc, const RECT* prc)
{
    CWideString strText;
    GetText(strText);
    int nLength = strText.GetLength();
    if (nLength > 0 && strText.GetBuffer()[nLength - 1] == u'\r')
        strText = strText.Mid(0, nLength - 1);
    RECT rc = *prc;
    // Message text is shown as typed: '&' is no mnemonic prefix here. A row is as high as the
    // font's em, so descenders reach below it: drawn unclipped, as the character-by-character rows are.
    DrawTextString(hdc, strText.GetBuffer(), &rc, DT_NOPREFIX | DT_NOCLIP);
}

BOOL IsTextLineBreak(const CTextLineItem* pItem)
{
    if (!pItem)
        return FALSE;
    if (!IsChar(pItem))
        return TRUE;
    const WCHAR ch = CharOf(pItem);
    // Everything past Latin-1 allows a break, so ideographs and also Cyrillic or Greek words can
    // be split anywhere; a hyphen or tab does not.
    return ch > 0xFF || ch == u' ' || ch == u'\r';
}

BOOL FindLineBreak(CPtrArray* pRows, int nRow, int nItem, int* pnOutRow, int* pnOutItem)
{
    int nOutRow = 0;
    int nOutItem = 0;
    BOOL bFound = FALSE;
    if (pRows && nRow >= 0 && static_cast<UINT>(nRow) < pRows->GetCount() && nItem >= 0 &&
        nItem < static_cast<CTextLine*>(pRows->GetAt(nRow))->GetItemCount()) {
        int r = nRow;
        int k = nItem;
        while (r >= 0) {
            auto* pRow = static_cast<CTextLine*>(pRows->GetAt(r));
            if (k >= 0 && IsTextLineBreak(pRow->GetItem(k))) {
                nOutRow = r;
                nOutItem = k;
                bFound = TRUE;
                break;
            }
            // Before the first item the walk goes on at the last item of the row above. An empty
            // row gives k = -1, which the test above skips before this line steps up again.
            if (--k < 0 && --r >= 0)
                k = static_cast<CTextLine*>(pRows->GetAt(r))->GetItemCount() - 1;
        }
    }
    // Both outputs are written on failure too, and (0, 0) can also be a real break, so only the
    // return value tells them apart.
    if (pnOutRow)
        *pnOutRow = nOutRow;
    if (pnOutItem)
        *pnOutItem = nOutItem;
    return bFound;
}

CPtrArray* BuildTextLines(HDC hdc, int nFontSize, const CWideString& strText, RECT* prc, BOOL bSmileys)
{
    auto* pRows = new CPtrArray;
    // CLineBuilder fills the last row of the array, so one must exist before it runs; an empty
    // text thus yields a single row of height 0.
    pRows->Add(new CTextLine);
    CTextLine work;
    for (WCHAR ch : NormaliseBreaks(strText)) {
        auto* pChar = new CTextLineChar(ch);
        pChar->Measure(hdc, nFontSize);
        work.InsertItem(pChar, -1);
    }
    const int nMaxWidth = prc ? prc->right - prc->left : 0;
    CLineBuilder(hdc, nFontSize, nMaxWidth, bSmileys, pRows).Run(&work);
    work.RemoveItems(0, static_cast<UINT>(work.GetItemCount())); // the rows own them now
    if (prc) {
        // Line gaps are not counted: three rows of 16 give 48, though drawn with a gap of 4 the
        // last one ends at 56.
        int nHeight = 0;
        for (UINT r = 0; r < pRows->GetCount(); ++r)
            nHeight += static_cast<CTextLine*>(pRows->GetAt(r))->m_nHeight;
        prc->bottom = prc->top + nHeight;
    }
    return pRows;
}

void DrawTextLines(HDC hdc, const RECT* prc, CPtrArray* pRows, int nLineGap)
{
    if (!prc || !pRows)
        return;
    int y = prc->top;
    BYTE bLinkOpen = 0;
    // A row that starts above the bottom is drawn whole, even where it reaches past it.
    for (UINT r = 0; r < pRows->GetCount() && y < prc->bottom; ++r) {
        auto* pRow = static_cast<CTextLine*>(pRows->GetAt(r));
        // Overwritten at every drawing, so the rows must be drawn in order from the first for
        // links to carry over.
        pRow->m_bLinkIn = bLinkOpen;
        RECT rc = {prc->left, y, prc->right, y + pRow->m_nHeight};
        pRow->Draw(hdc, &rc);
        bLinkOpen = pRow->m_bLinkOut;
        y = rc.bottom + nLineGap;
    }
}

BOOL DeleteTextLines(CPtrArray* pRows)
{
    if (!pRows)
        return FALSE;
    for (UINT r = 0; r < pRows->GetCount(); ++r) {
        auto* pRow = static_cast<CTextLine*>(pRows->GetAt(r));
        pRow->DeleteItems(0, static_cast<UINT>(pRow->GetItemCount()));
        delete pRow;
    }
    delete pRows;
    return TRUE;
}
