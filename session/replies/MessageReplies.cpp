// Notices of the message family: friend and system messages, friend requests and their answers, group
// messages, the service menu and pushed texts.
#include "ReplyParsers.h"

#include "EventPayloads.h"
#include "Events.h"
#include "ServiceMenu.h"
#include "replies/ReplySupport.h"

using namespace replies;

namespace {

int ParseGroupMessage(CFrameReader& reader, ParsedEvent* pEvent, ProtocolContext* pContext)
{
    // Behind the message head: the group's fields, then a 10-byte block before the text.
    constexpr size_t FIELDS = 23;
    constexpr size_t BEFORE_TEXT = 10;
    // The least accepted is 34 bytes: 23 of fields, the 10-byte block and one more.
    if (reader.Remaining() < FIELDS + BEFORE_TEXT + 1)
        return 0;
    // The fields are gathered on the stack, so the rejections below have no payload to free.
    GroupMessagePayload message{};
    message.m_nGroupNumber = reader.U32();
    message.m_nByteF = reader.U8();
    message.m_nSender = reader.U32();
    message.m_nWordC = reader.U32();
    message.m_nTime = reader.U32();
    message.m_nWordE = reader.U32();
    WORD cbField = reader.U16();
    // Messages sent by the own account are dropped. The field length includes the 10-byte block,
    // so anything under 11 leaves no text.
    if (!reader.Ok() || IsOwnAccount(pContext, message.m_nSender) || cbField < 11)
        return 0;
    reader.Skip(BEFORE_TEXT);

    // The length is limited to what is left and then made even, as characters take two bytes: a
    // field of 25 gives 15, then 14.
    size_t cbText = cbField - 10;
    if (cbText > reader.Remaining())
        cbText = reader.Remaining();
    cbText &= ~size_t(1);
    const BYTE* pText = reader.Bytes(cbText);
    // The text ends where the font block's space character (20 00) starts.
    for (size_t i = 0; i < cbText; i += 2) {
        if (pText[i] == 0x20 && pText[i + 1] == 0x00) {
            cbText = i;
            break;
        }
    }
    auto* pMessage = NewPayload<GroupMessagePayload>();
    if (!pMessage)
        return 0;
    *pMessage = message;
    pMessage->m_pText = CopyTextBE(pText, cbText, &pMessage->m_cbText);
    if (!pMessage->m_pText) {
        CodecFree(pMessage);
        return 0;
    }
    return Report(pEvent, EVENT_GROUP_MESSAGE, pMessage);
}

// The text is only a working copy and is freed right after parsing, so the menu record must not
// keep pointers into it.
int ParseServiceMenuMessage(CFrameReader& reader, size_t cbText, ParsedEvent* pEvent,
                            ProtocolContext* pContext)
{
    WCHAR* pszText = TakeTextBE(reader, cbText, nullptr);
    if (!pszText)
        return 0;
    ServiceMenuRecord* pMenu = ParseServiceMenu(pContext, pszText);
    CodecFree(pszText);
    return pMenu ? Report(pEvent, EVENT_SERVICE_MENU, pMenu) : 0;
}

} // namespace

int ParseRecvMessage(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                     ProtocolContext* pContext)
{
    // Sub-type, sender and text count.
    constexpr size_t HEAD = 8;
    if (!pEvent || !pBody || nStatus != 0 || cbBody < HEAD)
        return 0;
    CFrameReader reader(pBody, cbBody);
    WORD nSubType = reader.U16();
    DWORD nSender = reader.U32();
    size_t cbText = reader.U16();
    // This is false for an empty text as well as for one that runs past the body; the sub-types
    // below differ in whether they accept that.
    const bool bTextFits = cbText > 0 && reader.Has(cbText);

    WORD nKind;
    switch (nSubType) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        // Relies on the five event values being consecutive: sub-type 3 becomes EVENT_ADDED_BY +
        // 2.
        nKind = WORD(EVENT_ADDED_BY + nSubType - 1);
        // These notices mean something without a text, so a missing or cut one is dropped and the
        // notice is still reported.
        if (!bTextFits)
            cbText = 0;
        break;
    case 6:
        nKind = EVENT_SYSTEM_TEXT;
        break;
    case 9:
        // The sender decides here: the same sub-type is a system text from the service account and
        // a friend's message from anyone else.
        nKind = nSender == SERVICE_ACCOUNT ? EVENT_SYSTEM_TEXT : EVENT_BUDDY_MESSAGE;
        break;
    case 10:
        nKind = EVENT_BUDDY_MESSAGE_10;
        break;
    case 43:
        // The group reader continues behind the 8-byte head and takes the sender and length from
        // its own fields, so bTextFits is not consulted.
        return ParseGroupMessage(reader, pEvent, pContext);
    case 513:
        return bTextFits ? ParseServiceMenuMessage(reader, cbText, pEvent, pContext) : 0;
    default:
        return 0;
    }
    // Sub-types 6, 9 and 10 consist of their text, so without a complete one there is nothing to
    // report.
    if (nSubType >= 6 && !bTextFits)
        return 0;

    WCHAR* pText = nullptr;
    WORD cbKept = 0;
    // A single byte is no full character. The message then goes out with a null text and a kept
    // length of zero.
    if (cbText >= 2) {
        pText = TakeTextBE(reader, cbText, &cbKept);
        if (!pText)
            return 0;
    }
    auto* pMessage = NewPayload<MessagePayload>();
    // If only the payload fails, the text is released and the event is still reported by its kind
    // alone.
    if (!pMessage) {
        CodecFree(pText);
        return Report(pEvent, nKind);
    }
    pMessage->m_nSender = nSender;
    pMessage->m_cbText = cbKept;
    pMessage->m_pText = pText;
    return Report(pEvent, nKind, pMessage);
}

int ParsePushText(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    constexpr size_t MARKS = 8;
    constexpr size_t SUB_TYPE = 32;
    constexpr size_t TEXT = 51;
    // The text is followed by two bytes that are not part of it.
    constexpr size_t TRAILER = 2;
    // The body must reach offset 51, where the text starts. All the fixed reads lie before that,
    // so they need no further check.
    if (!pEvent || !pBody || cbBody <= 50)
        return 0;
    CFrameReader reader(pBody, cbBody);
    DWORD nWord = reader.U32();
    reader.Seek(MARKS);
    DWORD nMark1 = reader.U32();
    DWORD nMark2 = reader.U32();
    reader.Seek(SUB_TYPE);
    WORD nSubType = reader.U16();
    // One non-zero mark is enough to pass, but the sub-type must be 11 as well.
    if ((nMark1 == 0 && nMark2 == 0) || nSubType != 11)
        return 0;
    auto* pPush = NewPayload<PushTextPayload>();
    if (!pPush)
        return 0;
    pPush->m_nWord = nWord;
    reader.Seek(TEXT);
    // A body of 59 bytes has 8 left here, of which 6 are text. With two or fewer left, the event
    // is reported without a text.
    if (reader.Remaining() > TRAILER) {
        pPush->m_pText = TakeTextBE(reader, reader.Remaining() - TRAILER, &pPush->m_cbText);
        if (!pPush->m_pText) {
            CodecFree(pPush);
            return 0;
        }
    }
    return Report(pEvent, EVENT_PUSH_TEXT, pPush);
}
