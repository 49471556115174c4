// The exported client class against the phone-daemon stand-in: every result reaches its callback
// with its arguments on the owner window's thread, notifications of the right length reach theirs,
// malformed records are traced and dropped, and every record is freed (LeakSanitizer watches).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "DaemonProcess.h"
#include "TvnClient.h"
#include "jxplat/debug.h"
#include "windows.h"

namespace {

// SetUp hands this number to Initialize and WndProc compares incoming messages with it, so both
// must use the same constant. Numbers from WM_APP up are left to applications, so no system
// message can be taken for it.
constexpr UINT kClientMessage = WM_APP + 40;

// One recorded callback. Add fills it with a braced list in declaration order, so fields cannot be
// reordered or inserted without changing Add too.
struct Call
{
    std::string name;
    LPVOID pUser = nullptr;
    int nResult = 0;
    // Stays 0 for callbacks that carry no sequence number, among them the notifications.
    DWORD dwSequence = 0;
    // The callback's remaining arguments as text, so that one string comparison checks them
    // together. Each override chooses its own format, and the expected strings in the tests must
    // follow it.
    std::string args;
    DWORD dwThread = 0;
};

// Formats into a fixed buffer. vsnprintf cuts longer output to 511 characters and still terminates
// it, so an overlong text would show up as a failed comparison and not as an overrun.
std::string Format(const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

// Cuts each UTF-16 unit to one char, which keeps ASCII text intact and nothing beyond it. A null
// pointer gives an empty string, so overrides can pass on an optional text without a check.
std::string Narrow(LPCWSTR p)
{
    std::string s;
    for (; p && *p; ++p)
        s += char(*p);
    return s;
}

// Puts the word together byte by byte, lowest byte first, so the pointer needs no alignment: bytes
// 30 04 00 00 give 0x430. At least four readable bytes are required and null is not checked, so
// callers with an optional pointer test it first.
DWORD FirstWord(const void* p)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
}

// Turns each overridden callback into a Call that the test can look at later. Callbacks usually
// run on the window's thread while the test waits on its own, so the list is touched only under
// m_lock.
class CRecordingClient : public CTvnClient
{
public:
    using CTvnClient::AGetDetailSignalQualityInfo;

    // Counts the records held in total, not those arriving after the call, so a callback that came
    // before the wait still satisfies it. Returns false when the time runs out first.
    bool WaitFor(size_t n, int ms = 60000) // only a stuck peer runs it out
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_calls.size() >= n; });
    }
    // Returns a copy made under the lock, so the test can index it freely while the window's
    // thread goes on appending.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.clear();
    }

protected:
    // Runs inside the callback itself, so GetCurrentThreadId names the thread on which the client
    // delivered it. The tests compare that with the window's thread.
    void Add(const char* name, LPVOID u, int r, DWORD s, std::string args = "")
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back({name, u, r, s, std::move(args), GetCurrentThreadId()});
        m_cv.notify_all();
    }
    // Notifications answer no request, so user pointer, result and sequence are recorded as zeros.
    void Note(const char* name, std::string args = "") { Add(name, nullptr, 0, 0, std::move(args)); }

    // The session and power-off callbacks have no sequence parameter. They record 0, and their
    // rows in the results test set withSequence to false.
    void OnStartPhoneSession(LPVOID u, int r) override { Add("OnStartPhoneSession", u, r, 0); }
    void OnEndPhoneSession(LPVOID u, int r) override { Add("OnEndPhoneSession", u, r, 0); }
    void OnPowerOffRadio(LPVOID u, int r) override { Add("OnPowerOffRadio", u, r, 0); }
    void OnDial(LPVOID u, int r, DWORD s) override { Add("OnDial", u, r, s); }
    void OnAnswer(LPVOID u, int r, DWORD s) override { Add("OnAnswer", u, r, s); }
    void OnHangup(LPVOID u, int r, DWORD s) override { Add("OnHangup", u, r, s); }
    void OnManageCalls(LPVOID u, int r, DWORD s) override { Add("OnManageCalls", u, r, s); }
    // Writes the count in decimal and the first word of the first record in hexadecimal, as in "1
    // 430". A null list gives 0 for the word instead of being read.
    void OnGetCallList(LPVOID u, int r, DWORD s, DWORD n, const RILCALLINFO* p) override
    {
        Add("OnGetCallList", u, r, s, Format("%u %x", unsigned(n), p ? unsigned(FirstWord(p)) : 0u));
    }
    void OnSendDTMF(LPVOID u, int r, DWORD s) override { Add("OnSendDTMF", u, r, s); }
    void OnSetAudioDevices(LPVOID u, int r, DWORD s) override { Add("OnSetAudioDevices", u, r, s); }
    void OnSetAudioGain(LPVOID u, int r, DWORD s) override { Add("OnSetAudioGain", u, r, s); }
    void OnSetAudioMuting(LPVOID u, int r, DWORD s) override { Add("OnSetAudioMuting", u, r, s); }
    void OnSendMsg(LPVOID u, int r, DWORD s, DWORD ref) override
    {
        Add("OnSendMsg", u, r, s, Format("%u", ref));
    }
    void OnSendMsgAck(LPVOID u, int r, DWORD s) override { Add("OnSendMsgAck", u, r, s); }
    void OnGetMsgConfig(LPVOID u, int r, DWORD s, LPCWSTR t) override
    {
        Add("OnGetMsgConfig", u, r, s, Narrow(t));
    }
    void OnGetForwardingSettings(LPVOID u, int r, DWORD s, DWORD st, LPCWSTR t, DWORD d) override
    {
        Add("OnGetForwardingSettings", u, r, s, Format("%u %s %u", st, Narrow(t).c_str(), d));
    }
    void OnSetForwardingStatus(LPVOID u, int r, DWORD s) override { Add("OnSetForwardingStatus", u, r, s); }
    void OnGetCallWaitingSettings(LPVOID u, int r, DWORD s, DWORD w) override
    {
        Add("OnGetCallWaitingSettings", u, r, s, Format("%u", w));
    }
    void OnSetCallWaitingStatus(LPVOID u, int r, DWORD s) override { Add("OnSetCallWaitingStatus", u, r, s); }
    void OnGetHideIdSettings(LPVOID u, int r, DWORD s, DWORD w, DWORD z) override
    {
        Add("OnGetHideIdSettings", u, r, s, Format("%u %u", w, z));
    }
    void OnSetHideIdStatus(LPVOID u, int r, DWORD s) override { Add("OnSetHideIdStatus", u, r, s); }
    void OnGetCallBarringStatus(LPVOID u, int r, DWORD s, DWORD w) override
    {
        Add("OnGetCallBarringStatus", u, r, s, Format("%u", w));
    }
    void OnSetCallBarringStatus(LPVOID u, int r, DWORD s) override { Add("OnSetCallBarringStatus", u, r, s); }
    // Writes the byte count and then the bytes in hex, so four bytes 4f 4b 00 00 become "4
    // 4f4b0000". A null pointer is written as "-", which keeps it apart from an empty buffer.
    void OnSendSupServiceData(LPVOID u, int r, DWORD s, const BYTE* p, DWORD n) override
    {
        Add("OnSendSupServiceData", u, r, s, Format("%u %s", n, p ? phoned::ToHex(p, n).c_str() : "-"));
    }
    void OnCancelSupServiceDataSession(LPVOID u, int r, DWORD s) override
    {
        Add("OnCancelSupServiceDataSession", u, r, s);
    }
    void OnGetPhoneBookOptions(LPVOID u, int r, DWORD s, DWORD a, DWORD b, DWORD c) override
    {
        Add("OnGetPhoneBookOptions", u, r, s, Format("%u %u %u", a, b, c));
    }
    // Appends number and name of each entry after the count, as in " 10086/Service". With a count
    // of zero the array is not touched, so a null pointer is fine on a failed result.
    void OnReadPhonebookEntries(LPVOID u, int r, DWORD s, DWORD n, const TVNCONTACTRECORD* e) override
    {
        std::string args = Format("%u", n);
        for (DWORD i = 0; i < n; ++i)
            args += " " + Narrow(e[i].wszNumber) + "/" + Narrow(e[i].wszName);
        Add("OnReadPhonebookEntries", u, r, s, args);
    }
    void OnWritePhonebookEntry(LPVOID u, int r, DWORD s) override { Add("OnWritePhonebookEntry", u, r, s); }
    void OnDeletePhonebookEntry(LPVOID u, int r, DWORD s) override { Add("OnDeletePhonebookEntry", u, r, s); }
    void OnGetMsgServiceOptions(LPVOID u, int r, DWORD s, DWORD a, DWORD b) override
    {
        Add("OnGetMsgServiceOptions", u, r, s, Format("%u %u", a, b));
    }
    // Records only whether a message came, not its content.
    void OnReadMsg(LPVOID u, int r, DWORD s, DWORD st, const RILMESSAGE* m) override
    {
        Add("OnReadMsg", u, r, s, Format("%u %s", st, m ? "msg" : "-"));
    }
    void OnDeleteMsg(LPVOID u, int r, DWORD s) override { Add("OnDeleteMsg", u, r, s); }
    void OnGetSubscriberNumbers(LPVOID u, int r, DWORD s, LPCWSTR t) override
    {
        Add("OnGetSubscriberNumbers", u, r, s, Narrow(t));
    }
    void OnGetVoiceMailNumber(LPVOID u, int r, DWORD s, DWORD f, LPCWSTR t) override
    {
        Add("OnGetVoiceMailNumber", u, r, s, Format("%u %s", f, Narrow(t).c_str()));
    }
    void OnSetVoiceMailNumber(LPVOID u, int r, DWORD s) override { Add("OnSetVoiceMailNumber", u, r, s); }
    void OnSendRestricSimCmd(LPVOID u, int r, DWORD s, DWORD a, DWORD b, const BYTE* p, DWORD n) override
    {
        Add("OnSendRestricSimCmd", u, r, s, Format("%u %u %s", a, b, p ? phoned::ToHex(p, n).c_str() : "-"));
    }
    void OnGetPhoneLockedState(LPVOID u, int r, DWORD s, DWORD w) override
    {
        Add("OnGetPhoneLockedState", u, r, s, Format("%u", w));
    }
    void OnGetPhoneLockCount(LPVOID u, int r, DWORD s, DWORD a, DWORD b, DWORD c, DWORD d) override
    {
        Add("OnGetPhoneLockCount", u, r, s, Format("%u %u %u %u", a, b, c, d));
    }
    void OnUnlockPhone(LPVOID u, int r, DWORD s) override { Add("OnUnlockPhone", u, r, s); }
    void OnGetLockingStatus(LPVOID u, int r, DWORD s, DWORD w) override
    {
        Add("OnGetLockingStatus", u, r, s, Format("%u", w));
    }
    void OnSetLockingStatus(LPVOID u, int r, DWORD s) override { Add("OnSetLockingStatus", u, r, s); }
    void OnChangeLockingPassword(LPVOID u, int r, DWORD s) override
    {
        Add("OnChangeLockingPassword", u, r, s);
    }
    void OnSetEquipmentState(LPVOID u, int r, DWORD s) override { Add("OnSetEquipmentState", u, r, s); }
    // Writes each operator as status/number after the count, so two entries give "2 1/46000
    // 2/46001". With a count of zero the array is not read.
    void OnGetOperatorList(LPVOID u, int r, DWORD s, DWORD n, const TVNAVAILABLEPLMNRECORD* o) override
    {
        std::string args = Format("%u", n);
        for (DWORD i = 0; i < n; ++i)
            args += Format(" %u/%u", o[i].dwStatus, o[i].dwNumeric);
        Add("OnGetOperatorList", u, r, s, args);
    }
    void OnRegisterOnNetwork(LPVOID u, int r, DWORD s) override { Add("OnRegisterOnNetwork", u, r, s); }
    void OnUnRegisterFromNetwork(LPVOID u, int r, DWORD s) override
    {
        Add("OnUnRegisterFromNetwork", u, r, s);
    }
    void OnSetGPRSAttached(LPVOID u, int r, DWORD s) override { Add("OnSetGPRSAttached", u, r, s); }
    void OnGetRegisterationStatus(LPVOID u, int r, DWORD s, DWORD w) override
    {
        Add("OnGetRegisterationStatus", u, r, s, Format("%u", w));
    }

    // Notification words are written in hexadecimal, except for the supplementary data's byte
    // count and the signal strength, because the expected values are built from the hexadecimal
    // notification code.
    void OnNotifyRing() override { Note("OnNotifyRing"); }
    void OnNotifyDialing(const RILDIALINFO* p) override
    {
        Note("OnNotifyDialing", Format("%x", FirstWord(p)));
    }
    void OnNotifyConnect() override { Note("OnNotifyConnect"); }
    void OnNotifyDisconnect() override { Note("OnNotifyDisconnect"); }
    void OnNotifyCallProgressInfo(const RILCALLINFO* p) override
    {
        Note("OnNotifyCallProgressInfo", Format("%x", FirstWord(p)));
    }
    void OnNotifyDeliverMessage(const RILMESSAGE* p) override
    {
        Note("OnNotifyDeliverMessage", Format("%x", FirstWord(p)));
    }
    void OnNotifyStatusMessage(const RILMESSAGE* p) override
    {
        Note("OnNotifyStatusMessage", Format("%x", FirstWord(p)));
    }
    void OnNotifySimMessage(DWORD a, DWORD b) override { Note("OnNotifySimMessage", Format("%x %x", a, b)); }
    void OnNotifyCallerId(const RILREMOTEPARTYINFO* p) override
    {
        Note("OnNotifyCallerId", Format("%x", FirstWord(p)));
    }
    void OnNotifyCallWaiting(const RILCALLWAITINGINFO* p) override
    {
        Note("OnNotifyCallWaiting", Format("%x", FirstWord(p)));
    }
    void OnNotifyIntermediatSS(const RILINTERMEDIATESSINFO* p) override
    {
        Note("OnNotifyIntermediatSS", Format("%x", FirstWord(p)));
    }
    void OnNotifyUnsolicitedSS(const RILUNSOLICITEDSSINFO* p) override
    {
        Note("OnNotifyUnsolicitedSS", Format("%x", FirstWord(p)));
    }
    // The byte count is decimal between two hexadecimal words. A null data pointer gives 0 for the
    // last word.
    void OnNotifySupServiceData(DWORD st, const BYTE* p, DWORD n) override
    {
        Note("OnNotifySupServiceData", Format("%x %u %x", st, n, p ? FirstWord(p) : 0u));
    }
    void OnNotifySignalLevel(DWORD a, DWORD b) override
    {
        Note("OnNotifySignalLevel", Format("%x %x", a, b));
    }
    // The strength is signed and printed as such, for example -75. The second value is
    // hexadecimal, so an absent one, passed as all ones, reads ffffffff.
    void OnNotifySignalQuality(int s, DWORD r) override
    {
        Note("OnNotifySignalQuality", Format("%d %x", s, r));
    }
    void OnNotifySimStatusChanged(DWORD w) override { Note("OnNotifySimStatusChanged", Format("%x", w)); }
    void OnNotifySimAccessible(DWORD w) override { Note("OnNotifySimAccessible", Format("%x", w)); }
    void OnNotifyRegisterStatus(DWORD w) override { Note("OnNotifyRegisterStatus", Format("%x", w)); }
    void OnNotifyGprsRegisterStatus(DWORD w) override { Note("OnNotifyGprsRegisterStatus", Format("%x", w)); }
    void OnNotifyGprsConnectionStatus(DWORD a, DWORD b) override
    {
        Note("OnNotifyGprsConnectionStatus", Format("%x %x", a, b));
    }
    void OnNotifySystemTypeChanged(DWORD w) override { Note("OnNotifySystemTypeChanged", Format("%x", w)); }
    void OnNotifyCurOperatorChanged(DWORD w) override { Note("OnNotifyCurOperatorChanged", Format("%x", w)); }
    void OnNotifyLocationUpdated(DWORD a, DWORD b, DWORD c) override
    {
        Note("OnNotifyLocationUpdated", Format("%x %x %x", a, b, c));
    }
    void OnNotifyEquipmentStateChanged(DWORD a, DWORD b) override
    {
        Note("OnNotifyEquipmentStateChanged", Format("%x %x", a, b));
    }
    void OnNotifyRadioPresenceChanged(DWORD w) override
    {
        Note("OnNotifyRadioPresenceChanged", Format("%x", w));
    }
    void OnNotifyRadioReset() override { Note("OnNotifyRadioReset"); }
    void OnNotifyRadioFrameError() override { Note("OnNotifyRadioFrameError"); }

private:
    // Guards m_calls. m_cv is signalled after each append, and WaitFor checks the list's size
    // under the same lock, so no arrival is missed.
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<Call> m_calls;
};

// Checked while compiling, so making the class copyable stops the build of these tests before
// anything runs.
static_assert(!std::is_copy_constructible_v<CTvnClient> && !std::is_copy_assignable_v<CTvnClient>,
              "a client's handle is never shared by copy");

// The program's window: a thread of its own that hands every client message to the client.
class CClientWindow
{
public:
    // Sets s_client before the thread starts, since WndProc reads it without a lock. It then waits
    // until Run has published the handle and thread id, which is why Handle and ThreadId need no
    // lock afterwards.
    explicit CClientWindow(CTvnClient* client)
    {
        s_client = client;
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate covers a thread that was ready before the wait began, as well as spurious
        // wakeups.
        m_ready.wait(lock, [this] { return m_bReady; });
    }
    // A window can be destroyed only by the thread that created it, so the destructor posts
    // WM_CLOSE. That leads to DestroyWindow, WM_DESTROY, PostQuitMessage and the end of the loop
    // in Run. Without a window Run has already left, and the join returns. s_client is cleared
    // only after the join, since messages may be handled until then.
    ~CClientWindow()
    {
        if (m_hWnd)
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        m_thread.join();
        s_client = nullptr;
    }
    HWND Handle() const { return m_hWnd; }
    DWORD ThreadId() const { return m_dwThread; }

private:
    // Windows calls this without an object, so it reaches the client through the static s_client.
    // Only one CClientWindow may therefore exist at a time.
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        if (uMsg == kClientMessage) {
            // wParam carries the record's length and lParam its address, the same pair that the
            // tests build by hand with ResultLength or NotifyLength and the record helpers.
            s_client->ProcTvnPostMessage(wParam, lParam);
            return 0;
        }
        if (uMsg == WM_CLOSE) {
            DestroyWindow(hWnd);
            return 0;
        }
        if (uMsg == WM_DESTROY) {
            // Makes GetMessageW return 0 in Run, which ends the loop and lets the destructor's
            // join finish.
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    // Creates the window on the thread that pumps it, because Windows queues a window's messages
    // to the thread that created it.
    void Run()
    {
        // The static's initializer runs once per process, while each test makes a new window.
        // Registering the same class name a second time would fail.
        static bool s_registered = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = WndProc;
            wc.lpszClassName = u"TvnClientWindow";
            return RegisterClassW(&wc) != 0;
        }();
        // A failed registration skips the creation and leaves the handle null, which SetUp checks.
        HWND hWnd = s_registered ? CreateWindowExW(0, u"TvnClientWindow", u"", 0, 0, 0, 10, 10, nullptr,
                                                   nullptr, nullptr, nullptr)
                                 : nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_hWnd = hWnd;
            m_dwThread = GetCurrentThreadId();
            // Set even when no window could be made. Otherwise the constructor would wait forever
            // instead of letting SetUp report the null handle.
            m_bReady = true;
        }
        m_ready.notify_all();
        MSG msg;
        // GetMessageW returns 0 on WM_QUIT and -1 on an error, and the comparison with 0 ends the
        // loop on both. A null window skips the loop, so the thread ends at once.
        while (hWnd && GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
    }

    static inline CTvnClient* s_client = nullptr;
    // Declared first but started only in the constructor's body, when the lock, the condition and
    // the flag below already exist.
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_ready;
    bool m_bReady = false;
    HWND m_hWnd = nullptr;
    DWORD m_dwThread = 0;
};

// Collects the debug output for as long as it lives, so a test must create it before the calls
// whose traces it checks. The sink holds this object's address, so the destructor has to remove
// it.
class CTraces
{
public:
    CTraces()
    {
        // The sink may be called from threads other than the test's, so appending takes the lock.
        // Each UTF-16 unit is cut to a char, which suits ASCII traces.
        jxplat::SetDebugOutputSink([this](const std::u16string& text) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_text += std::string(text.begin(), text.end());
        });
    }
    ~CTraces() { jxplat::SetDebugOutputSink({}); }
    // Searches all text gathered since construction, so a match shows that the trace appeared at
    // some time, not that the latest call made it.
    bool Contains(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text.find(s) != std::string::npos;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

// Builds a result record as the window would receive it. It comes from malloc and no test frees
// it: ownership passes to ProcTvnPostMessage with the call, so each record must be handed over
// exactly once.
LPARAM ResultRecord(DWORD funcType, DWORD result, const phoned::Bytes& body, LPVOID user = nullptr)
{
    auto* rec = static_cast<TVNPOSTRESULTMSG*>(std::malloc(TVNPOSTRESULTMSG_HEADER_SIZE + body.size() + 1));
    rec->dwType = TVN_POST_TYPE_RESULT;
    rec->pUserData = user;
    rec->dwFuncType = funcType;
    rec->dwSequence = 77;
    rec->dwResult = result;
    rec->cbData = DWORD(body.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!body.empty())
        std::memcpy(rec->abData, body.data(), body.size());
    return reinterpret_cast<LPARAM>(rec);
}

// The counterpart for notifications, with the same hand-over of ownership. It has no result or
// sequence field, only the code and the body.
LPARAM NotifyRecord(DWORD code, const phoned::Bytes& body)
{
    auto* rec = static_cast<TVNPOSTNOTIFYMSG*>(std::malloc(TVNPOSTNOTIFYMSG_HEADER_SIZE + body.size() + 1));
    rec->dwType = TVN_POST_TYPE_NOTIFY;
    rec->pUserData = nullptr;
    rec->dwCode = code;
    rec->cbData = DWORD(body.size());
    if (!body.empty())
        std::memcpy(rec->abData, body.data(), body.size());
    return reinterpret_cast<LPARAM>(rec);
}

// The length that agrees with a body of n bytes. The extra byte allocated by ResultRecord is not
// counted, and adding 1 here gives the mismatch that one test needs.
WPARAM ResultLength(size_t n)
{
    return TVNPOSTRESULTMSG_HEADER_SIZE + n;
}
WPARAM NotifyLength(size_t n)
{
    return TVNPOSTNOTIFYMSG_HEADER_SIZE + n;
}

// Lays the words out lowest byte first and pads with zeros up to size, so Words({5}) gives 05 00
// 00 00 and six words with size 32 end in eight zero bytes.
phoned::Bytes Words(std::initializer_list<uint32_t> words, size_t size = 0)
{
    // Taking the larger of the two sizes keeps the writes in range when size is left at 0 or is
    // smaller than the words need.
    phoned::Bytes b(std::max(size, words.size() * 4), 0);
    size_t at = 0;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(w >> (8 * i));
        at += 4;
    }
    return b;
}

// Gives each test its own daemon process, window and initialized client. Members are destroyed in
// reverse order, so the client goes before the daemon it talks to.
class TvnClientTest : public ::testing::Test
{
protected:
    // The order matters: the daemon must run before the client connects, and the window must exist
    // before its handle is passed on. A failed ASSERT here keeps the test's body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_daemon.Spawn());
        m_window = std::make_unique<CClientWindow>(&m_client);
        ASSERT_NE(nullptr, m_window->Handle());
        ASSERT_EQ(1, m_client.Initialize(0xFFFF, m_window->Handle(), kClientMessage, nullptr, nullptr));
    }
    // Ends the client while its window still takes messages, then closes the window and joins its
    // thread, so no callback can reach m_client during its destruction. Tests that already called
    // Deinitialize are fine, as a repeated call returns 1 as well.
    void TearDown() override
    {
        m_client.Deinitialize();
        m_window.reset();
    }

    // Counts the logged messages whose word at byte 12 equals the code. Messages under 20 bytes
    // are passed over, which also keeps that read within the message.
    size_t DaemonSaw(uint32_t code)
    {
        size_t n = 0;
        for (const phoned::LogEntry& e : m_daemon.Log())
            if (e.message.size() >= 20 && phoned::Word(e.message.data() + 12) == code)
                ++n;
        return n;
    }

    phoned::CDaemonProcess m_daemon;
    CRecordingClient m_client;
    std::unique_ptr<CClientWindow> m_window;
};

// Sends one request after another and checks the whole round trip: request, daemon, posted record,
// window thread, callback. The expected arguments are the daemon's fixed answers in the format of
// the matching override.
TEST_F(TvnClientTest, EveryResultReachesItsCallbackWithItsArguments)
{
    // Captured by reference by the ASendMsg row, so it must be declared before the table and
    // outlive the loop.
    RILMESSAGE message{};
    struct Case
    {
        std::function<int(CRecordingClient&, LPVOID)> request;
        const char* callback;
        const char* args;
        // False for the callbacks without a sequence parameter, whose recorded 0 would never equal
        // the positive number the request returned.
        bool withSequence = true;
    };
    const Case cases[] = {
        {[](auto& c, LPVOID u) { return c.AStartPhoneSession(u); }, "OnStartPhoneSession", "", false},
        {[](auto& c, LPVOID u) { return c.AStopPhoneSession(u); }, "OnEndPhoneSession", "", false},
        {[](auto& c, LPVOID u) { return c.APowerOffRadio(u); }, "OnPowerOffRadio", "", false},
        {[](auto& c, LPVOID u) { return c.ADial(u"10086", 0, 0, u); }, "OnDial", ""},
        {[](auto& c, LPVOID u) { return c.AAnswer(u); }, "OnAnswer", ""},
        {[](auto& c, LPVOID u) { return c.AHangup(u); }, "OnHangup", ""},
        {[](auto& c, LPVOID u) { return c.AManageCalls(1, 2, u); }, "OnManageCalls", ""},
        {[](auto& c, LPVOID u) { return c.AGetCallList(u); }, "OnGetCallList", "1 430"},
        {[](auto& c, LPVOID u) { return c.ASendDTMF(u"12#", 100, u); }, "OnSendDTMF", ""},
        {[](auto& c, LPVOID u) { return c.ASetAudioDevices(1, 2, 3, u); }, "OnSetAudioDevices", ""},
        {[](auto& c, LPVOID u) { return c.ASetAudioGain(1, 2, 3, u); }, "OnSetAudioGain", ""},
        {[](auto& c, LPVOID u) { return c.ASetAudioMuting(TRUE, u); }, "OnSetAudioMuting", ""},
        {[&](auto& c, LPVOID u) { return c.ASendMsg(&message, 0, u); }, "OnSendMsg", "7"},
        {[](auto& c, LPVOID u) { return c.ASendMsgAcknowledgement(TRUE, u); }, "OnSendMsgAck", ""},
        {[](auto& c, LPVOID u) { return c.AGetMsgConfig(u); }, "OnGetMsgConfig", "+8613800100500"},
        {[](auto& c, LPVOID u) { return c.AGetCallForwardingSettings(0, 1, u); }, "OnGetForwardingSettings",
         "1 13900000000 20"},
        {[](auto& c, LPVOID u) { return c.ASetCallForwardingStatus(0, 1, TRUE, u"139", 20, u); },
         "OnSetForwardingStatus", ""},
        {[](auto& c, LPVOID u) { return c.AGetCallWaitingSettings(u); }, "OnGetCallWaitingSettings", "1"},
        {[](auto& c, LPVOID u) { return c.ASetCallWaitingStatus(1, 1, u); }, "OnSetCallWaitingStatus", ""},
        {[](auto& c, LPVOID u) { return c.AGetHideIdSettings(u); }, "OnGetHideIdSettings", "2 0"},
        {[](auto& c, LPVOID u) { return c.ASetHideIdStatus(1, u); }, "OnSetHideIdStatus", ""},
        {[](auto& c, LPVOID u) { return c.AGetCallBarringStatus(1, 1, u"0000", u); },
         "OnGetCallBarringStatus", "1"},
        {[](auto& c, LPVOID u) { return c.ASetCallBarringStatus(1, 1, u"0000", 1, u); },
         "OnSetCallBarringStatus", ""},
        {[](auto& c, LPVOID u) { return c.ASendSupServiceData(u"*100#", u); }, "OnSendSupServiceData",
         "4 4f4b0000"},
        {[](auto& c, LPVOID u) { return c.ACancelSupServiceDataSession(u); }, "OnCancelSupServiceDataSession",
         ""},
        {[](auto& c, LPVOID u) { return c.AGetPhonebookOptions(u); }, "OnGetPhoneBookOptions", "1 250 40"},
        {[](auto& c, LPVOID u) { return c.AReadPhonebookEntries(1, 2, u); }, "OnReadPhonebookEntries",
         "2 13800138000/Home 10086/Service"},
        {[](auto& c, LPVOID u) { return c.AWritePhonebookEntry(3, u"10010", u"Desk", u); },
         "OnWritePhonebookEntry", ""},
        {[](auto& c, LPVOID u) { return c.ADeletePhonebookEntry(3, u); }, "OnDeletePhonebookEntry", ""},
        {[](auto& c, LPVOID u) { return c.AGetMsgServiceOptions(u); }, "OnGetMsgServiceOptions", "3 50"},
        {[](auto& c, LPVOID u) { return c.AReadMsg(2, u); }, "OnReadMsg", "1 msg"},
        {[](auto& c, LPVOID u) { return c.ADeleteMsg(2, u); }, "OnDeleteMsg", ""},
        {[](auto& c, LPVOID u) { return c.AGetVocieMailNumber(u); }, "OnGetVoiceMailNumber", "1 13800138000"},
        {[](auto& c, LPVOID u) { return c.ASetVocieMailNumber(TRUE, u"13800138000", u); },
         "OnSetVoiceMailNumber", ""},
        {[](auto& c, LPVOID u) { return c.ASendRestricSimCmd(3, nullptr, nullptr, 0, u); },
         "OnSendRestricSimCmd", "144 0 621c0000"},
        {[](auto& c, LPVOID u) { return c.AGetPhoneLockedState(u); }, "OnGetPhoneLockedState", "1"},
        {[](auto& c, LPVOID u) { return c.AGetPhoneLockCount(u); }, "OnGetPhoneLockCount", "3 2 3 2"},
        {[](auto& c, LPVOID u) { return c.AUnlockPhone(u"1234", u"4321", u); }, "OnUnlockPhone", ""},
        {[](auto& c, LPVOID u) { return c.AGetLockingStatus(1, u"1234", u); }, "OnGetLockingStatus", "1"},
        {[](auto& c, LPVOID u) { return c.ASetLockingStatus(1, u"1234", 1, u); }, "OnSetLockingStatus", ""},
        {[](auto& c, LPVOID u) { return c.AChangeLockingPassword(1, 0, u"1234", u"4321", u); },
         "OnChangeLockingPassword", ""},
        {[](auto& c, LPVOID u) { return c.ASetEquipmentState(1, u); }, "OnSetEquipmentState", ""},
        {[](auto& c, LPVOID u) { return c.AGetOperatorList(u); }, "OnGetOperatorList", "2 1/46000 2/46001"},
        {[](auto& c, LPVOID u) { return c.ARegisterOnNetwork(0, 0, u); }, "OnRegisterOnNetwork", ""},
        {[](auto& c, LPVOID u) { return c.ASetGPRSAttached(1, u); }, "OnSetGPRSAttached", ""},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        // A different value for each row, 0x100, 0x101 and so on, ties a result to its own
        // request. It only travels through as a pointer and is not dereferenced here.
        LPVOID user = reinterpret_cast<LPVOID>(uintptr_t(0x100 + n));
        int sequence = c.request(m_client, user);
        // A request that was sent returns its positive sequence number. Stopping here avoids
        // waiting a full minute for a callback that cannot come.
        ASSERT_GT(sequence, 0) << c.callback;
        // Raises n and waits for that many records in total. Because the next request goes out
        // only after this, back() below is the record of the present row.
        ASSERT_TRUE(m_client.WaitFor(++n)) << c.callback;
        Call got = m_client.Calls().back();
        EXPECT_EQ(c.callback, got.name);
        EXPECT_EQ(c.args, got.args) << c.callback;
        EXPECT_EQ(user, got.pUser) << c.callback;
        EXPECT_EQ(1, got.nResult) << c.callback;
        if (c.withSequence)
            EXPECT_EQ(DWORD(sequence), got.dwSequence) << c.callback;
        EXPECT_EQ(m_window->ThreadId(), got.dwThread) << c.callback;
    }
}

// Calls ProcTvnPostMessage directly on the test's thread, so the callbacks have run by the time it
// returns and no waiting is needed.
TEST_F(TvnClientTest, ResultsWithoutAnAsynchronousMemberAndFailedDecodings)
{
    CTraces traces;
    // Results that come to the window by other means still reach their callbacks.
    phoned::Bytes subscriber(1064, 0);
    // A body of 1064 zero bytes is expected to arrive as the text "0", not as an empty string.
    m_client.ProcTvnPostMessage(ResultLength(subscriber.size()), ResultRecord(0x1000009, 1, subscriber));
    m_client.ProcTvnPostMessage(ResultLength(0), ResultRecord(0x40000B, 1, {}));
    m_client.ProcTvnPostMessage(ResultLength(4), ResultRecord(0x40000A, 1, Words({5})));
    // A decoder's error reaches the callback with zero arguments; another result code passes.
    m_client.ProcTvnPostMessage(ResultLength(15), ResultRecord(0x80007, 1, phoned::Bytes(15, 9)));
    // An unsuccessful result with no body: its code 3 must arrive unchanged, with zeros for the
    // arguments.
    m_client.ProcTvnPostMessage(ResultLength(0), ResultRecord(0x1000005, 3, {}));
    std::vector<Call> calls = m_client.Calls();
    // Fatal on purpose, since the checks below index up to calls[4].
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ("OnGetSubscriberNumbers", calls[0].name);
    EXPECT_EQ("0", calls[0].args);
    EXPECT_EQ("OnUnRegisterFromNetwork", calls[1].name);
    EXPECT_EQ("OnGetRegisterationStatus", calls[2].name);
    EXPECT_EQ("5", calls[2].args);
    // The record itself said 1, but its 15-byte body could not be decoded, so the callback gets -1
    // in place of that result.
    EXPECT_EQ(-1, calls[3].nResult);
    EXPECT_EQ("0 0", calls[3].args);
    EXPECT_EQ(3, calls[4].nResult);
    EXPECT_EQ("0 0", calls[4].args);

    // Requests without a callback, unknown types and a wrong length: traced, nothing called.
    m_client.ProcTvnPostMessage(ResultLength(20), ResultRecord(0x400004, 1, phoned::Bytes(20)));
    m_client.ProcTvnPostMessage(ResultLength(0), ResultRecord(0x2000009, 1, {}));
    m_client.ProcTvnPostMessage(ResultLength(0), ResultRecord(0x1000077, 1, {}));
    // The body is a proper 4 bytes, but the length passed is one more than the record accounts
    // for, so the record is refused before its type matters.
    m_client.ProcTvnPostMessage(ResultLength(4) + 1, ResultRecord(0x10001, 1, Words({1})));
    EXPECT_EQ(5u, m_client.Calls().size());
    // Traces are matched letter for letter, "ingored" included, so a change of wording in the
    // client has to be made here too.
    EXPECT_TRUE(traces.Contains("CTvnClient::ProcMiscResult: ingored dwFuncType = 0x00400004"));
    EXPECT_TRUE(
        traces.Contains("CTvnClient::ProcTvnOamPostMessage: message dwFuncType = 0x02000009 is skipped"));
    EXPECT_TRUE(traces.Contains("CTvnClient::ProcSimCardResult: ingored dwFuncType = 0x01000077"));
    EXPECT_TRUE(traces.Contains("CTvnClient::ProcTvnResultPostMessage: message length not right"));
}

// Has the daemon send each notification at the length the client accepts and checks that exactly
// the right words reach the callback.
TEST_F(TvnClientTest, NotificationsOfTheirLengthReachTheirCallbacks)
{
    // The value expected in word i of the body the daemon sends: the code plus 4 * i. For 0x20007,
    // words 2 and 3 are 2000f and 20013, so the text shows from which offset the client read each
    // argument.
    auto w = [](uint32_t code, int i) { return Format("%x", unsigned(code + 4 * i)); };
    struct Case
    {
        uint32_t code;
        // A std::string because the arguments in the next field are put together at run time with
        // w, so literals alone would not do.
        std::string callback;
        std::string args;
    };
    // Rows with literal arguments do not follow the pattern of w, such as the signal quality's
    // "-75 2" or the ffffffff in the middle of the location. Code 0x408001 is left to a test of
    // its own because it brings a second callback.
    const Case cases[] = {
        {0x10001, "OnNotifyRing", ""},
        {0x1000A, "OnNotifyDialing", w(0x1000A, 0)},
        {0x10002, "OnNotifyConnect", ""},
        {0x10003, "OnNotifyDisconnect", ""},
        {0x1000B, "OnNotifyCallProgressInfo", w(0x1000B, 0)},
        {0x20001, "OnNotifyDeliverMessage", w(0x20001, 0)},
        {0x20003, "OnNotifyStatusMessage", w(0x20003, 0)},
        {0x20007, "OnNotifySimMessage", w(0x20007, 2) + " " + w(0x20007, 3)},
        {0x80001, "OnNotifyCallerId", w(0x80001, 0)},
        {0x80003, "OnNotifyCallWaiting", w(0x80003, 0)},
        {0x80005, "OnNotifyIntermediatSS", w(0x80005, 0)},
        {0x80006, "OnNotifyUnsolicitedSS", w(0x80006, 0)},
        {0x80004, "OnNotifySupServiceData", w(0x80004, 2) + " 8 " + w(0x80004, 3)},
        {0x400005, "OnNotifySignalQuality", "-75 2"},
        {0x40000A, "OnNotifySimStatusChanged", w(0x40000A, 0)},
        {0x400001, "OnNotifySimAccessible", "0"},
        {0x40001, "OnNotifyRegisterStatus", w(0x40001, 0)},
        {0x40004, "OnNotifyGprsRegisterStatus", w(0x40004, 0)},
        {0x40006, "OnNotifyGprsConnectionStatus", w(0x40006, 2) + " " + w(0x40006, 3)},
        {0x40005, "OnNotifySystemTypeChanged", w(0x40005, 0)},
        {0x40F08, "OnNotifyCurOperatorChanged", w(0x40F08, 0)},
        {0x40008, "OnNotifyLocationUpdated", w(0x40008, 1) + " ffffffff " + w(0x40008, 2)},
        {0x800001, "OnNotifyEquipmentStateChanged", w(0x800001, 3) + " " + w(0x800001, 4)},
        {0x800002, "OnNotifyRadioPresenceChanged", w(0x800002, 0)},
        {0x800003, "OnNotifyRadioReset", ""},
        {0x808001, "OnNotifyRadioFrameError", ""},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        // Stops the test when the daemon does not accept the command, since the wait below would
        // otherwise run for its full minute.
        ASSERT_EQ(std::vector<std::string>{"ok"},
                  m_daemon.Command(Format("notify all 0x%x", unsigned(c.code))));
        ASSERT_TRUE(m_client.WaitFor(++n)) << c.callback;
        Call got = m_client.Calls().back();
        EXPECT_EQ(c.callback, got.name);
        EXPECT_EQ(c.args, got.args) << c.callback;
        EXPECT_EQ(m_window->ThreadId(), got.dwThread);
    }
}

// Feeds notifications with unfit bodies or unknown codes straight to the client and expects a
// trace for each but one, and no callback at all.
TEST_F(TvnClientTest, MalformedNotificationsAreTracedAndDropped)
{
    CTraces traces;
    struct Case
    {
        uint32_t code;
        // The body's length in bytes. Zero is expected to be traced as a null data pointer, other
        // unfit lengths as a wrong length.
        size_t length;
        // Null where no trace is looked for. Such a row still counts in the check below that no
        // callback was made.
        const char* trace;
    };
    // The traces give the length in hexadecimal, so 31 bytes read 0x0000001f and 2755 read
    // 0x00000ac3. Rows ending in 0077 and 0x3000001 test codes that nothing handles, at each level
    // of dispatch.
    const Case cases[] = {
        {0x10001, 31, "CTvnClient::ProcNotifyRing:W: wrong data length = 0x0000001f"},
        {0x10001, 0, "CTvnClient::ProcNotifyRing:W: null data pointer!"},
        {0x1000A, 15, "CTvnClient::ProcNotifyDialing:W: wrong data length = 0x0000000f"},
        {0x20007, 0, "CTvnClient::ProcNotifyInSIMMessage:W: null data pointer!"},
        {0x20001, 2755, "CTvnClient::ProcNotifyDeliverMessage:W: wrong data length = 0x00000ac3"},
        {0x400005, 31, "CTvnClient::ProcNotifySignalQuality:W: wrong data length = 0x0000001f"},
        {0x40000A, 8, "CTvnClient::ProcNotifySimStatusChanged:W: wrong data length = 0x00000008"},
        {0x40005, 0, "CTvnClient::ProcNotifySystemChanged:W: null data pointer!"},
        {0x40F08, 5, "CTvnClient::ProcNotifyCurrOperator:W: wrong data length = 0x00000005"},
        {0x40008, 0, "CTvnClient::ProcNotifyLocationUpdated:W: null data pointer!"},
        {0x800001, 19, "CTvnClient::ProcNotifyEquipmentState:W: wrong data length = 0x00000013"},
        {0x80004, 11, "CTvnClient::ProcNotifySupServiceData:W: wrong data length = 0x0000000b"},
        {0x408001, 0, "CTvnClient::ProcNotifySignalLevel:W: null data pointer!"},
        {0x408001, 8, "CTvnClient::ProcNotifySignalLevel:W: wrong data length = 0x00000008"},
        {0x10077, 4, "CTvnClient::ProcCallCtrlNotify: ingored dwCode = 0x00010077"},
        {0x40077, 4, "CTvnClient::ProcNetworkNotify: ingored dwCode = 0x00040077"},
        {0x400077, 4, "CTvnClient::DispatchMiscNotify: ingored dwCode = 0x00400077"},
        {0x3000001, 4, "CTvnClient::ProcTvnNotifyPostMessage: message dwCode = 0x03000001 is skipped"},
        {0x800002, 3, nullptr},
    };
    for (const Case& c : cases) {
        // The length passed agrees with the record, so the general length check is satisfied and
        // the notification's own check is the one that gets tested.
        m_client.ProcTvnPostMessage(NotifyLength(c.length),
                                    NotifyRecord(c.code, phoned::Bytes(c.length, 0x11)));
        if (c.trace)
            EXPECT_TRUE(traces.Contains(c.trace)) << c.trace;
    }
    // The reverse case: a body of the right 32 bytes, but a length one short of the record, so the
    // general check has to refuse it.
    m_client.ProcTvnPostMessage(NotifyLength(32) - 1, NotifyRecord(0x10001, phoned::Bytes(32)));
    EXPECT_TRUE(traces.Contains("CTvnClient::ProcTvnNotifyPostMessage: message length not right"));
    // One check for all rows above. Since the calls ran on this thread, nothing can still be on
    // its way.
    EXPECT_TRUE(m_client.Calls().empty());
    EXPECT_EQ(0u, DaemonSaw(0x400011)); // the refused signal levels asked for nothing
}

// The second word of these records marks which fields count: 0x1 goes with the strength in the
// third word and 0x8 with the value in the sixth. The six words are padded to the 32 bytes the
// client demands.
TEST_F(TvnClientTest, SignalQualityNeedsAStrength)
{
    CTraces traces;
    // Both marks are set, but the strength is -1, which is refused as no strength.
    m_client.ProcTvnPostMessage(NotifyLength(32),
                                NotifyRecord(0x400005, Words({0, 0x9, uint32_t(-1), 0, 0, 4}, 32)));
    // A usable strength of -70 without its mark 0x1 must be refused as well.
    m_client.ProcTvnPostMessage(NotifyLength(32),
                                NotifyRecord(0x400005, Words({0, 0x8, uint32_t(-70), 0, 0, 4}, 32)));
    EXPECT_TRUE(traces.Contains("CTvnClient::ProcNotifySignalQuality:W: no signal strength report"));
    EXPECT_TRUE(m_client.Calls().empty());
    m_client.ProcTvnPostMessage(NotifyLength(32),
                                NotifyRecord(0x400005, Words({0, 0x1, uint32_t(-70), 0, 0, 4}, 32)));
    ASSERT_EQ(1u, m_client.Calls().size());
    // The sixth word held 4, but without the mark 0x8 it is not used, and the callback gets all
    // ones.
    EXPECT_EQ("-70 ffffffff", m_client.Calls()[0].args);
}

// A signal level makes the client ask the daemon for the quality by itself, so one notification
// leads to two callbacks.
TEST_F(TvnClientTest, SignalLevelAsksForTheQualityOnce)
{
    ASSERT_EQ(std::vector<std::string>{"ok"}, m_daemon.Command("notify all 0x408001"));
    // Waits for both callbacks, the level's and that of the answer to the request it caused.
    ASSERT_TRUE(m_client.WaitFor(2));
    std::vector<Call> calls = m_client.Calls();
    EXPECT_EQ("OnNotifySignalLevel", calls[0].name);
    // Words 1 and 2 of the body, 0x408001 + 4 and 0x408001 + 8.
    EXPECT_EQ(Format("%x %x", 0x408005u, 0x408009u), calls[0].args);
    // The quality's result, through the default of OnGetSignalQuality.
    EXPECT_EQ("OnNotifySignalQuality", calls[1].name);
    // These numbers come from the daemon's answer to the request. A notified quality would read
    // "-75 2", so the two sources cannot be confused.
    EXPECT_EQ("-80 3", calls[1].args);
    EXPECT_EQ(1u, DaemonSaw(0x400011));
}

// The client looks at the registry value when the request is made: with 3 it sends nothing and
// returns 0, with 0 it sends the request.
TEST_F(TvnClientTest, BacklightOffMakesNoSignalRequest)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Power\\State", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    DWORD d3 = 3, d0 = 0;
    RegSetValueExW(key, u"BKL1:", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d3), 4);
    EXPECT_EQ(0, m_client.AGetDetailSignalQualityInfo());
    // Writing 0 allows requests again, both for the call below and for whatever reads the value
    // after this test.
    RegSetValueExW(key, u"BKL1:", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d0), 4);
    RegCloseKey(key);
    EXPECT_GT(m_client.AGetDetailSignalQualityInfo(), 0);
    ASSERT_TRUE(m_client.WaitFor(1));
    EXPECT_EQ("OnNotifySignalQuality", m_client.Calls()[0].name);
    // Two calls were made but only one request arrived, so the first call stopped inside the
    // client and its 0 was not merely a return value.
    EXPECT_EQ(1u, DaemonSaw(0x400011));
}

// Covers a client's end: a second Initialize is refused without disturbing the first, and after
// Deinitialize requests fail while late records are still accepted and dropped.
TEST_F(TvnClientTest, DeinitializeEndsTheClientOnceAndLaterNotificationsAreDropped)
{
    EXPECT_EQ(
        -1, m_client.Initialize(0, m_window->Handle(), kClientMessage, nullptr, nullptr)); // one client only
    EXPECT_EQ(1, m_client.SetPriority(THREAD_PRIORITY_ABOVE_NORMAL));
    DWORD status = 0;
    // The blocking form returns its answer through the pointer and makes no callback, as the empty
    // list at the end confirms. The 2 equals the first value that the asynchronous form delivers.
    EXPECT_EQ(1, m_client.SGetHideIdSettings(&status, 5000));
    EXPECT_EQ(2u, status);
    EXPECT_EQ(1, m_client.Deinitialize());
    // A repeated call must succeed too, since TearDown makes another one after this test.
    EXPECT_EQ(1, m_client.Deinitialize());
    // Once the client has ended, a request gives -1, while SetPriority gives 0.
    EXPECT_EQ(-1, m_client.AAnswer(nullptr));
    EXPECT_EQ(0, m_client.SetPriority(THREAD_PRIORITY_NORMAL));
    // Stands for a record still in the window's queue when the client ended. The client must take
    // it without making a callback.
    m_client.ProcTvnPostMessage(NotifyLength(32), NotifyRecord(0x10001, phoned::Bytes(32)));
    EXPECT_TRUE(m_client.Calls().empty());
}

} // namespace
