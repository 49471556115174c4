/*
 * Drives the registry, files, resource modules and folder listings from several threads at once
 * and checks that nothing is lost, mixed up or read from the wrong file. The workers report
 * through gtest checks or an atomic counter, and the test's thread joins them before it looks at
 * totals. The file tests begin with a fresh folder and write their input through host streams, so
 * the device calls meet files made outside them. The last two tests race a reader against a close
 * or a folder swap: a failed call is accepted there, foreign bytes are not.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ResourceContainer.h"
#include "StorageTestSupport.h"
#include "jxplat/device.h"
#include "windows.h"

using namespace storagetest;

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 40;

// Widens char by char, which is right for ASCII only; the names built here are ASCII.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

TEST(StorageThreadsTest, RegistryWritersOnSeveralThreadsLoseNothing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            HKEY key = nullptr;
            // An ASSERT inside the lambda ends this thread's function only; the other threads go
            // on and the count at the end shows the gap.
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Threads\\Shared", 0, nullptr, 0, 0, nullptr, &key,
                                      nullptr),
                      ERROR_SUCCESS);
            for (DWORD i = 0; i < kRounds; ++i) {
                // The thread number in the name keeps the writers apart: t0v0 to t3v39 in one key,
                // through a handle per thread.
                const std::u16string name = Wide("t" + std::to_string(t) + "v" + std::to_string(i));
                ASSERT_EQ(
                    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4),
                    ERROR_SUCCESS);
                DWORD back = 0;
                DWORD size = 4;
                ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(&back), &size),
                          ERROR_SUCCESS);
                EXPECT_EQ(back, i);
            }
            RegCloseKey(key);
        });
    }
    for (auto& thread : threads)
        thread.join();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Threads\\Shared", 0, 0, &key), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    // Values left by an earlier run have the same names and are overwritten, so the count stays 4
    // * 40 = 160. A value of another name in this key would break it.
    EXPECT_EQ(values, DWORD(kThreads * kRounds));
    RegCloseKey(key);
}

TEST(StorageThreadsTest, FilesAndModulesOnSeveralThreads)
{
    FreshFolder("Threads");
    const std::vector<uint8_t> container =
        jxplat::BuildResourceContainer(jxplat::BuildStringTable({{600, u"确定"}}));
    // The temporary stream is flushed and closed at the end of this statement, so the module is
    // complete before a thread loads it.
    std::ofstream(HostPath("Threads/str.mui"), std::ios::binary)
        .write(reinterpret_cast<const char*>(container.data()), std::streamsize(container.size()));

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            // The file is opened with share mode 0 and recreated in each round, so every thread
            // needs a name of its own.
            const std::u16string path = Wide("\\Threads\\file" + std::to_string(t));
            for (int i = 0; i < kRounds; ++i) {
                HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       0, nullptr);
                DWORD n = 0;
                char byte = char(i);
                // The write leaves the file pointer at 1, so it goes back to 0 before the read.
                // The chain stops at the first call that fails and counts one failure.
                if (h == INVALID_HANDLE_VALUE || !WriteFile(h, &byte, 1, &n, nullptr) ||
                    SetFilePointer(h, 0, nullptr, FILE_BEGIN) != 0 || !ReadFile(h, &byte, 1, &n, nullptr) ||
                    byte != char(i))
                    ++failures;
                CloseHandle(h);
                HMODULE module = LoadLibraryExW(u"\\Threads\\str.mui", nullptr, LOAD_LIBRARY_AS_DATAFILE);
                char16_t text[8];
                // LoadStringW returns the length without the terminator, 2 for the two characters
                // of string 600.
                if (!module || LoadStringW(module, 600, text, 8) != 2)
                    ++failures;
                FreeLibrary(module);
                WIN32_FIND_DATAW data;
                // str.mui stays in the folder for the whole test, so there must be a match even
                // while other threads create and delete their files.
                HANDLE find = FindFirstFileW(u"\\Threads\\*", &data);
                if (find == INVALID_HANDLE_VALUE)
                    ++failures;
                FindClose(find);
            }
            if (!DeleteFileW(path.c_str()))
                ++failures;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(StorageThreadsTest, ClosingAHandleWhileAnotherThreadReadsIsSafe)
{
    FreshFolder("Closing");
    std::ofstream(HostPath("Closing/data"), std::ios::binary) << std::string(4096, 'x');
    std::ofstream(HostPath("Closing/other"), std::ios::binary) << std::string(4096, 'y');
    for (int round = 0; round < 20; ++round) {
        HANDLE h = CreateFileW(u"\\Closing\\data", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::atomic<bool> start{false};
        std::thread reader([&] {
            // Spins instead of sleeping so that the reads begin close to the CloseHandle below.
            while (!start.load()) {
            }
            char buffer[64];
            DWORD n = 0;
            for (int i = 0; i < 200; ++i) {
                if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
                    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
                    break;
                }
                // The other file is all 'y', so a single foreign byte is found here. A read of
                // zero bytes passes.
                EXPECT_EQ(std::string(buffer, n).find_first_not_of('x'), std::string::npos);
                // Without the rewind, 64 reads of 64 bytes would use up the 4096 bytes and the
                // rest would test nothing. If the handle is closed by now, the next ReadFile
                // reports it.
                SetFilePointer(h, 0, nullptr, FILE_BEGIN);
            }
        });
        start = true;
        EXPECT_TRUE(CloseHandle(h));
        // A file opened now may take the old descriptor number; the reader must never read from it.
        HANDLE other = CreateFileW(u"\\Closing\\other", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   0, nullptr);
        // The reader uses this round's h and start by reference, so it must end before they go out
        // of scope. Until then the other file stays open and keeps its descriptor number taken.
        reader.join();
        CloseHandle(other);
    }
}

// A host process swaps a folder of the path for a link to a folder outside the root while the device
// opens files in it: no open ever reads the outside.
TEST(StorageThreadsTest, AFolderSwappedForALinkNeverLeadsAnOpenOutsideTheRoot)
{
    namespace fs = std::filesystem;
    FreshFolder("Swap");
    const fs::path outside = fs::path(jxplat::DeviceRoot()).parent_path() / "outside-of-the-root";
    fs::create_directories(outside);
    std::ofstream(outside / "f") << "outside";
    std::ofstream(HostPath("Swap") / "f") << "inside";
    std::atomic<bool> bDone{false};
    std::thread swapper([&] {
        const fs::path folder = HostPath("Swap"), aside = HostPath("Swap.aside");
        while (!bDone.load()) {
            // One cycle moves the real folder aside, puts the link in its place, removes the link
            // and moves the folder back, so a finished cycle leaves the real folder under its
            // name.
            rename(folder.c_str(), aside.c_str());
            symlink(outside.c_str(), folder.c_str());
            unlink(folder.c_str());
            rename(aside.c_str(), folder.c_str());
        }
    });
    int nOutside = 0, nInside = 0;
    for (int i = 0; i < 3000; ++i) {
        HANDLE h =
            CreateFileW(u"\\Swap\\f", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // Within a cycle the name is missing or a link for a while, so a failed open is expected
        // and not counted.
        if (h == INVALID_HANDLE_VALUE)
            continue;
        char buffer[16] = {};
        DWORD cb = 0;
        // The last byte of the zeroed buffer is kept out of the read, so the text ends with a
        // zero.
        ReadFile(h, buffer, sizeof buffer - 1, &cb, nullptr);
        CloseHandle(h);
        nOutside += std::string(buffer) == "outside";
        nInside += std::string(buffer) == "inside";
    }
    bDone = true;
    swapper.join();
    EXPECT_EQ(nOutside, 0);
    // Without this check a run in which no open succeeded would pass too.
    EXPECT_GT(nInside, 0);
    fs::remove_all(outside);
}

} // namespace
