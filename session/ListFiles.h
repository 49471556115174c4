// The three list-file classes of the data folder: contacts, identifier-and-text entries and
// per-account settings. A list is scratch state: saving empties it.
#pragma once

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

class CContactListFile
{
public:
    void Clear() { m_vecEntries.clear(); }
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

    std::vector<ContactFileEntry> m_vecEntries;
};

class CKeyTextListFile
{
public:
    void Clear() { m_vecEntries.clear(); }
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

    std::vector<KeyTextEntry> m_vecEntries;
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
