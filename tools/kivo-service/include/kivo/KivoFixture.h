// The accounts, friendships and groups that the service stand-in serves, and the text format they are
// loaded from (see fixtures/default.txt and the README for the format).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace kivo {

enum class KivoPresence
{
    Online,
    Away,
    Invisible,
    Offline
};

// How a user answers when someone adds it as a friend.
enum class KivoAuthMode
{
    Accept, // added at once
    Verify, // the adder must send a request that the user answers
    Refuse  // never
};

struct KivoCategory
{
    uint8_t m_nId = 0; // 0 to 15: the friend list carries it in four bits
    std::u16string m_strName;
};

struct KivoFriend
{
    uint32_t m_nUin = 0;
    uint8_t m_nCategory = 0;
};

struct KivoUser
{
    uint32_t m_nUin = 0;
    std::string m_strPassword; // compared through its MD5 digest, byte for byte
    std::u16string m_strNick;
    uint16_t m_nFace = 0;                            // face index; the wire carries three times it
    KivoPresence m_presence = KivoPresence::Offline; // while no client is logged in as the user
    std::u16string m_strSignature;
    uint16_t m_nGender = 0; // 0 unknown, 1 male, 2 female (the search screen's indexes)
    uint16_t m_nAge = 0;
    int m_nProvince = -1; // index into the client's province table; -1 none
    std::u16string m_strRealName;
    std::u16string m_strAddress;
    std::u16string m_strCity;
    std::u16string m_strDescription;
    KivoAuthMode m_auth = KivoAuthMode::Accept;
    std::string m_strVerifyCode; // digits; not empty: every login must answer the verification picture
    // Not empty: while no client is logged in as the user, a message to it is answered with this text,
    // "{text}" standing for the message.
    std::u16string m_strAutoReply;
    std::vector<KivoCategory> m_vecCategories;
    std::vector<KivoFriend> m_vecFriends;
    std::map<uint32_t, std::u16string> m_mapRemarks;
    std::map<uint32_t, bool> m_mapGroupSwitch; // group number -> receive that group's messages
};

struct KivoGroup
{
    uint32_t m_nId = 0;     // the internal identifier that requests carry
    uint32_t m_nNumber = 0; // the number shown to users and carried by messages
    uint8_t m_nFlag = 0;
    std::u16string m_strName;
    std::u16string m_strMemo;
    std::u16string m_strNotice;
    std::vector<uint32_t> m_vecMembers; // accounts without a user of their own are shown by number
};

struct KivoFixture
{
    std::vector<KivoUser> m_vecUsers; // add through AddUser, which keeps the index by account
    std::vector<KivoGroup> m_vecGroups;
    std::unordered_map<uint32_t, size_t> m_mapUserIndex;

    KivoUser& AddUser(KivoUser user);
    // Constant time for users added through AddUser: a login looks up every friend of a list.
    KivoUser* FindUser(uint32_t nUin);
    const KivoUser* FindUser(uint32_t nUin) const;
    KivoGroup* FindGroupById(uint32_t nId);
    KivoGroup* FindGroupByNumber(uint32_t nNumber);
};

// Parses the fixture text; false with "line N: reason" in *pstrError for the first bad line.
bool ParseKivoFixture(const std::string& strText, KivoFixture* pFixture, std::string* pstrError);
bool LoadKivoFixtureFile(const std::string& strPath, KivoFixture* pFixture, std::string* pstrError);

std::u16string Utf8ToUtf16(const std::string& strText);
std::string Utf16ToUtf8(const std::u16string& strText);

} // namespace kivo
