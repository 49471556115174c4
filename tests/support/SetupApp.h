// An application object for test programs: it runs a setup (made before or after the object) when the
// program starts; no setup starts nothing.
#pragma once

#include <functional>

#include "window/JxApp.h"

class CSetupApp : public CJxApp
{
public:
    CSetupApp() = default;
    explicit CSetupApp(std::function<BOOL()> onInit) : m_onInit(std::move(onInit)) {}
    BOOL InitInstance() override { return m_onInit ? m_onInit() : TRUE; }

    std::function<BOOL()> m_onInit;
};
