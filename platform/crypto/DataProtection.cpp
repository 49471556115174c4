// Data protection bound to the device: a random key kept in the device root, readable by its owner
// only, and authenticated encryption (XChaCha20-Poly1305) so a changed blob is refused, never misread.
#include <windows.h>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "jxplat/device.h"

namespace {

// A blob is these 4 bytes, the 24-byte nonce, and then the ciphertext with its 16-byte tag, so the
// header takes 28 bytes. Both functions at the end rely on this order.
const BYTE kMagic[4] = {'J', 'X', 'D', 'P'};
const size_t kHeaderSize = sizeof(kMagic) + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
const size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// True only when a whole key was read; after false, pKey may be partly filled and must not be
// used.
bool ReadKeyFile(const std::string& strPath, BYTE* pKey)
{
    int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = read(fd, pKey, kKeySize);
    close(fd);
    return n == static_cast<ssize_t>(kKeySize);
}

// A new key is written to a temporary file and linked into place, so two processes that start at
// once agree on one key.
bool CreateKeyFile(const std::string& strPath)
{
    BYTE key[kKeySize];
    randombytes_buf(key, sizeof(key));
    // The process id keeps two processes from writing the same temporary file; within one process
    // the lock in DeviceKey does so.
    std::string strTemp = strPath + ".new." + std::to_string(getpid());
    int fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes are flushed to disk before the file gets its final name, so that name does not
    // lead to a half-written key.
    bool bOk = write(fd, key, sizeof(key)) == static_cast<ssize_t>(sizeof(key)) && fsync(fd) == 0;
    close(fd);
    sodium_memzero(key, sizeof(key));
    // link, unlike rename, fails when the name is taken, so an existing key is not overwritten.
    // EEXIST counts as success, because the caller then reads the key that is already there.
    if (bOk && link(strTemp.c_str(), strPath.c_str()) != 0 && errno != EEXIST)
        bOk = false;
    unlink(strTemp.c_str());
    return bOk;
}

// Gives the cached key, or null on failure. A failure is not remembered, so the next call tries
// again.
const BYTE* DeviceKey()
{
    static BYTE s_key[kKeySize];
    static bool s_bReady = false;
    static std::mutex s_lock;
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_bReady)
        return s_key;
    if (sodium_init() < 0)
        return nullptr;
    std::string strPath = jxplat::DeviceRoot() + "/.devicekey";
    // The key is read back from the file because another process may have linked its own first. A
    // key file that is too short is not replaced: creation ends in EEXIST, the second read fails
    // and the result is null.
    if (!ReadKeyFile(strPath, s_key) && !(CreateKeyFile(strPath) && ReadKeyFile(strPath, s_key)))
        return nullptr;
    s_bReady = true;
    return s_key;
}

// The entropy is authenticated with the data but not stored in the blob, so unprotecting needs the
// same bytes again. Null and empty both count as none.
const BYTE* EntropyBytes(const DATA_BLOB* pEntropy, unsigned long long* pcb)
{
    *pcb = (pEntropy != nullptr && pEntropy->pbData != nullptr) ? pEntropy->cbData : 0;
    return *pcb != 0 ? pEntropy->pbData : nullptr;
}

bool ValidBlob(const DATA_BLOB* pBlob)
{
    return pBlob != nullptr && (pBlob->pbData != nullptr || pBlob->cbData == 0);
}

} // namespace

BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR, DATA_BLOB* pOptionalEntropy, PVOID,
                             CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* pDataOut)
{
    if (!ValidBlob(pDataIn) || pDataOut == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* pKey = DeviceKey();
    if (pKey == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Ten bytes of input need 28 + 10 + 16 = 54 bytes. The caller owns the buffer and frees it
    // with LocalFree.
    size_t cbOut = kHeaderSize + pDataIn->cbData + crypto_aead_xchacha20poly1305_ietf_ABYTES;
    BYTE* pOut = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, cbOut));
    if (pOut == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    memcpy(pOut, kMagic, sizeof(kMagic));
    BYTE* pNonce = pOut + sizeof(kMagic);
    // Each blob needs its own nonce, since repeating one under the same key breaks the encryption.
    // It is not secret and travels in the header.
    randombytes_buf(pNonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long cbEntropy = 0;
    const BYTE* pEntropy = EntropyBytes(pOptionalEntropy, &cbEntropy);
    unsigned long long cbCipher = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(pOut + kHeaderSize, &cbCipher, pDataIn->pbData, pDataIn->cbData,
                                               pEntropy, cbEntropy, nullptr, pNonce, pKey);
    pDataOut->pbData = pOut;
    pDataOut->cbData = static_cast<DWORD>(kHeaderSize + cbCipher);
    return TRUE;
}

BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                               CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* pDataOut)
{
    if (ppszDataDescr != nullptr)
        *ppszDataDescr = nullptr;
    // The length test must come before memcmp and before the subtractions below, which would
    // otherwise wrap. The shortest accepted blob has 28 + 16 = 44 bytes and holds empty data.
    if (!ValidBlob(pDataIn) || pDataOut == nullptr ||
        pDataIn->cbData < kHeaderSize + crypto_aead_xchacha20poly1305_ietf_ABYTES ||
        memcmp(pDataIn->pbData, kMagic, sizeof(kMagic)) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const BYTE* pKey = DeviceKey();
    if (pKey == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    size_t cbCipher = pDataIn->cbData - kHeaderSize;
    size_t cbPlain = cbCipher - crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // Empty data still gets a one-byte buffer, so success yields a pointer that can be freed.
    BYTE* pOut = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, cbPlain > 0 ? cbPlain : 1));
    if (pOut == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    unsigned long long cbEntropy = 0;
    const BYTE* pEntropy = EntropyBytes(pOptionalEntropy, &cbEntropy);
    unsigned long long cbDone = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(pOut, &cbDone, nullptr, pDataIn->pbData + kHeaderSize, cbCipher,
                                                   pEntropy, cbEntropy, pDataIn->pbData + sizeof(kMagic),
                                                   pKey) != 0) {
        LocalFree(pOut);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    pDataOut->pbData = pOut;
    pDataOut->cbData = static_cast<DWORD>(cbDone);
    return TRUE;
}
