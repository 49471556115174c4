// A second program that loads the library, for the tests of what processes share:
//   telvana-peer read            prints the shared record's fields, one "name=value" a line
//   telvana-peer write           sets operator 46001, missed calls 7, IMSI "460001234567890"
// Installed as \Windows\Ringdeck.exe it plays the call screens: it holds "RingdeckMutex" until the
// event "RingdeckQuit" is set.
#include <cstdio>
#include <cstring>
#include <string>

#include "TvnShareData.h"
#include "windows.h"

namespace {

std::string Narrow(const char16_t* p)
{
    std::string s;
    for (; *p; ++p)
        s += char(*p);
    return s;
}

int PlayRingdeck()
{
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, u"RingdeckQuit");
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"RingdeckMutex");
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"RingdeckReady");
    if (!quit || !mutex || !ready)
        return 2;
    SetEvent(ready);
    DWORD r = WaitForSingleObject(quit, 30000);
    CloseHandle(mutex);
    CloseHandle(ready);
    CloseHandle(quit);
    return r == WAIT_OBJECT_0 ? 0 : 3;
}

int Read()
{
    DWORD op = 0, missed = 0, calls = 0;
    char16_t imsi[20], pin[8];
    TVN_SGetCurrentOperator(&op);
    TVN_SGetMissedCallCnt(&missed);
    TVN_SGetExistedCallCnt(&calls);
    TVN_SGetPhoneIMSI(imsi, 20);
    int pinOk = TVN_SGetPinPassword(pin, 8);
    std::printf("operator=%u\nmissed=%u\ncalls=%u\nimsi=%s\npin=%s\npoweroff=%u\n", unsigned(op),
                unsigned(missed), unsigned(calls), Narrow(imsi).c_str(), pinOk ? Narrow(pin).c_str() : "?",
                unsigned(TVN_SGetPowerOffFlag()));
    return 0;
}

int Write()
{
    return TVN_SSetCurrentOperator(46001) && TVN_SSetMissedCallCnt(7) && TVN_SSetPhoneIMSI(u"460001234567890")
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* self = std::strrchr(argv[0], '/');
    if (std::strcmp(self ? self + 1 : argv[0], "Ringdeck.exe") == 0)
        return PlayRingdeck();
    if (argc > 1 && std::strcmp(argv[1], "read") == 0)
        return Read();
    if (argc > 1 && std::strcmp(argv[1], "write") == 0)
        return Write();
    return 1;
}
