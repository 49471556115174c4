/*
 * Turns the text of a service menu into a heap record of subject, description, condition and up to
 * 16 answers. ParseServiceMenu allocates the record and passes it through FillMenu, which finds
 * the fields, decodes each value and then expands its placeholders for the account. A text that
 * lacks a field or breaks a rule gives no record at all: FreeServiceMenu releases whatever was
 * filled so far. The texts in a record belong to it and are released with it.
 */
#include "ServiceMenu.h"

#include "Frame.h"
#include "ProtocolContext.h"
#include "Text16.h"

#include <cstring>

namespace {

WCHAR* NewText(size_t cch)
{
    return static_cast<WCHAR*>(CodecAlloc((cch + 1) * sizeof(WCHAR)));
}

// The value of a field: the key must open the text or follow an "&", so that "DESC=" is not found inside
// "RESPDESC=".
const WCHAR* FindField(const WCHAR* pText, const char* pKey)
{
    // A hit inside another key is skipped and the search goes on one character later: in
    // "RESPDESC=a&DESC=b" the first "DESC=" follows a "P", the second follows the "&" and is
    // taken. The result points into pText, so the value is not terminated at its "&".
    for (const WCHAR* p = FindAscii16(pText, pKey); p; p = FindAscii16(p + 1, pKey)) {
        if (p == pText || p[-1] == u'&')
            return p + std::strlen(pKey);
    }
    return nullptr;
}

// Percent-decodes cch characters at p into a new text and expands its placeholders.
WCHAR* DecodeSpan(const ProtocolContext* pContext, const WCHAR* p, size_t cch)
{
    WCHAR* pSpan = NewText(cch);
    WCHAR* pDecoded = NewText(cch);
    if (!pSpan || !pDecoded) {
        CodecFree(pSpan);
        CodecFree(pDecoded);
        return nullptr;
    }
    CopyText16(pSpan, p, cch);
    PercentDecode16(pSpan, pDecoded, cch);
    CodecFree(pSpan);
    // Placeholders are expanded after decoding, so an escaped "||" also counts, while a "%" in an
    // inserted value stays as it is. ExpandPlaceholders takes pDecoded over, on failure too.
    return ExpandPlaceholders(pContext, pDecoded);
}

// Splits a field's value at "," (up to its "&") and decodes each item; returns the number of items, or -1
// when there are more than the menu holds or memory ran out.
int DecodeList(const ProtocolContext* pContext, const WCHAR* pValue, WCHAR* apItems[SERVICE_MENU_MAX_ITEMS])
{
    int nCount = 0;
    const WCHAR* p = pValue;
    for (;;) {
        // Checked before each item, so 16 items pass and a comma behind the sixteenth ends in -1.
        // The items decoded until then stay in apItems for the caller to free.
        if (nCount == int(SERVICE_MENU_MAX_ITEMS))
            return -1;
        size_t cch = FieldLengthToCommaOrAmp(p);
        // An empty item counts but keeps its null pointer: "A,,B" gives three items with a null in
        // the middle, and an empty value gives one null item. Splitting before decoding keeps an
        // escaped comma inside its item.
        if (cch > 0) {
            apItems[nCount] = DecodeSpan(pContext, p, cch);
            if (!apItems[nCount])
                return -1;
        }
        ++nCount;
        p += cch;
        if (*p != u',')
            return nCount;
        ++p;
    }
}

int ContentTypeOf(WCHAR ch)
{
    switch (ch) {
    case u'W':
    case u'w':
        return SERVICE_MENU_CONTENT_W;
    case u'A':
    case u'a':
        return SERVICE_MENU_CONTENT_A;
    case u'U':
    case u'u':
        return SERVICE_MENU_CONTENT_U;
    case u'Q':
    case u'q':
        return SERVICE_MENU_CONTENT_Q;
    case u'H':
    case u'h':
        return SERVICE_MENU_CONTENT_H;
    case u'V':
    case u'v':
        return SERVICE_MENU_CONTENT_V;
    default:
        return -1;
    }
}

int ConditionOf(WCHAR ch)
{
    switch (ch) {
    case u'A':
    case u'a':
        return SERVICE_MENU_CONDITION_AUTO;
    case u'M':
    case u'm':
        return SERVICE_MENU_CONDITION_MANUAL;
    case u'S':
    case u's':
        return SERVICE_MENU_CONDITION_SILENT;
    default:
        return -1;
    }
}

void FreeList(WCHAR* apItems[SERVICE_MENU_MAX_ITEMS])
{
    for (size_t i = 0; i < SERVICE_MENU_MAX_ITEMS; ++i)
        CodecFree(apItems[i]);
}

bool FillMenu(const ProtocolContext* pContext, const WCHAR* pText, ServiceMenuRecord* pMenu)
{
    const WCHAR* pSubject = FindField(pText, "SUBJECT=");
    const WCHAR* pDesc = FindField(pText, "DESC=");
    const WCHAR* pCondition = FindField(pText, "RESPCONDITION=");
    const WCHAR* pItemDescs = FindField(pText, "RESPDESC=");
    const WCHAR* pTypes = FindField(pText, "RESPCONTENTTYPES=");
    const WCHAR* pDests = FindField(pText, "RESPDEST=");
    const WCHAR* pContents = FindField(pText, "RESPCONTENTS=");
    if (!pSubject || !pDesc || !pCondition || !pItemDescs || !pTypes || !pDests || !pContents)
        return false;

    pMenu->m_pszSubject = DecodeSpan(pContext, pSubject, FieldLengthToAmp(pSubject));
    pMenu->m_pszDesc = DecodeSpan(pContext, pDesc, FieldLengthToAmp(pDesc));
    if (!pMenu->m_pszSubject || !pMenu->m_pszDesc)
        return false;

    // Only the first letter of the value counts. An empty value puts the "&" or the terminator
    // here, which ConditionOf refuses.
    int nCondition = ConditionOf(*pCondition);
    if (nCondition < 0)
        return false;
    pMenu->m_nCondition = BYTE(nCondition);

    WCHAR* apDescs[SERVICE_MENU_MAX_ITEMS] = {};
    int nItems = DecodeList(pContext, pItemDescs, apDescs);
    // From here the record owns the decoded texts. With -1 the loop does not run, and FreeList
    // takes the partly filled array instead.
    for (int i = 0; i < nItems; ++i)
        pMenu->m_aItems[i].m_pszDesc = apDescs[i];
    if (nItems < 0) {
        FreeList(apDescs);
        return false;
    }
    pMenu->m_nItemCount = WORD(nItems);

    // Letters, with or without commas between them.
    int anTypes[SERVICE_MENU_MAX_ITEMS];
    int nTypes = 0;
    for (const WCHAR* p = pTypes; *p && *p != u'&'; ++p) {
        if (*p == u',')
            continue;
        int nType = ContentTypeOf(*p);
        if (nType < 0)
            return false;
        // Letters beyond the item count are checked but not kept, so a wrong one still rejects the
        // menu and anTypes cannot overflow.
        if (nTypes < nItems)
            anTypes[nTypes++] = nType;
    }
    if (nTypes == 0 || (nTypes < nItems && nItems == 1))
        return false;
    // With fewer types than items the first type goes to every item: three items with "W,A" all
    // get W, while "WAU" gives one each.
    for (int i = 0; i < nItems; ++i)
        pMenu->m_aItems[i].m_nContentType = BYTE(nTypes < nItems ? anTypes[0] : anTypes[i]);

    WCHAR* apDests[SERVICE_MENU_MAX_ITEMS] = {};
    int nDests = DecodeList(pContext, pDests, apDests);
    // There must be exactly one destination per description, empty ones included.
    if (nDests != nItems) {
        FreeList(apDests);
        return false;
    }
    for (int i = 0; i < nItems; ++i)
        pMenu->m_aItems[i].m_pszDest = apDests[i];

    WCHAR* apContents[SERVICE_MENU_MAX_ITEMS] = {};
    int nContents = DecodeList(pContext, pContents, apContents);
    if (nContents < 0) {
        FreeList(apContents);
        return false;
    }
    // Contents may differ in number: missing ones stay null, and surplus ones are freed below
    // because no item takes them.
    for (int i = 0; i < nItems; ++i)
        pMenu->m_aItems[i].m_pszContent = apContents[i];
    for (int i = nItems; i < int(SERVICE_MENU_MAX_ITEMS); ++i)
        CodecFree(apContents[i]);
    return true;
}

struct Placeholder
{
    const char* m_pszKey; // the text behind the opening "||", closing "||" included
    int m_nId;
};

enum
{
    PLACEHOLDER_KIVONO,
    PLACEHOLDER_KIVONICK,
    PLACEHOLDER_MOBILENO,
    PLACEHOLDER_LICENCE,
    PLACEHOLDER_TIME,
};

const Placeholder PLACEHOLDERS[] = {
    {"KIVONO||", PLACEHOLDER_KIVONO},     {"KIVONICK||", PLACEHOLDER_KIVONICK},
    {"MOBILENO||", PLACEHOLDER_MOBILENO}, {"LICENCE||", PLACEHOLDER_LICENCE},
    {"TIME||", PLACEHOLDER_TIME},
};

// The value of a placeholder, or false when it has none (TIME, an empty display text or mobile number).
bool PlaceholderValue(const ProtocolContext* pContext, int nId, WCHAR* pValue, size_t cchValue)
{
    // Zeroing the buffer terminates whatever is written and lets the final test recognise a value
    // that stayed empty.
    std::memset(pValue, 0, cchValue * sizeof(WCHAR));
    switch (nId) {
    case PLACEHOLDER_KIVONO:
        FormatDecimal16(pContext->m_nUin, pValue, cchValue);
        break;
    case PLACEHOLDER_KIVONICK:
        GetDisplayText(pContext, pValue, cchValue);
        break;
    case PLACEHOLDER_MOBILENO:
        CopyText16(pValue, pContext->m_szMobileNumber, cchValue - 1);
        break;
    case PLACEHOLDER_LICENCE:
        for (size_t i = 0; i < CLIENT_BLOCK_SIZE && i + 1 < cchValue && pContext->m_abClientBlock[i]; ++i)
            pValue[i] = WCHAR(pContext->m_abClientBlock[i]);
        break;
    default:
        return false;
    }
    return pValue[0] != 0;
}

} // namespace

WCHAR* ReplaceTextSpan(WCHAR* pText, size_t nStart, size_t cchSpan, const WCHAR* pReplacement)
{
    size_t cchText = TextLength16(pText);
    size_t cchNew = TextLength16(pReplacement);
    if (nStart + cchSpan > cchText)
        return nullptr;
    WCHAR* pResult = NewText(cchText - cchSpan + cchNew);
    if (!pResult)
        return nullptr;
    // Head, replacement and tail: cutting 10 characters at position 3 out of 20 and putting in 5
    // gives 3 + 5 + 7 = 15.
    CopyText16(pResult, pText, nStart);
    CopyText16(pResult + nStart, pReplacement, cchNew);
    CopyText16(pResult + nStart + cchNew, pText + nStart + cchSpan, cchText - nStart - cchSpan);
    CodecFree(pText);
    return pResult;
}

WCHAR* ExpandPlaceholders(const ProtocolContext* pContext, WCHAR* pText)
{
    if (!pText || !pContext)
        return pText;
    size_t i = 0;
    while (pText[i]) {
        if (pText[i] != u'|' || pText[i + 1] != u'|') {
            ++i;
            continue;
        }
        const WCHAR* pKey = pText + i + 2;
        bool bReplaced = false;
        for (const Placeholder& placeholder : PLACEHOLDERS) {
            size_t cchKey = std::strlen(placeholder.m_pszKey);
            if (CompareText16Ascii(pKey, placeholder.m_pszKey, cchKey) != 0)
                continue;
            WCHAR szValue[CLIENT_BLOCK_SIZE + 1];
            // A known placeholder without a value stays in the text as written.
            if (!PlaceholderValue(pContext, placeholder.m_nId, szValue, CLIENT_BLOCK_SIZE + 1))
                break;
            WCHAR* pNew = ReplaceTextSpan(pText, i, cchKey + 2, szValue);
            if (!pNew) {
                CodecFree(pText);
                return nullptr;
            }
            pText = pNew;
            // Skips the inserted value, so a nickname that contains "||KIVONO||" is not expanded
            // in turn.
            i += TextLength16(szValue);
            bReplaced = true;
            break;
        }
        // One step only, so that in "|||KIVONO||" the placeholder starting at the second bar is
        // still found.
        if (!bReplaced)
            ++i;
    }
    return pText;
}

ServiceMenuRecord* ParseServiceMenu(const ProtocolContext* pContext, const WCHAR* pText)
{
    if (!pContext || !pText)
        return nullptr;
    auto* pMenu = static_cast<ServiceMenuRecord*>(CodecAlloc(sizeof(ServiceMenuRecord)));
    if (!pMenu)
        return nullptr;
    // FreeServiceMenu visits every pointer of the record, so those FillMenu did not reach must be
    // null from the allocation.
    if (!FillMenu(pContext, pText, pMenu)) {
        FreeServiceMenu(pMenu);
        return nullptr;
    }
    return pMenu;
}

void FreeServiceMenu(ServiceMenuRecord* pMenu)
{
    if (!pMenu)
        return;
    CodecFree(pMenu->m_pszSubject);
    CodecFree(pMenu->m_pszDesc);
    for (ServiceMenuItem& item : pMenu->m_aItems) {
        CodecFree(item.m_pszDesc);
        CodecFree(item.m_pszDest);
        CodecFree(item.m_pszContent);
    }
    CodecFree(pMenu);
}
