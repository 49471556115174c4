// The person's hands on the SDL window under Xvfb: taps as SDL mouse events and typing as SDL text
// events pushed into the display's own queue, so they travel the window's input path; and the window's
// picture read back from the X server.
#pragma once

#include <functional>
#include <string>

#include "jxtest/harness.h"

namespace walkwin {

// The window shows the screen's own 0x00RRGGBB pixels through a 24-bit visual without scaling, so its
// picture equals the headless one; the tolerance leaves room only for a renderer that rounds a channel.
inline constexpr jxtest::CompareOptions kWindowTolerance{4, 0};

// Why the walk cannot run in a window here (no X server), or empty.
std::string Unavailable();
// Each waits until the display's presenter has taken the events, then for quiet.
bool Tap(int x, int y, const std::function<void()>& waitQuiet);
bool Type(const std::string& strUtf8, const std::function<void()>& waitQuiet);
// The window's pixels as the X server has them, once two reads in a row agree.
bool CaptureWindow(jxtest::ScreenImage* pImage);

} // namespace walkwin
