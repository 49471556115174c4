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

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "UserState.h"
#include "jxplat/device.h"

namespace jxuser {

bool PeerPostAllowed(UINT msg);

namespace {

constexpr uint32_t kRecordMagic = 0x4E57584A;  // "JXWN"
constexpr uint32_t kRequestMagic = 0x5055584A; // "JXUP"
constexpr uint32_t kProtocolVersion = 1;
constexpr size_t kMaxRootLength = 4096;
constexpr size_t kMaxNameUnits = 1024;
constexpr int kPeerTimeoutMs = 2000;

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

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

void PutU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

void PutText(std::string& out, const std::u16string& text)
{
    size_t n = std::min(text.size(), kMaxNameUnits);
    PutU32(out, uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        out.push_back(char(uint8_t(text[i])));
        out.push_back(char(uint8_t(text[i] >> 8)));
    }
}

struct CReader
{
    const uint8_t* p;
    size_t left;
    bool ok = true;

    uint64_t Take(int bytes)
    {
        if (left < size_t(bytes)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(p[i]) << (8 * i);
        p += bytes;
        left -= size_t(bytes);
        return v;
    }
    std::u16string Text()
    {
        uint32_t n = uint32_t(Take(4));
        if (!ok || n > kMaxNameUnits || left < size_t(n) * 2) {
            ok = false;
            return {};
        }
        std::u16string text;
        for (uint32_t i = 0; i < n; ++i)
            text.push_back(WCHAR(Take(2)));
        return text;
    }
};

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
    CReader in{reinterpret_cast<const uint8_t*>(data.data()), data.size()};
    if (in.Take(4) != kRecordMagic)
        return false;
    uint32_t handle = uint32_t(in.Take(4));
    uint32_t pid = uint32_t(in.Take(4));
    uint32_t tid = uint32_t(in.Take(4));
    uint64_t started = in.Take(8);
    std::u16string cls = in.Text();
    std::u16string title = in.Text();
    if (!in.ok || pid == 0)
        return false;
    if (kill(pid_t(pid), 0) != 0 || ProcessStartTime(pid_t(pid)) != started) {
        unlink(path.c_str()); // its process has ended
        return false;
    }
    *out = CPeerWindow{reinterpret_cast<HWND>(uintptr_t(handle)), pid, tid, cls, title};
    return true;
}

uint64_t HashOf(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// An abstract socket name: no file to leave behind, and the device root is part of it.
sockaddr_un SocketAddress(uint32_t pid, socklen_t* length)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    char name[96];
    int n = snprintf(name, sizeof name, "jxkivo-user-%016llx-%u",
                     (unsigned long long)HashOf(jxplat::ObjectsDir()), pid);
    addr.sun_path[0] = 0;
    memcpy(addr.sun_path + 1, name, size_t(n));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n));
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
    timeval tv{kPeerTimeoutMs / 1000, (kPeerTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

constexpr size_t kRequestFixed = 4 * 5 + 8 * 2 + 4;

bool IsOurTopLevel(HWND hWnd)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    return win && !win->m_pParent && win->m_bPublished && !win->m_bDestroying;
}

constexpr std::chrono::milliseconds kWindowThreadLimit{1500};

// Work on a window is done on its own thread, so its messages go as usual; a busy thread delays it but
// never holds up this server for longer than the limit.
LRESULT OnWindowThread(HWND hWnd, std::function<LRESULT()> fn)
{
    bool ok;
    LRESULT result = RunOnWindowThread(hWnd, std::move(fn), kWindowThreadLimit, &ok);
    return ok ? result : TRUE;
}

bool Perform(UINT op, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!IsOurTopLevel(hWnd))
        return false;
    switch (op) {
    case PEER_OP_SHOW:
        if (msg > SW_SHOWDEFAULT)
            return false;
        *result = OnWindowThread(hWnd, [hWnd, msg] { return LRESULT(ShowWindow(hWnd, int(msg))); });
        return true;
    case PEER_OP_FOREGROUND:
        *result = OnWindowThread(hWnd, [hWnd] { return LRESULT(SetForegroundWindow(hWnd)); });
        return true;
    case PEER_OP_BRINGTOTOP:
        *result = OnWindowThread(hWnd, [hWnd] { return LRESULT(BringWindowToTop(hWnd)); });
        return true;
    case PEER_OP_ISVISIBLE:
        *result = IsWindowVisible(hWnd);
        return true;
    case PEER_OP_POST:
        if (!PeerPostAllowed(msg))
            return false;
        *result = PostMessageW(hWnd, msg, wParam, lParam);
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
    uint8_t fixed[kRequestFixed];
    if (!ReadFull(fd, fixed, sizeof fixed))
        return;
    CReader in{fixed, sizeof fixed};
    uint32_t magic = uint32_t(in.Take(4));
    uint32_t version = uint32_t(in.Take(4));
    uint32_t op = uint32_t(in.Take(4));
    uint32_t handle = uint32_t(in.Take(4));
    uint32_t msg = uint32_t(in.Take(4));
    uint64_t wParam = in.Take(8);
    uint64_t lParam = in.Take(8);
    uint32_t rootLength = uint32_t(in.Take(4));
    if (magic != kRequestMagic || version != kProtocolVersion || rootLength > kMaxRootLength)
        return;
    std::string root(rootLength, '\0');
    if (!ReadFull(fd, root.data(), root.size()) || root != jxplat::ObjectsDir())
        return;
    LRESULT result = 0;
    bool ok =
        Perform(op, reinterpret_cast<HWND>(uintptr_t(handle)), msg, WPARAM(wParam), LPARAM(lParam), &result);
    std::string reply;
    PutU32(reply, ok ? 1 : 0);
    PutU64(reply, uint64_t(result));
    WriteFull(fd, reply.data(), reply.size());
}

void ServeLoop(int listener)
{
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        ServeConnection(fd);
        close(fd);
    }
}

void StartServer()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        socklen_t length;
        sockaddr_un addr = SocketAddress(uint32_t(getpid()), &length);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 || listen(fd, 8) != 0) {
            close(fd);
            return;
        }
        std::thread(ServeLoop, fd).detach();
    });
}

} // namespace

void PublishTopLevel(HWND hWnd, const std::u16string& className, const std::u16string& title, DWORD threadId)
{
    StartServer();
    std::string record;
    PutU32(record, kRecordMagic);
    PutU32(record, uint32_t(reinterpret_cast<uintptr_t>(hWnd)));
    PutU32(record, uint32_t(getpid()));
    PutU32(record, threadId);
    PutU64(record, ProcessStartTime(getpid()));
    PutText(record, className);
    PutText(record, title);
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

bool PeerRequest(const CPeerWindow& peer, UINT op, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    SetTimeouts(fd);
    socklen_t length;
    sockaddr_un addr = SocketAddress(peer.m_dwProcessId, &length);
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0) {
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() &&
            uint32_t(cred.pid) == peer.m_dwProcessId) {
            const std::string& root = jxplat::ObjectsDir();
            std::string request;
            PutU32(request, kRequestMagic);
            PutU32(request, kProtocolVersion);
            PutU32(request, op);
            PutU32(request, uint32_t(reinterpret_cast<uintptr_t>(peer.m_hWnd)));
            PutU32(request, msg);
            PutU64(request, uint64_t(wParam));
            PutU64(request, uint64_t(lParam));
            PutU32(request, uint32_t(root.size()));
            request += root;
            uint8_t reply[12];
            if (WriteFull(fd, request.data(), request.size()) && ReadFull(fd, reply, sizeof reply)) {
                CReader in{reply, sizeof reply};
                ok = in.Take(4) == 1;
                LRESULT value = LRESULT(in.Take(8));
                if (result)
                    *result = value;
            }
        }
    }
    close(fd);
    return ok;
}

} // namespace jxuser
