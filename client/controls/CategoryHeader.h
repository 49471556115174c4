// CCategoryHeader: the collapsible header of one friend category on the contacts page: an arrow that
// shows whether it is open, the category name and its online/total counter.
#pragma once

#include "controls/UiButton.h"
#include "draw/MemDC.h"
#include "WideString.h"

class CCategoryHeader : public UiButton
{
public:
    CCategoryHeader() = default;
    ~CCategoryHeader() override = default;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;

    void SetCountText(CWideString strCount) { m_strCount = strCount.GetBuffer(); }
    const CWideString& GetCountText() const { return m_strCount; }
    void SetOnlineCount(int n) { m_nOnline = n; }
    void SetTotalCount(int n) { m_nTotal = n; }
    int GetOnlineCount() const { return m_nOnline; }
    int GetTotalCount() const { return m_nTotal; }

    // Set by the page as it opens and closes the category.
    int m_bOpen = 0;

private:
    void DrawGradient(HDC hdc, const RECT& rc);

    CWideString m_strCount;
    CMemDC m_gradient;
    int m_nOnline = 0;
    int m_nTotal = 0;
};
