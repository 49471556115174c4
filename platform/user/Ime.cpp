// The input method manager: each window has one input context holding the composition being typed and
// the last result string; the harness (or a real input method) feeds it through InjectImeComposition.
#include <cstring>
#include <unordered_map>

#include "UserState.h"
#include "imm.h"
#include "jxplat/input.h"

namespace jxuser {

namespace {

struct CInputContext
{
    std::u16string m_strComposition;
    std::u16string m_strResult;
    bool m_bComposing = false;
    bool m_bOpen = true;
};

// Keyed by window handle; guarded by the window manager's lock. Entries of destroyed windows are
// dropped when looked up.
std::unordered_map<uintptr_t, CInputContext>& Contexts()
{
    static auto* s_contexts = new std::unordered_map<uintptr_t, CInputContext>;
    return *s_contexts;
}

CInputContext* ContextOf(HIMC hIMC)
{
    auto key = reinterpret_cast<uintptr_t>(hIMC);
    if (!FindWindowObject(reinterpret_cast<HWND>(key))) {
        Contexts().erase(key);
        return nullptr;
    }
    return &Contexts()[key];
}

} // namespace

} // namespace jxuser

using namespace jxuser;

HIMC WINAPI ImmGetContext(HWND hWnd)
{
    Lock lock(State().m_lock);
    return FindWindowObject(hWnd) ? reinterpret_cast<HIMC>(hWnd) : nullptr;
}

BOOL WINAPI ImmReleaseContext(HWND, HIMC hIMC)
{
    return hIMC ? TRUE : FALSE;
}

LONG WINAPI ImmGetCompositionStringW(HIMC hIMC, DWORD dwIndex, LPVOID lpBuf, DWORD dwBufLen)
{
    Lock lock(State().m_lock);
    CInputContext* ctx = ContextOf(hIMC);
    if (!ctx)
        return IMM_ERROR_GENERAL;
    const std::u16string* text;
    if (dwIndex == GCS_COMPSTR)
        text = &ctx->m_strComposition;
    else if (dwIndex == GCS_RESULTSTR)
        text = &ctx->m_strResult;
    else
        return IMM_ERROR_NODATA;
    LONG bytes = LONG(text->size() * sizeof(WCHAR));
    if (dwBufLen == 0 || !lpBuf)
        return bytes;
    LONG copied = std::min(bytes, LONG(dwBufLen / sizeof(WCHAR) * sizeof(WCHAR)));
    memcpy(lpBuf, text->data(), size_t(copied));
    return copied;
}

BOOL WINAPI ImmNotifyIME(HIMC hIMC, DWORD dwAction, DWORD dwIndex, DWORD)
{
    Lock lock(State().m_lock);
    CInputContext* ctx = ContextOf(hIMC);
    if (!ctx || dwAction != NI_COMPOSITIONSTR)
        return FALSE;
    if (dwIndex == CPS_CANCEL || dwIndex == CPS_COMPLETE) {
        ctx->m_strComposition.clear();
        ctx->m_bComposing = false;
    }
    return TRUE;
}

BOOL WINAPI ImmSetOpenStatus(HIMC hIMC, BOOL fOpen)
{
    Lock lock(State().m_lock);
    CInputContext* ctx = ContextOf(hIMC);
    if (!ctx)
        return FALSE;
    ctx->m_bOpen = fOpen != FALSE;
    return TRUE;
}

BOOL WINAPI ImmGetOpenStatus(HIMC hIMC)
{
    Lock lock(State().m_lock);
    CInputContext* ctx = ContextOf(hIMC);
    return ctx && ctx->m_bOpen ? TRUE : FALSE;
}

void jxplat::InjectImeComposition(const WCHAR* text, bool result)
{
    Lock lock(State().m_lock);
    CWindow* target = FindWindowObject(State().m_hWndFocus);
    if (!target)
        target = FindWindowObject(State().m_hWndActive);
    if (!target)
        return;
    CInputContext& ctx = Contexts()[reinterpret_cast<uintptr_t>(target->m_hWnd)];
    POINT pt = State().m_ptCursor;
    if (!ctx.m_bComposing) {
        ctx.m_bComposing = true;
        QueueInputLocked(target, WM_IME_STARTCOMPOSITION, 0, 0, pt);
    }
    if (result) {
        ctx.m_strComposition.clear();
        ctx.m_strResult = text ? text : u"";
        ctx.m_bComposing = false;
        QueueInputLocked(target, WM_IME_COMPOSITION, 0, GCS_RESULTSTR, pt);
        QueueInputLocked(target, WM_IME_ENDCOMPOSITION, 0, 0, pt);
    } else {
        ctx.m_strComposition = text ? text : u"";
        QueueInputLocked(target, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR, pt);
    }
}
