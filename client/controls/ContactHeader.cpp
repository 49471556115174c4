/*
 * Paints a contact band in a fixed order: cached backgrounds, picture with its frame, texts, then
 * the arrow. m_nPictureKind decides which picture and which text lines appear, m_nStatus picks the
 * coloured or the grey face, and m_bArrow adds the arrow and the pressed look. The two backgrounds
 * and the grey face are made at their first use and kept, so LoadFace has to drop the grey one
 * when the face changes.
 */
#include "controls/ContactHeader.h"

#include "common/ClientImages.h"
#include "common/ClientTables.h"
#include "common/PaintUtil.h"
#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {
constexpr COLORREF HEADER_GRADIENT_TOP = 0xF6F0EB;
constexpr COLORREF HEADER_GRADIENT_BOTTOM = 0xCDC7C2;
constexpr COLORREF HEADER_GREY_TEXT = 0x958E82;
constexpr int CAPTION_SIZE = 27;
constexpr int DETAIL_SIZE = 20;
constexpr int TEXT_LEFT = 90;
constexpr int ARROW_BAND = 50;
constexpr int CAPTION_RIGHT_MARGIN = 80;

// A cached picture of the control's size, drawn once by paint and then copied.
template <class Paint> void DrawCached(CMemDC& cache, HDC hdc, const RECT& rc, Paint paint)
{
    int nWidth = rc.right - rc.left;
    int nHeight = rc.bottom - rc.top;
    // An existing bitmap is never redrawn, even if rc has another size by then, so the paint
    // function must not depend on anything that changes later.
    if (cache.GetDC() == nullptr && nWidth > 0 && nHeight > 0 && cache.Create(nWidth, nHeight, hdc)) {
        RECT rcCache{0, 0, nWidth, nHeight};
        paint(cache.GetDC(), rcCache);
    }
    if (cache.GetDC() != nullptr)
        cache.BitBlt(hdc, rc.left, rc.top, cache.GetWidth(), cache.GetHeight(), 0, 0, SRCCOPY);
}
} // namespace

void SetFaceImage(CContactHeader* pHeader, int nFace)
{
    pHeader->LoadFace(nFace);
}

void CContactHeader::LoadFace(int nFace)
{
    m_imgFace.LoadFromResource(GetProgramModule(), RT_RCDATA, FaceImageId(nFace), TRUE, TRUE, TRUE);
    // DrawPicture builds the grey copy only when it is not ready, so without this release an
    // offline contact would keep the previous face.
    m_greyFace.Release();
}

CContactHeader::CContactHeader()
    : m_pFrame(GetImage(GetProgramModule(), PIC_FACE_FRAME, TRUE)),
      m_pArrow(GetImage(GetResV2Module(), RESV2_ROW_ARROW, TRUE)),
      m_pGroupIcon(GetImage(GetProgramModule(), PIC_GROUP_RECEIVE_ON, TRUE)),
      m_pSystemIcon(GetImage(GetProgramModule(), PIC_SYSTEM_NOTICE, TRUE))
{
}

void CContactHeader::DrawBackgrounds(HDC hdc, const RECT& rc)
{
    DrawCached(m_background, hdc, rc, [](HDC hdcCache, const RECT& rcCache) {
        GradientFillRect(hdcCache, &rcCache, HEADER_GRADIENT_TOP, HEADER_GRADIENT_BOTTOM,
                         GRADIENT_MODE_VERTICAL);
    });
    // The pressed picture is copied over the normal one, and its bitmap is not made until the
    // first press. A header without an arrow shows no pressed state.
    if (m_nState == 1 && m_bArrow) {
        DrawCached(m_pressedBackground, hdc, rc,
                   [](HDC hdcCache, const RECT& rcCache) { DrawSelectionBackground(hdcCache, &rcCache); });
    }
}

void CContactHeader::DrawPicture(HDC hdc, const RECT& rc)
{
    // The picture area begins one pixel above the band; the shift by one further down puts the
    // frame back level with rc.top.
    RECT rcPicture{rc.left + 10, rc.top - 1, rc.left + 80, rc.bottom};
    if (m_nPictureKind == HEADER_PICTURE_PERSON || m_nPictureKind == HEADER_PICTURE_PERSON_PLAIN) {
        if (m_nStatus == HEADER_STATUS_OFFLINE) {
            // The grey copy is made from m_imgFace at the first offline paint, so a face has to be
            // loaded before that.
            if (!m_greyFace.IsReady())
                m_greyFace.Create(&m_imgFace);
            m_greyFace.Draw(hdc, rcPicture);
        } else {
            m_imgFace.Draw(hdc, &rcPicture, FALSE, FALSE);
        }
    } else {
        DrawCentredImage(hdc, m_nPictureKind == HEADER_PICTURE_SYSTEM ? m_pSystemIcon : m_pGroupIcon,
                         rcPicture);
    }
    OffsetRect(&rcPicture, 0, 1);
    DrawCentredImage(hdc, m_pFrame, rcPicture);
}

void CContactHeader::DrawTexts(HDC hdc, const RECT& rc)
{
    TextStyle caption{CAPTION_SIZE, 0x000000};
    RECT rcCaption{rc.left + TEXT_LEFT, rc.top + 10, rc.right - CAPTION_RIGHT_MARGIN, rc.top + 40};
    if (m_nPictureKind == HEADER_PICTURE_PERSON) {
        // Shrinks the caption to the name so that the number can follow it directly. In a band 480
        // wide starting at 0, a name of 120 ends at 210 and the number starts there; a name of 400
        // stays cut at 400.
        int nRight = rcCaption.left + MeasureClientText(hdc, m_strText.GetBuffer(), caption);
        if (nRight < rcCaption.right)
            rcCaption.right = nRight;
    } else if (m_nPictureKind == HEADER_PICTURE_SYSTEM) {
        // A system notice has no second line, so its caption may use the height down to the
        // bottom.
        rcCaption.bottom = rc.bottom;
    }
    DrawClientText(hdc, m_strText.GetBuffer(), rcCaption, caption);

    if (m_nPictureKind == HEADER_PICTURE_PERSON) {
        TextStyle number{CAPTION_SIZE, HEADER_GREY_TEXT, TEXT_ONE_LINE_TOP};
        DrawClientText(hdc, m_strNumber.GetBuffer(),
                       RECT{rcCaption.right, rc.top + 10, rc.right, rc.top + 37}, number);
    }
    if (m_nPictureKind == HEADER_PICTURE_SYSTEM)
        return;
    // A person's number already stands beside the name, so the second line holds the detail text;
    // the other kinds show m_strNumber here.
    const CWideString& strLine = m_nPictureKind == HEADER_PICTURE_PERSON ? m_strDetail : m_strNumber;
    RECT rcLine{rc.left + TEXT_LEFT, rc.top + 43, m_bArrow ? rc.right - ARROW_BAND : rc.right, rc.top + 67};
    DrawClientText(hdc, strLine.GetBuffer(), rcLine, TextStyle{DETAIL_SIZE, HEADER_GREY_TEXT});
}

void CContactHeader::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    const RECT& rc = *prcWin;
    DrawBackgrounds(hdc, rc);
    DrawPicture(hdc, rc);
    DrawTexts(hdc, rc);
    if (m_bArrow)
        DrawCentredImage(hdc, m_pArrow, RECT{rc.right - ARROW_BAND, rc.top, rc.right, rc.bottom});
}
