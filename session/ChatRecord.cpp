#include "ChatRecord.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TextConvert.h"

namespace {

const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n";
const char kClosing[] = "</R>\n";
const char kEntryEnd[] = "</m>\n";
const char kRootOpen[] = "<R>\n";
const DWORD kClosingSize = sizeof(kClosing) - 1;

// The receive thread and the window thread may append to the same record at once: one writes at a
// time, and each takes every entry queued for the record when it writes, so entries keep their order.
std::mutex& AppendLock()
{
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}

// An entry waiting for its record's next write; the appending thread waits for its result.
struct PendingEntry
{
    std::string m_strBytes;
    int* m_pnResult = nullptr; // guarded by AppendLock(); null for an entry nobody waits on
    uint64_t m_nPlace = 0;     // not 0: a place held for an entry still to come, which stops a write
};

using RecordKey = std::pair<DWORD, DWORD>;

struct PendingEntries
{
    std::mutex m_lock;
    std::map<RecordKey, std::vector<PendingEntry>> m_entries; // guarded by m_lock
};

PendingEntries& Pending()
{
    static PendingEntries* s_pPending = new PendingEntries;
    return *s_pPending;
}

void QueueEntry(RecordKey key, std::string strBytes, int* pnResult)
{
    PendingEntries& pending = Pending();
    std::lock_guard<std::mutex> guard(pending.m_lock);
    pending.m_entries[key].push_back(PendingEntry{std::move(strBytes), pnResult});
}

enum class TakeScope
{
    UpToPlace, // the entries before the first held place: those a write may take
    All        // with held places (a deletion)
};

std::vector<PendingEntry> TakeEntries(RecordKey key, TakeScope scope = TakeScope::UpToPlace)
{
    PendingEntries& pending = Pending();
    std::lock_guard<std::mutex> guard(pending.m_lock);
    auto it = pending.m_entries.find(key);
    if (it == pending.m_entries.end())
        return {};
    std::vector<PendingEntry>& vecQueued = it->second;
    auto itEnd = scope == TakeScope::All
                     ? vecQueued.end()
                     : std::find_if(vecQueued.begin(), vecQueued.end(),
                                    [](const PendingEntry& e) { return e.m_nPlace != 0; });
    std::vector<PendingEntry> vecEntries(std::make_move_iterator(vecQueued.begin()),
                                         std::make_move_iterator(itEnd));
    vecQueued.erase(vecQueued.begin(), itEnd);
    if (vecQueued.empty())
        pending.m_entries.erase(it);
    return vecEntries;
}

uint64_t HoldPlace(RecordKey key)
{
    static std::atomic<uint64_t> s_nLastPlace{0};
    const uint64_t nPlace = ++s_nLastPlace;
    PendingEntries& pending = Pending();
    std::lock_guard<std::mutex> guard(pending.m_lock);
    PendingEntry entry;
    entry.m_nPlace = nPlace;
    pending.m_entries[key].push_back(std::move(entry));
    return nPlace;
}

// Fills the held place with the entry (pstrBytes), or drops it (null); false when it is gone (the
// record was deleted).
bool ReleasePlace(RecordKey key, uint64_t nPlace, std::string* pstrBytes, int* pnResult)
{
    PendingEntries& pending = Pending();
    std::lock_guard<std::mutex> guard(pending.m_lock);
    auto it = pending.m_entries.find(key);
    if (it == pending.m_entries.end())
        return false;
    std::vector<PendingEntry>& vecQueued = it->second;
    auto itPlace = std::find_if(vecQueued.begin(), vecQueued.end(),
                                [nPlace](const PendingEntry& e) { return e.m_nPlace == nPlace; });
    if (itPlace == vecQueued.end())
        return false;
    if (pstrBytes == nullptr) {
        vecQueued.erase(itPlace);
        if (vecQueued.empty())
            pending.m_entries.erase(it);
        return true;
    }
    itPlace->m_strBytes = std::move(*pstrBytes);
    itPlace->m_pnResult = pnResult;
    itPlace->m_nPlace = 0;
    return true;
}

bool ReadAt(HANDLE hFile, DWORD nOffset, DWORD cb, std::string* pstrOut)
{
    pstrOut->assign(cb, '\0');
    if (SetFilePointer(hFile, static_cast<LONG>(nOffset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD cbRead = 0;
    return cb == 0 || (ReadFile(hFile, pstrOut->data(), cb, &cbRead, nullptr) && cbRead == cb);
}

bool WriteBytes(HANDLE hFile, const char* pBytes, size_t cb)
{
    DWORD cbWritten = 0;
    return WriteFile(hFile, pBytes, static_cast<DWORD>(cb), &cbWritten, nullptr) && cbWritten == cb;
}

// A whole record ends in the closing tag, which the next entry overwrites; a record whose end was cut
// off is read whole to find its repair point.
bool FindWritePosition(HANDLE hFile, DWORD cbSize, DWORD* pnPos, bool* pbNeedHeader)
{
    *pbNeedHeader = false;
    std::string strTail;
    if (cbSize >= kClosingSize && ReadAt(hFile, cbSize - kClosingSize, kClosingSize, &strTail) &&
        strTail == kClosing) {
        *pnPos = cbSize - kClosingSize;
        return true;
    }
    std::string strAll;
    if (!ReadAt(hFile, 0, cbSize, &strAll))
        return false;
    *pnPos = static_cast<DWORD>(FindChatRecordWritePosition(strAll, pbNeedHeader));
    return true;
}

bool IsUtf16Record(std::string_view bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || (b0 == '<' && b1 == 0);
}

// One entry's bytes as wide text, when they are UTF-8 without a NUL and parse as one element "m".
bool ReadEntry(std::string_view entry, std::u16string* pstrEntry)
{
    if (entry.find('\0') != std::string_view::npos)
        return false;
    const int cb = static_cast<int>(entry.size());
    const int cch = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, entry.data(), cb, nullptr, 0);
    if (cch <= 0)
        return false;
    pstrEntry->assign(static_cast<size_t>(cch), u'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, entry.data(), cb, pstrEntry->data(), cch) != cch)
        return false;
    XmlParseResult result;
    CXmlNode node = CXmlNode::ParseString(pstrEntry->c_str(), nullptr, &result);
    // An unreadable entity drops only its text, as in a whole record.
    return !node.IsEmpty() && _wcsicmp(node.GetName(), u"m") == 0 &&
           (result.m_nError == XMLNODE_ERROR_NONE || result.m_nError == XMLNODE_ERROR_BAD_ENTITY);
}

bool AppendEntry(HANDLE hFile, const std::string& strEntry)
{
    DWORD cbSize = GetFileSize(hFile, nullptr);
    if (cbSize == INVALID_FILE_SIZE)
        return false;
    DWORD nPos = 0;
    bool bNeedHeader = true;
    if (cbSize > 0 && !FindWritePosition(hFile, cbSize, &nPos, &bNeedHeader))
        return false;
    if (SetFilePointer(hFile, static_cast<LONG>(nPos), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    // One write: the header where the record starts anew, the entries, the closing tag again.
    std::string strBytes;
    strBytes.reserve((bNeedHeader ? sizeof(kHeader) - 1 : 0) + strEntry.size() + kClosingSize);
    if (bNeedHeader)
        strBytes.append(kHeader, sizeof(kHeader) - 1);
    strBytes += strEntry;
    strBytes.append(kClosing, kClosingSize);
    if (!WriteBytes(hFile, strBytes.data(), strBytes.size()))
        return false;
    // Only a write that ends before the old end (after a repair) leaves bytes to cut off; the usual
    // append has overwritten the closing tag and grown the file, and needs no truncation.
    return uint64_t(nPos) + strBytes.size() >= cbSize || SetEndOfFile(hFile) != FALSE;
}

} // namespace

CWideString ChatRecordPath(DWORD nOwnUin, DWORD nPeerUin)
{
    WCHAR szPath[MAX_PATH];
    swprintf(szPath, MAX_PATH, u"\\Disk\\JxKivo\\%u\\Record\\%u", nOwnUin, nPeerUin);
    return CWideString(szPath);
}

CWideString EscapeChatRecordText(const WCHAR* pszText)
{
    std::u16string strOut;
    for (const WCHAR* p = pszText; p != nullptr && *p != 0; ++p) {
        switch (*p) {
        case u'&':
            strOut += u"&amp;";
            break;
        case u'<':
            strOut += u"&lt;";
            break;
        case u'>':
            strOut += u"&gt;";
            break;
        case u'"':
            strOut += u"&quot;";
            break;
        case u'\'':
            strOut += u"&apos;";
            break;
        default:
            strOut += *p;
            break;
        }
    }
    return CWideString(strOut.c_str());
}

CWideString BuildChatRecordEntry(WCHAR chDirection, const WCHAR* pszText, const SYSTEMTIME& st)
{
    std::u16string strEntry = u"<m>\n<i>";
    strEntry += chDirection;
    strEntry += u"</i>\n<s>";
    strEntry += EscapeChatRecordText(pszText).GetBuffer();
    strEntry += u"</s>\n<t>";
    strEntry += FormatRecordTime(st).GetBuffer();
    strEntry += u"</t>\n</m>\n";
    return CWideString(strEntry.c_str());
}

size_t FindChatRecordWritePosition(std::string_view bytes, bool* pbNeedHeader)
{
    *pbNeedHeader = false;
    if (bytes.ends_with(kClosing))
        return bytes.size() - kClosingSize;
    size_t nEntryEnd = bytes.rfind(kEntryEnd);
    if (nEntryEnd != std::string_view::npos)
        return nEntryEnd + sizeof(kEntryEnd) - 1;
    size_t nRoot = bytes.find(kRootOpen);
    if (bytes.starts_with("<?xml") && nRoot != std::string_view::npos)
        return nRoot + sizeof(kRootOpen) - 1;
    *pbNeedHeader = true;
    return 0;
}

CXmlNode ReadChatRecordBytes(std::string_view bytes, int* pnDamaged)
{
    *pnDamaged = 0;
    // Each entry is read on its own between its own tags, so nothing outside one hides the next.
    std::u16string strRecord = u"<R>";
    std::u16string strEntry;
    size_t nPos = 0;
    for (;;) {
        const size_t nStart = bytes.find("<m>", nPos);
        if (nStart == std::string_view::npos)
            break;
        const size_t nEnd = bytes.find("</m>", nStart);
        if (nEnd == std::string_view::npos) {
            ++*pnDamaged;
            break;
        }
        const size_t nNext = bytes.find("<m>", nStart + 3);
        if (nNext < nEnd) {
            ++*pnDamaged; // never closed: the entry that follows starts inside it
            nPos = nNext;
            continue;
        }
        nPos = nEnd + 4;
        if (ReadEntry(bytes.substr(nStart, nPos - nStart), &strEntry))
            strRecord += strEntry;
        else
            ++*pnDamaged;
    }
    strRecord += u"</R>";
    XmlParseResult result;
    return CXmlNode::ParseString(strRecord.c_str(), u"R", &result);
}

CXmlNode OpenChatRecord(DWORD nOwnUin, DWORD nPeerUin, int* pnDamaged)
{
    *pnDamaged = 0;
    FlushChatRecord(nOwnUin, nPeerUin); // a message already shown is in the record the viewer reads
    CWideString strPath = ChatRecordPath(nOwnUin, nPeerUin);
    HANDLE hFile = CreateFileW(strPath.GetBuffer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return CXmlNode();
    DWORD cbSize = GetFileSize(hFile, nullptr);
    std::string strAll;
    bool bRead = cbSize != INVALID_FILE_SIZE && ReadAt(hFile, 0, cbSize, &strAll);
    CloseHandle(hFile);
    if (!bRead)
        return CXmlNode();
    if (IsUtf16Record(strAll)) {
        XmlParseResult result;
        CXmlNode root = CXmlNode::OpenFile(strPath.GetBuffer(), u"R", &result);
        *pnDamaged = result.m_nError == XMLNODE_ERROR_NONE ? 0 : 1;
        return root;
    }
    return ReadChatRecordBytes(strAll, pnDamaged);
}

namespace {

// Under AppendLock().
bool WriteRecord(DWORD nOwnUin, DWORD nPeerUin, const std::string& strEntries)
{
    CWideString strPath = ChatRecordPath(nOwnUin, nPeerUin);
    // Every message of a conversation but its first finds the file there: the folders are looked at
    // only when the file is missing.
    HANDLE hFile = CreateFileW(strPath.GetBuffer(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        if (!EnsureParentFolders(strPath.GetBuffer()))
            return false;
        hFile = CreateFileW(strPath.GetBuffer(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    }
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    bool bOk = AppendEntry(hFile, strEntries);
    CloseHandle(hFile);
    return bOk;
}

} // namespace

void QueueChatRecordEntry(DWORD nOwnUin, DWORD nPeerUin, const WCHAR* pszEntry)
{
    QueueEntry({nOwnUin, nPeerUin}, WideToNarrow(pszEntry, CP_UTF8), nullptr);
}

int FlushChatRecord(DWORD nOwnUin, DWORD nPeerUin)
{
    std::lock_guard<std::mutex> guard(AppendLock());
    // Taken under the write lock, so no later batch of this record can be written before this one.
    std::vector<PendingEntry> vecEntries = TakeEntries({nOwnUin, nPeerUin});
    if (vecEntries.empty())
        return 1;
    std::string strEntries;
    for (const PendingEntry& entry : vecEntries)
        strEntries += entry.m_strBytes;
    const int nResult = WriteRecord(nOwnUin, nPeerUin, strEntries) ? 1 : -1;
    for (const PendingEntry& entry : vecEntries)
        if (entry.m_pnResult)
            *entry.m_pnResult = nResult;
    return nResult;
}

int AppendChatRecord(DWORD nOwnUin, DWORD nPeerUin, const WCHAR* pszEntry)
{
    // Set by whichever flush takes the entry: this one, or one under way that finished before this
    // one got the write lock.
    int nResult = -1;
    QueueEntry({nOwnUin, nPeerUin}, WideToNarrow(pszEntry, CP_UTF8), &nResult);
    FlushChatRecord(nOwnUin, nPeerUin);
    return nResult;
}

bool DeleteChatRecord(DWORD nOwnUin, DWORD nPeerUin)
{
    CWideString strPath = ChatRecordPath(nOwnUin, nPeerUin);
    std::lock_guard<std::mutex> guard(AppendLock());
    // What was queued for the record goes with it, places held for sends too.
    for (const PendingEntry& entry : TakeEntries({nOwnUin, nPeerUin}, TakeScope::All))
        if (entry.m_pnResult)
            *entry.m_pnResult = -1;
    if (GetFileAttributesW(strPath.GetBuffer()) == INVALID_FILE_ATTRIBUTES)
        return true;
    SetFileAttributesW(strPath.GetBuffer(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(strPath.GetBuffer()) != FALSE;
}

CChatRecordPlace::CChatRecordPlace(DWORD nOwnUin, DWORD nPeerUin)
    : m_nOwnUin(nOwnUin), m_nPeerUin(nPeerUin), m_nPlace(HoldPlace({nOwnUin, nPeerUin}))
{
}

CChatRecordPlace::~CChatRecordPlace()
{
    GiveUp();
}

int CChatRecordPlace::Fill(const WCHAR* pszEntry)
{
    if (m_nPlace == 0)
        return -1;
    const uint64_t nPlace = std::exchange(m_nPlace, 0);
    // Set by whichever flush takes the entry, as for an append.
    int nResult = -1;
    std::string strBytes = WideToNarrow(pszEntry, CP_UTF8);
    if (!ReleasePlace({m_nOwnUin, m_nPeerUin}, nPlace, &strBytes, &nResult))
        return -1;
    FlushChatRecord(m_nOwnUin, m_nPeerUin);
    return nResult;
}

void CChatRecordPlace::GiveUp()
{
    if (m_nPlace == 0)
        return;
    const uint64_t nPlace = std::exchange(m_nPlace, 0);
    // What waited behind the place is written now.
    if (ReleasePlace({m_nOwnUin, m_nPeerUin}, nPlace, nullptr, nullptr))
        FlushChatRecord(m_nOwnUin, m_nPeerUin);
}
