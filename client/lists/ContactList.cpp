/*
 * Draws and sorts the rows of people, groups and conversations. DrawItem paints the selection
 * background and then hands the row to one of two painters by the entry's kind; both build on the
 * same helpers for face or icon, frame, badge and arrow. Shared pictures are fetched once in the
 * constructor, while the selection bitmap and the grey faces are made when first needed and then
 * reused. The free functions at the top decide which text a row shows.
 */
#include "lists/ContactList.h"

#include <algorithm>

#include "common/ClientImages.h"
#include "common/ClientTables.h"
#include "common/ClientText.h"
#include "common/PaintUtil.h"
#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {

constexpr COLORREF NAME_COLOR = 0x000000;
// COLORREF holds blue, green, red from the high byte down, so this is red 130, green 142, blue
// 149.
constexpr COLORREF SECOND_LINE_COLOR = 0x958E82;
constexpr COLORREF BADGE_TEXT_COLOR = 0xFFFFFF;
constexpr int NAME_SIZE = 27;
constexpr int SECOND_LINE_SIZE = 20;
constexpr DWORD BADGE_MAX = 99;
const WCHAR SYSTEM_NOTICES[] = u"系统消息";

// Ranks that order the rows: people by presence, other kinds after every person.
int PresenceRank(const ContactEntry& entry)
{
    // Has to stay above PRESENCE_OFFLINE, the highest rank a person can get, for the other kinds
    // to come last.
    if (entry.m_nKind != CONTACT_KIND_PERSON)
        return 3;
    if (!entry.m_bOnline)
        return PRESENCE_OFFLINE;
    // A status beyond the known ones ranks as offline, not after it.
    return std::min<int>(entry.m_nStatus, PRESENCE_OFFLINE);
}

long long UnreadRank(const ContactEntry& entry)
{
    // The signed 64-bit type holds every DWORD count and still leaves -1 below them: conversations
    // with 5 and 0 unread come in that order, then all other kinds.
    return entry.m_nKind == CONTACT_KIND_CONVERSATION ? static_cast<long long>(entry.m_nUnread) : -1;
}

} // namespace

// Falls back from remark to nickname to number. The result refers to a string inside the entry and
// is valid only as long as the entry is.
const CWideString& ContactDisplayName(const ContactEntry& entry)
{
    if (!entry.m_strRemark.IsEmpty())
        return entry.m_strRemark;
    if (!entry.m_strNickname.IsEmpty())
        return entry.m_strNickname;
    return entry.m_strNumber;
}

const CWideString& ContactSecondLine(const ContactEntry& entry)
{
    return entry.m_bSearchResult ? entry.m_strNumber : entry.m_strSignature;
}

CWideString UnreadBadgeText(DWORD nUnread)
{
    if (nUnread == 0)
        return CWideString();
    // Large counts are cut, not marked: 7 gives "7" and 150 gives "99".
    return UintToString(std::min(nUnread, BADGE_MAX));
}

CContactList::CContactList()
    : m_pFrame(GetImage(GetProgramModule(), PIC_FACE_FRAME, TRUE)),
      m_pAwayOverlay(GetImage(GetProgramModule(), PIC_AWAY_OVERLAY, TRUE)),
      m_pArrow(GetImage(GetResV2Module(), RESV2_ROW_ARROW, TRUE)),
      m_pGroupOn(GetImage(GetProgramModule(), PIC_GROUP_RECEIVE_ON, TRUE)),
      m_pGroupOff(GetImage(GetProgramModule(), PIC_GROUP_RECEIVE_OFF, TRUE)),
      m_pSystemIcon(GetImage(GetProgramModule(), PIC_SYSTEM_NOTICE, TRUE)),
      m_pBadge(GetImage(GetProgramModule(), PIC_UNREAD_BADGE, TRUE))
{
    m_nItemHeight = CONTACT_ROW_HEIGHT;
}

bool CContactList::CompareByStatus(const ContactEntry* pA, const ContactEntry* pB)
{
    // The comparison must be strict, as std::sort requires; "<=" would break its contract for rows
    // of equal rank.
    return PresenceRank(*pA) < PresenceRank(*pB);
}

bool CContactList::CompareByUnread(const ContactEntry* pA, const ContactEntry* pB)
{
    return UnreadRank(*pA) > UnreadRank(*pB);
}

template <class Compare> void CContactList::SortRows(Compare compare)
{
    // std::sort promises no order among equal rows, so people with the same status may change
    // places from one sort to the next.
    std::sort(m_vecItems.begin(), m_vecItems.end(), [compare](const UiListItem& a, const UiListItem& b) {
        return compare(EntryOf(a), EntryOf(b));
    });
}

void CContactList::SortByStatus()
{
    SortRows(CompareByStatus);
}

void CContactList::SortByUnread()
{
    SortRows(CompareByUnread);
}

void CContactList::DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*)
{
    ContactEntry* pEntry = GetEntry(nRow);
    if (pEntry == nullptr)
        return;
    DrawRowBackground(hdc, nRow, *prcRow);
    if (pEntry->m_nKind == CONTACT_KIND_PERSON)
        DrawPersonRow(hdc, *pEntry, *prcRow);
    else
        DrawGroupOrConversationRow(hdc, *pEntry, *prcRow);
}

void CContactList::DrawRowBackground(HDC hdc, int nRow, const RECT& rcRow)
{
    if (nRow != m_nSel)
        return;
    int nWidth = rcRow.right - rcRow.left;
    // One pixel more than the row's own height, so the background also covers the line just below
    // the row.
    int nHeight = rcRow.bottom - rcRow.top + 1;
    // Made once at the first selected row's size; every row of the list has that size.
    if (m_selection.GetDC() == nullptr && nWidth > 0 && m_selection.Create(nWidth, nHeight, hdc)) {
        RECT rc{0, 0, nWidth, nHeight};
        DrawSelectionBackground(m_selection.GetDC(), &rc);
    }
    // If the bitmap could not be made, the row is simply drawn without a selection background.
    if (m_selection.GetDC() != nullptr)
        m_selection.BitBlt(hdc, rcRow.left, rcRow.top, m_selection.GetWidth(), m_selection.GetHeight(), 0, 0,
                           SRCCOPY);
}

const CGreyFace* CContactList::GreyFaceFor(int nFace)
{
    // The normalized index is the key, so different indexes that normalize to the same face share
    // one grey picture.
    WORD nKey = static_cast<WORD>(NormalizeFaceIndex(nFace));
    for (const auto& pEntry : m_vecGreyFaces) {
        if (pEntry->nFace == nKey)
            return &pEntry->face;
    }
    auto pEntry = std::make_unique<GreyFaceEntry>();
    pEntry->nFace = nKey;
    // A failure is not remembered: the next paint tries again, and until then the caller draws
    // only the frame.
    if (!pEntry->face.Create(GetImage(GetProgramModule(), FaceImageId(nKey), TRUE)))
        return nullptr;
    m_vecGreyFaces.push_back(std::move(pEntry));
    // The entries are held by unique_ptr, so this pointer stays good when the vector grows and
    // moves its elements.
    return &m_vecGreyFaces.back()->face;
}

void CContactList::DrawPersonFace(HDC hdc, const ContactEntry& entry, const RECT& rcFace,
                                  const RECT& rcOverlay)
{
    // Search results are drawn in colour whatever their status says. For a status that is none of
    // the three known ones, only the frame appears.
    int nStatus = entry.m_bSearchResult ? PRESENCE_ONLINE : entry.m_nStatus;
    if (nStatus == PRESENCE_ONLINE || nStatus == PRESENCE_AWAY) {
        DrawCentredImage(hdc, GetImage(GetProgramModule(), FaceImageId(entry.m_nFace), TRUE), rcFace);
    } else if (nStatus == PRESENCE_OFFLINE) {
        if (const CGreyFace* pGrey = GreyFaceFor(entry.m_nFace))
            pGrey->Draw(hdc, rcFace);
    }
    RECT rcFrame = rcFace;
    OffsetRect(&rcFrame, 0, 1);
    DrawCentredImage(hdc, m_pFrame, rcFrame);
    // The away mark is drawn last so that it lies on top of both face and frame.
    if (nStatus == PRESENCE_AWAY)
        DrawCentredImage(hdc, m_pAwayOverlay, rcOverlay);
}

void CContactList::DrawArrow(HDC hdc, const RECT& rc)
{
    if (m_bShowArrow)
        DrawCentredImage(hdc, m_pArrow, RECT{rc.right - 50, rc.top, rc.right, rc.bottom});
}

void CContactList::DrawPersonRow(HDC hdc, const ContactEntry& entry, const RECT& rc)
{
    DrawPersonFace(hdc, entry, RECT{rc.left + 25, rc.top + 1, rc.left + 91, rc.bottom},
                   RECT{rc.left + 69, rc.top + 54, rc.left + 93, rc.top + 78});
    const CWideString& strSecond = ContactSecondLine(entry);
    // Without a second line the name's box reaches down to the row's bottom instead of stopping at
    // 40, which leaves the name the full height.
    RECT rcName{rc.left + 108, rc.top + 10, rc.right - 40, strSecond.IsEmpty() ? rc.bottom : rc.top + 40};
    DrawClientText(hdc, ContactDisplayName(entry).GetBuffer(), rcName, TextStyle{NAME_SIZE, NAME_COLOR});
    DrawClientText(hdc, strSecond.GetBuffer(), RECT{rc.left + 108, rc.top + 50, rc.right - 40, rc.top + 72},
                   TextStyle{SECOND_LINE_SIZE, SECOND_LINE_COLOR});
    DrawArrow(hdc, rc);
}

void CContactList::DrawIconAndFrame(HDC hdc, CImage* pIcon, const RECT& rc)
{
    DrawCentredImage(hdc, pIcon, RECT{rc.left + 25, rc.top - 1, rc.left + 91, rc.bottom});
    DrawCentredImage(hdc, m_pFrame, RECT{rc.left + 25, rc.top, rc.left + 91, rc.bottom});
}

void CContactList::DrawConversationBadge(HDC hdc, const ContactEntry& entry, const RECT& rc)
{
    if (entry.m_nUnread == 0)
        return;
    // The badge's 60 pixels end where the arrow's 50 begin: in a row 480 wide the badge covers 370
    // to 430 and the arrow 430 to 480.
    RECT rcBadge{rc.right - 110, rc.top, rc.right - 50, rc.bottom};
    DrawCentredImage(hdc, m_pBadge, rcBadge);
    DrawClientText(hdc, UnreadBadgeText(entry.m_nUnread).GetBuffer(), rcBadge,
                   TextStyle{NAME_SIZE, BADGE_TEXT_COLOR, TEXT_ONE_LINE_CENTRED});
}

// The entry is not const because a conversation's face index may be corrected in it. An entry that
// is neither a group nor a conversation gets no more than its background.
void CContactList::DrawGroupOrConversationRow(HDC hdc, ContactEntry& entry, const RECT& rc)
{
    TextStyle name{NAME_SIZE, NAME_COLOR};
    if (entry.m_nKind == CONTACT_KIND_GROUP) {
        DrawIconAndFrame(hdc, entry.m_bReceiveGroup ? m_pGroupOn : m_pGroupOff, rc);
        const CWideString& strName =
            entry.m_strGroupName.IsEmpty() ? entry.m_strNumber : entry.m_strGroupName;
        DrawClientText(hdc, strName.GetBuffer(), RECT{rc.left + 116, rc.top, rc.right - 40, rc.bottom}, name);
        DrawArrow(hdc, rc);
        return;
    }
    if (entry.m_nKind != CONTACT_KIND_CONVERSATION)
        return;
    // With unread messages the name stops where the badge begins, at 110 from the right, so a long
    // name does not run under it.
    int nNameRight = entry.m_nUnread > 0 ? rc.right - 110 : rc.right - 40;
    if (entry.m_nSubKind == CONVERSATION_GROUP) {
        // A group conversation shows the "on" picture regardless of m_bReceiveGroup, unlike a
        // group row above.
        DrawIconAndFrame(hdc, m_pGroupOn, rc);
        DrawClientText(hdc, entry.m_strGroupName.GetBuffer(),
                       RECT{rc.left + 116, rc.top, nNameRight, rc.bottom}, name);
    } else if (entry.m_nSubKind == CONVERSATION_SYSTEM) {
        DrawIconAndFrame(hdc, m_pSystemIcon, rc);
        DrawClientText(hdc, SYSTEM_NOTICES, RECT{rc.left + 116, rc.top, nNameRight, rc.bottom}, name);
    } else if (entry.m_nSubKind == CONVERSATION_PERSON) {
        // A face from outside past the table is stored back as face 0.
        entry.m_nFace = static_cast<WORD>(NormalizeFaceIndex(entry.m_nFace));
        DrawPersonFace(hdc, entry, RECT{rc.left + 25, rc.top - 1, rc.left + 91, rc.bottom},
                       RECT{rc.left + 69, rc.top + 52, rc.left + 93, rc.top + 76});
        DrawClientText(hdc, ContactDisplayName(entry).GetBuffer(),
                       RECT{rc.left + 108, rc.top + 10, nNameRight, rc.bottom}, name);
    }
    // Reached for each kind of conversation, after the name, so badge and arrow look the same in
    // all of them.
    DrawConversationBadge(hdc, entry, rc);
    DrawArrow(hdc, rc);
}
