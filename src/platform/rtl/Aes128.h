#pragma once
// AES-128 on single 16-byte blocks, from OpenSSL's libcrypto. The library is large and only
// the password cipher needs it, so it is opened (dlopen, local symbols) when the first cipher
// is set up rather than with the program.

#include <QString>
#include <cstdint>

namespace rtl {

class TAes128 {
public:
    TAes128() = default;
    ~TAes128();
    TAes128(const TAes128&) = delete;
    TAes128& operator=(const TAes128&) = delete;

    // Sets the 16-byte key and the direction; false when libcrypto cannot be loaded
    // (CryptoLibraryProblem says why) or refuses the key.
    bool Init(const uint8_t* key, bool encrypt);
    bool Encrypting() const { return FEncrypt; }
    // Enciphers (or deciphers) one block in place; false when not set up or when it fails.
    bool Apply(uint8_t* block);

private:
    void* FCtx = nullptr;
    bool FEncrypt = true;
};

// Why libcrypto cannot be used (empty when it can); the first call loads it.
QString CryptoLibraryProblem();

// The same for the library file given (the system's one when empty), loaded in place of the
// one loaded before; only for the tests of a missing library or function, while no cipher
// exists.
QString LoadCryptoLibraryForTest(const QString& fileName);

} // namespace rtl
