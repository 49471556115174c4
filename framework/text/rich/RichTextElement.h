// The elements of a rich-text document: characters, emoticon icons that stand for a typed code, and
// pictures from files. Each knows its size, draws itself, and an icon or picture with a GIF animates
// itself by a timer on the owner's host window (window thread).
#pragma once

#include <windows.h>

#include "PtrArray.h"
#include "WideString.h"
#include "lines/TextChars.h"
#include "rich/ElementPool.h"

class CImage;
class CRichTextDoc;
struct SmileyEntry;

enum
{
    ELEMENT_CHAR = 1,
    ELEMENT_ICON = 2,
    ELEMENT_PICTURE = 3,
};

enum : UINT
{
    ELEMENT_RECT_KEEP_SIZE = 1,
    ELEMENT_RECT_KEEP_POS = 2,
};

class CRichTextElement
{
public:
    // The code array is made with the first code: most elements are characters and never hold one.
    // Inline, as a layout makes an element per character.
    CRichTextElement() = default;
    virtual ~CRichTextElement();
    CRichTextElement(const CRichTextElement&) = delete;
    CRichTextElement& operator=(const CRichTextElement&) = delete;

    virtual void Draw(HDC hdc, const RECT* prc, const RECT* prcClip) {}
    virtual void SetRect(int x, int y, int nWidth, int nHeight, UINT nFlags);
    virtual BOOL Measure(int* pnWidth, int* pnHeight) { return TRUE; }
    virtual void UpdateSize() { Measure(nullptr, nullptr); }
    virtual void SetUnit(BOOL bUnit) { m_bUnit = bUnit ? 1 : 0; }
    virtual BOOL IsUnit() { return m_bUnit; }
    // nIndex -1 appends; another negative index refuses.
    virtual BOOL AddCode(CRichTextElement* pCode, int nIndex);
    virtual UINT RemoveCodes(UINT nFirst, UINT n);
    virtual UINT DeleteCodes(UINT nFirst, UINT n);
    virtual CRichTextElement* GetCode(UINT i);
    virtual UINT GetCodeCount();
    // Forgets the codes without deleting them.
    virtual void FreeCodes();
    virtual CRichTextDoc* GetDocument() { return m_pDoc; }
    virtual void SetDocument(CRichTextDoc* pDoc) { m_pDoc = pDoc; }
    virtual BOOL IsReturn() { return FALSE; }
    virtual CRichTextElement* Clone() { return nullptr; }
    virtual void CopyTo(CRichTextElement* pTarget);

    void GetRect(RECT* prc) const;
    int GetType() const { return m_nType; }
    void SetSelected(BOOL bSelected) { m_bSelected = bSelected ? 1 : 0; }
    BOOL IsSelected() const { return m_bSelected; }
    void SetValue(int nValue) { m_nValue = nValue; }
    int GetValue() const { return m_nValue; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

    // Pointers first and the kind in a byte: a character then fills one 64-byte cache line, not two.
    CRichTextDoc* m_pDoc = nullptr;
    CPtrArray* m_pCodes = nullptr;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nValue = 0;
    BYTE m_nType = 0;
    BYTE m_bUnit = 0;
    BYTE m_bSelected = 0;
};

// A document holds one per character: they come from a pool, not the heap one by one.
class CRichTextChar : public CRichTextElement, public CPoolAllocated<CRichTextChar>
{
public:
    CRichTextChar() { m_nType = ELEMENT_CHAR; }

    void Draw(HDC hdc, const RECT* prc, const RECT* prcClip) override;
    // A square of the font size above U+4E00, nothing for format characters, else the glyph's ABC widths
    // in the document's measuring context.
    BOOL Measure(int* pnWidth, int* pnHeight) override;
    // Measure for a caller that holds the document's lock: no lock taken per character laid out.
    void MeasureLocked();
    BOOL IsReturn() override { return m_nValue == 13; }
    CRichTextElement* Clone() override;
    void CopyTo(CRichTextElement* pTarget) override;

    void SetColor(COLORREF cr) { m_crColor = cr; }
    COLORREF GetColor() const { return m_crColor; }
    void SetFontSize(int nSize) { m_nFontSize = nSize; }
    int GetFontSize() const { return m_nFontSize; }
    void SetWeight(int nWeight) { m_nWeight = nWeight; }
    int GetWeight() const { return m_nWeight; }
    void SetUnderline(BOOL bUnderline) { m_bUnderline = bUnderline ? 1 : 0; }
    BOOL GetUnderline() const { return m_bUnderline; }
    void SetItalic(BOOL bItalic) { m_bItalic = bItalic ? 1 : 0; }
    BOOL GetItalic() const { return m_bItalic; }

    COLORREF m_crColor = 0;
    int m_nFontSize = 27;
    int m_nWeight = 400;
    BYTE m_bUnderline = 0;
    BYTE m_bItalic = 0;
};

// Whether pElement is drawn in another look than pPrevious (NULL for a row's first element), so a row
// holding both cannot be drawn as one run. Inline: the layout asks it at every element.
inline bool LooksDiffer(const CRichTextElement* pPrevious, const CRichTextElement* pElement)
{
    if (!pElement)
        return false;
    if (!pPrevious)
        return pElement->m_nType != ELEMENT_CHAR || pElement->m_bUnit;
    if (pPrevious->m_nType != ELEMENT_CHAR || pElement->m_nType != ELEMENT_CHAR)
        return true;
    if (pPrevious->m_nValue == 13 || pElement->m_nValue == 13)
        return false;
    if (pPrevious->m_bUnit || pElement->m_bUnit)
        return true;
    auto* a = static_cast<const CRichTextChar*>(pPrevious);
    auto* b = static_cast<const CRichTextChar*>(pElement);
    return a->m_crColor != b->m_crColor || a->m_nFontSize != b->m_nFontSize || a->m_nWeight != b->m_nWeight ||
           a->m_bUnderline != b->m_bUnderline || a->m_bItalic != b->m_bItalic;
}

// A character that takes no space and is never drawn.
inline bool IsHiddenElement(const CRichTextElement* pElement)
{
    return pElement && pElement->m_nType == ELEMENT_CHAR &&
           IsFormatChar(static_cast<WCHAR>(pElement->m_nValue));
}

// Storage for an array of up to CODE_SLOTS pointers inside its owner, from the heap beyond.
class CInlineArrayStorage : public CArrayAllocator
{
public:
    static constexpr UINT CODE_SLOTS = 4;
    void* Alloc(SIZE_T cbSize) override;
    void Free(void* p) override;

private:
    void* m_slots[CODE_SLOTS];
    bool m_bInUse = false;
};

// One per smiley code in a text, which may hold thousands: from a pool too, its codes (a few characters)
// held in the icon itself.
class CRichTextIcon : public CRichTextElement, public CPoolAllocated<CRichTextIcon>
{
public:
    CRichTextIcon();
    // Stops its animation and deletes its codes; its picture belongs to the smiley picture cache.
    ~CRichTextIcon() override;
    // Forgets the codes without deleting them; the array stays the icon's.
    void FreeCodes() override;

    void Draw(HDC hdc, const RECT* prc, const RECT* prcClip) override;
    BOOL Measure(int* pnWidth, int* pnHeight) override;
    CRichTextElement* Clone() override;
    void CopyTo(CRichTextElement* pTarget) override;

    void SetEntry(SmileyEntry* pEntry) { m_pEntry = pEntry; }
    SmileyEntry* GetEntry() const { return m_pEntry; }
    BOOL LoadImage();
    CWideString GetCodeText();
    void StartAnimation();

    CImage* m_pImage = nullptr;
    CRichTextElement* m_pAnimTimer = nullptr;
    SmileyEntry* m_pEntry = nullptr;

private:
    CInlineArrayStorage m_codeStorage;
    CPtrArray m_codes{&m_codeStorage}; // what m_pCodes points at
};

class CRichTextPicture : public CRichTextElement
{
public:
    CRichTextPicture() { m_nType = ELEMENT_PICTURE; }
    ~CRichTextPicture() override;

    void Draw(HDC hdc, const RECT* prc, const RECT* prcClip) override;
    BOOL Measure(int* pnWidth, int* pnHeight) override;
    CRichTextElement* Clone() override;
    void CopyTo(CRichTextElement* pTarget) override;

    virtual void SetPath(CWideString strPath) { m_strPath = strPath; }
    virtual CWideString GetPath() { return m_strPath; }
    virtual void SetWantedHeight(int nHeight) { m_nWantedHeight = nHeight; }
    // Stores the path and, when it is not empty, replaces the picture with the file's.
    virtual BOOL LoadImage(CWideString strPath);
    void StartAnimation();

    int m_nWantedHeight = 0;
    CImage* m_pImage = nullptr;
    CWideString m_strPath;
    CRichTextElement* m_pAnimTimer = nullptr;
};
