// CContactHeader: the band at the top of the conversation, profile and record windows: a face (grey
// for someone offline) or a group or system-notice icon, the name with the number, a second line and,
// when it reacts to presses, an arrow.
#pragma once

#include "common/GreyFace.h"
#include "controls/UiButton.h"
#include "draw/Image.h"
#include "draw/MemDC.h"
#include "WideString.h"

enum
{
    HEADER_PICTURE_PERSON = 0,
    HEADER_PICTURE_PERSON_PLAIN = 2, // a person's face without the number after the name
    HEADER_PICTURE_SYSTEM = 4,
    // Any other kind shows the group icon.
};

constexpr int HEADER_STATUS_UNKNOWN = -1;
constexpr int HEADER_STATUS_OFFLINE = 2;

class CContactHeader : public UiImageButton
{
public:
    CContactHeader();
    ~CContactHeader() override = default;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;

    // The face picture of face index nFace (past the table: face 0); a grey copy made from the old
    // face is dropped.
    void LoadFace(int nFace);

    // The screens fill these directly.
    CImage m_imgFace;
    CWideString m_strDetail;
    CWideString m_strNumber;
    int m_nStatus = HEADER_STATUS_UNKNOWN;
    int m_bArrow = 1;
    int m_nPictureKind = HEADER_PICTURE_PERSON;

private:
    void DrawBackgrounds(HDC hdc, const RECT& rc);
    void DrawPicture(HDC hdc, const RECT& rc);
    void DrawTexts(HDC hdc, const RECT& rc);

    CImage* m_pFrame;
    CImage* m_pArrow;
    CImage* m_pGroupIcon;
    CImage* m_pSystemIcon;
    CMemDC m_background;
    CMemDC m_pressedBackground;
    CGreyFace m_greyFace;
};

// Loads the face picture of face index nFace (an index past the table means face 0) into the header.
void SetFaceImage(CContactHeader* pHeader, int nFace);
