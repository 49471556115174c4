// The registry's tree and its file format.
//
// The file is UTF-8 text, one line per key or value, keys written before their subkeys:
//   JXKIVO-REGISTRY 1
//   boot 0f5c...                       the host's boot when the file was written
//   [HKEY_LOCAL_MACHINE\Software\Corvane]
//   [HKEY_LOCAL_MACHINE\Software\Corvane\Phone] volatile
//   "AppStartAnimation"=dword:00000001
//   "ThemeName"=sz:"Blue"
//   @=expand:"%25ProgramFiles%25"
//   "Blob"=hex(3):00ff10
// Names and texts are percent-encoded (control characters, '%', '"', '\', '[' and ']'); REG_SZ and
// REG_EXPAND_SZ values are written as text only when they hold exactly one terminated UTF-16 string,
// every other value as hex(type) of its bytes, so any value survives the round trip unchanged.
// Volatile keys (REG_OPTION_VOLATILE) are written too, but dropped when the file is read after a restart
// of the host (another boot identifier), as the handset forgets them when it restarts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace jxplat {

struct CRegistryValue
{
    std::u16string m_strName;
    DWORD m_dwType = 0;
    std::vector<uint8_t> m_data;
};

class CRegistryKey
{
public:
    explicit CRegistryKey(std::u16string name = {}) : m_strName(std::move(name)) {}

    const std::u16string& Name() const { return m_strName; }
    bool IsVolatile() const { return m_bVolatile; }
    void SetVolatile(bool value) { m_bVolatile = value; }
    // Removes every volatile subkey (with its subtree) below this key.
    void DropVolatile();
    CRegistryKey* FindSubkey(std::u16string_view name) const;
    // The subkey of that name, made when missing (*created tells which).
    CRegistryKey* OpenSubkey(std::u16string_view name, bool* created);
    bool RemoveSubkey(std::u16string_view name);
    CRegistryValue* FindValue(std::u16string_view name);
    void SetValue(std::u16string_view name, DWORD type, std::vector<uint8_t> data);
    bool RemoveValue(std::u16string_view name);

    const std::vector<std::unique_ptr<CRegistryKey>>& Subkeys() const { return m_subkeys; }
    const std::vector<CRegistryValue>& Values() const { return m_values; }
    bool operator==(const CRegistryKey& other) const;

private:
    std::u16string m_strName;
    bool m_bVolatile = false;
    std::vector<CRegistryValue> m_values;
    std::vector<std::unique_ptr<CRegistryKey>> m_subkeys;
};

class CRegistryTree
{
public:
    static constexpr int kRootCount = 4;
    // 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER, 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS.
    static const char16_t* RootName(int root);

    CRegistryKey& Root(int root) { return m_roots[root]; }
    const CRegistryKey& Root(int root) const { return m_roots[root]; }
    void Clear();
    void DropVolatile();
    bool operator==(const CRegistryTree& other) const;

private:
    CRegistryKey m_roots[kRootCount];
};

constexpr size_t kRegistryMaxKeyName = 255;
constexpr size_t kRegistryMaxValueName = 16383;
constexpr size_t kRegistryMaxDepth = 256;

// Reads every well-formed key and value into *tree and skips each damaged line (a value under a damaged
// key line is skipped with it). False, with the first damage and the count in *error, when a line was
// skipped. *bootId receives the boot line's identifier ("" when the file has none).
bool ParseRegistryText(std::string_view text, CRegistryTree* tree, std::string* bootId, std::string* error);
std::string FormatRegistryText(const CRegistryTree& tree, const std::string& bootId);

} // namespace jxplat
