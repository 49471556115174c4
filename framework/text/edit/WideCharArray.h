// CWideCharArray: a growable array of UTF-16 units that always ends with a zero unit; the edit box's
// hint, label, composition and display texts. Growth is exact: an edit box holds short texts.
#pragma once

#include <windows.h>

#include "PtrArray.h"

class CWideCharArray
{
public:
    CWideCharArray();
    explicit CWideCharArray(const WCHAR* pszText);
    CWideCharArray(const CWideCharArray& other);
    ~CWideCharArray();
    CWideCharArray& operator=(const CWideCharArray& other);

    // NULL empties the array.
    void Assign(const WCHAR* pszText);
    // The text is not NULL and equal unit by unit, its end included.
    BOOL Equals(const WCHAR* pszText) const;
    void Clear();
    void Append(WCHAR ch);
    void Append(const WCHAR* pszText);
    void Append(const CWideCharArray& other);
    static CWideCharArray Concat(const CWideCharArray& a, const CWideCharArray& b);
    // At most nCount units from nIndex; empty when nCount <= 0 or nIndex is not below the length.
    CWideCharArray Mid(int nIndex, int nCount) const;
    // New storage of exactly nElements (at least 1); a shorter array keeps its end.
    void Grow(int nElements);

    const WCHAR* GetData() const { return m_pData; }
    int GetLength() const { return m_nCount - 1; }
    int GetCount() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }
    BOOL IsEmpty() const { return m_nCount <= 1; }
    WCHAR operator[](int i) const { return m_pData[i]; }

private:
    WCHAR* Allocate(int nElements);
    void Replace(WCHAR* pData, int nCapacity, int nCount);
    void AppendUnits(const WCHAR* pUnits, int nUnits);

    WCHAR* m_pData;
    int m_nCapacity;
    int m_nCount;
    CArrayAllocator m_alloc;
};
