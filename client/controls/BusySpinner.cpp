#include "controls/BusySpinner.h"

#include "common/ClientImages.h"
#include "common/ClientMessages.h"
#include "common/PaintUtil.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {
constexpr int SPINNER_BAND_HEIGHT = 60;
} // namespace

CBusySpinner::CBusySpinner()
{
    // Eight pictures; the ninth frame shows the first again.
    for (int i = 0; i < SPINNER_FRAME_COUNT; ++i)
        m_apFrames[i] = GetImage(GetResV2Module(), RESV2_SPINNER_FIRST + static_cast<UINT>(i % 8), TRUE);
}

CBusySpinner::~CBusySpinner()
{
    Stop();
}

void CBusySpinner::Start(HWND hHost)
{
    // A start on another host must not leave the old host's timer running.
    Stop();
    m_hHost = hHost;
    SetTimer(hHost, TIMER_SPINNER, SPINNER_FRAME_MS, nullptr);
}

void CBusySpinner::Stop()
{
    if (m_hHost != nullptr)
        KillTimer(m_hHost, TIMER_SPINNER);
}

void CBusySpinner::OnTimer(UINT nId)
{
    if (nId != TIMER_SPINNER)
        return;
    m_nFrame = (m_nFrame + 1) % SPINNER_FRAME_COUNT;
    Invalidate(nullptr);
    Update();
}

void CBusySpinner::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    const RECT& rc = *prcWin;
    DrawCentredImage(hdc, m_apFrames[m_nFrame],
                     RECT{rc.left, rc.top, rc.right, rc.top + SPINNER_BAND_HEIGHT});
}
