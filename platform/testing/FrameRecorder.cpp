#include "jxplat/display.h"
#include "jxtest/harness.h"

namespace jxtest {

struct CFrameRecorder::CState
{
    mutable std::mutex lock;
    bool bWhole = true;
    RECT rc = {};
    size_t nMax = 0;
    size_t nCount = 0;
    std::vector<ScreenImage> frames;
};

CFrameRecorder::CFrameRecorder(const RECT* rc, size_t nMaxFrames) : m_pState(std::make_shared<CState>())
{
    m_pState->bWhole = rc == nullptr;
    if (rc != nullptr)
        m_pState->rc = *rc;
    m_pState->nMax = nMaxFrames;
    std::shared_ptr<CState> state = m_pState;
    // Runs on the drawing thread, right after it released the screen.
    // Calls are serialised by the display, so the count and the frames stay in step.
    jxplat::SetScreenDamageObserver([state](const RECT&) {
        {
            std::lock_guard<std::mutex> guard(state->lock);
            ++state->nCount;
            if (state->frames.size() >= state->nMax)
                return;
        }
        ScreenImage frame = CaptureScreen(state->bWhole ? nullptr : &state->rc);
        std::lock_guard<std::mutex> guard(state->lock);
        state->frames.push_back(std::move(frame));
    });
}

CFrameRecorder::~CFrameRecorder()
{
    jxplat::SetScreenDamageObserver(nullptr);
}

std::vector<ScreenImage> CFrameRecorder::Frames() const
{
    std::lock_guard<std::mutex> guard(m_pState->lock);
    return m_pState->frames;
}

size_t CFrameRecorder::Count() const
{
    std::lock_guard<std::mutex> guard(m_pState->lock);
    return m_pState->nCount;
}

} // namespace jxtest
