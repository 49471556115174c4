/*
 * Reads and writes the binary container that holds resources by type and name, and the string
 * blocks stored in it. Parsing checks the header, then each table entry, then sorts the entries to
 * find duplicates; the entries it returns point into the caller's buffer. Building goes the other
 * way: it sets aside a zeroed table, appends name records and data behind it, and patches each
 * offset in once it is known. BuildStringTable makes items ready for that builder, and
 * FindStringInBlock walks the bytes of one such block.
 */
#include <algorithm>
#include <cstring>

#include "ResourceContainer.h"
#include "StorageText.h"

// FindStringInBlock hands out block bytes as char16_t without converting them, so a big-endian
// host would see every character with its bytes swapped.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "resource containers are read in place");

namespace jxplat {

namespace {

constexpr uint8_t kMagic[4] = {'J', 'X', 'R', 'C'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 16;
constexpr uint32_t kNameFlag = 0x80000000u;
constexpr size_t kMaxName = 255;

// Put together byte by byte, so p needs no alignment, but the caller must have checked that four
// bytes are there.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void Put32(std::vector<uint8_t>* out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = uint8_t(value >> (8 * i));
}

// Decodes one type or name field of an entry. With bit 31 clear the value is the identifier
// itself; 0x80000040 instead means a name record at offset 64. That record must lie behind the
// entry table, start at an even offset and end inside the container.
bool ReadKey(const uint8_t* data, size_t size, size_t tableEnd, uint32_t value, CResourceKey* key)
{
    if (!(value & kNameFlag)) {
        if (value == 0 || value > 0xFFFF)
            return false;
        key->m_nId = WORD(value);
        return true;
    }
    const size_t offset = value & ~kNameFlag;
    if (offset < tableEnd || offset % 2 != 0 || offset + 2 > size)
        return false;
    const size_t length = Read16(data + offset);
    if (length == 0 || length > kMaxName || offset + 2 + 2 * length > size)
        return false;
    // A zero identifier is what makes IsName() true, which is also why an integer identifier of 0
    // is refused above.
    key->m_nId = 0;
    key->m_strName.resize(length);
    for (size_t i = 0; i < length; ++i)
        key->m_strName[i] = char16_t(Read16(data + offset + 2 + 2 * i));
    return true;
}

// Orders integer identifiers before names. Names are compared after case folding, so spellings
// that differ only in case count as equal and are caught as duplicates.
bool KeyLess(const CResourceKey& a, const CResourceKey& b)
{
    if (a.IsName() != b.IsName())
        return a.IsName() < b.IsName();
    if (!a.IsName())
        return a.m_nId < b.m_nId;
    std::u16string fa = a.m_strName;
    std::u16string fb = b.m_strName;
    for (auto& ch : fa)
        ch = char16_t(FoldCase(ch));
    for (auto& ch : fb)
        ch = char16_t(FoldCase(ch));
    return fa < fb;
}

} // namespace

bool CResourceKey::Matches(const CResourceKey& other) const
{
    if (IsName() != other.IsName())
        return false;
    return IsName() ? EqualNoCase(m_strName, other.m_strName) : m_nId == other.m_nId;
}

bool ParseResourceContainer(const uint8_t* data, size_t size, std::vector<CResourceEntry>* entries,
                            std::string* error)
{
    entries->clear();
    if (!data || size < kHeaderSize || memcmp(data, kMagic, 4) != 0) {
        *error = "not a resource container";
        return false;
    }
    if (Read16(data + 4) != kVersion || Read16(data + 6) != 0) {
        *error = "unknown container version";
        return false;
    }
    const size_t count = Read32(data + 8);
    if (Read32(data + 12) != size) {
        *error = "container size does not match (truncated or padded)";
        return false;
    }
    // Dividing the space that is left avoids a multiplication that a huge count could overflow: 48
    // bytes leave room for (48 - 16) / 16 = 2 entries.
    if (count > (size - kHeaderSize) / kEntrySize) {
        *error = "entry table beyond the end";
        return false;
    }
    const size_t tableEnd = kHeaderSize + count * kEntrySize;
    entries->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* raw = data + kHeaderSize + i * kEntrySize;
        CResourceEntry entry;
        const size_t offset = Read32(raw + 8);
        const size_t length = Read32(raw + 12);
        if (!ReadKey(data, size, tableEnd, Read32(raw), &entry.m_type) ||
            !ReadKey(data, size, tableEnd, Read32(raw + 4), &entry.m_name)) {
            *error = "bad resource type or name in entry " + std::to_string(i);
            entries->clear();
            return false;
        }
        // The test of offset against size comes before the subtraction, which would otherwise
        // wrap. An empty resource may sit exactly at the end.
        if (offset < tableEnd || offset % 8 != 0 || offset > size || length > size - offset) {
            *error = "resource data outside the container in entry " + std::to_string(i);
            entries->clear();
            return false;
        }
        entry.m_pData = data + offset;
        entry.m_cbData = DWORD(length);
        entries->push_back(std::move(entry));
    }
    // Pointers are sorted so that *entries keeps the order of the file. They are taken only after
    // the vector has stopped growing and stay valid from then on.
    std::vector<const CResourceEntry*> sorted;
    for (const CResourceEntry& entry : *entries)
        sorted.push_back(&entry);
    const auto less = [](const CResourceEntry* a, const CResourceEntry* b) {
        if (KeyLess(a->m_type, b->m_type) || KeyLess(b->m_type, a->m_type))
            return KeyLess(a->m_type, b->m_type);
        return KeyLess(a->m_name, b->m_name);
    };
    std::sort(sorted.begin(), sorted.end(), less);
    for (size_t i = 1; i < sorted.size(); ++i) {
        // In sorted order a neighbour that is not less must be equal, so one pass over adjacent
        // pairs finds every duplicate.
        if (!less(sorted[i - 1], sorted[i])) {
            *error = "two resources of the same type and name";
            entries->clear();
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> BuildResourceContainer(const std::vector<CResourceItem>& items)
{
    const size_t tableEnd = kHeaderSize + items.size() * kEntrySize;
    std::vector<uint8_t> out(tableEnd, 0);
    memcpy(out.data(), kMagic, 4);
    out[4] = uint8_t(kVersion);
    Put32(&out, 8, uint32_t(items.size()));

    // Returns the table value for a key, appending a name record when it has no identifier. The
    // append may move the buffer, so positions are kept as offsets, not pointers.
    const auto writeKey = [&](const CResourceKey& key) -> uint32_t {
        if (!key.IsName())
            return key.m_nId;
        if (out.size() % 2)
            out.push_back(0);
        const uint32_t offset = uint32_t(out.size());
        const size_t length = std::min(key.m_strName.size(), kMaxName);
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        for (size_t i = 0; i < length; ++i) {
            out.push_back(uint8_t(key.m_strName[i]));
            out.push_back(uint8_t(key.m_strName[i] >> 8));
        }
        return offset | kNameFlag;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const uint32_t type = writeKey(items[i].m_type);
        const uint32_t name = writeKey(items[i].m_name);
        Put32(&out, kHeaderSize + i * kEntrySize, type);
        Put32(&out, kHeaderSize + i * kEntrySize + 4, name);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // Rounds up to the next multiple of 8, as the parser demands: 61 becomes 64, and 64 stays.
        out.resize((out.size() + 7) & ~size_t(7), 0);
        Put32(&out, kHeaderSize + i * kEntrySize + 8, uint32_t(out.size()));
        Put32(&out, kHeaderSize + i * kEntrySize + 12, uint32_t(items[i].m_data.size()));
        out.insert(out.end(), items[i].m_data.begin(), items[i].m_data.end());
    }
    // Written last because the total is known only now; the parser refuses any other size.
    Put32(&out, 12, uint32_t(out.size()));
    return out;
}

std::vector<CResourceItem> BuildStringTable(const std::map<UINT, std::u16string>& strings)
{
    std::map<UINT, std::vector<const std::u16string*>> blocks;
    for (const auto& [id, text] : strings) {
        if (text.empty() || id > 0xFFFF)
            continue;
        // Identifier 37 goes to block 37 / 16 + 1 = 3, slot 37 % 16 = 5.
        auto& block = blocks[id / 16 + 1];
        block.resize(16, nullptr);
        block[id % 16] = &text;
    }
    std::vector<CResourceItem> items;
    for (const auto& [blockId, texts] : blocks) {
        CResourceItem item;
        item.m_type.m_nId = kResourceTypeString;
        item.m_name.m_nId = WORD(blockId);
        for (const std::u16string* text : texts) {
            // An empty slot still writes a zero length, because readers find a string by stepping
            // over those before it.
            const size_t length = text ? std::min<size_t>(text->size(), 0xFFFF) : 0;
            item.m_data.push_back(uint8_t(length));
            item.m_data.push_back(uint8_t(length >> 8));
            for (size_t i = 0; i < length; ++i) {
                item.m_data.push_back(uint8_t((*text)[i]));
                item.m_data.push_back(uint8_t((*text)[i] >> 8));
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool FindStringInBlock(const uint8_t* block, size_t size, UINT index, const char16_t** text, size_t* length)
{
    if (index > 15)
        return false;
    size_t pos = 0;
    // Needs no bound of its own: the walk ends at index, or earlier when the block runs out.
    for (UINT i = 0;; ++i) {
        if (pos + 2 > size)
            return false;
        const size_t count = Read16(block + pos);
        if (count > (size - pos - 2) / 2)
            return false;
        if (i == index) {
            if (count == 0)
                return false;
            *text = reinterpret_cast<const char16_t*>(block + pos + 2);
            *length = count;
            return true;
        }
        // Steps over the length and its characters: a string of 3 at position 0 puts the next at
        // 8.
        pos += 2 + 2 * count;
    }
}

} // namespace jxplat
