#include "core/UCript.h"

#include <QBuffer>
#include <QRandomGenerator>

#include "platform/rtl/Aes128.h"
#include "platform/rtl/SecureMemory.h"

#include <array>
#include <cstring>

namespace UCript {

namespace {

// ---- fixed tables of the key routine. They fix the key: changing any value
// makes every stored password unreadable.

constexpr std::array<uint8_t, 256> MakeInitialDigest()
{
    std::array<uint8_t, 256> t{};
    uint32_t x = 0x6A09E667u;
    for (size_t i = 0; i < t.size(); ++i) {
        // xorshift32: a fixed, well-spread byte sequence.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        t[i] = uint8_t(x >> 24);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kInitialDigest = MakeInitialDigest();
constexpr uint32_t kInitialKeyPattern = 0xB7E15163u;
constexpr uint8_t kPadding[8] = {0x80, 0x4B, 0x65, 0x73, 0x74, 0x72, 0x69, 0x6E};
constexpr uint32_t kLBCSchedule[4] = {0x9E3779B9u, 0x243F6A88u, 0x85A308D3u, 0x13198A2Eu};

constexpr int kBlock = 16;

uint32_t ReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void MixRound(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d)
{
    a += d; d += a; a ^= a >> 7;
    b += a; a += b; b ^= b << 13;
    c += b; b += c; c ^= c >> 17;
    d += c; c += d; d ^= d << 9;
    a += d; d += a; a ^= a >> 3;
    b += a; a += b; b ^= b << 7;
    c += b; b += c; c ^= d >> 15;
    d += c; c += d; d ^= d << 11;
}

void MixKey(TLMDContext& ctx)
{
    uint32_t a = ctx.Key[3], b = ctx.Key[2], c = ctx.Key[1], d = ctx.Key[0];
    for (int i = 0; i < 4; ++i) MixRound(a, b, c, d);
    ctx.Key[0] = a;
    ctx.Key[1] = b;
    ctx.Key[2] = c;
    ctx.Key[3] = d;
}

void XorMemPrim(uint8_t* dest, const uint8_t* src, int size)
{
    for (int i = 0; i < size; ++i) dest[i] ^= src[i];
}

// Reads exactly n bytes; false when fewer were there.
bool ReadFull(QIODevice& in, uint8_t* buf, int n)
{
    return in.read(reinterpret_cast<char*>(buf), n) == n;
}

void WriteBytes(QIODevice& out, const uint8_t* buf, int n)
{
    out.write(reinterpret_cast<const char*>(buf), n);
}

[[noreturn]] void InvalidFormat()
{
    throw ECipherException(QStringLiteral("Invalid file format"));
}

[[noreturn]] void InvalidBase64()
{
    throw ECipherException(QStringLiteral("Invalid Base64 Character"));
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char ch)
{
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Key routine

void InitLMD(TLMDContext& Context)
{
    Context.DigestIndex = 0;
    std::memcpy(Context.Digest, kInitialDigest.data(), sizeof Context.Digest);
    Context.KeyIndex = 0;
    for (uint32_t& w : Context.Key) w = kInitialKeyPattern;
}

void UpdateLMD(TLMDContext& Context, const void* Buf, int BufSize)
{
    const auto* p = static_cast<const uint8_t*>(Buf);
    for (int i = 0; i < BufSize; ++i) {
        const uint8_t b = p[i];
        Context.Digest[Context.DigestIndex] ^= b;
        Context.DigestIndex = (Context.DigestIndex + 1) & 255;
        uint8_t keyBytes[16];
        for (int w = 0; w < 4; ++w) WriteWord(keyBytes + 4 * w, Context.Key[w]);
        keyBytes[Context.KeyIndex] ^= b;
        for (int w = 0; w < 4; ++w) Context.Key[w] = ReadWord(keyBytes + 4 * w);
        if (++Context.KeyIndex == 8) {
            MixKey(Context);
            Context.KeyIndex = 0;
        }
        rtl::SecureZero(keyBytes, sizeof keyBytes);
    }
}

void FinalizeLMD(TLMDContext& Context, void* Digest, int DigestSize)
{
    UpdateLMD(Context, kPadding, 8 - Context.KeyIndex);
    uint8_t key[16];
    for (int w = 0; w < 4; ++w) WriteWord(key + 4 * w, Context.Key[w]);
    TLBCContext lbc;
    InitEncryptLBC(key, lbc, 8, true);
    for (int i = 0; i < 256; i += kBlock) EncryptLBC(lbc, Context.Digest + i);
    std::memcpy(Digest, Context.Digest, size_t(std::min(256, std::max(0, DigestSize))));
    rtl::SecureZero(key, sizeof key);
    rtl::SecureZero(&lbc, sizeof lbc);
}

void HashLMD(void* Digest, int DigestSize, const void* Buf, int BufSize)
{
    TLMDContext ctx;
    InitLMD(ctx);
    UpdateLMD(ctx, Buf, BufSize);
    FinalizeLMD(ctx, Digest, DigestSize);
    rtl::SecureZero(&ctx, sizeof ctx);
}

void GenerateLMDKeyW(void* Key, int KeySize, const QString& Passphrase)
{
    rtl::TWipedBytes bytes;
    bytes.Bytes.reserve(Passphrase.size() * 2);
    for (const QChar ch : Passphrase) {
        bytes.Bytes.append(char(ch.unicode() & 0xFF));
        bytes.Bytes.append(char(ch.unicode() >> 8));
    }
    HashLMD(Key, KeySize, bytes.Bytes.constData(), int(bytes.Bytes.size()));
}

void InitEncryptLBC(const void* Key, TLBCContext& Context, int Rounds, bool Encrypt)
{
    Context.Rounds = std::clamp(Rounds, 4, 16);
    const auto* kb = static_cast<const uint8_t*>(Key);
    uint32_t k[4] = {ReadWord(kb), ReadWord(kb + 4), ReadWord(kb + 8), ReadWord(kb + 12)};
    for (int q = 0; q < 4; ++q) {
        const uint32_t C = kLBCSchedule[q];
        uint32_t a = k[0], b = C, c = k[1], d = C, e = k[2], f = C, g = k[3], h = C;
        for (int i = 0; i < 8; ++i) {
            a ^= b << 11; d += a; b += c;
            b ^= c >> 2; e += b; c += d;
            c ^= d << 8; f += c; d += e;
            d ^= e >> 16; g += d; e += f;
            e ^= f << 10; h += e; f += g;
            f ^= g >> 4; a += f; g += h;
            g ^= h << 8; b += g; h += a;
            h ^= a >> 9; c += h; a += b;
        }
        const uint32_t pairs[4][2] = {{a, b}, {c, d}, {e, f}, {g, h}};
        for (int j = 0; j < 4; ++j) {
            Context.SubKeys[4 * q + j][0] = pairs[j][0];
            Context.SubKeys[4 * q + j][1] = pairs[j][1];
        }
    }
    rtl::SecureZero(k, sizeof k);
    if (!Encrypt) {
        for (int i = 0, j = Context.Rounds - 1; i < j; ++i, --j)
            std::swap(Context.SubKeys[i], Context.SubKeys[j]);
    }
}

void EncryptLBC(const TLBCContext& Context, uint8_t* Block)
{
    uint32_t x0 = ReadWord(Block), x1 = ReadWord(Block + 4);
    uint32_t y0 = ReadWord(Block + 8), y1 = ReadWord(Block + 12);
    for (int i = 0; i < Context.Rounds; ++i) {
        uint32_t a = x0, b = Context.SubKeys[i][0], c = x1, d = Context.SubKeys[i][1];
        MixRound(a, b, c, d);
        std::swap(a, c);
        std::swap(b, d);
        MixRound(a, b, c, d);
        const uint32_t nx0 = y0 ^ a ^ b, nx1 = y1 ^ c ^ d;
        y0 = x0;
        y1 = x1;
        x0 = nx0;
        x1 = nx1;
    }
    WriteWord(Block, y0);
    WriteWord(Block + 4, y1);
    WriteWord(Block + 8, x0);
    WriteWord(Block + 12, x1);
}

// ---------------------------------------------------------------------------
// AES

struct TRDLContext::TImpl {
    rtl::TAes128 Cipher;
};

TRDLContext::TRDLContext() : Impl(std::make_unique<TImpl>()) {}
TRDLContext::~TRDLContext() = default;

void InitEncryptRDL(const void* Key, int KeySize, TRDLContext& Context, bool Encrypt)
{
    if (KeySize != 16) throw ECipherException(QStringLiteral("Invalid key size"));
    if (!Context.Impl->Cipher.Init(static_cast<const uint8_t*>(Key), Encrypt)) {
        const QString why = rtl::CryptoLibraryProblem();
        throw ECipherException(why.isEmpty() ? QStringLiteral("The cipher could not be set up")
                                             : QStringLiteral("The cipher could not be set up. %1").arg(why));
    }
}

void EncryptRDL(TRDLContext& Context, uint8_t* Block)
{
    if (!Context.Impl->Cipher.Apply(Block)) throw ECipherException(QStringLiteral("The cipher failed"));
}

void EncryptRDLCBC(TRDLContext& Context, const uint8_t* IV, uint8_t* Block)
{
    if (Context.Impl->Cipher.Encrypting()) {
        XorMemPrim(Block, IV, kBlock);
        EncryptRDL(Context, Block);
    } else {
        EncryptRDL(Context, Block);
        XorMemPrim(Block, IV, kBlock);
    }
}

// ---------------------------------------------------------------------------
// Streams

void LeadingBlockCheck(const uint8_t* Random, const QByteArray& Plain, uint8_t* Check)
{
    rtl::TWipedBytes buf;
    buf.Bytes.reserve(2 + Plain.size());
    buf.Bytes.append(reinterpret_cast<const char*>(Random), 2);
    buf.Bytes.append(Plain);
    HashLMD(Check, kBlock - 2, buf.Bytes.constData(), int(buf.Bytes.size()));
}

namespace {
// The routine's blocks, wiped on every way out.
struct TCBCBlocks {
    uint8_t Chain[kBlock];
    uint8_t Block[kBlock];
    uint8_t CipherBlock[kBlock];
    uint8_t Lead[kBlock];
    uint8_t Check[kBlock];
    ~TCBCBlocks() { rtl::SecureZero(this, sizeof *this); }
};
} // namespace

void RDLEncryptStreamCBC(QIODevice& InStream, QIODevice& OutStream, const void* Key, int KeySize, bool Encrypt)
{
    TRDLContext ctx;
    InitEncryptRDL(Key, KeySize, ctx, Encrypt);
    const qint64 size = InStream.size() - InStream.pos();
    qint64 count = size / kBlock;
    TCBCBlocks b;

    if (Encrypt) {
        // The leading block's check covers the whole password, so it is read first.
        const rtl::TWipedBytes plain(InStream.read(size));
        if (plain.Bytes.size() != size) InvalidFormat();
        // Two random bytes make every text of the same password different.
        QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(b.Lead),
                                             reinterpret_cast<quint32*>(b.Lead + kBlock));
        LeadingBlockCheck(b.Lead, plain.Bytes, b.Lead + 2);
        std::memcpy(b.Chain, b.Lead, kBlock);
        EncryptRDL(ctx, b.Chain);
        WriteBytes(OutStream, b.Chain, kBlock);
        const auto* p = reinterpret_cast<const uint8_t*>(plain.Bytes.constData());
        for (qint64 i = 0; i < count; ++i, p += kBlock) {
            std::memcpy(b.Block, p, kBlock);
            EncryptRDLCBC(ctx, b.Chain, b.Block);
            std::memcpy(b.Chain, b.Block, kBlock);
            WriteBytes(OutStream, b.Block, kBlock);
        }
        std::memset(b.Block, 0, kBlock);
        const int rest = int(size % kBlock);
        std::memcpy(b.Block, p, size_t(rest));
        b.Block[kBlock - 1] = uint8_t(rest);
        EncryptRDLCBC(ctx, b.Chain, b.Block);
        WriteBytes(OutStream, b.Block, kBlock);
        return;
    }

    if (count < 2) InvalidFormat();
    if (!ReadFull(InStream, b.Chain, kBlock)) InvalidFormat();
    std::memcpy(b.Lead, b.Chain, kBlock);
    EncryptRDL(ctx, b.Lead);
    --count;
    // Nothing is written until the whole text has passed its checks.
    rtl::TWipedBytes plain;
    plain.Bytes.reserve(count * kBlock);
    for (qint64 i = 1; i <= count; ++i) {
        if (!ReadFull(InStream, b.Block, kBlock)) InvalidFormat();
        std::memcpy(b.CipherBlock, b.Block, kBlock);
        EncryptRDLCBC(ctx, b.Chain, b.Block);
        std::memcpy(b.Chain, b.CipherBlock, kBlock);
        if (i < count) {
            plain.Bytes.append(reinterpret_cast<const char*>(b.Block), kBlock);
            continue;
        }
        // The count block: its count, then zeros up to it.
        const int rest = b.Block[kBlock - 1];
        if (rest > kBlock - 1) InvalidFormat();
        for (int j = rest; j < kBlock - 1; ++j)
            if (b.Block[j] != 0) InvalidFormat();
        plain.Bytes.append(reinterpret_cast<const char*>(b.Block), rest);
    }
    LeadingBlockCheck(b.Lead, plain.Bytes, b.Check);
    if (std::memcmp(b.Check, b.Lead + 2, kBlock - 2) != 0) InvalidFormat();
    OutStream.write(plain.Bytes);
}

void LbEncodeBase64A(QIODevice& InStream, QIODevice& OutStream)
{
    // 45 bytes make 60 characters: whole groups until the last chunk.
    while (true) {
        const QByteArray chunk = InStream.read(45);
        if (chunk.isEmpty()) break;
        QByteArray out;
        out.reserve(60);
        const auto* p = reinterpret_cast<const uint8_t*>(chunk.constData());
        const qsizetype n = chunk.size();
        qsizetype i = 0;
        for (; i + 3 <= n; i += 3) {
            const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
            out += kBase64Alphabet[(v >> 18) & 63];
            out += kBase64Alphabet[(v >> 12) & 63];
            out += kBase64Alphabet[(v >> 6) & 63];
            out += kBase64Alphabet[v & 63];
        }
        if (n - i == 1) {
            const uint32_t v = uint32_t(p[i]) << 16;
            out += kBase64Alphabet[(v >> 18) & 63];
            out += kBase64Alphabet[(v >> 12) & 63];
            out += "==";
        } else if (n - i == 2) {
            const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
            out += kBase64Alphabet[(v >> 18) & 63];
            out += kBase64Alphabet[(v >> 12) & 63];
            out += kBase64Alphabet[(v >> 6) & 63];
            out += '=';
        }
        OutStream.write(out);
        if (n < 45) break;
    }
}

void LbDecodeBase64A(QIODevice& InStream, QIODevice& OutStream)
{
    bool ended = false;   // a padded group ends the text
    while (true) {
        const QByteArray chunk = InStream.read(88);
        if (chunk.isEmpty()) break;
        if (ended || chunk.size() % 4 != 0) InvalidBase64();
        QByteArray out;
        for (qsizetype g = 0; g < chunk.size(); g += 4) {
            if (ended) InvalidBase64();
            int v[4];
            int pads = 0;
            for (int j = 0; j < 4; ++j) {
                const char ch = chunk[g + j];
                if (ch == '=' && j >= 2) {
                    ++pads;
                    v[j] = 0;
                    continue;
                }
                if (pads > 0) InvalidBase64();   // data after a pad
                v[j] = Base64Value(ch);
                if (v[j] < 0) InvalidBase64();
            }
            const uint32_t bits = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
            out += char(bits >> 16);
            if (pads < 2) out += char(bits >> 8);
            if (pads < 1) out += char(bits);
            if (pads > 0) ended = true;
        }
        OutStream.write(out);
    }
}

QByteArray RDLEncryptStringCBCExA(const QByteArray& InString, const void* Key, int KeySize, bool Encrypt)
{
    QByteArray input = InString;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray work;
    QBuffer workStream(&work);
    workStream.open(QIODevice::ReadWrite);
    QByteArray output;
    QBuffer out(&output);
    out.open(QIODevice::WriteOnly);
    if (Encrypt) {
        RDLEncryptStreamCBC(in, workStream, Key, KeySize, true);
        workStream.seek(0);
        LbEncodeBase64A(workStream, out);
    } else {
        LbDecodeBase64A(in, workStream);
        workStream.seek(0);
        RDLEncryptStreamCBC(workStream, out, Key, KeySize, false);
    }
    out.close();
    return output;
}

} // namespace UCript
