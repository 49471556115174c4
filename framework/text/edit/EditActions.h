// The edit boxes' bubble actions: the system strings that name them, also their identifiers.
#pragma once

#include <windows.h>

constexpr UINT IDS_EDIT_COPY = 604;
constexpr UINT IDS_EDIT_CUT = 605;
constexpr UINT IDS_EDIT_PASTE = 606;
constexpr UINT IDS_EDIT_SELECT = 607;
constexpr UINT IDS_EDIT_SELECT_ALL = 608;
