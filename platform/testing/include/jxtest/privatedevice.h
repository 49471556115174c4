// A device root of the test program's own, for programs whose tests stand in for a service the device
// has once (the shell): copies of such a program run at once would otherwise share one handset, and its
// queues, broadcasts and window table, and take each other's records.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace jxtest {

// Moves the process to "proc-<pid>" below the device root it was given ($JXKIVO_DEVICE) when it is
// made, and removes that folder after the last test. Register it at start-up, before anything uses the
// device root:
//   const ::testing::Environment* const g_pDevice =
//       ::testing::AddGlobalTestEnvironment(new jxtest::CPrivateDevice);
class CPrivateDevice : public ::testing::Environment
{
public:
    CPrivateDevice();
    // Fails when the layer had taken its device root before the move.
    void SetUp() override;
    void TearDown() override;

private:
    std::string m_strRoot;
};

} // namespace jxtest
