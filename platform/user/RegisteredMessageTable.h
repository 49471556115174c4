// The machine-wide table of registered window messages, as another process may have written it.
#pragma once

#include <string>
#include <unordered_map>

#include "windows.h"

namespace jxuser {

// Reads every well-formed line of the table's text into table, raising highest to the largest
// number read; malformed lines (a damaged file) are skipped.
void ParseRegisteredMessageTable(const std::string& text, std::unordered_map<std::u16string, UINT>* table,
                                 UINT* highest);

} // namespace jxuser
