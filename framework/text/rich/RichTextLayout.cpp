// Laying elements out into rows: Relayout after edits, Rewrap, and the layout thread that turns a whole
// text into rows in the background.
#include <algorithm>
#include <atomic>
#include <new>
#include <string>

#include "lines/SmileyIndex.h"
#include "lines/TextChars.h"
#include "rich/RichTextDoc.h"
#include "rich/RichTextElement.h"
#include "rich/RichTextLine.h"
#include "rich/RichTextOwner.h"

// For the few functions of the step every character takes, which the compiler would otherwise keep
// apart from the loop that calls them.
#if defined(__GNUC__)
#define JX_LAYOUT_INLINE inline __attribute__((always_inline))
#define JX_PREFETCH_FOR_WRITE(p) __builtin_prefetch((p), 1)
#else
#define JX_LAYOUT_INLINE inline
#define JX_PREFETCH_FOR_WRITE(p)
#endif

namespace {

const COLORREF LINK_TEXT_COLOR = 0xFF0000;
const int COMPOSE_BATCH = 256;
// Work row elements dropped at once, at the least: fewer are not worth the move.
const UINT COMPACT_AT_LEAST = 1024;
// Room a fresh row gets beyond the row before's length, so a slightly longer row does not regrow.
const UINT ROW_SLACK = 8;
// Plain characters gathered at most in one run.
const size_t PLAIN_RUN = COMPOSE_BATCH;
const size_t PREFETCH_AHEAD = 32 * 64;

bool IsCR(const CRichTextElement* p)
{
    return p && p->m_nType == ELEMENT_CHAR && p->m_nValue == 13;
}

// A character that can take part in a code and, by pCodeEnds (when the owner has one), ends one.
bool MayEndCode(const CRichTextElement* p, const CSmileyIndex* pCodeEnds)
{
    if (p->m_nType != ELEMENT_CHAR || p->m_bUnit)
        return false;
    const int v = p->m_nValue;
    if (v == 13 || (pCodeEnds && !pCodeEnds->MayEnd(static_cast<WCHAR>(v))))
        return false;
    return v <= 0xFD || v == 0x56E7 || v == 0x2570 || v == 0x256F;
}

// What the plain step of a character needs to know of it, in one lookup.
enum : BYTE
{
    CLASS_SPECIAL = 1, // a return, a format character or one in the link markers' range: Step deals it
    CLASS_CODE = 2,    // may take part in a smiley code
    CLASS_SQUARE = 4,  // above U+4E00: a square of the font size
};

const BYTE* CharClasses()
{
    static const BYTE* s_pClasses = [] {
        auto* p = new BYTE[65536];
        for (unsigned v = 0; v < 65536; ++v) {
            const auto ch = static_cast<WCHAR>(v);
            BYTE n = 0;
            if (ch == 13 || IsFormatChar(ch) || (ch >= LINK_NUMBER_BEGIN && ch <= LINK_EMAIL_END))
                n |= CLASS_SPECIAL;
            if (ch <= 0xFD || ch == 0x56E7 || ch == 0x2570 || ch == 0x256F)
                n |= CLASS_CODE;
            if (ch > 0x4E00)
                n |= CLASS_SQUARE;
            p[v] = n;
        }
        return p;
    }();
    return s_pClasses;
}

void Reserve(CRichTextLine* pRow, UINT nCapacity)
{
    if (pRow->m_pElements->GetCapacity() < nCapacity)
        pRow->m_pElements->Grow(nCapacity);
}

} // namespace

namespace {

// Makes the characters of a text given to the document in its current look. Made once per hold of the
// document's lock: nothing can change the look while the lock is held, so a character costs no virtual
// call per attribute and its width one lookup in the font's table. The caller holds the lock.
class CCharMaker
{
public:
    explicit CCharMaker(CRichTextDoc* pDoc)
        : m_pDoc(pDoc), m_crColor(pDoc->GetTextColor()), m_bUnderline(pDoc->GetUnderline() != 0),
          m_nFontSize(pDoc->GetFontSize()), m_bItalic(pDoc->GetItalic() != 0),
          m_nWeight(pDoc->GetFontWeight()),
          m_pPlain(pDoc->WidthTableLocked(m_nFontSize, m_nWeight, m_bUnderline, m_bItalic)),
          m_pLink(pDoc->WidthTableLocked(m_nFontSize, m_nWeight, TRUE, m_bItalic))
    {
    }

    int FontSize() const { return m_nFontSize; }

    // Link markers switch the link look and take no space.
    JX_LAYOUT_INLINE CRichTextElement* Make(WCHAR ch, bool* pbInLink)
    {
        if (ch >= LINK_NUMBER_BEGIN && ch <= LINK_EMAIL_END && IsLinkMarker(ch))
            return MakeMarker(ch, pbInLink);
        const bool bLink = *pbInLink;
        return MakeSized(ch, bLink, WidthOf(ch, bLink), IsFormatChar(ch) ? 0 : m_nFontSize);
    }
    // The width a character of the text gets, inside a link or not; no link marker. As
    // CRichTextChar::Measure gives it.
    JX_LAYOUT_INLINE int WidthOf(WCHAR ch, bool bLink)
    {
        if (ch > 0x4E00)
            return m_nFontSize;
        if (IsFormatChar(ch))
            return 0;
        const BYTE bUnderline = bLink || m_bUnderline;
        const int nWidth = CCharWidthCache::Find(bUnderline ? m_pLink : m_pPlain, ch);
        return nWidth != CCharWidthCache::UNKNOWN ? nWidth : MeasureNew(ch, bUnderline);
    }
    // The width of a character that is no square, format character or link marker: its font's.
    JX_LAYOUT_INLINE int GlyphWidthOf(WCHAR ch, bool bLink)
    {
        const BYTE bUnderline = bLink || m_bUnderline;
        const int nWidth = CCharWidthCache::Find(bUnderline ? m_pLink : m_pPlain, ch);
        return nWidth != CCharWidthCache::UNKNOWN ? nWidth : MeasureNew(ch, bUnderline);
    }
    // A character of the text, no link marker, of the width and height it takes.
    JX_LAYOUT_INLINE CRichTextElement* MakeSized(WCHAR ch, bool bLink, int nWidth, int nHeight)
    {
        // Everything is read before the character is made, so the compiler writes it once, not its
        // defaults first (it cannot tell that the new block is no field of the maker).
        const BYTE bUnderline = bLink || m_bUnderline;
        const int nFontSize = m_nFontSize;
        CRichTextDoc* pDoc = m_pDoc;
        const COLORREF crColor = bLink ? LINK_TEXT_COLOR : m_crColor;
        const BYTE bItalic = m_bItalic;
        const int nWeight = m_nWeight;
        auto* pChar = new CRichTextChar;
        pChar->m_pDoc = pDoc;
        pChar->m_nWidth = nWidth;
        pChar->m_nHeight = nHeight;
        pChar->m_nValue = ch;
        pChar->m_crColor = crColor;
        pChar->m_nFontSize = nFontSize;
        pChar->m_nWeight = nWeight;
        pChar->m_bUnderline = bUnderline;
        pChar->m_bItalic = bItalic;
        return pChar;
    }

    // Characters pText[0 .. n - 1] of the text, no link marker, of the given widths and the font's height,
    // into ppOut: their blocks taken a run at a time, the look read once.
    void MakeRun(const WCHAR* pText, const int* pnWidths, UINT n, bool bLink, void** ppOut)
    {
        const BYTE bUnderline = bLink || m_bUnderline;
        const int nFontSize = m_nFontSize;
        CRichTextDoc* const pDoc = m_pDoc;
        const COLORREF crColor = bLink ? LINK_TEXT_COLOR : m_crColor;
        const BYTE bItalic = m_bItalic;
        const int nWeight = m_nWeight;
        for (UINT i = 0; i < n;) {
            size_t nTaken = 0;
            char* pBlock = CRichTextChar::TakeRun(n - i, &nTaken);
            for (const UINT nStop = i + static_cast<UINT>(nTaken); i < nStop; ++i) {
                // Characters fill their chunk line after line: the lines a few characters on are asked
                // for now, so writing them does not wait for each one to come.
                JX_PREFETCH_FOR_WRITE(pBlock + PREFETCH_AHEAD);
                auto* pChar = ::new (pBlock) CRichTextChar;
                pBlock += CRichTextChar::BLOCK;
                pChar->m_pDoc = pDoc;
                pChar->m_nWidth = pnWidths[i];
                pChar->m_nHeight = nFontSize;
                pChar->m_nValue = pText[i];
                pChar->m_crColor = crColor;
                pChar->m_nFontSize = nFontSize;
                pChar->m_nWeight = nWeight;
                pChar->m_bUnderline = bUnderline;
                pChar->m_bItalic = bItalic;
                ppOut[i] = pChar;
            }
        }
    }

private:
    CRichTextElement* MakeMarker(WCHAR ch, bool* pbInLink)
    {
        auto* pChar = new CRichTextChar;
        pChar->m_nValue = ch;
        pChar->m_pDoc = m_pDoc;
        int nKind = 0;
        GetLinkMarkerKind(ch, &nKind);
        *pbInLink = nKind == LINK_MARKER_BEGIN;
        pChar->m_nFontSize = 0;
        pChar->m_nWeight = 0;
        return pChar;
    }
    int MeasureNew(WCHAR ch, BYTE bUnderline)
    {
        return m_pDoc->MeasureCharWidthLocked(ch, m_nFontSize, m_nWeight, bUnderline, m_bItalic);
    }

    CRichTextDoc* m_pDoc;
    COLORREF m_crColor;
    BYTE m_bUnderline;
    int m_nFontSize;
    BYTE m_bItalic;
    int m_nWeight;
    const CCharWidthCache::Font* m_pPlain;
    const CCharWidthCache::Font* m_pLink; // underlined, as link text is
};

} // namespace

enum class LayoutMode
{
    Compose,
    Relayout,
    Rewrap,
};

// Deals the elements of a work row out into new rows of a document, from row index nFirst on.
// The caller holds the document's lock around each step.
class CRichTextLayout
{
public:
    CRichTextLayout(CRichTextDoc* pDoc, LayoutMode mode) : m_pDoc(pDoc), m_mode(mode)
    {
        m_nLeft = pDoc->MarginLeft();
        m_nLimit = pDoc->m_nWidth - pDoc->MarginRight();
        m_nRowWidth = pDoc->m_nWidth - pDoc->MarginRight() - m_nLeft;
        m_bSmileys = mode != LayoutMode::Rewrap && pDoc->OwnerSmileys();
        if (m_bSmileys)
            m_pCodeEnds = pDoc->m_pOwner->GetSmileyIndex();
    }

    // Gathers rows nFirst .. nFirst + nCount - 1 into the work row and replaces them with one fresh row.
    void Begin(UINT nFirst, UINT nCount)
    {
        CRichTextDoc* d = m_pDoc;
        m_nRow = nFirst;
        for (UINT r = nFirst; r < nFirst + nCount; ++r) {
            CRichTextLine* pRow = d->GetLine(r);
            if (static_cast<int>(r) == d->m_nCaretLine)
                m_nCaretIndex = static_cast<int>(m_work.ElementCount()) + d->m_nCaretCol;
            for (UINT i = 0; i < pRow->ElementCount(); ++i)
                m_work.InsertElement(pRow->ElementAt(i), -1);
        }
        CRichTextLine* pFirstRow = d->GetLine(nFirst);
        m_nAlign = pFirstRow->GetAlign();
        m_nY = m_mode == LayoutMode::Relayout ? (nFirst > 0 ? pFirstRow->GetY() : d->MarginTop()) : 0;
        d->DeleteLines(nFirst, nCount);
        const int nHeight = d->m_nFontSize + (nFirst > 0 ? d->m_nLineSpacing : 0);
        m_pRow = NewRow(nHeight, nFirst);
    }

    UINT WorkCount() { return m_work.ElementCount(); }
    // Room in the work row for n more elements.
    void ReserveWork(size_t n) { Reserve(&m_work, static_cast<UINT>(m_work.ElementCount() + n)); }
    // Puts a pending character at the insertion point, where it is dealt next.
    void Feed(CRichTextElement* pChar)
    {
        CPtrArray* pWork = m_work.m_pElements;
        const UINT n = pWork->GetCount();
        if (n > 0 && m_nNextInsert == n - 1 && n < pWork->GetCapacity()) {
            // Nearly always: before the paragraph's closing return, which moves up one.
            void* pLast = (*pWork)[n - 1];
            pWork->Add(pLast);
            (*pWork)[n - 1] = pChar;
        } else {
            InsertGrowing(pWork, pChar, m_nNextInsert);
        }
        ++m_nNextInsert;
    }
    // Layout thread, before a batch at element *pi: drops the work row's elements placed long ago, all
    // but the current row's (a wrap deals them again) and the longest code's reach behind *pi (a match
    // looks back that far), so the work row stays small however long the text. Only where what stays
    // behind and after *pi is short to move; not without the owner's index, which tells the reach.
    void Compact(UINT* pi)
    {
        if (m_mode != LayoutMode::Compose || (m_bSmileys && !m_pCodeEnds))
            return;
        const size_t nReach = m_bSmileys ? m_pCodeEnds->GetLongestCode() : 0;
        const UINT nKeep = m_pRow->ElementCount() + static_cast<UINT>(nReach) + 1;
        const UINT nCount = m_work.ElementCount();
        if (*pi <= nKeep || *pi - nKeep < COMPACT_AT_LEAST || nCount - *pi > *pi - nKeep)
            return;
        const UINT nCut = *pi - nKeep;
        m_work.RemoveElements(0, nCut);
        *pi -= nCut;
        if (m_nNextInsert != 0xFFFFFFFFu)
            m_nNextInsert -= nCut;
        m_nCaretIndex = -1; // only Relayout reports the caret's move
    }
    int CaretAdjust() const { return m_nCaretAdjust; }
    int AccumulatedHeight() const { return m_nAccumulated; }
    void ResetAccumulated() { m_nAccumulated = 0; }
    bool TakeRowClosed()
    {
        bool b = m_bRowClosed;
        m_bRowClosed = false;
        return b;
    }
    CRichTextLine* CurrentRow() const { return m_pRow; }

    // At the insertion point, before the work row's last element (the paragraph's closing return):
    // feeds the pending characters from *pnNext on and deals each out at once while it is the common
    // case StepPlain takes and fits, at most nMax of them, the stop request tested before each; how many
    // it dealt. What follows (a return, a link marker, a code's end, a wrap) is left to Feed and Step.
    // The plain characters of a text take this way: made and gathered in a run, the run then added to
    // the work row and the row at once, and the look compared only for the first, as the rest share it.
    UINT FeedPlain(CCharMaker* pMaker, const WCHAR* pText, size_t nText, size_t* pnNext, bool* pbInLink,
                   UINT nMax)
    {
        CPtrArray* pWork = m_work.m_pElements;
        const UINT nWork = pWork->GetCount();
        if (nWork == 0 || m_nNextInsert != nWork - 1 || *pnNext >= nText)
            return 0;
        // First the run's extent and widths, then its characters: each loop keeps what it needs in
        // registers, and the characters' blocks are taken for the run at once.
        int widths[PLAIN_RUN];
        const WCHAR* const pRun = pText + *pnNext;
        const WCHAR* p = pRun;
        const WCHAR* const pEnd = p + std::min<size_t>({nText - *pnNext, nMax, PLAIN_RUN});
        const BYTE* const pClasses = CharClasses();
        // A code's last character ends the run; without the owner's index every code character does.
        const CSmileyIndex* const pCodeEnds = m_pCodeEnds;
        const BYTE nCodeClass = m_bSmileys ? CLASS_CODE : 0;
        const std::atomic<bool>& bStop = m_pDoc->m_bStopRequested;
        const bool bLink = *pbInLink;
        const int nFontSize = pMaker->FontSize();
        const int nLimit = m_nLimit;
        const int x0 = m_nX;
        int x = x0;
        bool bFresh = m_bFresh;
        UINT k = 0;
        for (; p < pEnd; ++p) {
            const WCHAR ch = *p;
            const BYTE nClass = pClasses[ch];
            if ((nClass & CLASS_SPECIAL) ||
                ((nClass & nCodeClass) && (!pCodeEnds || pCodeEnds->MayEnd(ch))) ||
                bStop.load(std::memory_order_relaxed))
                break;
            // No format character comes here: they are special.
            const int w = (nClass & CLASS_SQUARE) ? nFontSize : pMaker->GlyphWidthOf(ch, bLink);
            if (x + w > nLimit && !bFresh)
                break;
            widths[k++] = w;
            x += w;
            bFresh = false;
        }
        void* run[PLAIN_RUN];
        pMaker->MakeRun(pRun, widths, k, bLink, run);
        if (k == 0)
            return 0;
        CRichTextLine* pRow = m_pRow;
        auto* pFirst = static_cast<CRichTextElement*>(run[0]);
        if (pRow->m_bUniform && LooksDiffer(m_pPrev, pFirst))
            pRow->m_bUniform = 0;
        if (nFontSize > pRow->m_nHeight)
            pRow->m_nHeight = nFontSize;
        void* pClose = pWork->GetAt(nWork - 1); // moves up after the run
        if (!pWork->AddRange(run + 1, k - 1) || !pWork->Add(pClose) || !pRow->m_pElements->AddRange(run, k)) {
            // Out of memory: the work row as it was, the run undone.
            pWork->RemoveRange(nWork, pWork->GetCount() - nWork);
            for (UINT j = 0; j < k; ++j)
                delete static_cast<CRichTextElement*>(run[j]);
            return 0;
        }
        (*pWork)[nWork - 1] = pFirst; // in the return's place
        m_nX = x;
        m_nTotal += x - x0; // a plain character's width counts in both
        m_pPrev = static_cast<CRichTextElement*>(run[k - 1]);
        m_bFresh = false;
        m_nNextInsert += k;
        *pnNext += k;
        return k;
    }

    // Deals work element i out when it is the common case: a character that ends no code, takes space,
    // is not a return and fits (or starts a row). FALSE for any other, which Step deals with. Inline and
    // short: it is the step for nearly every character of a text.
    JX_LAYOUT_INLINE bool StepPlain(UINT i)
    {
        CRichTextElement* e = static_cast<CRichTextElement*>(m_work.m_pElements->GetAt(i));
        if (e->m_nType != ELEMENT_CHAR || e->m_bUnit)
            return false;
        const WCHAR ch = static_cast<WCHAR>(e->m_nValue);
        if (ch == 13 || IsFormatChar(ch) || (m_bSmileys && MayEndCode(e, m_pCodeEnds)))
            return false;
        const int x = m_nX + e->m_nWidth;
        if (x > m_nLimit && !m_bFresh)
            return false;
        CRichTextLine* pRow = m_pRow;
        if (pRow->m_bUniform && LooksDiffer(m_pPrev, e))
            pRow->m_bUniform = 0;
        if (e->m_nHeight > pRow->m_nHeight)
            pRow->m_nHeight = e->m_nHeight;
        pRow->AppendElement(e);
        if (m_mode == LayoutMode::Relayout)
            e->SetRect(m_nX, m_nY, e->m_nWidth, e->m_nHeight, 0);
        m_nX = x;
        m_nTotal += e->m_nWidth;
        m_pPrev = e;
        m_bFresh = false;
        return true;
    }

    // Deals work element i out; the index of the next element to deal.
    UINT Step(UINT i)
    {
        CRichTextElement* e = m_work.ElementAt(i);
        bool bDiffers = false;
        bool bDecided = false;
        if (m_bSmileys && MayEndCode(e, m_pCodeEnds)) {
            if (CRichTextElement* pIcon = ReplaceCode(&i)) {
                e = pIcon;
                bDiffers = bDecided = true;
            }
        }
        if (!bDecided)
            bDiffers = LooksDiffer(m_pPrev, e) || (m_mode != LayoutMode::Rewrap && IsHiddenElement(e));
        const int w = IsCR(e) ? 0 : e->m_nWidth;
        if (m_bFresh || m_nX + w <= m_nLimit) {
            Place(e, bDiffers, w);
        } else if (UINT nMoved = MovableTail(e)) {
            const UINT nKept = m_pRow->ElementCount() - nMoved;
            for (UINT k = nKept; k < nKept + nMoved; ++k)
                m_nTotal -= m_pRow->ElementAt(k)->m_nWidth;
            m_pRow->RemoveElements(nKept, nMoved);
            if (!m_pRow->IsUniform())
                RecomputeUniform(); // a uniform row stays so without its tail
            CloseRow();
            const UINT nBack = i - nMoved;
            m_pRow = NewRow(m_work.ElementAt(nBack)->GetHeight() + m_pDoc->m_nLineSpacing, m_nRow + 1);
            return nBack; // dealt again, the first of them on the fresh row
        } else {
            CloseRow();
            m_pRow = NewRow(e->GetHeight() + m_pDoc->m_nLineSpacing, m_nRow + 1);
            // The row's first element counts against no predecessor, so a row that starts with another look
            // than the next element's still loses its uniform flag.
            Place(e,
                  bDecided || LooksDiffer(nullptr, e) || (m_mode != LayoutMode::Rewrap && IsHiddenElement(e)),
                  w);
        }
        if (!IsCR(e))
            return i + 1;
        if (i + 1 == m_work.ElementCount()) {
            m_pRow->AlignTo(m_nTotal);
            return i + 1;
        }
        CloseRow(); // aligns the row once, when it is complete
        m_pRow = NewRow(m_pDoc->m_nFontSize + m_pDoc->m_nLineSpacing, m_nRow + 1);
        m_pPrev = nullptr;
        return i + 1;
    }

    void Finish()
    {
        if (m_pRow)
            m_pRow->AlignLine();
        m_work.RemoveElements(0, m_work.ElementCount());
    }

    // Stopped before element i: the elements from i on were never placed and go, but the paragraph's
    // closing CR, so the document still ends with one.
    void DropUnplaced(UINT i)
    {
        const UINT nWork = m_work.ElementCount();
        for (UINT j = i; j < nWork; ++j) {
            CRichTextElement* p = m_work.ElementAt(j);
            if (j + 1 == nWork && IsCR(p))
                m_pRow->InsertElement(p, -1);
            else
                delete p;
        }
    }

    // Inserted pending characters come through here so the insertion point follows smiley matching.
    UINT m_nNextInsert = 0xFFFFFFFFu;

private:
    CRichTextLine* NewRow(int nHeight, UINT nIndex)
    {
        auto* pRow = new CRichTextLine(LINE_KIND_TEXT);
        // Rows of one text hold about as many elements as the row before, so the row's array is made
        // that big at once instead of growing step by step.
        if (m_pRow)
            Reserve(pRow, m_pRow->ElementCount() + ROW_SLACK);
        pRow->m_nX = m_nLeft;
        pRow->m_nY = m_nY;
        pRow->m_nWidth = m_nRowWidth;
        pRow->m_nHeight = nHeight;
        pRow->m_nAlign = m_nAlign;
        pRow->m_bUniform = 1;
        // InsertLine without its lock, which the layout holds; a row at the end, as nearly always, appended.
        CPtrArray* pLines = m_pDoc->m_pLines;
        if (nIndex == pLines->GetCount())
            pLines->Add(pRow);
        else
            InsertGrowing(pLines, pRow, nIndex);
        m_nRow = nIndex;
        m_nX = m_nLeft;
        m_nTotal = 0;
        m_bFresh = true;
        m_pPrev = nullptr;
        return pRow;
    }

    // The elements that made the row differ may have moved on with the tail.
    void RecomputeUniform()
    {
        CRichTextElement* pPrev = nullptr;
        BOOL bUniform = TRUE;
        for (UINT i = 0; i < m_pRow->ElementCount() && bUniform; ++i) {
            CRichTextElement* p = m_pRow->ElementAt(i);
            bUniform = !LooksDiffer(pPrev, p) && p->GetType() == ELEMENT_CHAR &&
                       !(m_mode != LayoutMode::Rewrap && IsHiddenElement(p));
            pPrev = p;
        }
        m_pRow->SetUniform(bUniform);
    }

    void CloseRow()
    {
        m_pRow->AlignTo(m_nTotal);
        m_nAccumulated += m_pRow->GetHeight();
        if (m_mode == LayoutMode::Relayout)
            m_nY += m_pRow->GetHeight();
        m_bRowClosed = true;
    }

    void Place(CRichTextElement* e, bool bDiffers, int w)
    {
        if (e->m_nHeight > m_pRow->m_nHeight)
            m_pRow->m_nHeight = e->m_nHeight;
        if (bDiffers)
            m_pRow->m_bUniform = 0;
        m_pRow->AppendElement(e);
        if (m_mode == LayoutMode::Relayout)
            e->SetRect(m_nX, m_nY, e->m_nWidth, e->m_nHeight, 0);
        m_nX += w;
        m_nTotal += e->m_nWidth; // a return's width too, as the row's total counts it
        m_pPrev = e;
        m_bFresh = false;
    }

    UINT MovableTail(CRichTextElement* e)
    {
        const UINT nCount = m_pRow->ElementCount();
        if (m_pDoc->IsBreakElement(e) || e->m_bUnit || nCount == 0)
            return 0;
        // What follows the row's last break moves on; a row with no break after its first element keeps
        // all it has.
        for (UINT c = nCount - 1; c > 0; --c) {
            CRichTextElement* p = m_pRow->ElementAt(c);
            if (p->m_nType != ELEMENT_CHAR || m_pDoc->IsBreakElement(p))
                return nCount - 1 - c;
        }
        return 0;
    }

    // The owner's matcher recognised a code ending at *pi: its characters leave the rows and the work row
    // for the icon, which takes the first one's place.
    CRichTextElement* ReplaceCode(UINT* pi)
    {
        CRichTextIcon* pIcon = m_pDoc->m_pOwner->SmileyMatchDoc(&m_work, *pi);
        if (!pIcon)
            return nullptr;
        const UINT nCode = std::min<UINT>(std::max<UINT>(pIcon->GetCodeCount(), 1), *pi + 1);
        const UINT nFirst = *pi + 1 - nCode;
        TakeBackPlaced(nCode - 1);
        int nBeforeCaret = 0;
        for (UINT j = nFirst; j < *pi; ++j)
            nBeforeCaret += static_cast<int>(j) < m_nCaretIndex;
        m_nCaretAdjust -= nBeforeCaret;
        m_nCaretIndex -= nBeforeCaret;
        if (m_nNextInsert != 0xFFFFFFFFu)
            m_nNextInsert -= nCode - 1;
        CPtrArray* pWork = m_work.m_pElements;
        if (pIcon->GetCodeCount() == 0) {
            for (UINT j = nFirst; j <= *pi; ++j) // an icon that keeps no codes
                delete static_cast<CRichTextElement*>(pWork->GetAt(j));
        }
        // The rest are the icon's codes now.
        (*pWork)[nFirst] = pIcon;
        pWork->RemoveRange(nFirst + 1, nCode - 1);
        pIcon->SetDocument(m_pDoc);
        pIcon->UpdateSize();
        *pi = nFirst;
        if (m_pRow->ElementCount() == 0)
            m_bFresh = true;
        return pIcon;
    }

    // GetLine for the layout, which holds the document's lock already.
    CRichTextLine* RowAt(UINT r) const
    {
        CPtrArray* pLines = m_pDoc->m_pLines;
        return r < pLines->GetCount() ? static_cast<CRichTextLine*>(pLines->GetAt(r)) : nullptr;
    }

    // The last n elements placed leave the rows: nearly always all from the current row.
    void TakeBackPlaced(UINT n)
    {
        const UINT nCount = m_pRow->ElementCount();
        if (n > nCount) {
            for (UINT k = 0; k < n; ++k)
                TakeBackLastPlaced();
            return;
        }
        for (UINT k = nCount - n; k < nCount; ++k) {
            CRichTextElement* p = m_pRow->ElementAt(k);
            m_nX -= IsCR(p) ? 0 : p->m_nWidth;
            m_nTotal -= p->m_nWidth;
        }
        m_pRow->m_pElements->RemoveRange(nCount - n, n);
    }

    void TakeBackLastPlaced()
    {
        for (UINT r = m_nRow + 1; r-- > 0;) {
            CRichTextLine* pRow = RowAt(r);
            if (!pRow || pRow->ElementCount() == 0) {
                if (r == 0)
                    return;
                continue;
            }
            CRichTextElement* pLast = pRow->ElementAt(pRow->ElementCount() - 1);
            if (pRow == m_pRow) {
                m_nX -= IsCR(pLast) ? 0 : pLast->GetWidth();
                m_nTotal -= pLast->GetWidth();
            }
            pRow->RemoveElements(pRow->ElementCount() - 1, 1); // the icon's now, with the work row's entry
            if (pRow != m_pRow)
                pRow->AlignLine(); // a row closed before the code was complete, aligned again without it
            return;
        }
    }

    CRichTextDoc* m_pDoc;
    LayoutMode m_mode;
    CRichTextLine m_work;
    CRichTextLine* m_pRow = nullptr;
    CRichTextElement* m_pPrev = nullptr;
    UINT m_nRow = 0;
    int m_nLeft = 0;
    int m_nLimit = 0;
    int m_nRowWidth = 0;
    int m_nX = 0;
    int m_nTotal = 0; // the current row's elements' widths, returns included
    int m_nY = 0;
    int m_nAlign = ALIGN_LEFT;
    bool m_bFresh = true;
    bool m_bSmileys = false;
    const CSmileyIndex* m_pCodeEnds = nullptr;
    bool m_bRowClosed = false;
    int m_nAccumulated = 0;
    int m_nCaretIndex = -1;
    int m_nCaretAdjust = 0;
};

void CRichTextDoc::Relayout(UINT nFirst, UINT nCount, int* pnCaretAdjust)
{
    if (pnCaretAdjust)
        *pnCaretAdjust = 0;
    CRichTextDocLock lock(this);
    const UINT nRows = m_pLines->GetCount();
    if (nCount == 0 || nFirst >= nRows)
        return;
    nCount = std::min(nCount, nRows - nFirst);
    CRichTextLayout layout(this, LayoutMode::Relayout);
    layout.Begin(nFirst, nCount);
    for (UINT i = 0; i < layout.WorkCount();)
        i = layout.StepPlain(i) ? i + 1 : layout.Step(i);
    layout.Finish();
    if (pnCaretAdjust)
        *pnCaretAdjust = layout.CaretAdjust();
}

void CRichTextDoc::Rewrap(UINT nFirst, UINT nCount)
{
    CRichTextDocLock lock(this);
    const UINT nRows = m_pLines->GetCount();
    if (nCount == 0 || nFirst >= nRows)
        return;
    nCount = std::min(nCount, nRows - nFirst);
    CRichTextLayout layout(this, LayoutMode::Rewrap);
    layout.Begin(nFirst, nCount);
    for (UINT i = 0; i < layout.WorkCount();)
        i = layout.StepPlain(i) ? i + 1 : layout.Step(i);
    layout.Finish();
}

CRichTextLine* CRichTextDoc::NewTextLine(int nHeight) const
{
    auto* pRow = new CRichTextLine(LINE_KIND_TEXT);
    pRow->SetRect(MarginLeft(), 0, m_nWidth - MarginRight() - MarginLeft(), nHeight, 0);
    return pRow;
}

void CRichTextDoc::SetText(const WCHAR* pszText, BOOL bCompose)
{
    if (!pszText)
        return;
    CRichTextDocLock lock(this);
    if (IsComposing())
        return;
    CRichTextLine* pRow = NewTextLine(m_nFontSize);
    auto* pCR = new CRichTextChar;
    pCR->SetValue(13);
    pCR->SetDocument(this);
    pRow->InsertElement(pCR, -1);
    InsertLine(pRow, -1);
    m_nCaretLine = GetLineCount() - 1;
    m_nCaretCol = 0;
    m_bModified = 1;
    if (bCompose) {
        // Walked once for its length, which the layout then reads instead of walking it again.
        const size_t nLength = std::char_traits<WCHAR>::length(pszText);
        m_strPending.Assign(pszText, static_cast<int>(std::min<size_t>(nLength, INT32_MAX)));
        m_nPendingLength = m_strPending.IsEmpty() ? 0 : nLength;
        StartCompose(static_cast<UINT>(m_nCaretLine), 0);
        return;
    }
    int l = m_nCaretLine;
    int c = 0;
    InsertTextAt(pszText, &l, &c);
    m_nCaretLine = l;
    m_nCaretCol = c;
}

int CRichTextDoc::InsertCharAt(WCHAR ch, int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    if (IsComposing() || !pnLine || !pnCol)
        return 0;
    CRichTextElement* pChar = NewChar(ch, FALSE);
    int nEnd = *pnLine;
    int nCount = 0;
    FindParagraphEnd(static_cast<UINT>(*pnLine), &nEnd, &nCount);
    const int nStored = InsertElements(pChar, 1, static_cast<UINT>(*pnLine), static_cast<UINT>(*pnCol));
    if (nStored != 1) {
        delete pChar;
        return nStored;
    }
    m_bModified = 1;
    const int p = FirstRowOfParagraph(static_cast<UINT>(*pnLine));
    const int k =
        GetElementOffset(static_cast<UINT>(p), 0, static_cast<UINT>(*pnLine), static_cast<UINT>(*pnCol));
    int a = 0;
    Relayout(static_cast<UINT>(*pnLine), static_cast<UINT>(std::max(nEnd - *pnLine + 1, 1)), &a);
    NormalizePosition(static_cast<UINT>(p), static_cast<UINT>(std::max(k + a + 1, 0)), pnLine, pnCol);
    return nStored;
}

int CRichTextDoc::InsertTextAt(const WCHAR* pszText, int* pnLine, int* pnCol)
{
    if (!pszText || !pnLine || !pnCol)
        return 0;
    CRichTextDocLock lock(this);
    if (IsComposing() || !GetLine(static_cast<UINT>(*pnLine)))
        return 0;
    int nEnd = *pnLine;
    int nCount = 0;
    FindParagraphEnd(static_cast<UINT>(*pnLine), &nEnd, &nCount);
    const int p = FirstRowOfParagraph(static_cast<UINT>(*pnLine));
    const int k = GetElementOffset(static_cast<UINT>(p), 0, static_cast<UINT>(m_nCaretLine),
                                   static_cast<UINT>(m_nCaretCol));
    const int nLine = *pnLine;
    const int nCol = *pnCol;
    int c = nCol;
    bool bInLink = false;
    CCharMaker maker(this);
    for (const WCHAR* q = pszText; *q; ++q) {
        CRichTextElement* pChar = maker.Make(*q, &bInLink);
        if (InsertElements(pChar, 1, static_cast<UINT>(nLine), static_cast<UINT>(c)) == 1)
            ++c;
        else
            delete pChar;
    }
    m_bModified = 1;
    if ((m_nCaretLine == nLine && m_nCaretCol >= nCol) || m_nCaretLine > nLine) {
        m_nCaretLine = nLine;
        m_nCaretCol = c;
    }
    int a = 0;
    Relayout(static_cast<UINT>(p), static_cast<UINT>(std::max(nEnd - p + 1, 1)), &a);
    NormalizePosition(static_cast<UINT>(p), static_cast<UINT>(std::max(k + a + (c - nCol), 0)), pnLine,
                      pnCol);
    return c - nCol;
}

BOOL CRichTextDoc::IsFirstScreenReady(int nAccumulatedHeight)
{
    if (m_pOwner && m_pOwner->IsComposeReady())
        return FALSE;
    return m_nFirstScreenHeight > 0 && nAccumulatedHeight >= m_nFirstScreenHeight;
}

void CRichTextDoc::StartCompose(UINT nLine, UINT nCol)
{
    CRichTextDocLock lock(this);
    if (m_bComposing.load())
        return;
    if (m_hComposeThread) {
        // The last layout has ended; its thread is gone or about to be.
        WaitForSingleObject(m_hComposeThread, INFINITE);
        CloseHandle(m_hComposeThread);
        m_hComposeThread = nullptr;
    }
    m_nComposeLine = static_cast<int>(nLine);
    m_nComposeCol = static_cast<int>(nCol);
    ResetEvent(m_hStopEvent);
    m_bStopRequested.store(false);
    ResetEvent(m_hDoneEvent);
    // Running from before the thread exists, so no one starts a second one or misses this one; only the
    // layout itself clears the mark.
    m_bComposing.store(true);
    m_hComposeThread = CreateThread(nullptr, 0, ComposeThreadProc, this, 0, nullptr);
    if (!m_hComposeThread)
        RunCompose(); // no thread to be had: laid out here, callbacks included
}

DWORD WINAPI CRichTextDoc::ComposeThreadProc(LPVOID pParam)
{
    static_cast<CRichTextDoc*>(pParam)->RunCompose();
    return 0;
}

// Layout thread (or the window thread when no thread could be made). Holds the lock for one element at a
// time and calls the owner's callbacks without it.
void CRichTextDoc::RunCompose()
{
    const DWORD dwStart = GetTickCount();
    CRichTextLayout* pLayout = nullptr;
    const WCHAR* pPending = nullptr; // m_strPending, which stays as it is while the layout runs
    size_t nPendingLength = 0;
    {
        CRichTextDocLock lock(this);
        const UINT nLine = static_cast<UINT>(m_nComposeLine);
        if (nLine < m_pLines->GetCount()) {
            int nEnd = static_cast<int>(nLine);
            int nCount = 0;
            if (!FindParagraphEnd(nLine, &nEnd, &nCount))
                nEnd = GetLineCount() - 1;
            const int nFirst = FirstRowOfParagraph(nLine);
            pLayout = new CRichTextLayout(this, LayoutMode::Compose);
            pLayout->m_nNextInsert = static_cast<UINT>(
                GetElementOffset(static_cast<UINT>(nFirst), 0, nLine, static_cast<UINT>(m_nComposeCol)));
            pLayout->Begin(static_cast<UINT>(nFirst), static_cast<UINT>(std::max(nEnd - nFirst + 1, 1)));
            if (m_strPending.GetBuffer()) {
                pPending = m_strPending.GetBuffer();
                nPendingLength = m_nPendingLength;
            }
            pLayout->ReserveWork(std::min<size_t>(nPendingLength, 4 * COMPOSE_BATCH));
        }
    }
    size_t nPending = 0;
    bool bInLink = false;
    bool bStopped = false;
    UINT i = 0;
    bool bEnd = pLayout == nullptr;
    while (!bEnd) {
        bool bFirstScreen = false;
        {
            // The lock is taken for a short batch of elements, so the window thread waits at most that
            // long; the stop request is still seen before every element.
            CRichTextDocLock lock(this);
            CCharMaker maker(this);
            pLayout->Compact(&i);
            for (int nBatch = 0; nBatch < COMPOSE_BATCH && !bFirstScreen; ++nBatch) {
                if (IsStopRequested()) {
                    bStopped = bEnd = true;
                    break;
                }
                if (i == pLayout->m_nNextInsert && nPending < nPendingLength) {
                    if (const UINT n =
                            pLayout->FeedPlain(&maker, pPending, nPendingLength, &nPending, &bInLink,
                                               static_cast<UINT>(COMPOSE_BATCH - nBatch))) {
                        i += n;
                        nBatch += static_cast<int>(n) - 1;
                        continue; // closes no row
                    }
                    pLayout->Feed(maker.Make(pPending[nPending++], &bInLink));
                }
                if (i >= pLayout->WorkCount()) {
                    bEnd = true;
                    break;
                }
                if (pLayout->StepPlain(i)) {
                    ++i; // closes no row
                    continue;
                }
                i = pLayout->Step(i);
                if (pLayout->TakeRowClosed() && IsFirstScreenReady(pLayout->AccumulatedHeight()) &&
                    m_pfnFirstScreen) {
                    pLayout->ResetAccumulated();
                    bFirstScreen = true;
                }
            }
        }
        if (bFirstScreen)
            m_pfnFirstScreen(m_pOwner, 0);
    }
    if (pLayout) {
        CRichTextDocLock lock(this);
        if (bStopped)
            pLayout->DropUnplaced(i);
        pLayout->Finish();
        delete pLayout;
    }
    if (!bStopped && m_pfnComposeDone)
        m_pfnComposeDone(m_pOwner, 0);
    if (!bStopped) {
        WCHAR szTrace[64];
        swprintf(szTrace, u"_________________compose time:%d\n", static_cast<int>(GetTickCount() - dwStart));
        OutputDebugStringW(szTrace);
    }
    m_bComposing.store(false);
    SetEvent(m_hDoneEvent);
}
