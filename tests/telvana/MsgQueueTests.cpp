// Message queues: whole messages in order, limits, time-outs on the test clock, broken queues,
// closing under a blocked read, names shared between processes.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "jxplat/clock.h"
#include "MsgQueueArea.h"
#include "jxplat/device.h"
#include "msgqueue.h"
#include "windows.h"

// Exercises the message-queue calls on real queues, mostly through a reader and a writer handle
// opened on one name. CPeer starts a second program where a test needs another process, or one
// that dies at a chosen moment, and CAreaView maps a queue's file so that a test can damage it.
// Opening a queue reports through the last error whether it was new or already there, so that
// error is read before any other call. Tests with a blocked thread pause in real time to let it
// block, then free it by a read, a close or the manual clock, which TearDown puts back to real
// time.
extern char** environ;

namespace {

using Bytes = std::vector<unsigned char>;

// With the defaults the count is unlimited and messages may have the largest size. The limits take
// effect for the handle that creates the queue; a later opener gets the queue as it stands. A null
// name makes an unnamed queue.
HANDLE MakeQueue(const char16_t* name, bool reader, DWORD flags = MSGQUEUE_ALLOW_BROKEN,
                 DWORD maxMessages = 0, DWORD cbMax = MSGQUEUE_MAX_MESSAGE_SIZE)
{
    MSGQUEUEOPTIONS o = {};
    o.dwSize = sizeof(o);
    o.dwFlags = flags;
    o.dwMaxMessages = maxMessages;
    o.cbMaxMessage = cbMax;
    o.bReadAccess = reader ? TRUE : FALSE;
    return CreateMsgQueue(name, &o);
}

// Bytes step by 7 from seed * 31, modulo 256: seed 2 gives 62, 69, 76. Neighbouring seeds start
// differently, so a swapped message or a shifted byte shows up in a comparison.
Bytes Pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (unsigned char)(seed * 31 + i * 7);
    return b;
}

std::string Hex(const Bytes& b)
{
    std::string s;
    char t[3];
    for (unsigned char c : b) {
        std::snprintf(t, sizeof(t), "%02x", c);
        s += t;
    }
    return s;
}

// With the default time-out of 0 a full queue fails at once. The call takes a pointer to non-const
// data, hence the cast.
bool Write(HANDLE h, const Bytes& b, DWORD timeout = 0)
{
    return WriteMsgQueue(h, const_cast<unsigned char*>(b.data()), DWORD(b.size()), timeout, 0) != FALSE;
}

// The buffer is made as large as a message can be and then cut to the size read. After a failure
// it keeps its full size, filled with zeros, so callers look at the result first.
bool Read(HANDLE h, Bytes* out, DWORD timeout = 0)
{
    out->assign(MSGQUEUE_MAX_MESSAGE_SIZE, 0);
    DWORD n = 0, flags = 0;
    if (!ReadMsgQueue(h, out->data(), DWORD(out->size()), &n, timeout, &flags))
        return false;
    out->resize(n);
    return true;
}

// The peer program, its output read line by line.
class CPeer
{
public:
    explicit CPeer(std::vector<std::string> args)
    {
        int fds[2];
        EXPECT_EQ(0, pipe(fds));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The peer's standard output goes into the pipe, and Line reads the other end.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string program = MSGQUEUE_PEER_PROGRAM;
        std::vector<char*> argv{program.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Moving the vector hands over its storage without moving the strings, so the pointers
        // collected in argv stay valid for the spawn.
        m_args = std::move(args);
        EXPECT_EQ(0, posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ));
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end must go, or a read would never see the end of output
        // after the peer exits.
        close(fds[1]);
        m_fd = fds[0];
    }
    ~CPeer()
    {
        // Wait sets m_pid to -1, so a peer already waited for is not signalled again under a
        // number that may have been reused.
        if (m_pid > 0)
            Kill();
        close(m_fd);
    }
    // Reads a byte at a time, so nothing beyond the newline is taken from the next call. If the
    // peer ends early the result is what came so far, possibly empty, and the caller's comparison
    // fails instead of hanging.
    std::string Line()
    {
        std::string line;
        char c;
        while (read(m_fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    int Wait()
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        // The peer's exit code, or -1 when a signal ended it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // SIGKILL gives the peer no chance to close its queue. The wait then reaps it, so on return
    // its process id no longer stands for a living or zombie process.
    void Kill()
    {
        kill(m_pid, SIGKILL);
        Wait();
    }

private:
    std::vector<std::string> m_args;
    pid_t m_pid = -1;
    int m_fd = -1;
};

class MsgQueueTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The clock is shared by the whole process, so a manual one would leak into the next test.
        if (jxplat::TickIsManual())
            jxplat::TickSetReal();
    }
};

TEST_F(MsgQueueTest, MessagesArriveWholeAndInOrder)
{
    HANDLE r = MakeQueue(u"fifo", true);
    HANDLE w = MakeQueue(u"fifo", false);
    ASSERT_TRUE(r && w);
    // Covers the empty message, odd lengths that need padding to a multiple of eight, and the
    // largest size allowed.
    const size_t sizes[] = {0, 1, 7, 20, 152, 4095, MSGQUEUE_MAX_MESSAGE_SIZE};
    for (unsigned i = 0; i < 7; ++i)
        ASSERT_TRUE(Write(w, Pattern(sizes[i], i)));
    // Many small ones wrap the ring more than once.
    for (unsigned i = 0; i < 7; ++i) {
        Bytes got;
        ASSERT_TRUE(Read(r, &got));
        EXPECT_EQ(Pattern(sizes[i], i), got) << "message " << i;
    }
    Bytes got;
    // The queue is empty by now, and a zero time-out reports that as ERROR_TIMEOUT.
    EXPECT_FALSE(Read(r, &got));
    EXPECT_EQ(DWORD(ERROR_TIMEOUT), GetLastError());

    // An alert travels in its place in the order and says so.
    Bytes plain = Pattern(3, 1), alert = Pattern(3, 2);
    ASSERT_TRUE(WriteMsgQueue(w, plain.data(), 3, 0, 0));
    ASSERT_TRUE(WriteMsgQueue(w, alert.data(), 3, 0, MSGQUEUE_MSGALERT));
    BYTE buffer[8];
    // Starts at a value that is not expected back, so the check for 0 proves that the read wrote
    // the flags.
    DWORD n = 0, flags = 7;
    ASSERT_TRUE(ReadMsgQueue(r, buffer, sizeof(buffer), &n, 0, &flags));
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(plain, Bytes(buffer, buffer + n));
    ASSERT_TRUE(ReadMsgQueue(r, buffer, sizeof(buffer), &n, 0, &flags));
    EXPECT_EQ(DWORD(MSGQUEUE_MSGALERT), flags);
    EXPECT_EQ(alert, Bytes(buffer, buffer + n));
    CloseMsgQueue(w);
    CloseMsgQueue(r);
}

TEST_F(MsgQueueTest, RingWrapsManyTimesWithoutLosingBytes)
{
    // The small limits keep the ring small, while the loop sends roughly a quarter of a million
    // bytes through it.
    HANDLE r = MakeQueue(u"wrap", true, MSGQUEUE_ALLOW_BROKEN, 3, 1000);
    HANDLE w = MakeQueue(u"wrap", false);
    for (unsigned i = 0; i < 500; ++i) {
        // Sizes run from 1 to 1000 and differ each time, so records meet the end of the ring at
        // many offsets: turn 0 sends 1 byte, turn 27 sends 1000 and turn 28 sends 37.
        Bytes m = Pattern(1 + (i * 37) % 1000, i);
        ASSERT_TRUE(Write(w, m));
        Bytes got;
        ASSERT_TRUE(Read(r, &got));
        ASSERT_EQ(m, got) << i;
    }
    CloseMsgQueue(w);
    CloseMsgQueue(r);
}

TEST_F(MsgQueueTest, SizeLimitsAndAccessAreReported)
{
    HANDLE r = MakeQueue(u"sizes", true, MSGQUEUE_ALLOW_BROKEN, 0, 100);
    // The writer asks for a larger limit than the queue was made with, and the 101-byte write
    // below shows that the request changes nothing.
    HANDLE w = MakeQueue(u"sizes", false, MSGQUEUE_ALLOW_BROKEN, 0, MSGQUEUE_MAX_MESSAGE_SIZE);
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    // The queue keeps its creator's limit.
    EXPECT_FALSE(Write(w, Pattern(101, 1)));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_FALSE(Write(r, Pattern(10, 1)));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    Bytes got;
    EXPECT_FALSE(Read(w, &got));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());

    // A buffer too small keeps the message and tells its size.
    ASSERT_TRUE(Write(w, Pattern(50, 2)));
    BYTE small[10];
    DWORD n = 0, flags = 0;
    EXPECT_FALSE(ReadMsgQueue(r, small, sizeof(small), &n, 0, &flags));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // The failed read still reports the 50 bytes needed, so a caller can retry with a larger
    // buffer, as the next read does.
    EXPECT_EQ(50u, n);
    ASSERT_TRUE(Read(r, &got));
    EXPECT_EQ(Pattern(50, 2), got);

    // One byte over the largest message size is refused when the queue is made.
    MSGQUEUEOPTIONS bad = {sizeof(MSGQUEUEOPTIONS), 0, 0, MSGQUEUE_MAX_MESSAGE_SIZE + 1, TRUE};
    EXPECT_EQ(nullptr, CreateMsgQueue(u"toolarge", &bad));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    CloseMsgQueue(w);
    CloseMsgQueue(r);
    // A second close of the same handle must fail cleanly.
    EXPECT_FALSE(CloseMsgQueue(r));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(MsgQueueTest, CountLimitBlocksWriterUntilRead)
{
    HANDLE r = MakeQueue(u"limit", true, MSGQUEUE_ALLOW_BROKEN, 2);
    HANDLE w = MakeQueue(u"limit", false);
    ASSERT_TRUE(Write(w, Pattern(10, 1)));
    ASSERT_TRUE(Write(w, Pattern(10, 2)));
    // Both places are taken, so a write that may not wait times out.
    EXPECT_FALSE(Write(w, Pattern(10, 3), 0));
    EXPECT_EQ(DWORD(ERROR_TIMEOUT), GetLastError());

    std::atomic<bool> written{false};
    // With no time limit, this write can succeed just when the read below frees a place.
    std::thread writer([&] { written = Write(w, Pattern(10, 3), INFINITE); });
    // Gives the thread time to block. On a slow machine it may not have started yet, and then the
    // check below still holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written.load());
    Bytes got;
    ASSERT_TRUE(Read(r, &got));
    writer.join();
    EXPECT_TRUE(written.load());
    // Message 1 went to the read that freed the place, so 2 and then 3 are left.
    for (unsigned i = 2; i <= 3; ++i) {
        ASSERT_TRUE(Read(r, &got));
        EXPECT_EQ(Pattern(10, i), got);
    }
    MSGQUEUEINFO info = {sizeof(info)};
    ASSERT_TRUE(GetMsgQueueInfo(r, &info));
    EXPECT_EQ(2u, info.dwMaxQueueMessages);
    EXPECT_EQ(0u, info.dwCurrentMessages);
    EXPECT_EQ(1, info.wNumReaders);
    EXPECT_EQ(1, info.wNumWriters);
    CloseMsgQueue(w);
    CloseMsgQueue(r);
}

TEST_F(MsgQueueTest, TimeOutsRunOnTheTestClock)
{
    // Set before any wait begins, so the reader's deadline is 1000 + 30000 = 31000 on this clock.
    jxplat::TickSetManual(1000);
    HANDLE r = MakeQueue(u"clock", true, MSGQUEUE_ALLOW_BROKEN, 1);
    HANDLE w = MakeQueue(u"clock", false);
    std::atomic<int> readDone{0}, writeDone{0};
    std::atomic<DWORD> readError{0}, writeError{0};
    std::thread reader([&] {
        Bytes got;
        bool ok = Read(r, &got, 30000);
        // The last error belongs to the thread, so it is fetched here and handed over. The done
        // flag is set after it: 1 for success, 2 for failure.
        readError = GetLastError();
        readDone = ok ? 1 : 2;
    });
    // The reader must be waiting before the clock moves; if it started later, its deadline would
    // lie further off and the join below would hang.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Brings the clock to 30999, one short of the deadline; the advance by 1 then reaches it.
    jxplat::TickAdvance(29999);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(0, readDone.load()) << "woke before its time-out";
    jxplat::TickAdvance(1);
    reader.join();
    EXPECT_EQ(2, readDone.load());
    EXPECT_EQ(DWORD(ERROR_TIMEOUT), readError.load());

    // Fills the single place, so the next write has to wait.
    ASSERT_TRUE(Write(w, Pattern(4, 1)));
    std::thread writer([&] {
        bool ok = Write(w, Pattern(4, 2), 5000);
        writeError = GetLastError();
        writeDone = ok ? 1 : 2;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The write began at 31000 and is due at 36000; this stops at 35999.
    jxplat::TickAdvance(4999);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(0, writeDone.load());
    jxplat::TickAdvance(1);
    writer.join();
    EXPECT_EQ(2, writeDone.load());
    EXPECT_EQ(DWORD(ERROR_TIMEOUT), writeError.load());
    CloseMsgQueue(w);
    CloseMsgQueue(r);
}

TEST_F(MsgQueueTest, UnnamedQueueIsSharedThroughOpenAndCanBeWaitedOn)
{
    // Without a name, another handle can be had just through OpenMsgQueue on this one.
    HANDLE r = MakeQueue(nullptr, true, MSGQUEUE_ALLOW_BROKEN, 1);
    ASSERT_TRUE(r);
    MSGQUEUEOPTIONS o = {sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, 0, FALSE};
    HANDLE w = OpenMsgQueue(GetCurrentProcess(), r, &o);
    ASSERT_TRUE(w);
    // A read handle is signalled while a message is there, a write handle while there is room. An
    // empty queue therefore makes the first wait time out and the second succeed.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(r, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w, 0));
    // The delay makes it likely that the main thread is already waiting when the message arrives.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_TRUE(Write(w, Pattern(5, 9)));
    });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(r, 5000));
    writer.join();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(w, 0)) << "the one place is taken";
    Bytes got;
    ASSERT_TRUE(Read(r, &got));
    EXPECT_EQ(Pattern(5, 9), got);
    CloseMsgQueue(w);
    CloseMsgQueue(r);
}

TEST_F(MsgQueueTest, ClosingAHandleWakesTheReadBlockedOnIt)
{
    // Both ways of closing a queue handle must end a blocked read, so the same steps run for each.
    BOOL(*const closers[])
    (HANDLE) = {[](HANDLE h) { return CloseMsgQueue(h); }, [](HANDLE h) { return CloseHandle(h); }};
    for (auto close : closers) {
        HANDLE r = MakeQueue(u"closewake", true);
        std::atomic<DWORD> error{0};
        std::atomic<bool> done{false};
        std::thread reader([&] {
            Bytes got;
            // No time limit and no writer: the close from the other thread is what ends this read.
            EXPECT_FALSE(Read(r, &got, INFINITE));
            error = GetLastError();
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done.load());
        ASSERT_TRUE(close(r));
        reader.join();
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), error.load());
    }
}

// Requests and answers in quick turns, so that the reads spin before they sleep: every message arrives
// once and in order (a wake lost between the spin and the sleep hangs this test), and a read spinning
// just after a write still ends when its handle closes.
TEST_F(MsgQueueTest, QuickTurnsOfRequestAndAnswerLoseNoMessage)
{
    HANDLE requests = MakeQueue(u"turnreq", true), requestsW = MakeQueue(u"turnreq", false);
    HANDLE answers = MakeQueue(u"turnans", true), answersW = MakeQueue(u"turnans", false);
    ASSERT_TRUE(requests && requestsW && answers && answersW);
    constexpr uint32_t kTurns = 20000;
    std::atomic<DWORD> endError{0};
    // Echoes each number back until a read fails, which happens when the main thread closes the
    // request queue after the last turn.
    std::thread peer([&] {
        for (uint32_t i = 0;; ++i) {
            uint32_t n = 0;
            DWORD cb = 0, flags = 0;
            if (!ReadMsgQueue(requests, &n, sizeof(n), &cb, INFINITE, &flags)) {
                endError = GetLastError();
                return;
            }
            // A lost, repeated or reordered request would break the match with the peer's own
            // count.
            ASSERT_EQ(n, i);
            ASSERT_TRUE(WriteMsgQueue(answersW, &n, sizeof(n), INFINITE, 0));
        }
    });
    for (uint32_t i = 0; i < kTurns; ++i) {
        ASSERT_TRUE(WriteMsgQueue(requestsW, &i, sizeof(i), INFINITE, 0));
        uint32_t n = 0;
        DWORD cb = 0, flags = 0;
        ASSERT_TRUE(ReadMsgQueue(answers, &n, sizeof(n), &cb, INFINITE, &flags));
        ASSERT_EQ(n, i);
    }
    // The peer has just sent its last answer and is going back to reading, so this close tends to
    // meet it while it still spins.
    ASSERT_TRUE(CloseMsgQueue(requests));
    peer.join();
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), endError.load());
    for (HANDLE h : {requestsW, answers, answersW})
        CloseMsgQueue(h);
}

TEST_F(MsgQueueTest, BrokenQueueFailsUnlessAllowed)
{
    // Without the allow-broken flag, a writer whose queue has no reader is refused instead of
    // filling the queue.
    HANDLE w = MakeQueue(u"broken", false, 0);
    ASSERT_TRUE(w);
    EXPECT_FALSE(Write(w, Pattern(4, 1)));
    EXPECT_EQ(DWORD(ERROR_PIPE_NOT_CONNECTED), GetLastError());
    // Opening the reader mends the queue for the writer handle that failed a moment ago.
    HANDLE r = MakeQueue(u"broken", true, 0);
    EXPECT_TRUE(Write(w, Pattern(4, 1)));
    CloseMsgQueue(w);
    Bytes got;
    EXPECT_TRUE(Read(r, &got)) << "what was written stays readable";
    // Once the last message is out and no writer is left, even an unlimited read must fail at
    // once, since nobody could end its wait.
    EXPECT_FALSE(Read(r, &got, INFINITE));
    EXPECT_EQ(DWORD(ERROR_PIPE_NOT_CONNECTED), GetLastError());
    CloseMsgQueue(r);

    // With the flag, a writer may work alone.
    HANDLE lone = MakeQueue(u"allowed", false, MSGQUEUE_ALLOW_BROKEN);
    EXPECT_TRUE(Write(lone, Pattern(4, 1)));
    CloseMsgQueue(lone);
}

TEST_F(MsgQueueTest, NameExistsWhileAHandleLivesAndOnlyTheOwnerMayOpenIt)
{
    // The name holds a slash, two dots, a backslash and a space, which would be harmful or awkward
    // if used in a path as they are.
    HANDLE a = MakeQueue(u"named/..\\odd name", true);
    ASSERT_TRUE(a);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    HANDLE b = MakeQueue(u"named/..\\odd name", false);
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    HANDLE other = MakeQueue(u"NAMED/..\\odd name", false);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError()) << "names keep their case";
    CloseMsgQueue(other);

    // The name cannot reach outside the objects folder, and the file is the user's alone.
    struct stat st;
    // In the file name the slash becomes %2F, each dot %2E, the backslash %5C and the space %20.
    ASSERT_EQ(0, stat((jxplat::ObjectsDir() + "/msgq.named%2F%2E%2E%5Codd%20name").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    CloseMsgQueue(a);
    CloseMsgQueue(b);
    // Both handles are closed by now, so the same name makes a new queue.
    HANDLE again = MakeQueue(u"named/..\\odd name", true);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError()) << "the queue vanished with its last handle";
    CloseMsgQueue(again);
}

TEST_F(MsgQueueTest, TwoProcessesShareAQueueByName)
{
    // Made before the peer starts, because its write mode exits with 3 when the queue does not
    // exist yet.
    HANDLE r = MakeQueue(u"shared", true);
    std::vector<std::string> args{"write", "shared"};
    std::vector<Bytes> sent;
    for (unsigned i = 0; i < 40; ++i) {
        // Sizes grow from 1 to 1 + 39 * 97 = 3784 bytes.
        sent.push_back(Pattern(1 + i * 97, i));
        args.push_back(Hex(sent.back()));
    }
    CPeer writer(args);
    for (const Bytes& m : sent) {
        Bytes got;
        ASSERT_TRUE(Read(r, &got, 10000));
        EXPECT_EQ(m, got);
    }
    EXPECT_EQ(0, writer.Wait());

    CPeer reader({"read", "back", "3"});
    // The peer prints this after opening the queue, so the handle made next must find the name
    // taken.
    EXPECT_EQ("ready", reader.Line());
    HANDLE w = MakeQueue(u"back", false);
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    for (unsigned i = 0; i < 3; ++i)
        ASSERT_TRUE(Write(w, Pattern(300, i)));
    // The peer prints one message a line in hex, so 300 bytes come back as 600 digits.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(Hex(Pattern(300, i)), reader.Line());
    EXPECT_EQ(0, reader.Wait());
    CloseMsgQueue(w);
    CloseMsgQueue(r);
}

TEST_F(MsgQueueTest, ReaderKilledLeavesTheWriterBrokenAndTheNameFree)
{
    CPeer holder({"hold", "orphan"});
    ASSERT_EQ("ready", holder.Line());
    // Opened without the allow-broken flag, so that the loss of the reader shows as an error.
    HANDLE w = MakeQueue(u"orphan", false, 0);
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_TRUE(Write(w, Pattern(8, 1)));
    holder.Kill();
    // The reader never closed its handle, so the queue has to notice that the process is gone.
    EXPECT_FALSE(Write(w, Pattern(8, 2)));
    EXPECT_EQ(DWORD(ERROR_PIPE_NOT_CONNECTED), GetLastError());
    CloseMsgQueue(w);

    // Here nobody else holds the queue, so the name must be free again once the peer is dead.
    CPeer second({"hold", "orphan2"});
    ASSERT_EQ("ready", second.Line());
    second.Kill();
    HANDLE fresh = MakeQueue(u"orphan2", true);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError()) << "a queue goes with the processes that held it";
    CloseMsgQueue(fresh);
}

// A process killed inside a change, with the lock held, leaves a queue that the next holder repairs:
// no message stranded uncounted, no count that outlives its message.
TEST_F(MsgQueueTest, AHolderKilledInsideAChangeLeavesTheQueueSound)
{
    HANDLE r = MakeQueue(u"dying", true);
    HANDLE w = MakeQueue(u"dying", false);
    ASSERT_TRUE(Write(w, Pattern(40, 1)));
    // The peer ends inside its write, after the tail has moved. Its exit code tells that apart
    // from a write that returned, which would give 5.
    CPeer writer({"die-writing", "dying", Hex(Pattern(50, 2))});
    EXPECT_EQ(0, writer.Wait());
    MSGQUEUEINFO info = {};
    info.dwSize = sizeof(info);
    // This call is the first to need the lock after the death, so the repair shows here: the
    // 40-byte message and the dead writer's 50-byte one are both counted.
    ASSERT_TRUE(GetMsgQueueInfo(r, &info));
    EXPECT_EQ(2u, info.dwCurrentMessages);
    Bytes got;
    ASSERT_TRUE(Read(r, &got));
    EXPECT_EQ(Pattern(40, 1), got);
    ASSERT_TRUE(Read(r, &got)) << "the dead writer's message is there and counted";
    EXPECT_EQ(Pattern(50, 2), got);

    ASSERT_TRUE(Write(w, Pattern(60, 3)));
    // The peer ends after the head has moved past the 60-byte message, so that message is gone and
    // must not stay in the count.
    CPeer reader({"die-reading", "dying"});
    EXPECT_EQ(0, reader.Wait());
    EXPECT_FALSE(Read(r, &got));
    EXPECT_EQ(DWORD(ERROR_TIMEOUT), GetLastError())
        << "the dead reader took the message; nothing else is left";
    // The repaired queue must also carry new messages.
    ASSERT_TRUE(Write(w, Pattern(70, 4)));
    ASSERT_TRUE(Read(r, &got));
    EXPECT_EQ(Pattern(70, 4), got);
    CloseMsgQueue(w);
    CloseMsgQueue(r);
}

TEST_F(MsgQueueTest, TheFileOfAQueueWhoseHoldersAllDiedIsRemoved)
{
    CPeer holder({"hold", "abandoned"});
    ASSERT_EQ("ready", holder.Line());
    const std::string file = jxplat::ObjectsDir() + "/msgq.abandoned";
    struct stat st;
    ASSERT_EQ(0, stat(file.c_str(), &st));
    holder.Kill();
    // Making a queue of a different name is enough to clear away files whose holders are all dead.
    HANDLE other = MakeQueue(u"another", true);
    EXPECT_NE(0, stat(file.c_str(), &st)) << "left behind by a killed holder";
    CloseMsgQueue(other);
}

// The area of a queue this process holds, mapped once more so a test can damage it as a stray writer would.
class CAreaView
{
public:
    // The name goes into the path as it is, so it must be one that needs no escaping. When the
    // file cannot be opened or mapped the view stays empty, and callers test it before use.
    explicit CAreaView(const std::string& name)
    {
        const int fd = open((jxplat::ObjectsDir() + "/msgq." + name).c_str(), O_RDWR | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0)
            return;
        m_cb = size_t(st.st_size);
        // A shared mapping, so changes made here reach the queue's own view of the file; it
        // outlives the descriptor closed next.
        void* p = mmap(nullptr, m_cb, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (p != MAP_FAILED)
            m_pArea = static_cast<jxplat::msgq::QueueShared*>(p);
    }
    ~CAreaView()
    {
        if (m_pArea)
            munmap(m_pArea, m_cb);
    }
    jxplat::msgq::QueueShared* operator->() const { return m_pArea; }
    explicit operator bool() const { return m_pArea != nullptr; }

private:
    jxplat::msgq::QueueShared* m_pArea = nullptr;
    size_t m_cb = 0;
};

// Gives the id of a process that has ended and been reaped. Without the wait the child would
// remain as a zombie and its id would still exist.
int GonePid()
{
    const pid_t child = fork();
    // Leaves at once, without running the exit handlers or flushing the output buffers copied from
    // the test program.
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// An area whose lock would make every lock attempt wait for ever is refused and laid out anew; a lock
// its dying holder left marked is taken over and the queue repaired. Without the check the open hangs.
TEST_F(MsgQueueTest, AnAreaWhoseLockCannotBeTakenIsReplaced)
{
    struct Case
    {
        const char* name;
        void (*damage)(jxplat::msgq::QueueShared*);
        // ERROR_SUCCESS where the damaged area must be replaced by a new queue,
        // ERROR_ALREADY_EXISTS where it must be kept and repaired.
        DWORD openError;
    };
    static const Case cases[] = {
        {"holder-gone", [](jxplat::msgq::QueueShared* q) { q->mutex.__data.__lock = GonePid(); },
         ERROR_SUCCESS},
        {"waiters-without-holder",
         [](jxplat::msgq::QueueShared* q) { q->mutex.__data.__lock = int(FUTEX_WAITERS); }, ERROR_SUCCESS},
        {"other-lock-kind",
         [](jxplat::msgq::QueueShared* q) { q->mutex.__data.__kind |= PTHREAD_PRIO_INHERIT << 5; },
         ERROR_SUCCESS},
        {"holder-died-marked",
         [](jxplat::msgq::QueueShared* q) {
             // The mark left in a robust lock whose holder died. The count is cleared as well, so
             // the expected 1 can come just from a repair that counts the records again.
             q->mutex.__data.__lock = int(FUTEX_OWNER_DIED);
             q->count = 0;
         },
         ERROR_ALREADY_EXISTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string name(c.name, c.name + std::strlen(c.name));
        HANDLE held = MakeQueue(name.c_str(), false);
        ASSERT_TRUE(Write(held, Pattern(24, 1)));
        CAreaView area(c.name);
        ASSERT_TRUE(area);
        // Copies the head while it is sound and counts one message, to be put back before the
        // first handle closes.
        jxplat::msgq::QueueShared saved = *area.operator->();
        c.damage(area.operator->());

        // The open must return in each case; a lock attempt on one of the unusable locks would
        // wait for ever.
        HANDLE opened = MakeQueue(name.c_str(), true);
        ASSERT_TRUE(opened);
        EXPECT_EQ(c.openError, GetLastError());
        MSGQUEUEINFO info = {};
        info.dwSize = sizeof(info);
        ASSERT_TRUE(GetMsgQueueInfo(opened, &info));
        EXPECT_EQ(c.openError == ERROR_SUCCESS ? 0u : 1u, info.dwCurrentMessages)
            << "a new queue is empty; a repaired one counts its message again";
        CloseMsgQueue(opened);
        if (c.openError == ERROR_SUCCESS)
            *area.operator->() = saved; // the first handle closes on the area it was given
        CloseMsgQueue(held);
    }
}

} // namespace
