// UiSegmentBar: a segmented selector of one to five text segments, one of them selected.
#pragma once

#include "draw/Image.h"
#include "controls/UiWin.h"

constexpr int SEGMENT_BAR_MAX_ITEMS = 5;

class UiSegmentBar : public UiWin
{
public:
    UiSegmentBar();
    ~UiSegmentBar() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;

    // Indexes outside 0 to 4 and counts outside 1 to 5 are ignored: the bar holds five texts.
    void SetItemText(int nIndex, const WCHAR* pszText);
    void SetItemCount(int nCount);
    int GetItemCount() const { return m_nCount; }
    int GetSel() const { return m_nSel; }
    void SetSel(int nSel) { m_nSel = nSel; }
    // The segment whose tap band holds x, or -1.
    int ItemFromX(int x) const;

private:
    void DrawSegmentText(HDC hdc, int nIndex, const RECT& rc, bool bHighlighted);

    CWideString m_astrItemText[SEGMENT_BAR_MAX_ITEMS];
    int m_nSel;
    int m_nPressed;
    int m_nCount;
    CImage* m_pBackground;
    CImage* m_pBottomStrip;
    CImage* m_pSegment;
    CImage* m_pHighlight;
};
