/*
 * Keeps one heap block of WCHARs whose last counted unit is zero. The constructors start from a
 * one-unit block, so m_nCount is at least 1 and GetLength is the count less one. A change of block
 * goes through Allocate and then Replace, which frees the old block, takes the new one and writes
 * the end; the append overloads meet in AppendUnits, which calls Grow when the capacity is short.
 */
#include "edit/WideCharArray.h"

#include <cstring>

CWideCharArray::CWideCharArray() : m_pData(nullptr), m_nCapacity(0), m_nCount(0)
{
    Replace(Allocate(1), 1, 1);
}

CWideCharArray::CWideCharArray(const WCHAR* pszText) : CWideCharArray()
{
    Assign(pszText);
}

CWideCharArray::CWideCharArray(const CWideCharArray& other) : CWideCharArray()
{
    *this = other;
}

CWideCharArray::~CWideCharArray()
{
    m_alloc.Free(m_pData);
}

CWideCharArray& CWideCharArray::operator=(const CWideCharArray& other)
{
    if (&other == this)
        return *this;
    // The copy is complete before Replace frees the old block.
    WCHAR* pData = Allocate(other.m_nCount);
    std::memcpy(pData, other.m_pData, sizeof(WCHAR) * other.m_nCount);
    Replace(pData, other.m_nCount, other.m_nCount);
    return *this;
}

WCHAR* CWideCharArray::Allocate(int nElements)
{
    return static_cast<WCHAR*>(m_alloc.Alloc(sizeof(WCHAR) * static_cast<SIZE_T>(nElements)));
}

void CWideCharArray::Replace(WCHAR* pData, int nCapacity, int nCount)
{
    if (m_pData != nullptr)
        m_alloc.Free(m_pData);
    m_pData = pData;
    m_nCapacity = nCapacity;
    m_nCount = nCount;
    m_pData[m_nCount - 1] = 0;
}

void CWideCharArray::Assign(const WCHAR* pszText)
{
    if (pszText == nullptr) {
        if (m_nCapacity < 1)
            Replace(Allocate(1), 1, 1);
        // NULL keeps the block and its capacity, while Clear swaps in a fresh one-unit block.
        m_nCount = 1;
        m_pData[0] = 0;
        return;
    }
    if (pszText == m_pData)
        return;
    int nLength = static_cast<int>(wcslen(pszText));
    WCHAR* pData = Allocate(nLength + 1);
    std::memcpy(pData, pszText, sizeof(WCHAR) * nLength);
    Replace(pData, nLength + 1, nLength + 1);
}

BOOL CWideCharArray::Equals(const WCHAR* pszText) const
{
    if (pszText == nullptr)
        return FALSE;
    // The count includes the end, so an array "ab" differs from "abc" at i = 2, where zero meets
    // 'c'.
    for (int i = 0; i < m_nCount; ++i)
        if (pszText[i] != m_pData[i])
            return FALSE;
    return TRUE;
}

void CWideCharArray::Clear()
{
    Replace(Allocate(1), 1, 1);
}

void CWideCharArray::AppendUnits(const WCHAR* pUnits, int nUnits)
{
    if (nUnits <= 0)
        return;
    int nNeeded = m_nCount + nUnits;
    if (m_nCapacity < nNeeded)
        Grow(nNeeded);
    // Copying starts on the old end: "ab" has count 3, so two more units land at 2 and 3 and the
    // new zero at 4.
    std::memcpy(m_pData + m_nCount - 1, pUnits, sizeof(WCHAR) * nUnits);
    m_nCount = nNeeded;
    m_pData[m_nCount - 1] = 0;
}

void CWideCharArray::Append(WCHAR ch)
{
    AppendUnits(&ch, 1);
}

void CWideCharArray::Append(const WCHAR* pszText)
{
    if (pszText != nullptr)
        AppendUnits(pszText, static_cast<int>(wcslen(pszText)));
}

void CWideCharArray::Append(const CWideCharArray& other)
{
    if (&other == this) {
        // Growing would free the very units being read, so a self-append reads from a copy.
        CWideCharArray copy(other);
        AppendUnits(copy.m_pData, copy.GetLength());
        return;
    }
    AppendUnits(other.m_pData, other.GetLength());
}

CWideCharArray CWideCharArray::Concat(const CWideCharArray& a, const CWideCharArray& b)
{
    CWideCharArray result(a);
    result.Append(b);
    return result;
}

CWideCharArray CWideCharArray::Mid(int nIndex, int nCount) const
{
    CWideCharArray result;
    if (nCount <= 0 || nIndex < 0 || nIndex >= GetLength())
        return result;
    // With length 5, nIndex 3 and nCount 10, two units are taken.
    int nTake = nCount < GetLength() - nIndex ? nCount : GetLength() - nIndex;
    result.AppendUnits(m_pData + nIndex, nTake);
    return result;
}

void CWideCharArray::Grow(int nElements)
{
    if (nElements < 1)
        nElements = 1;
    WCHAR* pData = Allocate(nElements);
    // A smaller size cuts the text: Replace then puts the zero over the last unit kept.
    int nKeep = m_nCount < nElements ? m_nCount : nElements;
    std::memcpy(pData, m_pData, sizeof(WCHAR) * nKeep);
    Replace(pData, nElements, nKeep);
}
