/*
 * Tests the Win32-style module and resource calls against container files that the tests build in
 * memory. Before each test the fixture writes one small container to the host folder, and the
 * tests open it by its device path, \Modules\jxres.dll. From there they follow a handle through
 * lookup, size, bytes and strings to the last FreeLibrary, and then feed damaged containers to the
 * loader. Other tests look at the resources embedded in the test program and at the system string
 * module. The expected ids, sizes and byte offsets come from the entries in SkinContainer, so a
 * change to that list must be carried into the tests.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "ResourceContainer.h"
#include "StorageTestSupport.h"
#include "jxplat/devicetemplate.h"
#include "windows.h"

using namespace storagetest;
namespace fs = std::filesystem;

namespace {

// Makes an item whose type and name are both numbers. An item named by text fills the m_strName
// members instead, as SkinContainer does for its GIF.
jxplat::CResourceItem Item(WORD type, WORD id, std::vector<uint8_t> data)
{
    jxplat::CResourceItem item;
    item.m_type.m_nId = type;
    item.m_name.m_nId = id;
    item.m_data = std::move(data);
    return item;
}

void WriteHostFile(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    // An ofstream does not create missing folders, so the parent comes first. The temporary stream
    // closes at the end of its statement, so the bytes are on disk before a test loads the file,
    // and trunc lets one path be reused for several contents.
    fs::create_directories(HostPath(relative).parent_path());
    std::ofstream(HostPath(relative), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> SkinContainer()
{
    // Name 101 stands under both type 10 (RT_RCDATA) and type 2 (RT_BITMAP) with different sizes,
    // so a lookup that ignored the type would be noticed. Item 388 is deliberately empty: it must
    // be found, with size 0.
    std::vector<jxplat::CResourceItem> items = {Item(10, 101, {1, 2, 3}), Item(10, 388, {}),
                                                Item(2, 101, {9})};
    jxplat::CResourceItem named;
    named.m_type.m_strName = u"GIF";
    named.m_name.m_strName = u"Busy";
    named.m_data = {'G', 'I', 'F'};
    items.push_back(named);
    // Win32 string tables hold sixteen strings to a block, numbered id / 16 + 1. Strings 600 and
    // 601 fall in block 38 (592 to 607) and 615 in block 39, so the table spans two blocks and
    // leaves gaps in both.
    for (auto& item : jxplat::BuildStringTable({{600, u"确定"}, {601, u"取消"}, {615, u"x"}}))
        items.push_back(item);
    return jxplat::BuildResourceContainer(items);
}

class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreshFolder("Modules");
        WriteHostFile("Modules/jxres.dll", SkinContainer());
    }
};

TEST_F(ModuleTest, FindsResourcesOfALoadedModule)
{
    // The file was written as Modules/jxres.dll, so this load succeeds only if device paths match
    // without regard to case.
    HMODULE module = LoadLibraryExW(u"\\modules\\JXRES.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC res = FindResourceW(module, MAKEINTRESOURCE(101), RT_RCDATA);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(module, res), 3u);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 6);
    EXPECT_EQ(SizeofResource(module, FindResourceW(module, MAKEINTRESOURCE(101), RT_BITMAP)), 1u);
    // An empty resource still yields a handle. Its size of 0 alone would not tell it from a failed
    // lookup, hence the check for null first.
    HRSRC empty = FindResourceW(module, MAKEINTRESOURCE(388), RT_RCDATA);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(module, empty), 0u);

    HRSRC named = FindResourceW(module, u"busy", u"gif");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(SizeofResource(module, named), 3u);
    // Text of the form "#101" stands for the number 101, so this finds the same entry as
    // MAKEINTRESOURCE(101) with RT_RCDATA.
    EXPECT_NE(FindResourceW(module, u"#101", u"#10"), nullptr);

    // The error tells which half of the lookup failed: type 10 exists but holds no 102, while the
    // container has no RT_ICON entry at all.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCE(102), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCE(101), RT_ICON), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));

    // Loading again shares the module; it lives until the last FreeLibrary.
    HMODULE again = LoadLibraryW(u"\\Modules\\jxres.dll");
    EXPECT_EQ(again, module);
    EXPECT_EQ(GetModuleHandleW(u"JXRES.dll"), module);
    char16_t name[64];
    EXPECT_EQ(GetModuleFileNameW(module, name, 64), std::u16string(u"\\Modules\\jxres.dll").size());
    EXPECT_EQ(std::u16string(name), u"\\Modules\\jxres.dll");
    // Two loads need two frees. After the first the module still answers lookups; after the second
    // its handle is invalid, for FindResourceW and for a further FreeLibrary alike.
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCE(101), RT_RCDATA), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCE(101), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(module));
}

TEST_F(ModuleTest, LoadStringCopiesOrLendsTheText)
{
    HMODULE module = LoadLibraryExW(u"\\Modules\\jxres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // A NULL buffer asks only for the length.
    EXPECT_EQ(LoadStringW(module, 600, nullptr, 0), 2);
    // No room: a read-only pointer to the text, whose length also stands in the word before it.
    const char16_t* text = nullptr;
    // With size 0 the buffer argument is really the address of a pointer, which the call fills in;
    // hence the cast. The lent text need not end in a terminator, so the string below is built
    // from the returned length.
    EXPECT_EQ(LoadStringW(module, 601, reinterpret_cast<LPWSTR>(&text), 0), 2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 2), u"取消");
    uint16_t lengthWord = 0;
    memcpy(&lengthWord, reinterpret_cast<const uint8_t*>(text) - 2, 2);
    EXPECT_EQ(lengthWord, 2);
    // A buffer: copied and terminated, cut to fit.
    char16_t buffer[8];
    EXPECT_EQ(LoadStringW(module, 600, buffer, 8), 2);
    EXPECT_EQ(std::u16string(buffer), u"确定");
    // Room for two characters means one of text and the terminator, so the two-character string is
    // cut to its first and 1 is returned.
    EXPECT_EQ(LoadStringW(module, 600, buffer, 2), 1);
    EXPECT_EQ(std::u16string(buffer), u"确");
    EXPECT_EQ(LoadStringW(module, 615, buffer, 8), 1);
    // Missing strings, in a present block and in an absent one.
    EXPECT_EQ(LoadStringW(module, 602, buffer, 8), 0);
    // 1000 / 16 + 1 is block 63, which the container lacks, while 602 is an empty slot in block
    // 38. The next id, 0x10000 + 600, must not be cut to 16 bits, or it would find string 600.
    EXPECT_EQ(LoadStringW(module, 1000, buffer, 8), 0);
    EXPECT_EQ(LoadStringW(module, 0x10000 + 600, buffer, 8), 0);
    EXPECT_EQ(LoadStringW(module, 600, buffer, -1), 0);
    EXPECT_EQ(LoadStringW(nullptr, 600, buffer, 8), 0);
    FreeLibrary(module);
}

TEST_F(ModuleTest, MalformedContainersDoNotLoad)
{
    const std::vector<uint8_t> good = SkinContainer();
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1)); // truncated
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 10));
    bad.push_back({});
    // Each case changes one byte of a good container, so a refusal can be put down to that byte.
    // The offsets follow from the layout: a 16-byte header, then entries of type, name, data
    // offset and data size, four little-endian bytes each. Thus 16 + 11 is the top byte of the
    // first entry's data offset.
    auto corrupt = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> copy = good;
        copy[at] = value;
        bad.push_back(copy);
    };
    corrupt(0, 'X');           // magic
    corrupt(4, 2);             // version
    corrupt(8, 0xFF);          // entry count beyond the table
    corrupt(16 + 8, 1);        // data offset not aligned
    corrupt(16 + 11, 0x7F);    // data offset far outside
    corrupt(16 + 15, 0x10);    // data size far outside
    corrupt(16 + 0, 0);        // type 0
    corrupt(16 + 2, 1);        // type above 0xFFFF without the name flag
    corrupt(16 + 4 + 3, 0x80); // name record at offset 0x80000065... outside
    // Two entries with the same type and name.
    std::vector<uint8_t> twice = jxplat::BuildResourceContainer({Item(10, 1, {1}), Item(10, 1, {2})});
    bad.push_back(twice);

    for (size_t i = 0; i < bad.size(); ++i) {
        // Reusing one path works only because every load is refused. A module left loaded would be
        // shared with the next case, whose bytes would then never be read.
        WriteHostFile("Modules/bad.dll", bad[i]);
        EXPECT_EQ(LoadLibraryExW(u"\\Modules\\bad.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr)
            << "case " << i;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FORMAT)) << "case " << i;
    }
    EXPECT_EQ(LoadLibraryExW(u"\\Modules\\none.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryExW(u"\\..\\jxres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
}

TEST_F(ModuleTest, ANullModuleFindsNothing)
{
    // A null module does not mean the program here: the next test finds both 101 and logo/png
    // through the program's own handle, yet through null neither is found.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCE(101), RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceW(nullptr, u"LOGO", u"PNG"), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(0x1000)), 0u);
    EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(0x1000), MAKEINTRESOURCE(101), RT_RCDATA), nullptr);
}

TEST_F(ModuleTest, TheProgramReachesItsEmbeddedResourcesThroughItsInstance)
{
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    HRSRC picture = FindResourceW(self, MAKEINTRESOURCE(101), RT_RCDATA);
    ASSERT_NE(picture, nullptr);
    // The size is asserted before the bytes are compared, so memcmp stays within the resource.
    ASSERT_EQ(SizeofResource(self, picture), 28u);
    EXPECT_EQ(memcmp(LockResource(LoadResource(self, picture)), "\x89PNG", 4), 0);
    EXPECT_NE(FindResourceW(self, u"logo", u"png"), nullptr);
    char16_t buffer[32];
    // The length counts the tab as one character: 9 for "seventeen", 1 for the tab and 10 for the
    // rest make 20. String 17 is in the second block, string 1 in the first.
    EXPECT_EQ(LoadStringW(self, 17, buffer, 32), 20);
    EXPECT_EQ(std::u16string(buffer), u"seventeen\twith a tab");
    EXPECT_EQ(LoadStringW(self, 1, buffer, 32), 5);
    EXPECT_TRUE(FreeLibrary(self)); // the program's module stays
    EXPECT_NE(FindResourceW(self, MAKEINTRESOURCE(101), RT_RCDATA), nullptr);
    char16_t name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, name, MAX_PATH), 0u);
    // rfind with position 0 can match only at the start, so this checks that the path begins with
    // \Windows\.
    EXPECT_EQ(std::u16string(name).rfind(u"\\Windows\\", 0), 0u);
}

TEST_F(ModuleTest, TheSystemStringModuleHoldsTheSystemTexts)
{
    ASSERT_TRUE(jxplat::InstallDeviceTemplate());
    HMODULE module = LoadLibraryExW(u"\\Windows\\JxStrRes.0804.mui", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // Ids 600 to 607 share one string block, 608 and 621 to 623 the next, so both blocks of the
    // module are read.
    const std::pair<UINT, std::u16string> expected[] = {
        {600, u"确定"}, {601, u"取消"}, {602, u"是"},   {603, u"否"},   {604, u"复制"}, {605, u"剪切"},
        {606, u"粘贴"}, {607, u"选择"}, {608, u"全选"}, {621, u"中止"}, {622, u"重试"}, {623, u"忽略"}};
    for (const auto& [id, text] : expected) {
        char16_t buffer[16];
        EXPECT_EQ(LoadStringW(module, id, buffer, 16), int(text.size())) << id;
        EXPECT_EQ(std::u16string(buffer), text) << id;
    }
    FreeLibrary(module);
}

} // namespace
