// The client's fixed tables: user faces, emoticons (codes and pictures), the search conditions and the
// quick phrases. One copy each, shared by every screen.
#pragma once

#include <windows.h>

constexpr int FACE_COUNT = 138;
constexpr int EMOTICON_COUNT = 105;
constexpr int AGE_RANGE_COUNT = 6;
constexpr int GENDER_COUNT = 3;
constexpr int PROVINCE_COUNT = 34;
constexpr int QUICK_PHRASE_COUNT = 10;

// Program picture of user face i.
extern const UINT FaceImageTable[FACE_COUNT];
// Program picture of emoticon i.
extern const UINT EmoticonImageTable[EMOTICON_COUNT];
// In-text code of emoticon i: U+0014 and one code character, NUL-terminated.
extern const WCHAR EmoticonCodeTable[EMOTICON_COUNT][3];
// Search conditions; their indexes are the values the search sends.
extern const WCHAR* const AgeRangeTable[AGE_RANGE_COUNT];
extern const WCHAR* const GenderTable[GENDER_COUNT];
extern const WCHAR* const ProvinceTable[PROVINCE_COUNT];
extern const WCHAR* const QuickPhraseList[QUICK_PHRASE_COUNT];

// A face index from outside (service, list files) may lie past the table; such an index means face 0.
inline int NormalizeFaceIndex(int nFace)
{
    return nFace >= 0 && nFace < FACE_COUNT ? nFace : 0;
}
inline UINT FaceImageId(int nFace)
{
    return FaceImageTable[NormalizeFaceIndex(nFace)];
}

// Registers the 105 emoticon codes with the process-wide smiley table, each with its own picture, so
// displayed texts show them as pictures. Window thread.
void RegisterEmoticonSmileys();
