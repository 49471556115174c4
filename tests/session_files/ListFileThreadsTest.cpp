// Saves of one list file from two threads at once, and what a power cut needs of a save.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DeviceFiles.h"
#include "ListFile.h"
#include "jxplat/device.h"
#include "jxplat/foldersync.h"

namespace {

// Records(u'a', 7) gives a/first/7, a/second/7 and a/third/7; the first letter tells which thread
// saved them.
std::vector<std::u16string> Records(char16_t chWriter, int nRound)
{
    std::u16string strRound;
    for (char ch : std::to_string(nRound))
        strRound += char16_t(ch);
    return {std::u16string(1, chWriter) + u"/first/" + strRound,
            std::u16string(1, chWriter) + u"/second/" + strRound,
            std::u16string(1, chWriter) + u"/third/" + strRound};
}

// Every save succeeds and the file is always one save's records whole, never a mix or a loss.
TEST(ListFileThreads, TwoSavesOfOneFileNeitherTearItNorFail)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Race\\List";
    const int kRounds = 150;
    std::atomic<int> nFailed{0};
    auto writer = [&](char16_t chWriter) {
        for (int i = 0; i < kRounds; ++i)
            if (WriteListFileRecords(pszPath, Records(chWriter, i)) != 1)
                ++nFailed;
    };
    std::atomic<bool> bDone{false};
    // A plain int is enough: only the reader thread changes it, and it is looked at after that
    // thread has been joined.
    int nTorn = 0;
    std::thread reader([&] {
        std::vector<std::u16string> vecRead;
        while (!bDone.load()) {
            // Before the first save there is no file, so a read without records is passed over.
            // This also makes sure that vecRead[0] exists below.
            if (ReadListFileRecords(pszPath, &vecRead) != 1 || vecRead.empty())
                continue;
            bool bWhole = vecRead.size() == 3;
            for (const std::u16string& str : vecRead)
                bWhole = bWhole && str[0] == vecRead[0][0];
            nTorn += bWhole ? 0 : 1;
        }
    });
    std::thread first(writer, u'a');
    std::thread second(writer, u'b');
    first.join();
    second.join();
    // Set only after both writers are done, so the reader stays at work during all their saves.
    bDone = true;
    reader.join();
    EXPECT_EQ(nFailed.load(), 0);
    EXPECT_EQ(nTorn, 0);
    std::vector<std::u16string> vecLast;
    ASSERT_EQ(ReadListFileRecords(pszPath, &vecLast), 1);
    // Either thread may have saved last, but its final round is 149.
    EXPECT_TRUE(vecLast == Records(u'a', kRounds - 1) || vecLast == Records(u'b', kRounds - 1));
}

TEST(ListFileThreads, ASaveSyncsTheFolderOfTheRenamedFile)
{
    std::vector<std::string> vecSynced;
    jxplat::SetFolderSyncObserver([&](const std::string& strFolder) { vecSynced.push_back(strFolder); });
    ASSERT_EQ(WriteListFileRecords(u"\\Disk\\JxKivo\\Synced\\List", {u"1/x"}), 1);
    // The observer refers to the local vecSynced, so it must be removed before the test returns.
    jxplat::SetFolderSyncObserver({});
    std::string strHost;
    ASSERT_TRUE(jxplat::MapDevicePath(u"\\Disk\\JxKivo\\Synced", &strHost));
    // The observer gets host paths, so the device folder is mapped first; exactly one sync is
    // expected.
    EXPECT_EQ(vecSynced, std::vector<std::string>{strHost});
}

} // namespace
