// A second process for the kernel tests: acts on named objects as the command line says and reports
// through its exit code and standard output.
#include <cstdio>
#include <cstring>
#include <string>

#include "windows.h"

namespace {

std::u16string Widen(const char* s)
{
    std::u16string r;
    for (; *s; ++s)
        r.push_back((char16_t)(unsigned char)*s);
    return r;
}

void WaitForLine()
{
    char line[64];
    if (!fgets(line, sizeof(line), stdin))
        return;
}

int Report(DWORD wait)
{
    switch (wait) {
    case WAIT_OBJECT_0:
        return 0;
    case WAIT_TIMEOUT:
        return 2;
    case WAIT_ABANDONED:
        return 3;
    default:
        return 4;
    }
}

} // namespace

// Commands: trace TEXT | set-event NAME | exists NAME | try NAME (takes and releases) | wait NAME (takes and
// keeps) | hold NAME | read-map NAME | write-map NAME TEXT
int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    std::string command = argv[1];
    std::u16string name = Widen(argv[2]);
    if (command == "trace") {
        NKDbgPrintfW(u"%S %d\x1b[31m\n", argv[2], 5);
        OutputDebugStringW(u"\u4e2d");
        return 0;
    }
    if (command == "set-event") {
        HANDLE h = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
        if (!h)
            return 8;
        SetEvent(h);
        CloseHandle(h);
        return 0;
    }
    if (command == "exists") {
        HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
        bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        CloseHandle(h);
        return existed ? 0 : 1;
    }
    if (command == "try") {
        HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
        DWORD wait = WaitForSingleObject(h, 0);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
            ReleaseMutex(h);
        int code = Report(wait);
        CloseHandle(h);
        return code;
    }
    if (command == "wait") {
        HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
        return Report(WaitForSingleObject(h, 10000));
    }
    if (command == "hold") {
        // Takes the mutex, says so, and ends without releasing it when told to go on.
        HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
        if (WaitForSingleObject(h, 10000) != WAIT_OBJECT_0)
            return 5;
        printf("held\n");
        fflush(stdout);
        WaitForLine();
        return 0;
    }
    if (command == "read-map" || command == "write-map") {
        HANDLE h = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
        if (!h)
            return 6;
        auto* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!view)
            return 7;
        if (command == "read-map") {
            printf("%s\n", view);
        } else if (argc > 3) {
            strcpy(view, argv[3]);
        }
        UnmapViewOfFile(view);
        CloseHandle(h);
        return 0;
    }
    return 64;
}
