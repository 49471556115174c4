/*
 * Reads a line-based text into users and groups, finds them again by number, and converts text
 * between UTF-8 and UTF-16. ParseKivoFixture hands each line to CFixtureParser, which fills a
 * fixture local to that call; the caller's object is replaced only once the last line has been
 * accepted. A user or group line opens a block, and the keys that follow belong to it until
 * another block opens. The first bad line ends the read with its line number, to which
 * LoadKivoFixtureFile adds the path.
 */
#include <kivo/KivoFixture.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kivo {

KivoUser& KivoFixture::AddUser(KivoUser user)
{
    // The size before the push is the new user's position, so the third user is indexed as 2.
    // emplace leaves an existing entry alone: for a number added twice FindUser keeps returning
    // the first. The returned reference lasts only until m_vecUsers grows again.
    m_mapUserIndex.emplace(user.m_nUin, m_vecUsers.size());
    m_vecUsers.push_back(std::move(user));
    return m_vecUsers.back();
}

KivoUser* KivoFixture::FindUser(uint32_t nUin)
{
    // The index is a shortcut, not the truth, because m_vecUsers can be changed directly. A hit
    // counts only when the position is in range and still holds that number.
    auto it = m_mapUserIndex.find(nUin);
    if (it != m_mapUserIndex.end() && it->second < m_vecUsers.size() && m_vecUsers[it->second].m_nUin == nUin)
        return &m_vecUsers[it->second];
    // With as many index entries as users, nobody is taken to have been pushed past the index, so
    // a miss is final and costs no scan. With 3 entries for 4 users the loop below has to look.
    if (it == m_mapUserIndex.end() && m_mapUserIndex.size() == m_vecUsers.size())
        return nullptr;
    // Users pushed past the index are still found.
    for (auto& user : m_vecUsers)
        if (user.m_nUin == nUin)
            return &user;
    return nullptr;
}

const KivoUser* KivoFixture::FindUser(uint32_t nUin) const
{
    // The other overload changes nothing in the fixture, so casting const away merely reuses its
    // lookup; the result is const again for the caller.
    return const_cast<KivoFixture*>(this)->FindUser(nUin);
}

KivoGroup* KivoFixture::FindGroupById(uint32_t nId)
{
    // A group has two keys, its id and its number, and they are not interchangeable: requests
    // about a group carry the id, while the on/off switches of a user are kept by number. The
    // pointer returned is into m_vecGroups and ends when a group is added.
    for (auto& group : m_vecGroups)
        if (group.m_nId == nId)
            return &group;
    return nullptr;
}

KivoGroup* KivoFixture::FindGroupByNumber(uint32_t nNumber)
{
    for (auto& group : m_vecGroups)
        if (group.m_nNumber == nNumber)
            return &group;
    return nullptr;
}

std::u16string Utf8ToUtf16(const std::string& strText)
{
    // The three bytes E5 AF 86 show the way through: E5 asks for 3 bytes and gives 5, AF makes it
    // 0x16F, 86 makes it 0x5BC6, which goes out as one unit.
    std::u16string out;
    size_t i = 0;
    while (i < strText.size()) {
        unsigned char c = strText[i];
        uint32_t cp = 0xFFFD;
        // The high bits of the first byte tell the length of the sequence. A continuation byte in
        // this place matches none of the patterns and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A byte that cannot start a sequence, or a sequence cut off by the end, yields one U+FFFD
        // and moves on by a single byte. The loop therefore always advances, and a text ending in
        // E5 AF gives two U+FFFD.
        if (n == 0 || i + n > strText.size()) {
            ++i;
        } else {
            cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
            for (size_t k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(strText[i + k]) & 0x3F);
            i += n;
        }
        // Code points past 16 bits need two units. For U+1F600 the rest is 0xF600: the upper ten
        // bits, 0x3D, give D83D and the lower ten, 0x200, give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& strText)
{
    std::string out;
    for (size_t i = 0; i < strText.size(); ++i) {
        uint32_t cp = strText[i];
        // A pair is joined only if a low half really follows; the bound is tested before strText[i
        // + 1] is read. D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra ++i
        // keeps the low half from being written again.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < strText.size() && strText[i + 1] >= 0xDC00 &&
            strText[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (strText[i + 1] - 0xDC00);
            ++i;
        }
        // The limits are what 7, 11 and 16 payload bits can hold, so each code point gets its
        // shortest form.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

namespace {

// Parser state that lasts from line to line: which block is open, and the error of the current
// line. The helpers report trouble by setting m_strError, and Line turns that into its return
// value. The fixture belongs to the caller and must outlive the parser.
class CFixtureParser
{
public:
    explicit CFixtureParser(KivoFixture* pFixture) : m_pFixture(pFixture) {}

    bool Line(const std::string& strLine, std::string* pstrError)
    {
        std::string strKey, strRest;
        // Blank lines and lines starting with # are accepted without touching the open block. A #
        // further along a line is ordinary text.
        Split(Trim(strLine), &strKey, &strRest);
        if (strKey.empty() || strKey[0] == '#')
            return true;
        // This has to be cleared before a key is handled: UserKey looks at it to tell a bad value
        // from an unknown key, and the result of Line depends on it. pstrError is written without
        // a null check, so callers must pass a string.
        m_strError.clear();
        if (strKey == "user")
            StartUser(strRest);
        else if (strKey == "group")
            StartGroup(strRest);
        else if (m_nUser >= 0)
            UserKey(strKey, strRest);
        else if (m_nGroup >= 0)
            GroupKey(strKey, strRest);
        else
            m_strError = "\"" + strKey + "\" outside a user or group";
        *pstrError = m_strError;
        return m_strError.empty();
    }

private:
    static std::string Trim(const std::string& s)
    {
        // \r is in the set because fixture files are opened in binary mode, where a CRLF line
        // still carries it.
        size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos)
            return {};
        size_t e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    }

    static void Split(const std::string& s, std::string* pHead, std::string* pTail)
    {
        // Cuts at the first blank only: "20000 my old friend" gives "20000" and "my old friend". s
        // is read again after *pHead has been written, so the two must not be the same string.
        size_t n = s.find_first_of(" \t");
        *pHead = s.substr(0, n);
        *pTail = n == std::string::npos ? std::string() : Trim(s.substr(n));
    }

    // "\n" and "\\" are the only escapes, so that a text may span lines on the screen.
    static std::u16string Text(const std::string& s)
    {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // Both characters of an escape are consumed together, so two backslashes and an n give
            // a backslash and an n, not a line break. A backslash before anything else, or at the
            // end, stays as it is.
            if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
                out += s[i + 1] == 'n' ? '\n' : '\\';
                ++i;
            } else {
                out += s[i];
            }
        }
        // Unescaping on the bytes first does no harm to UTF-8, since no byte of a multi-byte
        // character has the value of a backslash.
        return Utf8ToUtf16(out);
    }

    bool Number(const std::string& s, uint64_t nMax, uint64_t* pOut)
    {
        // Ten digits are enough for 4294967295, the largest limit used here, and keep strtoull far
        // from overflow. Signs, spaces and an empty word are refused. On failure *pOut keeps its
        // value and m_strError is set.
        if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos ||
            std::strtoull(s.c_str(), nullptr, 10) > nMax) {
            m_strError = "\"" + s + "\" is no number up to " + std::to_string(nMax);
            return false;
        }
        *pOut = std::strtoull(s.c_str(), nullptr, 10);
        return true;
    }

    bool Uin(const std::string& s, uint32_t* pOut)
    {
        uint64_t n = 0;
        if (!Number(s, 0xFFFFFFFFu, &n))
            return false;
        // The lowest account number accepted is 10001.
        if (n <= 10000) {
            m_strError = "account " + s + " is not above 10000";
            return false;
        }
        *pOut = static_cast<uint32_t>(n);
        return true;
    }

    void StartUser(const std::string& strRest)
    {
        uint32_t nUin = 0;
        if (!Uin(strRest, &nUin))
            return;
        if (m_pFixture->FindUser(nUin)) {
            m_strError = "user " + strRest + " twice";
            return;
        }
        KivoUser user;
        user.m_nUin = nUin;
        // The digits serve as nick until a nick key replaces them, so a user without that key
        // still has a name to show.
        user.m_strNick = Utf8ToUtf16(strRest);
        m_pFixture->AddUser(std::move(user));
        // The open block is kept as an index, because a pointer or reference would dangle as soon
        // as the vector grew. Resetting the other index sends the following keys to this user.
        m_nUser = static_cast<int>(m_pFixture->m_vecUsers.size()) - 1;
        m_nGroup = -1;
    }

    void StartGroup(const std::string& strRest)
    {
        std::string strId, strTail, strNumber, strName;
        // Two splits take off the id and the number; the name is whatever remains, so it may
        // contain spaces or be empty. "group 5 600 Old friends" gives 5, 600 and "Old friends".
        Split(strRest, &strId, &strTail);
        Split(strTail, &strNumber, &strName);
        uint64_t nId = 0, nNumber = 0;
        if (!Number(strId, 0xFFFFFFFFu, &nId) || !Number(strNumber, 0xFFFFFFFFu, &nNumber))
            return;
        // Id and number must each be new, or the lookups, which stop at the first match, would
        // never reach this group.
        if (m_pFixture->FindGroupById(static_cast<uint32_t>(nId)) ||
            m_pFixture->FindGroupByNumber(static_cast<uint32_t>(nNumber))) {
            m_strError = "group " + strId + " or number " + strNumber + " twice";
            return;
        }
        KivoGroup group;
        group.m_nId = static_cast<uint32_t>(nId);
        group.m_nNumber = static_cast<uint32_t>(nNumber);
        group.m_strName = Text(strName);
        m_pFixture->m_vecGroups.push_back(group);
        m_nGroup = static_cast<int>(m_pFixture->m_vecGroups.size()) - 1;
        m_nUser = -1;
    }

    void UserKey(const std::string& strKey, const std::string& strRest)
    {
        // A numeric key whose value fails in Number also makes its own condition false, so "face
        // 138" runs down to the last branch. There m_strError is already set and is kept; only an
        // untouched m_strError means that the key itself is unknown.
        KivoUser& user = m_pFixture->m_vecUsers[m_nUser];
        uint64_t n = 0;
        if (strKey == "password")
            user.m_strPassword = strRest;
        else if (strKey == "nick")
            user.m_strNick = Text(strRest);
        else if (strKey == "face" && Number(strRest, 137, &n))
            user.m_nFace = static_cast<uint16_t>(n);
        else if (strKey == "presence")
            Presence(strRest, &user.m_presence);
        else if (strKey == "signature")
            user.m_strSignature = Text(strRest);
        else if (strKey == "gender" && Number(strRest, 2, &n))
            user.m_nGender = static_cast<uint16_t>(n);
        else if (strKey == "age" && Number(strRest, 200, &n))
            user.m_nAge = static_cast<uint16_t>(n);
        else if (strKey == "province" && Number(strRest, 33, &n))
            user.m_nProvince = static_cast<int>(n);
        else if (strKey == "realname")
            user.m_strRealName = Text(strRest);
        else if (strKey == "address")
            user.m_strAddress = Text(strRest);
        else if (strKey == "city")
            user.m_strCity = Text(strRest);
        else if (strKey == "description")
            user.m_strDescription = Text(strRest);
        else if (strKey == "auth")
            Auth(strRest, &user.m_auth);
        else if (strKey == "autoreply")
            user.m_strAutoReply = Text(strRest);
        else if (strKey == "verify")
            VerifyCode(strRest, &user.m_strVerifyCode);
        else if (strKey == "category")
            Category(strRest, &user);
        else if (strKey == "friend")
            Friend(strRest, &user);
        else if (strKey == "remark")
            Remark(strRest, &user);
        else if (strKey == "switch")
            Switch(strRest, &user);
        else if (m_strError.empty())
            m_strError = "unknown user key \"" + strKey + "\"";
    }

    void GroupKey(const std::string& strKey, const std::string& strRest)
    {
        KivoGroup& group = m_pFixture->m_vecGroups[m_nGroup];
        uint64_t n = 0;
        if (strKey == "memo") {
            group.m_strMemo = Text(strRest);
        } else if (strKey == "notice") {
            group.m_strNotice = Text(strRest);
        } else if (strKey == "flag") {
            if (Number(strRest, 255, &n))
                group.m_nFlag = static_cast<uint8_t>(n);
        } else if (strKey == "member") {
            std::istringstream in(strRest);
            std::string strUin;
            uint32_t nUin = 0;
            // One line may name several members, and further member lines add to them. Repeats are
            // dropped silently, so nobody gets a group message twice. The first bad number stops
            // the loop and fails the line through m_strError. A member needs no user block.
            while (in >> strUin && Uin(strUin, &nUin))
                if (std::find(group.m_vecMembers.begin(), group.m_vecMembers.end(), nUin) ==
                    group.m_vecMembers.end())
                    group.m_vecMembers.push_back(nUin);
        } else {
            m_strError = "unknown group key \"" + strKey + "\"";
        }
    }

    void Presence(const std::string& s, KivoPresence* pOut)
    {
        if (s == "online")
            *pOut = KivoPresence::Online;
        else if (s == "away")
            *pOut = KivoPresence::Away;
        else if (s == "invisible")
            *pOut = KivoPresence::Invisible;
        else if (s == "offline")
            *pOut = KivoPresence::Offline;
        else
            m_strError = "presence is online, away, invisible or offline";
    }

    void Auth(const std::string& s, KivoAuthMode* pOut)
    {
        if (s == "accept")
            *pOut = KivoAuthMode::Accept;
        else if (s == "verify")
            *pOut = KivoAuthMode::Verify;
        else if (s == "refuse")
            *pOut = KivoAuthMode::Refuse;
        else
            m_strError = "auth is accept, verify or refuse";
    }

    void VerifyCode(const std::string& s, std::string* pOut)
    {
        // The code stays a string so that leading zeros survive: "0042" is not "42". An empty one
        // is refused here because an empty m_strVerifyCode means that login asks for no code.
        if (s.empty() || s.size() > 8 || s.find_first_not_of("0123456789") != std::string::npos)
            m_strError = "a verification code is 1 to 8 digits";
        else
            *pOut = s;
    }

    void Category(const std::string& strRest, KivoUser* pUser)
    {
        std::string strId, strName;
        Split(strRest, &strId, &strName);
        uint64_t nId = 0;
        if (!Number(strId, 15, &nId))
            return;
        // Friends refer to a category by its id, 0 to 15, so an id may stand for one name only.
        for (const auto& category : pUser->m_vecCategories)
            if (category.m_nId == nId) {
                m_strError = "category " + strId + " twice";
                return;
            }
        pUser->m_vecCategories.push_back({static_cast<uint8_t>(nId), Text(strName)});
    }

    void Friend(const std::string& strRest, KivoUser* pUser)
    {
        std::string strUin, strCategory;
        Split(strRest, &strUin, &strCategory);
        uint32_t nUin = 0;
        uint64_t nCategory = 0;
        // The category may be left out, which means 0: "friend 20000" and "friend 20000 0" are the
        // same.
        if (!Uin(strUin, &nUin) || (!strCategory.empty() && !Number(strCategory, 15, &nCategory)))
            return;
        for (const auto& f : pUser->m_vecFriends)
            if (f.m_nUin == nUin) {
                m_strError = "friend " + strUin + " twice";
                return;
            }
        pUser->m_vecFriends.push_back({nUin, static_cast<uint8_t>(nCategory)});
    }

    void Remark(const std::string& strRest, KivoUser* pUser)
    {
        std::string strUin, strText;
        Split(strRest, &strUin, &strText);
        uint32_t nUin = 0;
        // Unlike category and friend, a second remark for the same account is no error; the later
        // text wins.
        if (Uin(strUin, &nUin))
            pUser->m_mapRemarks[nUin] = Text(strText);
    }

    void Switch(const std::string& strRest, KivoUser* pUser)
    {
        std::string strNumber, strState;
        Split(strRest, &strNumber, &strState);
        uint64_t nNumber = 0;
        if (!Number(strNumber, 0xFFFFFFFFu, &nNumber))
            return;
        if (strState != "on" && strState != "off") {
            m_strError = "switch <group number> on|off";
            return;
        }
        // The key is the group number, not its id, since message delivery looks the switch up by
        // number. A group without an entry counts as on.
        pUser->m_mapGroupSwitch[static_cast<uint32_t>(nNumber)] = strState == "on";
    }

    KivoFixture* m_pFixture;
    // At most one of the two indices is 0 or more; both are -1 until the first block opens.
    int m_nUser = -1;
    int m_nGroup = -1;
    std::string m_strError;
};

} // namespace

bool ParseKivoFixture(const std::string& strText, KivoFixture* pFixture, std::string* pstrError)
{
    std::string strError;
    // Parsing into a local object leaves *pFixture as it was when a line fails.
    KivoFixture fixture;
    CFixtureParser parser(&fixture);
    std::istringstream in(strText);
    std::string strLine;
    // Lines count from 1, and blank and comment lines are included, so the number matches what an
    // editor shows.
    for (int nLine = 1; std::getline(in, strLine); ++nLine)
        if (!parser.Line(strLine, &strError)) {
            if (pstrError)
                *pstrError = "line " + std::to_string(nLine) + ": " + strError;
            return false;
        }
    *pFixture = std::move(fixture);
    return true;
}

bool LoadKivoFixtureFile(const std::string& strPath, KivoFixture* pFixture, std::string* pstrError)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        if (pstrError)
            *pstrError = strPath + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!ParseKivoFixture(text.str(), pFixture, pstrError)) {
        if (pstrError)
            *pstrError = strPath + ": " + *pstrError;
        return false;
    }
    return true;
}

} // namespace kivo
