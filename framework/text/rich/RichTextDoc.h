// CRichTextDoc: the content behind a rich edit control: rows of elements, the attributes new text
// gets, the caret, the scroll position and the background layout thread.
//
// Threads: the window thread edits, paints and hit-tests; one layout thread per document builds rows
// while the window goes on. Both hold the document's lock (Lock/Unlock, or CRichTextDocLock) while
// they touch the rows; the layout thread takes it once per element, so the window thread never
// waits long. The callbacks come on the layout thread without the lock held.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "PtrArray.h"
#include "WideString.h"
#include "draw/MemDC.h"
#include "rich/CharWidthCache.h"

class CRichTextElement;
class CRichTextIcon;
class CRichTextLine;
class CRichTextOwner;

using RichTextCallback = void (*)(CRichTextOwner* pOwner, int nCaretAdjust);

enum
{
    LINK_KIND_NUMBER = 2,
    LINK_KIND_URL = 4,
    LINK_KIND_EMAIL = 8,
};

class CRichTextDoc
{
public:
    CRichTextDoc();
    // Stops a running layout and waits for its thread to end.
    virtual ~CRichTextDoc();
    CRichTextDoc(const CRichTextDoc&) = delete;
    CRichTextDoc& operator=(const CRichTextDoc&) = delete;

    virtual void Paint(HDC hdc, const RECT* prc, const RECT* prcClip);
    virtual void OnChar(WCHAR ch, int nIgnored, BOOL bUnit);
    virtual int DeleteBackUnit();
    virtual int InsertElements(CRichTextElement* pElement, UINT nCount, UINT nLine, UINT nCol);
    virtual int InsertElementsAtCaret(CRichTextElement* pElement, UINT nCount);
    virtual void DeleteElements(UINT nLine, UINT nCol, UINT nCount);
    virtual void SetText(const WCHAR* pszText, BOOL bCompose);
    virtual int InsertCharAt(WCHAR ch, int* pnLine, int* pnCol);
    virtual int InsertTextAt(const WCHAR* pszText, int* pnLine, int* pnCol);
    virtual void DeleteCharAt(UINT nLine, UINT nCol);
    virtual BOOL GetText(UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2, CWideString* pOut);
    virtual BOOL MeasureLines(UINT nFirst, UINT nCount, int* pnMaxWidth, int* pnTotalHeight);
    virtual BOOL MeasureAll(int* pnMaxWidth, int* pnTotalHeight);
    virtual void SetLineSpacing(int nSpacing) { m_nLineSpacing = nSpacing; }
    virtual int GetLineSpacing() { return m_nLineSpacing; }
    virtual void SetScrollTop(int nTop) { m_nScrollTop = nTop; }
    virtual int GetScrollTop() { return m_nScrollTop; }
    virtual void SetPictureHeight(int nHeight) { m_nPictureHeight = nHeight; }
    virtual int GetPictureHeight() { return m_nPictureHeight; }
    virtual void InsertPicture(CWideString strPath);
    virtual int CountPictures(UINT nFirst, UINT nCount);
    // Path of the n-th picture in document order (n from 1); empty when there is none.
    virtual void GetPicturePath(CWideString* pOut, int n);
    virtual void SetSelected(BOOL bSelected, UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2);
    virtual void SetColorRange(COLORREF cr, UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2);
    virtual void SetTextColor(COLORREF cr, BOOL bAll);
    virtual COLORREF GetTextColor() { return m_crText; }
    virtual void SetFontSizeRange(int nSize, UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2);
    virtual void SetFontSize(int nSize, BOOL bAll);
    virtual int GetFontSize() { return m_nFontSize; }
    virtual void SetFontWeight(int nWeight) { m_nWeight = nWeight; }
    virtual int GetFontWeight() { return m_nWeight; }
    virtual void SetUnderline(BOOL bUnderline) { m_bUnderline = bUnderline ? 1 : 0; }
    virtual BOOL GetUnderline() { return m_bUnderline; }
    virtual void SetItalic(BOOL bItalic) { m_bItalic = bItalic ? 1 : 0; }
    virtual BOOL GetItalic() { return m_bItalic; }
    virtual int GetElementCount();
    virtual int GetTextOffset(UINT nFirstRow, int nIgnored, UINT nLine, UINT nCol);
    virtual int GetTextLength();
    virtual void PositionFromOffset(UINT nFirstRow, int nPerRow, UINT nOffset, int* pnLine, int* pnCol);
    virtual void NormalizePosition(UINT nLine, UINT nCol, int* pnLine, int* pnCol);
    virtual int GetElementOffset(UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2);
    virtual CRichTextElement* GetElement(UINT nLine, UINT nCol);
    virtual BOOL PrevPosition(int* pnLine, int* pnCol);
    virtual BOOL NextPosition(int* pnLine, int* pnCol);
    virtual BOOL PrevElement(int nLine, int nCol, int* pnLine, int* pnCol);
    virtual BOOL NextElement(int nLine, int nCol, int* pnLine, int* pnCol);
    virtual void Relayout(UINT nFirst, UINT nCount, int* pnCaretAdjust);
    virtual void Rewrap(UINT nFirst, UINT nCount);
    virtual BOOL IsBreakElement(CRichTextElement* pElement);
    virtual BOOL FindBreakBefore(int nLine, int nCol, int* pnLine, int* pnCol);
    virtual BOOL WordExceedsLine(CRichTextLine* pRow, UINT nIndex, int x);
    virtual BOOL FindParagraphEnd(UINT nLine, int* pnLine, int* pnCount);
    virtual void SetCaretLine(int nLine) { m_nCaretLine = nLine; }
    virtual void SetCaretCol(int nCol) { m_nCaretCol = nCol; }
    virtual int GetCaretLine() { return m_nCaretLine; }
    virtual int GetCaretCol() { return m_nCaretCol; }
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModified(BOOL bModified) { m_bModified = bModified ? 1 : 0; }
    virtual void SetCaretFromPoint(int x, int y);
    virtual void UpdateCaretXY();
    virtual void PositionFromPoint(int x, int y, int* pnLine, int* pnCol);
    virtual void GetPositionXY(UINT nLine, UINT nCol, int* px, int* py);
    virtual void SnapPoint(int x, int y, int* px, int* py);
    virtual void GetCaretRect(int* px, int* py, int* pnHeight);
    virtual void PlaceCaret();
    virtual void StartCompose(UINT nLine, UINT nCol);
    virtual void SetRect(int x, int y, int nWidth, int nHeight, UINT nFlags);
    virtual BOOL InsertLine(CRichTextLine* pLine, int nIndex);
    virtual UINT RemoveLines(UINT nFirst, UINT n);
    // The rows go; their elements are not deleted.
    virtual UINT DeleteLines(UINT nFirst, UINT n);
    virtual CRichTextLine* GetLine(UINT nIndex);
    virtual int GetLineCount();

    void SetOwner(CRichTextOwner* pOwner) { m_pOwner = pOwner; }
    CRichTextOwner* GetOwner() const { return m_pOwner; }
    void SetCallbacks(RichTextCallback pfnFirstScreen, RichTextCallback pfnComposeDone);
    // Every row's elements, then every row.
    void ClearLines();
    // The 2 x 2 bitmap every character is measured in, from any thread.
    HDC GetMeasureDC();
    // A character's width (its ABC widths) in the font of these attributes, measured in the measuring
    // context once per document and kept.
    int MeasureCharWidth(WCHAR ch, int nFontSize, int nWeight, BOOL bUnderline, BOOL bItalic);
    // The same for a caller that already holds the document's lock; inline, as the layout asks it at
    // every character and nearly always finds the width known.
    int MeasureCharWidthLocked(WCHAR ch, int nFontSize, int nWeight, BOOL bUnderline, BOOL bItalic)
    {
        const uint32_t nFontKey = FontKey(nFontSize, nWeight, bUnderline, bItalic);
        const int nKnown = m_charWidths.Find(nFontKey, ch);
        return nKnown != CCharWidthCache::UNKNOWN
                   ? nKnown
                   : MeasureNewChar(nFontKey, ch, nFontSize, nWeight, bUnderline, bItalic);
    }
    // The widths known in the font of these attributes, for a caller that holds the lock and measures
    // many characters in one font: valid as long as the document.
    const CCharWidthCache::Font* WidthTableLocked(int nFontSize, int nWeight, BOOL bUnderline, BOOL bItalic)
    {
        return m_charWidths.Table(FontKey(nFontSize, nWeight, bUnderline, bItalic));
    }
    static uint32_t FontKey(int nFontSize, int nWeight, BOOL bUnderline, BOOL bItalic)
    {
        return static_cast<uint32_t>(nFontSize & 0xFFFF) | (static_cast<uint32_t>(nWeight & 0x3FF) << 16) |
               (bUnderline ? 1u << 26 : 0) | (bItalic ? 1u << 27 : 0);
    }
    BOOL FindParagraphStart(UINT nLine, int* pnLine, int* pnCol);
    BOOL FindLinkStart(int nLine, int nCol, int* pnLine, int* pnCol, int* pnKind);
    BOOL FindLinkEnd(int nLine, int nCol, int* pnLine, int* pnCol, int* pnKind);
    // The first icon at or after (nLine, nCol) and how many elements lie before it; NULL and -1 when none.
    CRichTextIcon* FindIcon(UINT nLine, UINT nCol, int* pnPassed);
    BOOL AttributesDiffer(CRichTextElement* pPrevious, CRichTextElement* pElement);
    BOOL IsHiddenChar(CRichTextElement* pElement);
    BOOL IsFirstScreenReady(int nAccumulatedHeight);
    int GetFirstVisibleRow() const { return m_nFirstVisibleRow; }
    int GetLastVisibleRow() const { return m_nLastVisibleRow; }
    // Asks a running layout to stop before its next element (the destructor does it too, then waits).
    void RequestStop()
    {
        m_bStopRequested.store(true);
        SetEvent(m_hStopEvent);
    }
    // While a layout thread runs (from StartCompose until the thread has finished its last step).
    BOOL IsComposing() const { return m_bComposing.load(); }
    void SetFirstScreenHeight(int nHeight) { m_nFirstScreenHeight = nHeight; }
    void GetRect(int* px, int* py, int* pnWidth, int* pnHeight) const;

    // Asked to stop: read by the layout before every element.
    BOOL IsStopRequested() const { return m_bStopRequested.load(); }
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    static DWORD WINAPI ComposeThreadProc(LPVOID pParam);

protected:
    RichTextCallback m_pfnFirstScreen = nullptr;
    RichTextCallback m_pfnComposeDone = nullptr;
    CRichTextOwner* m_pOwner = nullptr;
    BYTE m_bModified = 0;
    int m_nCaretX = 0;
    int m_nCaretY = 0;
    int m_nCaretCol = 0;
    int m_nCaretLine = 0;
    int m_nCaretHeight = 25;
    int m_nScrollTop = 0;
    int m_nPictureHeight = 0;
    COLORREF m_crText = 0x000006;
    int m_nFontSize = 25;
    int m_nWeight = 400;
    BYTE m_bUnderline = 0;
    BYTE m_bItalic = 0;
    int m_nLineSpacing = 10;
    CMemDC m_dcMeasure;
    HANDLE m_hComposeThread = nullptr;
    HANDLE m_hStopEvent;
    HANDLE m_hDoneEvent;
    int m_nFirstScreenHeight = 600;
    int m_nComposeLine = 0;
    int m_nComposeCol = 0;
    CWideString m_strPending;
    size_t m_nPendingLength = 0; // m_strPending's, under the lock
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CPtrArray* m_pLines;
    int m_nFirstVisibleRow = 0;
    int m_nLastVisibleRow = 0;

private:
    friend class CRichTextLayout;

    enum class LinkSearch
    {
        BACK_TO_BEGIN,
        FORWARD_TO_END,
    };
    // Walks from (nLine, nCol) to the nearest marker that opens (or closes) a link; FALSE when the
    // other side's marker, the document's edge or the search limit comes first.
    BOOL FindLinkMarker(int nLine, int nCol, LinkSearch eSearch, int* pnLine, int* pnCol, int* pnKind);
    // Walks positions with step (Prev/NextPosition) to the first one that holds an element.
    using PositionStep = BOOL (CRichTextDoc::*)(int*, int*);
    BOOL StepToElement(int nLine, int nCol, PositionStep step, int* pnLine, int* pnCol);

    int MarginLeft() const;
    int MarginRight() const;
    int MarginTop() const;
    BOOL OwnerReadOnly() const;
    BOOL OwnerSmileys() const;
    CRichTextLine* NewTextLine(int nHeight) const;
    CRichTextElement* NewChar(WCHAR ch, BOOL bUnit) const;
    int FirstRowOfParagraph(UINT nLine);
    int RowTop(UINT nLine) const;
    void ColumnAtX(CRichTextLine* pRow, int x, BOOL bAtOrRight, int* pnCol);
    void HitTest(int x, int nRowY, BOOL bAtOrRight, int* pnLine, int* pnCol);
    void ForEachChar(UINT nLine1, UINT nCol1, UINT nLine2, UINT nCol2, void (*pfn)(CRichTextElement*, void*),
                     void* pContext);
    void RunCompose();
    // Measures a character not measured before in the font of nFontKey and keeps its width.
    int MeasureNewChar(uint32_t nFontKey, WCHAR ch, int nFontSize, int nWeight, BOOL bUnderline,
                       BOOL bItalic);
    void PostPictureRemoved(UINT nRow);

    std::recursive_mutex m_lock;
    std::atomic<bool> m_bComposing{false};
    std::atomic<bool> m_bStopRequested{false};
    CCharWidthCache m_charWidths; // under m_lock
};

// Holds a document's lock for a scope.
class CRichTextDocLock
{
public:
    explicit CRichTextDocLock(CRichTextDoc* pDoc) : m_pDoc(pDoc) { m_pDoc->Lock(); }
    ~CRichTextDocLock() { m_pDoc->Unlock(); }
    CRichTextDocLock(const CRichTextDocLock&) = delete;
    CRichTextDocLock& operator=(const CRichTextDocLock&) = delete;

private:
    CRichTextDoc* m_pDoc;
};
