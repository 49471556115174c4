// The debug output: UTF-8 lines on stderr when JXKIVO_DEBUG is set, and the tests' sink.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "jxplat/utf.h"
#include "WideFormat.h"
#include "jxplat/debug.h"
#include "winbase.h"
#include "winnls.h"

namespace jxplat {
namespace {

struct CDebugOutput
{
    std::mutex m_mutex;
    std::function<void(const std::u16string&)> m_sink;
    // Any value but empty or "0" turns the stderr copy on.
    const bool m_bToStderr = [] {
        const char* v = std::getenv("JXKIVO_DEBUG");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
};

CDebugOutput& Output()
{
    static CDebugOutput* output = new CDebugOutput;
    return *output;
}

void Emit(const std::u16string& text)
{
    CDebugOutput& out = Output();
    std::function<void(const std::u16string&)> sink;
    {
        std::lock_guard<std::mutex> lock(out.m_mutex);
        sink = out.m_sink;
    }
    if (sink)
        sink(text);
    if (!out.m_bToStderr)
        return;
    // A lone surrogate shows as U+FFFD.
    std::string line;
    jxplat::Utf16ToUtf8(text, &line);
    // Control characters other than line ends are shown escaped so a trace cannot drive the terminal.
    std::string safe;
    for (unsigned char c : line) {
        if (c < 0x20 && c != '\n' && c != '\t') {
            char buffer[8];
            snprintf(buffer, sizeof(buffer), "\\x%02X", c);
            safe += buffer;
        } else {
            safe.push_back((char)c);
        }
    }
    if (safe.empty() || safe.back() != '\n')
        safe.push_back('\n');
    std::lock_guard<std::mutex> lock(out.m_mutex);
    fputs(safe.c_str(), stderr);
}

} // namespace

void SetDebugOutputSink(std::function<void(const std::u16string&)> sink)
{
    CDebugOutput& out = Output();
    std::lock_guard<std::mutex> lock(out.m_mutex);
    out.m_sink = std::move(sink);
}

} // namespace jxplat

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString)
{
    if (lpOutputString)
        jxplat::Emit(lpOutputString);
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString)
{
    if (!lpOutputString)
        return;
    // Narrow text is in the system's code page.
    size_t n = strlen(lpOutputString);
    std::u16string text(n, u'\0');
    int got = n ? MultiByteToWideChar(CP_ACP, 0, lpOutputString, (int)n, text.data(), (int)n) : 0;
    text.resize(got > 0 ? (size_t)got : 0);
    jxplat::Emit(text);
}

void NKDbgPrintfW(LPCWSTR lpszFmt, ...)
{
    if (!lpszFmt)
        return;
    std::u16string text;
    va_list args;
    va_start(args, lpszFmt);
    jxplat::FormatWide(text, lpszFmt, args);
    va_end(args);
    jxplat::Emit(text);
}
