// The screen shown in an SDL2 window: a presenter thread owns the window, shows the damage at most
// about 60 times a second and turns the window's mouse and keyboard into the handset's input.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <mutex>
#include <vector>

#include "jxplat/display.h"

namespace jxplat {

class CSdlDisplay
{
public:
    static CSdlDisplay& Get();

    bool Start();
    bool IsOpen() const { return m_state.load() == State::Open; }
    // The screen gathered new damage after being clean: wake the presenter.
    void OnFirstDamage();

    void SetCloseHandler(std::function<void()> handler);
    void SetInputSink(CDisplayInputSink* sink);
    bool ReadPresentedPixel(int x, int y, uint32_t* pixel, DWORD timeoutMs);
    // Runs task on the presenter thread (SDL wants its clipboard there) and waits for it at most
    // timeoutMs of real time. False when the window is not open or the task did not run in time; a
    // late task still runs, so it must own what it touches.
    bool RunOnPresenter(std::function<void()> task, DWORD timeoutMs);

private:
    enum class State
    {
        Undecided,
        Opening, // the presenter thread opens the window; Start waits for it, within a bound
        Headless,
        Open
    };

    CSdlDisplay() = default;

    static bool DisplayPresent();
    void RunWindow();
    bool OpenWindow();
    void CloseWindow();
    void RunPresenter();
    void HandleEvent(const SDL_Event& ev);
    void HandleMouseButton(const SDL_MouseButtonEvent& ev, bool down);
    void ReleasePointer();
    void HandleKey(const SDL_KeyboardEvent& ev, bool down);
    void HandleTextInput(const std::u16string& text);
    void Present();
    void Close();
    void Wake();
    void RunTasks();

    void Deliver(const std::function<void(CDisplayInputSink&)>& call);

    std::mutex m_startLock;
    std::condition_variable m_opened;
    std::atomic<State> m_state{State::Undecided};
    DWORD m_dwStartThread = 0;

    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pTexture = nullptr;
    Uint32 m_nWakeEvent = 0; // and m_nWakeEvent + 1: tasks are waiting
    std::atomic<bool> m_bWakePending{false};
    Uint64 m_nLastPresentMs = 0;
    bool m_bPointerDown = false;
    bool m_bComposing = false;
    std::vector<uint32_t> m_composed; // presenter thread: the damaged part with the overlay over it // the
                                      // desktop's input method shows a composition
    int m_nPointerX = 0;
    int m_nPointerY = 0;

    std::mutex m_hookLock;
    std::function<void()> m_closeHandler;
    std::mutex m_taskLock;
    std::vector<std::function<void()>> m_vecTasks;
    std::mutex m_sinkLock;
    CDisplayInputSink* m_pSink = nullptr;

    // A read-back asked for by ReadPresentedPixel, served by the next frame.
    std::mutex m_readLock;
    std::condition_variable m_readDone;
    uint64_t m_nReadAsked = 0;
    uint64_t m_nReadServed = 0;
    int m_nReadX = 0;
    int m_nReadY = 0;
    uint32_t m_nReadPixel = 0;
};

} // namespace jxplat
