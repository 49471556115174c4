// A program built without jx_embed_resources: its module exists and holds nothing.
#include <gtest/gtest.h>

#include "windows.h"

namespace {

TEST(BareProgramTest, TheProgramModuleOfAProgramWithoutResourcesFindsNothing)
{
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), self);
    EXPECT_EQ(FindResourceW(self, MAKEINTRESOURCE(101), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    char16_t buffer[8];
    EXPECT_EQ(LoadStringW(self, 600, buffer, 8), 0);
}

} // namespace
