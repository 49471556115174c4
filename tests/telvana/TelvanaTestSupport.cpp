/*
 * Turns what the library delivers, by callback or by posted record, into Delivered copies that a
 * test thread can wait for and compare. The static callbacks and the window procedure copy the
 * bytes on whichever thread they run, and Add then wakes the waiter. CRecordWindow runs its
 * message loop on its own thread, and its constructor returns only after that thread has published
 * its id. CExpected lays out message bytes by hand, so a comparison does not lean on the library's
 * own encoder.
 */
#include "TelvanaTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "jxplat/debug.h"

namespace tvtest {

void CCollector::Add(Delivered d)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_items.push_back(std::move(d));
    m_cv.notify_all();
}

// True once at least n items are held, even if they came before the call. Items are not removed,
// so n counts from the collector's creation and not from the last wait.
bool CCollector::WaitFor(size_t n, int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_items.size() >= n; });
}

std::vector<Delivered> CCollector::Items()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items;
}

// The user value must be the collector itself, since it is cast straight back to one.
void CCollector::OnResult(LPVOID pUserData, DWORD dwSequence, DWORD dwResult, const BYTE* pData, DWORD cbData)
{
    Delivered d;
    d.dwSequence = dwSequence;
    d.dwResult = dwResult;
    d.pUserData = pUserData;
    d.body.assign(pData, pData + cbData);
    d.dwThread = GetCurrentThreadId();
    static_cast<CCollector*>(pUserData)->Add(std::move(d));
}

void CCollector::OnNotify(LPVOID pUserValue, DWORD dwCode, const BYTE* pData, DWORD cbData)
{
    Delivered d;
    d.dwResult = dwCode;
    d.pUserData = pUserValue;
    d.body.assign(pData, pData + cbData);
    d.dwThread = GetCurrentThreadId();
    static_cast<CCollector*>(pUserValue)->Add(std::move(d));
}

namespace {
CRecordWindow* g_pWindow = nullptr;
}

CRecordWindow::CRecordWindow()
{
    // Set before the thread starts, because WndProc already runs during CreateWindowExW and finds
    // its object only through this pointer. One pointer means one CRecordWindow at a time.
    g_pWindow = this;
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits for the thread id and not for the window, so a failed creation ends the wait too and
    // leaves Handle() null.
    m_ready.wait(lock, [this] { return m_dwThread != 0; });
}

CRecordWindow::~CRecordWindow()
{
    // WM_CLOSE leads to DestroyWindow, WM_DESTROY and PostQuitMessage, which ends the loop so that
    // join can return. Without a window, Run has already returned.
    if (m_hWnd)
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    m_thread.join();
    g_pWindow = nullptr;
}

void CRecordWindow::Run()
{
    // A class name can be registered only once per process, so later windows reuse the first
    // outcome.
    static bool s_registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = u"TvnRecordWindow";
        return RegisterClassW(&wc) != 0;
    }();
    HWND hWnd = s_registered ? CreateWindowExW(0, u"TvnRecordWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                               nullptr, nullptr)
                             : nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hWnd = hWnd;
        m_dwThread = GetCurrentThreadId();
    }
    m_ready.notify_all();
    if (!hWnd)
        return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
}

LRESULT CALLBACK CRecordWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CRecordWindow* self = g_pWindow;
    if (uMsg == kMessage && lParam) {
        // Both record layouts start with this type word, so it is read before choosing a cast.
        DWORD type = *reinterpret_cast<const DWORD*>(lParam);
        Delivered d;
        d.dwThread = GetCurrentThreadId();
        if (type == TVN_POST_TYPE_RESULT) {
            auto* rec = reinterpret_cast<const TVNPOSTRESULTMSG*>(lParam);
            if (wParam != TVNPOSTRESULTMSG_HEADER_SIZE + rec->cbData)
                ++self->m_nBadLengths;
            d.dwSequence = rec->dwSequence;
            d.dwResult = rec->dwResult;
            d.dwFuncType = rec->dwFuncType;
            d.pUserData = rec->pUserData;
            d.body.assign(rec->abData, rec->abData + rec->cbData);
            self->m_results.Add(std::move(d));
        } else {
            auto* rec = reinterpret_cast<const TVNPOSTNOTIFYMSG*>(lParam);
            if (wParam != TVNPOSTNOTIFYMSG_HEADER_SIZE + rec->cbData)
                ++self->m_nBadLengths;
            d.dwResult = rec->dwCode;
            d.pUserData = rec->pUserData;
            d.body.assign(rec->abData, rec->abData + rec->cbData);
            self->m_notifications.Add(std::move(d));
        }
        std::free(reinterpret_cast<void*>(lParam));
        return 0;
    }
    if (uMsg == WM_CLOSE) {
        DestroyWindow(hWnd);
        return 0;
    }
    if (uMsg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

CTraceCapture::CTraceCapture()
{
    jxplat::SetDebugOutputSink([this](const std::u16string& text) {
        std::string narrow(text.begin(), text.end());
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(narrow);
    });
}

CTraceCapture::~CTraceCapture()
{
    jxplat::SetDebugOutputSink({});
}

bool CTraceCapture::Contains(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const std::string& line : m_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

CExpected& CExpected::D(uint32_t v)
{
    // Low byte first: D(0x10002) appends 02 00 01 00.
    for (int i = 0; i < 4; ++i)
        m_body.push_back(uint8_t(v >> (8 * i)));
    return *this;
}

// chars is the whole field width and must not be less than the text length. W(u"+8613", 32) gives
// 10 bytes of text and 54 zeros.
CExpected& CExpected::W(const char16_t* text, size_t chars)
{
    size_t i = 0;
    for (; text && text[i]; ++i) {
        m_body.push_back(uint8_t(text[i]));
        m_body.push_back(uint8_t(text[i] >> 8));
    }
    return Zeros((chars - i) * 2);
}

CExpected& CExpected::A(const char* text, size_t bytes)
{
    size_t i = 0;
    for (; text && text[i]; ++i)
        m_body.push_back(uint8_t(text[i]));
    return Zeros(bytes - i);
}

CExpected& CExpected::Raw(const Bytes& b)
{
    m_body.insert(m_body.end(), b.begin(), b.end());
    return *this;
}

CExpected& CExpected::Zeros(size_t n)
{
    m_body.insert(m_body.end(), n, 0);
    return *this;
}

// The first word counts the 20 header bytes too: a body of D(4).D(9) makes it 28.
Bytes CExpected::Build(uint32_t clientId, uint32_t kind, uint32_t code, uint32_t sequence) const
{
    CExpected m;
    m.D(uint32_t(20 + m_body.size())).D(clientId).D(kind).D(code).D(sequence);
    m.Raw(m_body);
    return m.m_body;
}

} // namespace tvtest
