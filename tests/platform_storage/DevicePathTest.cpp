/*
 * Checks how device paths turn into host paths under the device root, and back. The fixture lays
 * out a small tree in mixed case; the tests then ask MapDevicePath for the path or MapDevicePathEx
 * for the error code. Paths that climb above the root, cross a symbolic link or name the layer's
 * own files give ERROR_ACCESS_DENIED, while names that are malformed give errors of their own.
 * Some tests repeat the check through the file calls, which must report the same refusal.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "StoragePaths.h"
#include "StorageTestSupport.h"
#include "windows.h"
#include "jxplat/device.h"

using namespace storagetest;
namespace fs = std::filesystem;

namespace {

class DevicePathTest : public ::testing::Test
{
protected:
    // The file is made with host calls, so the spelling on disk is known and does not depend on
    // the mapping under test.
    void SetUp() override
    {
        FreshFolder("Paths");
        fs::create_directories(HostPath("Paths/Disk/JxKivo"));
        std::ofstream(HostPath("Paths/Disk/JxKivo/Account")) << "x";
    }
    std::string Root() const { return jxplat::DeviceRoot(); }
};

TEST_F(DevicePathTest, MapsEachPathOfTheTable)
{
    // Parts that exist take the spelling found on the host, whatever case was asked; parts that do
    // not exist keep the spelling asked, as NewFolder does. Doubled slashes, single dots and a
    // closing slash drop out, and a path without a leading slash starts at the root. host is the
    // part after the root, so the root itself is empty.
    struct Case
    {
        const char16_t* device;
        std::string host;
    };
    const Case cases[] = {
        {u"\\Paths\\Disk\\JxKivo\\Account", "/Paths/Disk/JxKivo/Account"},
        {u"\\paths\\DISK\\jxkivo\\account", "/Paths/Disk/JxKivo/Account"},
        {u"/Paths/Disk/JxKivo/Account", "/Paths/Disk/JxKivo/Account"},
        {u"\\Paths\\Disk\\JxKivo\\", "/Paths/Disk/JxKivo"},
        {u"\\Paths\\\\Disk//JxKivo\\.\\Account", "/Paths/Disk/JxKivo/Account"},
        {u"Paths\\Disk", "/Paths/Disk"},
        {u"\\PATHS\\disk\\NewFolder\\New.TXT", "/Paths/Disk/NewFolder/New.TXT"},
        {u"\\Paths\\Disk\\JxKivo\\..\\Other", "/Paths/Disk/Other"},
        {u"\\Paths\\Disk\\语音", "/Paths/Disk/语音"},
        {u"\\", ""},
        {u"", ""},
    };
    for (const Case& c : cases) {
        std::string host;
        ASSERT_TRUE(jxplat::MapDevicePath(c.device, &host)) << c.host;
        EXPECT_EQ(host, Root() + c.host);
    }
}

TEST_F(DevicePathTest, RefusesPathsThatLeaveTheRoot)
{
    // What counts is the depth reached: \Paths\..\..\x goes one down and two up, and
    // \Paths\Disk\..\..\.. two down and three up. A .. that stays inside is allowed, as the table
    // above shows.
    const char16_t* refused[] = {u"\\..",  u"\\..\\etc\\passwd",         u"\\Paths\\..\\..\\x",
                                 u"..\\x", u"\\Paths\\Disk\\..\\..\\..", u"/../../tmp"};
    for (const char16_t* path : refused) {
        std::string host;
        EXPECT_FALSE(jxplat::MapDevicePath(path, &host));
        EXPECT_EQ(jxplat::MapDevicePathEx(path, &host), DWORD(ERROR_ACCESS_DENIED));
    }
}

TEST_F(DevicePathTest, RefusesASymbolicLinkAnywhereOnTheWay)
{
    fs::create_directory_symlink("/tmp", HostPath("Paths/Escape"));
    fs::create_symlink(HostPath("Paths/Disk/JxKivo/Account"), HostPath("Paths/Inside"));
    std::string host;
    EXPECT_EQ(jxplat::MapDevicePathEx(u"\\Paths\\Escape", &host), DWORD(ERROR_ACCESS_DENIED));
    // The link is met under another case and with a missing name behind it, and still the answer
    // is a refusal, not a missing file.
    EXPECT_EQ(jxplat::MapDevicePathEx(u"\\Paths\\escape\\anything", &host), DWORD(ERROR_ACCESS_DENIED));
    // Even a link that stays inside the root is refused: links are not part of the device.
    EXPECT_EQ(jxplat::MapDevicePathEx(u"\\Paths\\Inside", &host), DWORD(ERROR_ACCESS_DENIED));
    // Also on the way to a file that is there under exactly the names asked.
    fs::create_directory_symlink(HostPath("Paths/Disk"), HostPath("Paths/DiskLink"));
    EXPECT_EQ(jxplat::MapDevicePathEx(u"\\Paths\\DiskLink\\JxKivo\\Account", &host),
              DWORD(ERROR_ACCESS_DENIED));

    // The file calls pass the same refusal on as their last error.
    EXPECT_EQ(GetFileAttributesW(u"\\Paths\\Escape\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileW(u"\\Paths\\Inside", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(DevicePathTest, TheLayersOwnFilesInTheRootAreNotPartOfTheDevice)
{
    // Both files are really there, so the listing below has something to leave out.
    std::ofstream(HostPath(".registry.lock")) << "";
    std::ofstream(HostPath(".devicekey")) << "0123456789abcdef0123456789abcdef";
    std::string host;
    // The match ignores case, covers longer names with the same beginning, and comes after .. is
    // resolved, so a detour through Paths does not help.
    for (const char16_t* path :
         {u"\\.registry", u"\\.REGISTRY.lock", u"\\.Registry.bad", u"\\.objects\\mutex",
          u"\\Paths\\..\\.registry", u"\\.devicekey", u"\\.DeviceKey", u"\\.devicekey.new.12"})
        EXPECT_EQ(jxplat::MapDevicePathEx(path, &host), DWORD(ERROR_ACCESS_DENIED));
    // The names are reserved in the root alone; deeper down they are ordinary.
    EXPECT_EQ(jxplat::MapDevicePathEx(u"\\Paths\\.registry", &host), DWORD(ERROR_SUCCESS));
    // The key of every saved password: no program may read, list or delete it.
    EXPECT_FALSE(DeleteFileW(u"\\.devicekey"));
    EXPECT_TRUE(fs::exists(HostPath(".devicekey")));

    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        // rfind with position 0 looks at the start alone, so a result of 0 would mean the name
        // begins with the reserved text.
        EXPECT_NE(std::u16string(data.cFileName).rfind(u".registry", 0), 0u);
        EXPECT_NE(std::u16string(data.cFileName).rfind(u".devicekey", 0), 0u);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

TEST_F(DevicePathTest, RefusesNamesNoDeviceNameMayHold)
{
    std::string host;
    for (const char16_t* path : {u"\\Paths\\a*b", u"\\Paths\\a?b", u"\\Paths\\a:b", u"\\Paths\\a\x01"})
        EXPECT_EQ(jxplat::MapDevicePathEx(path, &host), DWORD(ERROR_INVALID_NAME));
    // The high surrogate is followed by x and not by its low half, so the name has no valid UTF-8
    // form.
    const char16_t unpaired[] = {u'\\', 0xD800, u'x', 0};
    EXPECT_EQ(jxplat::MapDevicePathEx(unpaired, &host), DWORD(ERROR_INVALID_NAME));
    // 300 letters in one name give an error about length, not about characters.
    const std::u16string longName = u"\\" + std::u16string(300, u'a');
    EXPECT_EQ(jxplat::MapDevicePathEx(longName, &host), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(DevicePathTest, PrefersTheExactNameWhenTheHostHoldsSeveralCases)
{
    std::ofstream(HostPath("Paths/Disk/readme")) << "lower";
    std::ofstream(HostPath("Paths/Disk/README")) << "upper";
    std::string host;
    ASSERT_TRUE(jxplat::MapDevicePath(u"\\Paths\\Disk\\README", &host));
    EXPECT_EQ(host, Root() + "/Paths/Disk/README");
    // ReadMe matches neither file exactly. Upper case sorts before lower case, so README wins in
    // whatever order the host lists the folder.
    ASSERT_TRUE(jxplat::MapDevicePath(u"\\Paths\\Disk\\ReadMe", &host));
    EXPECT_EQ(host, Root() + "/Paths/Disk/README"); // the smallest of the matches, every time
}

TEST_F(DevicePathTest, HostPathsMapBackToDevicePaths)
{
    std::u16string device;
    ASSERT_TRUE(jxplat::HostToDevicePath(Root() + "/Paths/Disk", &device));
    EXPECT_EQ(device, u"\\Paths\\Disk");
    // The root gives a single backslash and not an empty string.
    ASSERT_TRUE(jxplat::HostToDevicePath(Root(), &device));
    EXPECT_EQ(device, u"\\");
    EXPECT_FALSE(jxplat::HostToDevicePath("/etc/passwd", &device));
}

} // namespace
