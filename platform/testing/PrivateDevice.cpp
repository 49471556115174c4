/*
 * Gives each test process a device folder of its own, named after its pid, and points
 * JXKIVO_DEVICE at it. Construction has to come before the device root is first taken, which SetUp
 * checks. TearDown deletes the folder and ignores errors.
 */
#include "jxtest/privatedevice.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "jxplat/device.h"

namespace jxtest {

CPrivateDevice::CPrivateDevice()
{
    const char* pszGiven = std::getenv("JXKIVO_DEVICE");
    std::filesystem::path given = pszGiven != nullptr && *pszGiven != '\0'
                                      ? std::filesystem::path(pszGiven)
                                      : std::filesystem::temp_directory_path() / "jxkivo-device";
    std::filesystem::path root = given / ("proc-" + std::to_string(getpid()));
    std::error_code error;
    // A folder left by an earlier process of the same number holds nothing of ours.
    std::filesystem::remove_all(root, error);
    std::filesystem::create_directories(root, error);
    m_strRoot = root.string();
    setenv("JXKIVO_DEVICE", m_strRoot.c_str(), 1);
}

void CPrivateDevice::SetUp()
{
    char szResolved[PATH_MAX];
    // Links in the path are resolved before the comparison; a path that cannot be resolved is
    // compared as it stands.
    std::string strExpected = realpath(m_strRoot.c_str(), szResolved) != nullptr ? szResolved : m_strRoot;
    ASSERT_EQ(jxplat::DeviceRoot(), strExpected) << "the device root was taken before the program moved";
}

void CPrivateDevice::TearDown()
{
    std::error_code error;
    std::filesystem::remove_all(m_strRoot, error);
}

} // namespace jxtest
