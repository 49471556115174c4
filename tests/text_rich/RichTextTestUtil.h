// A stand-in for the rich edit control that owns a document in tests: margins, flags, a smiley matcher
// over the global smiley table, and a record of the layout callbacks.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/UiWin.h"
#include "draw/FontCache.h"
#include "lines/SmileyIndex.h"
#include "lines/Smileys.h"
#include "rich/RichTextDoc.h"
#include "rich/RichTextElement.h"
#include "rich/RichTextLine.h"
#include "rich/RichTextOwner.h"

class CTestOwner : public CRichTextOwner
{
public:
    UiWin* GetOwnerControl() override { return &m_control; }
    int GetMarginLeft() override { return m_nMargin; }
    int GetMarginRight() override { return m_nMargin; }
    int GetMarginTop() override { return m_nMargin; }
    int GetMarginBottom() override { return m_nMargin; }
    BOOL IsReadOnly() override { return FALSE; }
    BOOL IsSmileyCodeOn() override { return m_bSmileys; }
    BOOL IsComposeReady() override { return m_bReady.load(); }

    // The longest code of the global table spelled by characters of pRow ending at nIndex, by the index
    // the layout took at its start (GetSmileyIndex).
    CRichTextIcon* SmileyMatchDoc(CRichTextLine* pRow, UINT nIndex) override
    {
        if (!m_pSmileyIndex)
            GetSmileyIndex();
        CRichTextElement* pLast = pRow->ElementAt(nIndex);
        const std::vector<CSmileyIndex::Code>* pCodes =
            pLast && pLast->GetType() == ELEMENT_CHAR
                ? m_pSmileyIndex->CodesEndingWith(static_cast<WCHAR>(pLast->GetValue()))
                : nullptr;
        if (!pCodes)
            return nullptr;
        const SmileyEntry* pBest = nullptr;
        size_t nBest = 0;
        for (const auto& code : *pCodes) {
            const size_t n = code.first.size();
            if (n <= nBest || n > nIndex + 1)
                continue;
            bool bMatch = true;
            for (size_t k = 0; k < n && bMatch; ++k) {
                CRichTextElement* p = pRow->ElementAt(static_cast<UINT>(nIndex + 1 - n + k));
                bMatch = p && p->GetType() == ELEMENT_CHAR && !p->m_bUnit && p->GetValue() == code.first[k];
            }
            if (bMatch) {
                pBest = code.second;
                nBest = n;
            }
        }
        if (!pBest)
            return nullptr;
        auto* pIcon = new CRichTextIcon;
        pIcon->SetEntry(const_cast<SmileyEntry*>(pBest));
        if (!pIcon->LoadImage()) {
            delete pIcon;
            return nullptr;
        }
        for (size_t k = 0; k < nBest; ++k)
            pIcon->AddCode(pRow->ElementAt(static_cast<UINT>(nIndex + 1 - nBest + k)), -1);
        return pIcon;
    }

    // Tests add, replace and remove codes of the global table directly, so the index follows its
    // content. One index per state of the table serves every owner; an index once handed out is never
    // changed, as another owner's layout may still read it.
    const CSmileyIndex* GetSmileyIndex() override
    {
        struct Built
        {
            CSmileyTable codes;
            CSmileyIndex index;
        };
        static std::mutex s_lock;
        static auto* s_pBuilt = new std::vector<std::unique_ptr<Built>>;
        std::lock_guard<std::mutex> guard(s_lock);
        InitSmileyTable();
        const CSmileyTable& table = GetSmileyTable();
        if (s_pBuilt->empty() || s_pBuilt->back()->codes != table) {
            auto pBuilt = std::make_unique<Built>();
            pBuilt->codes = table;
            pBuilt->index.Build(table);
            s_pBuilt->push_back(std::move(pBuilt));
        }
        m_pSmileyIndex = &s_pBuilt->back()->index;
        return m_pSmileyIndex;
    }

    // Layout thread: what the control does in its callbacks (its flag first), recorded in order.
    static void OnFirstScreen(CRichTextOwner* pOwner, int)
    {
        auto* p = static_cast<CTestOwner*>(pOwner);
        p->m_bReady.store(true);
        p->Record("first screen");
    }
    static void OnComposeDone(CRichTextOwner* pOwner, int)
    {
        auto* p = static_cast<CTestOwner*>(pOwner);
        p->m_bReady.store(true);
        p->Record("done");
        SetEvent(p->m_hDone);
    }

    void Record(const char* psz)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_events.push_back(std::string(psz) + (GetCurrentThreadId() == m_dwTestThread ? " (here)" : ""));
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }

    CTestOwner() : m_hDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_dwTestThread(GetCurrentThreadId())
    {
    }
    ~CTestOwner() override { CloseHandle(m_hDone); }

    UiWin m_control;
    const CSmileyIndex* m_pSmileyIndex = nullptr;
    int m_nMargin = 0;
    BOOL m_bSmileys = TRUE;
    std::atomic<bool> m_bReady{false};
    HANDLE m_hDone;
    DWORD m_dwTestThread;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// A document owned by a test owner, nWidth wide.
inline CRichTextDoc* NewTestDoc(CTestOwner* pOwner, int nWidth)
{
    auto* pDoc = new CRichTextDoc;
    pDoc->SetOwner(pOwner);
    pDoc->SetCallbacks(&CTestOwner::OnFirstScreen, &CTestOwner::OnComposeDone);
    pDoc->SetRect(0, 0, nWidth, 600, 0);
    return pDoc;
}

// The rows as text: '|' between rows, an icon as [code], a picture as #; "~" before a row that is drawn
// element by element (not uniform).
inline std::u16string DescribeRows(CRichTextDoc* pDoc, bool bUniformMarks = false)
{
    std::u16string out;
    for (int r = 0; r < pDoc->GetLineCount(); ++r) {
        CRichTextLine* pRow = pDoc->GetLine(static_cast<UINT>(r));
        if (r > 0)
            out += u'|';
        if (bUniformMarks && !pRow->IsUniform())
            out += u'~';
        for (UINT i = 0; i < pRow->GetElementCount(); ++i) {
            CRichTextElement* p = pRow->GetElement(i);
            if (p->GetType() == ELEMENT_CHAR) {
                out += static_cast<WCHAR>(p->GetValue());
            } else if (p->GetType() == ELEMENT_ICON) {
                out += u'[';
                out += static_cast<CRichTextIcon*>(p)->GetCodeText().GetBuffer();
                out += u']';
            } else {
                out += u'#';
            }
        }
    }
    return out;
}

// Glyph width of ch in the documents' default font.
inline int DocCharWidth(WCHAR ch, int nSize = 25)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdc, GetFont(nSize, 400, FALSE, FALSE, 0, 0));
    ABC abc = {};
    GetCharABCWidthsW(hdc, ch, ch, &abc);
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
}
