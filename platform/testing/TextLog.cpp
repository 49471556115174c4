// CTextLog: the harness's view of the GDI's drawn-text log.
#include "jxplat/textlog.h"
#include "jxtest/harness.h"

namespace jxtest {

// Records the text the GDI draws and answers questions about it. The object holds no state of its
// own: construction empties and switches on the shared log, the queries reread LastTextDraws on
// each call, and destruction switches logging off and empties it. A second object would therefore
// wipe the first one's records.
CTextLog::CTextLog()
{
    jxplat::ClearTextDraws();
    jxplat::SetTextDrawLogging(true);
}

CTextLog::~CTextLog()
{
    jxplat::SetTextDrawLogging(false);
    jxplat::ClearTextDraws();
}

std::vector<CTextLog::Entry> CTextLog::Entries() const
{
    std::vector<Entry> out;
    for (const jxplat::TextDrawRecord& r : jxplat::LastTextDraws())
        out.push_back({r.strText, r.rcSurface, r.bScreen, r.crText});
    return out;
}

std::vector<std::u16string> CTextLog::Texts() const
{
    std::vector<std::u16string> out;
    for (const jxplat::TextDrawRecord& r : jxplat::LastTextDraws())
        out.push_back(r.strText);
    return out;
}

bool CTextLog::Drew(std::u16string_view text) const
{
    for (const jxplat::TextDrawRecord& r : jxplat::LastTextDraws())
        if (r.strText == text)
            return true;
    return false;
}

// An empty part is found in any text, so it only asks whether something was drawn.
bool CTextLog::DrewContaining(std::u16string_view part) const
{
    for (const jxplat::TextDrawRecord& r : jxplat::LastTextDraws())
        if (r.strText.find(part) != std::u16string::npos)
            return true;
    return false;
}

void CTextLog::Clear()
{
    jxplat::ClearTextDraws();
}

} // namespace jxtest
