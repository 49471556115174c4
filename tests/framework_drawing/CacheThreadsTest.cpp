// The process-wide caches asked from several threads at once hand out one object per key.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "draw/Theme.h"
#include "jxplat/devicetemplate.h"

namespace {

// Four threads each ask fifty times for the same font, circle mask, theme colour, module and
// picture, and keep the last answers in their own slot. Once all threads are joined, the main
// thread compares every slot with slot 0, so a cache that built two objects for one key shows up
// as differing handles or pointers. The caches are emptied only after the last comparison.
TEST(CacheThreads, FontsMasksColoursAndPicturesAreSharedAcrossThreads)
{
    ASSERT_TRUE(jxplat::InstallDeviceTemplate());
    const int kThreads = 4;
    struct Seen
    {
        HFONT hFont = nullptr;
        HBITMAP hMask = nullptr;
        CImage* pImage = nullptr;
        HMODULE hModule = nullptr;
        COLORREF cr = 0;
    };
    // Sized before any thread starts, so no element moves and each thread writes its own slot
    // without a lock.
    std::vector<Seen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 50; ++i) {
                // Other keys are asked for in between, so the maps grow while the threads read them.
                GetFont(21 + i % 3, FW_NORMAL, FALSE, FALSE, 0, 0);
                seen[t].hFont = GetFont(20, FW_NORMAL, FALSE, FALSE, 0, 0);
                seen[t].hMask = GetCircleMask(12);
                seen[t].cr = GetThemeColor(SYSCLR_LIST_TEXT_HIGHLIGHT);
                seen[t].hModule = GetResV2Module();
                GetImage(seen[t].hModule, 449 + i % 5, TRUE);
                seen[t].pImage = GetImage(seen[t].hModule, 448, TRUE);
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_NE(nullptr, seen[t].hFont);
        EXPECT_EQ(seen[0].hFont, seen[t].hFont);
        EXPECT_EQ(seen[0].hMask, seen[t].hMask);
        EXPECT_EQ(0xD77300u, seen[t].cr);
        EXPECT_EQ(seen[0].hModule, seen[t].hModule);
        ASSERT_NE(nullptr, seen[t].pImage);
        EXPECT_EQ(seen[0].pImage, seen[t].pImage);
    }
    ClearImageCache();
    DeleteAllFonts();
    ClearCircleMaskCache();
}

} // namespace
