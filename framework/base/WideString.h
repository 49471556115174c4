// CWideString: the framework's wide-character string, the text of every control, row and caption.
// An empty string points at its inline zero and owns no heap; an owned buffer comes from LocalAlloc.
#pragma once

#include <windows.h>

class CWideString
{
public:
    CWideString();
    // A zeroed buffer of nChars characters (empty text).
    explicit CWideString(int nChars);
    CWideString(const CWideString& other);
    CWideString(CWideString&& other) noexcept;
    CWideString(const WCHAR* pszText);
    virtual ~CWideString();

    CWideString& operator=(const CWideString& other) { return AssignString(other); }
    CWideString& operator=(CWideString&& other) noexcept;
    CWideString& operator=(const WCHAR* pszText) { return Assign(pszText); }
    CWideString operator+(const CWideString& other) const { return Concat(other); }
    CWideString& operator+=(const WCHAR* pszText) { return Append(pszText); }

    void Empty();
    // Both discard the old text; the new buffer is zero-filled. On failure the string is empty.
    WCHAR* AllocBuffer(int nChars);
    BOOL Reserve(int nChars);
    void ZeroBuffer();

    int GetLength() const;
    BOOL IsEmpty() const;

    CWideString& Assign(const WCHAR* pszText);
    // The first nLength characters of pszText, for a caller that knows the length (no walk to its end).
    CWideString& Assign(const WCHAR* pszText, int nLength);
    CWideString& AssignString(const CWideString& other);
    int Compare(const WCHAR* pszText) const;
    BOOL EqualsText(const WCHAR* pszText) const { return Compare(pszText) == 0; }
    BOOL Equals(const CWideString& other) const { return Compare(other.m_pszText) == 0; }
    CWideString Concat(const CWideString& other) const;
    CWideString& Append(const WCHAR* pszText);
    CWideString Mid(int nIndex, int nCount) const;

    WCHAR* GetBuffer() const { return m_pszText; }
    UINT GetCapacity() const { return m_nCapacity; }

private:
    bool OwnsBuffer() const { return m_pszText != &m_chEmpty; }
    bool PointsIntoBuffer(const WCHAR* p) const;

    WCHAR* m_pszText;
    UINT m_nCapacity;
    WCHAR m_chEmpty;
};
