// Machine-wide named mutexes, events and file mappings, seen from a second process.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows.h"

// Checks that mutexes, events and file mappings made under a name are one object across processes.
// A test creates the object here, runs the JX_KERNEL_PEER program through CPeer with a verb and
// the name, and compares the peer's exit code or output lines with what this process sees. Tests
// that depend on a peer's progress first read a line from it or wait on the object itself. The
// names must be free at the start and are given up by closing handles, since a leftover handle
// changes what the next create reports.
extern char** environ;

namespace {

// Copies each char into one UTF-16 unit without decoding, which is right for ASCII names only.
std::u16string Widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// A name no other test run on this device root uses.
std::string UniqueName(const char* base)
{
    // Within one run the id is the same, so each test has to bring its own base.
    return std::string(base) + "_" + std::to_string(getpid());
}

// A peer process; stdin and stdout are pipes when talk is set.
class CPeer
{
public:
    explicit CPeer(std::vector<std::string> args, bool talk = false, const char* extraEnv = nullptr)
    {
        // posix_spawn does no PATH search and takes argv[0] as the file to run, so the program
        // goes in front: {"try", name} becomes peer, "try", name.
        args.insert(args.begin(), JX_KERNEL_PEER);
        // Holds pointers into the strings of args, so args must not change between here and the
        // spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int toPeer[2] = {-1, -1}, fromPeer[2] = {-1, -1};
        if (talk) {
            EXPECT_EQ(pipe(toPeer), 0);
            EXPECT_EQ(pipe(fromPeer), 0);
            posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
            posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
            // Stderr joins stdout in the one pipe, which is how ReadLine gets to see trace output.
            posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 2);
            // Without this the peer would hold a write end of its own stdin and could not see end
            // of input there.
            posix_spawn_file_actions_addclose(&actions, toPeer[1]);
            posix_spawn_file_actions_addclose(&actions, fromPeer[0]);
        }
        std::vector<char*> env;
        // An inherited JXKIVO_DEBUG is dropped, so only a test that passes it in extraEnv turns it
        // on. The 13 characters include the equals sign.
        for (char** e = environ; *e; ++e)
            if (strncmp(*e, "JXKIVO_DEBUG=", 13) != 0)
                env.push_back(*e);
        // Declared outside the if because env keeps a pointer into it until the spawn.
        std::string extra = extraEnv ? extraEnv : "";
        if (extraEnv)
            env.push_back(extra.data());
        env.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (talk) {
            // The parent must give up the peer's ends: with a write end still open here, ReadLine
            // would block after the peer had ended instead of seeing end of file.
            close(toPeer[0]);
            close(fromPeer[1]);
            m_toPeer = toPeer[1];
            m_fromPeer = fromPeer[0];
        }
    }
    ~CPeer()
    {
        // Reaps a peer the test did not finish. The pipes close only afterwards, so a peer that
        // reads until end of input has to be killed first.
        if (m_pid > 0)
            Finish();
        if (m_toPeer >= 0)
            close(m_toPeer);
        if (m_fromPeer >= 0)
            close(m_fromPeer);
    }

    // Reads one byte at a time so nothing beyond the newline is lost to the next call. End of file
    // or an error also ends the line, so a silent peer that exits gives an empty string.
    std::string ReadLine()
    {
        std::string line;
        char c;
        while (read(m_fromPeer, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }
    void Say(const char* text) { EXPECT_GT(write(m_toPeer, text, strlen(text)), 0); }
    // Only sends the signal; the peer may still be alive on return, until Finish has reaped it.
    void Kill() { kill(m_pid, SIGKILL); }
    // Blocks until the peer ends and gives its exit code, or -1 if a signal ended it. Clearing
    // m_pid keeps the destructor from waiting a second time.
    int Finish()
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_toPeer = -1;
    int m_fromPeer = -1;
};

int RunPeer(std::vector<std::string> args)
{
    return CPeer(std::move(args)).Finish();
}

// Exit codes agreed with the peer: this pair answers "exists", the next three report how a wait
// for a mutex came out.
constexpr int kExists = 0, kMissing = 1;
constexpr int kGot = 0, kTimedOut = 2, kAbandoned = 3;

TEST(NamedMutex, SecondProcessSeesItUntilTheLastHandleCloses)
{
    std::string name = UniqueName("JxTestMutex");
    std::u16string wide = Widen(name);
    EXPECT_EQ(RunPeer({"exists", name}), kMissing);

    HANDLE first = CreateMutexW(nullptr, FALSE, wide.c_str());
    ASSERT_NE(first, nullptr);
    // Create succeeds for a new and an existing name alike; only the last error tells them apart,
    // so it is read before any other call.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    HANDLE second = CreateMutexW(nullptr, FALSE, wide.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(RunPeer({"exists", name}), kExists);

    CloseHandle(first);
    EXPECT_EQ(RunPeer({"exists", name}), kExists);
    CloseHandle(second);
    EXPECT_EQ(RunPeer({"exists", name}), kMissing);
    HANDLE again = CreateMutexW(nullptr, FALSE, wide.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    CloseHandle(again);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, wide.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(NamedMutex, OwnershipExcludesOtherProcessesAndWakesTheirWaits)
{
    std::string name = UniqueName("JxTestOwner");
    std::u16string wide = Widen(name);
    HANDLE h = CreateMutexW(nullptr, TRUE, wide.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(RunPeer({"try", name}), kTimedOut);
    // Recursion within the owning thread.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    // Creating with TRUE counted one ownership and the wait a second, so this release leaves one
    // and the peer still times out.
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(RunPeer({"try", name}), kTimedOut);

    CPeer waiter({"wait", name});
    // Gives the peer time to block. A slower peer finds the mutex already free and passes too,
    // without testing the wake.
    usleep(100 * 1000);
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(waiter.Finish(), kGot);
    // The waiter ended owning it.
    EXPECT_EQ(RunPeer({"try", name}), kAbandoned);
    // Abandonment is reported once: the peer before took the mutex and gave it back, so this one
    // gets it normally.
    EXPECT_EQ(RunPeer({"try", name}), kGot);
    CloseHandle(h);
}

TEST(NamedMutex, OwnerProcessEndingAbandonsIt)
{
    std::string name = UniqueName("JxTestAbandon");
    std::u16string wide = Widen(name);
    HANDLE h = CreateMutexW(nullptr, FALSE, wide.c_str());
    CPeer holder({"hold", name}, true);
    // Until this line arrives the peer may not own the mutex yet.
    ASSERT_EQ(holder.ReadLine(), "held");
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    holder.Kill();
    // The kill may take a moment to act, hence the long time-out. An abandoned result still hands
    // over ownership, so a release must follow.
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    ReleaseMutex(h);
    CloseHandle(h);
}

TEST(NamedMutex, NameVanishesWithTheProcessesThatHeldIt)
{
    std::string name = UniqueName("JxTestVanish");
    {
        CPeer holder({"hold", name}, true);
        ASSERT_EQ(holder.ReadLine(), "held");
        EXPECT_EQ(RunPeer({"exists", name}), kExists);
        // The destructor at the end of this block reaps the peer, so its handle is gone before the
        // create below.
        holder.Kill();
    }
    HANDLE h = CreateMutexW(nullptr, FALSE, Widen(name).c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    ReleaseMutex(h);
    CloseHandle(h);
}

TEST(NamedEvent, HandlesOfOneNameShareTheEvent)
{
    std::u16string name = Widen(UniqueName("JxTestEvent"));
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    HANDLE a = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    // Asks for manual reset and signalled, both of which must be ignored because the name exists.
    HANDLE b = CreateEventW(nullptr, TRUE, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    HANDLE c = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(c, nullptr);
    // The first creator's kind (auto reset, not signalled) holds.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
}

TEST(NamedEvent, SetInAnotherProcessEndsTheWaitHere)
{
    std::string name = UniqueName("JxTestRemoteEvent");
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, Widen(name).c_str());
    CPeer setter({"set-event", name});
    // The peer may set the event before this wait starts; the event stays signalled until a wait
    // takes it, so the order does not matter.
    EXPECT_EQ(WaitForSingleObject(ev, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(setter.Finish(), 0);
    // Auto reset: the wait took the signal.
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    CloseHandle(ev);
    EXPECT_EQ(RunPeer({"set-event", name}), 8);
}

TEST(FileMapping, NamedMemoryIsSharedBetweenProcesses)
{
    std::string name = UniqueName("JxTestMap");
    std::u16string wide = Widen(name);
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, wide.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, wide.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    // A length of 0 maps everything from the offset to the end, here 8192 bytes, so index 8191 is
    // the last and must read as zero.
    auto* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[8191], 0);
    strcpy(view, "hello");

    // The smaller size is ignored for an existing name: the 8192-byte view below could not be
    // mapped from a 100-byte object.
    HANDLE again = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, wide.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    auto* whole = static_cast<char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 8192));
    ASSERT_NE(whole, nullptr);
    EXPECT_STREQ(whole, "hello");
    UnmapViewOfFile(whole);
    CloseHandle(again);
    EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 8193), nullptr);

    CPeer reader({"read-map", name}, true);
    EXPECT_EQ(reader.ReadLine(), "hello");
    EXPECT_EQ(reader.Finish(), 0);
    // The view keeps the mapping alive after its handle is closed.
    CloseHandle(h);
    EXPECT_EQ(RunPeer({"write-map", name, "pong"}), 0);
    EXPECT_STREQ(view, "pong");
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_NE(RunPeer({"read-map", name}), 0);
}

TEST(DebugOutput, WithJxkivoDebugSetTracesAreUtf8LinesOnStderrWithControlsEscaped)
{
    CPeer tracer({"trace", "go"}, true, "JXKIVO_DEBUG=1");
    EXPECT_EQ(tracer.ReadLine(), "go 5\\x1B[31m");
    // These three bytes are U+4E2D in UTF-8.
    EXPECT_EQ(tracer.ReadLine(), "\xE4\xB8\xAD");
    EXPECT_EQ(tracer.Finish(), 0);
    CPeer quiet({"trace", "go"}, true);
    // With the variable stripped the peer writes nothing, and end of file gives the empty line.
    EXPECT_EQ(quiet.ReadLine(), "");
    EXPECT_EQ(quiet.Finish(), 0);
}

TEST(FileMapping, UnnamedMappingNeedsASize)
{
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
    ASSERT_NE(h, nullptr);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    view[99] = 7;
    UnmapViewOfFile(view);
    CloseHandle(h);
}

} // namespace
