// One window with one rich edit control, run by the harness on the program thread. The test thread
// runs code on the window's thread through RunOnWindow and reads the host messages the control sent
// or posted, in order.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "ControlProgram.h"
#include "TestClipboard.h"
#include "controls/UiScrollWin.h"
#include "richedit/UiRichEdit.h"
#include "window/JxMessages.h"

constexpr int ID_RICHEDIT = 9;

// "height 65", "tap 30", "insert 1", "delete 3", "ime char 1", "ime compose 3", "ime clear 3",
// "focus", "down 12", "up 12", "link 4 www.a.cn"
inline std::string DescribeNotify(LPARAM lParam)
{
    UINT nCode = LOWORD(static_cast<DWORD>(lParam));
    std::string strCount = std::to_string(HIWORD(static_cast<DWORD>(lParam)));
    switch (nCode) {
    case JX_MN_EDIT_INSERT:
        return "insert " + strCount;
    case JX_MN_EDIT_DELETE:
        return "delete " + strCount;
    case JX_MN_EDIT_FOCUS:
        return "focus";
    case JX_MN_EDIT_IME_CHAR:
        return "ime char " + strCount;
    case JX_MN_EDIT_IME_COMPOSE:
        return "ime compose " + strCount;
    case JX_MN_EDIT_IME_CLEAR:
        return "ime clear " + strCount;
    default:
        return "code " + std::to_string(nCode);
    }
}

inline std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t ch : s)
        out.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    return out;
}

class CRichEditTestWnd : public CControlTestWnd
{
public:
    const WCHAR* GetClassName() override { return u"RichEditTestWnd"; }

    std::string NoteFor(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case JX_WM_RICHEDIT_NOTIFY:
            return wParam == ID_RICHEDIT ? DescribeNotify(lParam) : std::string();
        case JX_WM_RICHEDIT_HEIGHT:
            // The value depends on the fonts: kept apart, the sequence only says "height".
            if (lParam != ID_RICHEDIT)
                return std::string();
            m_nLastHeight = static_cast<int>(wParam);
            return "height";
        case JX_WM_RICHEDIT_TAP:
            return wParam == ID_RICHEDIT ? "tap " + std::to_string(lParam) : std::string();
        case JX_WM_RICHEDIT_SCROLL_DOWN:
            return "down " + std::to_string(wParam);
        case JX_WM_RICHEDIT_SCROLL_UP:
            return "up " + std::to_string(wParam);
        case JX_WM_RICHEDIT_LINK: {
            // The receiver owns the copy.
            auto* pLink = reinterpret_cast<CWideString*>(lParam);
            std::string strNote = "link " + std::to_string(HIWORD(static_cast<DWORD>(wParam))) + " " +
                                  Narrow(pLink->GetBuffer() != nullptr ? pLink->GetBuffer() : u"");
            delete pLink;
            return strNote;
        }
        default:
            return std::string();
        }
    }

    std::atomic<int> m_nLastHeight{-1};
};

// Where the control lives: on the window itself, or inside a scroll container (at 0, 100, 480 x 200,
// its id ID_CONTAINER) at the same place on the screen.
enum class RichEditHost
{
    Window,
    ScrollContainer,
};

constexpr int ID_CONTAINER = 8;

// The control and the scroll container it may stand in.
struct CRichEditContent
{
    UiScrollWin container;
    UiRichEdit edit;
};

// The window with the control at (20, 100), 440 x 300.
class CRichEditHarness : public CControlProgram<CRichEditTestWnd, CRichEditContent>
{
public:
    static constexpr RECT kRect{20, 100, 460, 400};
    static constexpr RECT kContainerRect{0, 100, 480, 300};

    explicit CRichEditHarness(std::function<void(UiRichEdit&)> setup = nullptr,
                              RichEditHost host = RichEditHost::Window)
        : CControlProgram([setup, host](CRichEditTestWnd& wnd, CRichEditContent& content) {
              UiRichEdit& edit = content.edit;
              UiScrollWin& container = content.container;
              edit.SetId(ID_RICHEDIT);
              int nTop = kRect.top;
              if (host == RichEditHost::ScrollContainer) {
                  container.SetId(ID_CONTAINER);
                  container.SetPos(kContainerRect.left, kContainerRect.top,
                                   kContainerRect.right - kContainerRect.left,
                                   kContainerRect.bottom - kContainerRect.top, 0);
                  nTop -= kContainerRect.top;
              }
              edit.SetPos(kRect.left, nTop, kRect.right - kRect.left, kRect.bottom - kRect.top, 0);
              if (setup)
                  setup(edit);
              if (host == RichEditHost::ScrollContainer) {
                  container.AddChild(&edit);
                  wnd.AddControl(&container);
              } else {
                  wnd.AddControl(&edit);
              }
          })
    {
    }

    void RunOnWindow(std::function<void(UiRichEdit&)> fn)
    {
        CControlProgram::RunOnWindow([&](CRichEditContent& content) { fn(content.edit); });
    }
    // The scroll container's part of a test, on the window's thread.
    void RunOnContainer(std::function<void(UiScrollWin&)> fn)
    {
        CControlProgram::RunOnWindow([&](CRichEditContent& content) { fn(content.container); });
    }
    void Focus()
    {
        RunOnWindow([](UiRichEdit& edit) { edit.SetFocus(TRUE); });
        Harness().AdvanceClock(50);
    }
    int LastHeight() { return Window().m_nLastHeight.load(); }
};
