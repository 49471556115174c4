// The caret shared by the edit controls of one window: a count per window, under one lock, since the
// controls of popup threads take it too.
#include "window/JxWnd.h"

#include <map>
#include <mutex>

namespace {

struct CaretMap
{
    std::mutex lock;
    std::map<HWND, int> counts;
};

CaretMap& Carets()
{
    static CaretMap* s_pCarets = new CaretMap;
    return *s_pCarets;
}

} // namespace

void AcquireWindowCaret(HWND hWnd, int nHeight)
{
    CaretMap& carets = Carets();
    std::lock_guard<std::mutex> guard(carets.lock);
    int& nCount = carets.counts[hWnd];
    if (nCount != 0 && nHeight < 1) {
        ++nCount;
    } else {
        CreateCaret(hWnd, nullptr, 3, nHeight);
        nCount = 1;
    }
    SetCaretPos(-10, -10);
    ShowCaret(hWnd);
}

void ReleaseWindowCaret(HWND hWnd)
{
    CaretMap& carets = Carets();
    std::lock_guard<std::mutex> guard(carets.lock);
    auto it = carets.counts.find(hWnd);
    if (it == carets.counts.end() || it->second <= 1) {
        HideCaret(hWnd);
        if (it != carets.counts.end())
            carets.counts.erase(it);
        return;
    }
    --it->second;
}

int GetWindowCaretCount(HWND hWnd)
{
    CaretMap& carets = Carets();
    std::lock_guard<std::mutex> guard(carets.lock);
    auto it = carets.counts.find(hWnd);
    return it == carets.counts.end() ? 0 : it->second;
}
