// One friend category.
#pragma once

#include <windef.h>

struct TeamRecord
{
    WORD m_nTeamId;
    WCHAR m_szName[17];
};
