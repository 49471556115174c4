// The PIN cache key is 16 random bytes, kept in the registry only in the device's protected form
// (CryptProtectData), so that only this device's programs can read it. The block cipher is XTEA
// spread over the two halves of the block (each output bit depends on every input bit).
#include "TvnPinCipher.h"

#include <cstring>
#include <mutex>
#include <random>

#include "TvnOsWrappers.h"
#include "TvnShareData.h"
#include "windows.h"

namespace {

// Apart from the settings, so that resetting them never orphans a cached PIN.
const WCHAR kKeyPath[] = u"SOFTWARE\\Corvane\\Telvana";
const WCHAR kKeyValue[] = u"PinCacheKey";
constexpr DWORD kKeySize = 16;
constexpr DWORD kDelta = 0x9E3779B9;

// This process's copy of the key. lock guards the filling of adwKey, which no longer changes once
// bReady is set.
struct CPinKey
{
    std::mutex lock;
    bool bReady = false;
    DWORD adwKey[4] = {};
};

void Wipe(void* p, size_t cb)
{
    // volatile keeps the compiler from dropping these stores to memory that is not read
    // afterwards.
    volatile BYTE* q = static_cast<volatile BYTE*>(p);
    while (cb--)
        *q++ = 0;
}

// One pass over 64 bits: each of the 32 cycles updates v0 from v1, then v1 from the new v0. Bits
// of sum pick the key word: in the first cycle sum is 0, giving k[0], then 0x9E3779B9, whose bits
// 11 and 12 give k[3].
void XteaEncipher(DWORD v[2], const DWORD k[4])
{
    DWORD v0 = v[0], v1 = v[1], sum = 0;
    for (int i = 0; i < 32; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void XteaDecipher(DWORD v[2], const DWORD k[4])
{
    // Starts from the sum the encipher loop ends with, 0x9E3779B9 * 32 modulo 2^32 = 0xC6EF3720,
    // and undoes its steps in reverse order.
    DWORD v0 = v[0], v1 = v[1], sum = kDelta * 32;
    for (int i = 0; i < 32; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

// Fills pbKey only when the value is binary, can be unprotected and holds exactly 16 bytes.
// Otherwise returns false, and PinKey goes on to make a new key.
bool ReadStoredKey(BYTE* pbKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    BYTE blob[256];
    DWORD type = 0, cb = sizeof(blob);
    LONG r = RegQueryValueExW(key, kKeyValue, nullptr, &type, blob, &cb);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_BINARY)
        return false;
    DATA_BLOB in{cb, blob};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    bool ok = out.cbData == kKeySize;
    if (ok)
        std::memcpy(pbKey, out.pbData, kKeySize);
    Wipe(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return ok;
}

// Returns true only once the protected key is in the registry; PinKey does not use a key that
// could not be stored.
bool StoreNewKey(BYTE* pbKey)
{
    std::random_device random;
    for (DWORD i = 0; i < kKeySize; i += 4) {
        unsigned v = random();
        std::memcpy(pbKey + i, &v, 4);
    }
    DATA_BLOB in{kKeySize, pbKey};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    HKEY key = nullptr;
    bool ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (ok) {
        ok = RegSetValueExW(key, kKeyValue, 0, REG_BINARY, out.pbData, out.cbData) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    LocalFree(out.pbData);
    return ok;
}

// The first program that needs the key makes it; the share lock keeps two from making two.
const DWORD* PinKey()
{
    // Never deleted, so the key stays reachable for calls made while static objects are being
    // destroyed.
    static CPinKey* s_key = new CPinKey;
    std::lock_guard<std::mutex> once(s_key->lock);
    if (s_key->bReady)
        return s_key->adwKey;
    HANDLE lock = CreateMutexW(nullptr, FALSE, TVN_SHARE_LOCK_NAME);
    bool ok;
    BYTE raw[kKeySize];
    {
        // The inner block ends the guard, and so releases the mutex, before its handle is closed
        // below.
        CMutexLock guard(lock);
        ok = ReadStoredKey(raw) || StoreNewKey(raw);
    }
    if (lock)
        CloseHandle(lock);
    if (!ok)
        return nullptr;
    for (int i = 0; i < 4; ++i)
        s_key->adwKey[i] = DWORD(raw[4 * i]) | DWORD(raw[4 * i + 1]) << 8 | DWORD(raw[4 * i + 2]) << 16 |
                           DWORD(raw[4 * i + 3]) << 24;
    Wipe(raw, sizeof(raw));
    s_key->bReady = true;
    return s_key->adwKey;
}

// Little-endian whatever the processor: bytes 01 02 03 04 become 0x04030201. Store is the reverse.
void Load(const BYTE* p, DWORD v[2])
{
    for (int i = 0; i < 2; ++i)
        v[i] = DWORD(p[4 * i]) | DWORD(p[4 * i + 1]) << 8 | DWORD(p[4 * i + 2]) << 16 |
               DWORD(p[4 * i + 3]) << 24;
}

void Store(const DWORD v[2], BYTE* p)
{
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            p[4 * i + b] = BYTE(v[i] >> (8 * b));
}

} // namespace

bool TvnPinEncipher(BYTE* pbBlock)
{
    const DWORD* k = PinKey();
    if (!k)
        return false;
    DWORD a[2], b[2];
    Load(pbBlock, a);
    Load(pbBlock + 8, b);
    XteaEncipher(a, k);
    // Each half is mixed into the other: a1 = E(a), b1 = E(b ^ a1), a2 = E(a1 ^ b1). After two
    // passes a1 would still depend on a alone, which is why that half goes through a second time.
    b[0] ^= a[0], b[1] ^= a[1];
    XteaEncipher(b, k);
    a[0] ^= b[0], a[1] ^= b[1];
    XteaEncipher(a, k);
    Store(a, pbBlock);
    Store(b, pbBlock + 8);
    return true;
}

bool TvnPinDecipher(BYTE* pbBlock)
{
    const DWORD* k = PinKey();
    if (!k)
        return false;
    DWORD a[2], b[2];
    Load(pbBlock, a);
    Load(pbBlock + 8, b);
    // Runs the three passes backwards: D(a2) ^ b1 gives a1, D(b1) ^ a1 gives b, and D(a1) gives a.
    XteaDecipher(a, k);
    a[0] ^= b[0], a[1] ^= b[1];
    XteaDecipher(b, k);
    b[0] ^= a[0], b[1] ^= a[1];
    XteaDecipher(a, k);
    Store(a, pbBlock);
    Store(b, pbBlock + 8);
    return true;
}
