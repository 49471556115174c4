// The drawn-text log: what DrawText and ExtTextOut really drew, where, and only while a log lives.
#include <gtest/gtest.h>

#include <windows.h>

#include "jxtest/harness.h"

namespace {

class TextLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hdc = CreateCompatibleDC(nullptr);
        m_hbm = CreateCompatibleBitmap(m_hdc, 200, 100);
        m_hOld = SelectObject(m_hdc, m_hbm);
    }
    void TearDown() override
    {
        SelectObject(m_hdc, m_hOld);
        DeleteObject(m_hbm);
        DeleteDC(m_hdc);
    }
    HDC m_hdc = nullptr;
    HBITMAP m_hbm = nullptr;
    HGDIOBJ m_hOld = nullptr;
};

TEST_F(TextLogTest, KeepsWhatWasDrawnWithItsBoxAndColour)
{
    jxtest::CTextLog log;
    SetTextColor(m_hdc, RGB(1, 2, 3));
    RECT rc = {10, 20, 190, 60};
    DrawTextW(m_hdc, u"登录&A", -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    ExtTextOutW(m_hdc, 5, 70, 0, nullptr, u"10001", 5, nullptr);

    std::vector<jxtest::CTextLog::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].strText, u"登录A"); // the prefix '&' is not drawn
    EXPECT_FALSE(entries[0].bScreen);
    EXPECT_EQ(entries[0].crText, RGB(1, 2, 3));
    EXPECT_GE(entries[0].rcSurface.top, 20);
    EXPECT_LE(entries[0].rcSurface.bottom, 60);
    EXPECT_GT(entries[0].rcSurface.left, 10); // centred, not at the left edge
    EXPECT_EQ(entries[1].strText, u"10001");
    EXPECT_EQ(entries[1].rcSurface.left, 5);
    EXPECT_TRUE(log.Drew(u"10001"));
    EXPECT_TRUE(log.DrewContaining(u"登"));
    EXPECT_FALSE(log.Drew(u"登"));
}

TEST_F(TextLogTest, EllipsisAndWrappedLinesAreTheirOwnRecords)
{
    jxtest::CTextLog log;
    RECT rc = {0, 0, 60, 100};
    DrawTextW(m_hdc, u"abcdefghijklmnopqrstuvwxyz", -1, &rc, DT_SINGLELINE | DT_END_ELLIPSIS);
    RECT rc2 = {0, 0, 200, 100};
    DrawTextW(m_hdc, u"one\ntwo", -1, &rc2, 0);
    std::vector<std::u16string> texts = log.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].substr(texts[0].size() - 3), u"...");
    EXPECT_EQ(texts[1], u"one");
    EXPECT_EQ(texts[2], u"two");
}

TEST_F(TextLogTest, NothingIsKeptWithoutALogOrForFullyClippedText)
{
    ExtTextOutW(m_hdc, 0, 0, 0, nullptr, u"before", 6, nullptr);
    jxtest::CTextLog log;
    EXPECT_TRUE(log.Texts().empty());
    RECT clip = {0, 0, 0, 0};
    ExtTextOutW(m_hdc, 0, 0, ETO_CLIPPED, &clip, u"hidden", 6, nullptr);
    EXPECT_TRUE(log.Texts().empty());
}

} // namespace
