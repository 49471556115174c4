/*
 * Paints the rows of a group's members: face and frame, then the name with the number close behind
 * it. COwningList supplies the rows and owns their records, so this class adds only the row height
 * and the drawing. The frame is fetched once at construction, the face at each draw by the entry's
 * m_nFace.
 */
#include "lists/MemberList.h"

#include "common/ClientImages.h"
#include "common/ClientTables.h"
#include "common/ClientText.h"
#include "common/PaintUtil.h"
#include "draw/ImageCache.h"
#include "lists/ContactList.h"

namespace {
constexpr int NAME_SIZE = 27;
constexpr COLORREF NUMBER_COLOR = 0x808080;
} // namespace

CMemberList::CMemberList() : m_pFrame(GetImage(GetProgramModule(), PIC_FACE_FRAME, TRUE))
{
    m_nItemHeight = CONTACT_ROW_HEIGHT;
}

void CMemberList::DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*)
{
    MemberEntry* pEntry = GetEntry(nRow);
    if (pEntry == nullptr)
        return;
    const RECT& rc = *prcRow;
    RECT rcFace{rc.left + 25, rc.top + 1, rc.left + 91, rc.bottom};
    DrawCentredImage(hdc, GetImage(GetProgramModule(), FaceImageId(pEntry->m_nFace), TRUE), rcFace);
    OffsetRect(&rcFace, 0, 1);
    DrawCentredImage(hdc, m_pFrame, rcFace);

    TextStyle name{NAME_SIZE, 0x000000};
    RECT rcText{rc.left + 116, rc.top, rc.right, rc.bottom};
    // Without a name the bare number takes its place; returning here keeps m_strNumberText from
    // showing it a second time.
    if (pEntry->m_strName.IsEmpty()) {
        DrawClientText(hdc, UintToString(pEntry->m_nUin).GetBuffer(), rcText, name);
        return;
    }
    DrawClientText(hdc, pEntry->m_strName.GetBuffer(), rcText, name);
    int nNameEnd = rcText.left + MeasureClientText(hdc, pEntry->m_strName.GetBuffer(), name);
    // With rc.left 0, a name 100 pixels wide puts the number at 216; a name that reaches the right
    // edge leaves it out.
    if (nNameEnd >= rcText.right)
        return;
    DrawClientText(hdc, pEntry->m_strNumberText.GetBuffer(), RECT{nNameEnd, rc.top, rc.right, rc.bottom},
                   TextStyle{NAME_SIZE, NUMBER_COLOR});
}
