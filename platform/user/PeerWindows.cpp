// Top-level windows of other processes on the same device root: a machine-wide table (one small file
// per window in the objects folder) for FindWindow, and a local socket per process through which a peer
// asks to show, raise or post to one of our top-level windows. Every request is checked: same user,
// same device root, a live top-level window of ours, and only messages that carry no pointer.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "PeerRecords.h"
#include "UserState.h"
#include "jxplat/device.h"

namespace jxuser {

bool PeerPostAllowed(UINT msg);

namespace {

// A connection that sends no request is closed after this long.
constexpr int kRequestTimeoutMs = 2000;

std::string TableDir()
{
    static std::string* s_dir = [] {
        auto* dir = new std::string(jxplat::ObjectsDir() + "/user-windows");
        mkdir(dir->c_str(), 0700);
        return dir;
    }();
    return *s_dir;
}

std::string RecordPath(HWND hWnd)
{
    char name[16];
    snprintf(name, sizeof name, "/%08X", unsigned(reinterpret_cast<uintptr_t>(hWnd)));
    return TableDir() + name;
}

// The start time of a process (field 22 of its stat line), so a reused process id is not taken for it.
uint64_t ProcessStartTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(rest >> field))
            return 0;
    return strtoull(field.c_str(), nullptr, 10);
}

bool ReadRecord(const std::string& path, CPeerWindow* out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st;
    std::string data;
    if (fstat(fd, &st) == 0 && st.st_uid == getuid() && S_ISREG(st.st_mode) && st.st_size < 16384) {
        data.resize(size_t(st.st_size));
        if (read(fd, data.data(), data.size()) != ssize_t(data.size()))
            data.clear();
    }
    close(fd);
    CWindowRecord record;
    if (!ParseWindowRecord(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &record))
        return false;
    pid_t pid = pid_t(record.m_nProcessId);
    if (kill(pid, 0) != 0 || ProcessStartTime(pid) != record.m_nProcessStart) {
        unlink(path.c_str()); // its process has ended
        return false;
    }
    *out = CPeerWindow{reinterpret_cast<HWND>(uintptr_t(record.m_nHandle)),
                       record.m_nProcessId,
                       record.m_nThreadId,
                       record.m_strClass,
                       record.m_strTitle,
                       record.m_strSocket};
    return true;
}

// The name of this process's socket: random, so another user can neither guess it nor bind it first;
// peers learn it from the window records in the objects folder, which only our user can read.
struct SocketName
{
    std::mutex lock;
    std::string name; // empty until the server listens
};

SocketName& OwnSocket()
{
    static SocketName* s_pName = new SocketName;
    return *s_pName;
}

std::string RandomToken()
{
    uint8_t bytes[16] = {};
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && read(fd, bytes, sizeof bytes) == ssize_t(sizeof bytes);
    if (fd >= 0)
        close(fd);
    if (!ok)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (uint8_t b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

// An abstract socket: no file to leave behind.
sockaddr_un SocketAddress(const std::string& name, socklen_t* length)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
    addr.sun_path[0] = 0;
    memcpy(addr.sun_path + 1, name.data(), n);
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
    return addr;
}

bool ReadFull(int fd, void* buf, size_t n)
{
    auto* p = static_cast<uint8_t*>(buf);
    while (n > 0) {
        ssize_t r = recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool WriteFull(int fd, const void* buf, size_t n)
{
    auto* p = static_cast<const uint8_t*>(buf);
    while (n > 0) {
        ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

void SetTimeouts(int fd)
{
    timeval tv{kRequestTimeoutMs / 1000, (kRequestTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool IsOurTopLevel(HWND hWnd)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    return win && !win->m_pParent && win->m_bPublished && !win->m_bDestroying;
}

// Work on a window is done on its own thread, so its messages go as usual, and answered once done: a
// peer that asked to show a window sees it shown, however slow the thread. Each connection has a
// thread of its own, so a busy window holds up no other request.
bool OnWindowThread(HWND hWnd, std::function<LRESULT()> fn, LRESULT* result)
{
    bool ok;
    *result = RunOnWindowThread(hWnd, std::move(fn), &ok);
    return ok;
}

bool Perform(UINT op, HWND hWnd, UINT msg, LRESULT* result)
{
    if (!IsOurTopLevel(hWnd))
        return false;
    switch (op) {
    case PEER_OP_SHOW:
        if (msg > SW_SHOWDEFAULT)
            return false;
        return OnWindowThread(
            hWnd, [hWnd, msg] { return LRESULT(ShowWindow(hWnd, int(msg))); }, result);
    case PEER_OP_FOREGROUND:
        return OnWindowThread(
            hWnd, [hWnd] { return LRESULT(SetForegroundWindow(hWnd)); }, result);
    case PEER_OP_BRINGTOTOP:
        return OnWindowThread(
            hWnd, [hWnd] { return LRESULT(BringWindowToTop(hWnd)); }, result);
    case PEER_OP_ISVISIBLE:
        *result = IsWindowVisible(hWnd);
        return true;
    default:
        return false;
    }
}

void ServeConnection(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid())
        return;
    SetTimeouts(fd);
    uint8_t head[kPeerRequestHead];
    CPeerRequestRecord request;
    uint32_t rootLength = 0;
    if (!ReadFull(fd, head, sizeof head) || !ParsePeerRequestHead(head, sizeof head, &request, &rootLength))
        return;
    request.m_strRoot.resize(rootLength);
    if (!ReadFull(fd, request.m_strRoot.data(), rootLength) || request.m_strRoot != jxplat::ObjectsDir())
        return;
    const HWND hWnd = reinterpret_cast<HWND>(uintptr_t(request.m_nHandle));
    if (request.m_nOp == PEER_OP_POST) {
        // Answered before it is posted: a posted WM_CLOSE may end this process before an answer after it.
        const bool allowed = IsOurTopLevel(hWnd) && PeerPostAllowed(request.m_nMsg);
        std::string reply = EncodePeerReply(allowed, TRUE);
        WriteFull(fd, reply.data(), reply.size());
        if (allowed)
            PostMessageW(hWnd, request.m_nMsg, WPARAM(request.m_nWParam), LPARAM(request.m_nLParam));
        return;
    }
    LRESULT result = 0;
    bool ok = Perform(request.m_nOp, hWnd, request.m_nMsg, &result);
    std::string reply = EncodePeerReply(ok, uint64_t(result));
    WriteFull(fd, reply.data(), reply.size());
}

constexpr int kMaxPeerConnections = 32;

// Each connection on a thread of its own, so one that stays silent never holds up the others; beyond the
// limit a connection is closed at once.
void ServeLoop(int listener)
{
    static std::atomic<int> s_nServing{0};
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (s_nServing.fetch_add(1) >= kMaxPeerConnections) {
            s_nServing.fetch_sub(1);
            close(fd);
            continue;
        }
        std::thread([fd] {
            ServeConnection(fd);
            close(fd);
            s_nServing.fetch_sub(1);
        }).detach();
    }
}

void ReportLoudly(const std::string& text)
{
    fprintf(stderr, "jxplat: %s\n", text.c_str());
    std::u16string wide(text.begin(), text.end());
    OutputDebugStringW((wide + u"\n").c_str());
}

void StartServer()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            ReportLoudly("cannot make the window socket; other programs cannot show our windows");
            return;
        }
        const std::string name = "jxkivo-user-" + RandomToken();
        socklen_t length;
        sockaddr_un addr = SocketAddress(name, &length);
        if (name.size() <= 12 || bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
            listen(fd, 64) != 0) {
            ReportLoudly("the window socket " + name + " cannot be bound (" + strerror(errno) +
                         "); other programs cannot show our windows");
            close(fd);
            return;
        }
        {
            std::lock_guard<std::mutex> guard(OwnSocket().lock);
            OwnSocket().name = name;
        }
        std::thread(ServeLoop, fd).detach();
    });
}

} // namespace

void PublishTopLevel(HWND hWnd, const std::u16string& className, const std::u16string& title, DWORD threadId)
{
    StartServer();
    CWindowRecord fields;
    fields.m_nHandle = uint32_t(reinterpret_cast<uintptr_t>(hWnd));
    fields.m_nProcessId = uint32_t(getpid());
    fields.m_nThreadId = threadId;
    fields.m_nProcessStart = ProcessStartTime(getpid());
    fields.m_strClass = className;
    fields.m_strTitle = title;
    {
        std::lock_guard<std::mutex> guard(OwnSocket().lock);
        fields.m_strSocket = OwnSocket().name;
    }
    std::string record = EncodeWindowRecord(fields);
    std::string path = RecordPath(hWnd);
    std::string temp = path + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    bool written = write(fd, record.data(), record.size()) == ssize_t(record.size());
    close(fd);
    if (!written || rename(temp.c_str(), path.c_str()) != 0)
        unlink(temp.c_str());
}

void UnpublishTopLevel(HWND hWnd)
{
    unlink(RecordPath(hWnd).c_str());
}

bool FindPeerWindow(HWND hWnd, CPeerWindow* out)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(hWnd);
    if (value == 0 || value > 0xFFFFFFFFu)
        return false;
    CPeerWindow peer;
    if (!ReadRecord(RecordPath(hWnd), &peer) || peer.m_hWnd != hWnd || peer.m_dwProcessId == DWORD(getpid()))
        return false;
    *out = peer;
    return true;
}

HWND FindPeerWindowByName(const WCHAR* className, const WCHAR* title)
{
    DIR* dir = opendir(TableDir().c_str());
    if (!dir)
        return nullptr;
    HWND found = nullptr;
    while (dirent* entry = readdir(dir)) {
        if (strlen(entry->d_name) != 8)
            continue;
        CPeerWindow peer;
        if (!ReadRecord(TableDir() + "/" + entry->d_name, &peer) || peer.m_dwProcessId == DWORD(getpid()))
            continue;
        if (className && !SameName(peer.m_strClass, className))
            continue;
        if (title && !SameName(peer.m_strTitle, title))
            continue;
        found = peer.m_hWnd;
        break;
    }
    closedir(dir);
    return found;
}

namespace {

// One request and its reply. No time limit: the peer answers once the work is done, and its end closes
// the connection.
bool Exchange(const CPeerWindow& peer, const CPeerRequestRecord& request, LRESULT* result)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    socklen_t length;
    sockaddr_un addr = SocketAddress(peer.m_strSocket, &length);
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0) {
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() &&
            uint32_t(cred.pid) == peer.m_dwProcessId) {
            std::string bytes = EncodePeerRequest(request);
            uint8_t reply[kPeerReplySize];
            uint64_t value = 0;
            if (WriteFull(fd, bytes.data(), bytes.size()) && ReadFull(fd, reply, sizeof reply) &&
                ParsePeerReply(reply, sizeof reply, &ok, &value) && result)
                *result = LRESULT(value);
        }
    }
    close(fd);
    return ok;
}

// Done on the peer's window thread, which may be waiting for ours at the same time.
bool WaitsForThePeersThread(UINT op)
{
    return op == PEER_OP_SHOW || op == PEER_OP_FOREGROUND || op == PEER_OP_BRINGTOTOP;
}

} // namespace

bool PeerRequest(const CPeerWindow& peer, UINT op, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (peer.m_strSocket.empty())
        return false;
    CPeerRequestRecord request;
    request.m_nOp = op;
    request.m_nHandle = uint32_t(reinterpret_cast<uintptr_t>(peer.m_hWnd));
    request.m_nMsg = msg;
    request.m_nWParam = uint64_t(wParam);
    request.m_nLParam = uint64_t(lParam);
    request.m_strRoot = jxplat::ObjectsDir();
    if (!WaitsForThePeersThread(op))
        return Exchange(peer, request, result);
    // As SendMessage does: what is sent to this thread meanwhile is served, so two programs that ask
    // for each other's windows at once both get their answer.
    LRESULT value = 0;
    bool ok = RunAsideServingSent([&] { return LRESULT(Exchange(peer, request, &value)); }) != 0;
    if (ok && result)
        *result = value;
    return ok;
}

} // namespace jxuser
