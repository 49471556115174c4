// A face in greys for people who are offline: the face drawn into an 8-bit 60 x 60 bitmap whose
// palette holds only the 256 greys, so every colour lands on its nearest grey. Made once, then copied.
#pragma once

#include <windows.h>

#include "draw/Image.h"

constexpr int GREY_FACE_SIZE = 60;

class CGreyFace
{
public:
    CGreyFace() = default;
    ~CGreyFace() { Release(); }
    CGreyFace(const CGreyFace&) = delete;
    CGreyFace& operator=(const CGreyFace&) = delete;

    // Draws pFace over the light grey ground; FALSE (and nothing kept) without a face or when the
    // bitmap cannot be made.
    BOOL Create(CImage* pFace);
    BOOL IsReady() const { return m_hdc != nullptr; }
    // The 60 x 60 copy centred in rc.
    void Draw(HDC hdc, const RECT& rc) const;
    void Release();

private:
    HDC m_hdc = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
};
