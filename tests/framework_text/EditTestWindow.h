// One window with one edit box, run by the harness on the program thread. The test thread runs code
// on the window's thread through RunOnWindow, and reads the edit notifications the window was posted.
#pragma once

#include <string>

#include "ControlProgram.h"
#include "TestClipboard.h"
#include "edit/UiEdit.h"
#include "window/JxMessages.h"

constexpr int ID_EDIT = 7;

// "insert a", "insert 13", "ime", "delete", "nothing", "focus 1"
inline std::string DescribeEditNotify(LPARAM lParam)
{
    UINT nCode = LOWORD(static_cast<DWORD>(lParam));
    UINT nArg = HIWORD(static_cast<DWORD>(lParam));
    switch (nCode) {
    case JX_MN_EDIT_INSERT:
        return nArg >= 0x20 && nArg < 0x7F ? "insert " + std::string(1, static_cast<char>(nArg))
                                           : "insert " + std::to_string(nArg);
    case JX_MN_EDIT_IME:
        return "ime";
    case JX_MN_EDIT_DELETE:
        return "delete";
    case JX_MN_EDIT_NOTHING:
        return "nothing";
    case JX_MN_EDIT_FOCUS:
        return "focus " + std::to_string(nArg);
    default:
        return "code " + std::to_string(nCode);
    }
}

class CEditTestWnd : public CControlTestWnd
{
public:
    const WCHAR* GetClassName() override { return u"EditTestWnd"; }

    std::string NoteFor(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == JX_WM_EDIT_NOTIFY && wParam == ID_EDIT)
            return DescribeEditNotify(lParam);
        return std::string();
    }
};

// The window with the edit box at (20, 100), 440 x 60.
class CEditHarness : public CControlProgram<CEditTestWnd, UiEdit>
{
public:
    static constexpr RECT kEditRect{20, 100, 460, 160};

    CEditHarness()
        : CControlProgram([](CEditTestWnd& wnd, UiEdit& edit) {
              edit.SetId(ID_EDIT);
              edit.SetPos(kEditRect.left, kEditRect.top, kEditRect.right - kEditRect.left,
                          kEditRect.bottom - kEditRect.top, 0);
              wnd.AddControl(&edit);
          })
    {
    }

    void Focus()
    {
        RunOnWindow([](UiEdit& edit) { edit.SetFocus(TRUE); });
        Harness().AdvanceClock(300); // the caret comes after its delay
    }
};
