// Feeds arbitrary messages to the phone-daemon stand-in's request reader: each input is written to the
// daemon's queue and served before the daemon stops, so every byte goes through its checks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PhoneDaemon.h"
#include "msgqueue.h"
#include "windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    if (cbData == 0 || cbData > 4096)
        return 0;
    phoned::CPhoneDaemon daemon;
    std::string error;
    if (!daemon.Start(&error))
        return 0;
    MSGQUEUEOPTIONS o = {};
    o.dwSize = sizeof(o);
    o.dwFlags = MSGQUEUE_ALLOW_BROKEN;
    o.cbMaxMessage = 4096;
    o.bReadAccess = FALSE;
    HANDLE hWriter = CreateMsgQueue(phoned::kDaemonQueue, &o);
    if (hWriter) {
        WriteMsgQueue(hWriter, const_cast<uint8_t*>(pData), DWORD(cbData), 0, 0);
        CloseMsgQueue(hWriter);
    }
    daemon.Stop(); // serves what was written first
    daemon.Log();
    return 0;
}
