// The library's log lines: a time-stamped prefix and the caller's text, to the debug output and
// appended to a file.
#include "TvnSiblings.h"

#include "TvnTrace.h"
#include "windows.h"

int TVN_SWriteTvnLogFile(LPCWSTR pwszFileName, int nLevel, LPCWSTR pwszText)
{
    if (!pwszFileName || !pwszText)
        return 0;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    WCHAR prefix[64];
    if (swprintf(prefix, 64, u"%04d-%02d-%02d %02d:%02d:%02d[%0d] ", now.wYear, now.wMonth, now.wDay,
                 now.wHour, now.wMinute, now.wSecond, nLevel) < 0)
        return 0;
    OutputDebugStringW(prefix);
    OutputDebugStringW(pwszText);
    FILE* file = nullptr;
    _wfopen_s(&file, pwszFileName, u"a+");
    if (!file) {
        TvnTrace("WriteTvnLogFile::lpwszFileName: _tfopen_s open file failed, error = 0x%08x!\n",
                 unsigned(GetLastError()));
        return 0;
    }
    bool ok = fputws(prefix, file) >= 0 && fputws(pwszText, file) >= 0;
    ok = fclose(file) == 0 && ok;
    return ok ? 1 : 0;
}
