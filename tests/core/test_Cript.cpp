// The password cipher: AES blocks against the published vectors, the stored
// text's layout and length rules, and reading stored passwords back.

#include <gtest/gtest.h>

#include <QBuffer>

#include "core/UCript.h"
#include "core/UFunc.h"

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

QByteArray Base64Decode(const QByteArray& text)
{
    QByteArray in = text, out;
    QBuffer a(&in), b(&out);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::WriteOnly);
    UCript::LbDecodeBase64A(a, b);
    return out;
}

QByteArray Base64Encode(const QByteArray& bytes)
{
    QByteArray in = bytes, out;
    QBuffer a(&in), b(&out);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::WriteOnly);
    UCript::LbEncodeBase64A(a, b);
    return out;
}

QByteArray Key()
{
    QByteArray key(16, 0);
    UCript::GenerateLMDKeyW(key.data(), 16, QString());
    return key;
}

} // namespace

TEST(Cipher, AesBlocksMatchThePublishedVectors)
{
    struct {
        const char* Key;
        const char* Plain;
        const char* Cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const auto& c : cases) {
        const QByteArray key = Hex(c.Key);
        QByteArray block = Hex(c.Plain);
        UCript::TRDLContext enc;
        UCript::InitEncryptRDL(key.constData(), 16, enc, true);
        UCript::EncryptRDL(enc, reinterpret_cast<uint8_t*>(block.data()));
        EXPECT_EQ(block.toHex(), QByteArray(c.Cipher));

        UCript::TRDLContext dec;
        UCript::InitEncryptRDL(key.constData(), 16, dec, false);
        UCript::EncryptRDL(dec, reinterpret_cast<uint8_t*>(block.data()));
        EXPECT_EQ(block.toHex(), QByteArray(c.Plain));
    }
}

TEST(Cipher, KeyIsFixedAndDependsOnThePassPhrase)
{
    EXPECT_EQ(Key(), Key());
    QByteArray other(16, 0);
    UCript::GenerateLMDKeyW(other.data(), 16, QStringLiteral("x"));
    EXPECT_NE(Key(), other);
    EXPECT_NE(Key(), QByteArray(16, 0));
}

TEST(Cipher, KeyRoutineBlockCipherInverts)
{
    const QByteArray key = Hex("0f0e0d0c0b0a09080706050403020100");
    UCript::TLBCContext enc, dec;
    UCript::InitEncryptLBC(key.constData(), enc, 8, true);
    UCript::InitEncryptLBC(key.constData(), dec, 8, false);
    QByteArray block = Hex("00112233445566778899aabbccddeeff");
    UCript::EncryptLBC(enc, reinterpret_cast<uint8_t*>(block.data()));
    EXPECT_NE(block.toHex(), QByteArray("00112233445566778899aabbccddeeff"));
    UCript::EncryptLBC(dec, reinterpret_cast<uint8_t*>(block.data()));
    EXPECT_EQ(block.toHex(), QByteArray("00112233445566778899aabbccddeeff"));
}

TEST(Cipher, Base64RoundTripAndStrictAlphabet)
{
    for (int n : {0, 1, 2, 3, 44, 45, 46, 90, 100}) {
        QByteArray bytes;
        for (int i = 0; i < n; ++i) bytes.append(char(i * 37 + 11));
        const QByteArray text = Base64Encode(bytes);
        EXPECT_EQ(text, bytes.toBase64()) << n;   // one line, standard form
        EXPECT_EQ(Base64Decode(text), bytes) << n;
    }
    for (const char* bad : {"QUJD RA==", "QUJD\nRA==", "QUJ@", "QUJDRA=", "QU=D", "QUJDRA==QUJD", "QUJ]"}) {
        EXPECT_THROW(Base64Decode(bad), UCript::ECipherException) << bad;
    }
    try {
        Base64Decode("QUJ@");
    } catch (const UCript::ECipherException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Base64 Character"));
    }
}

TEST(Cipher, StoredTextLengthFollowsThePasswordLength)
{
    struct {
        int Chars;
        int CipherBytes;
    } cases[] = {{0, 32}, {1, 32}, {15, 32}, {16, 48}, {31, 48}, {32, 64}};
    for (const auto& c : cases) {
        const QString password(c.Chars, u'p');
        const QString stored = UFunc::CodePassw(password);
        EXPECT_FALSE(stored.contains(u'\n'));
        EXPECT_EQ(Base64Decode(stored.toLatin1()).size(), c.CipherBytes) << c.Chars;
        EXPECT_EQ(UFunc::DecodePassw(stored), password);
    }
    EXPECT_EQ(UFunc::CodePassw(QString()).size(), 44);
}

TEST(Cipher, SamePasswordGivesDifferentTextsThatBothDecode)
{
    const QString a = UFunc::CodePassw(QStringLiteral("tiger"));
    const QString b = UFunc::CodePassw(QStringLiteral("tiger"));
    EXPECT_NE(a, b);
    EXPECT_EQ(UFunc::DecodePassw(a), QStringLiteral("tiger"));
    EXPECT_EQ(UFunc::DecodePassw(b), QStringLiteral("tiger"));
}

TEST(Cipher, NonAsciiPasswordsSurvive)
{
    for (const QString& p : {QStringLiteral("пароль"), QStringLiteral("Grüße€"), QStringLiteral("密码🙂x"),
                             QStringLiteral("sixteen bytes é!")}) {
        QString back;
        EXPECT_TRUE(UFunc::TryDecodePassw(UFunc::CodePassw(p), back));
        EXPECT_EQ(back, p);
    }
}

TEST(Cipher, ClearTextPasswordsReadBackUnchanged)
{
    // Typed into the file by hand: not base64, or too short to be cipher text.
    for (const QString& p : {QStringLiteral("tiger"), QStringLiteral("pass word"), QStringLiteral("abcd"),
                             QStringLiteral("пароль"), QStringLiteral("QUJDRA=="), QString()}) {
        QString back;
        EXPECT_TRUE(UFunc::TryDecodePassw(p, back)) << p.toStdString();
        EXPECT_EQ(back, p);
        EXPECT_EQ(UFunc::DecodePassw(p), p);
    }
}

TEST(Cipher, DamagedCipherTextIsNoPassword)
{
    const QString stored = UFunc::CodePassw(QStringLiteral("secret"));
    QByteArray bytes = Base64Decode(stored.toLatin1());
    int undecodable = 0;
    // Flipping bits in the last block spoils its count byte or the text.
    for (int bit = 0; bit < 8; ++bit) {
        QByteArray damaged = bytes;
        damaged[16] = char(damaged[16] ^ (1 << bit));   // chaining value of the count block
        damaged[31] = char(damaged[31] ^ 0x5A);
        const QString text = QString::fromLatin1(Base64Encode(damaged));
        QString back = QStringLiteral("unset");
        if (!UFunc::TryDecodePassw(text, back)) {
            ++undecodable;
            EXPECT_TRUE(back.isEmpty());
            EXPECT_TRUE(UFunc::DecodePassw(text).isEmpty());
        } else {
            EXPECT_NE(back, QStringLiteral("secret"));
        }
    }
    EXPECT_GT(undecodable, 0);

    // Cipher text whose count block says more than 15 bytes.
    const QByteArray key = Key();
    UCript::TRDLContext enc;
    UCript::InitEncryptRDL(key.constData(), 16, enc, true);
    QByteArray iv(16, 7), last(16, 0);
    last[15] = char(200);
    UCript::EncryptRDL(enc, reinterpret_cast<uint8_t*>(iv.data()));
    UCript::EncryptRDLCBC(enc, reinterpret_cast<const uint8_t*>(iv.constData()), reinterpret_cast<uint8_t*>(last.data()));
    const QString forged = QString::fromLatin1(Base64Encode(iv + last));
    QString back;
    EXPECT_FALSE(UFunc::TryDecodePassw(forged, back));
    EXPECT_THROW(UCript::RDLEncryptStringCBCExA(forged.toLatin1(), key.constData(), 16, false), UCript::ECipherException);
}
