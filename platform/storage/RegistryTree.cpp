/*
 * Keeps registry keys and values as a tree in memory and turns that tree into lines of text and
 * back. Writing goes depth first from each root: a key line, its values, then its subkeys. Reading
 * goes line by line and remembers the key of the last key line, where the value lines after it
 * belong. The writing and reading helpers mirror each other, so a change to the escaping or to a
 * value form has to be made on both sides. Nothing here takes a lock; callers must keep other
 * threads away from the tree.
 */
#include <algorithm>
#include <cstdio>

#include "RegistryTree.h"
#include "StorageText.h"

namespace jxplat {

namespace {

constexpr std::string_view kHeader = "JXKIVO-REGISTRY 1";

// These characters delimit names and paths, start an escape or would break a line. Bytes from 0x80
// up are parts of UTF-8 characters and stay as they are.
bool NeedsEscape(unsigned char ch)
{
    return ch < 0x20 || ch == 0x7F || ch == '%' || ch == '"' || ch == '\\' || ch == '[' || ch == ']';
}

void AppendEncoded(std::u16string_view name, std::string* out)
{
    std::string utf8;
    if (!Utf16ToUtf8(name, &utf8)) {
        // Unpaired surrogates cannot be UTF-8: write every unit as an escaped code point instead.
        utf8.clear();
        // The whole name switches to this form, since DecodeName refuses a mixture: "A" followed
        // by a lone D800 becomes %u0041%uD800.
        for (char16_t ch : name) {
            char buffer[8];
            snprintf(buffer, sizeof buffer, "%%u%04X", unsigned(ch));
            utf8 += buffer;
        }
        *out += utf8;
        return;
    }
    for (unsigned char ch : utf8) {
        // A quote inside a name becomes %22, so the reader can take the next raw quote as the
        // closing one.
        if (NeedsEscape(ch)) {
            char buffer[4];
            snprintf(buffer, sizeof buffer, "%%%02X", ch);
            *out += buffer;
        } else {
            out->push_back(char(ch));
        }
    }
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool ParseHexNumber(std::string_view text, uint32_t* value)
{
    // Eight hex digits fill 32 bits; more would push the first ones out of the result. "1f" gives
    // 31, while a sign, a prefix or a space is refused.
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t result = 0;
    for (char ch : text) {
        const int d = HexDigit(ch);
        if (d < 0)
            return false;
        result = (result << 4) | uint32_t(d);
    }
    *value = result;
    return true;
}

// Reverses AppendEncoded; raw characters that must have been escaped are refused.
bool DecodeName(std::string_view text, std::u16string* out)
{
    // Bytes are gathered first and converted at the end, because one character can be spread over
    // several bytes or escapes.
    std::string utf8;
    std::u16string units;
    bool unitForm = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = text[i];
        if (ch == '%') {
            // "u" is not a hex digit, so %u cannot be mistaken for a two-digit escape.
            if (i + 1 < text.size() && text[i + 1] == 'u') {
                uint32_t unit = 0;
                if (i + 6 > text.size() || !ParseHexNumber(text.substr(i + 2, 4), &unit))
                    return false;
                units.push_back(char16_t(unit));
                unitForm = true;
                // The escape is six characters long; the loop's own step adds the sixth.
                i += 5;
                continue;
            }
            if (i + 2 >= text.size())
                return false;
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            utf8.push_back(char((hi << 4) | lo));
            i += 2;
            continue;
        }
        if (NeedsEscape(ch))
            return false;
        utf8.push_back(char(ch));
    }
    // Escaped units are accepted only when the entire name is written that way, as AppendEncoded
    // does it. A%uD800 is refused, because the order of the two parts is no longer known here.
    if (unitForm) {
        if (!utf8.empty())
            return false;
        *out = std::move(units);
        return true;
    }
    return Utf8ToUtf16(utf8, out);
}

// A value holding exactly one terminated UTF-16 string (its text without the terminator).
bool SingleString(const std::vector<uint8_t>& data, std::u16string* text)
{
    // Data that fails here is written as hex by AppendValue, so odd lengths, missing terminators
    // and embedded zeros are kept byte for byte.
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    text->clear();
    const size_t units = data.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        const char16_t ch = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        // A zero is accepted only as the last unit: 41 00 00 00 is "A", while 41 00 alone has no
        // terminator and fails.
        if (ch == 0)
            return i == units - 1;
        text->push_back(ch);
    }
    return false;
}

// The inverse of SingleString: low byte first, with the terminator added again, so "A" gives 41 00
// 00 00.
std::vector<uint8_t> StringBytes(std::u16string_view text)
{
    std::vector<uint8_t> data;
    data.reserve(text.size() * 2 + 2);
    for (char16_t ch : text) {
        data.push_back(uint8_t(ch));
        data.push_back(uint8_t(ch >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

void AppendValue(const CRegistryValue& value, std::string* out)
{
    // The default value has no name and is written as @; the parser refuses an empty quoted name.
    if (value.m_strName.empty()) {
        *out += "@=";
    } else {
        out->push_back('"');
        AppendEncoded(value.m_strName, out);
        *out += "\"=";
    }
    std::u16string text;
    char buffer[32];
    // Type and size must both fit, or the short form would lose data. The bytes 02 01 00 00 become
    // dword:00000102, and a type 4 value of any other length is written as hex.
    if (value.m_dwType == 4 && value.m_data.size() == 4) {
        const uint32_t number = value.m_data[0] | (value.m_data[1] << 8) | (value.m_data[2] << 16) |
                                (uint32_t(value.m_data[3]) << 24);
        snprintf(buffer, sizeof buffer, "dword:%08x", number);
        *out += buffer;
    } else if ((value.m_dwType == 1 || value.m_dwType == 2) && SingleString(value.m_data, &text)) {
        *out += value.m_dwType == 1 ? "sz:\"" : "expand:\"";
        AppendEncoded(text, out);
        out->push_back('"');
    } else {
        // The general form for whatever the short ones cannot hold: type 3 with the bytes 0a ff
        // gives hex(3):0aff. Empty data leaves nothing after the colon, which the parser accepts.
        snprintf(buffer, sizeof buffer, "hex(%x):", unsigned(value.m_dwType));
        *out += buffer;
        for (uint8_t byte : value.m_data) {
            snprintf(buffer, sizeof buffer, "%02x", byte);
            *out += buffer;
        }
    }
    out->push_back('\n');
}

void AppendKey(const CRegistryKey& key, const std::string& path, std::string* out)
{
    *out += "[" + path + (key.IsVolatile() ? "] volatile\n" : "]\n");
    // Values must follow their own key line before any subkey's line, since the parser gives a
    // value to the last key it has seen.
    for (const CRegistryValue& value : key.Values())
        AppendValue(value, out);
    for (const auto& subkey : key.Subkeys()) {
        std::string child = path + "\\";
        // Only the new name is encoded. The path so far already is, and encoding it again would
        // also escape its separators.
        AppendEncoded(subkey->Name(), &child);
        AppendKey(*subkey, child, out);
    }
}

bool ParseKeyLine(std::string_view line, CRegistryTree* tree, CRegistryKey** current, std::string* error)
{
    constexpr std::string_view kVolatile = " volatile";
    // The mark stands outside the brackets, so a key whose name ends in " volatile" is not
    // confused with it.
    const bool isVolatile = line.ends_with(kVolatile);
    if (isVolatile)
        line.remove_suffix(kVolatile.size());
    if (line.size() < 2 || line.back() != ']') {
        *error = "key line without ']'";
        return false;
    }
    line = line.substr(1, line.size() - 2);
    // Without a backslash find returns npos, and min turns that into the end of the line: the key
    // is a root.
    const size_t rootEnd = std::min(line.find('\\'), line.size());
    std::u16string rootName;
    Utf8ToUtf16(line.substr(0, rootEnd), &rootName);
    int root = -1;
    for (int i = 0; i < CRegistryTree::kRootCount; ++i)
        if (rootName == CRegistryTree::RootName(i))
            root = i;
    if (root < 0) {
        *error = "unknown root key";
        return false;
    }
    // Every name is checked before any key is made, so a damaged line leaves no half of its path behind.
    std::vector<std::u16string> names;
    size_t pos = rootEnd;
    // pos stands on the backslash before the next name. For HKEY_USERS\A\B it goes from 10 to 12
    // to 14 and yields "A" and "B". A backslash inside a name is written %5C, so each raw one
    // separates.
    while (pos < line.size()) {
        const size_t end = std::min(line.find('\\', pos + 1), line.size());
        std::u16string name;
        // An empty name comes from a doubled or trailing backslash. It is refused here, whereas
        // SplitSubkey drops it.
        if (!DecodeName(line.substr(pos + 1, end - pos - 1), &name) || name.empty() ||
            name.size() > kRegistryMaxKeyName || names.size() >= kRegistryMaxDepth) {
            *error = "bad key name";
            return false;
        }
        names.push_back(std::move(name));
        pos = end;
    }
    // CRegistryTree::DropVolatile removes keys below the roots but not a root itself, so the mark
    // would have no effect there.
    if (isVolatile && names.empty()) {
        *error = "a root key cannot be volatile";
        return false;
    }
    CRegistryKey* key = &tree->Root(root);
    for (const std::u16string& name : names) {
        bool created = false;
        key = key->OpenSubkey(name, &created);
    }
    // The line decides for a key that exists already too, so if a key appears twice, the later
    // line's setting holds.
    key->SetVolatile(isVolatile);
    *current = key;
    return true;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* data)
{
    // Two digits make a byte, with nothing between them; empty text is valid and gives no bytes.
    // After a failure data may be partly filled.
    if (text.size() % 2 != 0)
        return false;
    data->clear();
    data->reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        data->push_back(uint8_t((hi << 4) | lo));
    }
    return true;
}

bool ParseQuotedText(std::string_view text, std::u16string* out)
{
    // The length check keeps a single quote character from serving as both the opening and the
    // closing one.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    return DecodeName(text.substr(1, text.size() - 2), out);
}

bool ParseValueLine(std::string_view line, CRegistryKey* current, std::string* error)
{
    if (!current) {
        *error = "value without a key";
        return false;
    }
    std::u16string name;
    size_t pos = 0;
    // The caller passes only lines that begin with @ or a quote, so there is a first character.
    if (line[0] == '@') {
        pos = 1;
    } else {
        const size_t close = line.find('"', 1);
        if (close == std::string_view::npos || !DecodeName(line.substr(1, close - 1), &name) ||
            name.empty() || name.size() > kRegistryMaxValueName) {
            *error = "bad value name";
            return false;
        }
        pos = close + 1;
    }
    if (pos >= line.size() || line[pos] != '=') {
        *error = "value without '='";
        return false;
    }
    const std::string_view form = line.substr(pos + 1);
    std::vector<uint8_t> data;
    DWORD type = 0;
    std::u16string text;
    uint32_t number = 0;
    if (form.starts_with("dword:")) {
        // 14 is the length of "dword:" plus exactly eight digits; a shortened number is refused.
        if (form.size() != 14 || !ParseHexNumber(form.substr(6), &number)) {
            *error = "bad dword";
            return false;
        }
        type = 4;
        data = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
    } else if (form.starts_with("sz:") || form.starts_with("expand:")) {
        const bool plain = form.starts_with("sz:");
        // 3 and 7 are the lengths of "sz:" and "expand:".
        if (!ParseQuotedText(form.substr(plain ? 3 : 7), &text)) {
            *error = "bad text value";
            return false;
        }
        type = plain ? 1 : 2;
        data = StringBytes(text);
    } else if (form.starts_with("hex(")) {
        // The digits between "hex(" and "):" are the type, so hex(7):4100 gives type 7 with the
        // bytes 41 00.
        const size_t close = form.find("):");
        if (close == std::string_view::npos || !ParseHexNumber(form.substr(4, close - 4), &number) ||
            !ParseHexBytes(form.substr(close + 2), &data)) {
            *error = "bad binary value";
            return false;
        }
        type = number;
    } else {
        *error = "unknown value form";
        return false;
    }
    // A name that occurs twice under a key keeps its first place and spelling but takes the later
    // data.
    current->SetValue(name, type, std::move(data));
    return true;
}

} // namespace

// Searches in stored order, ignoring case. The parent owns the key; the pointer stays good when
// siblings are added, because the list holds pointers and not the keys themselves.
CRegistryKey* CRegistryKey::FindSubkey(std::u16string_view name) const
{
    for (const auto& key : m_subkeys)
        if (EqualNoCase(key->m_strName, name))
            return key.get();
    return nullptr;
}

CRegistryKey* CRegistryKey::OpenSubkey(std::u16string_view name, bool* created)
{
    if (CRegistryKey* key = FindSubkey(name)) {
        *created = false;
        return key;
    }
    *created = true;
    // Name length and emptiness are not checked here; SplitSubkey and ParseKeyLine do that before
    // calling.
    m_subkeys.push_back(std::make_unique<CRegistryKey>(std::u16string(name)));
    return m_subkeys.back().get();
}

bool CRegistryKey::RemoveSubkey(std::u16string_view name)
{
    auto it = std::find_if(m_subkeys.begin(), m_subkeys.end(),
                           [&](const auto& key) { return EqualNoCase(key->m_strName, name); });
    if (it == m_subkeys.end())
        return false;
    // Destroys the key with everything below it, so pointers into that part of the tree are dead
    // afterwards.
    m_subkeys.erase(it);
    return true;
}

// The pointer leads into the list of values itself, so adding or removing a value can make it
// invalid.
CRegistryValue* CRegistryKey::FindValue(std::u16string_view name)
{
    for (CRegistryValue& value : m_values)
        if (EqualNoCase(value.m_strName, name))
            return &value;
    return nullptr;
}

void CRegistryKey::SetValue(std::u16string_view name, DWORD type, std::vector<uint8_t> data)
{
    // An existing value is replaced in place and keeps its position and first spelling, so its
    // index for RegEnumValueW does not change.
    if (CRegistryValue* value = FindValue(name)) {
        value->m_dwType = type;
        value->m_data = std::move(data);
        return;
    }
    m_values.push_back(CRegistryValue{std::u16string(name), type, std::move(data)});
}

bool CRegistryKey::RemoveValue(std::u16string_view name)
{
    auto it = std::find_if(m_values.begin(), m_values.end(),
                           [&](const CRegistryValue& value) { return EqualNoCase(value.m_strName, name); });
    if (it == m_values.end())
        return false;
    m_values.erase(it);
    return true;
}

void CRegistryKey::DropVolatile()
{
    // A volatile key takes its whole subtree along, whatever the keys below it are marked as. Only
    // the keys that remain are searched further.
    std::erase_if(m_subkeys, [](const auto& key) { return key->m_bVolatile; });
    for (const auto& key : m_subkeys)
        key->DropVolatile();
}

// Stricter than lookup: spelling counts, and so does order, so the same values added in a
// different order compare unequal.
bool CRegistryKey::operator==(const CRegistryKey& other) const
{
    if (m_strName != other.m_strName || m_bVolatile != other.m_bVolatile ||
        m_values.size() != other.m_values.size() || m_subkeys.size() != other.m_subkeys.size())
        return false;
    for (size_t i = 0; i < m_values.size(); ++i) {
        const CRegistryValue& a = m_values[i];
        const CRegistryValue& b = other.m_values[i];
        if (a.m_strName != b.m_strName || a.m_dwType != b.m_dwType || a.m_data != b.m_data)
            return false;
    }
    for (size_t i = 0; i < m_subkeys.size(); ++i)
        if (!(*m_subkeys[i] == *other.m_subkeys[i]))
            return false;
    return true;
}

// The position is the root's index, and PredefinedRoot returns the same numbers. root must lie
// between 0 and kRootCount - 1; it is not checked.
const char16_t* CRegistryTree::RootName(int root)
{
    static const char16_t* const kNames[kRootCount] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER",
                                                       u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"};
    return kNames[root];
}

void CRegistryTree::Clear()
{
    // The root objects stay where they are and only their content is replaced, but pointers to
    // keys below them become invalid.
    for (CRegistryKey& root : m_roots)
        root = CRegistryKey();
}

void CRegistryTree::DropVolatile()
{
    for (CRegistryKey& root : m_roots)
        root.DropVolatile();
}

bool CRegistryTree::operator==(const CRegistryTree& other) const
{
    for (int i = 0; i < kRootCount; ++i)
        if (!(m_roots[i] == other.m_roots[i]))
            return false;
    return true;
}

// Returns false if any line is damaged, yet the tree then holds what the other lines gave. The
// caller decides: LoadTree keeps that part, SeedRegistry throws it away.
bool ParseRegistryText(std::string_view text, CRegistryTree* tree, std::string* bootId, std::string* error)
{
    tree->Clear();
    bootId->clear();
    error->clear();
    // An editor's byte-order mark is no damage.
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    if (text.starts_with(kUtf8Bom))
        text.remove_prefix(kUtf8Bom.size());
    CRegistryKey* current = nullptr;
    size_t pos = 0;
    size_t lineNumber = 0;
    size_t damaged = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack its line end.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Lets a file saved with Windows line ends be read.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        bool ok = true;
        std::string reason;
        // A wrong first line counts as damage, but the lines after it are still read. Empty text
        // has no first line and gives an empty tree without an error.
        if (lineNumber == 1) {
            ok = line == kHeader;
            if (!ok)
                reason = "not a registry file";
        } else if (line.empty() || line[0] == '#') {
            // Empty lines and # comments are not kept in the tree, so they vanish from the file at
            // the next write.
            continue;
        } else if (line.starts_with("boot ") && lineNumber == 2) {
            // The host's boot id is printable text; control characters would not survive a rewrite.
            *bootId = line.substr(5);
            ok = std::none_of(bootId->begin(), bootId->end(),
                              [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
            if (!ok) {
                bootId->clear();
                reason = "bad boot id";
            }
        } else if (line[0] == '[') {
            ok = ParseKeyLine(line, tree, &current, &reason);
            // The values under a damaged key line have no key to go to; they must not land in the one before.
            if (!ok)
                current = nullptr;
        } else if (line[0] == '"' || line[0] == '@') {
            ok = ParseValueLine(line, current, &reason);
        } else {
            ok = false;
            reason = "unknown line";
        }
        // The error names only the first damaged line, because damaged is 0 just once; the counter
        // goes up for damaged lines alone.
        if (!ok && damaged++ == 0)
            *error = "line " + std::to_string(lineNumber) + ": " + reason;
    }
    if (damaged > 1)
        *error += " (" + std::to_string(damaged) + " damaged lines skipped)";
    return damaged == 0;
}

std::string FormatRegistryText(const CRegistryTree& tree, const std::string& bootId)
{
    std::string out(kHeader);
    out.push_back('\n');
    // An id with a line break would spill onto a third line. Without the boot line a reader gets
    // an empty id.
    if (!bootId.empty() && bootId.find('\n') == std::string::npos)
        out += "boot " + bootId + "\n";
    for (int i = 0; i < CRegistryTree::kRootCount; ++i) {
        std::string path;
        Utf16ToUtf8(CRegistryTree::RootName(i), &path);
        // Each root gets its line even when it is empty. The root names contain nothing that needs
        // escaping, so they serve as the start of the path unchanged.
        AppendKey(tree.Root(i), path, &out);
    }
    return out;
}

} // namespace jxplat
