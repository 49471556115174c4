// respack: packs the resources a manifest lists into one resource container.
//
//   respack [--depfile FILE] [--embed-source FILE.cpp] MANIFEST OUTPUT
//
// Manifest lines (blank lines and lines starting with '#' are skipped; a field may be "quoted"):
//   TYPE NAME FILE       TYPE: a number, RCDATA, BITMAP, ICON, HTML, ... or a name; NAME: a number or a name
//   STRINGTABLE FILE     FILE holds "ID TEXT" lines in UTF-8 (\n, \t and \\ escapes), packed as RT_STRING
// FILE paths are relative to the manifest's folder. --depfile writes the inputs for the build tool;
// --embed-source writes a C++ file that links the container into a program as its own resources.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ResourceContainer.h"
#include "StorageText.h"

using namespace jxplat;

namespace {

// Filled by ParseOptions. An empty depfile or embedSource means that output was not asked for, and
// main skips it.
struct Options
{
    std::string manifest;
    std::string output;
    std::string depfile;
    std::string embedSource;
};

// Turns one manifest into items ready for BuildResourceContainer. Pack appends to the lists
// without clearing them, so use a fresh object for each manifest. Items() is complete only after
// Pack returned true; after a failure it may hold the items read before the bad line, and Error()
// says where packing stopped.
class CPacker
{
public:
    bool Pack(const std::string& manifestPath);
    const std::vector<CResourceItem>& Items() const { return m_items; }
    const std::vector<std::string>& Inputs() const { return m_inputs; }
    const std::string& Error() const { return m_strError; }

private:
    // Returns false in every case, so that callers can record the message and leave in one
    // statement.
    bool Fail(const std::string& where, const std::string& what)
    {
        m_strError = where + ": " + what;
        return false;
    }
    bool ReadFile(const std::string& path, std::string* content);
    bool AddStringTable(const std::string& path, const std::string& where);

    std::string m_strFolder;
    std::vector<CResourceItem> m_items;
    // Each file that was opened, in reading order with the manifest first; a file listed twice
    // appears twice. main writes these as the depfile's prerequisites.
    std::vector<std::string> m_inputs;
    std::string m_strError;
};

// Splits on spaces and tabs. A quote counts only at the start of a field and has no escapes, and a
// missing closing quote takes the rest of the line. For example, RCDATA "my logo" a.bin gives
// three fields, the second being my logo, while "" gives an empty field.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        // Trailing blanks end up here; without the break they would add an empty field and upset
        // the field counts Pack checks.
        if (pos >= line.size())
            break;
        std::string field;
        if (line[pos] == '"') {
            const size_t close = line.find('"', pos + 1);
            field = line.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
            pos = close == std::string::npos ? line.size() : close + 1;
        } else {
            const size_t end = line.find_first_of(" \t", pos);
            field = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? line.size() : end;
        }
        fields.push_back(field);
    }
    return fields;
}

// Accepts plain digits only, with no sign or blanks. Six digits at most keep std::stoul from
// overflowing and throwing, but still allow 999999, so callers must check the 16-bit range
// themselves. On failure *value is left alone.
bool ParseNumber(const std::string& text, unsigned long* value)
{
    if (text.empty() || text.size() > 6)
        return false;
    for (char ch : text)
        if (ch < '0' || ch > '9')
            return false;
    *value = std::stoul(text);
    return true;
}

// Tries a number first, then, for types only, the known words, and last a free name. The words
// match in exact case, so html becomes a type named "html" instead of number 23.
bool ParseKey(const std::string& text, bool isType, CResourceKey* key)
{
    static const std::map<std::string, WORD> kTypes = {
        {"CURSOR", 1},        {"BITMAP", 2},      {"ICON", 3},        {"MENU", 4},    {"DIALOG", 5},
        {"STRING", 6},        {"FONT", 8},        {"ACCELERATOR", 9}, {"RCDATA", 10}, {"MESSAGETABLE", 11},
        {"GROUP_CURSOR", 12}, {"GROUP_ICON", 14}, {"VERSION", 16},    {"HTML", 23}};
    unsigned long number = 0;
    if (ParseNumber(text, &number)) {
        // Zero is refused because a named key carries m_nId 0. A number out of range, such as
        // 70000, is an error and does not fall back to being a name.
        if (number == 0 || number > 0xFFFF)
            return false;
        key->m_nId = WORD(number);
        return true;
    }
    if (isType) {
        auto it = kTypes.find(text);
        if (it != kTypes.end()) {
            key->m_nId = it->second;
            return true;
        }
    }
    key->m_nId = 0;
    // The limit of 255 counts UTF-8 bytes, before the conversion to UTF-16.
    return !text.empty() && text.size() <= 255 && Utf8ToUtf16(text, &key->m_strName);
}

bool CPacker::ReadFile(const std::string& path, std::string* content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    // An empty file makes this insertion set the fail bit of buffer, but str() still returns an
    // empty string, so empty files are read successfully.
    buffer << in.rdbuf();
    *content = buffer.str();
    m_inputs.push_back(path);
    return true;
}

// Collects the lines in a map by id, then lets BuildStringTable turn them into items. Repeated ids
// are caught here only within one file; items of separate tables that share a type and name are
// caught by the check at the end of Pack.
bool CPacker::AddStringTable(const std::string& path, const std::string& where)
{
    std::string content;
    if (!ReadFile(path, &content))
        return Fail(where, "cannot read " + path);
    // A byte order mark would otherwise stick to the first line and make its id fail ParseNumber.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);
    std::map<UINT, std::u16string> strings;
    std::istringstream lines(content);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string at = path + ":" + std::to_string(number);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // The id must start in the first column: a leading blank puts gap at 0 and leaves an empty
        // id, which ParseNumber refuses.
        const size_t gap = line.find_first_of(" \t");
        unsigned long id = 0;
        if (gap == std::string::npos || !ParseNumber(line.substr(0, gap), &id) || id > 0xFFFF)
            return Fail(at, "expected \"ID TEXT\"");
        std::string text;
        // Skips the blanks after the id but keeps those at the end of the line. In 12 a\nb the gap
        // is 2, copying starts at index 3, and the text becomes a, a line break, b. With nothing
        // after the gap the loop does not run and the empty text is refused below.
        for (size_t i = line.find_first_not_of(" \t", gap); i != std::string::npos && i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 >= line.size()) {
                text.push_back(line[i]);
                continue;
            }
            const char next = line[++i];
            text.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
        }
        std::u16string wide;
        if (!Utf8ToUtf16(text, &wide) || wide.empty())
            return Fail(at, "the text must be non-empty UTF-8");
        if (!strings.emplace(UINT(id), wide).second)
            return Fail(at, "string " + std::to_string(id) + " given twice");
    }
    for (CResourceItem& item : BuildStringTable(strings))
        m_items.push_back(std::move(item));
    return true;
}

// Reads the manifest line by line and stops at the first error. The size and duplicate checks come
// last because they need the items of all lines, string tables included.
bool CPacker::Pack(const std::string& manifestPath)
{
    const size_t slash = manifestPath.rfind('/');
    // res/app.txt gives res and app.txt gives a dot. /app.txt gives an empty folder, which still
    // works because a slash is added before each file name.
    m_strFolder = slash == std::string::npos ? std::string(".") : manifestPath.substr(0, slash);
    std::string content;
    if (!ReadFile(manifestPath, &content))
        return Fail(manifestPath, "cannot read the manifest");
    std::istringstream lines(content);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string at = manifestPath + ":" + std::to_string(number);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> fields = SplitFields(line);
        // Unlike in a string table, the # may follow blanks here, since SplitFields has already
        // dropped them.
        if (fields.empty() || fields[0][0] == '#')
            continue;
        if (fields[0] == "STRINGTABLE") {
            if (fields.size() != 2)
                return Fail(at, "expected STRINGTABLE FILE");
            // AddStringTable has already set the error, often with the table's own line number, so
            // it must not be overwritten here.
            if (!AddStringTable(m_strFolder + "/" + fields[1], at))
                return false;
            continue;
        }
        if (fields.size() != 3)
            return Fail(at, "expected TYPE NAME FILE");
        CResourceItem item;
        if (!ParseKey(fields[0], true, &item.m_type) || !ParseKey(fields[1], false, &item.m_name))
            return Fail(at, "bad type or name");
        // ParseKey has already turned known words into numbers, so this catches the type in either
        // spelling.
        if (!item.m_type.IsName() && item.m_type.m_nId == kResourceTypeString)
            return Fail(at, "strings are packed with STRINGTABLE");
        std::string data;
        const std::string file = fields[2][0] == '/' ? fields[2] : m_strFolder + "/" + fields[2];
        if (!ReadFile(file, &data))
            return Fail(at, "cannot read " + file);
        item.m_data.assign(data.begin(), data.end());
        m_items.push_back(std::move(item));
    }
    // Offsets and sizes are 32 bits; keep well below that (names and alignment add a little).
    uint64_t total = 0;
    // The 16 bytes per item are an allowance for overhead, and the 64-bit sum cannot wrap before
    // it is compared.
    for (const CResourceItem& item : m_items)
        total += item.m_data.size() + 16;
    if (total > 0xF0000000u)
        return Fail(manifestPath, "the resources do not fit in one container");
    // Compares each pair once, so the work grows with the square of the count: 1000 items take
    // 499500 comparisons.
    for (size_t i = 0; i < m_items.size(); ++i)
        for (size_t j = i + 1; j < m_items.size(); ++j)
            if (m_items[i].m_type.Matches(m_items[j].m_type) && m_items[i].m_name.Matches(m_items[j].m_name))
                return Fail(manifestPath, "two resources of the same type and name");
    return true;
}

std::string DepfileEscape(const std::string& path)
{
    std::string out;
    for (char ch : path) {
        if (ch == ' ' || ch == '#' || ch == '\\')
            out.push_back('\\');
        if (ch == '$')
            out.push_back('$');
        out.push_back(ch);
    }
    return out;
}

// The container's path goes into an assembler string inside a C++ string: keep it to plain characters.
bool PlainPath(const std::string& path)
{
    return path.find_first_of("\"\\\n") == std::string::npos;
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush pushes buffered bytes out now, so a full disk is reported as well as a failed
    // open.
    return bool(out.flush());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Written beside and renamed, so a failed run never leaves half a container for the build to use.
    const std::string temporary = path + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Must succeed before the rename, or a short file would replace the previous container.
    if (!out.flush())
        return false;
    out.close();
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Only prefixes the current folder; dot segments and symbolic links stay as they are.
std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[4096];
    return std::string(getcwd(buffer, sizeof buffer) ? buffer : ".") + "/" + path;
}

bool ParseOptions(int argc, char** argv, Options* options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, falls through to the next branch and is
        // refused. When an option is repeated, the last value wins.
        if ((arg == "--depfile" || arg == "--embed-source") && i + 1 < argc)
            (arg == "--depfile" ? options->depfile : options->embedSource) = argv[++i];
        else if (arg.starts_with("--"))
            return false;
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2)
        return false;
    options->manifest = positional[0];
    options->output = positional[1];
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        fprintf(stderr, "usage: respack [--depfile FILE] [--embed-source FILE.cpp] MANIFEST OUTPUT\n");
        return 2;
    }
    CPacker packer;
    if (!packer.Pack(options.manifest)) {
        fprintf(stderr, "respack: %s\n", packer.Error().c_str());
        return 1;
    }
    // The container is written first; if a later step fails, the new container stays in place and
    // the exit code is 1.
    if (!WriteBytes(options.output, BuildResourceContainer(packer.Items()))) {
        fprintf(stderr, "respack: cannot write %s\n", options.output.c_str());
        return 1;
    }
    if (!options.depfile.empty()) {
        std::string text = DepfileEscape(AbsolutePath(options.output)) + ":";
        for (const std::string& input : packer.Inputs())
            text += " \\\n  " + DepfileEscape(AbsolutePath(input));
        if (!WriteText(options.depfile, text + "\n")) {
            fprintf(stderr, "respack: cannot write %s\n", options.depfile.c_str());
            return 1;
        }
    }
    if (!options.embedSource.empty()) {
        if (!PlainPath(AbsolutePath(options.output))) {
            fprintf(stderr, "respack: the output path may not hold quotes or backslashes\n");
            return 1;
        }
        // The text passes through two more readers, the C++ compiler and the assembler, hence the
        // layered escapes: \\\" here is \" in the generated file and a plain quote for the
        // assembler. The two global labels enclose the bytes, so their distance is the container's
        // size. Since .incbin reads the container when the generated file is assembled, that file
        // must be compiled again whenever the container changes.
        const std::string source = "// Generated by respack from " + options.manifest +
                                   ": the program's resource container, found by GetModuleHandle(NULL).\n"
                                   "__asm__(\".pushsection .rodata.jx_program_resources,\\\"a\\\"\\n\"\n"
                                   "        \".balign 16\\n\"\n"
                                   "        \".globl jx_program_resources\\n\"\n"
                                   "        \"jx_program_resources:\\n\"\n"
                                   "        \".incbin \\\"" +
                                   AbsolutePath(options.output) +
                                   "\\\"\\n\"\n"
                                   "        \".globl jx_program_resources_end\\n\"\n"
                                   "        \"jx_program_resources_end:\\n\"\n"
                                   "        \".popsection\\n\");\n";
        if (!WriteText(options.embedSource, source)) {
            fprintf(stderr, "respack: cannot write %s\n", options.embedSource.c_str());
            return 1;
        }
    }
    return 0;
}
