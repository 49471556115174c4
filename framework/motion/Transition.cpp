// The fifteen transition effects. Frames are drawn back to back; their count comes from the step
// plans (slides and pushes), or is fixed (zooms 14 frames, the cross-fade 7).
#include "motion/Transition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "motion/AnimSteps.h"

namespace {

const COLORREF kZoomBackground = RGB(50, 50, 50);
const int kZoomFrames = 14;
const double kZoomDuration = 10;
// Each value is applied to a freshly drawn old picture, so these are absolute opacities and do not
// add up from frame to frame.
const BYTE kFadeAlphas[] = {0, 42, 84, 126, 168, 210, 252};

// What one transition draws with. The pictures sit in their own memory DCs and are read from (0,
// 0), while L and T shift only the target side. A picture that is missing or could not be selected
// has its flag false, and drawing it is skipped.
struct CTransitionContext
{
    HDC hdcTarget;
    HDC hdcOld;
    HDC hdcNew;
    bool bHasOld;
    bool bHasNew;
    int L, T, W, H;

    // Rows [top, bottom) of a picture to (L, y) of the target, or columns [left, right) to (x, T).
    void Rows(bool bNew, int nTop, int nBottom, int y) const
    {
        // Strips are empty at the ends of a motion, and a negative size must not reach StretchBlt,
        // which would mirror the picture.
        if (nBottom <= nTop || !(bNew ? bHasNew : bHasOld))
            return;
        StretchBlt(hdcTarget, L, y, W, nBottom - nTop, bNew ? hdcNew : hdcOld, 0, nTop, W, nBottom - nTop, SRCCOPY);
    }
    void Columns(bool bNew, int nLeft, int nRight, int x) const
    {
        if (nRight <= nLeft || !(bNew ? bHasNew : bHasOld))
            return;
        StretchBlt(hdcTarget, x, T, nRight - nLeft, H, bNew ? hdcNew : hdcOld, nLeft, 0, nRight - nLeft, H, SRCCOPY);
    }
    void Whole(bool bNew) const { Rows(bNew, 0, H, T); }
};

enum class Order
{
    LargestFirst,
    SmallestFirst
};

// One row of the table for types 1 to 12. bVertical chooses height or width as the distance to
// cover, and bPush chooses the step table.
struct StepEffect
{
    bool bVertical;
    bool bPush;
    Order order;
    bool bOldFirst;  // the whole old picture is drawn before the first step
    bool bNewAtEnd;  // one more frame of the whole new picture at the end
};

const StepEffect kStepEffects[12] = {
    {true, false, Order::LargestFirst, false, true},    // 1 slide in from the bottom
    {true, false, Order::SmallestFirst, false, true},   // 2 slide out downward
    {true, false, Order::LargestFirst, false, true},    // 3 slide in from the top
    {true, false, Order::SmallestFirst, false, true},   // 4 slide out upward
    {false, false, Order::LargestFirst, true, false},   // 5 slide in from the left
    {false, false, Order::LargestFirst, false, false},  // 6 slide out to the left
    {false, false, Order::LargestFirst, true, false},   // 7 slide in from the right
    {false, false, Order::SmallestFirst, false, false}, // 8 slide out to the right
    {true, true, Order::SmallestFirst, false, true},    // 9 push up
    {true, true, Order::SmallestFirst, false, true},    // 10 push down
    {false, true, Order::LargestFirst, false, false},   // 11 push right
    {false, true, Order::LargestFirst, false, false},   // 12 push left
};

// One frame of a step effect at the running sum pos.
void DrawStepFrame(const CTransitionContext& c, UINT nType, double dPos)
{
    // Each value is cut to whole pixels separately, so Hp is not always H - p: with H 100 and a
    // position of 33.5, p is 33 and Hp is 66.
    int p = static_cast<int>(dPos);
    int Hp = static_cast<int>(c.H - dPos);
    int Wp = static_cast<int>(c.W - dPos);
    switch (nType) {
    // The top p rows of the new picture appear at the bottom of the target. The rest is left as
    // the target already shows it, since the old picture is not drawn for this type.
    case 1: c.Rows(true, 0, p, c.T + Hp); break;
    // The old picture moves down by p while the new one is uncovered in place, without moving
    // itself.
    case 2:
        c.Rows(false, 0, c.H - p, c.T + p);
        c.Rows(true, 0, p, c.T);
        break;
    case 3: c.Rows(true, Hp, c.H, c.T); break;
    case 4:
        c.Rows(true, Hp, c.H, c.T + Hp);
        c.Rows(false, p, c.H, c.T);
        break;
    case 5: c.Columns(true, Wp, c.W, c.L); break;
    case 6:
        c.Columns(false, p, c.W, c.L);
        c.Columns(true, Wp, c.W, c.L + Wp);
        break;
    case 7: c.Columns(true, 0, p, c.L + Wp); break;
    case 8:
        c.Columns(false, 0, Wp, c.L + p);
        c.Columns(true, 0, p, c.L);
        break;
    // In a push both pictures move together: the old one loses its first p rows and the new one's
    // first p rows follow below it.
    case 9:
        c.Rows(false, p, c.H, c.T);
        c.Rows(true, 0, p, c.T + Hp);
        break;
    case 10:
        c.Rows(false, 0, Hp, c.T + p);
        c.Rows(true, Hp, c.H, c.T);
        break;
    case 11:
        c.Columns(false, 0, Wp, c.L + p);
        c.Columns(true, Wp, c.W, c.L);
        break;
    case 12:
        c.Columns(false, p, c.W, c.L);
        c.Columns(true, 0, p, c.L + Wp);
        break;
    default: break;
    }
}

// The type must be 1 to 12, as it indexes the table directly.
void PlayStepEffect(const CTransitionContext& c, UINT nType)
{
    const StepEffect& effect = kStepEffects[nType - 1];
    std::vector<double> vecSteps = TransitionSteps(nType, c.W, c.H);
    if (effect.bOldFirst)
        c.Whole(false);
    double dPos = 0;
    for (double dStep : vecSteps) {
        dPos += dStep;
        DrawStepFrame(c, nType, dPos);
    }
    // The full picture covers any row that the cut to whole pixels left undrawn.
    if (effect.bNewAtEnd)
        c.Whole(true);
}

BYTE AlphaOf(double dValue)
{
    // Written as a negated test so that NaN also gives 0. Values above 255 would wrap, 256 giving
    // 0, so callers keep the easing within a byte.
    if (!(dValue > 0))
        return 0;
    return static_cast<BYTE>(static_cast<unsigned>(dValue) & 0xFF);
}

// A picture blended over the frame with a constant alpha, zoomed by s (0 = unzoomed).
void BlendZoomed(HDC hdcFrame, HDC hdcPicture, int W, int H, double s, BYTE nAlpha)
{
    // Cuts s columns from each side and rows in proportion, which keeps the aspect. For 400 x 800
    // and s 100 the source is the middle 200 x 400 at (100, 200), so it appears at twice its size.
    int nSx = static_cast<int>(s);
    int nSy = static_cast<int>(s * H / W);
    int nSw = static_cast<int>(W - 2 * s);
    int nSh = static_cast<int>(H - 2 * s * H / W);
    // Tiny targets can round the source down to nothing: a width of 1 with s 0.25 leaves 0
    // columns.
    if (nSw <= 0 || nSh <= 0)
        return;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, nAlpha, 0};
    AlphaBlend(hdcFrame, 0, 0, W, H, hdcPicture, nSx, nSy, nSw, nSh, blend);
}

// A W x H frame buffer that each zoom or fade frame is composed in before it reaches the target.
class CFrameBuffer
{
public:
    CFrameBuffer(HDC hdcTarget, int W, int H) : m_W(W), m_H(H)
    {
        m_hdc = CreateCompatibleDC(hdcTarget);
        // Made from the target's DC, because a new memory DC holds a monochrome bitmap and would
        // yield another one.
        m_hbm = CreateCompatibleBitmap(hdcTarget, W, H);
        // The previous bitmap also serves as the ready flag: it is null when any of the three
        // calls failed.
        m_hOld = (m_hdc && m_hbm) ? SelectObject(m_hdc, m_hbm) : nullptr;
    }
    ~CFrameBuffer()
    {
        // The bitmap must leave the DC before it is deleted, since GDI does not delete a bitmap
        // that is still selected.
        if (m_hOld)
            SelectObject(m_hdc, m_hOld);
        if (m_hbm)
            DeleteObject(m_hbm);
        if (m_hdc)
            DeleteDC(m_hdc);
    }
    bool IsReady() const { return m_hOld != nullptr; }
    HDC Dc() const { return m_hdc; }
    void Fill(COLORREF cr) const
    {
        RECT rc{0, 0, m_W, m_H};
        HBRUSH hBrush = CreateSolidBrush(cr);
        FillRect(m_hdc, &rc, hBrush);
        DeleteObject(hBrush);
    }
    void CopyTo(HDC hdcTarget, int L, int T) const { BitBlt(hdcTarget, L, T, m_W, m_H, m_hdc, 0, 0, SRCCOPY); }

private:
    int m_W, m_H;
    HDC m_hdc = nullptr;
    HBITMAP m_hbm = nullptr;
    HGDIOBJ m_hOld = nullptr;
};

void PlayZoom(const CTransitionContext& c, UINT nType)
{
    CFrameBuffer frame(c.hdcTarget, c.W, c.H);
    if (!frame.IsReady())
        return;
    // A quarter of the width is cut from each side at full zoom, so the picture is then doubled.
    double z = c.W / 4.0;
    for (int t = 0; t < kZoomFrames; ++t) {
        // Every frame starts from plain background; otherwise the blends of earlier frames would
        // build up.
        frame.Fill(kZoomBackground);
        // The old picture shows in frames 0 to 9 and the new one in 4 to 13, so both are blended
        // in frames 4 to 9, the new one on top.
        if (t <= 9 && c.bHasOld) {
            // Type 13 enlarges the old picture as it fades. Type 14 fades it unzoomed and instead
            // shrinks the new one from double size.
            if (nType == 13)
                BlendZoomed(frame.Dc(), c.hdcOld, c.W, c.H, EaseOutQuad(t, 0, z, kZoomDuration),
                            AlphaOf(EaseOutCubic(t, 255, -255, kZoomDuration)));
            else
                BlendZoomed(frame.Dc(), c.hdcOld, c.W, c.H, 0, AlphaOf(EaseInQuad(t, 255, -255, kZoomDuration)));
        }
        if (t >= 4 && c.bHasNew) {
            int j = t - 4;
            double s = nType == 13 ? 0 : EaseOutQuad(j, z, -z, kZoomDuration);
            BlendZoomed(frame.Dc(), c.hdcNew, c.W, c.H, s, AlphaOf(EaseLinear(j, 0, 255, kZoomDuration)));
        }
        frame.CopyTo(c.hdcTarget, c.L, c.T);
    }
}

void PlayCrossFade(const CTransitionContext& c)
{
    CFrameBuffer frame(c.hdcTarget, c.W, c.H);
    if (!frame.IsReady())
        return;
    for (BYTE nAlpha : kFadeAlphas) {
        if (c.bHasOld)
            BitBlt(frame.Dc(), 0, 0, c.W, c.H, c.hdcOld, 0, 0, SRCCOPY);
        if (c.bHasNew)
            BlendZoomed(frame.Dc(), c.hdcNew, c.W, c.H, 0, nAlpha);
        frame.CopyTo(c.hdcTarget, c.L, c.T);
    }
}

} // namespace

std::vector<double> TransitionSteps(UINT nType, int nWidth, int nHeight)
{
    std::vector<double> vecSteps;
    if (nType < 1 || nType > 12)
        return vecSteps;
    const StepEffect& effect = kStepEffects[nType - 1];
    double dExtent = effect.bVertical ? nHeight : nWidth;
    if (effect.bPush)
        BuildAnimSteps(dExtent, ANIM_PUSH_TABLE, 6, &vecSteps, ANIM_PUSH_INCREMENT);
    else
        BuildAnimSteps(dExtent, ANIM_SLIDE_TABLE, 8, &vecSteps, ANIM_SLIDE_INCREMENT);
    // The builder's list is turned round for effects that start fast and slow down.
    if (effect.order == Order::LargestFirst)
        std::reverse(vecSteps.begin(), vecSteps.end());
    return vecSteps;
}

void PlayTransition(HBITMAP hbmFrom, HBITMAP hbmTo, HDC hdcTarget, const RECT* prc, UINT nType)
{
    if (hdcTarget == nullptr || prc == nullptr)
        return;
    HDC hdcOld = CreateCompatibleDC(hdcTarget);
    HDC hdcNew = CreateCompatibleDC(hdcTarget);
    // A null result means there is no picture or it could not be selected, and its draws are then
    // skipped.
    HGDIOBJ hPrevOld = (hdcOld && hbmFrom) ? SelectObject(hdcOld, hbmFrom) : nullptr;
    HGDIOBJ hPrevNew = (hdcNew && hbmTo) ? SelectObject(hdcNew, hbmTo) : nullptr;
    CTransitionContext c{hdcTarget, hdcOld, hdcNew, hPrevOld != nullptr, hPrevNew != nullptr,
                         prc->left,  prc->top, prc->right - prc->left, prc->bottom - prc->top};
    // Empty rectangles draw nothing; this also keeps W from being a zero divisor in BlendZoomed.
    if (c.W > 0 && c.H > 0) {
        if (nType >= 1 && nType <= 12)
            PlayStepEffect(c, nType);
        else if (nType == 13 || nType == 14)
            PlayZoom(c, nType);
        else if (nType == 15)
            PlayCrossFade(c);
    }
    // The caller's bitmaps are taken out again before the DCs go. They are not deleted and still
    // belong to the caller.
    if (hPrevOld)
        SelectObject(hdcOld, hPrevOld);
    if (hPrevNew)
        SelectObject(hdcNew, hPrevNew);
    if (hdcOld)
        DeleteDC(hdcOld);
    if (hdcNew)
        DeleteDC(hdcNew);
}
