// The account's settings files and its group Mask file.
#include "ClientSession.h"

#include "NumberText.h"

namespace {

const WCHAR kSettingPath[] = u"\\Disk\\JxKivo\\Setting";
const WCHAR kStatusPath[] = u"\\Disk\\JxKivo\\Status";

} // namespace

void CClientSession::SaveSettings()
{
    CSettingListFile fileSetting;
    // The file is loaded first because it is shared between accounts: saving without the old
    // entries would drop the other accounts' settings.
    fileSetting.Load(kSettingPath);
    // This entry serves twice, as the key for Find and as the new content that replaces the match
    // or is added.
    SettingEntry wanted;
    wanted.m_nUin = m_nUin;
    wanted.m_bRememberPassword = m_bRememberPassword;
    wanted.m_bSoundPrompt = m_bSoundPrompt;
    wanted.m_bReceiveGroupMessages = m_bReceiveGroupMessages;
    wanted.m_bRefreshAllOnLogin = m_bRefreshAllOnLogin;
    wanted.m_nAccessPointIndex = m_nAccessPointIndex;
    if (SettingEntry* pEntry = fileSetting.GetEntry(fileSetting.Find(wanted)))
        *pEntry = wanted;
    else
        fileSetting.AddUnique(wanted);
    fileSetting.Save(kSettingPath);

    CKeyTextListFile fileStatus;
    fileStatus.Load(kStatusPath);
    CWideString strStatus = IntToString(m_nLoginStatus);
    // A zero result means the account has no entry to update, so one is added.
    if (!fileStatus.SetTextById(m_nUin, strStatus.GetBuffer())) {
        KeyTextEntry entry;
        entry.m_nId = m_nUin;
        entry.m_strText = strStatus;
        fileStatus.AddUniqueById(entry);
    }
    fileStatus.Save(kStatusPath);
}

// Brings the Mask file in line with the group list. Groups without an entry get the default.
// Existing entries are forced to "0" when receiving is off but left alone when it is on: a stored
// "0" survives, while a stored "1" becomes "0" once receiving is off.
void CClientSession::SaveGroupMaskFile()
{
    CWideString strPath = UserFilePath(u"Mask");
    CKeyTextListFile fileMask;
    bool bLoaded = fileMask.Load(strPath.GetBuffer()) == 1;
    const WCHAR* pszDefault = m_bReceiveGroupMessages ? u"1" : u"0";
    CSessionListLock lock(*this);
    for (const GroupRecord& group : m_vecGroups) {
        KeyTextEntry* pEntry = bLoaded ? fileMask.GetEntry(fileMask.FindById(group.m_nGroupId)) : nullptr;
        if (pEntry) {
            if (!m_bReceiveGroupMessages)
                pEntry->m_strText = u"0";
            continue;
        }
        KeyTextEntry entry;
        entry.m_nId = group.m_nGroupId;
        entry.m_strText = pszDefault;
        fileMask.AddUniqueById(entry);
    }
    fileMask.Save(strPath.GetBuffer());
}
