// What the three pages of the main window share: rows made from the session's records, the row taps
// of a contact list, and small reads of the session and the account folder.
#pragma once

#include <windows.h>

#include <atomic>

#include "lists/ContactList.h"
#include "FriendRecord.h"
#include "UserInfoRecord.h"

class CClientSession;

// A person row of a friend (presence, online flag, names and face from the record).
ContactEntry* MakeFriendRow(const FriendRecord& rec);
// A stranger row: offline, not a friend.
ContactEntry* MakeStrangerRow(DWORD nUin, const WCHAR* pszName, WORD nFace);

// The point of a JX_WM_MOUSE_NOTIFY (or its big-y form, for lists taller than 65535 pixels); false for
// any other message.
bool UnpackPointNotify(UINT msg, LPARAM lParam, int* px, int* py);

// Row taps on a contact list: a press selects the row (unless it stopped a scroll), a move clears the
// selection, a release on a row without movement or stopped scroll clears it and returns the row to
// open; -1 otherwise. The caller opens the row and then repaints it with RepaintRow.
int HandleRowTap(CContactList& list, UINT nCode, int x, int y);
void RepaintRow(CContactList& list, int nRow);

// The session's brief user information of an account; false when there is none.
bool FindUserInfo(CClientSession& session, DWORD nUin, UserInfoRecord* pOut);
// "\Disk\JxKivo\<own account>\Stranger".
CWideString StrangerFilePath(const CClientSession& session);
// The session forgets a window handle it holds when that window closes (and only that one).
void ForgetWindow(std::atomic<HWND>& hHeld, HWND hWnd);
bool SoundPromptOn(const CClientSession& session);
// Plays one of the program's sounds without waiting for it.
void PlayProgramSound(const WCHAR* pszPath);

constexpr const WCHAR* SOUND_MESSAGE = u"\\Disk\\JxKivo\\msg.wav";
constexpr const WCHAR* SOUND_FRIEND_ONLINE = u"\\Disk\\JxKivo\\global.wav";
