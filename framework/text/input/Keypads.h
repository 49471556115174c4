// The framework's two numeric keypads, shown instead of the input panel for digits (CJxNumPadWnd)
// and telephone numbers (CJxPhonePadWnd). Each key types one character into the target window.
#pragma once

#include <windows.h>

#include "controls/UiButton.h"
#include "controls/UiStatic.h"
#include "draw/Image.h"
#include "window/JxManagerWnd.h"

// Key ids: 10 to 19 type '0' to '9'.
enum
{
    KEYPAD_ID_DIGIT_0 = 10,
    KEYPAD_ID_BACKSPACE = 20,
    KEYPAD_ID_STAR = 21,
    KEYPAD_ID_HASH = 22,
    KEYPAD_ID_PLUS = 23,
    KEYPAD_ID_PAUSE = 24,
};

constexpr int NUMPAD_WIDTH = 480;
constexpr int NUMPAD_HEIGHT = 291;
constexpr int PHONEPAD_WIDTH = 480;
constexpr int PHONEPAD_HEIGHT = 359;

// The character a key id types; 0 for an id that is no key.
WCHAR KeypadCharForId(int nId);

// Where a key stands and which pictures it shows.
struct KeypadKeyEntry
{
    int nId;
    int x;
    int y;
    int nWidth;
    int nHeight;
    UINT nImageId;
    UINT nPressedImageId;
};

// The shared body of both keypads: the keys over a background picture, and the typing.
class CJxKeypadWnd : public CJxManagerWnd
{
public:
    ~CJxKeypadWnd() override;

    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    // The window that receives the keys' characters (WM_CHAR); NULL sends them nowhere.
    void SetTargetWnd(HWND hWnd) { m_hWndTarget = hWnd; }
    HWND GetTargetWnd() const { return m_hWndTarget; }

protected:
    static constexpr int MAX_KEYS = 15;
    CJxKeypadWnd(const KeypadKeyEntry* pKeys, int nKeys, UINT nBackgroundId);

private:
    CImage* KeyImage(UINT nId);

    const KeypadKeyEntry* m_pKeyTable;
    int m_nKeyCount;
    UINT m_nBackgroundId;
    UiImageButton m_keys[MAX_KEYS];
    UiImageStatic m_background;
    HWND m_hWndTarget;
    // The keys' pictures, one per picture id, loaded in OnInitDialog.
    CImage m_images[MAX_KEYS + 2];
    UINT m_nImageIds[MAX_KEYS + 2];
    int m_nImageCount;
};

class CJxNumPadWnd : public CJxKeypadWnd
{
public:
    CJxNumPadWnd();
};

class CJxPhonePadWnd : public CJxKeypadWnd
{
public:
    CJxPhonePadWnd();
};
