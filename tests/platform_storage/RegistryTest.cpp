/*
 * Tests the registry calls and the text file that backs them. Most tests go through the
 * Win32-style functions, often by way of ReadDword and WriteDword; the RegistryFormat tests work
 * on the parser and formatter directly, with trees in memory. Where a second process is needed, a
 * RegistryTest starts this program again with a filter for one RegistryChild test and judges it by
 * its exit code. In an ordinary run the RegistryChild tests skip themselves. The registry is
 * shared by the tests and their children, so keys last from one test to the next, except where a
 * test wipes, seeds or replaces the whole.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "RegistryTree.h"
#include "StorageTestSupport.h"
#include "jxplat/debug.h"
#include "jxplat/foldersync.h"
#include "jxplat/registry.h"
#include "windows.h"

// POSIX leaves it to the program to declare environ. The tests copy it because posix_spawn takes a
// complete environment, not additions to the current one.
extern char** environ;

using namespace storagetest;
namespace fs = std::filesystem;

namespace {

// Opens, queries and closes anew on each call, so no key handle lives on between reads. If the
// open or the query fails, the caller gets 0xDEADBEEF, which no test expects, so a failed read
// shows up as a mismatch even without a status argument.
DWORD ReadDword(HKEY root, const char16_t* subkey, const char16_t* name, LONG* status = nullptr)
{
    HKEY key = nullptr;
    DWORD value = 0xDEADBEEF;
    LONG result = RegOpenKeyExW(root, subkey, 0, KEY_READ, &key);
    if (result == ERROR_SUCCESS) {
        DWORD size = sizeof value;
        DWORD type = 0;
        result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
    }
    if (status)
        *status = result;
    return value;
}

// Creates the key with its missing parents, or opens it if it is there, then sets the value. The
// first error is returned, and the key is closed whether or not the value could be set.
LONG WriteDword(HKEY root, const char16_t* subkey, const char16_t* name, DWORD value)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return result;
}

// Runs this test program again with only the named test, the role given in JX_REGISTRY_CHILD.
int RunChild(const char* test, const char* role)
{
    // The strings are all collected before any pointer to them is taken. Adding to env afterwards
    // could move them and leave envp pointing at freed memory.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string("JX_REGISTRY_CHILD=") + role);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    // Both envp and argv must end in a null pointer, since posix_spawn is given no counts.
    envp.push_back(nullptr);
    std::string filter = std::string("--gtest_filter=RegistryChild.") + test;
    // The link is resolved before the new program replaces the spawned process, so it still names
    // this test binary.
    char program[] = "/proc/self/exe";
    char* argv[] = {program, filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Zero means that the child ran without a failed check. A child that could not be started or
    // was killed by a signal gives -1. A skipped test also ends with 0, so the role variable must
    // reach the child and the test name must match.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Value names "parent7", "child12": distinct without regard to case.
std::u16string Numbered(const char16_t* prefix, DWORD i)
{
    std::u16string name = prefix;
    for (char ch : std::to_string(i))
        name.push_back(char16_t(ch));
    return name;
}

// Null in an ordinary run. The child tests ask only whether a role is set; its text is not
// compared.
const char* ChildRole()
{
    return getenv("JX_REGISTRY_CHILD");
}

TEST(RegistryTest, KeysMatchWithoutCaseAndTolerateBackslashes)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Theme", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // Relies on the key not being there yet, so nothing run earlier may create it.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const char16_t theme[] = u"Blue";
    ASSERT_EQ(
        RegSetValueExW(key, u"ThemeName", 0, REG_SZ, reinterpret_cast<const BYTE*>(theme), sizeof theme),
        ERROR_SUCCESS);
    RegCloseKey(key);

    // Another spelling and a trailing backslash must lead to the same key. The disposition shows
    // that it was opened and not made a second time.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\CORVANE\\theme\\", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    for (const char16_t* path :
         {u"Software\\Corvane\\Theme", u"SOFTWARE\\CORVANE\\THEME\\", u"\\software\\corvane\\theme"}) {
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        char16_t text[16] = {};
        DWORD size = sizeof text;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExW(key, u"THEMENAME", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, REG_SZ);
        // The size is in bytes and includes the terminator: five characters of two bytes make 10.
        EXPECT_EQ(size, sizeof theme);
        EXPECT_EQ(std::u16string(text), u"Blue");
        RegCloseKey(key);
    }
    // The same path under another root is another key, so the theme written under
    // HKEY_LOCAL_MACHINE must not appear here.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Corvane\\Theme", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x1234), u"x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

TEST(RegistryTest, QueriesReportSizesAndMissingValues)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, nullptr, 0, 0, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Key", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    const uint8_t blob[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    // Without a data buffer the call only reports type and size, whatever size held before; here
    // it goes in as 0.
    EXPECT_EQ(RegQueryValueExW(key, u"blob", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 5u);
    uint8_t small[4] = {};
    size = sizeof small;
    // Four bytes cannot take the five of the blob. The call fails but still reports 5, so a caller
    // can retry with a large enough buffer.
    EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    DWORD value = 0;
    size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"Silence", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_FILE_NOT_FOUND);
    // A data buffer without a size is refused, as the call could not know how much room there is.
    EXPECT_EQ(RegQueryValueExW(key, u"Key", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), nullptr),
              ERROR_INVALID_PARAMETER);

    EXPECT_EQ(RegDeleteValueW(key, u"BLOB"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Blob"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Volume", u"Key"), 1u);
}

TEST(RegistryTest, EnumeratesValuesAndSubkeysInCreationOrder)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Enum", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The names are deliberately not in alphabetical order, so a sorted listing would fail the
    // comparison below.
    for (const char16_t* name : {u"Zeta", u"Alpha", u"Mid"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key, name, 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    // The array holds a, 0, b, c, 0 and the literal's own terminator: two strings and the empty
    // one that ends the list, 12 bytes in all. The zeros inside must survive, so the data is
    // compared with memcmp and not as text.
    const char16_t multi[] = u"a\0bc\0";
    ASSERT_EQ(
        RegSetValueExW(key, u"List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
        ERROR_SUCCESS);
    const char16_t path[] = u"%Windows%\\x";
    // A null name sets the key's unnamed value. The enumeration below reports it with a name
    // length of 0.
    ASSERT_EQ(
        RegSetValueExW(key, nullptr, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path), sizeof path),
        ERROR_SUCCESS);

    std::vector<std::u16string> subkeys;
    char16_t name[64];
    for (DWORD i = 0;; ++i) {
        // chars goes in as the room in the buffer and comes back as the name's length without its
        // terminator, so it must be reset in each round. The assert below also ends the loop on an
        // unexpected error, which would otherwise never reach the end of the list.
        DWORD chars = 64;
        const LONG result = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        EXPECT_EQ(chars, std::u16string(name).size());
        subkeys.emplace_back(name);
    }
    EXPECT_EQ(subkeys, (std::vector<std::u16string>{u"Zeta", u"Alpha", u"Mid"}));

    // "Zeta" needs five characters with its terminator, so room for two must give ERROR_MORE_DATA
    // and not a cut name.
    DWORD chars = 2;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD type = 0;
    BYTE data[64];
    DWORD size = sizeof data;
    chars = 64;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"List");
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(size, sizeof multi);
    EXPECT_EQ(memcmp(data, multi, sizeof multi), 0);
    chars = 64;
    size = sizeof data;
    ASSERT_EQ(RegEnumValueW(key, 1, name, &chars, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(chars, 0u);
    EXPECT_EQ(type, REG_EXPAND_SZ);
    chars = 64;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subkeyCount = 0;
    DWORD valueCount = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeyCount, nullptr, nullptr, &valueCount,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeyCount, 3u);
    EXPECT_EQ(valueCount, 2u);
    RegCloseKey(key);
}

TEST(RegistryTest, DeletingAKeyTakesItsSubtreeAndStrandsItsHandles)
{
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"Doomed\\Inner\\Deep", u"v", 7), ERROR_SUCCESS);
    HKEY inner = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Doomed\\Inner", 0, 0, &inner), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"doomed"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"doomed"), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    // The value v was set in Deep, not in Inner, so a live Inner would answer
    // ERROR_FILE_NOT_FOUND. ERROR_KEY_DELETED shows that the handle knows its key is gone. It must
    // still be closed, and that works exactly once.
    EXPECT_EQ(RegQueryValueExW(inner, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(inner), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(inner), ERROR_INVALID_HANDLE);
    LONG status = 0;
    ReadDword(HKEY_LOCAL_MACHINE, u"Doomed\\Inner\\Deep", u"v", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
}

TEST(RegistryTest, ChangesPersistAcrossAnotherProcess)
{
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"System\\TextCodec", u"DefaultCodePage", 936), ERROR_SUCCESS);
    // The child reads the parent's value and writes its own; the parent sees the child's at its next read.
    ASSERT_EQ(RunChild("ReadsAndWrites", "readwrite"), 0);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"system\\textcodec", u"FromChild"), 4242u);
    // This process wrote 936 itself, so reading 65001 proves that it does not answer from what it
    // remembers.
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"System\\TextCodec", u"DefaultCodePage"), 65001u);
}

TEST(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    // The child is started here and not by RunChild, which would wait for it to end; both
    // processes have to write at the same time.
    pid_t child = 0;
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back("JX_REGISTRY_CHILD=race");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char program[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=RegistryChild.WritesManyValues";
        char* argv[] = {program, filter, nullptr};
        // The new program has its own copy of arguments and environment once it is started, so the
        // vectors may go at the end of this block while the child runs on.
        ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, argv, envp.data()), 0);
    }
    // Each write changes the one file that both processes share. If one of them wrote back a tree
    // read before the other's change, that change would be lost. The names do not overlap, so all
    // 80 values must be there at the end.
    for (DWORD i = 0; i < 40; ++i)
        ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"Race", Numbered(u"parent", i).c_str(), i), ERROR_SUCCESS);
    int status = 0;
    // The child has to be finished before the values are counted, or its last ones might not be
    // written yet.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (DWORD i = 0; i < 40; ++i) {
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Race", Numbered(u"parent", i).c_str()), i);
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Race", Numbered(u"child", i).c_str()), i);
    }
}

// A reader keeps the lock file open between its reads: with the device root's files wiped under it, it
// reads the registry as empty and then sees what another process writes there.
TEST(RegistryTest, AReaderSeesTheWritesMadeAfterItsDeviceRootWasWiped)
{
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"Once", u"v", 7), ERROR_SUCCESS);
    // This read comes before the files are removed on purpose: it makes this process a reader that
    // already has the lock file open.
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Once", u"v"), 7u);
    fs::remove(HostPath(".registry"));
    fs::remove(HostPath(".registry.lock"));
    LONG status = ERROR_SUCCESS;
    ReadDword(HKEY_LOCAL_MACHINE, u"Once", u"v", &status);
    EXPECT_NE(status, ERROR_SUCCESS);
    ASSERT_EQ(RunChild("WritesOnce", "once"), 0);
    // The child writes 1 where this process wrote 7, so the value can only come from the file made
    // after the wipe.
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Once", u"v"), 1u);
}

TEST(RegistryTest, AFileEditedByHandIsReadAgainBeforeTheNextChange)
{
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"Edited", u"Before", 1), ERROR_SUCCESS);
    std::ifstream in(HostPath(".registry"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The appended section names a key that the file already has. Its values join those of the
    // first section, as the check on Before shows at the end.
    text += "[HKEY_LOCAL_MACHINE\\Edited]\n\"ByHand\"=dword:00000002\n";
    std::ofstream(HostPath(".registry"), std::ios::binary | std::ios::trunc) << text;

    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Edited", u"ByHand"), 2u);
    // The write has to start from the edited file. Started from the tree in memory, it would drop
    // ByHand.
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"Edited", u"After", 3), ERROR_SUCCESS);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Edited", u"ByHand"), 2u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Edited", u"Before"), 1u);
}

TEST(RegistryTest, AMalformedFileIsReportedKeptAndTakenAsEmpty)
{
    // The child overwrites the shared registry file with its own text, so keys written by earlier
    // tests are gone after this one. The same holds for the next test.
    ASSERT_EQ(RunChild("FindsMalformedFile", "malformed"), 0);
}

TEST(RegistryTest, ADamagedLineCostsOnlyItselfAlsoAtTheNextWrite)
{
    ASSERT_EQ(RunChild("FindsDamagedLine", "damaged"), 0);
}

TEST(RegistryTest, AWriteSyncsTheRootAndClearsTemporariesOfDeadWriters)
{
    const fs::path stale = HostPath(".registry.tmp-999999999");
    std::ofstream(stale) << "JXKIVO-REGISTRY 1\n";
    // The leftover file is planted before the child starts, and the child's single write is what
    // has to clear it away.
    ASSERT_EQ(RunChild("WritesOnce", "once"), 0);
    EXPECT_FALSE(fs::exists(stale)) << "left by a writer that died";

    std::vector<std::string> synced;
    jxplat::SetFolderSyncObserver([&](const std::string& folder) { synced.push_back(folder); });
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"Synced", u"v", 1), ERROR_SUCCESS);
    // The observer refers to the local vector, so it is taken out before that goes out of scope.
    // The check for an empty list follows because the loop below would pass with nothing to look
    // at.
    jxplat::SetFolderSyncObserver({});
    ASSERT_FALSE(synced.empty());
    for (const std::string& folder : synced)
        EXPECT_EQ(fs::path(folder), HostPath(".registry").parent_path());
}

// Also run by AReaderSeesTheWritesMadeAfterItsDeviceRootWasWiped, which expects exactly this key,
// name and value.
TEST(RegistryChild, WritesOnce)
{
    if (!ChildRole())
        GTEST_SKIP() << "run by AWriteSyncsTheRootAndClearsTemporariesOfDeadWriters";
    EXPECT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"Once", u"v", 1), ERROR_SUCCESS);
}

TEST(RegistryTest, VolatileKeysAreForgottenAtARestart)
{
    HKEY key = nullptr;
    // The volatile key must exist before WriteDword uses the path. WriteDword passes no volatile
    // option, so it would create a lasting key; on an existing one the option has no effect.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Volatile", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Volatile", u"Calls", 3), ERROR_SUCCESS);
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Lasting", u"Calls", 4), ERROR_SUCCESS);
    // A lasting key below a volatile one would lose its parent at the restart, so it is refused.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Volatile\\Child", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, 0, nullptr, &key, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    // Until the restart the volatile key is there for every process.
    ASSERT_EQ(RunChild("SeesVolatileKey", "volatile"), 0);

    jxplat::RegistryRestart();
    LONG status = 0;
    ReadDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Volatile", u"Calls", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Lasting", u"Calls"), 4u);
}

TEST(RegistryTest, TestsCanSeedTheWholeRegistry)
{
    // Seed text needs no header line, unlike the registry file. It replaces the whole registry and
    // does not add to it.
    ASSERT_TRUE(jxplat::SeedRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Theme]\n"
                                     "\"ThemeName\"=sz:\"Blue\"\n"
                                     "[HKEY_CURRENT_USER\\ControlPanel\\Volume]\n"
                                     "\"Silence\"=dword:00000001\n"));
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Volume", u"Silence"), 1u);
    LONG status = 0;
    ReadDword(HKEY_LOCAL_MACHINE, u"Race", u"parent0", &status); // what was there before is gone
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    EXPECT_NE(jxplat::RegistryText().find("\"ThemeName\"=sz:\"Blue\""), std::string::npos);

    // Text that names an unknown root is refused as a whole. The value seeded before is still
    // there, so a failed seed leaves the registry as it was.
    EXPECT_FALSE(jxplat::SeedRegistry("[HKEY_NOWHERE]\n"));
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Volume", u"Silence"), 1u);
}

TEST(RegistryChild, SeesVolatileKey)
{
    if (!ChildRole())
        GTEST_SKIP() << "run by VolatileKeysAreForgottenAtARestart";
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"software\\corvane\\volatile", u"calls"), 3u);
}

TEST(RegistryChild, ReadsAndWrites)
{
    if (!ChildRole())
        GTEST_SKIP() << "run by ChangesPersistAcrossAnotherProcess";
    // The read has to come first, as the last write below replaces the parent's 936.
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"SYSTEM\\TEXTCODEC", u"defaultcodepage"), 936u);
    EXPECT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"System\\TextCodec", u"FromChild", 4242), ERROR_SUCCESS);
    EXPECT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"System\\TextCodec", u"DefaultCodePage", 65001), ERROR_SUCCESS);
}

TEST(RegistryChild, WritesManyValues)
{
    if (!ChildRole())
        GTEST_SKIP() << "run by TwoProcessesWritingAtOnceLoseNothing";
    // The first failed write ends the test, and the parent sees it as an exit code other than 0.
    for (DWORD i = 0; i < 40; ++i)
        ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"Race", Numbered(u"child", i).c_str(), i), ERROR_SUCCESS);
}

// Runs in a process of its own, so its registry is read from the file it finds.
TEST(RegistryChild, FindsMalformedFile)
{
    if (!ChildRole())
        GTEST_SKIP() << "run by AMalformedFileIsReportedKeptAndTakenAsEmpty";
    const fs::path file = HostPath(".registry");
    const std::string garbage = "JXKIVO-REGISTRY 1\n[HKEY_LOCAL_MACHINE\\x]\n\"v\"=dword:zz\n";
    // A copy left by an earlier run is removed, so the one compared below was surely made by this
    // read.
    fs::remove(HostPath(".registry.bad"));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;

    std::vector<std::u16string> reports;
    // The sink is set before the first registry call, because the report comes when the file is
    // read. It refers to the local vector and is taken out again afterwards.
    jxplat::SetDebugOutputSink([&](const std::u16string& text) { reports.push_back(text); });
    LONG status = 0;
    ReadDword(HKEY_LOCAL_MACHINE, u"x", u"v", &status);
    // The code is the same for a missing key and a missing value, so this shows only that the
    // damaged value was not taken up.
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    jxplat::SetDebugOutputSink({});
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find(u"malformed"), std::u16string::npos);

    std::ifstream bad(HostPath(".registry.bad"), std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(bad)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, garbage);
    // The next change writes a sound file again.
    EXPECT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"x", u"v", 1), ERROR_SUCCESS);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"x", u"v"), 1u);
}

// A file with one damaged line, read in a process of its own; the next write keeps every other key.
TEST(RegistryChild, FindsDamagedLine)
{
    if (!ChildRole())
        GTEST_SKIP() << "run by ADamagedLineCostsOnlyItselfAlsoAtTheNextWrite";
    const fs::path file = HostPath(".registry");
    // Two damages in one file: a stray line among the values, and a last line cut off inside its
    // text. Also follows the stray line, so finding B shows that reading went on past it.
    const std::string damaged = "JXKIVO-REGISTRY 1\n[HKEY_LOCAL_MACHINE\\Kept]\n\"A\"=dword:00000001\n"
                                "garbage\n[HKEY_LOCAL_MACHINE\\Also]\n\"B\"=dword:00000002\n\"C\"=sz:\"tru";
    fs::remove(HostPath(".registry.bad"));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Kept", u"A"), 1u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Also", u"B"), 2u);
    // The write puts out the tree that was read, not the old text, so A and B survive only if they
    // were parsed. The damaged original remains in .registry.bad.
    ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, u"New", u"D", 4), ERROR_SUCCESS);
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("\"A\"=dword:00000001"), std::string::npos) << written;
    EXPECT_NE(written.find("\"B\"=dword:00000002"), std::string::npos) << written;
    EXPECT_NE(written.find("\"D\"=dword:00000004"), std::string::npos) << written;
    EXPECT_TRUE(fs::exists(HostPath(".registry.bad")));
}

// Each damage skips its own line (and a damaged key's values), never the well-formed rest.
TEST(RegistryFormat, EveryWellFormedKeyOfADamagedTextIsRead)
{
    // One key stands before the damage and one after it in most cases. Finding z with its value
    // shows that the parser picked up again after the bad line.
    const std::string good = "[HKEY_USERS\\a]\n\"v\"=dword:00000001\n";
    const std::string tail = "[HKEY_USERS\\z]\n\"w\"=dword:00000002\n";
    struct Case
    {
        const char* what;
        std::string text;
        bool clean;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBFJXKIVO-REGISTRY 1\n" + good + tail, true},
        {"garbage line", "JXKIVO-REGISTRY 1\n" + good + "\x01\xFFgarbage\n" + tail, false},
        {"truncated mid-line", "JXKIVO-REGISTRY 1\n" + good + tail + "\"t\"=sz:\"cut", false},
        {"truncated key line", "JXKIVO-REGISTRY 1\n" + good + tail + "[HKEY_USERS\\q", false},
        {"damaged key", "JXKIVO-REGISTRY 1\n" + good + "[HKEY_USERS\\%G0]\n\"x\"=dword:00000009\n" + tail,
         false},
        {"damaged header", "JXKIVO-REGISTR\n" + good + tail, false},
        {"damaged boot", "JXKIVO-REGISTRY 1\nboot \x01\n" + good + tail, false},
    };
    // The result and the error text must agree: false with a message if anything was skipped, true
    // without one otherwise. A byte-order mark counts as no damage. The tree is filled in either
    // case, so false does not mean that nothing was read.
    for (const Case& c : cases) {
        jxplat::CRegistryTree tree;
        std::string boot;
        std::string error;
        EXPECT_EQ(jxplat::ParseRegistryText(c.text, &tree, &boot, &error), c.clean) << c.what;
        EXPECT_EQ(error.empty(), c.clean) << c.what;
        const jxplat::CRegistryKey* a = tree.Root(3).FindSubkey(u"a");
        const jxplat::CRegistryKey* z = tree.Root(3).FindSubkey(u"z");
        ASSERT_TRUE(a && z) << c.what;
        EXPECT_EQ(a->Values().size(), 1u) << c.what; // nothing of a damaged key lands in the one before
        // In the text cut off mid-line the unfinished value t would belong to z; it must be left
        // out and not stored with half its text.
        EXPECT_EQ(z->Values().size(), 1u) << c.what;
        // Neither the cut-off key q nor the key with the bad escape %G0 may appear, so only a and
        // z remain.
        EXPECT_EQ(tree.Root(3).Subkeys().size(), 2u) << c.what;
    }
}

TEST(RegistryFormat, EveryValueSurvivesTheRoundTrip)
{
    jxplat::CRegistryTree tree;
    bool created = false;
    jxplat::CRegistryKey* key =
        tree.Root(2).OpenSubkey(u"Soft[ware]", &created)->OpenSubkey(u"名字 %\"x\"", &created);
    // Data is given as raw bytes, two to a character with the low byte first: this is "hi" with
    // its terminator, under the unnamed value. The values after it do not fit their type's usual
    // form, such as text without a terminator, text of three bytes or a dword of one byte, and
    // must come back byte for byte.
    key->SetValue(u"", 1, {'h', 0, 'i', 0, 0, 0});
    key->SetValue(u"unterminated", 1, {'h', 0});
    key->SetValue(u"odd", 2, {1, 2, 3});
    key->SetValue(u"dword", 4, {1, 2, 3, 4});
    key->SetValue(u"short dword", 4, {1});
    // A line break, a backslash and a quote in a name would break the line-based format if they
    // were written as they are.
    key->SetValue(u"line\nbreak\\\"", 7, {'a', 0, 0, 0, 0, 0});
    // A low surrogate on its own has no valid UTF-8 form, so this name too comes back only if the
    // writer escapes it. Its data is empty, which must not lose the value.
    key->SetValue(std::u16string(1, char16_t(0xDC00)), 3, {});
    // A key without values or subkeys has to be written as well, or it would vanish from the file.
    tree.Root(0).OpenSubkey(u"empty", &created);
    tree.Root(1).OpenSubkey(u"gone at restart", &created)->SetVolatile(true);

    const std::string text = jxplat::FormatRegistryText(tree, "boot-1");
    jxplat::CRegistryTree back;
    std::string boot;
    std::string error;
    ASSERT_TRUE(jxplat::ParseRegistryText(text, &back, &boot, &error)) << error << "\n" << text;
    EXPECT_TRUE(back == tree) << text;
    EXPECT_EQ(boot, "boot-1");
    // Writing the tree just read gives the same text again, so repeated reading and writing cannot
    // make the file drift.
    EXPECT_EQ(jxplat::FormatRegistryText(back, boot), text);
    // Dropping from the tree that was read back shows that the volatile mark itself went through
    // the text. The empty key without the mark stays.
    back.DropVolatile();
    EXPECT_EQ(back.Root(1).FindSubkey(u"GONE AT RESTART"), nullptr);
    EXPECT_NE(back.Root(0).FindSubkey(u"empty"), nullptr);
}

TEST(RegistryFormat, MalformedTextIsRefused)
{
    // Apart from the first, each text begins with a sound header, so the refusal is due to the
    // line that follows.
    const char* bad[] = {
        "not a registry\n",
        "JXKIVO-REGISTRY 1\n\"v\"=dword:00000001\n",               // value before any key
        "JXKIVO-REGISTRY 1\n[HKEY_NOWHERE\\x]\n",                  // unknown root
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\x\n",                     // no closing bracket
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\\\x]\n",                  // empty key name
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\x]\n\"v\"=dword:1\n",     // short dword
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\x]\n\"v\"=hex(3):0\n",    // odd hex
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\x]\n\"v\"=sz:\"a\n",      // open text
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\x]\n\"v\"=sz:\"%G0\"\n",  // bad escape
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\x]\n\"v\"=sz:\"\xC3\"\n", // bad UTF-8
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\x]\nv=dword:00000001\n",
        "JXKIVO-REGISTRY 1\n[HKEY_USERS] volatile\n",   // a volatile root
        "JXKIVO-REGISTRY 1\n[HKEY_USERS\\x]\nboot 1\n", // boot line out of place
    };
    for (const char* text : bad) {
        // Everything is made new for each text, so a message left from the one before cannot pass
        // for this one's.
        jxplat::CRegistryTree tree;
        std::string boot;
        std::string error;
        EXPECT_FALSE(jxplat::ParseRegistryText(text, &tree, &boot, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
