/*
 * Translates the receive switch to and from its stored text, loading the whole list file on each
 * call.
 */
#include "common/GroupMask.h"

const WCHAR* GroupMaskText(DWORD bReceive)
{
    return bReceive ? u"1" : u"0";
}

bool GroupMaskReceives(const KeyTextEntry& entry)
{
    // Anything but exactly "1", an empty text included, counts as not receiving.
    return entry.m_strText.EqualsText(u"1") != FALSE;
}

int ReadGroupMaskAny(const WCHAR* pszPath)
{
    CKeyTextListFile file;
    if (file.Load(pszPath) != 1 || file.GetCount() == 0)
        return -1;
    for (int i = 0; i < file.GetCount(); ++i) {
        if (GroupMaskReceives(*file.GetEntry(i)))
            return 1;
    }
    return 0;
}

bool RewriteGroupMaskFile(const WCHAR* pszPath, DWORD bReceive)
{
    CKeyTextListFile file;
    if (file.Load(pszPath) != 1 || file.GetCount() == 0)
        return false;
    // Only the texts change: entries 1, 0, 1 with bReceive 0 become 0, 0, 0.
    for (int i = 0; i < file.GetCount(); ++i)
        file.GetEntry(i)->m_strText = GroupMaskText(bReceive);
    return file.Save(pszPath) == 1;
}
