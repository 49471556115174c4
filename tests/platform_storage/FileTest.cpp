/*
 * Runs the Win32-style file, folder, find and stdio calls against a folder under the device root,
 * and checks results, last errors and at times the host's own view of the files. The fixture
 * supplies the folder and small helpers to open, write and read whole files. The second half opens
 * a registered stream device through CreateFileW, then starts this program again as a child with a
 * device root of its own and checks the permission bits of what the child made.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "StorageTestSupport.h"
#include "jxplat/streamdevice.h"
#include "windows.h"

using namespace storagetest;
namespace fs = std::filesystem;

extern char** environ;

namespace {

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override { FreshFolder("Files"); }

    // The share default of 0 means exclusive use, so a handle left open makes a later open of the
    // same file fail.
    static HANDLE Open(const char16_t* path, DWORD access, DWORD disposition, DWORD share = 0)
    {
        return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Returns nothing because the ASSERT macros need a void function. A failed ASSERT leaves this
    // helper, not the test that called it. CREATE_ALWAYS drops old content.
    static void WriteAll(const char16_t* path, const std::string& content)
    {
        HANDLE h = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr));
        EXPECT_EQ(written, content.size());
        CloseHandle(h);
    }

    // Gives "<missing>" when the file does not open, so a missing file and an empty one stay
    // apart. Just the low half of the size is used, so it suits files below 4 GiB.
    static std::string ReadAll(const char16_t* path)
    {
        HANDLE h = Open(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string content(GetFileSize(h, nullptr), '\0');
        DWORD read = 0;
        ReadFile(h, content.data(), DWORD(content.size()), &read, nullptr);
        content.resize(read);
        CloseHandle(h);
        return content;
    }
};

TEST_F(FileTest, WritesAndReadsBackThroughAnyCase)
{
    WriteAll(u"\\Files\\Account", "hello, device");
    EXPECT_EQ(ReadAll(u"\\FILES\\account"), "hello, device");
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(u"\\files\\Account", GetFileExInfoStandard, &data));
    // "hello, device" is 13 bytes.
    EXPECT_EQ(data.nFileSizeLow, 13u);
    EXPECT_FALSE(GetFileAttributesExW(u"\\files\\none", GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(fs::exists(HostPath("Files/Account")));
    EXPECT_EQ(GetFileAttributesW(u"\\files\\ACCOUNT") & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(FileTest, DispositionsFollowTheirRules)
{
    // CREATE_NEW fails on an existing file; OPEN_EXISTING and TRUNCATE_EXISTING on a missing one.
    HANDLE h = Open(u"\\Files\\d.bin", GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A successful create also sets the last error, so a caller can tell a new file from one that
    // was there, which gives ERROR_ALREADY_EXISTS further down.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(h);
    // The name differs in case alone and still counts as the existing file.
    EXPECT_EQ(Open(u"\\Files\\D.BIN", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(Open(u"\\Files\\none", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A missing folder on the way has its own error, apart from a missing file in a folder that
    // exists.
    EXPECT_EQ(Open(u"\\Files\\NoFolder\\none", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Open(u"\\Files\\none", GENERIC_WRITE, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed and say ERROR_ALREADY_EXISTS.
    WriteAll(u"\\Files\\d.bin", "12345");
    h = Open(u"\\Files\\d.bin", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // OPEN_ALWAYS keeps the 5 bytes; CREATE_ALWAYS below reports the same last error but empties
    // the file.
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    CloseHandle(h);
    h = Open(u"\\Files\\d.bin", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);
    h = Open(u"\\Files\\fresh", GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(h);

    WriteAll(u"\\Files\\d.bin", "12345");
    // The file must exist for this one; it is emptied and the last error is not looked at.
    h = Open(u"\\Files\\d.bin", GENERIC_WRITE, TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);

    // A folder is not a file.
    EXPECT_EQ(Open(u"\\Files", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, FilePointerMovesFromEveryOrigin)
{
    WriteAll(u"\\Files\\p", "0123456789");
    HANDLE h = Open(u"\\Files\\p", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD n = 0;

    // 10 - 5 = 5. Reading two bytes moves the pointer to 7, and the step of 1 below brings it to
    // 8.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 5u);
    ASSERT_TRUE(ReadFile(h, buffer, 2, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "56");
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_CURRENT), 8u);
    // Eight bytes are asked for and two remain: a short read is a success, and n tells how much
    // came.
    ASSERT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "89");
    ASSERT_TRUE(ReadFile(h, buffer, 8, &n, nullptr)); // at the end: success with 0 bytes
    EXPECT_EQ(n, 0u);

    // Overwriting the closing bytes and extending, the way a record file is appended to.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(WriteFile(h, "AB</R>", 6, &n, nullptr));
    EXPECT_EQ(GetFileSize(h, nullptr), 14u);

    LONG high = 0;
    // With a high part given, the distance is a 64-bit value. On return high holds the upper half
    // of the new position.
    EXPECT_EQ(SetFilePointer(h, 3, &high, FILE_BEGIN), 3u);
    EXPECT_EQ(high, 0);
    // The file is cut at the pointer, so 14 bytes become 3.
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);

    // Before the start: refused, the pointer stays.
    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 3u);

    // The high part reaches past 4 GiB (a sparse file on the host).
    high = 1;
    // The position is 4294967296 + 16. One byte written there makes the size 4294967296 + 17,
    // which GetFileSize splits into 17 and a high part of 1.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 17u);
    EXPECT_EQ(sizeHigh, 1u);
    CloseHandle(h);
    DeleteFileW(u"\\Files\\p");
}

TEST_F(FileTest, AccessAndHandlesAreChecked)
{
    WriteAll(u"\\Files\\a", "abc");
    HANDLE h = Open(u"\\Files\\a", GENERIC_READ, OPEN_EXISTING);
    DWORD n = 0;
    // The handle was opened for reading, and access is checked for each call, so cutting the file
    // below fails as well.
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(h));
    CloseHandle(h);
    char c;
    EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr)); // closed handle
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // A null handle gives the error value and not a size of 0.
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
}

TEST_F(FileTest, ShareModesGuardOpenFiles)
{
    WriteAll(u"\\Files\\s", "abc");
    HANDLE reader = Open(u"\\Files\\s", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Both sides read and both allow reading, so they get along. The other spelling must lead to
    // the same file, or the share check would be passed by.
    HANDLE second = Open(u"\\Files\\S", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    // The first reader shares reading and not writing, so a writer is refused even though it would
    // itself allow readers.
    EXPECT_EQ(Open(u"\\Files\\s", GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // Deleting needs FILE_SHARE_DELETE from those who hold the file open, and the reader did not
    // give it.
    EXPECT_FALSE(DeleteFileW(u"\\Files\\s"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(reader);

    // The list files' way: read and write sharing on both sides.
    HANDLE a =
        Open(u"\\Files\\s", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE b =
        Open(u"\\Files\\s", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(a, INVALID_HANDLE_VALUE);
    EXPECT_NE(b, INVALID_HANDLE_VALUE);
    CloseHandle(a);
    CloseHandle(b);
    // With all handles closed the share rules no longer apply.
    EXPECT_TRUE(DeleteFileW(u"\\Files\\s"));
    EXPECT_FALSE(DeleteFileW(u"\\Files\\s"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, MoveFileKeepsAnExistingTargetAndMoveFileExReplacesItAtomically)
{
    WriteAll(u"\\Files\\old", "old");
    WriteAll(u"\\Files\\new.tmp", "new");
    // The target is found without regard to case, so OLD stands for the existing file old. The
    // refused move must leave both files as they were.
    EXPECT_FALSE(MoveFileW(u"\\Files\\new.tmp", u"\\Files\\OLD"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadAll(u"\\Files\\old"), "old");

    // A reader holding the old file keeps reading it whole while the name moves to the new one.
    HANDLE held = Open(u"\\Files\\old", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(MoveFileExW(u"\\Files\\new.tmp", u"\\Files\\OLD", MOVEFILE_REPLACE_EXISTING));
    char buffer[8] = {};
    DWORD n = 0;
    // The handle follows the file and not the name, so it still gives the old bytes after the
    // move.
    ReadFile(held, buffer, sizeof buffer, &n, nullptr);
    EXPECT_EQ(std::string(buffer, n), "old");
    CloseHandle(held);
    EXPECT_EQ(ReadAll(u"\\Files\\old"), "new");
    EXPECT_EQ(GetFileAttributesW(u"\\Files\\new.tmp"), INVALID_FILE_ATTRIBUTES);

    // Plain moves, a change of case only, and a missing source.
    ASSERT_TRUE(MoveFileW(u"\\Files\\old", u"\\Files\\moved"));
    // Here the target name finds the source itself. It must not be taken for another existing
    // file, and the new spelling has to reach the host.
    ASSERT_TRUE(MoveFileW(u"\\Files\\moved", u"\\Files\\Moved"));
    EXPECT_TRUE(fs::exists(HostPath("Files/Moved")));
    EXPECT_FALSE(MoveFileW(u"\\Files\\missing", u"\\Files\\x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, CopyFileCopiesContentAndTheReadOnlyAttribute)
{
    WriteAll(u"\\Files\\op.ini", "[net]\r\n");
    ASSERT_TRUE(SetFileAttributesW(u"\\Files\\op.ini", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributesW(u"\\Files\\op.ini") & FILE_ATTRIBUTE_READONLY);
    // The attribute blocks opening for writing, whatever the share mode.
    EXPECT_EQ(Open(u"\\Files\\op.ini", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    // The last argument TRUE means fail if the target exists. The first copy finds none, while the
    // second stops with ERROR_FILE_EXISTS.
    ASSERT_TRUE(CopyFileW(u"\\Files\\op.ini", u"\\Files\\opcpy.ini", TRUE));
    EXPECT_EQ(ReadAll(u"\\Files\\opcpy.ini"), "[net]\r\n");
    EXPECT_TRUE(GetFileAttributesW(u"\\Files\\opcpy.ini") & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(CopyFileW(u"\\Files\\op.ini", u"\\Files\\opcpy.ini", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_FALSE(CopyFileW(u"\\Files\\op.ini", u"\\Files\\opcpy.ini", FALSE)); // a read-only target stays
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    // The copy inherited the attribute, so it must be cleared before WriteAll can open the file
    // for writing.
    ASSERT_TRUE(SetFileAttributesW(u"\\Files\\opcpy.ini", FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributesW(u"\\Files\\opcpy.ini") & FILE_ATTRIBUTE_READONLY);
    WriteAll(u"\\Files\\opcpy.ini", "changed");
    // Overwriting is allowed now that the target is writable, and the source content replaces
    // "changed".
    EXPECT_TRUE(CopyFileW(u"\\Files\\op.ini", u"\\Files\\opcpy.ini", FALSE));
    EXPECT_EQ(ReadAll(u"\\Files\\opcpy.ini"), "[net]\r\n");
    // A read-only file cannot be deleted either; the flag has to go first.
    EXPECT_FALSE(DeleteFileW(u"\\Files\\op.ini"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    SetFileAttributesW(u"\\Files\\op.ini", FILE_ATTRIBUTE_NORMAL);

    // No temporary file is left beside the copy.
    for (const auto& entry : fs::directory_iterator(HostPath("Files")))
        EXPECT_EQ(entry.path().filename().string().find(".jxtmp"), std::string::npos);
}

TEST_F(FileTest, FoldersAreMadeListedAndRemoved)
{
    ASSERT_TRUE(CreateDirectoryW(u"\\Files\\12345", nullptr));
    // The other spelling of the parent leads to the same folder, so this one already exists.
    EXPECT_FALSE(CreateDirectoryW(u"\\files\\12345", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // One call makes one level; a missing parent is an error and is not created.
    EXPECT_FALSE(CreateDirectoryW(u"\\Files\\none\\deeper", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    ASSERT_TRUE(CreateDirectoryW(u"\\Files\\12345\\Record", nullptr));
    // The whole value is compared, so a plain folder carries no other attribute bits.
    EXPECT_EQ(GetFileAttributesW(u"\\Files\\12345\\RECORD"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    WriteAll(u"\\Files\\12345\\Record\\b.xml", "<R/>");
    WriteAll(u"\\Files\\12345\\Record\\A.xml", "<R/>");
    WriteAll(u"\\Files\\12345\\Record\\c.txt", "");

    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    // The pattern ignores case too: *.XML finds both .xml files and leaves out c.txt.
    HANDLE find = FindFirstFileW(u"\\Files\\12345\\Record\\*.XML", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        names.emplace_back(data.cFileName);
        EXPECT_EQ(data.nFileSizeLow, 4u);
    } while (FindNextFileW(find, &data));
    // This error marks the normal end of a listing. It must be read before FindClose or another
    // call can change it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    // The order is compared as well: A.xml comes before b.xml although it was made later.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.xml", u"b.xml"}));

    find = FindFirstFileW(u"\\Files\\12345\\*.*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // *.* also matches a name without a dot. Record is the first and last entry, so the listing
    // holds no . or .. entries.
    EXPECT_EQ(std::u16string(data.cFileName), u"Record");
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FindNextFileW(find, &data));
    FindClose(find);
    // A folder that exists without a match gives ERROR_FILE_NOT_FOUND; a missing folder gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFileW(u"\\Files\\12345\\*.png", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(u"\\Files\\gone\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    // A folder must be empty before it can go, so its three files are deleted first.
    EXPECT_FALSE(RemoveDirectoryW(u"\\Files\\12345\\Record"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    for (const char16_t* name : {u"\\Files\\12345\\Record\\b.xml", u"\\Files\\12345\\Record\\A.xml",
                                 u"\\Files\\12345\\Record\\c.txt"})
        EXPECT_TRUE(DeleteFileW(name));
    EXPECT_TRUE(RemoveDirectoryW(u"\\Files\\12345\\record"));
    // The device root itself cannot be removed.
    EXPECT_FALSE(RemoveDirectoryW(u"\\"));
}

TEST_F(FileTest, WideStdioOpensDevicePaths)
{
    FILE* f = _wfopen(u"\\Files\\gif.bin", u"wb");
    ASSERT_NE(f, nullptr);
    fwrite("GIF89a", 1, 6, f);
    fclose(f);
    f = _wfopen(u"\\FILES\\GIF.BIN", u"rb");
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    // Eight bytes are asked for and six come. The two zeros left in the buffer end the string for
    // the comparison below.
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), 6u);
    fclose(f);
    EXPECT_EQ(std::string(buffer), "GIF89a");
    // Wide stdio goes by the same path rules, so climbing above the root gives no stream.
    EXPECT_EQ(_wfopen(u"\\..\\etc\\passwd", u"rb"), nullptr);
    EXPECT_EQ(_wfopen(u"\\Files\\missing", u"rb"), nullptr);
    // The file exists and can be read, so it is the ccs part of the mode that is refused.
    EXPECT_EQ(_wfopen(u"\\Files\\gif.bin", u"rb, ccs=UTF-8"), nullptr);

    ASSERT_TRUE(SetFileAttributesW(u"\\Files\\gif.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(_wfopen(u"\\Files\\gif.bin", u"ab"), nullptr);
    // Like the C functions, the wide remove and rename return 0 for success and something else for
    // failure.
    EXPECT_NE(_wremove(u"\\Files\\gif.bin"), 0);
    ASSERT_TRUE(SetFileAttributesW(u"\\Files\\gif.bin", FILE_ATTRIBUTE_NORMAL));

    EXPECT_EQ(_wrename(u"\\Files\\gif.bin", u"\\Files\\pic.gif"), 0);
    EXPECT_EQ(_wremove(u"\\files\\PIC.GIF"), 0);
    EXPECT_NE(_wremove(u"\\Files\\pic.gif"), 0);
}

TEST_F(FileTest, FileTimesRoundTrip)
{
    WriteAll(u"\\Files\\t", "x");
    HANDLE h = Open(u"\\Files\\t", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    // A FILETIME is one 64-bit count of 100 ns steps in two halves. Both halves are compared, so
    // the host must keep the time to that step and not round it to seconds.
    FILETIME set = {0x12345600u, 0x01D00000u};
    // The null arguments leave the creation and access times alone.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
    FILETIME got = {};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
    EXPECT_EQ(got.dwHighDateTime, set.dwHighDateTime);
    EXPECT_EQ(got.dwLowDateTime, set.dwLowDateTime);
    CloseHandle(h);
}

} // namespace

namespace {

// A device that does nothing but count how often its last handle was closed. The counter belongs
// to the test and must outlive the device.
class CTestDevice : public jxplat::CKernelObject
{
public:
    explicit CTestDevice(int* closed) : m_pClosed(closed) {}
    void OnLastHandleClosed() override { ++*m_pClosed; }

private:
    int* m_pClosed;
};

TEST(StreamDeviceTest, CreateFileOpensARegisteredDeviceByItsName)
{
    int closed = 0;
    DWORD seenAccess = 0;
    // The callback runs when the name is opened and hands back the object behind the new handle.
    // It holds references to locals of this test, so the name must be unregistered before they go
    // out of scope.
    jxplat::RegisterStreamDevice(u"TST1:",
                                 [&](DWORD access, DWORD share) -> std::shared_ptr<jxplat::CKernelObject> {
                                     seenAccess = access;
                                     return std::make_shared<CTestDevice>(&closed);
                                 });
    // The device name is matched without regard to case, like a file name.
    HANDLE h = CreateFileW(u"tst1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(seenAccess, GENERIC_READ);
    // The handle leads back to the object the callback made, under its own type.
    EXPECT_TRUE(jxplat::LookupHandleAs<CTestDevice>(h) != nullptr);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(closed, 1);

    jxplat::UnregisterStreamDevice(u"TST1:");
    // Once unregistered, the name is treated as a path again, and a colon is not allowed there.
    EXPECT_EQ(CreateFileW(u"TST1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
}

// Gives the permission bits, or 01000 when the file cannot be examined. That value lies outside
// 0777, so it equals no expected mode and a missing file fails the check.
unsigned ModeOf(const fs::path& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 01000;
}

// A process that makes a device root of its own: the root, its folders, files and registry are the
// user's alone.
TEST(DevicePermissions, EverythingTheDeviceMakesIsTheUsersAlone)
{
    // Neither nested nor device exists when the child starts, so the child has to make both
    // levels, and both are checked.
    const fs::path root = HostPath("Perms") / "nested" / "device";
    fs::remove_all(HostPath("Perms"));
    fs::create_directories(HostPath("Perms"));
    // These two entries are the child's whole environment. envp points into the strings, so env
    // must not change until the child is started.
    std::vector<std::string> env{"JXKIVO_DEVICE=" + root.string(), "JX_PERMISSIONS_CHILD=1"};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // This path leads to the running program itself, so the child is the same test binary, and the
    // filter limits it to one test.
    char program[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=DevicePermissions.ChildMakesADevice";
    char* argv[] = {program, filter, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code is 0 when the child's checks passed. Waiting for it also makes sure that the
    // files are finished before their modes are read.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Folders need the execute bit to be entered, hence 0700 for them and 0600 for files. The copy
    // and the registry files are listed separately because they are made by other calls than the
    // plain file.
    const std::pair<fs::path, unsigned> expected[] = {
        {HostPath("Perms") / "nested", 0700u},
        {root, 0700u},
        {root / "Disk", 0700u},
        {root / "Disk" / "file", 0600u},
        {root / "Disk" / "copy", 0600u},
        {root / ".registry", 0600u},
        {root / ".registry.lock", 0600u},
    };
    for (const auto& [path, mode] : expected)
        EXPECT_EQ(ModeOf(path), mode) << path;
}

TEST(DevicePermissions, ChildMakesADevice)
{
    // In an ordinary run the variable is not set and the test steps aside. It does its work just
    // in the process started by the test above.
    if (!std::getenv("JX_PERMISSIONS_CHILD"))
        GTEST_SKIP() << "run by EverythingTheDeviceMakesIsTheUsersAlone";
    ASSERT_TRUE(CreateDirectoryW(u"\\Disk", nullptr));
    HANDLE h =
        CreateFileW(u"\\Disk\\file", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // The parent expects this copy to have mode 0600 as well.
    ASSERT_TRUE(CopyFileW(u"\\Disk\\file", u"\\Disk\\copy", TRUE));
    HKEY key = nullptr;
    // Making a key brings .registry and .registry.lock into being, which the parent then checks.
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Perms", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace
