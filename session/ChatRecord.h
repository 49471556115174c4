// The chat records: one UTF-8 XML file per peer under "\Disk\JxKivo\<own>\Record\<peer>".
#pragma once

#include <cstdint>
#include <string_view>

#include <windows.h>

#include "WideString.h"
#include "XmlNode.h"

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
// Deletes the record of one conversation, read-only or not, between appends, with the entries queued
// for it; true when no record is left (also when there was none).
bool DeleteChatRecord(DWORD nOwnUin, DWORD nPeerUin);
// The append in two steps, for the receive thread, which tells the windows in between so that opening
// the file is not on their way: the queued entry keeps its place before any later append or read of
// the record, and FlushChatRecord writes what is queued up to a place still held (CChatRecordPlace),
// 1 when written or nothing was to be written.
void QueueChatRecordEntry(DWORD nOwnUin, DWORD nPeerUin, const WCHAR* pszEntry);
int FlushChatRecord(DWORD nOwnUin, DWORD nPeerUin);

// A place in a record's order taken before its entry is known: a message being sent, whose instant
// reply the receive thread may record before the send returns. Entries queued after the place wait
// for it; Fill writes the entry there with them, and a place given up (or dropped unfilled) lets them
// through. Held for the span of one send on the window thread.
class CChatRecordPlace
{
public:
    CChatRecordPlace(DWORD nOwnUin, DWORD nPeerUin);
    ~CChatRecordPlace();
    CChatRecordPlace(const CChatRecordPlace&) = delete;
    CChatRecordPlace& operator=(const CChatRecordPlace&) = delete;

    // 1 written, -1 otherwise (also when the record was deleted since the place was taken).
    int Fill(const WCHAR* pszEntry);
    void GiveUp();

private:
    DWORD m_nOwnUin;
    DWORD m_nPeerUin;
    uint64_t m_nPlace; // 0 once filled or given up
};

// The record of one conversation for the viewer: a root "R" whose children are the record's
// well-formed entries "m" in order. A damaged entry (bytes that are not UTF-8, a NUL, an entry never
// closed, markup out of place) is skipped and counted in *pnDamaged, so the rest stays readable; a
// UTF-16 record is read whole. The empty node when the file cannot be read. Window thread.
CXmlNode OpenChatRecord(DWORD nOwnUin, DWORD nPeerUin, int* pnDamaged);
// The same over the bytes of a record.
CXmlNode ReadChatRecordBytes(std::string_view bytes, int* pnDamaged);
// Where the next entry of a record with these bytes goes: before its closing tag, else after its last
// complete entry, else after the header (*pbNeedHeader false), else at the start with a new header.
size_t FindChatRecordWritePosition(std::string_view bytes, bool* pbNeedHeader);
