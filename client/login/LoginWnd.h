// The program's first window, over the work area. It stays for the whole run; later screens open from it.
#pragma once

#include "window/JxWnd.h"

class CLoginWnd : public CJxWnd
{
public:
    const WCHAR* GetClassName() override { return u"JxKivoLoginWindow"; }
};
