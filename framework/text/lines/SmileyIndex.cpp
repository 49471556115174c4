/*
 * Build sorts a table's codes into direct lists for last characters below 256 and searched groups
 * for the others, and marks each ending character in a bit map. CodesEndingWith returns pointers
 * into these lists, which the next Build invalidates.
 */
#include "lines/SmileyIndex.h"

#include <algorithm>
#include <iterator>

void CSmileyIndex::Build(const CSmileyTable& table)
{
    for (auto& codes : m_low)
        codes.clear();
    m_high.clear();
    std::fill(std::begin(m_ends), std::end(m_ends), 0);
    // An empty code is counted here, though the loop skips it.
    m_nCodes = table.size();
    m_nLongest = 0;
    for (const auto& code : table) {
        if (code.first.empty())
            continue;
        m_nLongest = std::max(m_nLongest, code.first.size());
        const WCHAR chLast = code.first.back();
        // Word is the character divided by 64, bit the remainder: U+56E7 sets bit 39 of word 347.
        m_ends[chLast >> 6] |= uint64_t{1} << (chLast & 63);
        if (chLast < 256) {
            m_low[chLast].emplace_back(code.first, code.second);
            continue;
        }
        auto it = m_high.begin();
        while (it != m_high.end() && it->first != chLast)
            ++it;
        if (it == m_high.end())
            it = m_high.emplace(m_high.end(), chLast, std::vector<Code>());
        it->second.emplace_back(code.first, code.second);
    }
}

const std::vector<CSmileyIndex::Code>* CSmileyIndex::CodesEndingWith(WCHAR ch) const
{
    if (ch < 256)
        return m_low[ch].empty() ? nullptr : &m_low[ch];
    for (const auto& group : m_high) {
        if (group.first == ch)
            return &group.second;
    }
    return nullptr;
}
