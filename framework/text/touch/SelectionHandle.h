// CSelectionHandle: one of the two markers that hang below the text at the ends of a selection and
// that the finger drags. Positions are in the edit box's coordinates unless said otherwise.
#pragma once

#include <windows.h>

class CImage;

enum
{
    SELECTION_HANDLE_START = 0,
    SELECTION_HANDLE_END = 1,
};

constexpr int SELECTION_HANDLE_WIDTH = 33;
constexpr int SELECTION_HANDLE_HEIGHT = 42;
// The anchor, the handle's grab point, lies this far right of its left edge.
constexpr int SELECTION_HANDLE_ANCHOR_DX = 17;

class CSelectionHandle;

// Where a finger at x (grab offset already added) may take a dragged handle, so the two never cross
// and stay apart enough to be told from each other: the start stays 50 px left of the end's anchor,
// and the end 80 px right of the start's left edge.
int ClampStartHandleX(int x, const CSelectionHandle& end);
int ClampEndHandleX(int x, const CSelectionHandle& start);

constexpr int SELECTION_START_GAP = 50;
constexpr int SELECTION_END_GAP = 80;

class CSelectionHandle
{
public:
    CSelectionHandle() { Reset(); }

    // No place, no picture, not dragged.
    void Reset();
    // Kind SELECTION_HANDLE_START or SELECTION_HANDLE_END; other kinds load nothing.
    void LoadImage(int nKind);
    // The picture's top-left; the handle hangs from nTop (the text's line).
    void SetOrigin(int nLeft, int nTop);
    void SetLeft(int nLeft) { m_nLeft = nLeft; }
    void SetBoundaryX(int x) { m_nBoundaryX = x; }
    void SetLineY(int y) { m_nLineY = y; }
    void SetDragging(BOOL bDragging) { m_bDragging = bDragging ? 1 : 0; }
    // The draw rect in the host window for a control whose origin there is (ox, oy); the anchor
    // follows the picture's place.
    void SetPosition(int ox, int oy);
    // The picture at its natural size in the draw rect; nothing without a picture.
    void Draw(HDC hdc) const;

    int GetAnchorX() const { return m_nAnchorX; }
    int GetAnchorY() const { return m_nAnchorY; }
    int GetLeft() const { return m_nLeft; }
    int GetTop() const { return m_nTop; }
    int GetBoundaryX() const { return m_nBoundaryX; }
    int GetLineY() const { return m_nLineY; }
    BOOL IsDragging() const { return m_bDragging; }
    const RECT& GetDrawRect() const { return m_rcDraw; }
    BOOL HasImage() const { return m_pImage != nullptr; }

private:
    int m_nAnchorX;
    int m_nAnchorY;
    int m_nLeft;
    int m_nTop;
    int m_nBoundaryX;
    int m_nLineY;
    BYTE m_bDragging;
    RECT m_rcDraw;
    CImage* m_pImage;
};
