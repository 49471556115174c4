/*
 * Gives applications access to dial-up profiles, the shell and the USB function driver. Connection
 * nodes are sections of two UTF-16 ini files, an operator file found through a registry id and a
 * user file named in the registry; node indexes run through the operator's sections first and then
 * the user's. Each ini call loads and scans its file afresh, so nothing is cached between calls.
 * Messages to the shell are packed into fixed-size records and written to two queues that open on
 * first use and stay open, while each USB call opens and closes the driver itself.
 */
#include "services/PlatformApi.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <devmgr.h>
#include <msgqueue.h>

namespace {

// Profile files are a few kilobytes; anything far larger is not one and is not read.
constexpr DWORD MAX_INI_FILE_BYTES = 1u << 20;
// Three 32-bit fields: the set or clear code, the window and the value.
constexpr DWORD SHELL_NOTIFY_RECORD_SIZE = 12;
constexpr DWORD SHELL_QUEUE_MAX_MESSAGES = 16;
constexpr DWORD IOCTL_USBFN_GET_STATE = 0x220198;
constexpr DWORD IOCTL_USBFN_SET_NOTIFY = 0x22019C;
// {E2BDC372-598F-4619-BC50-54B3F7848D35}
constexpr GUID USB_FUNCTION_GUID = {
    0xE2BDC372, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};

using Text = std::u16string_view;

// The text of a profile file after its byte-order mark, up to its first zero character.
bool LoadIniText(LPCWSTR pszPath, std::u16string* pText)
{
    if (pszPath == nullptr)
        return false;
    WIN32_FIND_DATAW find{};
    HANDLE hFind = FindFirstFileW(pszPath, &find);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    FindClose(hFind);
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwHigh = 0;
    DWORD cbFile = GetFileSize(hFile, &dwHigh);
    // A file of one byte cannot hold the byte-order mark, and a nonzero high part means 4 GB or
    // more.
    if (cbFile == INVALID_FILE_SIZE || dwHigh != 0 || cbFile <= 1 || cbFile > MAX_INI_FILE_BYTES) {
        CloseHandle(hFile);
        return false;
    }
    // Zeroed and two bytes longer, so an odd last byte still ends as a whole character.
    std::vector<BYTE> bytes(static_cast<size_t>(cbFile) + 2, 0);
    DWORD cbRead = 0;
    BOOL bRead = ReadFile(hFile, bytes.data(), cbFile, &cbRead, nullptr);
    CloseHandle(hFile);
    // Only little-endian UTF-16 with its mark FF FE is accepted; a file in another encoding counts
    // as unreadable.
    if (!bRead || cbRead < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
        return false;
    pText->clear();
    // The bound reaches into the two zero bytes. With 5 bytes read, the pairs at 2 and 4 are
    // taken, the second completed by a zero; with 4 bytes read, the pair at 4 is zero and ends the
    // loop.
    for (size_t i = 2; i + 1 < static_cast<size_t>(cbRead) + 2; i += 2) {
        char16_t ch = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (ch == 0)
            break;
        pText->push_back(ch);
    }
    return true;
}

// Only a line feed starts a new line, and a blank before a header or key means it is not at the
// start.
bool AtLineStart(Text text, size_t i)
{
    return i == 0 || text[i - 1] == u'\n';
}

// Where the line after a header's ']' at j starts, or npos when j does not close a header.
size_t HeaderEnd(Text text, size_t j)
{
    // A header must be alone on its line. In "[A]\r\nX" the bracket is at 2 and the result is 5,
    // the index of X; "[A] " with a trailing blank is no header.
    size_t n = text.size();
    if (j + 1 == n)
        return n;
    if (text[j + 1] == u'\n')
        return j + 2;
    if (text[j + 1] == u'\r' && j + 2 < n && text[j + 2] == u'\n')
        return j + 3;
    return Text::npos;
}

// Calls found(name) for each section header in file order until it returns true.
template <class Found> void WalkHeaders(Text text, Found found)
{
    size_t pos = 0;
    while ((pos = text.find(u'[', pos)) != Text::npos) {
        size_t nOpen = pos;
        if (!AtLineStart(text, nOpen)) {
            pos = nOpen + 1;
            continue;
        }
        size_t nLineEnd = text.find(u'\n', nOpen);
        if (nLineEnd == Text::npos)
            nLineEnd = text.size();
        // Set before the brackets are tried, so a line without a valid header is skipped as a
        // whole.
        pos = nLineEnd;
        // Each closing bracket on the line is tried until one ends it, so a name may contain
        // brackets itself: "[a]b]" yields "a]b".
        for (size_t j = text.find(u']', nOpen + 1); j != Text::npos && j < nLineEnd;
             j = text.find(u']', j + 1)) {
            if (HeaderEnd(text, j) == Text::npos)
                continue;
            if (found(text.substr(nOpen + 1, j - nOpen - 1)))
                return;
            pos = j + 1;
            break;
        }
    }
}

// Where the body of the section named name starts, or npos.
size_t FindSectionBody(Text text, Text name)
{
    // An empty name would match at every position, so it is refused.
    if (name.empty())
        return Text::npos;
    // The match is exact, including case, and the first of several sections with the same name
    // wins.
    for (size_t i = text.find(name); i != Text::npos; i = text.find(name, i + 1)) {
        if (i == 0 || text[i - 1] != u'[' || !AtLineStart(text, i - 1))
            continue;
        size_t j = i + name.size();
        if (j >= text.size() || text[j] != u']')
            continue;
        size_t nEnd = HeaderEnd(text, j);
        if (nEnd != Text::npos)
            return nEnd;
    }
    return Text::npos;
}

// The value of key within the section's body [nBody, the next header line), read to the line's end.
bool FindValue(Text text, size_t nBody, Text key, std::u16string* pValue)
{
    if (key.empty())
        return false;
    // The section ends at the next line that begins with '[', even if that line is no complete
    // header. A '[' inside a value does not end it. An empty section followed directly by another
    // ends where it starts.
    size_t nSectionEnd = nBody;
    while ((nSectionEnd = text.find(u'[', nSectionEnd)) != Text::npos && !AtLineStart(text, nSectionEnd))
        ++nSectionEnd;
    if (nSectionEnd == Text::npos)
        nSectionEnd = text.size();
    for (size_t k = text.find(key, nBody); k != Text::npos && k < nSectionEnd; k = text.find(key, k + 1)) {
        // A key counts only at a line start: "PASSPORT=" is no PORT.
        size_t nEquals = k + key.size();
        // The equals sign must follow the key at once, so "PORT =80" is not found.
        if (!AtLineStart(text, k) || nEquals >= text.size() || text[nEquals] != u'=')
            continue;
        size_t nValue = nEquals + 1;
        size_t nLineEnd = text.find(u'\n', nValue);
        if (nLineEnd == Text::npos)
            nLineEnd = text.size();
        // Drops the carriage return of a CRLF line. Other blanks stay in the value, and "PORT="
        // counts as found with an empty value.
        if (nLineEnd > nValue && text[nLineEnd - 1] == u'\r')
            --nLineEnd;
        pValue->assign(text.substr(nValue, nLineEnd - nValue));
        return true;
    }
    return false;
}

// cchOut counts the terminator and must be at least 1, because 0 would wrap round in the
// subtraction. Longer text is cut: "INTERNET" into 4 characters gives "INT".
void CopyCut(Text from, WCHAR* pszOut, size_t cchOut)
{
    size_t n = std::min(from.size(), cchOut - 1);
    std::copy_n(from.data(), n, pszOut);
    pszOut[n] = 0;
}

std::u16string Decimal(DWORD dwValue)
{
    // The value is printed as signed, so 0xFFFFFFFF becomes "-1".
    std::string digits = std::to_string(static_cast<int>(dwValue));
    return std::u16string(digits.begin(), digits.end());
}

std::u16string UserConnectFile()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Path", 0, KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS)
        return {};
    WCHAR szPath[MAX_PATH] = {};
    DWORD dwType = 0;
    // One character is held back because a registry string may be stored without its terminator;
    // the zeroed array then supplies it.
    DWORD cbPath = sizeof(szPath) - sizeof(WCHAR);
    LONG lResult = RegQueryValueExW(hKey, u"UsrConnectNodePath", nullptr, &dwType,
                                    reinterpret_cast<BYTE*>(szPath), &cbPath);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwType != REG_SZ)
        return {};
    szPath[MAX_PATH - 1] = 0;
    return std::u16string(szPath);
}

// Asking for this path can also create the writable copy on disk, as a side effect of
// Dial_GetOperatorConnectFile.
std::u16string OperatorConnectFile()
{
    WCHAR szPath[MAX_PATH] = {};
    PlatformApi::Dial_GetOperatorConnectFile(szPath);
    return std::u16string(szPath);
}

void WriteDword(BYTE* p, DWORD v)
{
    // Shifting fixes the byte order as lowest first, whatever the processor: 10 is stored as 0A 00
    // 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Records leave the process with the window in 32 bits; the platform's handles fit.
DWORD WindowBits(HWND hWnd)
{
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hWnd));
}

HANDLE OpenShellQueue(LPCWSTR pszName, DWORD cbRecord)
{
    // The final FALSE asks for the writing end. The flag lets the queue be used while nobody has
    // the reading end open.
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, SHELL_QUEUE_MAX_MESSAGES,
                            cbRecord, FALSE};
    return CreateMsgQueue(pszName, &options);
}

// A queue opened for writing on first use; a failed open is tried again on the next write.
struct ShellQueue
{
    std::mutex lock;
    HANDLE hQueue = nullptr;

    // The name and record size matter only to the call that opens the queue, so one ShellQueue
    // must always be used with the same pair.
    BOOL Write(LPCWSTR pszName, const BYTE* pRecord, DWORD cbRecord, LPCWSTR pszFailure)
    {
        // Held across opening and writing, so two threads cannot both open the queue.
        std::lock_guard<std::mutex> guard(lock);
        if (hQueue == nullptr) {
            hQueue = OpenShellQueue(pszName, cbRecord);
            if (hQueue == nullptr) {
                OutputDebugStringW(pszFailure);
                return FALSE;
            }
        }
        // With a timeout of 0 a full queue fails at once instead of blocking the caller.
        return WriteMsgQueue(hQueue, const_cast<BYTE*>(pRecord), cbRecord, 0, 0);
    }
};

ShellQueue& NotifyQueue()
{
    // Never deleted, so a thread still writing while the process exits does not meet a destroyed
    // lock.
    static ShellQueue* queue = new ShellQueue;
    return *queue;
}

ShellQueue& EventQueue()
{
    static ShellQueue* queue = new ShellQueue;
    return *queue;
}

} // namespace

// Reads a DWORD and creates the key, but not the value, when the key is missing. The output is
// written only on success, so a caller's default survives a failure.
BOOL RegGetDwordCreate(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD* pdwOut)
{
    if (pdwOut == nullptr)
        return FALSE;
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    WCHAR szClass[1] = {0};
    if (RegCreateKeyExW(hRoot, pszSubKey, 0, szClass, 0, KEY_ALL_ACCESS, nullptr, &hKey, &dwDisposition) !=
        ERROR_SUCCESS)
        return FALSE;
    DWORD dwValue = 0;
    DWORD dwType = 0;
    DWORD cbValue = sizeof(dwValue);
    LONG lResult =
        RegQueryValueExW(hKey, pszValueName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue);
    RegCloseKey(hKey);
    // The size decides, not the registry type: any value of exactly four bytes is accepted.
    if (lResult != ERROR_SUCCESS || cbValue != sizeof(dwValue))
        return FALSE;
    *pdwOut = dwValue;
    return TRUE;
}

int CountIniSections(LPCWSTR pszPath)
{
    std::u16string text;
    if (!LoadIniText(pszPath, &text))
        return 0;
    int nCount = 0;
    // Returning false keeps the walk going to the end of the file. Sections with the same name are
    // counted separately.
    WalkHeaders(text, [&](Text) {
        ++nCount;
        return false;
    });
    return nCount;
}

// Indexes follow the order that CountIniSections counts in, from 0. The buffer must hold
// CONNECT_NODE_TEXT_LENGTH characters and stays untouched when the index is past the last section.
BOOL GetIniSectionName(WCHAR* pszOut, int nIndex, LPCWSTR pszPath)
{
    std::u16string text;
    if (pszOut == nullptr || nIndex < 0 || !LoadIniText(pszPath, &text))
        return FALSE;
    int nCurrent = 0;
    BOOL bFound = FALSE;
    WalkHeaders(text, [&](Text name) {
        if (nCurrent++ != nIndex)
            return false;
        CopyCut(name, pszOut, CONNECT_NODE_TEXT_LENGTH);
        bFound = TRUE;
        return true;
    });
    return bFound;
}

BOOL IniHasSection(LPCWSTR pszSection, LPCWSTR pszPath)
{
    std::u16string text;
    if (pszSection == nullptr || !LoadIniText(pszPath, &text))
        return FALSE;
    return FindSectionBody(text, pszSection) != Text::npos;
}

// On success the caller owns the returned string and must free it with delete[]. On failure the
// pointer is left as it was.
BOOL GetIniString(LPCWSTR pszSection, LPCWSTR pszKey, WCHAR** ppszValue, LPCWSTR pszPath)
{
    std::u16string text;
    if (pszSection == nullptr || pszKey == nullptr || ppszValue == nullptr || !LoadIniText(pszPath, &text))
        return FALSE;
    size_t nBody = FindSectionBody(text, pszSection);
    std::u16string value;
    if (nBody == Text::npos || !FindValue(text, nBody, pszKey, &value))
        return FALSE;
    // The nothrow form returns null when memory runs out, which becomes FALSE here rather than an
    // exception.
    WCHAR* pszValue = new (std::nothrow) WCHAR[value.size() + 1];
    if (pszValue == nullptr)
        return FALSE;
    std::copy(value.begin(), value.end(), pszValue);
    pszValue[value.size()] = 0;
    *ppszValue = pszValue;
    return TRUE;
}

// Succeeds whenever the key exists: "80abc" gives 80, and text without leading digits gives 0.
BOOL GetIniInt(LPCWSTR pszSection, LPCWSTR pszKey, int* pnOut, LPCWSTR pszPath)
{
    WCHAR* pszValue = nullptr;
    if (pnOut == nullptr || !GetIniString(pszSection, pszKey, &pszValue, pszPath))
        return FALSE;
    *pnOut = static_cast<int>(wcstol(pszValue, nullptr, 10));
    delete[] pszValue;
    return TRUE;
}

namespace PlatformApi {

// Returns 1 on success and 3 for a null pointer. An identifier that cannot be read still counts as
// success and is reported as 0.
int Dial_GetOperatorIdentifier(DWORD* pId)
{
    if (pId == nullptr) {
        OutputDebugStringW(u"PlatformApi::Dial_GetOperatorIdentifier::lpdwSubId is null\r\n");
        return 3;
    }
    DWORD dwId = 0;
    if (!RegGetDwordCreate(HKEY_LOCAL_MACHINE, u"DialParameter", u"subScriberId", &dwId))
        dwId = 0;
    *pId = dwId;
    return 1;
}

// The buffer must hold MAX_PATH characters. It ends up empty when the operator file does not
// exist, even if an earlier copy is still there.
void Dial_GetOperatorConnectFile(WCHAR* pszOut)
{
    if (pszOut == nullptr)
        return;
    pszOut[0] = 0;
    DWORD dwId = 0;
    if (Dial_GetOperatorIdentifier(&dwId) != 1)
        return;
    std::u16string strOperator = u"\\Windows\\" + Decimal(dwId) + u".ini";
    // Puts "cpy" before the four characters of ".ini": identifier 7 gives \Windows\7.ini and
    // \Windows\7cpy.ini.
    std::u16string strCopy =
        strOperator.substr(0, strOperator.size() - 4) + u"cpy" + strOperator.substr(strOperator.size() - 4);
    if (GetFileAttributesW(strOperator.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    // The profile functions open the file for writing as well, so they work on a writable copy.
    if (GetFileAttributesW(strCopy.c_str()) == INVALID_FILE_ATTRIBUTES &&
        CopyFileW(strOperator.c_str(), strCopy.c_str(), TRUE)) {
        // CopyFile carries the attributes over, so a read-only original would give a read-only
        // copy. An existing copy is neither refreshed nor changed.
        DWORD dwAttributes = GetFileAttributesW(strCopy.c_str());
        if (dwAttributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(strCopy.c_str(), dwAttributes & ~FILE_ATTRIBUTE_READONLY);
    }
    CopyCut(strCopy, pszOut, MAX_PATH);
}

int Dial_GetConnectNodeCount()
{
    return CountIniSections(OperatorConnectFile().c_str()) + CountIniSections(UserConnectFile().c_str());
}

// The two files form one list: with 3 operator nodes, index 4 is node 1 of the user file. Past the
// last node the buffer keeps its content, so callers should bound the index by
// Dial_GetConnectNodeCount.
void Dial_GetConnectNodeName(WCHAR* pszOut, int nIndex)
{
    if (pszOut == nullptr || nIndex < 0)
        return;
    std::u16string strOperator = OperatorConnectFile();
    int nOperatorCount = CountIniSections(strOperator.c_str());
    if (nIndex < nOperatorCount)
        GetIniSectionName(pszOut, nIndex, strOperator.c_str());
    else
        GetIniSectionName(pszOut, nIndex - nOperatorCount, UserConnectFile().c_str());
}

// The caller fills in szName and gets the other fields back. TRUE means that the section exists,
// not that each key was found.
BOOL Dial_GetConnectNodeInfo(ConnectNodeInfo* pInfo)
{
    if (pInfo == nullptr)
        return FALSE;
    // Terminates the caller's name before it is used as a string.
    pInfo->szName[CONNECT_NODE_TEXT_LENGTH - 1] = 0;
    if (pInfo->szName[0] == 0)
        return FALSE;
    std::u16string strFile = OperatorConnectFile();
    // The operator file is searched first, so its node hides a user node of the same name.
    if (!IniHasSection(pInfo->szName, strFile.c_str())) {
        strFile = UserConnectFile();
        if (!IniHasSection(pInfo->szName, strFile.c_str()))
            return FALSE;
    }
    // Pairs file keys with fields; the names differ for some, as NAME fills szUser and AGENCY
    // fills szProxy.
    struct
    {
        const WCHAR* pszKey;
        WCHAR* pszField;
    } fields[] = {{u"APN", pInfo->szApn},
                  {u"NAME", pInfo->szUser},
                  {u"PASSWORD", pInfo->szPassword},
                  {u"AGENCY", pInfo->szProxy},
                  {u"MMSC", pInfo->szMmsc}};
    for (const auto& field : fields) {
        WCHAR* pszValue = nullptr;
        // A missing key leaves the field as the caller passed it, so the structure should be
        // cleared beforehand.
        if (!GetIniString(pInfo->szName, field.pszKey, &pszValue, strFile.c_str()))
            continue;
        CopyCut(pszValue, field.pszField, CONNECT_NODE_TEXT_LENGTH);
        delete[] pszValue;
    }
    int nPort = 0;
    if (GetIniInt(pInfo->szName, u"PORT", &nPort, strFile.c_str()))
        pInfo->dwPort = static_cast<DWORD>(nPort);
    return TRUE;
}

} // namespace PlatformApi

BOOL ShellNotifyWrite(HWND hWnd, int nValue, BOOL bSet)
{
    BYTE record[SHELL_NOTIFY_RECORD_SIZE];
    // The first field is 1 to set and 2 to clear, never 0.
    WriteDword(record, bSet ? 1 : 2);
    WriteDword(record + 4, WindowBits(hWnd));
    WriteDword(record + 8, static_cast<DWORD>(nValue));
    return NotifyQueue().Write(u"QueueNameOfShellNotifyMessage", record, sizeof(record),
                               u"Cannot open Shell Notify message queue!\n");
}

UINT GetShellClickMKeyMessage()
{
    // The same string yields the same message number in every process, which lets separate
    // programs agree on it. It is registered once and then reused.
    static const UINT nMessage = RegisterWindowMessageW(u"ShellNotifyMsg/ClickMKey");
    return nMessage;
}

UINT GetShellClickTaskbarMessage()
{
    static const UINT nMessage = RegisterWindowMessageW(u"ShellNotifyMsg/ClickTaskbar");
    return nMessage;
}

UINT GetShellEntryLockphoneMessage()
{
    static const UINT nMessage = RegisterWindowMessageW(u"ShellNotifyMsg/EntryLockphone");
    return nMessage;
}

// The record must be APPS_ASK_SHELL_RECORD_SIZE bytes long; only a null pointer is detected here.
BOOL AppsAskShellWrite(const BYTE* pRecord)
{
    if (pRecord == nullptr)
        return FALSE;
    return EventQueue().Write(u"QueueNameOffAppsAskShellEvent", pRecord, APPS_ASK_SHELL_RECORD_SIZE,
                              u"Cannot open Apps Ask Shell Event message queue!\n");
}

BOOL AppsAskShellEvent10(HWND hWnd)
{
    if (hWnd == nullptr)
        return FALSE;
    // Starts zeroed, so the bytes after the event number and the window go out as 0.
    BYTE record[APPS_ASK_SHELL_RECORD_SIZE] = {};
    WriteDword(record, 10);
    WriteDword(record + 4, WindowBits(hWnd));
    return AppsAskShellWrite(record);
}

BOOL AppsAskShellEvent11()
{
    // This event has no window, and all fields after the number are 0.
    BYTE record[APPS_ASK_SHELL_RECORD_SIZE] = {};
    WriteDword(record, 11);
    return AppsAskShellWrite(record);
}

// Finds the first device of the USB function class and opens it by its bus name. The caller closes
// the handle; INVALID_HANDLE_VALUE means that no device was found or it could not be opened.
HANDLE OpenUsbFunctionBus()
{
    DEVMGR_DEVICE_INFORMATION info{};
    info.dwSize = sizeof(info);
    HANDLE hSearch = FindFirstDevice(DeviceSearchByGuid, &USB_FUNCTION_GUID, &info);
    if (hSearch == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    CloseHandle(hSearch);
    info.szBusName[MAX_PATH - 1] = 0;
    return CreateFileW(info.szBusName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Hands the driver a registered message number and returns the same number, for the caller to
// recognise in its window procedure. When the driver cannot be opened the result is 0xFFFFFFFF.
UINT RegisterUsbNotify()
{
    UINT nMessage = RegisterWindowMessageW(u"UsbNotifyMsgName");
    HANDLE hBus = OpenUsbFunctionBus();
    if (hBus == INVALID_HANDLE_VALUE)
        return static_cast<UINT>(-1);
    BYTE input[4];
    WriteDword(input, nMessage);
    DWORD cbReturned = 0;
    DeviceIoControl(hBus, IOCTL_USBFN_SET_NOTIFY, input, sizeof(input), nullptr, 0, &cbReturned, nullptr);
    CloseHandle(hBus);
    return nMessage;
}

DWORD GetUsbFunctionState()
{
    HANDLE hBus = OpenUsbFunctionBus();
    if (hBus == INVALID_HANDLE_VALUE)
        return static_cast<DWORD>(-1);
    BYTE output[4] = {};
    DWORD cbReturned = 0;
    BOOL bOk = DeviceIoControl(hBus, IOCTL_USBFN_GET_STATE, nullptr, 0, output, sizeof(output), &cbReturned,
                               nullptr);
    CloseHandle(hBus);
    // A reply of another length is treated like a failed call, so a partly filled state is never
    // returned.
    if (!bOk || cbReturned != sizeof(output))
        return static_cast<DWORD>(-1);
    // Joined lowest byte first: 01 02 00 00 gives 0x0201. The casts keep the shift by 24 unsigned,
    // as a plain BYTE would be promoted to int and could reach the sign bit.
    return DWORD(output[0]) | DWORD(output[1]) << 8 | DWORD(output[2]) << 16 | DWORD(output[3]) << 24;
}
