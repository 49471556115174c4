// LocalAlloc and friends: malloc blocks with a small header that records the size.
#include <cstdlib>
#include <cstring>

#include "winbase.h"

namespace {

// Implements the Local memory calls on malloc. Callers get the address just past a header, and the
// other calls step back to that header to check the marker and read the size.
constexpr uint64_t kMagic = 0x4C4D454D4A584B56ull; // marks a live block

// The alignment makes the header 16 bytes, so the caller's data stays 16-byte aligned on a malloc
// block that is.
struct alignas(16) CBlockHeader
{
    uint64_t m_nMagic;
    uint64_t m_nSize;
};

CBlockHeader* HeaderOf(HLOCAL h)
{
    if (!h)
        return nullptr;
    // Reads the 16 bytes below h, so h must be a block's start address.
    auto* header = static_cast<CBlockHeader*>(h) - 1;
    return header->m_nMagic == kMagic ? header : nullptr;
}

} // namespace

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    // The 1 TiB limit also keeps the header size added below from overflowing.
    if (uBytes > ((SIZE_T)1 << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* header = static_cast<CBlockHeader*>(std::malloc(sizeof(CBlockHeader) + uBytes));
    if (!header) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    header->m_nMagic = kMagic;
    header->m_nSize = uBytes;
    if (uFlags & LMEM_ZEROINIT)
        std::memset(header + 1, 0, uBytes);
    return header + 1;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    // Null counts as success; failure is reported by handing the same handle back.
    if (!hMem)
        return nullptr;
    CBlockHeader* header = HeaderOf(hMem);
    if (!header) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    header->m_nMagic = 0;
    std::free(header);
    return nullptr;
}

HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags)
{
    CBlockHeader* header = HeaderOf(hMem);
    if (!header) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Blocks carry no attributes to change, so the handle and size stay as they are.
    if (uFlags & LMEM_MODIFY)
        return hMem;
    if (uBytes > ((SIZE_T)1 << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Read now, because realloc may release the old header.
    SIZE_T oldSize = header->m_nSize;
    // Fixed blocks may move only when the caller allows it, as on the platform.
    if (uBytes > oldSize && !(uFlags & LMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* moved = static_cast<CBlockHeader*>(std::realloc(header, sizeof(CBlockHeader) + uBytes));
    // After a failed realloc the old block is intact and still the caller's.
    if (!moved) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    moved->m_nSize = uBytes;
    // Only the added part is cleared: growing from 16 to 64 bytes zeroes 48 bytes from offset 16.
    if ((uFlags & LMEM_ZEROINIT) && uBytes > oldSize)
        std::memset(reinterpret_cast<char*>(moved + 1) + oldSize, 0, uBytes - oldSize);
    return moved + 1;
}

SIZE_T WINAPI LocalSize(HLOCAL hMem)
{
    CBlockHeader* header = HeaderOf(hMem);
    if (!header) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return header->m_nSize;
}

LPVOID WINAPI LocalLock(HLOCAL hMem)
{
    // The handle is already the data address, so locking only validates it.
    return HeaderOf(hMem) ? hMem : nullptr;
}

BOOL WINAPI LocalUnlock(HLOCAL hMem)
{
    // No lock count is kept, so no lock ever remains.
    return FALSE;
}
