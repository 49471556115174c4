// The log of drawn texts behind jxplat/textlog.h.
#include <atomic>
#include <deque>
#include <mutex>

#include "TextLog.h"
#include "jxplat/textlog.h"
#include "winbase.h"

namespace {

// Keeps the most recent text draws in memory, so a caller can read back what was drawn, where and
// in which colour. While the atomic switch is on, LogTextDraw appends one record per call; readers
// get a copy of the queue, which stays valid after it is cleared. The lock guards the queue alone.
constexpr size_t TEXTLOG_MAX_RECORDS = 65536;

std::atomic<bool> g_bLogging{false};
std::mutex g_logLock;
std::deque<jxplat::TextDrawRecord> g_records;

std::u16string ToUtf16(const std::vector<char32_t>& cps)
{
    std::u16string s;
    s.reserve(cps.size());
    for (char32_t c : cps) {
        if (c >= 0x10000) {
            // U+1F600 becomes 0xF600 here, which splits into 0xD83D and 0xDE00.
            c -= 0x10000;
            s.push_back(char16_t(0xD800 + (c >> 10)));
            s.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            s.push_back(char16_t(c));
        }
    }
    return s;
}

} // namespace

namespace jxplat {

void SetTextDrawLogging(bool bOn)
{
    g_bLogging.store(bOn, std::memory_order_relaxed);
}

std::vector<TextDrawRecord> LastTextDraws()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    return {g_records.begin(), g_records.end()};
}

void ClearTextDraws()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_records.clear();
}

} // namespace jxplat

namespace jxgdi {

void LogTextDraw(const std::vector<char32_t>& cps, const RECT& rcSurface, bool bScreen, COLORREF crText)
{
    if (!g_bLogging.load(std::memory_order_relaxed) || cps.empty())
        return;
    jxplat::TextDrawRecord rec;
    rec.strText = ToUtf16(cps);
    rec.rcSurface = rcSurface;
    rec.bScreen = bScreen;
    rec.crText = crText;
    rec.dwThreadId = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_logLock);
    // At the limit the oldest record makes room, so the queue holds the latest 65536 draws.
    if (g_records.size() == TEXTLOG_MAX_RECORDS)
        g_records.pop_front();
    g_records.push_back(std::move(rec));
}

} // namespace jxgdi
