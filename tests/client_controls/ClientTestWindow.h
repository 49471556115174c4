// A host window for the client's controls on the harness's program thread: it keeps the texts the face
// picker sends it, and its application object runs a setup when the program starts.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/ClientMessages.h"
#include "window/JxApp.h"
#include "window/JxManagerWnd.h"

class CHostWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"ClientControlsHost"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CLIENT_INSERT_TEXT) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_vecInserted.emplace_back(reinterpret_cast<const WCHAR*>(wParam));
            return 0;
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }

    std::vector<std::u16string> TakeInserted()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::u16string> vec;
        vec.swap(m_vecInserted);
        return vec;
    }

private:
    std::mutex m_lock;
    std::vector<std::u16string> m_vecInserted;
};

class CSetupApp : public CJxApp
{
public:
    explicit CSetupApp(std::function<BOOL()> onInit) : m_onInit(std::move(onInit)) {}
    BOOL InitInstance() override { return m_onInit(); }

private:
    std::function<BOOL()> m_onInit;
};
