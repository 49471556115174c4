// The resource container: the file format of data modules and of the program's embedded resources.
//
// All numbers little-endian.
//   header (16 bytes): "JXRC", u16 version 1, u16 0, u32 entry count, u32 total size of the container
//   entries (16 bytes each, from offset 16): u32 type, u32 name, u32 data offset, u32 data size
//     a type or name below 0x10000 (not 0) is an integer identifier; with bit 31 set, the low 31 bits are
//     the offset of a name record: u16 length (1 to 255 characters), then the UTF-16 characters
//   name records (2-aligned) and data (8-aligned) follow the entry table, inside the total size.
// A loader checks every offset and size; a container that breaks any rule does not load.
//
// String tables (RT_STRING) are kept as the handset keeps them: block (id / 16) + 1 holds the strings
// id & ~15 to id | 15, each as a u16 length followed by that many characters (not terminated).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "windef.h"

namespace jxplat {

// A resource type or name: an integer identifier, or a name (compared without case).
struct CResourceKey
{
    WORD m_nId = 0;
    std::u16string m_strName;

    bool IsName() const { return m_nId == 0; }
    bool Matches(const CResourceKey& other) const;
};

struct CResourceEntry
{
    CResourceKey m_type;
    CResourceKey m_name;
    const uint8_t* m_pData = nullptr;
    DWORD m_cbData = 0;
};

struct CResourceItem
{
    CResourceKey m_type;
    CResourceKey m_name;
    std::vector<uint8_t> m_data;
};

constexpr WORD kResourceTypeString = 6;

// data must stay alive (and 8-aligned, so string tables can be read in place) while the entries are used.
bool ParseResourceContainer(const uint8_t* data, size_t size, std::vector<CResourceEntry>* entries,
                            std::string* error);
// The items must add up to well under 4 GiB (offsets are 32 bits); names longer than 255 are cut.
std::vector<uint8_t> BuildResourceContainer(const std::vector<CResourceItem>& items);

// The RT_STRING blocks that hold these strings (empty strings are left out, as absent ones are).
std::vector<CResourceItem> BuildStringTable(const std::map<UINT, std::u16string>& strings);
// Finds string index (0 to 15) of a block; false when absent, empty or when the block is malformed.
// *text points into the block.
bool FindStringInBlock(const uint8_t* block, size_t size, UINT index, const char16_t** text, size_t* length);

} // namespace jxplat
