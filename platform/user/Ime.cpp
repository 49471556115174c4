// The input method manager: each window has one input context holding the composition being typed and
// the last result string; the harness (or a real input method) feeds it through InjectImeComposition.
#include <cstring>
#include <deque>
#include <unordered_map>

#include "UserState.h"
#include "imm.h"
#include "jxplat/input.h"

namespace jxuser {

namespace {

// A composition or result injected while the window had not yet read the messages before it: each
// WM_IME_COMPOSITION brings its own string, so a fast input method loses nothing.
struct CPendingText
{
    bool bResult;
    std::u16string text;
};

struct CInputContext
{
    std::u16string m_strComposition;
    std::u16string m_strResult;
    std::deque<CPendingText> m_pending; // one per queued WM_IME_COMPOSITION, oldest first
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

CInputContext* ContextOf(HIMC hIMC) REQUIRES(State().m_lock)
{
    auto key = reinterpret_cast<uintptr_t>(hIMC);
    if (!FindWindowObject(reinterpret_cast<HWND>(key))) {
        Contexts().erase(key);
        return nullptr;
    }
    return &Contexts()[key];
}

} // namespace

// The window's thread took a WM_IME_COMPOSITION from its queue: the context now holds that message's
// string. Called with the lock held.
void NoteRetrievedImeComposition(const MSG& msg)
{
    auto it = Contexts().find(reinterpret_cast<uintptr_t>(msg.hwnd));
    if (it == Contexts().end() || it->second.m_pending.empty())
        return;
    CInputContext& ctx = it->second;
    CPendingText pending = std::move(ctx.m_pending.front());
    ctx.m_pending.pop_front();
    if (pending.bResult) {
        ctx.m_strComposition.clear();
        ctx.m_strResult = std::move(pending.text);
    } else {
        ctx.m_strComposition = std::move(pending.text);
    }
}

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
        // Compositions still queued must not bring the dropped text back; results stay.
        for (CPendingText& pending : ctx->m_pending) {
            if (!pending.bResult)
                pending.text.clear();
        }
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
    ctx.m_pending.push_back({result, text ? text : u""});
    if (result) {
        ctx.m_bComposing = false;
        QueueInputLocked(target, WM_IME_COMPOSITION, 0, GCS_RESULTSTR, pt);
        QueueInputLocked(target, WM_IME_ENDCOMPOSITION, 0, 0, pt);
    } else {
        QueueInputLocked(target, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR, pt);
    }
}

void jxplat::InjectImeCancel()
{
    Lock lock(State().m_lock);
    CWindow* target = FindWindowObject(State().m_hWndFocus);
    if (!target)
        target = FindWindowObject(State().m_hWndActive);
    if (!target)
        return;
    auto it = Contexts().find(reinterpret_cast<uintptr_t>(target->m_hWnd));
    if (it == Contexts().end() || !it->second.m_bComposing)
        return;
    it->second.m_pending.push_back({false, u""});
    it->second.m_bComposing = false;
    POINT pt = State().m_ptCursor;
    QueueInputLocked(target, WM_IME_COMPOSITION, 0, GCS_COMPSTR, pt);
    QueueInputLocked(target, WM_IME_ENDCOMPOSITION, 0, 0, pt);
}
