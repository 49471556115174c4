/*
 * Builds both keypads from constant tables and turns their taps into WM_CHAR messages. The two
 * derived constructors pass a key table and a background picture to the shared base; OnInitDialog
 * then sets up one button per table entry, sharing pictures through KeyImage, and adds them as
 * controls. Later a tap arrives in OnJxCommand as a key id, which KeypadCharForId maps to the
 * character sent to the target window. The target is set separately and may change while the
 * keypad exists.
 */
#include "input/Keypads.h"

#include <mmsystem.h>

#include "draw/Skin.h"
#include "input/InputPanel.h"
#include "window/JxMessages.h"

namespace {

// The ten digit pictures must stay consecutive, since DigitImage adds the digit to the first: 7
// gives 170, and 9 gives 172, just before the backspace picture.
enum
{
    IMG_DIGIT_0 = 163,
    IMG_BACKSPACE = 173,
    IMG_NUMPAD_BACKGROUND = 174,
    IMG_KEY_PRESSED = 175,
    IMG_WIDE_KEY_PRESSED = 176,
    IMG_PHONEPAD_BACKGROUND = 179,
    IMG_STAR = 194,
    IMG_HASH = 195,
    IMG_PLUS = 196,
    IMG_PAUSE = 197,
};

// Keys are larger than the grid step, so neighbours overlap: columns are 158 apart for a width of
// 166, rows 70 apart for a height of 79.
constexpr int KEY_W = 166;
constexpr int KEY_H = 79;
constexpr int COL_1 = -1;
constexpr int COL_2 = 157;
constexpr int COL_3 = 315;
constexpr int ROW_1 = 4;
constexpr int ROW_2 = 74;
constexpr int ROW_3 = 144;
constexpr int ROW_4 = 214;
constexpr int ROW_5 = 284;
constexpr COLORREF CR_KEYPAD_BACKGROUND = 0xC8C8C8;
constexpr WCHAR KEY_CLICK_SOUND[] = u"\\windows\\keyloud.wav";

constexpr UINT DigitImage(int d)
{
    return IMG_DIGIT_0 + static_cast<UINT>(d);
}

#define KEYPAD_DIGIT(d, x, y)                                                                                \
    {                                                                                                        \
        KEYPAD_ID_DIGIT_0 + (d), x, y, KEY_W, KEY_H, DigitImage(d), IMG_KEY_PRESSED                          \
    }

// Both keypads put 1-9 in the same three rows.
#define KEYPAD_DIGITS_1_TO_9                                                                                 \
    KEYPAD_DIGIT(1, COL_1, ROW_1), KEYPAD_DIGIT(2, COL_2, ROW_1), KEYPAD_DIGIT(3, COL_3, ROW_1),             \
        KEYPAD_DIGIT(4, COL_1, ROW_2), KEYPAD_DIGIT(5, COL_2, ROW_2), KEYPAD_DIGIT(6, COL_3, ROW_2),         \
        KEYPAD_DIGIT(7, COL_1, ROW_3), KEYPAD_DIGIT(8, COL_2, ROW_3), KEYPAD_DIGIT(9, COL_3, ROW_3)

// The zero key covers the first two columns, from 4 to 319, and so needs the wide highlight.
const KeypadKeyEntry NUMPAD_KEYS[] = {
    KEYPAD_DIGITS_1_TO_9,
    {KEYPAD_ID_DIGIT_0, 4, ROW_4, 315, KEY_H, DigitImage(0), IMG_WIDE_KEY_PRESSED},
    {KEYPAD_ID_BACKSPACE, COL_3, ROW_4, KEY_W, KEY_H, IMG_BACKSPACE, IMG_KEY_PRESSED},
};

// This table has 15 keys, exactly MAX_KEYS; one more needs a larger MAX_KEYS, as OnInitDialog
// indexes m_keys by table position.
const KeypadKeyEntry PHONEPAD_KEYS[] = {
    KEYPAD_DIGITS_1_TO_9,
    {KEYPAD_ID_STAR, COL_1, ROW_4, KEY_W, KEY_H, IMG_STAR, IMG_KEY_PRESSED},
    KEYPAD_DIGIT(0, COL_2, ROW_4),
    {KEYPAD_ID_HASH, COL_3, ROW_4, KEY_W, KEY_H, IMG_HASH, IMG_KEY_PRESSED},
    {KEYPAD_ID_PAUSE, COL_1, ROW_5, KEY_W, KEY_H, IMG_PAUSE, IMG_KEY_PRESSED},
    {KEYPAD_ID_PLUS, COL_2, ROW_5, KEY_W, KEY_H, IMG_PLUS, IMG_KEY_PRESSED},
    {KEYPAD_ID_BACKSPACE, COL_3, ROW_5, KEY_W, KEY_H, IMG_BACKSPACE, IMG_KEY_PRESSED},
};

#undef KEYPAD_DIGITS_1_TO_9
#undef KEYPAD_DIGIT

} // namespace

WCHAR KeypadCharForId(int nId)
{
    // Id 17 gives '7'. The result 0 is kept for ids that type nothing, and OnJxCommand relies on
    // that.
    if (nId >= KEYPAD_ID_DIGIT_0 && nId < KEYPAD_ID_DIGIT_0 + 10)
        return static_cast<WCHAR>(u'0' + (nId - KEYPAD_ID_DIGIT_0));
    switch (nId) {
    case KEYPAD_ID_BACKSPACE:
        return 8;
    case KEYPAD_ID_STAR:
        return u'*';
    case KEYPAD_ID_HASH:
        return u'#';
    case KEYPAD_ID_PLUS:
        return u'+';
    case KEYPAD_ID_PAUSE:
        return u'P';
    default:
        return 0;
    }
}

// The table is not copied, so it must outlive the window; both tables here are static. nKeys must
// not exceed MAX_KEYS.
CJxKeypadWnd::CJxKeypadWnd(const KeypadKeyEntry* pKeys, int nKeys, UINT nBackgroundId)
    : m_pKeyTable(pKeys), m_nKeyCount(nKeys), m_nBackgroundId(nBackgroundId),
      m_hWndTarget(nullptr), m_nImageIds{}, m_nImageCount(0)
{
}

// The controls are members: they leave the manager's tree before the manager goes.
CJxKeypadWnd::~CJxKeypadWnd()
{
    m_winManager.RemoveAllChildren();
}

// Returns the picture for a resource id, loading it on first request. Keys share it by pointer
// into m_images, whose elements do not move, so the common highlight is loaded once per keypad.
CImage* CJxKeypadWnd::KeyImage(UINT nId)
{
    for (int i = 0; i < m_nImageCount; ++i) {
        if (m_nImageIds[i] == nId)
            return &m_images[i];
    }
    // Room for MAX_KEYS faces and two highlights. The telephone keypad uses 16 of the 17 slots: 15
    // faces and one highlight.
    if (m_nImageCount == MAX_KEYS + 2)
        return nullptr;
    CImage& image = m_images[m_nImageCount];
    m_nImageIds[m_nImageCount++] = nId;
    image.LoadFromResource(GetResModule(), RT_RCDATA, nId, TRUE, TRUE, TRUE);
    return &image;
}

BOOL CJxKeypadWnd::OnInitDialog()
{
    // The base class sets up first, and its failure ends the setup before any key is touched.
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_crBackground = CR_KEYPAD_BACKGROUND;
    for (int i = 0; i < m_nKeyCount; ++i) {
        const KeypadKeyEntry& entry = m_pKeyTable[i];
        UiImageButton& key = m_keys[i];
        key.SetNormalImage(KeyImage(entry.nImageId));
        key.SetPressedImage(KeyImage(entry.nPressedImageId));
        // The key's face stays on top of the highlight in both states.
        key.SetAlwaysDrawNormal(TRUE);
        key.SetNormalImageOnTop(TRUE);
        key.SetPos(entry.x, entry.y, entry.nWidth, entry.nHeight, 0);
        key.SetId(entry.nId);
    }
    m_background.LoadImage(GetResModule(), RT_RCDATA, m_nBackgroundId, FALSE);
    m_background.SetPos(0, 0, GetClientWidth(), GetClientHeight(), 0);
    // The background goes in before the keys that lie over it.
    AddControl(&m_background);
    for (int i = 0; i < m_nKeyCount; ++i)
        AddControl(&m_keys[i]);
    return TRUE;
}

// A key posts one click (or double click, for the second of two quick taps) per tap, so each tap
// types one character.
void CJxKeypadWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word carries the notification and the low word the key id. Other notifications must
    // not type anything.
    UINT nCode = HIWORD(wParam);
    if (nCode != JX_BN_CLICKED && nCode != JX_BN_DBLCLK)
        return;
    WCHAR ch = KeypadCharForId(LOWORD(wParam));
    if (ch == 0)
        return;
    // The setting is read at each tap, so a change applies from the next key on. With flags 0
    // PlaySound returns once the sound has finished, and the character is sent after it.
    if (IsKeyClickOn())
        PlaySoundW(KEY_CLICK_SOUND, nullptr, 0);
    ::SendMessageW(m_hWndTarget, WM_CHAR, ch, 0);
}

CJxNumPadWnd::CJxNumPadWnd()
    : CJxKeypadWnd(NUMPAD_KEYS, static_cast<int>(sizeof(NUMPAD_KEYS) / sizeof(NUMPAD_KEYS[0])),
                   IMG_NUMPAD_BACKGROUND)
{
}

CJxPhonePadWnd::CJxPhonePadWnd()
    : CJxKeypadWnd(PHONEPAD_KEYS, static_cast<int>(sizeof(PHONEPAD_KEYS) / sizeof(PHONEPAD_KEYS[0])),
                   IMG_PHONEPAD_BACKGROUND)
{
}
