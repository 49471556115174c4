// What ParseFrame hands to the receive thread: an event kind and the payload that goes with it.
#pragma once

#include <windef.h>

struct ParsedEvent
{
    WORD m_nKind;     // EVENT_*
    WORD m_cbText;    // bytes of a text payload (events 3 and 5)
    DWORD m_nUin;     // the account of the add-friend and delete-friend events (26 to 29)
    void* m_pPayload; // a record from CodecAlloc owned by the receiver; free it with FreeParsedEvent
};

void ClearParsedEvent(ParsedEvent* pEvent);
// Frees the payload with everything it points to, by the event's kind, and clears the event.
void FreeParsedEvent(ParsedEvent* pEvent);
