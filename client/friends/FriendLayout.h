// Measures and skin types the friend screens share.
#pragma once

constexpr int FRIENDS_TOOLBAR_HEIGHT = 70;
constexpr int FRIENDS_ROW_HEIGHT = 80;
constexpr int FRIENDS_HEADER_HEIGHT = 84;
constexpr unsigned FRIENDS_SKIN_ROW_FIRST = 263;
constexpr unsigned FRIENDS_SKIN_ROW = 262;
