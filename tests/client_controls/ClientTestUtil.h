// Shared pieces of the client control tests: the skin libraries of the device template in the test's
// device root, an off-screen surface to paint on, and reading its pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/MemDC.h"
#include "jxtest/harness.h"

class CSkinsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(jxtest::CHarness::InstallDeviceTemplate()); }
};
// Once for the whole test program.
inline const ::testing::Environment* const g_pSkinsEnvironment =
    ::testing::AddGlobalTestEnvironment(new CSkinsEnvironment);

// A white 480 x nHeight surface.
class CSurface
{
public:
    explicit CSurface(int nHeight = 100, int nWidth = 480)
    {
        EXPECT_NE(m_dc.Create(nWidth, nHeight, nullptr), nullptr);
        RECT rc{0, 0, nWidth, nHeight};
        FillRect(m_dc.GetDC(), &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    HDC dc() const { return m_dc.GetDC(); }
    COLORREF At(int x, int y) const { return GetPixel(m_dc.GetDC(), x, y); }
    // Whether every pixel of rc has equal red, green and blue.
    bool IsGrey(const RECT& rc) const
    {
        for (int y = rc.top; y < rc.bottom; ++y) {
            for (int x = rc.left; x < rc.right; ++x) {
                COLORREF cr = At(x, y);
                if (GetRValue(cr) != GetGValue(cr) || GetGValue(cr) != GetBValue(cr))
                    return false;
            }
        }
        return true;
    }
    bool SameAs(const CSurface& other, const RECT& rc) const
    {
        for (int y = rc.top; y < rc.bottom; ++y) {
            for (int x = rc.left; x < rc.right; ++x) {
                if (At(x, y) != other.At(x, y))
                    return false;
            }
        }
        return true;
    }

private:
    CMemDC m_dc;
};

// The first logged text equal to str, or nullptr.
inline const jxtest::CTextLog::Entry* FindText(const std::vector<jxtest::CTextLog::Entry>& entries,
                                               const std::u16string& str)
{
    for (const auto& entry : entries) {
        if (entry.strText == str)
            return &entry;
    }
    return nullptr;
}
