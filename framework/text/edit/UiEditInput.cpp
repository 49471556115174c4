// UiEdit: focus, typing, the input method's composition and result, the four text changes and the
// clipboard.
#include <imm.h>

#include <algorithm>
#include <string>

#include "edit/UiEdit.h"
#include "edit/EditClipboard.h"

#include "JxSettings.h"
#include "input/InputPanel.h"
#include "input/Keypads.h"
#include "window/JxWnd.h"

namespace {

// RevealInserted starts the reveal timer with this, and each further insertion starts the full
// time again.
constexpr UINT kPasswordRevealMs = 1500;
constexpr UINT kCaretDelayMs = 300;
constexpr WCHAR kBackspace = 8;

// The high bit of GetKeyState says the key is down; the low bit is only its toggle state and is
// masked off.
bool IsControlHeld()
{
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Carriage returns and line feeds are dropped, not replaced by a blank: "ab", CR, LF, "cd" becomes
// "abcd".
CWideString WithoutLineBreaks(const std::u16string& str)
{
    std::u16string strOut;
    for (WCHAR ch : str)
        if (ch != 13 && ch != 10)
            strOut.push_back(ch);
    return CWideString(strOut.c_str());
}

// nIndex must lie between 0 and the length. Spliced("abcd", 2, "XY") joins "ab", "XY" and the
// remaining 4 - 2 = 2 characters "cd" to "abXYcd"; at nIndex = length the tail is empty and this
// is an append.
CWideString Spliced(const CWideString& strText, int nIndex, const WCHAR* pszInsert)
{
    CWideString strOut = strText.Mid(0, nIndex);
    strOut += pszInsert;
    strOut += strText.Mid(nIndex, strText.GetLength() - nIndex).GetBuffer();
    return strOut;
}

// nIndex + nCount must not pass the end, or the tail's length turns negative.
// WithoutRange("abcde", 1, 2) keeps "a" and, from index 3, 5 - 1 - 2 = 2 characters: "ade".
CWideString WithoutRange(const CWideString& strText, int nIndex, int nCount)
{
    CWideString strOut = strText.Mid(0, nIndex);
    strOut += strText.Mid(nIndex + nCount, strText.GetLength() - nIndex - nCount).GetBuffer();
    return strOut;
}

} // namespace

// ---- Focus ----

void UiEdit::OnSetFocus(UiWin* pPrevious)
{
    HWND hWnd = GetHostWnd();
    if (hWnd == nullptr || !IsWindowVisible(hWnd))
        return;
    Relayout();
    if (!m_display.IsEmpty())
        ScrollToCaret(1);
    // The low word names the event and the high word tells gain (1) from loss (0); OnKillFocus
    // posts the counterpart.
    PostToHost(JX_WM_EDIT_NOTIFY, static_cast<WPARAM>(m_nId), MAKELONG(JX_MN_EDIT_FOCUS, 1));
    if (UsesKeypad()) {
        // OnLButtonUp also comes through here, with the box itself as pPrevious, so a tap on the
        // focused box shows the keypad again.
        ShowKeypad();
    } else if (pPrevious == nullptr || pPrevious->GetId() != m_nId || !IsSipVisible()) {
        // A box tapped again while it has the focus only brings back a panel that was closed.
        RECT rcSip;
        ShowSip(&rcSip, static_cast<UINT>(m_nInputMode), m_nSipHeight);
    }
    ::SetTimer(hWnd, CaretTimerId(), kCaretDelayMs, nullptr);
    if (IsFramed())
        Repaint();
}

void UiEdit::ShowKeypad()
{
    // The keypad is made on the first focus and then kept: OnKillFocus only hides it.
    if (m_pKeypad == nullptr) {
        HWND hWnd = GetHostWnd();
        RECT rcArea;
        if (WindowMap::Instance().Lookup(hWnd) != nullptr)
            ::GetClientRect(hWnd, &rcArea);
        else
            GetWorkArea(&rcArea);
        CreateKeypad(rcArea);
    }
    // Keypad and input panel must not stand on the screen together, so the panel goes first.
    HideSip();
    if (m_pKeypad != nullptr)
        m_pKeypad->Show(TRUE, TRUE);
}

void UiEdit::OnKillFocus(UiWin* pNext)
{
    HWND hWnd = GetHostWnd();
    if (hWnd == nullptr)
        return;
    // Focus can go while the finger still drags the caret. The drag ends here, and the later
    // OnLButtonUp finds the flag cleared.
    if (m_bCaretDragging) {
        m_bCaretDragging = 0;
        EndMagnifier();
    }
    // When the focus goes before the caret timer has fired, no caret is held and nothing is
    // released; killing the timer below then keeps this box from taking one afterwards.
    if (m_bCaretHeld) {
        ReleaseWindowCaret(hWnd);
        m_bCaretHeld = 0;
    }
    KillTimer(hWnd, CaretTimerId());
    PostToHost(JX_WM_EDIT_NOTIFY, static_cast<WPARAM>(m_nId), MAKELONG(JX_MN_EDIT_FOCUS, 0));
    if (UsesKeypad()) {
        if (m_pKeypad != nullptr)
            m_pKeypad->Show(FALSE, FALSE);
    } else if (pNext == nullptr) {
        // Only when nothing takes the focus. If it moves on to another control the panel stays up,
        // so it does not close and reopen between two boxes.
        HideSip();
    }
    // A character still shown in the clear must not stay readable once the focus is gone. The
    // boxes are measured again because an asterisk may have another width than the character it
    // covers.
    if (IsPasswordMode()) {
        KillTimer(hWnd, RevealTimerId());
        MaskDisplay();
        Relayout();
        Invalidate(nullptr);
    } else if (IsFramed()) {
        Repaint();
    }
}

// ---- Typing ----

void UiEdit::OnChar(WCHAR ch, LPARAM lParam)
{
    if (IsControlHeld())
        return;
    HideBubble();
    UINT nCode;
    int nStart = 0, nEnd = 0;
    // The range has to be read before EndSelection, since GetSelectedRange fails once selection
    // mode is off.
    bool bSelection = GetSelectedRange(&nStart, &nEnd) != FALSE;
    EndSelection();
    if (ch == kBackspace && bSelection && nEnd > nStart) {
        // Backspace over a selection takes the selection and nothing before it.
        DeleteRange(nStart + 1, nEnd);
        m_nHeadLength = TextLength();
        m_nTailLength = 0;
        Repaint();
        nCode = JX_MN_EDIT_DELETE;
    } else if (ch == kBackspace) {
        if (TextLength() == 0) {
            nCode = JX_MN_EDIT_NOTHING;
        } else {
            DeleteBack(m_nCaretIndex);
            m_nHeadLength = TextLength();
            m_nTailLength = 0;
            Repaint();
            nCode = JX_MN_EDIT_DELETE;
        }
    } else if (ch == 13 || ch == 10) {
        // Enter changes nothing in the text; the owner only learns of it through the character in
        // the high word of the code.
        nCode = static_cast<UINT>(ch) << 16 | JX_MN_EDIT_INSERT;
    } else if (ch < 0x20) {
        // Other control characters (tab, escape from a keyboard) are nothing one can type in a line.
        return;
    } else {
        // InsertChar would refuse the character as well, but returning here also keeps an insert
        // notification from going out for a full box.
        if (m_nMaxLength != 0 && TextLength() >= m_nMaxLength)
            return;
        InsertChar(ch, m_nCaretIndex);
        m_nHeadLength = TextLength();
        Repaint();
        nCode = static_cast<UINT>(ch) << 16 | JX_MN_EDIT_INSERT;
    }
    Notify(nCode);
}

void UiEdit::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    UINT nKey = static_cast<UINT>(wParam);
    if (nKey == VK_LEFT || nKey == VK_RIGHT) {
        MoveCaretByKey(nKey);
        return;
    }
    // An lParam of 1 is a repeat count of one with the scan code and all flag bits zero, so a key
    // message that carries a scan code does not paste here.
    if (!IsControlHeld() || lParam != 1 || nKey != 'V')
        return;
    Paste();
    Repaint();
}

// The arrows move the caret by one character; nothing while a composition is open.
void UiEdit::MoveCaretByKey(UINT nKey)
{
    // During a composition inside the text the caret index counts the composed characters too, so
    // it is no valid position in the text itself.
    if (IsComposing())
        return;
    HideBubble();
    EndSelection();
    int nLength = TextLength();
    // The caret is worked on as a plain index and turned back at the end. With 5 characters, -1
    // becomes 5 and Left gives 4; Right from 4 gives 5, which is stored as -1 again.
    int nCaret = m_nCaretIndex == -1 ? nLength : m_nCaretIndex;
    nCaret = nKey == VK_LEFT ? std::max(0, nCaret - 1) : std::min(nLength, nCaret + 1);
    m_nCaretIndex = NormalizedCaret(nCaret);
    ScrollToCaret(nKey == VK_LEFT ? -1 : 1);
    if (HasFocus())
        PlaceCaret();
    Repaint();
}

// ---- Input method ----

void UiEdit::OnImeComposition(LPARAM lParam)
{
    EndSelection();
    HideBubble();
    HWND hWnd = GetHostWnd();
    HIMC hIMC = hWnd != nullptr ? ImmGetContext(hWnd) : nullptr;
    if (hIMC == nullptr)
        return;
    // One message can carry both strings. The composition is taken first, because OnResultString
    // then drops it and puts the final text in its place.
    if (lParam & (GCS_COMPSTR | GCS_COMPATTR))
        OnCompositionString(hIMC);
    if (lParam & GCS_RESULTSTR)
        OnResultString(hIMC);
    ImmReleaseContext(hWnd, hIMC);
    Repaint();
}

void UiEdit::OnCompositionString(HIMC hIMC)
{
    std::u16string strComposition = ReadImeString(hIMC, GCS_COMPSTR);
    strComposition.erase(std::remove_if(strComposition.begin(), strComposition.end(),
                                        [](WCHAR ch) { return ch == 13 || ch == 10; }),
                         strComposition.end());
    // An unchanged string, as when only the attributes changed, needs no new layout and must not
    // move the caret.
    if (m_composition.Equals(strComposition.c_str()))
        return;
    int nOld = m_composition.GetLength();
    m_composition.Assign(strComposition.c_str());
    // In password mode the composition is kept but not put into the display, which goes on showing
    // the masked text.
    if (!IsPasswordMode()) {
        if (m_nCaretIndex == -1) {
            m_nHeadLength = TextLength();
            m_nTailLength = 0;
            ShowTextWithComposition();
        } else {
            // The split into head and tail is fixed when the composition starts. Later updates
            // must reuse it, because the caret has by then moved behind the composed characters.
            if (nOld == 0) {
                m_nHeadLength = m_nCaretIndex;
                m_nTailLength = TextLength() - m_nCaretIndex;
            }
            // For the text "abcd" with the caret at 2, head and tail are both 2. Composing "xy"
            // shows "abxycd" with the caret at 4; growing to "xyz" still splices at 2 and moves
            // the caret to 5. m_strText is not touched.
            CWideString strDisplay = Spliced(m_strText, m_nHeadLength, m_composition.GetData());
            m_display.Assign(strDisplay.GetBuffer());
            m_nCaretIndex = m_nHeadLength + m_composition.GetLength();
        }
    }
    Relayout();
    ScrollToCaret(m_composition.GetLength() - nOld);
}

void UiEdit::OnResultString(HIMC hIMC)
{
    // The caret goes back to where the composition began, whether or not the result fits.
    if (m_nTailLength > 0 && m_nCaretIndex != -1)
        m_nCaretIndex = m_nHeadLength;
    // This zeroes m_nTailLength, so the caret test above has to come before it.
    DropComposition();
    if (m_nMaxLength != 0 && TextLength() >= m_nMaxLength)
        return;
    CWideString strResult = WithoutLineBreaks(ReadImeString(hIMC, GCS_RESULTSTR));
    // InsertString does not check the limit, so the cut is made here: with a maximum of 10 and 8
    // characters present, a result of 5 is cut to its first 2.
    if (m_nMaxLength != 0 && TextLength() + strResult.GetLength() > m_nMaxLength)
        strResult = strResult.Mid(0, m_nMaxLength - TextLength());
    if (strResult.IsEmpty())
        return;
    InsertString(strResult.GetBuffer(), m_nCaretIndex);
    Notify(JX_MN_EDIT_IME);
}

void UiEdit::OnImeEndComposition()
{
    Repaint();
}

// Drops the composition from the display; the text and a caret inside it stay.
void UiEdit::DropComposition()
{
    // A composition that was emptied again leaves m_composition empty but the tail length set, so
    // both are tested.
    if (!IsComposing() && m_nTailLength == 0)
        return;
    m_composition.Clear();
    m_nHeadLength = TextLength();
    m_nTailLength = 0;
    if (!IsPasswordMode())
        ShowTextWithComposition();
    Relayout();
    ScrollToCaret(-1);
}

// The input method forgets what was being typed, so it does not come back into a new text.
void UiEdit::CancelImeComposition()
{
    HWND hWnd = GetHostWnd();
    HIMC hIMC = hWnd != nullptr ? ImmGetContext(hWnd) : nullptr;
    if (hIMC == nullptr)
        return;
    // CPS_CANCEL discards the composition; completing it instead would deliver its characters as a
    // result.
    ImmNotifyIME(hIMC, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(hWnd, hIMC);
}

// ---- Text changes ----

void UiEdit::StoreText(const CWideString& strText, int nCaretIndex)
{
    // The base version is called on purpose: the box's own SetText would cut the text, end the
    // composition and send the caret to the end.
    UiWin::SetText(strText.GetBuffer());
    // The caret is checked against the new length, so the text must be stored first. Inserting one
    // character into "abc" at 2 gives caret 3: inside the new length of 4, but the old length of 3
    // would have turned it into -1.
    m_nCaretIndex = NormalizedCaret(nCaretIndex);
}

void UiEdit::RevealInserted(int nIndex, const WCHAR* pszShown)
{
    // Expects the new text to be stored already, as TextLength() sets how many asterisks follow.
    // For "abXYcd" with "XY" inserted at 2 the display becomes "**XY**", which also masks whatever
    // an earlier insertion had left in the clear.
    int nShown = static_cast<int>(wcslen(pszShown));
    m_display.Clear();
    for (int i = 0; i < nIndex; ++i)
        m_display.Append(u'*');
    m_display.Append(pszShown);
    for (int i = nIndex + nShown; i < TextLength(); ++i)
        m_display.Append(u'*');
    if (HWND hWnd = GetHostWnd()) {
        KillTimer(hWnd, RevealTimerId());
        ::SetTimer(hWnd, RevealTimerId(), kPasswordRevealMs, nullptr);
    }
}

void UiEdit::InsertChar(WCHAR ch, int nIndex)
{
    int nLength = TextLength();
    if (m_nMaxLength != 0 && nLength >= m_nMaxLength)
        return;
    // A negative index appends and leaves the caret at -1; an index past the end also appends.
    // Otherwise the caret moves behind the new character: "ab" with 'x' at 1 gives "axb" and caret
    // 2.
    int nAt = nIndex < 0 || nIndex > nLength ? nLength : nIndex;
    WCHAR szChar[2] = {ch, 0};
    StoreText(Spliced(m_strText, nAt, szChar), nIndex < 0 ? -1 : nAt + 1);
    m_nTailLength = 0;
    if (IsPasswordMode())
        RevealInserted(nAt, szChar);
    else
        ShowTextWithComposition();
    Relayout();
    ScrollToCaret(1);
}

void UiEdit::InsertString(const WCHAR* pszText, int nIndex)
{
    // With nothing to insert, the text, the caret and a running reveal timer stay as they are.
    if (pszText == nullptr || pszText[0] == 0)
        return;
    int nLength = TextLength();
    int nAt = nIndex < 0 || nIndex > nLength ? nLength : nIndex;
    int nInserted = static_cast<int>(wcslen(pszText));
    StoreText(Spliced(m_strText, nAt, pszText), nIndex < 0 ? -1 : nAt + nInserted);
    if (IsPasswordMode())
        RevealInserted(nAt, pszText);
    else
        ShowTextWithComposition();
    m_nHeadLength = TextLength();
    m_nTailLength = 0;
    Relayout();
    ScrollToCaret(1);
}

void UiEdit::DeleteBack(int nIndex)
{
    int nLength = TextLength();
    if (nLength == 0 || nIndex == 0 || nIndex > nLength)
        return;
    // From "abcd", index 3 removes the character at 2 and leaves the caret at 2; index -1 removes
    // the last one and the caret stays at -1.
    int nAt = nIndex < 0 ? nLength - 1 : nIndex - 1;
    StoreText(WithoutRange(m_strText, nAt, 1), nIndex < 0 ? -1 : nAt);
    // A character shown in the clear may no longer be where it was: everything is masked again.
    if (IsPasswordMode() && GetHostWnd() != nullptr)
        KillTimer(GetHostWnd(), RevealTimerId());
    // Serves both modes: outside password mode it rebuilds the plain display text.
    MaskDisplay();
    m_nHeadLength -= 1;
    Relayout();
    ScrollToCaret(-1);
}

void UiEdit::DeleteRange(int nFirst, int nLast)
{
    int nLength = TextLength();
    if (nLength == 0 || nFirst <= 0 || nFirst > nLength || nLast <= 0 || nLast > nLength)
        return;
    // Positions count from 1 with both ends included, while a selection is [start, end) from 0.
    // Callers therefore add 1 to the start only: the selection [1, 3) arrives as 2 and 3, a count
    // of 2.
    int nCount = nLast - nFirst + 1;
    if (nCount <= 0)
        return;
    // The caret stays where the range began, also when that is the start of the text.
    StoreText(WithoutRange(m_strText, nFirst - 1, nCount), nFirst - 1);
    if (IsPasswordMode() && GetHostWnd() != nullptr)
        KillTimer(GetHostWnd(), RevealTimerId());
    MaskDisplay();
    m_nHeadLength -= nCount;
    Relayout();
    ScrollToCaret(-1);
}

// ---- Clipboard ----

BOOL UiEdit::ReadClipboardText(CWideString* pstrText)
{
    std::u16string strRaw;
    if (!ReadClipboardUnicode(GetHostWnd(), &strRaw))
        return FALSE;
    *pstrText = WithoutLineBreaks(strRaw);
    return TRUE;
}

BOOL UiEdit::WriteClipboardText(const CWideString& strText)
{
    return WriteClipboardUnicode(GetHostWnd(), strText);
}

void UiEdit::Copy()
{
    int nStart = 0, nEnd = 0;
    if (!GetSelectedRange(&nStart, &nEnd))
        return;
    // An empty selection leaves the clipboard's content alone, but selection mode ends all the
    // same.
    if (nEnd > nStart)
        WriteClipboardText(m_strText.Mid(nStart, nEnd - nStart));
    EndSelection();
}

void UiEdit::Cut()
{
    int nStart = 0, nEnd = 0;
    if (!GetSelectedRange(&nStart, &nEnd))
        return;
    // The characters go only when the clipboard holds them: a failed cut loses nothing.
    if (nEnd > nStart && WriteClipboardText(m_strText.Mid(nStart, nEnd - nStart))) {
        DeleteRange(nStart + 1, nEnd);
        Invalidate(nullptr);
    }
    EndSelection();
}

void UiEdit::Paste()
{
    CWideString strText;
    // The clipboard is read before anything is deleted, so a paste that has nothing to offer
    // leaves the selected text in place.
    if (!ReadClipboardText(&strText) || strText.IsEmpty())
        return;
    int nStart = 0, nEnd = 0;
    if (GetSelectedRange(&nStart, &nEnd) && nEnd > nStart)
        DeleteRange(nStart + 1, nEnd);
    if (m_nMaxLength != 0) {
        // Room is counted after the selection is gone: with a maximum of 10, 9 characters and 3 of
        // them selected, 4 fit. It can be negative, since SetMaxLength does not cut a text that is
        // already longer.
        int nRoom = m_nMaxLength - TextLength();
        if (nRoom <= 0) {
            // The selected characters may just have been deleted, so the box is painted even
            // though nothing goes in.
            Invalidate(nullptr);
            return;
        }
        if (strText.GetLength() > nRoom)
            strText = strText.Mid(0, nRoom);
    }
    // DeleteRange has left the caret where the selection began, so the pasted text lands in its
    // place.
    InsertString(strText.GetBuffer(), m_nCaretIndex);
    Invalidate(nullptr);
}
