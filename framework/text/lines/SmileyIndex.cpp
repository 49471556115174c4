#include "lines/SmileyIndex.h"

void CSmileyIndex::Build(const CSmileyTable& table)
{
    for (auto& codes : m_low)
        codes.clear();
    m_high.clear();
    m_nCodes = table.size();
    for (const auto& code : table) {
        if (code.first.empty())
            continue;
        const WCHAR chLast = code.first.back();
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
