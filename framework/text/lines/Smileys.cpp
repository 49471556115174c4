#include "lines/Smileys.h"

#include <cstdint>
#include <mutex>

#include "draw/Image.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "lines/TextLines.h"

const SmileyCode SMILEY_CODES[18] = {
    {u":-)", 448}, {u":-D", 449}, {u";-P", 450}, {u":-(", 452},   {u";-)", 453},  {u"B-)", 454},
    {u":-/", 455}, {u":-O", 456}, {u":-$", 457}, {u":-X", 458},   {u":-|", 459},  {u":-*", 460},
    {u"囧", 461},  {u"T_T", 462}, {u"╰_╯", 463}, {u"-_-zZ", 464}, {u"-_-!", 465}, {u"^(oo)^", 466},
};

namespace {

// The table lives as long as the process; its entries are never freed.
CSmileyTable& Table()
{
    static CSmileyTable* s_pTable = new CSmileyTable;
    return *s_pTable;
}

std::map<std::u16string, CImage*>& FileImages()
{
    static auto* s_pImages = new std::map<std::u16string, CImage*>;
    return *s_pImages;
}

std::u16string ToKey(const CWideString& str)
{
    const WCHAR* p = str.GetBuffer();
    return p ? std::u16string(p, str.GetLength()) : std::u16string();
}

// Characters that may take part in a code: none of 0, CR or above U+00FE but the three code characters
// of "囧" and "╰_╯".
bool CanBeInCode(WCHAR ch)
{
    if (ch == 0 || ch == u'\r')
        return false;
    return ch <= 0xFE || ch == 0x256F || ch == 0x2570 || ch == 0x56E7;
}

bool EndsWithCode(CTextLine* pItems, UINT nIndex, const std::u16string& code)
{
    const UINT n = static_cast<UINT>(code.size());
    if (n == 0 || n > nIndex + 1)
        return false;
    const UINT nStart = nIndex + 1 - n;
    for (UINT k = 0; k < n; ++k) {
        const CTextLineItem* pItem = pItems->GetItem(nStart + k);
        if (!pItem || pItem->m_nKind != TEXT_ITEM_CHAR)
            return false;
        const WCHAR ch = static_cast<const CTextLineChar*>(pItem)->GetValue();
        if (!CanBeInCode(ch) || ch != code[k])
            return false;
    }
    return true;
}

// The rich text's layout thread makes emoticons too.
std::mutex& FileImagesLock()
{
    static auto* s_pLock = new std::mutex;
    return *s_pLock;
}

CImage* LoadFileImage(const CWideString& strPath)
{
    if (strPath.IsEmpty())
        return nullptr;
    std::lock_guard<std::mutex> guard(FileImagesLock());
    auto& images = FileImages();
    const std::u16string key = ToKey(strPath);
    auto it = images.find(key);
    if (it != images.end())
        return it->second;
    auto* pImage = new CImage;
    if (!pImage->LoadFromFile(strPath.GetBuffer(), TRUE, TRUE, TRUE) || pImage->GetWidth() <= 0 ||
        pImage->GetHeight() <= 0) {
        delete pImage;
        return nullptr; // tried again next time: the file may appear later
    }
    images.emplace(key, pImage);
    return pImage;
}

// The picture a thread last took from the image cache for an entry, with what it was taken by: a layout
// makes an icon per code in a text, thousands in a long one, and the cache's lookup takes its lock.
struct KeptPicture
{
    const SmileyEntry* pEntry;
    HMODULE hModule;
    int nId;
    UINT nGeneration; // of the image cache: a clear deletes the picture
    CImage* pImage;
};
const size_t KEPT_PICTURES = 32; // more than the codes of a table
constinit thread_local KeptPicture t_kept[KEPT_PICTURES] = {};

// An entry's source or identifier may change (a code redirected), so the note holds what it was asked by.
CImage* KeptImage(const SmileyEntry* pEntry, HMODULE hModule, int nId)
{
    KeptPicture& kept = t_kept[(reinterpret_cast<uintptr_t>(pEntry) / alignof(SmileyEntry)) % KEPT_PICTURES];
    const UINT nGeneration = GetImageCacheGeneration();
    if (kept.pEntry == pEntry && kept.hModule == hModule && kept.nId == nId &&
        kept.nGeneration == nGeneration && hModule)
        return kept.pImage;
    CImage* pImage = GetImage(hModule, static_cast<UINT>(nId), TRUE);
    if (pImage)
        kept = KeptPicture{pEntry, hModule, nId, nGeneration, pImage};
    return pImage;
}

} // namespace

void InitSmileyTable()
{
    CSmileyTable& table = Table();
    if (!table.empty())
        return;
    for (const SmileyCode& code : SMILEY_CODES) {
        auto* pEntry = new SmileyEntry;
        pEntry->m_nResV2Id = code.nResV2Id;
        table.emplace(code.pszCode, pEntry);
    }
}

CSmileyTable& GetSmileyTable()
{
    return Table();
}

void SetCustomSmiley(CWideString strCode, int nResId)
{
    InitSmileyTable();
    SmileyEntry*& pEntry = Table()[ToKey(strCode)];
    if (!pEntry)
        pEntry = new SmileyEntry;
    pEntry->m_nSource = SMILEY_SOURCE_PROGRAM;
    pEntry->m_nResId = static_cast<WORD>(nResId);
}

CImage* GetSmileyImage(const SmileyEntry* pEntry)
{
    if (!pEntry)
        return nullptr;
    switch (pEntry->m_nSource) {
    case SMILEY_SOURCE_SKIN:
        return KeptImage(pEntry, GetResV2Module(), pEntry->m_nResV2Id);
    case SMILEY_SOURCE_PROGRAM:
        return KeptImage(pEntry, GetModuleHandle(nullptr), pEntry->m_nResId);
    case SMILEY_SOURCE_FILE:
        return LoadFileImage(pEntry->m_strPath);
    default:
        return nullptr;
    }
}

CTextLineImage* MatchSmiley(CTextLine* pItems, UINT nIndex)
{
    if (!pItems || static_cast<UINT>(pItems->GetItemCount()) < nIndex + 1)
        return nullptr;
    InitSmileyTable();
    // The longest code wins, so ":-" followed by a longer code ending here is not cut short; among codes
    // of one length the first in key order.
    const CSmileyTable::value_type* pBest = nullptr;
    for (const auto& code : Table()) {
        if ((!pBest || code.first.size() > pBest->first.size()) && EndsWithCode(pItems, nIndex, code.first))
            pBest = &code;
    }
    if (!pBest)
        return nullptr;
    auto* pImage = new CTextLineImage;
    pImage->SetValue(new CWideString(pBest->first.c_str()));
    pImage->m_pEntry = pBest->second;
    if (!LoadSmileyImage(pImage)) {
        delete pImage;
        return nullptr;
    }
    return pImage;
}

BOOL LoadSmileyImage(CTextLineImage* pItem)
{
    if (!pItem || !pItem->m_pEntry)
        return FALSE;
    pItem->m_pImage = GetSmileyImage(pItem->m_pEntry);
    return pItem->m_pImage != nullptr;
}
