// The console commands of the program reach the service's operations and answer in words.
#include "KivoTestFixture.h"

#include <kivo/KivoConsole.h>

using namespace kivo;

namespace {

// Runs command lines through RunKivoConsoleCommand while one raw client is logged in as 20001, and
// checks both the returned answer and the frame that client then receives. The rows run in table
// order against one service and one connection, so a row can depend on earlier ones: "users" names
// 20001 at first and nobody after "offline".
class KivoConsoleTest : public KivoServiceTestBase
{
};

TEST_F(KivoConsoleTest, CommandsActOnTheLoggedInClientAndAnswer)
{
    CRawKivoClient client;
    LogIn(&client, 20001, "alpha1");
    struct Case
    {
        const char* m_pszLine;
        const char* m_pszAnswer;
        uint16_t m_nCommand; // what the client then receives; 0 nothing
    };
    // "say" takes the receiver first: 20001 has a connection and gets the message, while 20003 has
    // none and the answer is "not logged in".
    const Case cases[] = {{"say 20001 20002 你好 there", "ok", KIVO_CMD_RECV_MESSAGE},
                          {"notice 20001 系统消息", "ok", KIVO_CMD_RECV_MESSAGE},
                          {"group 770001 20002 hi all", "ok", KIVO_CMD_RECV_MESSAGE},
                          {"presence 20002 away", "ok", KIVO_CMD_FRIEND_STATUS},
                          {"presence 20002 busy", "presence is online, away, invisible or offline", 0},
                          {"verify 20001", "ok", KIVO_CMD_VERIFY_CODE},
                          {"redirect 20001 127.0.0.1 14000", "ok", KIVO_CMD_LOGIN},
                          {"redirect 20001 nowhere 14000", "redirect <account> <a.b.c.d> <port>", 0},
                          {"say 20003 20001 x", "not logged in", 0},
                          {"users", "20001", 0},
                          {"dance 20001", nullptr, 0},
                          {"offline 20001", "ok", KIVO_CMD_FORCE_OFFLINE},
                          {"users", "nobody is logged in", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszLine);
        std::string strAnswer = RunKivoConsoleCommand(m_service, c.m_pszLine);
        // A null answer in the table means only the beginning is compared: find must return 0.
        if (c.m_pszAnswer)
            EXPECT_EQ(c.m_pszAnswer, strAnswer);
        else
            EXPECT_EQ(0u, strAnswer.find("unknown command"));
        if (c.m_nCommand) {
            RawFrame frame;
            ASSERT_TRUE(client.ReadCommand(c.m_nCommand, &frame));
        }
    }
}

} // namespace
