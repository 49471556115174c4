// The process entry: the run-time start-up has built the application object; the framework takes over.
#include "app/ClientApp.h"
#include "window/JxApp.h"

namespace {
// Defined beside the entry so the linker keeps it: nothing else in the program names it.
CClientApp g_theApp;
} // namespace

int main()
{
    return WinMain(GetModuleHandleW(nullptr), nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
}
