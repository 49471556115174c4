// A process's resident memory as the kernel reports it, for the benchmarks that count it.
#pragma once

#include <fstream>
#include <string>

namespace benchsupport {

// strPid is a process id or "self"; 0 when the status cannot be read.
inline long ResidentKiB(const std::string& strPid)
{
    std::ifstream in("/proc/" + strPid + "/status");
    std::string strKey;
    while (in >> strKey) {
        if (strKey == "VmRSS:") {
            long nKiB = 0;
            in >> nKiB;
            return nKiB;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

} // namespace benchsupport
