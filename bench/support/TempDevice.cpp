// Linked into every benchmark: run by hand without $JXKIVO_DEVICE, a benchmark would install its
// pictures into, and clear the data folder of, the user's own device. It gets a fresh device root in
// the temporary folder instead, which its children share and which goes when it ends. ctest names a
// root of its own, which is kept.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

class CTempDevice
{
public:
    CTempDevice()
    {
        const char* pszGiven = std::getenv("JXKIVO_DEVICE");
        if (pszGiven != nullptr && *pszGiven != '\0')
            return;
        const char* pszTemp = std::getenv("TMPDIR");
        std::string strPattern = std::string(pszTemp != nullptr && *pszTemp != '\0' ? pszTemp : "/tmp") +
                                 "/jxkivo-bench-XXXXXX";
        std::vector<char> name(strPattern.begin(), strPattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr)
            return;
        m_strRoot = name.data();
        m_pid = getpid();
        setenv("JXKIVO_DEVICE", m_strRoot.c_str(), 1);
    }
    ~CTempDevice()
    {
        // Only the benchmark itself: a forked child that exits without exec runs this too.
        if (m_strRoot.empty() || getpid() != m_pid)
            return;
        std::error_code error;
        std::filesystem::remove_all(m_strRoot, error);
    }
    CTempDevice(const CTempDevice&) = delete;
    CTempDevice& operator=(const CTempDevice&) = delete;

private:
    std::string m_strRoot;
    pid_t m_pid = 0;
};

// Made before any other static object, so nothing has taken the device root yet.
const CTempDevice g_device __attribute__((init_priority(101)));

} // namespace
