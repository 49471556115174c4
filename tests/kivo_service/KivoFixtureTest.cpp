// The fixture text: what each key sets, what a bad line says, and that the program's own file loads.
#include <kivo/KivoFixture.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kivo;

namespace {

// Parses fixture text and checks the resulting fields, the exact error for each bad line, and that
// the default file on disk loads. Each parse gets its own KivoFixture and error string, and a
// false result goes with a message that starts with the line number.
TEST(KivoFixtureTest, KeysFillTheUserAndTheGroup)
{
    // A value may hold blanks inside, but those around it are dropped, so the password is "se
    // cret". The doubled backslash puts a backslash and an n into the text, which the parser turns
    // into a line break in the nick.
    const char* pszText = "# comment\n"
                          "user 30001\n"
                          "  password se cret\n"
                          "  nick 名字\\n二行 \n"
                          "  face 7\n"
                          "  presence away\n"
                          "  auth refuse\n"
                          "  verify 0042\n"
                          "  autoreply re: {text}\n"
                          "  category 2 同事\n"
                          "  friend 30002 2\n"
                          "  remark 30002 老王\n"
                          "  switch 880001 off\n"
                          "group 5 880001 群\n"
                          "  member 30001 30002 30001\n";
    KivoFixture fixture;
    std::string strError;
    ASSERT_TRUE(ParseKivoFixture(pszText, &fixture, &strError)) << strError;
    ASSERT_EQ(1u, fixture.m_vecUsers.size());
    const KivoUser& user = fixture.m_vecUsers[0];
    EXPECT_EQ("se cret", user.m_strPassword);
    EXPECT_EQ(u"名字\n二行", user.m_strNick);
    EXPECT_EQ(7, user.m_nFace);
    EXPECT_EQ(KivoPresence::Away, user.m_presence);
    EXPECT_EQ(KivoAuthMode::Refuse, user.m_auth);
    // The code is kept as text, so the leading zeros of 0042 survive.
    EXPECT_EQ("0042", user.m_strVerifyCode);
    EXPECT_EQ(u"re: {text}", user.m_strAutoReply);
    ASSERT_EQ(1u, user.m_vecFriends.size());
    EXPECT_EQ(2, user.m_vecFriends[0].m_nCategory);
    // at() throws for a missing key, so a remark that was not stored fails the test.
    EXPECT_EQ(u"老王", user.m_mapRemarks.at(30002));
    EXPECT_FALSE(user.m_mapGroupSwitch.at(880001));
    ASSERT_EQ(1u, fixture.m_vecGroups.size());
    // The member line names 30001 twice and the group keeps it once. The outer parentheses stop
    // the macro from splitting its arguments at the comma in the braces.
    EXPECT_EQ((std::vector<uint32_t>{30001, 30002}), fixture.m_vecGroups[0].m_vecMembers);
}

TEST(KivoFixtureTest, ABadLineIsRefusedWithItsNumber)
{
    struct Case
    {
        const char* m_pszText;
        const char* m_pszError;
    };
    // Two rows sit one past a limit: 138 against 137 and 16 against 15. A repeat is reported at
    // the second line, and for groups either number is enough: "group 3 2 h" clashes with "group 1
    // 2 g" by its 2 alone.
    const Case cases[] = {
        {"nick x\n", "line 1: \"nick\" outside a user or group"},
        {"user 9999\n", "line 1: account 9999 is not above 10000"},
        {"user 30001\nuser 30001\n", "line 2: user 30001 twice"},
        {"user 30001\nface 138\n", "line 2: \"138\" is no number up to 137"},
        {"user 30001\ncategory 16 x\n", "line 2: \"16\" is no number up to 15"},
        {"user 30001\npresence busy\n", "line 2: presence is online, away, invisible or offline"},
        {"user 30001\nverify 12a\n", "line 2: a verification code is 1 to 8 digits"},
        {"user 30001\ncolour red\n", "line 2: unknown user key \"colour\""},
        {"group 1 2 g\nmember 30001 x\n", "line 2: \"x\" is no number up to 4294967295"},
        {"group 1 2 g\ngroup 3 2 h\n", "line 2: group 3 or number 2 twice"}};
    for (const Case& c : cases) {
        KivoFixture fixture;
        std::string strError;
        EXPECT_FALSE(ParseKivoFixture(c.m_pszText, &fixture, &strError)) << c.m_pszText;
        EXPECT_EQ(c.m_pszError, strError);
    }
}

TEST(KivoFixtureTest, TheProgramsDefaultFixtureLoads)
{
    const char* pszSource = std::getenv("JXKIVO_SOURCE");
    // This must stop the test, since a std::string cannot be built from a null pointer.
    ASSERT_NE(nullptr, pszSource);
    KivoFixture fixture;
    std::string strError;
    ASSERT_TRUE(LoadKivoFixtureFile(std::string(pszSource) + "/tools/kivo-service/fixtures/default.txt",
                                    &fixture, &strError))
        << strError;
    // These are lower bounds, so a file with more users or groups still passes.
    EXPECT_GE(fixture.m_vecUsers.size(), 5u);
    EXPECT_GE(fixture.m_vecGroups.size(), 1u);
}

} // namespace
