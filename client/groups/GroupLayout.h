// Measures, skin types and the header the group windows share.
#pragma once

#include "controls/ContactHeader.h"
#include "lists/ListEntries.h"

constexpr int GROUP_TOOLBAR_HEIGHT = 70;
constexpr int GROUP_HEADER_HEIGHT = 84;
constexpr int GROUP_ROW_HEIGHT = 80;
constexpr unsigned GROUP_SKIN_ROW = 262;
constexpr unsigned GROUP_SKIN_SWITCH = 11;

// The group icon, the group's name as caption and its number as the second line.
void SetUpGroupHeader(CContactHeader& header, const ContactEntry& entry, int nWidth);
