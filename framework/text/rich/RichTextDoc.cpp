/*
 * Keeps a rich text as an array of rows, each row a run of elements (characters, pictures, icons),
 * and converts between row and column positions, element offsets and pixels. An edit finds the
 * paragraph's rows, inserts or deletes an element, has Relayout break those rows anew, then finds
 * the caret again from its offset in elements and places it. Methods call one another with the
 * document lock held, so the lock must be re-entrant. ForEachChar, HitTest, ColumnAtX and RowTop
 * take no lock themselves and rely on the caller's. Edits through OnChar, DeleteCharAt,
 * DeleteBackUnit and InsertPicture do nothing while a layout is running.
 */
#include "rich/RichTextDoc.h"

#include <algorithm>

#include "controls/UiWin.h"
#include "draw/FontCache.h"
#include "lines/TextChars.h"
#include "rich/RichTextElement.h"
#include "rich/RichTextLine.h"
#include "rich/RichTextOwner.h"
#include "window/JxMessages.h"
#include "window/JxWnd.h"

namespace {

// The number of positions FindLinkMarker looks at, the start included, so a long text without
// markers costs a bounded walk. A marker 2047 steps away is still found, one 2048 steps away is
// not.
const int FIND_LINK_LIMIT = 2048;

bool IsChar(const CRichTextElement* p)
{
    return p && p->GetType() == ELEMENT_CHAR;
}

// Value 13 ends a paragraph. Null and elements of other types give false, so the result of
// GetElement can be passed in unchecked.
bool IsCR(const CRichTextElement* p)
{
    return IsChar(p) && p->GetValue() == 13;
}

bool IsPicture(const CRichTextElement* p)
{
    return p && p->GetType() == ELEMENT_PICTURE;
}

// The link kind a marker opens, 0 for any other character.
int LinkBeginKind(int nValue)
{
    switch (nValue) {
    case LINK_NUMBER_BEGIN:
        return LINK_KIND_NUMBER;
    case LINK_URL_BEGIN:
        return LINK_KIND_URL;
    case LINK_EMAIL_BEGIN:
        return LINK_KIND_EMAIL;
    default:
        return 0;
    }
}

// The link kind a marker closes, 0 for any other character.
int LinkEndKind(int nValue)
{
    switch (nValue) {
    case LINK_NUMBER_END:
        return LINK_KIND_NUMBER;
    case LINK_URL_END:
        return LINK_KIND_URL;
    case LINK_EMAIL_END:
        return LINK_KIND_EMAIL;
    default:
        return 0;
    }
}

} // namespace

// A new document already holds one text row with a single CR, so the caret at row 0 has a row to
// stand in before any text is set.
CRichTextDoc::CRichTextDoc() : m_pLines(new CPtrArray)
{
    // Manual reset: once asked to stop, the layout stays asked until StartCompose resets it.
    m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Auto reset: the first wait that succeeds uses the signal up, and a second waiter would go on
    // waiting.
    m_hDoneEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    auto* pRow = new CRichTextLine(LINE_KIND_TEXT);
    pRow->SetRect(0, 0, m_nWidth, m_nFontSize, 0);
    auto* pCR = new CRichTextChar;
    pCR->SetValue(13);
    pCR->SetDocument(this);
    pRow->InsertElement(pCR, -1);
    void* p = pRow;
    m_pLines->Add(p);
}

// The order matters: the layout thread is stopped and awaited first, since it may use the events
// and rows until it ends. Then the events are closed, the rows freed, and last the array that
// ClearLines walks.
CRichTextDoc::~CRichTextDoc()
{
    if (m_hComposeThread) {
        RequestStop();
        // The thread itself is awaited: its done event could have been taken by another waiter.
        WaitForSingleObject(m_hComposeThread, INFINITE);
        CloseHandle(m_hComposeThread);
    }
    CloseHandle(m_hStopEvent);
    CloseHandle(m_hDoneEvent);
    ClearLines();
    delete m_pLines;
}

void CRichTextDoc::SetCallbacks(RichTextCallback pfnFirstScreen, RichTextCallback pfnComposeDone)
{
    m_pfnFirstScreen = pfnFirstScreen;
    m_pfnComposeDone = pfnComposeDone;
}

int CRichTextDoc::MarginLeft() const
{
    return m_pOwner ? m_pOwner->GetMarginLeft() : 0;
}

int CRichTextDoc::MarginRight() const
{
    return m_pOwner ? m_pOwner->GetMarginRight() : 0;
}

int CRichTextDoc::MarginTop() const
{
    return m_pOwner ? m_pOwner->GetMarginTop() : 0;
}

BOOL CRichTextDoc::OwnerReadOnly() const
{
    return m_pOwner && m_pOwner->IsReadOnly();
}

BOOL CRichTextDoc::OwnerSmileys() const
{
    return m_pOwner && m_pOwner->IsSmileyCodeOn();
}

// The DC is made at the first call and kept for later ones. Creation can fail, so callers must
// expect null, as MeasureNewChar does.
HDC CRichTextDoc::GetMeasureDC()
{
    CRichTextDocLock lock(this);
    if (!m_dcMeasure.GetDC())
        m_dcMeasure.Create(2, 2, nullptr);
    return m_dcMeasure.GetDC();
}

int CRichTextDoc::MeasureCharWidth(WCHAR ch, int nFontSize, int nWeight, BOOL bUnderline, BOOL bItalic)
{
    CRichTextDocLock lock(this);
    return MeasureCharWidthLocked(ch, nFontSize, nWeight, bUnderline, bItalic);
}

// Measures a character not yet in m_charWidths and stores its width there under the font key. The
// width is the whole advance, A + B + C: with 1, 6 and -1 it is 6. abcB is unsigned while the
// other two may be negative, hence the cast that keeps the sum signed.
int CRichTextDoc::MeasureNewChar(uint32_t nFontKey, WCHAR ch, int nFontSize, int nWeight, BOOL bUnderline,
                                 BOOL bItalic)
{
    int nWidth = 0;
    if (HDC hdc = GetMeasureDC()) {
        HGDIOBJ hOld = SelectObject(hdc, GetFont(nFontSize, nWeight, bUnderline, bItalic, 0, 0));
        ABC abc = {};
        if (GetCharABCWidthsW(hdc, ch, ch, &abc))
            nWidth = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
        // The font must not stay selected in the shared DC, which outlives this call.
        SelectObject(hdc, hOld);
    }
    m_charWidths.Store(nFontKey, ch, nWidth);
    return nWidth;
}

void CRichTextDoc::GetRect(int* px, int* py, int* pnWidth, int* pnHeight) const
{
    if (px)
        *px = m_nX;
    if (py)
        *py = m_nY;
    if (pnWidth)
        *pnWidth = m_nWidth;
    if (pnHeight)
        *pnHeight = m_nHeight;
}

// Bit 1 of nFlags keeps the size and bit 2 the position, as SWP_NOSIZE and SWP_NOMOVE do; with 3
// nothing changes. The rows are not laid out again here, so after a new width they keep their old
// breaks until a layout runs.
void CRichTextDoc::SetRect(int x, int y, int nWidth, int nHeight, UINT nFlags)
{
    CRichTextDocLock lock(this);
    if (!(nFlags & 1)) {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    if (!(nFlags & 2)) {
        m_nX = x;
        m_nY = y;
    }
}

// ---- rows

int CRichTextDoc::GetLineCount()
{
    CRichTextDocLock lock(this);
    return static_cast<int>(m_pLines->GetCount());
}

// Null when the index is out of range. A negative int cast to UINT becomes a huge index and gives
// null too, which callers holding signed rows count on. The row still belongs to the document, so
// use the pointer under the lock: another thread could delete the row otherwise.
CRichTextLine* CRichTextDoc::GetLine(UINT nIndex)
{
    CRichTextDocLock lock(this);
    return nIndex < m_pLines->GetCount() ? static_cast<CRichTextLine*>(m_pLines->GetAt(nIndex)) : nullptr;
}

// An index of -1 appends; lower ones are refused. Once in the array the row is the document's to
// delete, in DeleteLines or ClearLines.
BOOL CRichTextDoc::InsertLine(CRichTextLine* pLine, int nIndex)
{
    if (!pLine || nIndex < -1)
        return FALSE;
    CRichTextDocLock lock(this);
    void* p = pLine;
    return nIndex == -1 ? m_pLines->Add(p) : InsertGrowing(m_pLines, p, static_cast<UINT>(nIndex));
}

// Takes rows out without deleting them, so the caller must already hold their pointers and now
// owns them. DeleteLines is the one that frees them.
UINT CRichTextDoc::RemoveLines(UINT nFirst, UINT n)
{
    CRichTextDocLock lock(this);
    const UINT nCount = m_pLines->GetCount();
    if (nFirst >= nCount || n == 0)
        return 0;
    // Compared with what is left after nFirst rather than added to it, so a huge n cannot
    // overflow: with 10 rows, nFirst 8 and n 5, two rows go.
    const UINT nRemoved = std::min(n, nCount - nFirst);
    m_pLines->RemoveRange(nFirst, nRemoved);
    return nRemoved;
}

UINT CRichTextDoc::DeleteLines(UINT nFirst, UINT n)
{
    CRichTextDocLock lock(this);
    const UINT nCount = m_pLines->GetCount();
    if (nFirst >= nCount || n == 0)
        return 0;
    const UINT nRemoved = std::min(n, nCount - nFirst);
    for (UINT i = nFirst; i < nFirst + nRemoved; ++i)
        delete static_cast<CRichTextLine*>(m_pLines->GetAt(i));
    m_pLines->RemoveRange(nFirst, nRemoved);
    return nRemoved;
}

// Has every row delete its elements, then deletes the row. This goes past
// CRichTextDoc::DeleteElements, so no picture removal is posted and m_bModified stays as it was.
// The array is left empty, without even the constructor's CR row.
void CRichTextDoc::ClearLines()
{
    CRichTextDocLock lock(this);
    for (UINT i = 0; i < m_pLines->GetCount(); ++i) {
        auto* pRow = static_cast<CRichTextLine*>(m_pLines->GetAt(i));
        pRow->DeleteElements(0, pRow->GetElementCount());
        delete pRow;
    }
    m_pLines->RemoveRange(0, m_pLines->GetCount());
}

CRichTextElement* CRichTextDoc::GetElement(UINT nLine, UINT nCol)
{
    CRichTextDocLock lock(this);
    CRichTextLine* pRow = GetLine(nLine);
    return pRow ? pRow->GetElement(nCol) : nullptr;
}

int CRichTextDoc::GetElementCount()
{
    CRichTextDocLock lock(this);
    int n = 0;
    for (UINT i = 0; i < m_pLines->GetCount(); ++i)
        n += static_cast<int>(GetLine(i)->GetElementCount());
    return n;
}

// Gives the widest row and the summed height of a range. Either output may be null, and an empty
// range yields 0 for both.
BOOL CRichTextDoc::MeasureLines(UINT nFirst, UINT nCount, int* pnMaxWidth, int* pnTotalHeight)
{
    CRichTextDocLock lock(this);
    int nMax = 0;
    int nTotal = 0;
    // The inner min keeps nFirst + nCount from wrapping. With nFirst 5 and nCount 0xFFFFFFFF the
    // plain sum would be 4 and no row would be measured; capped, it is 0xFFFFFFFF, which the outer
    // min cuts to the row count.
    const UINT nEnd = std::min<UINT>(m_pLines->GetCount(), nFirst + std::min(nCount, 0xFFFFFFFFu - nFirst));
    for (UINT i = nFirst; i < nEnd; ++i) {
        CRichTextLine* pRow = GetLine(i);
        nMax = std::max(nMax, pRow->GetTotalWidth());
        nTotal += pRow->GetHeight();
    }
    if (pnMaxWidth)
        *pnMaxWidth = nMax;
    if (pnTotalHeight)
        *pnTotalHeight = nTotal;
    return TRUE;
}

BOOL CRichTextDoc::MeasureAll(int* pnMaxWidth, int* pnTotalHeight)
{
    return MeasureLines(0, 0xFFFFFFFFu, pnMaxWidth, pnTotalHeight);
}

// ---- positions

BOOL CRichTextDoc::PrevPosition(int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    // The column may be one past the row's last element, where a caret can stand; a step back from
    // there lands on the last element.
    if (*pnCol > 0) {
        --*pnCol;
        return TRUE;
    }
    // Empty rows are passed over on the way back.
    for (int nRow = *pnLine - 1; nRow >= 0; --nRow) {
        CRichTextLine* pRow = GetLine(static_cast<UINT>(nRow));
        if (pRow && pRow->GetElementCount() > 0) {
            *pnLine = nRow;
            *pnCol = static_cast<int>(pRow->GetElementCount()) - 1;
            return TRUE;
        }
    }
    // Nothing before: the position is left unchanged, unlike in NextPosition.
    return FALSE;
}

// Unlike PrevPosition this does not pass over empty rows: it may return TRUE at column 0 of a row
// without elements. At the end it returns FALSE with the position already moved to the row past
// the last one.
BOOL CRichTextDoc::NextPosition(int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    CRichTextLine* pRow = *pnLine >= 0 ? GetLine(static_cast<UINT>(*pnLine)) : nullptr;
    if (pRow && *pnCol + 1 < static_cast<int>(pRow->GetElementCount())) {
        ++*pnCol;
        return TRUE;
    }
    ++*pnLine;
    *pnCol = 0;
    return *pnLine < GetLineCount();
}

// Steps with the given method until a position holds an element; the start itself is not tested.
// It walks on copies and writes the outputs just on success, so callers may pass the same
// variables as start and output, and a failed search leaves them alone.
BOOL CRichTextDoc::StepToElement(int nLine, int nCol, PositionStep step, int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    int l = nLine;
    int c = nCol;
    while ((this->*step)(&l, &c)) {
        if (GetElement(static_cast<UINT>(l), static_cast<UINT>(c))) {
            *pnLine = l;
            *pnCol = c;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CRichTextDoc::PrevElement(int nLine, int nCol, int* pnLine, int* pnCol)
{
    return StepToElement(nLine, nCol, &CRichTextDoc::PrevPosition, pnLine, pnCol);
}

BOOL CRichTextDoc::NextElement(int nLine, int nCol, int* pnLine, int* pnCol)
{
    return StepToElement(nLine, nCol, &CRichTextDoc::NextPosition, pnLine, pnCol);
}

// Turns a column counted from the start of nLine, which may run over several rows, into a real
// position. With rows of 10 elements, (0, 13) becomes (1, 3), and (0, 10) becomes (1, 0). It
// undoes GetElementOffset after a layout has moved the row breaks.
void CRichTextDoc::NormalizePosition(UINT nLine, UINT nCol, int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    UINT nRow = nLine;
    UINT nRest = nCol;
    for (;;) {
        CRichTextLine* pRow = GetLine(nRow);
        if (!pRow)
            return; // the rows ran out: the outputs stay
        if (nRest < pRow->GetElementCount())
            break;
        nRest -= pRow->GetElementCount();
        ++nRow;
    }
    // Right behind a CR in the same row belongs to no paragraph's text, so the position moves back
    // to stand before the CR.
    if (nRest > 0 && IsCR(GetElement(nRow, nRest - 1)))
        --nRest;
    *pnLine = static_cast<int>(nRow);
    *pnCol = static_cast<int>(nRest);
}

// Like NormalizePosition, but nPerRow elements of a row are not counted, and a row counts for at
// least 1. With rows of 11 elements and nPerRow 1, offset 12 gives 12 - 10 = 2, so row 1, column
// 2. An offset beyond the last row ends up behind that row's last element; without rows the
// outputs stay.
void CRichTextDoc::PositionFromOffset(UINT nFirstRow, int nPerRow, UINT nOffset, int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    UINT nRest = nOffset;
    const UINT nCount = m_pLines->GetCount();
    for (UINT r = nFirstRow; r < nCount; ++r) {
        const UINT nRow =
            static_cast<UINT>(std::max(static_cast<int>(GetLine(r)->GetElementCount()) - nPerRow, 1));
        if (nRest < nRow) {
            if (nRest > 0 && IsCR(GetElement(r, nRest - 1)))
                --nRest;
            *pnLine = static_cast<int>(r);
            *pnCol = static_cast<int>(nRest);
            return;
        }
        nRest -= nRow;
    }
    if (nCount == 0)
        return;
    *pnLine = static_cast<int>(nCount - 1);
    *pnCol = static_cast<int>(GetLine(nCount - 1)->GetElementCount());
}

// Elements from the first position to the second. With rows of 10, from (0, 3) to (2, 4) is 20 + 4
// - 3 = 21.
int CRichTextDoc::GetElementOffset(UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2)
{
    CRichTextDocLock lock(this);
    long long n = 0;
    for (UINT r = nLine1; r < nLine2 && r < m_pLines->GetCount(); ++r)
        n += GetLine(r)->GetElementCount();
    // Signed 64 bits, since the column difference may be negative before the rows are weighed in
    // and would wrap if unsigned. A second position before the first on the same row gives 0.
    n += static_cast<long long>(nCol2) - static_cast<long long>(nCol1);
    return static_cast<int>(std::max<long long>(n, 0));
}

// Counts text length as the rows report it, not elements, so the result cannot be exchanged with
// GetElementOffset's. The unnamed parameter has no effect.
int CRichTextDoc::GetTextOffset(UINT nFirstRow, int, UINT nLine, UINT nCol)
{
    CRichTextDocLock lock(this);
    if (nFirstRow >= m_pLines->GetCount())
        return 0;
    int n = 0;
    for (UINT r = nFirstRow; r < nLine && r < m_pLines->GetCount(); ++r)
        n += GetLine(r)->GetAllTextLength();
    if (CRichTextLine* pRow = GetLine(nLine))
        n += pRow->GetTextLength(0, nCol);
    return n;
}

int CRichTextDoc::GetTextLength()
{
    CRichTextDocLock lock(this);
    int n = 0;
    for (UINT r = 0; r < m_pLines->GetCount(); ++r)
        n += GetLine(r)->GetAllTextLength();
    return n;
}

// The last column is inclusive: a row in the middle is read up to its element count less one. The
// output is replaced even when nothing was found. The result says whether the first row exists,
// not whether there was text.
BOOL CRichTextDoc::GetText(UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2, CWideString* pOut)
{
    if (!pOut)
        return FALSE;
    CRichTextDocLock lock(this);
    CWideString strText;
    for (UINT r = nLine1; r <= nLine2 && r < m_pLines->GetCount(); ++r) {
        CRichTextLine* pRow = GetLine(r);
        // Also keeps the count less one below from wrapping round to 0xFFFFFFFF.
        if (pRow->GetElementCount() == 0)
            continue;
        const UINT nFirst = r == nLine1 ? nCol1 : 0;
        const UINT nLast = r == nLine2 ? nCol2 : pRow->GetElementCount() - 1;
        CWideString strRow;
        pRow->GetText(&strRow, nFirst, nLast);
        if (!strRow.IsEmpty())
            strText.Append(strRow.GetBuffer());
    }
    *pOut = strText;
    return nLine1 < m_pLines->GetCount();
}

// ---- paragraphs, breaks, links, icons

BOOL CRichTextDoc::FindParagraphStart(UINT nLine, int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    // Row 0 has nothing before it. The outputs stay, and FirstRowOfParagraph takes the FALSE as
    // row 0.
    if (nLine == 0 || nLine >= m_pLines->GetCount())
        return FALSE;
    int l = static_cast<int>(nLine);
    int c = 0;
    // Walks back from column 0 of nLine, so elements of nLine itself are not looked at. What is
    // found is the element that closes the paragraph before, a CR or an element of a
    // LINE_KIND_SINGLE row, and not this paragraph's own first element.
    while (PrevElement(l, c, &l, &c)) {
        if (GetLine(static_cast<UINT>(l))->GetKind() == LINE_KIND_SINGLE ||
            IsCR(GetElement(static_cast<UINT>(l), static_cast<UINT>(c)))) {
            *pnLine = l;
            *pnCol = c;
            return TRUE;
        }
    }
    return FALSE;
}

// One step on from the closing element. A CR at the end of row 2 gives row 3; a CR in the middle
// of row 2, as right after one is typed there, gives row 2.
int CRichTextDoc::FirstRowOfParagraph(UINT nLine)
{
    int l = 0;
    int c = 0;
    if (!FindParagraphStart(nLine, &l, &c))
        return 0;
    NextPosition(&l, &c);
    return l;
}

// Finds the row with the paragraph's CR and counts the elements from the start of nLine to that
// CR, itself included: 10 in row 3 and a CR at column 5 of row 4 give row 4 and 16. On FALSE the
// outputs stay, so callers set a usable end row beforehand.
BOOL CRichTextDoc::FindParagraphEnd(UINT nLine, int* pnLine, int* pnCount)
{
    CRichTextDocLock lock(this);
    int nCount = 0;
    for (UINT r = nLine; r < m_pLines->GetCount(); ++r) {
        CRichTextLine* pRow = GetLine(r);
        // A single row bounds the paragraph, which then ends in the row before, unless the search
        // began on the single row. The count in this case comes from the single row: its elements
        // less one.
        if (pRow->GetKind() == LINE_KIND_SINGLE) {
            *pnLine = static_cast<int>(r == nLine ? nLine : r - 1);
            *pnCount = std::max(static_cast<int>(pRow->GetElementCount()) - 1, 0);
            return TRUE;
        }
        for (UINT i = 0; i < pRow->GetElementCount(); ++i) {
            ++nCount;
            if (IsCR(pRow->GetElement(i))) {
                *pnLine = static_cast<int>(r);
                *pnCount = nCount;
                return TRUE;
            }
        }
    }
    return FALSE;
}

// Tells where a row may break: at anything that is not a character, at a space or CR, and at
// values above 0xFF, such as Chinese characters, which can break one by one. The other characters
// up to 0xFF hold together as a word.
BOOL CRichTextDoc::IsBreakElement(CRichTextElement* pElement)
{
    if (!pElement)
        return FALSE;
    if (!IsChar(pElement))
        return TRUE;
    const int v = pElement->GetValue();
    return v > 0xFF || v == u' ' || v == 13;
}

// The start itself counts as a hit. A position without an element, such as the one behind a row's
// last element, gives FALSE at once, so start on an element.
BOOL CRichTextDoc::FindBreakBefore(int nLine, int nCol, int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    int l = nLine;
    int c = nCol;
    for (;;) {
        CRichTextElement* p =
            l >= 0 && c >= 0 ? GetElement(static_cast<UINT>(l), static_cast<UINT>(c)) : nullptr;
        if (!p)
            return FALSE;
        if (!IsChar(p) || IsBreakElement(p)) {
            *pnLine = l;
            *pnCol = c;
            return TRUE;
        }
        if (!PrevPosition(&l, &c))
            return FALSE;
    }
}

// Tells whether the word starting at nIndex, set at x, would run past the right margin. With a
// width of 200, a margin of 10 and x 170, three characters 8 wide reach 178, 186 and 194, and 194
// is over 190. The answer is FALSE inside a word, as the element before must be a break, and
// elements in later rows are not counted.
BOOL CRichTextDoc::WordExceedsLine(CRichTextLine* pRow, UINT nIndex, int x)
{
    if (!pRow || nIndex == 0)
        return FALSE;
    CRichTextDocLock lock(this);
    CRichTextElement* p = pRow->GetElement(nIndex);
    if (!IsChar(p) || IsBreakElement(p) || !IsBreakElement(pRow->GetElement(nIndex - 1)))
        return FALSE;
    const int nLimit = m_nWidth - MarginRight();
    for (UINT i = nIndex; i < pRow->GetElementCount(); ++i) {
        CRichTextElement* q = pRow->GetElement(i);
        if (IsBreakElement(q))
            break;
        x += IsCR(q) ? 0 : q->GetWidth();
        if (x > nLimit)
            return TRUE;
    }
    return FALSE;
}

BOOL CRichTextDoc::FindLinkStart(int nLine, int nCol, int* pnLine, int* pnCol, int* pnKind)
{
    return FindLinkMarker(nLine, nCol, LinkSearch::BACK_TO_BEGIN, pnLine, pnCol, pnKind);
}

BOOL CRichTextDoc::FindLinkEnd(int nLine, int nCol, int* pnLine, int* pnCol, int* pnKind)
{
    return FindLinkMarker(nLine, nCol, LinkSearch::FORWARD_TO_END, pnLine, pnCol, pnKind);
}

// Both link searches: back to a begin marker, or forward to an end marker. The start is tested as
// well, so a backward search begun on an end marker fails at once. The kind reported is the found
// marker's; whether the link's other end exists or matches is not checked.
BOOL CRichTextDoc::FindLinkMarker(int nLine, int nCol, LinkSearch eSearch, int* pnLine, int* pnCol,
                                  int* pnKind)
{
    const bool bBack = eSearch == LinkSearch::BACK_TO_BEGIN;
    CRichTextDocLock lock(this);
    int l = nLine;
    int c = nCol;
    for (int n = 0; n < FIND_LINK_LIMIT; ++n) {
        // Null on an empty row, which a forward step can land on; the walk goes on and the step
        // still counts towards the limit.
        CRichTextElement* p = GetElement(static_cast<UINT>(l), static_cast<UINT>(c));
        if (IsChar(p)) {
            const int nBegin = LinkBeginKind(p->GetValue());
            const int nEnd = LinkEndKind(p->GetValue());
            const int nFound = bBack ? nBegin : nEnd;
            if (nFound) {
                *pnLine = l;
                *pnCol = c;
                *pnKind = nFound;
                return TRUE;
            }
            // The other side's marker first: the position lies outside any link.
            if (bBack ? nEnd : nBegin)
                return FALSE;
        }
        if (!(bBack ? PrevPosition(&l, &c) : NextPosition(&l, &c)))
            return FALSE;
    }
    return FALSE;
}

// The first icon at or after the position. *pnPassed receives the number of elements stepped over:
// from (0, 3) in a row of 10 to an icon at (1, 2) it is 7 + 2 = 9, and -1 when there is none. The
// icon stays the document's.
CRichTextIcon* CRichTextDoc::FindIcon(UINT nLine, UINT nCol, int* pnPassed)
{
    CRichTextDocLock lock(this);
    int nPassed = 0;
    for (UINT r = nLine; r < m_pLines->GetCount(); ++r) {
        CRichTextLine* pRow = GetLine(r);
        // Only the first row starts at nCol; later rows from their start.
        for (UINT i = r == nLine ? nCol : 0; i < pRow->GetElementCount(); ++i) {
            CRichTextElement* p = pRow->GetElement(i);
            if (p && p->GetType() == ELEMENT_ICON) {
                if (pnPassed)
                    *pnPassed = nPassed;
                return static_cast<CRichTextIcon*>(p);
            }
            ++nPassed;
        }
    }
    if (pnPassed)
        *pnPassed = -1;
    return nullptr;
}

// ---- pictures

int CRichTextDoc::CountPictures(UINT nFirst, UINT nCount)
{
    CRichTextDocLock lock(this);
    int n = 0;
    // Compares the distance from nFirst, because nFirst + nCount could overflow for a count
    // meaning "to the end".
    for (UINT r = nFirst; r < m_pLines->GetCount() && r - nFirst < nCount; ++r) {
        CRichTextLine* pRow = GetLine(r);
        for (UINT i = 0; i < pRow->GetElementCount(); ++i)
            n += IsPicture(pRow->GetElement(i));
    }
    return n;
}

// n counts from 1 in reading order. With 0, or more than there are pictures, the output ends up
// empty.
void CRichTextDoc::GetPicturePath(CWideString* pOut, int n)
{
    if (!pOut)
        return;
    CRichTextDocLock lock(this);
    pOut->Empty();
    int nSeen = 0;
    for (UINT r = 0; r < m_pLines->GetCount(); ++r) {
        CRichTextLine* pRow = GetLine(r);
        for (UINT i = 0; i < pRow->GetElementCount(); ++i) {
            // The order of the two tests matters: nSeen may grow just for pictures.
            if (IsPicture(pRow->GetElement(i)) && ++nSeen == n) {
                *pOut = static_cast<CRichTextPicture*>(pRow->GetElement(i))->GetPath();
                return;
            }
        }
    }
}

// ---- attributes

void CRichTextDoc::ForEachChar(UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2,
                               void (*pfn)(CRichTextElement*, void*), void* pContext)
{
    // Both ends are inclusive, and rows or columns beyond the text are cut off, so 0xFFFFFFFF as
    // last row and column means the whole text. The caller holds the lock.
    for (UINT r = nLine1; r <= nLine2 && r < m_pLines->GetCount(); ++r) {
        CRichTextLine* pRow = GetLine(r);
        // Without this the count less one would wrap for an empty row and the loop would run far
        // past it.
        if (pRow->GetElementCount() == 0)
            continue;
        const UINT nLast =
            r == nLine2 ? std::min(nCol2, pRow->GetElementCount() - 1) : pRow->GetElementCount() - 1;
        for (UINT i = r == nLine1 ? nCol1 : 0; i <= nLast; ++i)
            if (IsChar(pRow->GetElement(i)))
                pfn(pRow->GetElement(i), pContext);
    }
}

// Marks characters alone; a picture's selection is set in OnChar and InsertPicture. Every row in
// the range loses its uniform mark first.
void CRichTextDoc::SetSelected(BOOL bSelected, UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2)
{
    CRichTextDocLock lock(this);
    for (UINT r = nLine1; r <= nLine2 && r < m_pLines->GetCount(); ++r)
        GetLine(r)->SetUniform(FALSE);
    ForEachChar(
        nLine1, nCol1, nLine2, nCol2,
        [](CRichTextElement* p, void* pSel) { p->SetSelected(*static_cast<BOOL*>(pSel)); }, &bSelected);
}

// The first and last row may be coloured in part, so they lose their uniform mark. Rows between
// them are covered whole, and all their characters get the same colour.
void CRichTextDoc::SetColorRange(COLORREF cr, UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2)
{
    CRichTextDocLock lock(this);
    if (CRichTextLine* pRow = GetLine(nLine1))
        pRow->SetUniform(FALSE);
    if (CRichTextLine* pRow = GetLine(nLine2))
        pRow->SetUniform(FALSE);
    ForEachChar(
        nLine1, nCol1, nLine2, nCol2,
        [](CRichTextElement* p, void* pCr) {
            static_cast<CRichTextChar*>(p)->SetColor(*static_cast<COLORREF*>(pCr));
        },
        &cr);
}

// The uniform marks are treated as in SetColorRange. Characters are measured again, but the rows
// are not broken anew here, so a Relayout has to follow for the text to fit.
void CRichTextDoc::SetFontSizeRange(int nSize, UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2)
{
    CRichTextDocLock lock(this);
    if (CRichTextLine* pRow = GetLine(nLine1))
        pRow->SetUniform(FALSE);
    if (CRichTextLine* pRow = GetLine(nLine2))
        pRow->SetUniform(FALSE);
    ForEachChar(
        nLine1, nCol1, nLine2, nCol2,
        [](CRichTextElement* p, void* pSize) {
            static_cast<CRichTextChar*>(p)->SetFontSize(*static_cast<int*>(pSize));
            p->UpdateSize();
        },
        &nSize);
}

// Sets the colour NewChar gives to later characters; existing ones change only with bAll.
void CRichTextDoc::SetTextColor(COLORREF cr, BOOL bAll)
{
    CRichTextDocLock lock(this);
    m_crText = cr;
    if (bAll && GetLineCount() > 0)
        ForEachChar(
            0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu,
            [](CRichTextElement* p, void* pCr) {
                static_cast<CRichTextChar*>(p)->SetColor(*static_cast<COLORREF*>(pCr));
            },
            &cr);
}

void CRichTextDoc::SetFontSize(int nSize, BOOL bAll)
{
    CRichTextDocLock lock(this);
    m_nFontSize = m_nCaretHeight = nSize;
    // The new size is kept for later characters in any case. Existing ones are left alone during a
    // running layout, which is still building the rows.
    if (!bAll || IsComposing() || GetLineCount() == 0)
        return;
    ForEachChar(
        0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu,
        [](CRichTextElement* p, void* pSize) {
            static_cast<CRichTextChar*>(p)->SetFontSize(*static_cast<int*>(pSize));
            p->UpdateSize();
        },
        &nSize);
    int nAdjust = 0;
    // Wider or narrower characters move every break, so all rows are laid out again.
    Relayout(0, static_cast<UINT>(GetLineCount()), &nAdjust);
}

BOOL CRichTextDoc::AttributesDiffer(CRichTextElement* pPrevious, CRichTextElement* pElement)
{
    return LooksDiffer(pPrevious, pElement);
}

BOOL CRichTextDoc::IsHiddenChar(CRichTextElement* pElement)
{
    return IsHiddenElement(pElement);
}

// ---- editing

int CRichTextDoc::InsertElements(CRichTextElement* pElement, UINT nCount, UINT nLine, UINT nCol)
{
    CRichTextDocLock lock(this);
    CRichTextLine* pRow = GetLine(nLine);
    if (!pElement || nCount == 0 || !pRow)
        return 0;
    // An empty row takes the element whatever nCol is.
    if (pRow->GetElementCount() == 0)
        return pRow->InsertElement(pElement, -1) ? 1 : 0;
    // nCol may equal the count, which puts the element behind the last one. When 0 is returned the
    // element was not taken and is still the caller's to delete, as OnChar and InsertPicture do.
    if (nCol > pRow->GetElementCount())
        return 0;
    return pRow->InsertElement(pElement, static_cast<int>(nCol)) ? 1 : 0;
}

int CRichTextDoc::InsertElementsAtCaret(CRichTextElement* pElement, UINT nCount)
{
    CRichTextDocLock lock(this);
    return InsertElements(pElement, nCount, static_cast<UINT>(m_nCaretLine), static_cast<UINT>(m_nCaretCol));
}

// Carries the control's id and the row's index at the time of the deletion; a later Relayout may
// give that row another index. Without an owner or control nobody is told.
void CRichTextDoc::PostPictureRemoved(UINT nRow)
{
    UiWin* pControl = m_pOwner ? m_pOwner->GetOwnerControl() : nullptr;
    if (pControl)
        pControl->PostToHost(JX_WM_RICHEDIT_PICTURE_REMOVED, static_cast<WPARAM>(pControl->GetId()),
                             static_cast<LPARAM>(nRow));
}

// Deletes nCount elements from the position on, running over row ends: with rows of 10, five from
// (0, 7) are three of row 0 and two of row 1. The rows stay, possibly empty, and keep their
// breaks; laying them out again is left to the caller.
void CRichTextDoc::DeleteElements(UINT nLine, UINT nCol, UINT nCount)
{
    CRichTextDocLock lock(this);
    UINT nLeft = nCount;
    UINT nCol0 = nCol;
    for (UINT r = nLine; nLeft > 0 && r < m_pLines->GetCount(); ++r) {
        CRichTextLine* pRow = GetLine(r);
        const UINT nDeleted = pRow->DeleteElements(nCol0, nLeft);
        if (nDeleted > 0 && pRow->GetKind() == LINE_KIND_SINGLE)
            PostPictureRemoved(r);
        nLeft -= nDeleted;
        nCol0 = 0;
    }
    m_bModified = 1;
}

void CRichTextDoc::DeleteCharAt(UINT nLine, UINT nCol)
{
    CRichTextDocLock lock(this);
    int l = 0;
    int c = 0;
    // NextElement must find something behind the element, so the document's last one, normally its
    // closing CR, cannot be deleted here.
    if (IsComposing() || !GetElement(nLine, nCol) ||
        !NextElement(static_cast<int>(nLine), static_cast<int>(nCol), &l, &c))
        return;
    // Read before the deletion, when the element still exists. Once a CR is gone its paragraph
    // runs on into the next, so the end is sought from the next row.
    const bool bWasCR = IsCR(GetElement(nLine, nCol));
    DeleteElements(nLine, nCol, 1);
    int nEnd = static_cast<int>(nLine);
    int nCount = 0;
    FindParagraphEnd(bWasCR ? nLine + 1 : nLine, &nEnd, &nCount);
    int nAdjust = 0;
    // From nLine to the end row, both included: rows 4 to 6 make 3. The max covers an end that was
    // not found.
    Relayout(nLine, static_cast<UINT>(std::max(nEnd - static_cast<int>(nLine) + 1, 1)), &nAdjust);
}

// Deletes the unbroken run of unit elements right before the caret, those inserted with bUnit, and
// returns how many went. The run is counted first and deleted in one go, so positions stay valid
// during the walk. The caret moves to where the run began, but rows and the caret on screen are
// not updated here.
int CRichTextDoc::DeleteBackUnit()
{
    CRichTextDocLock lock(this);
    if (IsComposing())
        return 0;
    int l = m_nCaretLine;
    int c = m_nCaretCol;
    int nFirstLine = l;
    int nFirstCol = c;
    int n = 0;
    int pl = 0;
    int pc = 0;
    while (PrevElement(l, c, &pl, &pc) &&
           GetElement(static_cast<UINT>(pl), static_cast<UINT>(pc))->IsUnit()) {
        l = nFirstLine = pl;
        c = nFirstCol = pc;
        ++n;
    }
    if (n == 0)
        return 0;
    DeleteElements(static_cast<UINT>(nFirstLine), static_cast<UINT>(nFirstCol), static_cast<UINT>(n));
    m_nCaretLine = nFirstLine;
    m_nCaretCol = nFirstCol;
    return n;
}

CRichTextElement* CRichTextDoc::NewChar(WCHAR ch, BOOL bUnit) const
{
    auto* pChar = new CRichTextChar;
    pChar->SetValue(ch);
    pChar->SetDocument(const_cast<CRichTextDoc*>(this));
    pChar->SetUnit(bUnit);
    pChar->SetColor(m_crText);
    pChar->SetFontSize(m_nFontSize);
    pChar->SetItalic(m_bItalic);
    pChar->SetWeight(m_nWeight);
    pChar->SetUnderline(m_bUnderline);
    // Last, because the size depends on the font settings made above. The caller owns the element
    // until a row takes it.
    pChar->UpdateSize();
    return pChar;
}

// Types one character at the caret, or deletes the element before it when ch is 8. Both ways
// remember the caret as an offset from the paragraph's first row, since Relayout may move elements
// to other rows and make the old row and column meaningless.
void CRichTextDoc::OnChar(WCHAR ch, int, BOOL bUnit)
{
    CRichTextDocLock lock(this);
    // Edits wait for a running layout to finish: its rows are being built.
    if (OwnerReadOnly() || IsComposing())
        return;
    CRichTextLine* pRow = GetLine(static_cast<UINT>(m_nCaretLine));
    int pl = 0;
    int pc = 0;
    const BOOL bHasPrev = PrevElement(m_nCaretLine, m_nCaretCol, &pl, &pc);
    CRichTextElement* pPrev = bHasPrev ? GetElement(static_cast<UINT>(pl), static_cast<UINT>(pc)) : nullptr;
    if (ch == 8) {
        if (!pRow || (m_nCaretLine == 0 && m_nCaretCol == 0) || !pPrev)
            return;
        // The first backspace after a picture only selects it.
        if (IsPicture(pPrev) && !pPrev->IsSelected()) {
            pPrev->SetSelected(TRUE);
            return;
        }
        // Taken from the row of the element to be deleted, not the caret's: at the start of a
        // paragraph that element is the previous paragraph's CR, and the two paragraphs are then
        // laid out as one.
        const int p = FirstRowOfParagraph(static_cast<UINT>(pl));
        DeleteElements(static_cast<UINT>(pl), static_cast<UINT>(pc), 1);
        m_nCaretLine = pl;
        m_nCaretCol = pc;
        // With the paragraph at row 2, rows of 10 and the caret at (3, 4), k is 14. If row 2 holds
        // 12 elements after the layout and a is 0, NormalizePosition gives (3, 2).
        const int k = GetElementOffset(static_cast<UINT>(p), 0, static_cast<UINT>(pl), static_cast<UINT>(pc));
        int nEnd = pl;
        int nCount = 0;
        // Sought after the deletion, so that when a CR was removed the search reaches the end of
        // the paragraph that was joined on.
        FindParagraphEnd(static_cast<UINT>(p), &nEnd, &nCount);
        int a = 0;
        Relayout(static_cast<UINT>(p), static_cast<UINT>(std::max(nEnd - p + 1, 1)), &a);
        NormalizePosition(static_cast<UINT>(p), static_cast<UINT>(std::max(k + a, 0)), &m_nCaretLine,
                          &m_nCaretCol);
        PlaceCaret();
        return;
    }
    if (IsPicture(pPrev))
        pPrev->SetSelected(FALSE);
    if (!pRow)
        return;
    CRichTextElement* pChar = NewChar(ch, bUnit);
    int nEnd = m_nCaretLine;
    int nCount = 0;
    // Sought before the insertion, the reverse of the backspace case: after typing a CR the search
    // would stop at the new one, and the rest of the old paragraph would not be laid out.
    FindParagraphEnd(static_cast<UINT>(m_nCaretLine), &nEnd, &nCount);
    if (InsertElements(pChar, 1, static_cast<UINT>(m_nCaretLine), static_cast<UINT>(m_nCaretCol)) != 1) {
        delete pChar;
        return;
    }
    m_bModified = 1;
    const int p = FirstRowOfParagraph(static_cast<UINT>(m_nCaretLine));
    const int k = GetElementOffset(static_cast<UINT>(p), 0, static_cast<UINT>(m_nCaretLine),
                                   static_cast<UINT>(m_nCaretCol));
    int a = 0;
    Relayout(static_cast<UINT>(p), static_cast<UINT>(std::max(nEnd - p + 1, 1)), &a);
    // One more than k + a, to stand behind the new character. After a typed CR that closes its row
    // this is column 0 of the next row.
    NormalizePosition(static_cast<UINT>(p), static_cast<UINT>(std::max(k + a + 1, 0)), &m_nCaretLine,
                      &m_nCaretCol);
    // For a character of a unit the caret's position is updated, but its pixels and the window's
    // caret wait for the next PlaceCaret.
    if (!bUnit)
        PlaceCaret();
}

void CRichTextDoc::InsertPicture(CWideString strPath)
{
    CRichTextDocLock lock(this);
    if (IsComposing())
        return;
    auto* pPicture = new CRichTextPicture;
    pPicture->SetWantedHeight(m_nPictureHeight);
    pPicture->SetDocument(this);
    pPicture->LoadImage(strPath);
    pPicture->UpdateSize();
    int pl = 0;
    int pc = 0;
    if (PrevElement(m_nCaretLine, m_nCaretCol, &pl, &pc) &&
        IsPicture(GetElement(static_cast<UINT>(pl), static_cast<UINT>(pc))))
        GetElement(static_cast<UINT>(pl), static_cast<UINT>(pc))->SetSelected(FALSE);
    // Before the insertion, as for a typed character, so the range covers the paragraph as it was.
    int nEnd = m_nCaretLine;
    int nCount = 0;
    FindParagraphEnd(static_cast<UINT>(m_nCaretLine), &nEnd, &nCount);
    if (InsertElements(pPicture, 1, static_cast<UINT>(m_nCaretLine), static_cast<UINT>(m_nCaretCol)) != 1) {
        delete pPicture;
        return;
    }
    m_bModified = 1;
    int a = 0;
    Relayout(static_cast<UINT>(m_nCaretLine), static_cast<UINT>(std::max(nEnd - m_nCaretLine + 1, 1)), &a);
    int l = m_nCaretLine;
    // The picture is expected a elements from the old caret, and the caret goes one position
    // further. If no row follows, the caret stays where it was.
    int c = m_nCaretCol + a;
    if (NextPosition(&l, &c)) {
        m_nCaretLine = l;
        m_nCaretCol = c;
    }
    PlaceCaret();
}

// ---- caret and hit testing

int CRichTextDoc::RowTop(UINT nLine) const
{
    // Includes the top margin but not the scroll offset. A row index past the end gives the bottom
    // of the last row.
    int y = MarginTop();
    for (UINT r = 0; r < nLine && r < m_pLines->GetCount(); ++r)
        y += static_cast<CRichTextLine*>(m_pLines->GetAt(r))->GetHeight();
    return y;
}

// x is the left edge of the column; y is the bottom of the row, not its top, and scrolling is not
// included. With a left margin of 4, no indent and two elements 8 wide, column 2 lies at x 20. It
// also sets m_nCaretHeight, even when the caller asks about a place other than the caret's.
void CRichTextDoc::GetPositionXY(UINT nLine, UINT nCol, int* px, int* py)
{
    CRichTextDocLock lock(this);
    CRichTextLine* pRow = GetLine(nLine);
    if (!pRow)
        return;
    int x = MarginLeft() + pRow->GetContentLeft();
    const UINT nBefore = std::min(nCol, pRow->GetElementCount());
    for (UINT i = 0; i < nBefore; ++i)
        x += pRow->GetElement(i)->GetWidth();
    if (px)
        *px = x;
    if (py)
        *py = RowTop(nLine) + pRow->GetHeight();
    m_nCaretHeight = 0;
    // The caret is as tall as the nearest element before it that is not a picture, so beside a
    // large picture it keeps the text's height. The index is unsigned and is tested before it is
    // lowered: nBefore 2 visits 1, then 0.
    for (UINT i = nBefore; i-- > 0;) {
        if (!IsPicture(pRow->GetElement(i))) {
            m_nCaretHeight = pRow->GetElement(i)->GetHeight();
            return;
        }
    }
    // Nothing but pictures before the position: the row's first element decides, or the row itself
    // when that is missing, a picture or without height.
    CRichTextElement* pFirst = pRow->GetElement(0);
    m_nCaretHeight =
        pFirst && pFirst->GetHeight() > 0 && !IsPicture(pFirst) ? pFirst->GetHeight() : pRow->GetHeight();
}

// The caret does not rest in a LINE_KIND_SINGLE row if another kind of row can be reached. From
// column 0 it goes back to the end of the nearest one, otherwise, or when none lies before,
// forward to the start of the next. With neither it stays.
void CRichTextDoc::UpdateCaretXY()
{
    CRichTextDocLock lock(this);
    CRichTextLine* pRow = GetLine(static_cast<UINT>(m_nCaretLine));
    if (!pRow)
        return;
    if (pRow->GetKind() == LINE_KIND_SINGLE) {
        int l = m_nCaretLine;
        int c = m_nCaretCol;
        bool bMoved = false;
        if (m_nCaretCol == 0) {
            while (PrevElement(l, c, &l, &c)) {
                if (GetLine(static_cast<UINT>(l))->GetKind() != LINE_KIND_SINGLE) {
                    m_nCaretLine = l;
                    // Before the CR when the row ends in one, so typing continues that paragraph;
                    // otherwise behind the last element.
                    m_nCaretCol = IsCR(GetElement(static_cast<UINT>(l), static_cast<UINT>(c))) ? c : c + 1;
                    bMoved = true;
                    break;
                }
            }
        }
        // The backward walk has moved l and c, so the forward one starts from the caret again.
        l = m_nCaretLine;
        c = m_nCaretCol;
        while (!bMoved && NextElement(l, c, &l, &c)) {
            if (GetLine(static_cast<UINT>(l))->GetKind() != LINE_KIND_SINGLE) {
                m_nCaretLine = l;
                m_nCaretCol = c;
                bMoved = true;
            }
        }
    }
    GetPositionXY(static_cast<UINT>(m_nCaretLine), static_cast<UINT>(m_nCaretCol), &m_nCaretX, &m_nCaretY);
}

// Returns what the last update stored, without computing it anew. y is the bottom of the caret, so
// its top is y less the height.
void CRichTextDoc::GetCaretRect(int* px, int* py, int* pnHeight)
{
    if (px)
        *px = m_nCaretX;
    if (py)
        *py = m_nCaretY;
    if (pnHeight)
        *pnHeight = m_nCaretHeight;
}

// The stored position is brought up to date in any case; the window's caret moves just when the
// control has the focus, can be edited and has a window.
void CRichTextDoc::PlaceCaret()
{
    UpdateCaretXY();
    UiWin* pControl = m_pOwner ? m_pOwner->GetOwnerControl() : nullptr;
    if (!pControl)
        return;
    int x = 0;
    int y = 0;
    UiWin::MapToWindow(pControl, &x, &y, TRUE);
    HWND hWnd = pControl->GetHostWnd();
    if (!pControl->HasFocus() || OwnerReadOnly() || !hWnd)
        return;
    AcquireWindowCaret(hWnd, m_nCaretHeight);
    // m_nCaretY is the row's bottom, hence the height taken off to get the caret's top. With the
    // control at 100, a scroll offset of -40, a caret bottom of 90 and a height of 16, the caret
    // is set at 134.
    SetCaretPos(x + m_nCaretX, y + m_nScrollTop + m_nCaretY - m_nCaretHeight);
}

// An element's middle decides whether x falls before or behind it. From a left edge of 4, two
// elements 10 wide have their middles at 9 and 19. For x 9, exactly on a middle, bAtOrRight gives
// column 0, and without it the answer is column 1.
void CRichTextDoc::ColumnAtX(CRichTextLine* pRow, int x, BOOL bAtOrRight, int* pnCol)
{
    const UINT nCount = pRow->GetElementCount();
    if (x < 1 || nCount == 0) {
        *pnCol = 0;
        return;
    }
    int nRight = MarginLeft() + pRow->GetContentLeft();
    for (UINT i = 0; i < nCount; ++i) {
        CRichTextElement* p = pRow->GetElement(i);
        const int w = IsCR(p) ? 0 : p->GetWidth();
        nRight += w;
        const int nMiddle = nRight - w / 2;
        if (bAtOrRight ? nMiddle >= x : nMiddle > x) {
            *pnCol = static_cast<int>(i); // before this element, a CR included
            return;
        }
    }
    int nCol = static_cast<int>(nCount) - 1 + (x > nRight ? 1 : 0);
    // Right of a row closed by a CR the caret must stay before the CR. With 6 elements and x past
    // the end, nCol is 6 and becomes 5, the CR's own column.
    if (IsCR(pRow->GetElement(nCount - 1)) && nCol > 0)
        --nCol;
    *pnCol = nCol;
}

void CRichTextDoc::HitTest(int x, int nRowY, BOOL bAtOrRight, int* pnLine, int* pnCol)
{
    const UINT nCount = m_pLines->GetCount();
    if (nCount == 0)
        return;
    // A point below all rows falls to the last one.
    UINT nRow = nCount - 1;
    if (nRowY < 1) {
        nRow = 0;
    } else {
        int nBottom = MarginTop();
        for (UINT r = 0; r < nCount; ++r) {
            nBottom += GetLine(r)->GetHeight();
            // A row's bottom pixel still belongs to it: without a margin and with rows 20 high, 20
            // is row 0 and 21 is row 1.
            if (nBottom >= nRowY) {
                nRow = r;
                break;
            }
        }
    }
    *pnLine = static_cast<int>(nRow);
    ColumnAtX(GetLine(nRow), x, bAtOrRight, pnCol);
}

void CRichTextDoc::SetCaretFromPoint(int x, int y)
{
    CRichTextDocLock lock(this);
    // m_nScrollTop is negative once the text is scrolled down, so subtracting it gives the place
    // in the whole text: with -40, y 10 becomes 50.
    HitTest(x, y - m_nScrollTop, TRUE, &m_nCaretLine, &m_nCaretCol);
    PlaceCaret();
}

void CRichTextDoc::PositionFromPoint(int x, int y, int* pnLine, int* pnCol)
{
    CRichTextDocLock lock(this);
    // The same row coordinate as the caret's, so a point and the caret placed there agree.
    HitTest(x, y - m_nScrollTop, FALSE, pnLine, pnCol);
}

// Moves a point to the nearest position between elements. The y returned is the row's bottom
// without the scroll offset, while the y passed in includes it.
void CRichTextDoc::SnapPoint(int x, int y, int* px, int* py)
{
    CRichTextDocLock lock(this);
    int l = 0;
    int c = 0;
    PositionFromPoint(x, y, &l, &c);
    GetPositionXY(static_cast<UINT>(l), static_cast<UINT>(c), px, py);
}

// ---- painting

void CRichTextDoc::Paint(HDC hdc, const RECT* prc, const RECT* prcClip)
{
    if (!prc)
        return;
    CRichTextDocLock lock(this);
    const UINT nCount = m_pLines->GetCount();
    if (nCount == 0)
        return;
    const int y0 = MarginTop() + m_nScrollTop;
    UINT nFirst = 0;
    // Skips rows that lie wholly above the view. With no margin, rows 20 high and an offset of -50
    // the bottoms are -30, -10 and 10, so painting starts at row 2.
    if (y0 < 0) {
        int nBottom = y0;
        for (nFirst = 0; nFirst < nCount; ++nFirst) {
            nBottom += GetLine(nFirst)->GetHeight();
            if (nBottom > 0)
                break;
        }
        if (nFirst == nCount)
            return;
    } else if (y0 >= m_nHeight) {
        return;
    }
    // Two heights run side by side from here: nTop, in the coordinates of hdc, says where a row is
    // drawn, and nBottomDoc, relative to the document's own top, says when to stop.
    int nTop = prc->top + m_nScrollTop;
    for (UINT r = 0; r < nFirst; ++r)
        nTop += GetLine(r)->GetHeight();
    int nBottomDoc = y0;
    for (UINT r = 0; r < nFirst; ++r)
        nBottomDoc += GetLine(r)->GetHeight();
    bool bFirstPainted = false;
    for (UINT r = nFirst; r < nCount; ++r) {
        CRichTextLine* pRow = GetLine(r);
        RECT rcRow = {prc->left, nTop, prc->right, nTop + pRow->GetHeight()};
        // A row outside the clip still moves both heights on, but is neither drawn nor counted as
        // visible. After a paint with a narrow clip the visible range therefore covers just the
        // rows redrawn, and if none was, the earlier range stays.
        if (!prcClip || (prcClip->top < rcRow.bottom && rcRow.top < prcClip->bottom)) {
            pRow->Paint(hdc, &rcRow, prcClip);
            if (!bFirstPainted) {
                m_nFirstVisibleRow = static_cast<int>(r);
                bFirstPainted = true;
            }
            m_nLastVisibleRow = static_cast<int>(r);
        }
        nTop = rcRow.bottom;
        nBottomDoc += pRow->GetHeight();
        // Tested after the row was painted, so the last row, cut by the lower edge, is still
        // drawn.
        if (nBottomDoc > m_nHeight)
            break;
    }
}
