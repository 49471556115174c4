// System settings and metrics, and the rectangle helpers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "UserState.h"
#include "jxplat/screen.h"

namespace jxuser {

namespace {

// JXKIVO_WORKAREA=l,t,r,b (a shell bar's configuration); anything malformed leaves the whole screen.
RECT WorkArea()
{
    const jxplat::ScreenSurface& screen = jxplat::Screen();
    RECT whole{0, 0, screen.width, screen.height};
    const char* env = getenv("JXKIVO_WORKAREA");
    if (!env)
        return whole;
    int l, t, r, b;
    char tail;
    // The extra %c detects trailing text: "0,0,800,450" converts four items, "0,0,800,450x" five
    // and "0,0,800" three, and only four is accepted.
    if (sscanf(env, "%d,%d,%d,%d%c", &l, &t, &r, &b, &tail) != 4)
        return whole;
    // An empty or inverted area, or one reaching beyond the screen, is refused as a whole and not
    // clipped.
    if (l < 0 || t < 0 || r <= l || b <= t || r > screen.width || b > screen.height)
        return whole;
    return RECT{l, t, r, b};
}

} // namespace

} // namespace jxuser

using namespace jxuser;

BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    // The work area is the one setting answered; other actions return FALSE and leave pvParam
    // untouched.
    switch (uiAction) {
    case SPI_GETWORKAREA:
        if (!pvParam)
            return FALSE;
        *static_cast<RECT*>(pvParam) = WorkArea();
        return TRUE;
    default:
        return FALSE;
    }
}

int WINAPI GetSystemMetrics(int nIndex)
{
    const jxplat::ScreenSurface& screen = jxplat::Screen();
    switch (nIndex) {
    // The full-screen metrics equal the screen size: neither the caption height nor the work area
    // is subtracted.
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return screen.width;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
        return screen.height;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 13;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 26;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_MOUSEPRESENT:
        return 0;
    // An unlisted index gives 0, which a caller cannot tell from a metric that is really 0.
    default:
        return 0;
    }
}

BOOL WINAPI MessageBeep(UINT)
{
    // Makes no sound but reports success.
    return TRUE;
}

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (!lprc)
        return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc)
{
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc)
{
    if (!lprcDst || !lprcSrc)
        return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* lprc)
{
    // A null rectangle counts as empty, and so does an inverted one, whose right is less than its
    // left.
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top ? TRUE : FALSE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom
               ? TRUE
               : FALSE;
}

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt)
{
    // Right and bottom are exclusive: {0,0,10,10} contains (9,9) but not (10,9). An empty
    // rectangle therefore contains no point.
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom
               ? TRUE
               : FALSE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    // Negative amounts shrink and may invert the rectangle: {10,10,20,20} by -6 becomes
    // {16,16,14,14}, which IsRectEmpty reports as empty.
    lprc->left -= dx;
    lprc->right += dx;
    lprc->top -= dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst || !a || !b)
        return FALSE;
    // Computed in a local first, so lprcDst may be the same rectangle as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Rectangles that only touch do not intersect: {0,0,10,10} and {10,0,20,10} give left 10 and
    // right 10. The output is then zeroed, not left as it was.
    if (r.left >= r.right || r.top >= r.bottom) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst || !a || !b)
        return FALSE;
    // Empty inputs are left out of the union; otherwise {0,0,0,0} would stretch the result to the
    // origin.
    bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (emptyA) {
        *lprcDst = *b;
        return TRUE;
    }
    if (emptyB) {
        *lprcDst = *a;
        return TRUE;
    }
    *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return TRUE;
}

// As on the handset: the result is smaller than the first rectangle only when the second one covers it
// across a whole side.
BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst || !a || !b)
        return FALSE;
    // Work goes on in locals so that a and b stay readable even if lprcDst is one of them.
    RECT r = *a;
    RECT overlap;
    if (IntersectRect(&overlap, a, b)) {
        // The overlap spans the full width, so a strip can come off the top or bottom:
        // {0,0,100,100} minus {0,0,100,30} leaves {0,30,100,100}. A band in the middle, say from
        // 40 to 60, touches neither edge and changes nothing, since the rest would be two
        // rectangles.
        if (overlap.left == a->left && overlap.right == a->right) {
            if (overlap.top == a->top)
                r.top = overlap.bottom;
            else if (overlap.bottom == a->bottom)
                r.bottom = overlap.top;
        } else if (overlap.top == a->top && overlap.bottom == a->bottom) {
            // The same for a full-height overlap: {0,0,100,100} minus {70,0,100,100} leaves
            // {0,0,70,100}.
            if (overlap.left == a->left)
                r.left = overlap.right;
            else if (overlap.right == a->right)
                r.right = overlap.left;
        }
    }
    // When b covers a entirely, the top branch moves r.top down to a's bottom, and the empty
    // result is reported here as FALSE. An a that was empty from the start ends here too.
    if (IsRectEmpty(&r)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}
