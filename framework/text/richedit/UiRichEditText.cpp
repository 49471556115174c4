// UiRichEdit: the text as a whole (set, get, insert, replace, clear) and the per-control smiley codes.
#include "richedit/UiRichEdit.h"

#include <imm.h>

#include <algorithm>

#include "DebugZone.h"
#include "rich/RichTextDoc.h"
#include "rich/RichTextElement.h"
#include "rich/RichTextLine.h"
#include "window/JxMessages.h"

namespace {

constexpr DWORD kFirstScreenWaitMs = 10000;
constexpr WCHAR kCR = 13;
constexpr WCHAR kLF = 10;

// CR LF becomes CR when the text has any (a lone LF then stays, as an invisible character); otherwise
// every LF becomes CR.
std::u16string WithCrBreaks(std::u16string text)
{
    bool bCrLf = text.find(u"\r\n") != std::u16string::npos;
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        WCHAR ch = text[i];
        if (bCrLf && ch == kCR && i + 1 < text.size() && text[i + 1] == kLF) {
            out.push_back(kCR);
            ++i;
        } else if (!bCrLf && ch == kLF) {
            out.push_back(kCR);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

bool MayStartCode(const CRichTextElement* p)
{
    int v = p->GetValue();
    return v != 0 && v != kCR && (v <= 254 || v == 0x56E7 || v == 0x2570 || v == 0x256F);
}

} // namespace

// ---- set and get

void UiRichEdit::SetText(const WCHAR* pszText, BOOL bCompose)
{
    if (pszText == nullptr)
        return;
    if (!m_bLayoutDone.load() || m_pDoc->IsComposing()) {
        // A layout still builds the last text (or its thread is finishing): this one follows it.
        m_strPendingText = pszText;
        m_bPendingCompose = bCompose ? 1 : 0;
        m_bTextPending = 1;
        if (m_bLayoutDone.load())
            PostCall(this, RICHEDIT_CALL_APPLY_PENDING);
        return;
    }
    if (HasComposition()) {
        if (HWND hWnd = GetHostWnd()) {
            if (HIMC hIMC = ImmGetContext(hWnd)) {
                ImmNotifyIME(hIMC, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
                ImmReleaseContext(hWnd, hIMC);
            }
        }
    }
    std::u16string text = WithCrBreaks(pszText);
    if (m_nMaxLength > 0 && static_cast<int>(text.size()) > m_nMaxLength)
        text.resize(static_cast<size_t>(m_nMaxLength));
    ApplyText(text, bCompose);
}

void UiRichEdit::ApplyText(const std::u16string& text, BOOL bCompose)
{
    m_nTopPos = 0;
    m_pDoc->SetScrollTop(0);
    if (m_bScrolling) {
        if (HWND hHost = GetHostWnd())
            KillTimer(hHost, m_scroll.TimerId());
        m_bScrolling = 0;
    }
    DeleteBackUnit();
    HideHandles();
    m_bComposeReady.store(!bCompose);
    m_bLayoutDone.store(!bCompose);
    if (m_bReadOnly) {
        // Links arrive already marked, so a note's link pass is empty; its time is traced all the same.
        DWORD dwStart = GetTickCount();
        JxTrace(u"FindLink Time:%d\n", static_cast<int>(GetTickCount() - dwStart));
    }
    m_pDoc->ClearLines();
    if (!bCompose) {
        m_pDoc->SetText(text.c_str(), FALSE);
        // Laid out at once: the control shows the new text, the caret at its end (the layout thread's
        // reports do both for a composed text).
        Invalidate(nullptr);
        UpdateCaret();
        return;
    }
    ResetEvent(m_hReadyEvent);
    m_hLayoutHost.store(GetHostWnd());
    m_pDoc->SetText(text.c_str(), TRUE);
    // The window waits for the first screen (bounded: a layout that cannot start leaves it empty).
    if (!m_bComposeReady.load())
        WaitForSingleObject(m_hReadyEvent, kFirstScreenWaitMs);
    if (!m_pDoc->IsComposing() && !m_bLayoutDone.load()) {
        // The layout never reported: nothing runs any more, the control takes edits again.
        m_bComposeReady.store(true);
        m_bLayoutDone.store(true);
    }
}

CWideString* UiRichEdit::GetText()
{
    std::u16string out;
    int nLast = m_pDoc->GetLineCount() - 1;
    CRichTextLine* pLast = nLast >= 0 ? m_pDoc->GetLine(static_cast<UINT>(nLast)) : nullptr;
    int nLastCol = pLast != nullptr ? static_cast<int>(pLast->GetElementCount()) - 1 : 0;
    int pl = 0, pc = 0;
    if (pLast != nullptr && (nLast != 0 || nLastCol > 0) && m_pDoc->PrevElement(nLast, nLastCol, &pl, &pc)) {
        CWideString strRaw;
        m_pDoc->GetText(0, 0, static_cast<UINT>(pl), static_cast<UINT>(pc), &strRaw);
        out.reserve(static_cast<size_t>(strRaw.GetLength()) + 16);
        for (int i = 0; i < strRaw.GetLength(); ++i) {
            WCHAR ch = strRaw.GetBuffer()[i];
            out.push_back(ch);
            if (ch == kCR)
                out.push_back(kLF);
        }
    }
    UiWin::SetText(out.c_str());
    return UiWin::GetText();
}

// ---- insert

bool UiRichEdit::PrepareInsert(const WCHAR* pszText, std::u16string* pText)
{
    std::u16string text = WithCrBreaks(pszText);
    int nRoom = Room();
    if (static_cast<int>(text.size()) > nRoom)
        text.resize(static_cast<size_t>(nRoom));
    *pText = std::move(text);
    return !pText->empty();
}

void UiRichEdit::InsertText(const WCHAR* pszText)
{
    if (pszText == nullptr || *pszText == 0 || HasComposition())
        return;
    // As typing does: what the bubble offered was for the caret where it stood.
    HideHandles();
    HideBubble();
    DeleteBackUnit();
    std::u16string text;
    if (!PrepareInsert(pszText, &text))
        return;
    int nLine = m_pDoc->GetCaretLine(), nCol = m_pDoc->GetCaretCol();
    m_pDoc->InsertTextAt(text.c_str(), &nLine, &nCol);
    m_pDoc->SetCaretLine(nLine);
    m_pDoc->SetCaretCol(nCol);
    UpdateCaret();
    SendNotify(JX_MN_EDIT_INSERT, static_cast<int>(text.size()));
    EnsureCaretVisible();
}

void UiRichEdit::ReplaceText(const WCHAR* pszText, int nLine, int nCol)
{
    if (pszText == nullptr || *pszText == 0 || HasComposition() || nLine < 0 || nCol < 0)
        return;
    int nLast = m_pDoc->GetLineCount() - 1;
    CRichTextLine* pRow = m_pDoc->GetLine(static_cast<UINT>(nLine));
    if (nLine > nLast || pRow == nullptr)
        return;
    if (nLine == nLast && nCol >= static_cast<int>(pRow->GetElementCount()))
        return;
    std::u16string text;
    if (!PrepareInsert(pszText, &text))
        return;
    int nCaretLine = m_pDoc->GetCaretLine(), nCaretCol = m_pDoc->GetCaretCol();
    int l = nLine, c = nCol;
    // The document moves its caret along when the insertion lies at or before it.
    m_pDoc->InsertTextAt(text.c_str(), &l, &c);
    if ((nCaretLine == nLine && nCaretCol >= nCol) || nCaretLine > nLine) {
        m_pDoc->SetCaretLine(l);
        m_pDoc->SetCaretCol(c);
        UpdateCaret();
    }
    SendNotify(JX_MN_EDIT_INSERT, static_cast<int>(text.size()));
    EnsureCaretVisible();
}

void UiRichEdit::ClearAll()
{
    m_pDoc->ClearLines();
    m_pDoc->SetText(u"", FALSE);
    m_pDoc->SetCaretFromPoint(0, 0);
    HideHandles();
    SendNotify(JX_MN_EDIT_DELETE, m_pDoc->GetTextLength());
    if (m_nHeight > 0)
        SendHeight();
}

// ---- smileys

void UiRichEdit::InitSmileys()
{
    if (!m_smileys.empty())
        return;
    for (const SmileyCode& code : SMILEY_CODES) {
        auto* pEntry = new SmileyEntry;
        pEntry->m_nResV2Id = code.nResV2Id;
        pEntry->m_nSource = SMILEY_SOURCE_SKIN;
        m_smileys[std::u16string(code.pszCode)] = pEntry;
    }
    m_smileyIndex.Build(m_smileys);
}

void UiRichEdit::SetCustomSmiley(CWideString strCode, int nResId)
{
    if (strCode.IsEmpty())
        return;
    std::u16string key(strCode.GetBuffer(), static_cast<size_t>(strCode.GetLength()));
    SmileyEntry*& pEntry = m_smileys[key];
    if (pEntry == nullptr)
        pEntry = new SmileyEntry;
    pEntry->m_nSource = SMILEY_SOURCE_PROGRAM;
    pEntry->m_nResId = static_cast<WORD>(nResId);
    m_smileyIndex.Build(m_smileys);
}

// Any thread; the map is only changed on the window thread before text is entered.
CRichTextIcon* UiRichEdit::SmileyMatchDoc(CRichTextLine* pRow, UINT nIndex)
{
    if (pRow == nullptr || pRow->GetElementCount() < nIndex + 1)
        return nullptr;
    CRichTextElement* pLast = pRow->GetElement(nIndex);
    if (pLast == nullptr || pLast->GetType() != ELEMENT_CHAR)
        return nullptr;
    const std::vector<CSmileyIndex::Code>* pCodes =
        m_smileyIndex.CodesEndingWith(static_cast<WCHAR>(pLast->GetValue()));
    if (pCodes == nullptr)
        return nullptr;
    for (const auto& code : *pCodes) {
        const size_t n = code.first.size();
        if (n == 0 || n > nIndex + 1)
            continue;
        UINT nFirst = nIndex + 1 - static_cast<UINT>(n);
        bool bMatch = true;
        for (size_t k = 0; k < n && bMatch; ++k) {
            CRichTextElement* p = pRow->GetElement(nFirst + static_cast<UINT>(k));
            bMatch = p != nullptr && p->GetType() == ELEMENT_CHAR && !p->IsUnit() && MayStartCode(p) &&
                     p->GetValue() == code.first[k];
        }
        if (!bMatch)
            continue;
        auto* pIcon = new CRichTextIcon;
        pIcon->SetDocument(m_pDoc);
        pIcon->SetEntry(code.second);
        if (!pIcon->LoadImage()) {
            delete pIcon;
            return nullptr;
        }
        for (size_t k = 0; k < n; ++k)
            pIcon->AddCode(pRow->GetElement(nFirst + static_cast<UINT>(k)), -1);
        return pIcon;
    }
    return nullptr;
}
