// Scopes that change a DC and put back what they changed when they end, so a control restores the DC it
// was handed on every way out: a selected object, the text colour, the background mode, or all of the
// DC's state at once.
#pragma once

#include <windows.h>

// Selects an object (font, bitmap, pen, brush) for the scope and the previous one back after it.
class CSelectScope
{
public:
    CSelectScope(HDC hdc, HGDIOBJ hObject) : m_hdc(hdc), m_hOld(SelectObject(hdc, hObject)) {}
    ~CSelectScope() { SelectObject(m_hdc, m_hOld); }
    CSelectScope(const CSelectScope&) = delete;
    CSelectScope& operator=(const CSelectScope&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_hOld;
};

class CTextColorScope
{
public:
    CTextColorScope(HDC hdc, COLORREF cr) : m_hdc(hdc), m_crOld(::SetTextColor(hdc, cr)) {}
    ~CTextColorScope() { ::SetTextColor(m_hdc, m_crOld); }
    CTextColorScope(const CTextColorScope&) = delete;
    CTextColorScope& operator=(const CTextColorScope&) = delete;

private:
    HDC m_hdc;
    COLORREF m_crOld;
};

// Text over what is already drawn: the background mode TRANSPARENT for the scope.
class CTransparentTextScope
{
public:
    explicit CTransparentTextScope(HDC hdc) : m_hdc(hdc), m_nOldMode(SetBkMode(hdc, TRANSPARENT)) {}
    ~CTransparentTextScope() { SetBkMode(m_hdc, m_nOldMode); }
    CTransparentTextScope(const CTransparentTextScope&) = delete;
    CTransparentTextScope& operator=(const CTransparentTextScope&) = delete;

private:
    HDC m_hdc;
    int m_nOldMode;
};

// The DC's whole state (objects, colours, modes, clip, origin), saved for the scope and restored after it.
class CSavedDcScope
{
public:
    explicit CSavedDcScope(HDC hdc) : m_hdc(hdc), m_nSaved(SaveDC(hdc)) {}
    ~CSavedDcScope() { RestoreDC(m_hdc, m_nSaved); }
    CSavedDcScope(const CSavedDcScope&) = delete;
    CSavedDcScope& operator=(const CSavedDcScope&) = delete;

private:
    HDC m_hdc;
    int m_nSaved;
};
