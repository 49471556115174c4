// CPtrArray: a growable array of plain pointers (child controls, text lines, elements).
// The array never deletes what its elements point to; its storage comes from a pluggable allocator.
#pragma once

#include <windows.h>

class CArrayAllocator
{
public:
    virtual ~CArrayAllocator() = default;
    virtual void* Alloc(SIZE_T cbSize);
    virtual void Free(void* p);
};

class CPtrArray
{
public:
    // pAllocator NULL: the embedded allocator (operator new and delete). A given one must outlive the array.
    explicit CPtrArray(CArrayAllocator* pAllocator = nullptr);
    ~CPtrArray();
    CPtrArray(const CPtrArray&) = delete;
    CPtrArray& operator=(const CPtrArray&) = delete;

    // Each returns FALSE and leaves the array as it was when the index is out of range or memory runs out.
    BOOL Add(void* const& item)
    {
        if (m_nCount == m_nCapacity)
            return AddGrowing(item);
        m_ppData[m_nCount++] = item;
        m_bUntouched = 0;
        return TRUE;
    }
    // Appends n items at once, growing by doubling; pItems must not point into this array. Inline and
    // copied item by item when they fit: the runs a layout adds are a few items long.
    BOOL AddRange(void* const* pItems, UINT n)
    {
        if (n == 0)
            return TRUE;
        if (n > m_nCapacity - m_nCount)
            return AddRangeGrowing(pItems, n);
        void** ppTo = m_ppData + m_nCount;
        for (UINT i = 0; i < n; ++i)
            ppTo[i] = pItems[i];
        m_nCount += n;
        m_bUntouched = 0;
        return TRUE;
    }
    BOOL InsertAt(void* const& item, UINT nIndex);
    BOOL Grow(UINT nNewCapacity);
    BOOL RemoveRange(UINT nIndex, UINT nCount);

    UINT GetCount() const { return m_nCount; }
    UINT GetCapacity() const { return m_nCapacity; }
    void* GetAt(UINT i) const { return m_ppData[i]; }
    void*& operator[](UINT i) { return m_ppData[i]; }
    void* operator[](UINT i) const { return m_ppData[i]; }
    void** GetData() const { return m_ppData; }

private:
    BOOL AddGrowing(void* const& item);
    BOOL AddRangeGrowing(void* const* pItems, UINT n);

    void** m_ppData;
    UINT m_nCapacity;
    UINT m_nCount;
    BYTE m_bOwnsStorage;
    BYTE m_bUntouched;
    CArrayAllocator m_defaultAllocator;
    CArrayAllocator* m_pAllocator;
};
