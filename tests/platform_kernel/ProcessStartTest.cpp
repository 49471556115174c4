// CreateProcess hands its command line to the program as one argument, never through a shell, and
// keeps a record of every call for the tests of the screens that start programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "jxplat/device.h"
#include "jxplat/process.h"
#include "windows.h"

namespace {

// A program in the device root that writes its argument count and its first argument beside itself.
std::string InstallArgumentWriter()
{
    std::string strFolder;
    EXPECT_TRUE(jxplat::MapDevicePath(u"\\Windows", &strFolder));
    mkdir(strFolder.c_str(), 0700);
    std::string strProgram = strFolder + "/ArgWriter.exe";
    std::ofstream(strProgram) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > \"$0.out.tmp\"\n"
                                 "mv \"$0.out.tmp\" \"$0.out\"\n";
    chmod(strProgram.c_str(), 0700);
    std::remove((strProgram + ".out").c_str());
    return strProgram + ".out";
}

std::string WaitForFile(const std::string& strPath)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(strPath);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(never written)";
}

TEST(ProcessStartTest, TheCommandLineIsOneArgumentAndEveryCallIsRecorded)
{
    std::string strOut = InstallArgumentWriter();
    jxplat::TakeProcessStarts();
    // Spaces, quotes and shell characters stay inside the one argument.
    char16_t szCommand[] = u"http://1.example.com/a b?\"c\";$(x)&y";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(u"\\Windows\\ArgWriter.exe", szCommand, nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, nullptr, &info));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ("1\nhttp://1.example.com/a b?\"c\";$(x)&y\n", WaitForFile(strOut));

    char16_t szPage[] = u"http://2.example.com/";
    EXPECT_FALSE(CreateProcessW(u"\\Program Files\\Missing\\Missing.exe", szPage, nullptr, nullptr, FALSE, 0,
                                nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

    std::vector<jxplat::ProcessStartRecord> starts = jxplat::TakeProcessStarts();
    ASSERT_EQ(2u, starts.size());
    EXPECT_EQ(u"\\Windows\\ArgWriter.exe", starts[0].strApplication);
    EXPECT_EQ(std::u16string(szCommand), starts[0].strCommandLine);
    EXPECT_TRUE(starts[0].bStarted);
    EXPECT_EQ(u"\\Program Files\\Missing\\Missing.exe", starts[1].strApplication);
    EXPECT_EQ(u"http://2.example.com/", starts[1].strCommandLine);
    EXPECT_FALSE(starts[1].bStarted);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), starts[1].dwError);
    EXPECT_TRUE(jxplat::TakeProcessStarts().empty());
}

} // namespace
