// A host window for the client's controls on the harness's program thread: it keeps the texts the face
// picker sends it. The programs start through CSetupApp.
#pragma once

#include <string>
#include <vector>

#include "EventLog.h"
#include "SetupApp.h"
#include "common/ClientMessages.h"
#include "window/JxManagerWnd.h"

class CHostWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"ClientControlsHost"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CLIENT_INSERT_TEXT) {
            m_inserted.Add(reinterpret_cast<const WCHAR*>(wParam));
            return 0;
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }

    std::vector<std::u16string> TakeInserted() { return m_inserted.Take(); }

private:
    CEventLogOf<std::u16string> m_inserted;
};
