#pragma once
// The cipher of saved passwords: AES-128 in CBC mode behind a leading block
// (two random bytes and a check of the text) and ahead of a closing count
// block, written as base64. The 16-byte key is never stored: it is derived at
// run time by the program's own digest (LMD) from a pass phrase, so it is the
// same in every installation.
//
// AES blocks come from OpenSSL's libcrypto (EVP_aes_128_ecb, one block at a
// time, through rtl::TAes128, which opens the library at the first cipher);
// the CBC chaining, the leading block (LeadingBlockCheck: 14 bytes of LMD over
// the two random bytes and the whole password), the count block, the key
// routine (LMD with the LBC block cipher) and the strict base64 are ours.
// Deciphering writes nothing until the count block is zero after its count and
// the leading block's check matches, so a text under another key, with any bit
// changed or of a build before the check is refused. Keys, cipher contexts and
// plain-text buffers are wiped after use.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

#include "platform/rtl/SysUtils.h"

class QIODevice;

namespace UCript {

// Errors of the cipher: "Invalid file format" for a damaged text,
// "Invalid Base64 Character" for a text that is not base64.
class ECipherException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// ---- key routine

struct TLMDContext {
    int32_t DigestIndex = 0;
    uint8_t Digest[256] = {};
    int32_t KeyIndex = 0;
    uint32_t Key[4] = {};
};

struct TLBCContext {
    int Rounds = 0;
    uint32_t SubKeys[16][2] = {};
};

void InitLMD(TLMDContext& Context);
void UpdateLMD(TLMDContext& Context, const void* Buf, int BufSize);
void FinalizeLMD(TLMDContext& Context, void* Digest, int DigestSize);
// InitLMD, UpdateLMD over the buffer, FinalizeLMD.
void HashLMD(void* Digest, int DigestSize, const void* Buf, int BufSize);
// HashLMD over the pass phrase's UTF-16 code units, low byte first.
void GenerateLMDKeyW(void* Key, int KeySize, const QString& Passphrase);

// The block cipher of the key routine (16-byte blocks, 4 to 16 rounds).
void InitEncryptLBC(const void* Key, TLBCContext& Context, int Rounds, bool Encrypt);
void EncryptLBC(const TLBCContext& Context, uint8_t* Block);

// ---- AES-128 (from the system's crypto library)

class TRDLContext {
public:
    TRDLContext();
    ~TRDLContext();
    TRDLContext(const TRDLContext&) = delete;
    TRDLContext& operator=(const TRDLContext&) = delete;
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// KeySize must be 16.
void InitEncryptRDL(const void* Key, int KeySize, TRDLContext& Context, bool Encrypt);
// One 16-byte block in place, in the context's direction.
void EncryptRDL(TRDLContext& Context, uint8_t* Block);
// One CBC step: encrypting, Block ^= IV then encrypt; decrypting, decrypt then Block ^= IV.
void EncryptRDLCBC(TRDLContext& Context, const uint8_t* IV, uint8_t* Block);

// ---- streams and texts

// Bytes 2-15 of the leading block: a digest (LMD) of its two random bytes
// followed by the whole plain text. A text damaged anywhere, or written under
// another key, deciphers to a leading block that does not match its text.
void LeadingBlockCheck(const uint8_t* Random, const QByteArray& Plain, uint8_t* Check);

// The block layout of a stored password (see the unit's header); the input is
// read whole before anything is written, and every buffer that held plain text
// is wiped. Decrypting raises ECipherException "Invalid file format" for a text
// shorter than two blocks, a short block, a count above 15, a count block that
// is not zero after its count, or a leading block whose check does not match.
void RDLEncryptStreamCBC(QIODevice& InStream, QIODevice& OutStream, const void* Key, int KeySize, bool Encrypt);
// Base64 without line breaks; decoding rejects every character outside the
// alphabet, a misplaced pad and a length that is not a multiple of four.
void LbEncodeBase64A(QIODevice& InStream, QIODevice& OutStream);
void LbDecodeBase64A(QIODevice& InStream, QIODevice& OutStream);
// Encrypting: the cipher text in base64; decrypting: the plain bytes of a base64 text.
QByteArray RDLEncryptStringCBCExA(const QByteArray& InString, const void* Key, int KeySize, bool Encrypt);

} // namespace UCript
