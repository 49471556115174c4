// The process entry: the run-time start-up has built the application object; the framework takes over.
#include "window/JxApp.h"

int main()
{
    return WinMain(GetModuleHandleW(nullptr), nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
}
