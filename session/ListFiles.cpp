/*
 * Keeps contacts, keyed texts and account settings in vectors and carries them to and from record
 * files. A load clears the list and keeps the records that parse; a save writes one record per
 * entry and clears the list once the file is written. Contacts and keyed texts also have an index
 * from key to first position, which must be dropped by whatever shifts entries or hands out a
 * changeable pointer. Settings are searched from the front instead. A pointer from GetEntry points
 * into the vector, so adding, erasing, loading or saving can invalidate it.
 */
#include "ListFiles.h"

#include <string>

#include "ListFile.h"

namespace {

std::u16string Field(DWORD nValue)
{
    return ListNumberText(nValue) + LIST_FIELD_SEPARATOR;
}

// Gives null for a bad index, including the -1 of a failed search, so a search result can be
// passed straight in and one null check covers both cases.
template <class Entry> Entry* EntryAt(std::vector<Entry>& vec, int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(vec.size()))
        return nullptr;
    return &vec[static_cast<size_t>(nIndex)];
}

// Saving empties the list; when the file could not be written the list is kept, so nothing is lost.
template <class Entry>
int SaveAndEmpty(const WCHAR* pszPath, std::vector<Entry>& vec, const std::vector<std::u16string>& vecRecords)
{
    int nResult = WriteListFileRecords(pszPath, vecRecords);
    if (nResult == 1)
        vec.clear();
    return nResult;
}

// Reads account/team/face/name and needs at least two separators and a non-empty account. In
// 10001/200/5/A/B the name is A/B, since it is the whole remainder and may hold separators itself.
bool ParseContact(const std::u16string& strRecord, ContactFileEntry* pEntry)
{
    size_t nPos = 0;
    std::u16string strUin, strTeam, strFace;
    if (!TakeListField(strRecord, &nPos, &strUin) || strUin.empty())
        return false;
    if (!TakeListField(strRecord, &nPos, &strTeam))
        return false;
    pEntry->m_nUin = ListTextNumber(strUin);
    pEntry->m_nTeam = ListTextNumber(strTeam);
    // With only two separators, as in 10001/200/5, there is no third field to take, so face and
    // name keep their defaults and the record still counts.
    if (TakeListField(strRecord, &nPos, &strFace)) {
        pEntry->m_nFace = ListTextNumber(strFace);
        pEntry->m_strName = strRecord.substr(nPos).c_str();
    }
    return true;
}

// bWithFlag must match the way the file was saved: 7/1/hi gives id 7, flag 1 and text hi with it,
// but id 7 and text 1/hi without it.
bool ParseKeyText(const std::u16string& strRecord, bool bWithFlag, KeyTextEntry* pEntry)
{
    if (strRecord[0] == LIST_FIELD_SEPARATOR)
        return false;
    size_t nPos = 0;
    std::u16string strId;
    // A record without a separator serves as both identifier and text.
    if (!TakeListField(strRecord, &nPos, &strId)) {
        pEntry->m_nId = ListTextNumber(strRecord);
        pEntry->m_strText = strRecord.c_str();
        return true;
    }
    pEntry->m_nId = ListTextNumber(strId);
    if (bWithFlag) {
        std::u16string strFlag;
        // In a record such as 7/1 the flag is the last field, so it is read from the remainder and
        // the text keeps its default.
        if (!TakeListField(strRecord, &nPos, &strFlag)) {
            pEntry->m_nFlag = ListTextNumber(strRecord.substr(nPos));
            return true;
        }
        pEntry->m_nFlag = ListTextNumber(strFlag);
    }
    pEntry->m_strText = strRecord.substr(nPos).c_str();
    return true;
}

bool ParseSetting(const std::u16string& strRecord, SettingEntry* pEntry)
{
    // The array fixes the field order, which must stay the order CSettingListFile::Save writes.
    DWORD* aFields[] = {&pEntry->m_nUin,
                        &pEntry->m_bRememberPassword,
                        &pEntry->m_bSoundPrompt,
                        &pEntry->m_bReceiveGroupMessages,
                        &pEntry->m_bRefreshAllOnLogin,
                        &pEntry->m_nAccessPointIndex};
    size_t nPos = 0;
    for (DWORD* pField : aFields) {
        std::u16string strField;
        // The last field has no separator after it, so the remainder is its value. Moving nPos to
        // the end makes each further field of a short record read an empty remainder instead of
        // the same text again.
        if (!TakeListField(strRecord, &nPos, &strField)) {
            *pField = ListTextNumber(strRecord.substr(nPos));
            nPos = strRecord.size();
            continue;
        }
        *pField = ListTextNumber(strField);
    }
    // A record that starts with a separator is refused only after the fields are filled, so the
    // entry counts only when this returns true.
    return strRecord[0] != LIST_FIELD_SEPARATOR;
}

// The test is not symmetric: the candidate's flag plays no part, so swapping the arguments can
// change the answer.
bool KeyTextEquals(const KeyTextEntry& candidate, const KeyTextEntry& wanted)
{
    if (candidate.m_nId != wanted.m_nId)
        return false;
    return wanted.m_nFlag == 0 || candidate.m_strText.Equals(wanted.m_strText);
}

} // namespace

// The index is dropped now and not when the change happens, so a caller must make its change
// before the next keyed call rebuilds the index from the old account.
ContactFileEntry* CContactListFile::GetEntry(int nIndex)
{
    m_index.Drop(); // the caller may change the account
    return EntryAt(m_vecEntries, nIndex);
}

int CContactListFile::IndexedFindUin(DWORD nUin)
{
    return m_index.Find(m_vecEntries, nUin, [](const ContactFileEntry& e) { return e.m_nUin; });
}

int CContactListFile::FindUin(DWORD nUin) const
{
    for (size_t i = 0; i < m_vecEntries.size(); ++i)
        if (m_vecEntries[i].m_nUin == nUin)
            return static_cast<int>(i);
    return -1;
}

int CContactListFile::Find(const ContactFileEntry& entry) const
{
    return FindUin(entry.m_nUin);
}

void CContactListFile::SetFaceName(DWORD nUin, DWORD nFace, const WCHAR* pszName)
{
    // EntryAt is used instead of GetEntry because the account does not change, so the index stays
    // valid for the next call.
    ContactFileEntry* pEntry = EntryAt(m_vecEntries, IndexedFindUin(nUin));
    if (pEntry == nullptr)
        return;
    pEntry->m_nFace = nFace;
    pEntry->m_strName = pszName;
}

void CContactListFile::EraseAt(int nIndex)
{
    ContactFileEntry* pEntry = GetEntry(nIndex);
    if (pEntry == nullptr)
        return;
    // Finds the first entry with this account, which cannot fail because the entry at nIndex
    // matches itself.
    int nFound = FindUin(pEntry->m_nUin);
    m_vecEntries.erase(m_vecEntries.begin() + nFound);
    m_index.Drop();
}

int CContactListFile::AddUnique(const ContactFileEntry& entry)
{
    // This search builds the index and Appended then extends it, so a run of adds scans the list
    // once rather than once per entry.
    if (IndexedFindUin(entry.m_nUin) >= 0)
        return 0;
    m_vecEntries.push_back(entry);
    m_index.Appended(entry.m_nUin, m_vecEntries.size() - 1);
    return 1;
}

int CContactListFile::Save(const WCHAR* pszPath)
{
    std::vector<std::u16string> vecRecords;
    for (const ContactFileEntry& entry : m_vecEntries)
        vecRecords.push_back(Field(entry.m_nUin) + Field(entry.m_nTeam) + Field(entry.m_nFace) +
                             ListFieldText(entry.m_strName.GetBuffer()));
    m_index.Drop();
    return SaveAndEmpty(pszPath, m_vecEntries, vecRecords);
}

int CContactListFile::Load(const WCHAR* pszPath)
{
    // Clearing comes before reading, so a missing file gives 0 and an empty list. Duplicate
    // accounts in the file are kept.
    m_vecEntries.clear();
    m_index.Drop();
    std::vector<std::u16string> vecRecords;
    if (ReadListFileRecords(pszPath, &vecRecords) == 0)
        return 0;
    for (const std::u16string& strRecord : vecRecords) {
        ContactFileEntry entry;
        if (ParseContact(strRecord, &entry))
            m_vecEntries.push_back(entry);
    }
    return 1;
}

KeyTextEntry* CKeyTextListFile::GetEntry(int nIndex)
{
    m_index.Drop(); // the caller may change the identifier
    return EntryAt(m_vecEntries, nIndex);
}

int CKeyTextListFile::IndexedFindById(DWORD nId)
{
    return m_index.Find(m_vecEntries, nId, [](const KeyTextEntry& e) { return e.m_nId; });
}

int CKeyTextListFile::Find(const KeyTextEntry& entry) const
{
    for (size_t i = 0; i < m_vecEntries.size(); ++i)
        if (KeyTextEquals(m_vecEntries[i], entry))
            return static_cast<int>(i);
    return -1;
}

int CKeyTextListFile::FindById(DWORD nId) const
{
    for (size_t i = 0; i < m_vecEntries.size(); ++i)
        if (m_vecEntries[i].m_nId == nId)
            return static_cast<int>(i);
    return -1;
}

int CKeyTextListFile::SetEntryAt(int nIndex, DWORD nId, const WCHAR* pszText)
{
    KeyTextEntry* pEntry = GetEntry(nIndex); // drops the index: the identifier changes
    if (pEntry == nullptr)
        return 0;
    pEntry->m_nId = nId;
    pEntry->m_strText = pszText;
    return 1;
}

int CKeyTextListFile::SetTextById(DWORD nId, const WCHAR* pszText)
{
    KeyTextEntry* pEntry = EntryAt(m_vecEntries, IndexedFindById(nId));
    if (pEntry == nullptr)
        return 0;
    pEntry->m_strText = pszText;
    return 1;
}

void CKeyTextListFile::SetFlagTextById(DWORD nId, DWORD nFlag, const WCHAR* pszText)
{
    KeyTextEntry* pEntry = EntryAt(m_vecEntries, IndexedFindById(nId));
    if (pEntry == nullptr)
        return;
    pEntry->m_nFlag = nFlag;
    pEntry->m_strText = pszText;
}

void CKeyTextListFile::EraseAt(int nIndex)
{
    KeyTextEntry* pEntry = GetEntry(nIndex);
    if (pEntry == nullptr)
        return;
    // The equality of Find decides which entry goes: with flag 0 the first one with the same id,
    // otherwise the first with the same id and text.
    int nFound = Find(*pEntry);
    m_vecEntries.erase(m_vecEntries.begin() + nFound);
    m_index.Drop();
}

int CKeyTextListFile::AddUnique(const KeyTextEntry& entry)
{
    if (Find(entry) >= 0)
        return 0;
    m_vecEntries.push_back(entry);
    // The id may already be present with another text; Appended uses emplace, which leaves the
    // earlier entry's position in the index.
    m_index.Appended(entry.m_nId, m_vecEntries.size() - 1);
    return 1;
}

// Stricter than AddUnique: a second entry with the same id is refused whatever its flag and text.
int CKeyTextListFile::AddUniqueById(const KeyTextEntry& entry)
{
    if (IndexedFindById(entry.m_nId) >= 0)
        return 0;
    m_vecEntries.push_back(entry);
    m_index.Appended(entry.m_nId, m_vecEntries.size() - 1);
    return 1;
}

int CKeyTextListFile::SaveRecords(const WCHAR* pszPath, bool bWithFlag)
{
    std::vector<std::u16string> vecRecords;
    for (const KeyTextEntry& entry : m_vecEntries) {
        std::u16string strRecord = Field(entry.m_nId);
        if (bWithFlag)
            strRecord += Field(entry.m_nFlag);
        vecRecords.push_back(strRecord + ListFieldText(entry.m_strText.GetBuffer()));
    }
    // The save may clear the list, so the positions are dropped first; after a failed save the
    // next keyed call rebuilds them.
    m_index.Drop();
    return SaveAndEmpty(pszPath, m_vecEntries, vecRecords);
}

int CKeyTextListFile::LoadRecords(const WCHAR* pszPath, bool bWithFlag)
{
    m_vecEntries.clear();
    m_index.Drop();
    std::vector<std::u16string> vecRecords;
    if (ReadListFileRecords(pszPath, &vecRecords) == 0)
        return 0;
    for (const std::u16string& strRecord : vecRecords) {
        KeyTextEntry entry;
        if (ParseKeyText(strRecord, bWithFlag, &entry))
            m_vecEntries.push_back(entry);
    }
    return 1;
}

SettingEntry* CSettingListFile::GetEntry(int nIndex)
{
    return EntryAt(m_vecEntries, nIndex);
}

int CSettingListFile::Find(const SettingEntry& entry) const
{
    for (size_t i = 0; i < m_vecEntries.size(); ++i)
        if (m_vecEntries[i].m_nUin == entry.m_nUin)
            return static_cast<int>(i);
    return -1;
}

int CSettingListFile::AddUnique(const SettingEntry& entry)
{
    if (Find(entry) >= 0)
        return 0;
    m_vecEntries.push_back(entry);
    return 1;
}

int CSettingListFile::Save(const WCHAR* pszPath)
{
    std::vector<std::u16string> vecRecords;
    // The last field goes out without a separator, which is how ParseSetting recognises the end.
    for (const SettingEntry& e : m_vecEntries)
        vecRecords.push_back(Field(e.m_nUin) + Field(e.m_bRememberPassword) + Field(e.m_bSoundPrompt) +
                             Field(e.m_bReceiveGroupMessages) + Field(e.m_bRefreshAllOnLogin) +
                             ListNumberText(e.m_nAccessPointIndex));
    return SaveAndEmpty(pszPath, m_vecEntries, vecRecords);
}

int CSettingListFile::Load(const WCHAR* pszPath)
{
    m_vecEntries.clear();
    std::vector<std::u16string> vecRecords;
    if (ReadListFileRecords(pszPath, &vecRecords) == 0)
        return 0;
    for (const std::u16string& strRecord : vecRecords) {
        SettingEntry entry;
        if (ParseSetting(strRecord, &entry))
            m_vecEntries.push_back(entry);
    }
    return 1;
}
