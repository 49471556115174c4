// Display-only text: a text wrapped into rows of measured items (characters and emoticon pictures),
// drawn without an editor. The client's message list keeps one set of rows per message.
#pragma once

#include <windows.h>

#include "PtrArray.h"
#include "WideString.h"

class CImage;
struct SmileyEntry;

enum
{
    TEXT_ITEM_CHAR = 1,
    TEXT_ITEM_IMAGE = 2,
};

class CTextLineItem
{
public:
    virtual ~CTextLineItem() = default;
    virtual void Draw(HDC hdc, const RECT* prc) = 0;
    virtual BOOL Measure(HDC hdc, int nFontSize) = 0;

    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nKind;

protected:
    explicit CTextLineItem(int nKind) : m_nKind(nKind) {}
};

class CTextLineChar : public CTextLineItem
{
public:
    explicit CTextLineChar(WCHAR ch = 0) : CTextLineItem(TEXT_ITEM_CHAR), m_chValue(ch) {}

    // CJK above U+4E00: a square of the font size; format characters and link markers: no width; others:
    // their ABC widths in the font selected into hdc.
    BOOL Measure(HDC hdc, int nFontSize) override;
    void Draw(HDC hdc, const RECT* prc) override;
    void SetValue(WCHAR ch) { m_chValue = ch; }
    WCHAR GetValue() const { return m_chValue; }

private:
    WCHAR m_chValue;
};

class CTextLineImage : public CTextLineItem
{
public:
    CTextLineImage() : CTextLineItem(TEXT_ITEM_IMAGE) {}
    ~CTextLineImage() override;
    CTextLineImage(const CTextLineImage&) = delete;
    CTextLineImage& operator=(const CTextLineImage&) = delete;

    BOOL Measure(HDC hdc, int nFontSize) override;
    void Draw(HDC hdc, const RECT* prc) override;
    // Takes ownership of the code text.
    void SetValue(CWideString* pCode);
    CWideString* GetValue() const { return m_pCode; }

    SmileyEntry* m_pEntry = nullptr;
    // Shared with every other item of the same emoticon; never owned.
    CImage* m_pImage = nullptr;

private:
    CWideString* m_pCode = nullptr;
};

class CTextLine
{
public:
    CTextLine();
    virtual ~CTextLine();
    CTextLine(const CTextLine&) = delete;
    CTextLine& operator=(const CTextLine&) = delete;

    virtual void Draw(HDC hdc, const RECT* prc);

    int GetItemCount();
    CTextLineItem* GetItem(UINT i) const;
    // nIndex -1 appends; FALSE for a NULL item or another negative index.
    BOOL InsertItem(CTextLineItem* pItem, int nIndex);
    // Detaches up to n items from nFirst without deleting them; the number detached.
    int RemoveItems(UINT nFirst, UINT n);
    void DeleteItems(UINT nFirst, UINT n);
    // A picture counts its code's length, a link marker 0, any other character 1.
    int GetTextLength() const;
    void GetText(CWideString& strOut) const;

    CPtrArray* m_pItems;
    BYTE m_bSpecial = 0;
    int m_nHeight = 0;
    BYTE m_bLinkIn = 0;
    BYTE m_bLinkOut = 0;

private:
    void DrawItems(HDC hdc, const RECT* prc);
    void DrawPlain(HDC hdc, const RECT* prc);
};

// The rows of text wrapped into prc's width, measured in the font the caller selected into hdc; with
// bSmileys the codes of the smiley table become pictures. prc->bottom becomes top + the used height.
CPtrArray* BuildTextLines(HDC hdc, int nFontSize, const CWideString& strText, RECT* prc, BOOL bSmileys);
// Rows from prc->top down, nLineGap apart, until prc->bottom.
void DrawTextLines(HDC hdc, const RECT* prc, CPtrArray* pRows, int nLineGap);
// Every item, every row and the array; FALSE for NULL.
BOOL DeleteTextLines(CPtrArray* pRows);
// The nearest break position (a picture, a character above U+00FF, a space or a CR) at or before
// (nRow, nItem), walking back across earlier rows; FALSE (0, 0) when there is none or an index is wrong.
BOOL FindLineBreak(CPtrArray* pRows, int nRow, int nItem, int* pnOutRow, int* pnOutItem);

// Whether a row may break after this item.
BOOL IsTextLineBreak(const CTextLineItem* pItem);
