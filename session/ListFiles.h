// The three list-file classes of the data folder: contacts, identifier-and-text entries and
// per-account settings. A list is scratch state: saving empties it.
#pragma once

#include <unordered_map>
#include <vector>

#include <windows.h>

#include "WideString.h"

struct ContactFileEntry
{
    DWORD m_nTeam = 0; // 200 for a stranger
    DWORD m_nUin = 0;
    DWORD m_nFace = 0;
    CWideString m_strName;
};

struct KeyTextEntry
{
    CWideString m_strText;
    DWORD m_nId = 0;
    DWORD m_nFlag = 0;
};

struct SettingEntry
{
    DWORD m_nUin = 0;
    DWORD m_bRememberPassword = 0;
    DWORD m_bSoundPrompt = 0;
    DWORD m_bReceiveGroupMessages = 0;
    DWORD m_bRefreshAllOnLogin = 0;
    DWORD m_nAccessPointIndex = 0;
};

// The index of the first entry with each key, for the calls that add or change entries by key on lists
// of thousands. Built when first needed; dropped by whatever may move entries or change a key (an entry
// handed out by GetEntry may be changed by its caller).
class CFirstEntryIndex
{
public:
    template <class Entry, class Key> int Find(const std::vector<Entry>& vec, DWORD nKey, Key keyOf)
    {
        if (!m_bValid) {
            m_mapFirst.clear();
            for (size_t i = 0; i < vec.size(); ++i)
                m_mapFirst.emplace(keyOf(vec[i]), static_cast<int>(i));
            m_bValid = true;
        }
        auto it = m_mapFirst.find(nKey);
        return it == m_mapFirst.end() ? -1 : it->second;
    }
    // An entry with the key was appended at nIndex.
    void Appended(DWORD nKey, size_t nIndex)
    {
        if (m_bValid)
            m_mapFirst.emplace(nKey, static_cast<int>(nIndex));
    }
    void Drop() { m_bValid = false; }

private:
    std::unordered_map<DWORD, int> m_mapFirst;
    bool m_bValid = false;
};

class CContactListFile
{
public:
    void Clear()
    {
        m_vecEntries.clear();
        m_index.Drop();
    }
    int GetCount() const { return static_cast<int>(m_vecEntries.size()); }
    ContactFileEntry* GetEntry(int nIndex);
    int Find(const ContactFileEntry& entry) const;
    void SetFaceName(DWORD nUin, DWORD nFace, const WCHAR* pszName);
    void EraseAt(int nIndex);
    int AddUnique(const ContactFileEntry& entry);
    int Save(const WCHAR* pszPath);
    int Load(const WCHAR* pszPath);

private:
    int FindUin(DWORD nUin) const;
    int IndexedFindUin(DWORD nUin);

    std::vector<ContactFileEntry> m_vecEntries;
    CFirstEntryIndex m_index; // by account
};

class CKeyTextListFile
{
public:
    void Clear()
    {
        m_vecEntries.clear();
        m_index.Drop();
    }
    int GetCount() const { return static_cast<int>(m_vecEntries.size()); }
    KeyTextEntry* GetEntry(int nIndex);
    // Equal: same id and, when the entry searched for has its flag set, the same text.
    int Find(const KeyTextEntry& entry) const;
    int FindById(DWORD nId) const;
    int SetEntryAt(int nIndex, DWORD nId, const WCHAR* pszText);
    int SetTextById(DWORD nId, const WCHAR* pszText);
    void SetFlagTextById(DWORD nId, DWORD nFlag, const WCHAR* pszText);
    void EraseAt(int nIndex);
    int AddUnique(const KeyTextEntry& entry);
    int AddUniqueById(const KeyTextEntry& entry);
    int Save(const WCHAR* pszPath) { return SaveRecords(pszPath, false); }
    int SaveWithFlag(const WCHAR* pszPath) { return SaveRecords(pszPath, true); }
    int Load(const WCHAR* pszPath) { return LoadRecords(pszPath, false); }
    int LoadWithFlag(const WCHAR* pszPath) { return LoadRecords(pszPath, true); }

private:
    int SaveRecords(const WCHAR* pszPath, bool bWithFlag);
    int LoadRecords(const WCHAR* pszPath, bool bWithFlag);
    int IndexedFindById(DWORD nId);

    std::vector<KeyTextEntry> m_vecEntries;
    CFirstEntryIndex m_index; // by identifier
};

class CSettingListFile
{
public:
    void Clear() { m_vecEntries.clear(); }
    int GetCount() const { return static_cast<int>(m_vecEntries.size()); }
    SettingEntry* GetEntry(int nIndex);
    int Find(const SettingEntry& entry) const;
    int AddUnique(const SettingEntry& entry);
    int Save(const WCHAR* pszPath);
    int Load(const WCHAR* pszPath);

private:
    std::vector<SettingEntry> m_vecEntries;
};
