// CWideString, CPtrArray, the number texts and CMemDC.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "draw/MemDC.h"
#include "NumberText.h"
#include "PtrArray.h"
#include "WideString.h"

namespace {

// Checks the small value types by calling them directly and comparing the results, often from
// tables of inputs and expected outputs. The string tests look at buffer addresses and capacities
// as well as text, because reuse of the buffer and assignment from the string's own text are part
// of what is promised. The array tests count allocations through their own allocator to pin down
// how capacity grows and that the memory comes back. CMemDC is tested for what remains after
// Release.
std::u16string Text(const CWideString& s)
{
    return std::u16string(s.GetBuffer());
}

TEST(WideString, DefaultStringIsEmptyWithValidTextAndNoHeap)
{
    CWideString s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(s.IsEmpty());
    ASSERT_NE(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetBuffer()[0], 0);
    // Capacity 0 means that no buffer has been allocated, and Empty must not change that.
    EXPECT_EQ(s.GetCapacity(), 0u);
    s.Empty();
    EXPECT_EQ(s.GetCapacity(), 0u);
    CWideString copy(s);
    // A copied pointer would refer into the other string and dangle once that one is gone.
    EXPECT_NE(copy.GetBuffer(), s.GetBuffer()) << "a copy points at its own inline character";
    EXPECT_TRUE(CWideString(static_cast<const WCHAR*>(nullptr)).IsEmpty());
}

TEST(WideString, AssignReusesTheBufferOnlyWhenTheTextLeavesRoom)
{
    const WCHAR* text = u"abcd"; // L = 4
    // Four characters and a terminator need 5, yet a capacity of exactly 5 is replaced; reuse
    // begins at L + 2 = 6.
    struct Case
    {
        int nCapacity;
        bool bReused;
    } cases[] = {{5, false}, {6, true}, {40, true}};
    for (const Case& c : cases) {
        CWideString s;
        ASSERT_TRUE(s.Reserve(c.nCapacity));
        WCHAR* pOld = s.GetBuffer();
        s.Assign(text);
        EXPECT_EQ(Text(s), u"abcd");
        EXPECT_EQ(s.GetBuffer() == pOld, c.bReused) << "capacity " << c.nCapacity;
        if (c.bReused)
            EXPECT_EQ(s.GetBuffer()[c.nCapacity - 1], 0);
    }
}

TEST(WideString, AssignAndAppendSurviveTheirOwnText)
{
    CWideString s(u"abcdef");
    // The source lies inside the buffer being replaced, so it has to be read before that buffer is
    // overwritten or freed.
    s.Assign(s.GetBuffer() + 2);
    EXPECT_EQ(Text(s), u"cdef");
    const CWideString& same = s;
    s = same;
    EXPECT_EQ(Text(s), u"cdef");
    s.Assign(s.GetBuffer());
    EXPECT_EQ(Text(s), u"cdef");
    // Appends "def", read from the string's own "cdef", even if growing moves the buffer.
    s += s.GetBuffer() + 1;
    EXPECT_EQ(Text(s), u"cdefdef");
    s.AssignString(s);
    EXPECT_EQ(Text(s), u"cdefdef");
}

// With the length given: exactly that many characters, terminated, from a longer text or its own.
TEST(WideString, AssignOfAGivenLength)
{
    // A negative length and a null text both give an empty string and do not keep the old text.
    struct Case
    {
        const WCHAR* pszText;
        int nLength;
        std::u16string expected;
    } cases[] = {
        {u"abcdef", 3, u"abc"}, {u"abcdef", 6, u"abcdef"}, {u"abc", 0, u""},
        {u"abc", -1, u""},      {nullptr, 2, u""},
    };
    for (const Case& c : cases) {
        CWideString s(u"old text");
        s.Assign(c.pszText, c.nLength);
        EXPECT_EQ(Text(s), c.expected) << c.nLength;
        EXPECT_EQ(s.GetLength(), static_cast<int>(c.expected.size()));
    }
    CWideString s(u"abcdef");
    // Source and target overlap: "bc" moves one place to the front of the same buffer.
    s.Assign(s.GetBuffer() + 1, 2);
    EXPECT_EQ(Text(s), u"bc");
}

TEST(WideString, MidConcatCompareTable)
{
    CWideString abcd(u"abcd");
    // A count that is too long is cut at the end, so {2, 10} gives "cd". An index equal to the
    // length gives an empty text, and so does a negative index, which is not moved up to 0.
    struct MidCase
    {
        int nIndex, nCount;
        const char16_t* expected;
    } mids[] = {{2, 10, u"cd"}, {4, 1, u""},  {-1, 2, u""}, {0, 0, u""},
                {1, 2, u"bc"},  {0, -3, u""}, {3, 1, u"d"}};
    for (const MidCase& c : mids)
        EXPECT_EQ(Text(abcd.Mid(c.nIndex, c.nCount)), c.expected) << c.nIndex << "," << c.nCount;
    EXPECT_EQ(Text(CWideString().Mid(0, 1)), u"");

    CWideString empty;
    EXPECT_EQ(Text(abcd + empty), u"abcd");
    EXPECT_EQ(Text(empty + abcd), u"abcd");
    EXPECT_TRUE((empty + empty).IsEmpty());
    CWideString grown(abcd);
    // Appending null leaves the text as it was.
    grown += nullptr;
    grown += u"ef";
    EXPECT_EQ(Text(grown), u"abcdef");

    // Null compares like an empty text, so it equals an empty string and sorts before "abcd".
    EXPECT_EQ(empty.Compare(nullptr), 0);
    EXPECT_EQ(empty.Compare(u""), 0);
    EXPECT_GT(abcd.Compare(nullptr), 0);
    EXPECT_LT(abcd.Compare(u"abce"), 0);
    EXPECT_TRUE(abcd.EqualsText(u"abcd"));
    EXPECT_FALSE(abcd.Equals(grown));
    EXPECT_TRUE(CWideString(u"x").Equals(CWideString(u"x")));
}

TEST(WideString, ReservedBufferIsZeroedAndEmpty)
{
    CWideString s(8);
    EXPECT_EQ(s.GetCapacity(), 8u);
    EXPECT_TRUE(s.IsEmpty());
    // Written straight through the pointer: IsEmpty has to look at the text itself, as no method
    // could have recorded a length.
    s.GetBuffer()[0] = u'z';
    EXPECT_FALSE(s.IsEmpty());
    s.ZeroBuffer();
    EXPECT_TRUE(s.IsEmpty());
    // A negative size yields no buffer and also gives up the 8 characters held before, as the
    // capacity of 0 shows.
    EXPECT_EQ(s.AllocBuffer(-1), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0u);
}

// Passes requests on to the base allocator and counts them, so a test can see how often an array
// allocates and whether each block is returned.
class CCountingAllocator : public CArrayAllocator
{
public:
    void* Alloc(SIZE_T cb) override
    {
        ++m_nAllocs;
        return CArrayAllocator::Alloc(cb);
    }
    void Free(void* p) override
    {
        ++m_nFrees;
        CArrayAllocator::Free(p);
    }
    int m_nAllocs = 0;
    int m_nFrees = 0;
};

TEST(PtrArray, GrowsToOneThreeSevenAndInsertsAndRemoves)
{
    CCountingAllocator allocator;
    {
        CPtrArray a(&allocator);
        int items[8];
        // Add grows a full array from n to 2n + 1: 0 to 1, 1 to 3, 3 to 7.
        UINT expectedCapacity[] = {1, 3, 3, 7, 7, 7, 7};
        for (int i = 0; i < 7; ++i) {
            ASSERT_TRUE(a.Add(&items[i]));
            EXPECT_EQ(a.GetCapacity(), expectedCapacity[i]) << "after " << i + 1 << " adds";
        }
        ASSERT_TRUE(a.InsertAt(&items[7], a.GetCount()));
        EXPECT_EQ(a.GetAt(7), &items[7]) << "inserting at the count appends";
        EXPECT_EQ(a.GetCapacity(), 8u) << "an insert grows by one";
        ASSERT_TRUE(a.InsertAt(&items[7], 0));
        EXPECT_EQ(a.GetAt(0), &items[7]);
        EXPECT_EQ(a.GetAt(1), &items[0]);
        EXPECT_FALSE(a.InsertAt(&items[0], a.GetCount() + 1));
        // The array now holds items 7, 0, 1, 2, 3, 4, 5, 6, 7. Removing three from index 1 leaves
        // 7, 3, 4, 5, 6, 7, which is six entries with item 3 at index 1.
        ASSERT_TRUE(a.RemoveRange(1, 3));
        EXPECT_EQ(a.GetCount(), 6u);
        EXPECT_EQ(a.GetAt(1), &items[3]);
        // 5 + 2 goes past the count of 6, so the call is refused and not shortened.
        EXPECT_FALSE(a.RemoveRange(5, 2));
        // Despite its name, the call also lowers the count: 7 and 3 remain.
        ASSERT_TRUE(a.Grow(2));
        EXPECT_EQ(a.GetCount(), 2u);
        EXPECT_EQ(a.GetAt(1), &items[3]);
        a.Add(a[0]); // an element of the array itself, while the array grows
        EXPECT_EQ(a.GetAt(2), &items[7]);
    }
    EXPECT_GT(allocator.m_nAllocs, 0);
    EXPECT_EQ(allocator.m_nAllocs, allocator.m_nFrees);
}

// A run appended at once: in order after what is there, the room doubled or made to fit, whichever is more.
TEST(PtrArray, AddRangeAppendsARunAndGrowsOnce)
{
    CCountingAllocator allocator;
    {
        CPtrArray a(&allocator);
        int items[12];
        void* run[12];
        for (int i = 0; i < 12; ++i)
            run[i] = &items[i];
        ASSERT_TRUE(a.AddRange(run, 0));
        EXPECT_EQ(a.GetCount(), 0u);
        EXPECT_EQ(allocator.m_nAllocs, 0) << "an empty run allocates nothing";
        ASSERT_TRUE(a.AddRange(run, 3));
        EXPECT_EQ(a.GetCapacity(), 3u);
        // Four entries need room for 4, but twice the old capacity of 3 is more, so it becomes 6.
        ASSERT_TRUE(a.AddRange(run + 3, 1));
        EXPECT_EQ(a.GetCapacity(), 6u) << "doubled";
        ASSERT_TRUE(a.AddRange(run + 4, 8));
        EXPECT_EQ(a.GetCapacity(), 12u) << "made to fit a run longer than the doubling";
        // One allocation for each run that was not empty, not one per element.
        EXPECT_EQ(allocator.m_nAllocs, 3);
        ASSERT_EQ(a.GetCount(), 12u);
        for (UINT i = 0; i < 12; ++i)
            EXPECT_EQ(a.GetAt(i), &items[i]) << i;
    }
    EXPECT_EQ(allocator.m_nAllocs, allocator.m_nFrees);
}

TEST(NumberText, IntToStringAndStringToIntTable)
{
    struct Case
    {
        // INT_MIN has no positive counterpart in an int, so a conversion that simply negates its
        // argument would fail on the last row.
        int n;
        const char16_t* text;
    } ints[] = {{0, u"0"},
                {7, u"7"},
                {-7, u"-7"},
                {1200, u"1200"},
                {INT_MAX, u"2147483647"},
                {INT_MIN, u"-2147483648"}};
    for (const Case& c : ints) {
        EXPECT_EQ(Text(IntToString(c.n)), c.text);
        EXPECT_EQ(StringToInt(c.text), c.n);
    }
    // Leading white space and one sign are accepted, and parsing stops at the first character that
    // is no digit. A blank after the sign leaves no digits, so "- 3" gives 0. Numbers out of range
    // stop at INT_MAX or INT_MIN instead of wrapping.
    struct Parse
    {
        const char16_t* text;
        int n;
    } parses[] = {{u" 42abc", 42},
                  {u"\t\n 9", 9},
                  {u"+5", 5},
                  {u"-0", 0},
                  {u"abc", 0},
                  {u"", 0},
                  {u"99999999999", INT_MAX},
                  {u"-99999999999", INT_MIN},
                  {u"12 34", 12},
                  {u"- 3", 0}};
    for (const Parse& p : parses)
        EXPECT_EQ(StringToInt(p.text), p.n)
            << std::string(p.text, p.text + std::char_traits<char16_t>::length(p.text));
    EXPECT_EQ(StringToInt(nullptr), 0);
}

TEST(MemDC, ReleasedObjectDrawsNothingAndAttachKeepsForeignBitmaps)
{
    CMemDC mem;
    HDC hdcScreen = GetDC(nullptr);
    // Nothing has been created yet, so there is no source to copy from and the call reports
    // failure.
    EXPECT_FALSE(mem.BitBlt(hdcScreen, 0, 0, 10, 10, 0, 0, SRCCOPY));
    ASSERT_NE(mem.Create(16, 8, nullptr), nullptr);
    EXPECT_NE(mem.GetDC(), nullptr);
    EXPECT_EQ(mem.GetWidth(), 16);
    EXPECT_EQ(mem.GetHeight(), 8);
    mem.Release();
    EXPECT_EQ(mem.GetDC(), nullptr);
    EXPECT_EQ(mem.GetWidth(), 0);
    EXPECT_FALSE(mem.BitBlt(hdcScreen, 0, 0, 10, 10, 0, 0, SRCCOPY));

    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, 12, 5);
    ASSERT_NE(hbm, nullptr);
    // FALSE leaves the bitmap with the caller. The width and height are taken from the bitmap
    // itself.
    ASSERT_TRUE(mem.Attach(hbm, nullptr, FALSE));
    EXPECT_EQ(mem.GetWidth(), 12);
    EXPECT_EQ(mem.GetHeight(), 5);
    mem.Release();
    BITMAP bm = {};
    EXPECT_NE(GetObjectW(hbm, sizeof(bm), &bm), 0) << "a bitmap attached without ownership survives Release";
    // The caller still has to delete it. A bitmap that is selected into a device context cannot be
    // deleted, so success also shows that Release let go of it.
    EXPECT_TRUE(DeleteObject(hbm));
    ReleaseDC(nullptr, hdcScreen);
}

} // namespace
