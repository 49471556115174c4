/*
 * Keeps the boxes in one block that is replaced by a larger one when full, so a reference to an
 * element does not outlive an Add that grows the array.
 */
#include "edit/RectArray.h"

#include <cstring>

CRectArray::~CRectArray()
{
    Clear();
}

void CRectArray::Add(const RECT& rc)
{
    if (m_nCount == m_nCapacity) {
        // The plus one gets the capacity off zero: 1, 3, 7, 15.
        UINT nCapacity = 2 * m_nCount + 1;
        auto* pData = static_cast<RECT*>(m_alloc.Alloc(sizeof(RECT) * nCapacity));
        if (m_pData != nullptr) {
            std::memcpy(pData, m_pData, sizeof(RECT) * m_nCount);
            m_alloc.Free(m_pData);
        }
        m_pData = pData;
        m_nCapacity = nCapacity;
    }
    m_pData[m_nCount++] = rc;
}

void CRectArray::Clear()
{
    if (m_pData != nullptr)
        m_alloc.Free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nCount = 0;
}
