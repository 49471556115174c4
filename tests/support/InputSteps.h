// The steps an input-sequence test plays on a text control: what the keyboard types, the input method's
// composition and result, keys with Ctrl held, and the items of the control's action bubble. A test
// plays the steps of its own kinds itself.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "jxtest/harness.h"

struct InputStep
{
    enum Kind
    {
        Type,    // characters as the keyboard types them
        Key,     // a key pressed and released, with the character it types
        Compose, // the input method's composition (empty: cancelled)
        Result,  // the input method's result string
        Ctrl,    // Ctrl held over a key (nKey) or typed characters (text)
        Bubble,  // the bubble's item nKey chosen
        Paste,   // the window's paste message
        Caret,   // the caret put at (nKey, nCol) directly
        ClipboardFails,
    };
    Kind kind;
    std::u16string text;
    UINT nKey = 0;
    int nCol = 0;
};

inline InputStep TypeText(std::u16string text)
{
    return {InputStep::Type, std::move(text)};
}
inline InputStep PressKey(UINT nKey)
{
    return {InputStep::Key, u"", nKey};
}
inline InputStep ComposeText(std::u16string text)
{
    return {InputStep::Compose, std::move(text)};
}
inline InputStep ResultText(std::u16string text)
{
    return {InputStep::Result, std::move(text)};
}
inline InputStep CtrlKey(UINT nKey)
{
    return {InputStep::Ctrl, u"", nKey};
}
inline InputStep CtrlTypeText(std::u16string text)
{
    return {InputStep::Ctrl, std::move(text)};
}
inline InputStep BubbleItem(UINT nItem)
{
    return {InputStep::Bubble, u"", nItem};
}
// The bubble's items: without a selection select, select all, paste; with one cut, copy, paste.
inline const InputStep kSelectToCaret = BubbleItem(0);
inline const InputStep kSelectAll = BubbleItem(1);
inline const InputStep kCut = BubbleItem(0);
inline const InputStep kCopy = BubbleItem(1);
inline const InputStep kBubblePaste = BubbleItem(2);

// Plays a step of the keyboard, the input method or the bubble on the control of h (a control program
// whose RunOnWindow hands over the control); false for a step of another kind, left to the test.
template <class THarness> bool PlayInputStep(THarness& h, const InputStep& step)
{
    jxtest::CHarness& harness = h.Harness();
    switch (step.kind) {
    case InputStep::Type:
        harness.Text(step.text);
        return true;
    case InputStep::Key:
        harness.Key(step.nKey);
        return true;
    case InputStep::Compose:
        harness.Compose(step.text);
        return true;
    case InputStep::Result:
        harness.ComposeResult(step.text);
        return true;
    case InputStep::Ctrl:
        harness.KeyDown(VK_CONTROL);
        if (step.text.empty())
            harness.Key(step.nKey);
        else
            harness.Text(step.text);
        harness.KeyUp(VK_CONTROL);
        return true;
    case InputStep::Bubble:
        h.RunOnWindow([&](auto& control) { control.OnBubbleItem(static_cast<int>(step.nKey)); });
        return true;
    default:
        return false;
    }
}
