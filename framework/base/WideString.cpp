/*
 * Holds zero-terminated text either in a LocalAlloc buffer or, when empty, in a zero character
 * inside the object itself. Ownership is read from the pointer alone: anything other than the
 * address of that inline character is a heap buffer to be freed. Constructors therefore start from
 * the empty state before they assign or take over text. The length is never stored, so it is
 * counted again on each request, and the capacity includes the terminator.
 */
#include <cstring>

#include "WideString.h"

namespace {

// Largest buffer a string asks for; keeps the byte count of LocalAlloc far from overflow.
constexpr int kMaxChars = 0x3FFFFFFF;

int TextLength(const WCHAR* p)
{
    int n = 0;
    while (p[n] != 0)
        ++n;
    return n;
}

// Returns null for a size of zero or less, or beyond the limit. The zero fill matters: callers
// copy only the characters and rely on it for the terminator.
WCHAR* NewBuffer(int nChars)
{
    if (nChars <= 0 || nChars > kMaxChars)
        return nullptr;
    return static_cast<WCHAR*>(LocalAlloc(LMEM_ZEROINIT, static_cast<SIZE_T>(nChars) * sizeof(WCHAR)));
}

} // namespace

CWideString::CWideString() : m_pszText(&m_chEmpty), m_nCapacity(0), m_chEmpty(0) {}

CWideString::CWideString(int nChars) : CWideString()
{
    AllocBuffer(nChars);
}

CWideString::CWideString(const CWideString& other) : CWideString()
{
    Assign(other.m_pszText);
}

CWideString::CWideString(CWideString&& other) noexcept : CWideString()
{
    *this = static_cast<CWideString&&>(other);
}

CWideString::CWideString(const WCHAR* pszText) : CWideString()
{
    Assign(pszText);
}

CWideString::~CWideString()
{
    Empty();
}

CWideString& CWideString::operator=(CWideString&& other) noexcept
{
    if (this == &other)
        return *this;
    Empty();
    // An inline zero cannot be taken over, because it lives inside the other object and would
    // dangle once that object is gone.
    if (!other.OwnsBuffer())
        return *this;
    m_pszText = other.m_pszText;
    m_nCapacity = other.m_nCapacity;
    other.m_pszText = &other.m_chEmpty;
    other.m_nCapacity = 0;
    return *this;
}

void CWideString::Empty()
{
    if (OwnsBuffer())
        LocalFree(m_pszText);
    m_pszText = &m_chEmpty;
    m_nCapacity = 0;
    m_chEmpty = 0;
}

WCHAR* CWideString::AllocBuffer(int nChars)
{
    // The old text goes first, so a pointer into it is already invalid when this returns, even on
    // failure.
    Empty();
    WCHAR* p = NewBuffer(nChars);
    if (!p)
        return nullptr;
    m_pszText = p;
    m_nCapacity = static_cast<UINT>(nChars);
    return p;
}

BOOL CWideString::Reserve(int nChars)
{
    return AllocBuffer(nChars) != nullptr;
}

void CWideString::ZeroBuffer()
{
    if (OwnsBuffer())
        std::memset(m_pszText, 0, m_nCapacity * sizeof(WCHAR));
}

int CWideString::GetLength() const
{
    return TextLength(m_pszText);
}

BOOL CWideString::IsEmpty() const
{
    return !OwnsBuffer() || m_pszText[0] == 0;
}

bool CWideString::PointsIntoBuffer(const WCHAR* p) const
{
    if (!OwnsBuffer())
        return false;
    auto addr = reinterpret_cast<uintptr_t>(p);
    auto begin = reinterpret_cast<uintptr_t>(m_pszText);
    return addr >= begin && addr < begin + m_nCapacity * sizeof(WCHAR);
}

CWideString& CWideString::Assign(const WCHAR* pszText)
{
    // Assigning the string's own buffer to itself must stop here, before anything is moved or
    // freed.
    if (pszText == m_pszText)
        return *this;
    return Assign(pszText, pszText ? TextLength(pszText) : 0);
}

CWideString& CWideString::Assign(const WCHAR* pszText, int nLen)
{
    if (!pszText || nLen <= 0 || pszText[0] == 0) {
        Empty();
        return *this;
    }
    // Reuse needs at least one spare character beyond the terminator: capacity 10 takes 8
    // characters in place, while 9 get a new buffer. An empty string has capacity 0 and never
    // passes.
    if (static_cast<UINT>(nLen) + 1 < m_nCapacity) {
        // The source may be a tail of our own buffer: move first, then clear what is left.
        std::memmove(m_pszText, pszText, nLen * sizeof(WCHAR));
        std::memset(m_pszText + nLen, 0, (m_nCapacity - nLen) * sizeof(WCHAR));
        return *this;
    }
    WCHAR* p = NewBuffer(nLen + 1);
    if (!p) {
        Empty();
        return *this;
    }
    // Copied before Empty frees the old buffer, because the source may lie inside it.
    std::memcpy(p, pszText, nLen * sizeof(WCHAR));
    Empty();
    m_pszText = p;
    m_nCapacity = static_cast<UINT>(nLen + 1);
    return *this;
}

CWideString& CWideString::AssignString(const CWideString& other)
{
    return Assign(other.m_pszText);
}

// Orders by plain character value, with no case folding or language rules; null compares as empty
// text.
int CWideString::Compare(const WCHAR* pszText) const
{
    const WCHAR* a = m_pszText;
    const WCHAR* b = pszText ? pszText : u"";
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    if (*a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}

CWideString CWideString::Concat(const CWideString& other) const
{
    CWideString result;
    int nOwn = GetLength();
    int nOther = other.GetLength();
    // The second test keeps the total, terminator included, within the buffer limit.
    if (nOwn + nOther == 0 || nOther > kMaxChars - nOwn - 1)
        return result;
    WCHAR* p = result.AllocBuffer(nOwn + nOther + 1);
    if (!p)
        return result;
    std::memcpy(p, m_pszText, nOwn * sizeof(WCHAR));
    std::memcpy(p + nOwn, other.m_pszText, nOther * sizeof(WCHAR));
    return result;
}

CWideString& CWideString::Append(const WCHAR* pszText)
{
    if (!pszText || pszText[0] == 0)
        return *this;
    // The argument may point into our own text; the concatenation copies it before the old buffer goes.
    CWideString tail(pszText);
    *this = Concat(tail);
    return *this;
}

CWideString CWideString::Mid(int nIndex, int nCount) const
{
    CWideString result;
    int nLen = GetLength();
    if (nLen == 0 || nIndex < 0 || nIndex >= nLen || nCount <= 0)
        return result;
    // Clamps the count to what is left: on "abcde", index 3 and count 10 give "de". Subtracting
    // avoids overflow when a caller passes a huge count to mean the rest.
    int n = nCount < nLen - nIndex ? nCount : nLen - nIndex;
    WCHAR* p = result.AllocBuffer(n + 1);
    if (p)
        std::memcpy(p, m_pszText + nIndex, n * sizeof(WCHAR));
    return result;
}
