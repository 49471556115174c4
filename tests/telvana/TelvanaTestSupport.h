// Helpers of the library's end-to-end tests: collectors for callbacks and traces, a window on a
// thread of its own that takes posted records, and expected messages built by hand.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TvrClient.h"
#include "windows.h"

namespace tvtest {

using Bytes = std::vector<uint8_t>;

struct Delivered
{
    DWORD dwSequence = 0;
    DWORD dwResult = 0; // notifications: the code
    DWORD dwFuncType = 0;
    LPVOID pUserData = nullptr;
    Bytes body;
    DWORD dwThread = 0;
};

// Collects what arrives on any thread; waits with a real time-out.
class CCollector
{
public:
    void Add(Delivered d);
    bool WaitFor(size_t n, int ms = 60000); // only a stuck peer runs it out
    std::vector<Delivered> Items();

    static void OnResult(LPVOID pUserData, DWORD dwSequence, DWORD dwResult, const BYTE* pData, DWORD cbData);
    static void OnNotify(LPVOID pUserValue, DWORD dwCode, const BYTE* pData, DWORD cbData);

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<Delivered> m_items;
};

// A top-level window on its own thread; it checks each posted record's length, keeps a copy and
// frees the record, as a program's window must.
class CRecordWindow
{
public:
    static constexpr UINT kMessage = WM_APP + 17;
    CRecordWindow();
    ~CRecordWindow();
    HWND Handle() const { return m_hWnd; }
    DWORD ThreadId() const { return m_dwThread; }
    CCollector& Results() { return m_results; }
    CCollector& Notifications() { return m_notifications; }
    int BadLengths() const { return m_nBadLengths; }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Run();

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_ready;
    HWND m_hWnd = nullptr;
    DWORD m_dwThread = 0;
    CCollector m_results;
    CCollector m_notifications;
    int m_nBadLengths = 0;
};

// Captures the debug output while it lives.
class CTraceCapture
{
public:
    CTraceCapture();
    ~CTraceCapture();
    bool Contains(const std::string& text);

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// An expected message, built field by field.
class CExpected
{
public:
    CExpected& D(uint32_t v);
    CExpected& W(const char16_t* text, size_t chars);
    CExpected& A(const char* text, size_t bytes);
    CExpected& Raw(const Bytes& b);
    CExpected& Zeros(size_t n);
    Bytes Build(uint32_t clientId, uint32_t kind, uint32_t code, uint32_t sequence) const;

private:
    Bytes m_body;
};

} // namespace tvtest
