/*
 * Helpers shared by the pages and the main window: they build contact rows, decode pointer
 * notifications, turn presses into taps and look up session data. A page passes a notification
 * through UnpackPointNotify and then HandleRowTap, which yields a row when a tap is complete.
 */
#include "main/PageRows.h"

#include <mmsystem.h>

#include "ClientSession.h"
#include "common/ClientText.h"
#include "window/JxMessages.h"

ContactEntry* MakeFriendRow(const FriendRecord& rec)
{
    auto* pEntry = new ContactEntry;
    pEntry->m_nUin = rec.m_nUin;
    pEntry->m_strNumber = UintToString(rec.m_nUin);
    pEntry->m_strNickname = rec.m_szNick;
    pEntry->m_strSignature = rec.m_szSignature;
    pEntry->m_strRemark = rec.m_szRemark;
    pEntry->m_nStatus = rec.m_nStatus;
    // Any status other than offline counts as online.
    pEntry->m_bOnline = rec.m_nStatus != PRESENCE_OFFLINE ? 1 : 0;
    pEntry->m_nFace = static_cast<WORD>(rec.m_nFace);
    pEntry->m_nKind = CONTACT_KIND_PERSON;
    return pEntry;
}

ContactEntry* MakeStrangerRow(DWORD nUin, const WCHAR* pszName, WORD nFace)
{
    auto* pEntry = new ContactEntry;
    pEntry->m_nUin = nUin;
    pEntry->m_strNumber = UintToString(nUin);
    pEntry->m_strNickname = pszName;
    pEntry->m_nStatus = PRESENCE_OFFLINE;
    pEntry->m_nFace = nFace;
    pEntry->m_nKind = CONTACT_KIND_PERSON;
    pEntry->m_bStranger = 1;
    return pEntry;
}

bool UnpackPointNotify(UINT msg, LPARAM lParam, int* px, int* py)
{
    DWORD dw = static_cast<DWORD>(lParam);
    if (msg == JX_WM_MOUSE_NOTIFY) {
        *px = LOWORD(dw);
        *py = HIWORD(dw);
        return true;
    }
    // Here x has 12 bits and y the upper 20, for lists taller than 16 bits can express: x 100 and
    // y 70000 arrive as 286720100. In the plain form y ends at 65535.
    if (msg == JX_WM_MOUSE_NOTIFY_BIGY) {
        *px = static_cast<int>(dw & 0xFFF);
        *py = static_cast<int>(dw >> 12);
        return true;
    }
    return false;
}

void RepaintRow(CContactList& list, int nRow)
{
    list.InvalidateItem(nRow);
    list.Update();
}

// Pressing selects the row, moving clears the selection, and releasing returns the row. Other
// cases give -1, including a press that merely stopped a scroll. The caller repaints the returned
// row.
int HandleRowTap(CContactList& list, UINT nCode, int x, int y)
{
    if (nCode == JX_MN_LBUTTONDOWN) {
        if (list.GetPressStoppedScroll())
            return -1;
        int nRow = list.ItemFromPoint(x, y);
        list.SetSel(nRow);
        RepaintRow(list, nRow);
        return -1;
    }
    if (nCode == JX_MN_MOUSEMOVE) {
        int nSel = list.GetSel();
        if (nSel < 0)
            return -1;
        list.SetSel(-1);
        RepaintRow(list, nSel);
        return -1;
    }
    if (nCode != JX_MN_LBUTTONUP)
        return -1;
    int nRow = list.ItemFromPoint(x, y);
    if (list.GetEntry(nRow) == nullptr || list.IsMoved() || list.GetPressStoppedScroll())
        return -1;
    list.SetSel(-1);
    return nRow;
}

// Copies the record under the lock, so the result outlives later list changes; pOut is untouched
// when nothing matches.
bool FindUserInfo(CClientSession& session, DWORD nUin, UserInfoRecord* pOut)
{
    CSessionListLock lock(session);
    for (const UserInfoRecord& info : session.m_vecUserInfos) {
        if (info.m_nUin == nUin) {
            *pOut = info;
            return true;
        }
    }
    return false;
}

CWideString StrangerFilePath(const CClientSession& session)
{
    return session.UserFilePath(u"Stranger");
}

bool SoundPromptOn(const CClientSession& session)
{
    return session.m_bSoundPrompt != 0;
}

void PlayProgramSound(const WCHAR* pszPath)
{
    PlaySoundW(pszPath, nullptr, SND_ASYNC | SND_FILENAME);
}

void ForgetWindow(std::atomic<HWND>& hHeld, HWND hWnd)
{
    // Clears the holder only if it still has this handle; one stored since by a newer window
    // stays.
    if (hWnd != nullptr)
        hHeld.compare_exchange_strong(hWnd, nullptr);
}
