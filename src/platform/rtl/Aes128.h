#pragma once
// AES-128 on single 16-byte blocks and PBKDF2 password hashes, from OpenSSL's libcrypto. The
// library is large and only the password cipher and the stand-in's accounts need it, so it is
// opened (dlopen, local symbols) at the first use rather than with the program.

#include <QByteArray>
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

// PBKDF2 with HMAC-SHA-256 (PKCS #5) of a password and a salt: fills key (its size is the
// length derived); false when libcrypto cannot be used (CryptoLibraryProblem says why).
bool Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, QByteArray& key);
// Fills bytes from libcrypto's random generator; false when it cannot.
bool RandomBytes(QByteArray& bytes);

// Why libcrypto cannot be used (empty when it can); the first call loads it.
QString CryptoLibraryProblem();

// The same for the library file given (the system's one when empty), loaded in place of the
// one loaded before; only for the tests of a missing library or function, while no cipher
// exists.
QString LoadCryptoLibraryForTest(const QString& fileName);

} // namespace rtl
