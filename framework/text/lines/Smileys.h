// The process-wide smiley table: emoticon codes (the 18 built-in text codes and the codes the client
// registers) mapped to where their pictures come from, and the pictures themselves, decoded once.
// The table is filled and changed on the window thread only; the pictures may be asked for from any thread.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "WideString.h"

class CImage;
class CTextLine;
class CTextLineImage;

enum
{
    SMILEY_SOURCE_SKIN = 0,    // m_nResV2Id in the second skin library
    SMILEY_SOURCE_PROGRAM = 1, // RT_RCDATA m_nResId of the program's own module
    SMILEY_SOURCE_FILE = 2,    // m_strPath
};

struct SmileyEntry
{
    int m_nResV2Id = 0;
    WORD m_nResId = 0;
    CWideString m_strPath;
    int m_nSource = SMILEY_SOURCE_SKIN;
};

// Keys compare code unit by code unit, so the client's codes (U+0014 first) sort before the built-in ones.
using CSmileyTable = std::map<std::u16string, SmileyEntry*>;

struct SmileyCode
{
    const WCHAR* pszCode;
    int nResV2Id;
};
extern const SmileyCode SMILEY_CODES[18];

// Fills the table from SMILEY_CODES when it is empty.
void InitSmileyTable();
CSmileyTable& GetSmileyTable();
// The code (made when missing) takes program resource nResId; a built-in code can be redirected too.
void SetCustomSmiley(CWideString strCode, int nResId);

// The entry's picture, decoded on first use and kept for the process (skin pictures by the image cache,
// program and file pictures here); NULL when it cannot be loaded.
CImage* GetSmileyImage(const SmileyEntry* pEntry);

// Whether the text of items 0..nIndex ends with a code of the table: a new image item for the longest
// such code, or NULL (also when its picture cannot be loaded).
CTextLineImage* MatchSmiley(CTextLine* pItems, UINT nIndex);
// Gives the item its entry's picture; FALSE without an entry or picture.
BOOL LoadSmileyImage(CTextLineImage* pItem);
