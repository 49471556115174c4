/*
 * Releases a parsed event after use: the kind selects the record type behind the untyped payload
 * pointer, the blocks that record points to are freed first, then the record, and then the event
 * is reset. Kind and payload must therefore stay paired from parsing to release; changing one
 * alone would make the cleanup read the record through the wrong type.
 */
#include "ParsedEvent.h"

#include "EventPayloads.h"
#include "Events.h"
#include "Frame.h"
#include "ServiceMenu.h"

// Overwrites the fields without reading them, so it also suits an event that was never
// initialised. It frees nothing: a payload still attached here is lost.
void ClearParsedEvent(ParsedEvent* pEvent)
{
    if (!pEvent)
        return;
    pEvent->m_nKind = EVENT_NONE;
    pEvent->m_cbText = 0;
    pEvent->m_nUin = 0;
    pEvent->m_pPayload = nullptr;
}

namespace {

template <class Page> void FreeEntries(void* pPayload)
{
    CodecFree(static_cast<Page*>(pPayload)->m_pEntries);
}

// The capacity bound stops the walk at the end of the pointer array even when m_nCount is larger.
template <class List> void FreePointers(void* pPayload, WORD nCapacity)
{
    auto* pList = static_cast<List*>(pPayload);
    for (WORD i = 0; i < pList->m_nCount && i < nCapacity; ++i)
        CodecFree(pList->m_apEntries[i]);
}

} // namespace

void FreeParsedEvent(ParsedEvent* pEvent)
{
    if (!pEvent)
        return;
    void* pPayload = pEvent->m_pPayload;
    if (pPayload) {
        switch (pEvent->m_nKind) {
        case EVENT_FRIEND_LIST:
            FreeEntries<FriendListPage>(pPayload);
            break;
        case EVENT_TEAM_LIST:
            FreeEntries<TeamListPage>(pPayload);
            break;
        case EVENT_STATUS_LIST:
            FreeEntries<StatusListPage>(pPayload);
            break;
        case EVENT_FRIEND_INFO:
            FreeEntries<FriendInfoPage>(pPayload);
            break;
        case EVENT_SEARCH_RESULT:
        case EVENT_USER_LIST:
            FreeEntries<SearchResultPage>(pPayload);
            break;
        case EVENT_ADDED_BY:
        case EVENT_FRIEND_REQUEST:
        case EVENT_REQUEST_ACCEPTED:
        case EVENT_REQUEST_REJECTED:
        case EVENT_SYSTEM_5:
        case EVENT_SYSTEM_TEXT:
        case EVENT_BUDDY_MESSAGE:
        case EVENT_BUDDY_MESSAGE_10:
            CodecFree(static_cast<MessagePayload*>(pPayload)->m_pText);
            break;
        case EVENT_MEMO_LIST:
            FreePointers<RemarkList>(pPayload, REMARK_LIST_CAPACITY);
            break;
        case EVENT_VERIFY_PICTURE:
            CodecFree(static_cast<VerifyPicturePayload*>(pPayload)->m_pPicture);
            break;
        case EVENT_GROUP_MEMBERS: {
            auto* pPage = static_cast<MemberPageRecord*>(pPayload);
            for (WORD i = 0; i < pPage->m_nCount && i < MEMBER_PAGE_CAPACITY; ++i)
                CodecFree(pPage->m_apMembers[i]);
            break;
        }
        case EVENT_GROUP_MESSAGE:
            CodecFree(static_cast<GroupMessagePayload*>(pPayload)->m_pText);
            break;
        case EVENT_PUSH_TEXT:
            CodecFree(static_cast<PushTextPayload*>(pPayload)->m_pText);
            break;
        case EVENT_SERVICE_MENU:
            FreeServiceMenu(static_cast<ServiceMenuRecord*>(pPayload));
            // FreeServiceMenu takes the whole record, so the pointer is nulled to keep the shared
            // CodecFree below from freeing it again.
            pPayload = nullptr;
            break;
        // Other kinds lose just the record itself, so a new kind whose record owns further blocks
        // needs its own case.
        default:
            break;
        }
        CodecFree(pPayload);
    }
    // With the pointer reset, a second call finds no payload and frees nothing twice.
    ClearParsedEvent(pEvent);
}
