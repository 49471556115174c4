// Registered window messages: one number per name (without regard to case) for every process of the
// device root, from a table in the objects folder that every process appends to under a file lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "RegisteredMessageTable.h"
#include "UserState.h"
#include "jxplat/device.h"

namespace jxuser {

namespace {

// Gives each message name a number that all processes sharing the objects folder agree on.
// RegisterWindowMessageW folds the name and looks in a cache of this process, then LookUpOrAdd
// searches the shared file and appends a line if the name is new. New numbers count up from the
// highest one read, so lines must not be removed or renumbered while processes hold cached
// numbers.
constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;
constexpr size_t kMaxNameLength = 255;

std::u16string Folded(const WCHAR* name)
{
    // Only ASCII A to Z are folded ('A' 65 becomes 'a' 97). The result is the key in both the file
    // and the cache, so a different folding would miss names already stored.
    std::u16string out;
    for (; *name; ++name)
        out.push_back((*name >= 'A' && *name <= 'Z') ? WCHAR(*name + 32) : *name);
    return out;
}

// A line: four hex digits of the number, a space, four hex digits per UTF-16 unit of the folded name.
std::string EncodeLine(UINT id, const std::u16string& name)
{
    std::string line;
    char buf[8];
    snprintf(buf, sizeof buf, "%04X ", id);
    line += buf;
    for (WCHAR ch : name) {
        snprintf(buf, sizeof buf, "%04X", unsigned(ch));
        line += buf;
    }
    line += '\n';
    return line;
}

// The caller makes sure that pos + count lies within text. Only upper-case digits are accepted, as
// EncodeLine writes them, and out is set only on success.
bool ParseHex(const std::string& text, size_t pos, size_t count, unsigned* out)
{
    unsigned value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= unsigned(c - '0');
        else if (c >= 'A' && c <= 'F')
            value |= unsigned(c - 'A' + 10);
        else
            return false;
    }
    *out = value;
    return true;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buf[4096];
    off_t offset = 0;
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, offset);
        if (n <= 0)
            break;
        text.append(buf, size_t(n));
        offset += n;
    }
    return text;
}

UINT LookUpOrAdd(const std::u16string& name)
{
    std::string path = jxplat::ObjectsDir() + "/user-messages";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    // Held from the read to the append; otherwise two processes could see the same highest number
    // and give it to different names.
    flock(fd, LOCK_EX);
    std::unordered_map<std::u16string, UINT> table;
    // One below the range, so that an empty table hands out 0xC000 first.
    UINT highest = kFirstRegistered - 1;
    ParseRegisteredMessageTable(ReadAll(fd), &table, &highest);
    UINT id = 0;
    auto it = table.find(name);
    if (it != table.end()) {
        id = it->second;
    } else if (highest < kLastRegistered) {
        // Once 0xFFFF is taken this branch is not reached and the result stays 0. It also stays 0
        // if the line is not written whole.
        std::string line = EncodeLine(highest + 1, name);
        off_t end = lseek(fd, 0, SEEK_END);
        if (pwrite(fd, line.data(), line.size(), end) == ssize_t(line.size()))
            id = highest + 1;
    }
    flock(fd, LOCK_UN);
    close(fd);
    return id;
}

} // namespace

void ParseRegisteredMessageTable(const std::string& text, std::unordered_map<std::u16string, UINT>* table,
                                 UINT* highest)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Text after the last newline is not a complete line and is ignored.
        if (end == std::string::npos)
            break;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        unsigned id;
        // The shortest line has nine characters, such as "C000 0061" for the name "a"; each
        // further unit adds four.
        if (line.size() < 9 || line[4] != ' ' || (line.size() - 5) % 4 != 0 || !ParseHex(line, 0, 4, &id))
            continue;
        if (id < kFirstRegistered || id > kLastRegistered)
            continue;
        std::u16string name;
        bool ok = true;
        for (size_t pos = 5; pos < line.size() && ok; pos += 4) {
            unsigned ch;
            ok = ParseHex(line, pos, 4, &ch) && ch != 0;
            name.push_back(WCHAR(ch));
        }
        if (!ok || name.size() > kMaxNameLength)
            continue;
        // For a repeated name the first line wins, but its number still counts towards highest.
        table->emplace(name, UINT(id));
        if (id > *highest)
            *highest = id;
    }
}

} // namespace jxuser

using namespace jxuser;

UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString)
{
    if (!lpString || !lpString[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name = Folded(lpString);
    // The parser skips names above this limit, so a longer one would never be found again and
    // would use up a new number at each lookup.
    if (name.size() > kMaxNameLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static std::mutex s_lock;
    static auto* s_cache = new std::unordered_map<std::u16string, UINT>;
    std::lock_guard<std::mutex> guard(s_lock);
    auto it = s_cache->find(name);
    if (it != s_cache->end())
        return it->second;
    // Runs under s_lock, so threads of this process take turns at the file. A failure is not
    // cached, and the next call tries again.
    UINT id = LookUpOrAdd(name);
    if (id)
        s_cache->emplace(name, id);
    return id;
}
