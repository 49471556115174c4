// One row of a rich-text document: its elements in reading order, its rectangle in content coordinates
// and its alignment. A row never deletes its elements by itself (DeleteElements does).
#pragma once

#include <windows.h>

#include "PtrArray.h"
#include "WideString.h"
#include "rich/ElementPool.h"

class CRichTextElement;

// Inserts p at nIndex, growing the array by doubling: the array's own InsertAt grows by one slot, which
// makes a text inserted character by character quadratic.
BOOL InsertGrowing(CPtrArray* pArray, void* p, UINT nIndex);

enum
{
    ALIGN_LEFT = 4096,
    ALIGN_CENTER = 4097,
    ALIGN_RIGHT = 4098,
};

enum
{
    LINE_KIND_TEXT = 4,
    LINE_KIND_SINGLE = 5, // holds one picture
};

// A document holds a row per line of text, thousands for a long one: rows come from a pool.
class CRichTextLine : public CPoolAllocated<CRichTextLine>
{
public:
    explicit CRichTextLine(int nKind = LINE_KIND_TEXT);
    virtual ~CRichTextLine();
    CRichTextLine(const CRichTextLine&) = delete;
    CRichTextLine& operator=(const CRichTextLine&) = delete;

    virtual void Paint(HDC hdc, const RECT* prcRow, const RECT* prcClip);
    virtual int GetTotalWidth();
    virtual int GetMaxWidth();
    // Text characters that elements nFirst .. nEnd - 1 stand for: an icon its codes, a character 1 unless
    // it is a link marker, a picture 0.
    virtual int GetTextLength(UINT nFirst, UINT nEnd);
    virtual int GetAllTextLength();
    // Text of elements nFirst .. nLast inclusive; empty when nLast < nFirst or nLast is past the end.
    virtual void GetText(CWideString* pOut, UINT nFirst, UINT nLast);
    virtual void GetAllText(CWideString* pOut);
    virtual void SetRect(int x, int y, int nWidth, int nHeight, UINT nFlags);
    virtual BOOL InsertElement(CRichTextElement* pElement, int nIndex);
    virtual UINT RemoveElements(UINT nFirst, UINT n);
    virtual UINT DeleteElements(UINT nFirst, UINT n);
    virtual CRichTextElement* GetElement(UINT i);
    virtual UINT GetElementCount();

    void AlignLine();
    // AlignLine for a caller that knows the elements' total width (the layout keeps it as it places them).
    void AlignTo(int nTotalWidth);
    // The layout's own append to a text row: InsertElement at the end without a virtual call or checks.
    BOOL AppendElement(CRichTextElement* pElement) { return m_pElements->Add(static_cast<void*>(pElement)); }
    // The layout's own reads: the same as GetElement and GetElementCount without a virtual call each.
    CRichTextElement* ElementAt(UINT i) const
    {
        return i < m_pElements->GetCount() ? static_cast<CRichTextElement*>(m_pElements->GetAt(i)) : nullptr;
    }
    UINT ElementCount() const { return m_pElements->GetCount(); }
    void SetUniform(BOOL bUniform) { m_bUniform = bUniform ? 1 : 0; }
    BOOL IsUniform() const { return m_bUniform; }
    void SetAlign(int nAlign) { m_nAlign = nAlign; }
    int GetAlign() const { return m_nAlign; }
    int GetKind() const { return m_nKind; }
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    void SetHeight(int nHeight) { m_nHeight = nHeight; }
    int GetContentLeft() const { return m_nContentLeft; }
    int GetContentRight() const { return m_nContentRight; }

    int m_nContentRight = 0;
    int m_nContentLeft = 0;
    BYTE m_bUniform = 0;
    int m_nAlign = ALIGN_LEFT;
    int m_nKind;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 480;
    int m_nHeight = 50;
    CPtrArray* m_pElements; // m_elements, its storage from the rows' pool beside the row

private:
    CPtrArray m_elements;

    void PaintRun(HDC hdc, const RECT* prcRow, int x);
};
