/*
 * Keeps pointers in one contiguous block that is replaced as a whole when it must grow. The inline
 * adders in the header handle the case that fits and come here only when the block is full.
 * Storage passes through the allocator chosen at construction, so allocation and release must
 * match. Pointers into the block become stale after any growth.
 */
#include <cstring>
#include <new>

#include "PtrArray.h"

namespace {
constexpr UINT kMaxElements = 0x0FFFFFFF;
}

void* CArrayAllocator::Alloc(SIZE_T cbSize)
{
    return ::operator new(cbSize, std::nothrow);
}

void CArrayAllocator::Free(void* p)
{
    ::operator delete(p);
}

CPtrArray::CPtrArray(CArrayAllocator* pAllocator)
    : m_ppData(nullptr), m_nCapacity(0), m_nCount(0), m_bOwnsStorage(1), m_bUntouched(1),
      m_pAllocator(pAllocator ? pAllocator : &m_defaultAllocator)
{
}

CPtrArray::~CPtrArray()
{
    if (m_bOwnsStorage && m_ppData)
        m_pAllocator->Free(m_ppData);
}

// Sets the capacity exactly, so it can also shrink: a value below the count drops the tail, and 0
// releases the block. The old block is freed only after the new one exists, which leaves the array
// intact on failure.
BOOL CPtrArray::Grow(UINT nNewCapacity)
{
    if (nNewCapacity > kMaxElements)
        return FALSE;
    void** ppNew = nullptr;
    if (nNewCapacity > 0) {
        ppNew = static_cast<void**>(m_pAllocator->Alloc(nNewCapacity * sizeof(void*)));
        if (!ppNew)
            return FALSE;
    }
    UINT nKeep = m_nCount < nNewCapacity ? m_nCount : nNewCapacity;
    if (nKeep)
        std::memcpy(ppNew, m_ppData, nKeep * sizeof(void*));
    if (m_ppData)
        m_pAllocator->Free(m_ppData);
    m_ppData = ppNew;
    m_nCapacity = nNewCapacity;
    m_nCount = nKeep;
    return TRUE;
}

BOOL CPtrArray::AddGrowing(void* const& item)
{
    // Copy first: item may refer to an element of this array, which growing moves.
    void* p = item;
    // From empty, the capacity runs 1, 3, 7, 15.
    if (m_nCount + 1 > m_nCapacity && !Grow(2 * m_nCount + 1))
        return FALSE;
    m_ppData[m_nCount++] = p;
    m_bUntouched = 0;
    return TRUE;
}

BOOL CPtrArray::AddRangeGrowing(void* const* pItems, UINT n)
{
    // Subtracting keeps the test from wrapping, as m_nCount + n could.
    if (n > kMaxElements - m_nCount)
        return FALSE;
    if (m_nCount + n > m_nCapacity) {
        UINT nWanted = m_nCapacity > kMaxElements / 2 ? kMaxElements : 2 * m_nCapacity;
        // With capacity 4, count 3 and 10 new items, doubling gives 8, so the exact 13 is used.
        if (nWanted < m_nCount + n)
            nWanted = m_nCount + n;
        if (!Grow(nWanted))
            return FALSE;
    }
    std::memcpy(m_ppData + m_nCount, pItems, n * sizeof(void*));
    m_nCount += n;
    m_bUntouched = 0;
    return TRUE;
}

BOOL CPtrArray::InsertAt(void* const& item, UINT nIndex)
{
    if (nIndex > m_nCount)
        return FALSE;
    // Taken before growing or shifting, since item may be a slot of this array.
    void* p = item;
    if (m_nCount + 1 > m_nCapacity && !Grow(m_nCount + 1))
        return FALSE;
    std::memmove(m_ppData + nIndex + 1, m_ppData + nIndex, (m_nCount - nIndex) * sizeof(void*));
    m_ppData[nIndex] = p;
    ++m_nCount;
    m_bUntouched = 0;
    return TRUE;
}

BOOL CPtrArray::RemoveRange(UINT nIndex, UINT nCount)
{
    if (nIndex > m_nCount || nCount > m_nCount - nIndex)
        return FALSE;
    // Nothing to move when the range is the tail, as when a layout takes back what it placed last.
    if (const UINT nAfter = m_nCount - nIndex - nCount)
        std::memmove(m_ppData + nIndex, m_ppData + nIndex + nCount, nAfter * sizeof(void*));
    // The capacity stays, so later adds reuse the room.
    m_nCount -= nCount;
    return TRUE;
}
