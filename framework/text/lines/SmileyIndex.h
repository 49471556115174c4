// The codes of a smiley table grouped by their last character. A matcher is asked at nearly every
// character laid out, and most characters end no code: with the index it looks only at the few codes
// that can end where it stands, in the table's key order.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lines/Smileys.h"

class CSmileyIndex
{
public:
    using Code = std::pair<std::u16string, SmileyEntry*>;

    // Takes the table's codes as they are now; built again after the table changes.
    void Build(const CSmileyTable& table);
    // The codes ending with ch, in key order; NULL when none does.
    const std::vector<Code>* CodesEndingWith(WCHAR ch) const;
    // How many codes the index was built from.
    size_t GetCodeCount() const { return m_nCodes; }
    // The length of its longest code: how far back from a character a match can reach.
    size_t GetLongestCode() const { return m_nLongest; }
    // Whether some code ends with ch: a layout asks this at every character, so it costs no call.
    bool MayEnd(WCHAR ch) const { return (m_ends[ch >> 6] >> (ch & 63)) & 1u; }

private:
    // Code characters are nearly all below U+0100; the few others are searched.
    std::vector<Code> m_low[256];
    std::vector<std::pair<WCHAR, std::vector<Code>>> m_high;
    size_t m_nCodes = 0;
    size_t m_nLongest = 0;
    uint64_t m_ends[65536 / 64] = {}; // a bit per character that ends a code
};
