/*
 * Holds one row's elements in a pointer array, measures them, extracts their text, edits the
 * array, aligns the content and paints it. Measuring, text extraction and element painting walk
 * the array from the front and skip null slots. Alignment combines the summed element widths with
 * the row width into left and right content edges, and painting starts from that left edge. So
 * elements and rectangle must be set before aligning, and aligning must come before painting.
 */
#include "rich/RichTextLine.h"

#include <algorithm>
#include <new>
#include <string>

#include "draw/FontCache.h"
#include "lines/TextChars.h"
#include "rich/RichTextElement.h"

namespace {

// Rows and their arrays are made and freed together, a layout's worth at a time: one pool for both.
class CRowArrayAllocator : public CArrayAllocator
{
public:
    void* Alloc(SIZE_T cbSize) override
    {
        // The pool reports exhaustion by throwing; turning that into null keeps the exception from
        // passing through the array code.
        try {
            return s_pool.AllocateBytes(cbSize);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    void Free(void* p) override { CElementPool::Free(p); }

private:
    static constinit inline CElementPool s_pool{64};
};

CArrayAllocator* RowArrayAllocator()
{
    // Created on first use and never deleted, so the pointer held by the rows' arrays stays valid
    // even during static destruction.
    static auto* s_pAllocator = new CRowArrayAllocator;
    return s_pAllocator;
}

bool IsMarkerElement(CRichTextElement* pElement)
{
    return pElement->GetType() == ELEMENT_CHAR && IsLinkMarker(static_cast<WCHAR>(pElement->GetValue()));
}

} // namespace

BOOL InsertGrowing(CPtrArray* pArray, void* p, UINT nIndex)
{
    if (nIndex > pArray->GetCount())
        return FALSE;
    // The + 1 lets an empty array grow: from 0 the requests run 1, 3, 7, whereas plain doubling
    // would stay at 0. If growing fails, nothing is inserted.
    if (pArray->GetCount() == pArray->GetCapacity() && !pArray->Grow(2 * pArray->GetCount() + 1))
        return FALSE;
    return pArray->InsertAt(p, nIndex);
}

// m_pElements is set before m_elements is constructed, which is fine because only its address is
// taken here.
CRichTextLine::CRichTextLine(int nKind)
    : m_nKind(nKind), m_pElements(&m_elements), m_elements(RowArrayAllocator())
{
}

CRichTextLine::~CRichTextLine() = default;

UINT CRichTextLine::GetElementCount()
{
    return m_pElements->GetCount();
}

CRichTextElement* CRichTextLine::GetElement(UINT i)
{
    return i < m_pElements->GetCount() ? static_cast<CRichTextElement*>(m_pElements->GetAt(i)) : nullptr;
}

int CRichTextLine::GetTotalWidth()
{
    int nTotal = 0;
    for (UINT i = 0; i < GetElementCount(); ++i)
        if (CRichTextElement* p = GetElement(i))
            nTotal += p->GetWidth();
    return nTotal;
}

int CRichTextLine::GetMaxWidth()
{
    int nMax = 0;
    for (UINT i = 0; i < GetElementCount(); ++i)
        if (CRichTextElement* p = GetElement(i))
            nMax = std::max(nMax, p->GetWidth());
    return nMax;
}

int CRichTextLine::GetTextLength(UINT nFirst, UINT nEnd)
{
    int nLength = 0;
    // The range is half-open and clamped to the row. An icon with 3 codes, a plain character and a
    // link marker give 3 + 1 + 0 = 4.
    for (UINT i = nFirst; i < std::min(nEnd, GetElementCount()); ++i) {
        CRichTextElement* p = GetElement(i);
        if (!p)
            continue;
        if (p->GetType() == ELEMENT_ICON)
            nLength += static_cast<int>(p->GetCodeCount());
        else if (p->GetType() == ELEMENT_CHAR && !IsMarkerElement(p))
            ++nLength;
    }
    return nLength;
}

int CRichTextLine::GetAllTextLength()
{
    return GetTextLength(0, GetElementCount());
}

void CRichTextLine::GetText(CWideString* pOut, UINT nFirst, UINT nLast)
{
    if (!pOut)
        return;
    std::u16string text;
    // nLast may name the position after the last element (a caret at the row's end).
    if (nLast >= nFirst && nLast <= GetElementCount()) {
        text.reserve(static_cast<size_t>(GetAllTextLength()) + 1);
        for (UINT i = nFirst; i <= nLast && i < GetElementCount(); ++i) {
            CRichTextElement* p = GetElement(i);
            if (!p)
                continue;
            if (p->GetType() == ELEMENT_ICON) {
                for (UINT k = 0; k < p->GetCodeCount(); ++k)
                    text += static_cast<WCHAR>(p->GetCode(k)->GetValue());
            } else if (p->GetType() == ELEMENT_CHAR && !IsMarkerElement(p)) {
                text += static_cast<WCHAR>(p->GetValue());
            }
        }
    }
    *pOut = text.c_str();
}

void CRichTextLine::GetAllText(CWideString* pOut)
{
    GetText(pOut, 0, GetElementCount());
}

// Bit 1 of nFlags keeps the current size and bit 2 the current position. The content edges are not
// recomputed, so a width change needs another alignment.
void CRichTextLine::SetRect(int x, int y, int nWidth, int nHeight, UINT nFlags)
{
    if (!(nFlags & 1)) {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    if (!(nFlags & 2)) {
        m_nX = x;
        m_nY = y;
    }
}

BOOL CRichTextLine::InsertElement(CRichTextElement* pElement, int nIndex)
{
    if (!pElement || nIndex < -1)
        return FALSE;
    // A single-element row accepts an element only while empty, a text row accepts any number, and
    // other kinds accept none.
    if (m_nKind == LINE_KIND_SINGLE ? GetElementCount() > 0 : m_nKind != LINE_KIND_TEXT)
        return FALSE;
    void* p = pElement;
    return nIndex == -1 ? m_pElements->Add(p) : InsertGrowing(m_pElements, p, static_cast<UINT>(nIndex));
}

// Takes elements out without deleting them, so they remain the caller's to manage.
UINT CRichTextLine::RemoveElements(UINT nFirst, UINT n)
{
    const UINT nCount = GetElementCount();
    if (nFirst >= nCount || n == 0)
        return 0;
    // Clamping by subtraction avoids overflow in nFirst + n: with 5 elements, nFirst 3 and n 10, 2
    // are removed.
    const UINT nRemoved = std::min(n, nCount - nFirst);
    m_pElements->RemoveRange(nFirst, nRemoved);
    return nRemoved;
}

UINT CRichTextLine::DeleteElements(UINT nFirst, UINT n)
{
    const UINT nCount = GetElementCount();
    if (nFirst >= nCount || n == 0)
        return 0;
    const UINT nRemoved = std::min(n, nCount - nFirst);
    // Deletion comes first because RemoveRange drops the only pointers the row has to these
    // elements.
    for (UINT i = nFirst; i < nFirst + nRemoved; ++i)
        delete GetElement(i);
    m_pElements->RemoveRange(nFirst, nRemoved);
    return nRemoved;
}

void CRichTextLine::AlignLine()
{
    AlignTo(GetTotalWidth());
}

void CRichTextLine::AlignTo(int nTotal)
{
    switch (m_nAlign) {
    case ALIGN_LEFT:
        m_nContentRight = nTotal;
        m_nContentLeft = 0;
        break;
    case ALIGN_CENTER:
        // Width 480 and total 100 give edges 190 and 290. A total of 500 gives -10 and 490, so
        // wide content overhangs both sides equally.
        m_nContentRight = nTotal + (m_nWidth - nTotal) / 2;
        m_nContentLeft = m_nContentRight - nTotal;
        break;
    case ALIGN_RIGHT:
        m_nContentRight = m_nWidth;
        m_nContentLeft = m_nWidth - nTotal;
        break;
    default:
        break;
    }
}

void CRichTextLine::Paint(HDC hdc, const RECT* prcRow, const RECT* prcClip)
{
    if (!prcRow || GetElementCount() == 0 || !GetElement(0))
        return;
    int x = prcRow->left + m_nContentLeft;
    // Only the first element's type is checked here, so the uniform flag must be set only on rows
    // whose elements all share its look.
    if (m_bUniform && GetElement(0)->GetType() == ELEMENT_CHAR) {
        PaintRun(hdc, prcRow, x);
        return;
    }
    for (UINT i = 0; i < GetElementCount(); ++i) {
        CRichTextElement* p = GetElement(i);
        if (!p)
            continue;
        RECT rc = {x, prcRow->top, x + p->GetWidth(), prcRow->bottom};
        p->Draw(hdc, &rc, prcClip);
        x = rc.right;
    }
}

// A row whose characters share one look is drawn in one call.
void CRichTextLine::PaintRun(HDC hdc, const RECT* prcRow, int x)
{
    auto* pFirst = static_cast<CRichTextChar*>(GetElement(0));
    CWideString strText;
    // The count is at least 1 because Paint returns early for an empty row, so the subtraction
    // cannot wrap.
    GetText(&strText, 0, GetElementCount() - 1);
    int nLength = strText.GetLength();
    // A trailing carriage return ends the paragraph and is not drawn; a row holding nothing else
    // draws nothing.
    if (nLength > 0 && strText.GetBuffer()[nLength - 1] == u'\r')
        --nLength;
    if (nLength == 0)
        return;
    HGDIOBJ hOld = SelectObject(hdc, GetFont(pFirst->GetFontSize(), pFirst->GetWeight(),
                                             pFirst->GetUnderline(), pFirst->GetItalic(), 0, 0));
    COLORREF crOld = SetTextColor(hdc, pFirst->GetColor());
    RECT rc = {x, prcRow->top, prcRow->right, prcRow->bottom};
    // Under the default text alignment y is the top of the text, so a bottom of 50 and a font size
    // of 16 start it at 34. The null spacing array leaves advances to the font, not to the element
    // widths.
    ExtTextOutW(hdc, x, prcRow->bottom - pFirst->GetFontSize(), 0, &rc, strText.GetBuffer(),
                static_cast<UINT>(nLength), nullptr);
    // The caller's colour and font go back into the device context, so later drawing is
    // unaffected.
    SetTextColor(hdc, crOld);
    SelectObject(hdc, hOld);
}
