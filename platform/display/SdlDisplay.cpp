/*
 * Shows the process's screen in a desktop window and turns that window's mouse, key and text
 * events into program input. The first Start, which ScreenDamaged also calls, launches a detached
 * presenter thread that opens the window and then loops over events and frames. Other threads
 * reach it through locked fields and two SDL event types, one asking for a frame and one running
 * queued tasks. Damage gathers in CScreen until Present copies it out, adds the overlay and shows
 * it. If the window does not open in time, the state stays headless for good.
 */
#include "SdlDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Screen.h"
#include "SdlInput.h"
#include "jxplat/overlay.h"
#include "jxplat/thread.h"
#include "winuser.h"

namespace jxplat {

namespace {

// The shortest time between two frames, about 60 a second; damage that arrives faster is merged
// into the next one.
constexpr Uint64 kFrameIntervalMs = 16;
constexpr int kIdleWaitMs = 250;
// SDL and the X server open the window in well under a second; one that takes this long is stuck, and
// the program runs on without it rather than with its window thread held. JXKIVO_DISPLAY_OPEN_MS sets
// another bound (the test of a server that never answers).
constexpr DWORD kOpenPatienceMs = 30000;

// Input from the window goes where real input goes: the window under the finger, the focus.
class CInjectingSink : public CDisplayInputSink
{
public:
    void OnPointer(PointerAction action, int x, int y) override { InjectPointer(action, x, y); }
    void OnKey(UINT virtualKey, bool down) override { InjectKey(virtualKey, down); }
    void OnChar(WCHAR ch) override { InjectChar(ch); }
    void OnImeText(const std::u16string& text, bool bResult) override
    {
        // An empty composition means the user gave it up, so it cancels; an empty result still
        // goes through as a result.
        if (!bResult && text.empty())
            InjectImeCancel();
        else
            InjectImeComposition(text.c_str(), bResult);
    }
};

bool EnvSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool OnRealDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// Accepts 1 to 300000 ms. "250" gives 250, while "0", "10s" and "400000" fall back to 30000.
DWORD OpenPatienceMs()
{
    const char* value = std::getenv("JXKIVO_DISPLAY_OPEN_MS");
    if (value == nullptr || value[0] == '\0')
        return kOpenPatienceMs;
    char* end = nullptr;
    unsigned long ms = std::strtoul(value, &end, 10);
    return *end == '\0' && ms > 0 && ms <= kOpenPatienceMs * 10 ? static_cast<DWORD>(ms) : kOpenPatienceMs;
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

CSdlDisplay& CSdlDisplay::Get()
{
    // Never deleted, so the detached presenter thread can still use it while the process shuts
    // down.
    static CSdlDisplay* s_pDisplay = new CSdlDisplay;
    return *s_pDisplay;
}

bool CSdlDisplay::DisplayPresent()
{
    // Any value other than "0" turns the display off, even an empty one, unlike the variables read
    // through EnvSet.
    const char* headless = std::getenv("JXKIVO_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "0") != 0)
        return false;
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

// Returns true once the window is open. The first caller decides between headless and opening;
// callers that come during the opening wait as well, each with its own full time limit.
bool CSdlDisplay::Start()
{
    State state = m_state.load();
    if (state == State::Open || state == State::Headless)
        return state == State::Open;
    std::unique_lock<std::mutex> lock(m_startLock);
    if (m_state.load() == State::Undecided) {
        // Close posts WM_QUIT to this thread when no close handler is set, so the thread that
        // calls Start first matters.
        m_dwStartThread = CurrentThreadId();
        if (!DisplayPresent()) {
            m_state = State::Headless;
            return false;
        }
        m_state = State::Opening;
        std::thread([this] { RunWindow(); }).detach();
    }
    DWORD dwPatienceMs = OpenPatienceMs();
    // The wait releases m_startLock, which RunWindow needs to report its result. If the state is
    // already decided, the wait returns at once.
    if (!m_opened.wait_for(lock, std::chrono::milliseconds(dwPatienceMs),
                           [this] { return m_state.load() != State::Opening; })) {
        // Leaving Opening tells RunWindow, should it still finish, that nobody expects the window
        // any more.
        m_state = State::Headless;
        std::fprintf(stderr,
                     "jxplat: the display's window did not open within %u ms (SDL or the X server does not "
                     "answer); the program goes on without it\n",
                     static_cast<unsigned>(dwPatienceMs));
    }
    return IsOpen();
}

// Presenter thread, for the process's life once the window is open.
void CSdlDisplay::RunWindow()
{
    bool bOpened = OpenWindow();
    bool bLate = false;
    {
        std::lock_guard<std::mutex> guard(m_startLock);
        // Decided under the same lock as the timeout in Start, so exactly one side wins. A window
        // that opens after the timeout is closed again on this thread and the state remains
        // Headless.
        if (m_state.load() == State::Opening)
            m_state = bOpened ? State::Open : State::Headless;
        else
            bLate = bOpened;
    }
    m_opened.notify_all();
    if (bLate)
        CloseWindow();
    else if (bOpened)
        RunPresenter();
}

// Presenter thread: the window, its renderer and all SDL video calls live on it.
bool CSdlDisplay::OpenWindow()
{
    // Otherwise SDL would catch SIGINT and SIGTERM itself and turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The screen is small; the software renderer is exact and needs no GPU (an environment
    // variable SDL_RENDER_DRIVER still chooses another).
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    // Only a real display counts: SDL would otherwise fall back to its invisible drivers.
    if (!EnvSet("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, EnvSet("DISPLAY") ? "x11,wayland" : "wayland,x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    // A driver chosen through SDL_VIDEODRIVER is accepted as it is, even an invisible one; without
    // that choice, only x11 and wayland pass.
    if (!EnvSet("SDL_VIDEODRIVER") && !OnRealDisplay()) {
        SDL_Quit();
        return false;
    }
    // Sound plays only when the audio device opens; a failure leaves the display working.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    const ScreenSurface& surface = CScreen::Get().Surface();
    m_pWindow = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, surface.width, surface.height, SDL_WINDOW_SHOWN);
    if (m_pWindow != nullptr)
        m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
    if (m_pRenderer != nullptr)
        m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                       surface.width, surface.height);
    // Reserves two event numbers in a row: m_nWakeEvent asks for a frame and m_nWakeEvent + 1 runs
    // the queued tasks.
    m_nWakeEvent = SDL_RegisterEvents(2);
    // Each creation above depends on the one before, so a missing texture also reveals a missing
    // window or renderer. CloseWindow copes with whichever of them exist.
    if (m_pTexture == nullptr || m_nWakeEvent == static_cast<Uint32>(-1)) {
        CloseWindow();
        return false;
    }
    SDL_StartTextInput();
    return true;
}

// Presenter thread: a window that failed, or opened after Start gave up on it.
void CSdlDisplay::CloseWindow()
{
    // Destroyed in the reverse order of creation, since the texture belongs to the renderer and
    // the renderer to the window.
    if (m_pTexture != nullptr)
        SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer != nullptr)
        SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow != nullptr)
        SDL_DestroyWindow(m_pWindow);
    m_pTexture = nullptr;
    m_pRenderer = nullptr;
    m_pWindow = nullptr;
    SDL_Quit();
}

// Presenter thread: runs until the process ends.
void CSdlDisplay::RunPresenter()
{
    const ScreenSurface& surface = CScreen::Get().Surface();
    // The new texture has no content yet, so the first frame must carry the whole screen, whatever
    // was painted before the window opened.
    CScreen::Get().AddDamage(RECT{0, 0, surface.width, surface.height});
    m_bWakePending = true;
    for (;;) {
        int waitMs = kIdleWaitMs;
        // With a frame due, the loop sleeps only for the rest of the interval: 10 ms after the
        // last frame it waits 6 ms, and after 16 ms or more it just polls. With none due, it
        // sleeps until an event comes or the idle wait ends.
        if (m_bWakePending.load()) {
            Uint64 since = SDL_GetTicks64() - m_nLastPresentMs;
            waitMs = since >= kFrameIntervalMs ? 0 : static_cast<int>(kFrameIntervalMs - since);
        }
        SDL_Event ev;
        if (waitMs == 0 ? SDL_PollEvent(&ev) : SDL_WaitEventTimeout(&ev, waitMs)) {
            HandleEvent(ev);
            // Empties the queue before presenting, so a burst of input does not wait one frame per
            // event.
            while (SDL_PollEvent(&ev))
                HandleEvent(ev);
        }
        if (m_bWakePending.load() && SDL_GetTicks64() - m_nLastPresentMs >= kFrameIntervalMs)
            Present();
    }
}

void CSdlDisplay::Present()
{
    // Cleared before the damage is taken. Damage that arrives from here on sets it again and gets
    // another frame; clearing it later could lose that request.
    m_bWakePending = false;
    uint64_t nAsked = 0;
    {
        std::lock_guard<std::mutex> guard(m_readLock);
        // Noted before the damage is taken, so a pixel request is answered only by a frame that
        // includes everything painted before it was made. A later request waits for the next
        // frame.
        nAsked = m_nReadAsked;
    }
    RECT rc;
    if (CScreen::Get().TakeDamage(&rc)) {
        int w = rc.right - rc.left;
        int h = rc.bottom - rc.top;
        // The overlay is composed over a copy: the screen itself never holds it.
        m_composed.resize(static_cast<size_t>(w) * h);
        {
            // Held only for the copy, so painters are not kept waiting by the overlay, the texture
            // upload or the presentation.
            std::lock_guard<std::mutex> guard(CScreen::Get().Lock());
            const ScreenSurface& surface = CScreen::Get().Surface();
            // Copied row by row because a screen row is stride pixels apart, while the copy is
            // packed to the width of the damage.
            for (int y = 0; y < h; ++y)
                std::memcpy(m_composed.data() + static_cast<size_t>(y) * w,
                            surface.pixels + static_cast<size_t>(rc.top + y) * surface.stride + rc.left,
                            static_cast<size_t>(w) * sizeof(uint32_t));
        }
        ComposeOverlay(m_composed.data(), w, rc);
        SDL_Rect area = {rc.left, rc.top, w, h};
        SDL_UpdateTexture(m_pTexture, &area, m_composed.data(), w * static_cast<int>(sizeof(uint32_t)));
    }
    // The whole texture is drawn each time, even without new damage, because SDL does not keep the
    // back buffer's content after a present. This also repaints a window that was uncovered.
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
    std::unique_lock<std::mutex> read(m_readLock);
    if (nAsked != m_nReadServed) {
        SDL_Rect one = {m_nReadX, m_nReadY, 1, 1};
        uint32_t pixel = 0;
        // Must come before SDL_RenderPresent, after which the back buffer can no longer be relied
        // on. The mask below drops the unused top byte.
        SDL_RenderReadPixels(m_pRenderer, &one, SDL_PIXELFORMAT_RGB888, &pixel, sizeof(pixel));
        m_nReadPixel = pixel & 0x00FFFFFFu;
        m_nReadServed = nAsked;
        m_readDone.notify_all();
    }
    read.unlock();
    SDL_RenderPresent(m_pRenderer);
    m_nLastPresentMs = SDL_GetTicks64();
}

void CSdlDisplay::HandleEvent(const SDL_Event& ev)
{
    // Tested outside the switch because the number is only known at run time. The plain wake event
    // falls to the default case: its work is done by ending the wait.
    if (ev.type == m_nWakeEvent + 1) {
        RunTasks();
        return;
    }
    switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButton(ev.button, ev.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        // A finger has no hover, so moves count only while the button is down. Positions are held
        // inside the screen: on a 480-pixel width, 500 becomes 479, and moves that end on the same
        // pixel are dropped.
        if (m_bPointerDown && (ev.motion.state & SDL_BUTTON_LMASK) != 0) {
            const ScreenSurface& surface = CScreen::Get().Surface();
            int x = Clamp(ev.motion.x, 0, surface.width - 1);
            int y = Clamp(ev.motion.y, 0, surface.height - 1);
            if (x != m_nPointerX || y != m_nPointerY) {
                m_nPointerX = x;
                m_nPointerY = y;
                Deliver([&](CDisplayInputSink& sink) { sink.OnPointer(PointerAction::Move, x, y); });
            }
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(ev.key, ev.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTEDITING: {
        std::u16string text = Utf8ToUtf16(ev.edit.text, strnlen(ev.edit.text, sizeof(ev.edit.text)));
        // Empty text matters only when it ends a running composition; the sink then receives it as
        // a cancel.
        if (text.empty() && !m_bComposing)
            break;
        m_bComposing = !text.empty();
        Deliver([&](CDisplayInputSink& sink) { sink.OnImeText(text, false); });
        break;
    }
    case SDL_TEXTINPUT:
        HandleTextInput(Utf8ToUtf16(ev.text.text, strnlen(ev.text.text, sizeof(ev.text.text))));
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE)
            Close();
        else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            ReleasePointer();
        else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED)
            Wake();
        break;
    case SDL_QUIT:
        Close();
        break;
    default:
        break;
    }
}

void CSdlDisplay::HandleMouseButton(const SDL_MouseButtonEvent& ev, bool down)
{
    // The second test drops a repeated press, and also the real release that follows after
    // ReleasePointer has already ended the gesture.
    if (ev.button != SDL_BUTTON_LEFT || down == m_bPointerDown)
        return;
    const ScreenSurface& surface = CScreen::Get().Surface();
    m_nPointerX = Clamp(ev.x, 0, surface.width - 1);
    m_nPointerY = Clamp(ev.y, 0, surface.height - 1);
    m_bPointerDown = down;
    // A finger that leaves the window while pressed still ends its gesture here.
    SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
    Deliver([&](CDisplayInputSink& sink) {
        sink.OnPointer(down ? PointerAction::Down : PointerAction::Up, m_nPointerX, m_nPointerY);
    });
}

// The window lost the focus with the button held: the gesture ends where the finger was.
void CSdlDisplay::ReleasePointer()
{
    if (!m_bPointerDown)
        return;
    // Cleared before the release is delivered, so later motion or a late button release is ignored
    // until the next press.
    m_bPointerDown = false;
    SDL_CaptureMouse(SDL_FALSE);
    Deliver([&](CDisplayInputSink& sink) { sink.OnPointer(PointerAction::Up, m_nPointerX, m_nPointerY); });
}

// Keys without a virtual key are dropped. Key-down repeats from a held key are passed on as
// further presses, and the key message goes out before its character.
void CSdlDisplay::HandleKey(const SDL_KeyboardEvent& ev, bool down)
{
    UINT virtualKey = SdlKeyToVirtualKey(ev.keysym.sym);
    if (virtualKey == 0)
        return;
    Deliver([&](CDisplayInputSink& sink) { sink.OnKey(virtualKey, down); });
    // Text input carries printable characters; the keys that type control characters do it here.
    WCHAR ch = ControlCharForVirtualKey(virtualKey);
    if (down && ch != 0)
        Deliver([&](CDisplayInputSink& sink) { sink.OnChar(ch); });
}

// What the desktop's input method composed arrives as the result string, as on the handset; plain
// typing stays characters, so controls that only read WM_CHAR still get them.
void CSdlDisplay::HandleTextInput(const std::u16string& text)
{
    // "a" outside a composition is sent as a character, while "é" (0xE9) is sent as a result
    // string even if no composition was seen.
    bool bComposed =
        m_bComposing || std::any_of(text.begin(), text.end(), [](char16_t ch) { return ch >= 0x80; });
    m_bComposing = false;
    if (bComposed) {
        Deliver([&](CDisplayInputSink& sink) { sink.OnImeText(text, true); });
        return;
    }
    for (char16_t ch : text)
        Deliver([&](CDisplayInputSink& sink) { sink.OnChar(ch); });
}

void CSdlDisplay::Close()
{
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(m_hookLock);
        // Copied so that it runs without the lock; a handler may then call SetCloseHandler itself
        // without blocking.
        handler = m_closeHandler;
    }
    if (handler) {
        handler();
        return;
    }
    PostThreadMessageW(m_dwStartThread, WM_QUIT, 0, 0);
}

// Holds the sink's lock through the call, so a sink that is being replaced is never called afterwards.
void CSdlDisplay::Deliver(const std::function<void(CDisplayInputSink&)>& call)
{
    static CInjectingSink s_injecting;
    std::lock_guard<std::mutex> guard(m_sinkLock);
    // A sink must not call SetInputSink from inside this call, because the lock is not recursive.
    call(m_pSink != nullptr ? *m_pSink : s_injecting);
}

// Only the call that turns the flag on pushes an event, so many requests before one frame cost a
// single queue entry. Present clears the flag.
void CSdlDisplay::Wake()
{
    if (!m_bWakePending.exchange(true)) {
        SDL_Event ev = {};
        ev.type = m_nWakeEvent;
        SDL_PushEvent(&ev);
    }
}

// Runs the task on the presenter thread and waits for it. Do not call it from that thread, which
// would wait for itself until the timeout. False does not mean the task will not run: after a
// timeout it may still do so, so it must own whatever it uses.
bool CSdlDisplay::RunOnPresenter(std::function<void()> task, DWORD timeoutMs)
{
    if (!IsOpen())
        return false;
    struct CDone
    {
        std::mutex lock;
        std::condition_variable cv;
        bool bDone = false;
    };
    // Shared with the queued task, because the task may finish after this function has timed out
    // and returned.
    auto done = std::make_shared<CDone>();
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        m_vecTasks.push_back([task = std::move(task), done] {
            task();
            std::lock_guard<std::mutex> doneGuard(done->lock);
            done->bDone = true;
            done->cv.notify_all();
        });
    }
    SDL_Event ev = {};
    ev.type = m_nWakeEvent + 1;
    if (SDL_PushEvent(&ev) < 0)
        return false;
    std::unique_lock<std::mutex> lock(done->lock);
    return done->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done->bDone; });
}

// Presenter thread.
void CSdlDisplay::RunTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        // Taken out in one go and run without the lock, so a task may queue another. An event that
        // then finds the list empty does nothing.
        tasks.swap(m_vecTasks);
    }
    for (auto& task : tasks)
        task();
}

void CSdlDisplay::OnFirstDamage()
{
    if (IsOpen())
        Wake();
}

void CSdlDisplay::SetCloseHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(m_hookLock);
    m_closeHandler = std::move(handler);
}

void CSdlDisplay::SetInputSink(CDisplayInputSink* sink)
{
    std::lock_guard<std::mutex> guard(m_sinkLock);
    // Not owned: the sink must live until it is replaced. Null brings back the injecting sink.
    // Once this returns, the old sink is no longer in use, as Deliver holds the same lock during a
    // call.
    m_pSink = sink;
}

// Asks for a frame and waits until its colour at x, y has been read back, as 0xRRGGBB with the
// overlay included. On false the output is left unchanged.
bool CSdlDisplay::ReadPresentedPixel(int x, int y, uint32_t* pixel, DWORD timeoutMs)
{
    const ScreenSurface& surface = CScreen::Get().Surface();
    if (!IsOpen() || x < 0 || y < 0 || x >= surface.width || y >= surface.height)
        return false;
    std::unique_lock<std::mutex> lock(m_readLock);
    // Requests are numbered, so the wait below cannot be satisfied by a frame that answered an
    // earlier one.
    uint64_t nAsked = ++m_nReadAsked;
    m_nReadX = x;
    m_nReadY = y;
    lock.unlock();
    Wake();
    lock.lock();
    bool served = m_readDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return m_nReadServed >= nAsked; });
    if (served)
        *pixel = m_nReadPixel;
    return served;
}

bool DisplayStart()
{
    return CSdlDisplay::Get().Start();
}

bool DisplayIsInteractive()
{
    return CSdlDisplay::Get().IsOpen();
}

void SetDisplayCloseHandler(std::function<void()> handler)
{
    CSdlDisplay::Get().SetCloseHandler(std::move(handler));
}

void SetDisplayInputSink(CDisplayInputSink* sink)
{
    CSdlDisplay::Get().SetInputSink(sink);
}

bool DisplayReadPresentedPixel(int x, int y, uint32_t* pixel, DWORD timeoutMs)
{
    return CSdlDisplay::Get().ReadPresentedPixel(x, y, pixel, timeoutMs);
}

namespace {

struct CDamageObserver
{
    std::mutex lock;
    std::function<void(const RECT&)> observer;
};

CDamageObserver& DamageObserver()
{
    static CDamageObserver* s_pObserver = new CDamageObserver;
    return *s_pObserver;
}

} // namespace

void SetScreenDamageObserver(std::function<void(const RECT&)> observer)
{
    std::lock_guard<std::mutex> guard(DamageObserver().lock);
    DamageObserver().observer = std::move(observer);
}

void ScreenDamaged(const RECT& rc)
{
    // Added before Start, so the first painting also opens the window, and the damage is already
    // waiting when the presenter begins.
    bool first = CScreen::Get().AddDamage(rc);
    CSdlDisplay& display = CSdlDisplay::Get();
    if (display.Start() && first)
        display.OnFirstDamage();
    CDamageObserver& observer = DamageObserver();
    std::lock_guard<std::mutex> guard(observer.lock);
    // Called on the painting thread even when headless, with the rectangle as given, not clipped.
    // The lock is held, so the observer must not replace itself or report damage from inside the
    // call.
    if (observer.observer)
        observer.observer(rc);
}

} // namespace jxplat
