// CRectArray: the edit box's character boxes, one RECT per display character, grown to twice the count plus
// one when full.
#pragma once

#include <windows.h>

#include "PtrArray.h"

class CRectArray
{
public:
    CRectArray() = default;
    ~CRectArray();
    CRectArray(const CRectArray&) = delete;
    CRectArray& operator=(const CRectArray&) = delete;

    void Add(const RECT& rc);
    void Clear();

    int GetCount() const { return static_cast<int>(m_nCount); }
    const RECT& operator[](int i) const { return m_pData[i]; }
    // The right edge of the last box; 0 without boxes.
    int GetRight() const { return m_nCount == 0 ? 0 : m_pData[m_nCount - 1].right; }

private:
    RECT* m_pData = nullptr;
    UINT m_nCapacity = 0;
    UINT m_nCount = 0;
    CArrayAllocator m_alloc;
};
