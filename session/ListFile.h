// The text format shared by every list file: U+FEFF, then records ended by U+000C, written in the
// system code page. Files are replaced whole through a temporary file, so a reader or a crash never
// sees a half-written list.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

constexpr WCHAR LIST_RECORD_END = 0x000C;
constexpr WCHAR LIST_FIELD_SEPARATOR = u'/';

// 1 written, -1 failure (the old file, if any, is left as it was).
int WriteListFileRecords(const WCHAR* pszPath, const std::vector<std::u16string>& vecRecords);
// 1 read (also an empty file), 0 missing file or empty path. Empty records are skipped.
int ReadListFileRecords(const WCHAR* pszPath, std::vector<std::u16string>* pvecRecords);

// Splits off the field before the next separator from nPos on; false when there is no separator.
bool TakeListField(const std::u16string& strRecord, size_t* pnPos, std::u16string* pstrField);
std::u16string ListNumberText(DWORD nValue);
// A text field as written: a record end inside it would split the record, so it becomes a blank.
std::u16string ListFieldText(const WCHAR* pszText);
DWORD ListTextNumber(const std::u16string& strText);
