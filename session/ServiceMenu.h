// Service menus: a text of "key=value" fields separated by "&" that the service sends as a message,
// offering up to 16 answers. Values are percent-decoded and their placeholders expanded.
#pragma once

#include <windef.h>

#include <cstddef>

struct ProtocolContext;

constexpr size_t SERVICE_MENU_MAX_ITEMS = 16;

// Response conditions and content types.
constexpr BYTE SERVICE_MENU_CONDITION_MANUAL = 0;
constexpr BYTE SERVICE_MENU_CONDITION_AUTO = 1;
constexpr BYTE SERVICE_MENU_CONDITION_SILENT = 2;
constexpr BYTE SERVICE_MENU_CONTENT_W = 1;
constexpr BYTE SERVICE_MENU_CONTENT_A = 2;
constexpr BYTE SERVICE_MENU_CONTENT_U = 3;
constexpr BYTE SERVICE_MENU_CONTENT_Q = 4;
constexpr BYTE SERVICE_MENU_CONTENT_H = 5;
constexpr BYTE SERVICE_MENU_CONTENT_V = 6;

struct ServiceMenuItem
{
    WCHAR* m_pszDesc;
    BYTE m_nContentType;
    WCHAR* m_pszDest;
    WCHAR* m_pszContent; // null for an empty content
};

struct ServiceMenuRecord
{
    WCHAR* m_pszSubject;
    WCHAR* m_pszDesc;
    BYTE m_nCondition;
    WORD m_nItemCount;
    ServiceMenuItem m_aItems[SERVICE_MENU_MAX_ITEMS];
};

// Parses a zero-terminated menu text; null when a required field is missing or malformed.
ServiceMenuRecord* ParseServiceMenu(const ProtocolContext* pContext, const WCHAR* pText);
void FreeServiceMenu(ServiceMenuRecord* pMenu);

// Replaces every known "||KEY||" placeholder of pText (from CodecAlloc; consumed) and returns the new text
// (from CodecAlloc), or null when memory ran out.
WCHAR* ExpandPlaceholders(const ProtocolContext* pContext, WCHAR* pText);
// A new text with cchSpan characters at nStart replaced by pReplacement; frees pText. Null (pText left to
// the caller) when memory ran out.
WCHAR* ReplaceTextSpan(WCHAR* pText, size_t nStart, size_t cchSpan, const WCHAR* pReplacement);
