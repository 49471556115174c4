// The chat records: one UTF-8 XML file per peer under "\Disk\JxKivo\<own>\Record\<peer>".
#pragma once

#include <windows.h>

#include "WideString.h"

constexpr WCHAR CHAT_RECORD_FROM_PEER = u'f';
constexpr WCHAR CHAT_RECORD_SENT = u's';

// The path of the record of one conversation.
CWideString ChatRecordPath(DWORD nOwnUin, DWORD nPeerUin);
// "&", "<", ">", the double quote and the apostrophe as the five entities the record reader decodes.
CWideString EscapeChatRecordText(const WCHAR* pszText);
// One complete entry: direction ('f' or 's'), the escaped text and the record time of st.
CWideString BuildChatRecordEntry(WCHAR chDirection, const WCHAR* pszText, const SYSTEMTIME& st);
// Appends an entry that is complete and already escaped; 1 written, -1 otherwise. Appends from
// several threads are serialised, and a record whose end was cut off (a crash while writing) is
// repaired after its last complete entry instead of losing the bytes before it.
int AppendChatRecord(DWORD nOwnUin, DWORD nPeerUin, const WCHAR* pszEntry);
