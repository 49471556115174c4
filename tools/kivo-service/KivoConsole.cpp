/*
 * Turns one typed line into a single call on the service and returns the text to show for it. The
 * command word is read first; help and users are answered at once, while whatever else was typed
 * needs a number next, so an unknown word without one is reported as a missing number. The
 * arguments come off the same stream in order, each read going on where the last one stopped. The
 * service's bool then becomes "ok" or the failure text chosen for that command.
 */
#include <kivo/KivoConsole.h>

#include <sstream>

namespace kivo {

namespace {

const char kHelp[] = "commands: say <to> <from> <text> | group <number> <from> <text> | notice <to> <text> | "
                     "presence <account> online|away|invisible|offline | offline <account> | "
                     "redirect <account> <a.b.c.d> <port> | reset <account> | close <account> | "
                     "verify <account> | users | help";

bool ReadNumber(std::istringstream& in, uint32_t* pOut)
{
    // The cap of ten digits keeps std::stoull from overflowing and throwing; 4294967295 also has
    // ten, so the comparison below still has to refuse 4294967296. On failure *pOut is untouched,
    // but the word is used up.
    std::string s;
    if (!(in >> s) || s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long n = std::stoull(s);
    if (n > 0xFFFFFFFFull)
        return false;
    *pOut = static_cast<uint32_t>(n);
    return true;
}

std::u16string RestOfLine(std::istringstream& in)
{
    std::string s;
    std::getline(in, s);
    // Leading spaces go, trailing ones stay. A line with nothing left gives an empty text, not an
    // error.
    size_t b = s.find_first_not_of(' ');
    return Utf8ToUtf16(b == std::string::npos ? std::string() : s.substr(b));
}

std::string Result(bool bOk, const char* pszFailure)
{
    return bOk ? "ok" : pszFailure;
}

} // namespace

std::string RunKivoConsoleCommand(CKivoService& service, const std::string& strLine)
{
    std::istringstream in(strLine);
    std::string strCommand;
    if (!(in >> strCommand))
        return {};
    uint32_t nUin = 0, nOther = 0;
    if (strCommand == "help")
        return kHelp;
    if (strCommand == "users") {
        std::string s;
        for (uint32_t n : service.LoggedInUsers())
            s += (s.empty() ? "" : " ") + std::to_string(n);
        return s.empty() ? "nobody is logged in" : s;
    }
    if (!ReadNumber(in, &nUin))
        return "an account or group number is missing; " + std::string(kHelp);
    // Without a second number this test fails and the line runs on to the unknown-command answer
    // at the end.
    if (strCommand == "say" && ReadNumber(in, &nOther))
        return Result(service.SendBuddyMessage(nUin, nOther, RestOfLine(in)), "not logged in");
    if (strCommand == "group" && ReadNumber(in, &nOther))
        return Result(service.SendGroupMessage(nUin, nOther, RestOfLine(in)),
                      "no such group or nobody to tell");
    if (strCommand == "notice")
        return Result(service.SendNotice(nUin, KIVO_NOTICE_SYSTEM_TEXT, KIVO_SYSTEM_UIN, RestOfLine(in)),
                      "not logged in");
    if (strCommand == "presence") {
        std::string s;
        in >> s;
        // An unknown word lands on Offline here, so the check below must come before the value is
        // used.
        const KivoPresence presence = s == "online"      ? KivoPresence::Online
                                      : s == "away"      ? KivoPresence::Away
                                      : s == "invisible" ? KivoPresence::Invisible
                                                         : KivoPresence::Offline;
        if (s != "online" && s != "away" && s != "invisible" && s != "offline")
            return "presence is online, away, invisible or offline";
        return Result(service.SetPresence(nUin, presence), "no such account");
    }
    if (strCommand == "offline")
        return Result(service.ForceOffline(nUin), "not logged in");
    if (strCommand == "redirect") {
        std::string strIp;
        uint32_t nPort = 0;
        in >> strIp;
        uint32_t nIp = KivoParseIp(strIp);
        // Zero from KivoParseIp counts as no address. The port is checked before it is narrowed:
        // 65536 would turn into 0.
        if (!nIp || !ReadNumber(in, &nPort) || nPort == 0 || nPort > 65535)
            return "redirect <account> <a.b.c.d> <port>";
        return Result(service.Redirect(nUin, nIp, static_cast<uint16_t>(nPort)), "not logged in");
    }
    if (strCommand == "reset")
        return Result(service.ResetConnection(nUin), "not logged in");
    if (strCommand == "close")
        return Result(service.CloseConnection(nUin), "not logged in");
    if (strCommand == "verify")
        return Result(service.SendVerifyPicture(nUin), "not logged in");
    return "unknown command; " + std::string(kHelp);
}

} // namespace kivo
