// The password cipher: AES blocks against the published vectors, the stored
// text's layout and length rules, and reading stored passwords back.

#include <gtest/gtest.h>

#include <QBuffer>

#include <iterator>
#include <random>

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

namespace {

// Cipher text under the real key from plain blocks as given (the last one is
// the count block), with a leading block whose check covers Checked.
QString Forge(const QByteArray& blocks, const QByteArray& checked)
{
    const QByteArray key = Key();
    UCript::TRDLContext enc;
    UCript::InitEncryptRDL(key.constData(), 16, enc, true);
    QByteArray chain(16, 0);
    auto* c = reinterpret_cast<uint8_t*>(chain.data());
    c[0] = 1;
    c[1] = 2;
    UCript::LeadingBlockCheck(c, checked, c + 2);
    UCript::EncryptRDL(enc, c);
    QByteArray out = chain;
    for (qsizetype i = 0; i < blocks.size(); i += 16) {
        QByteArray block = blocks.mid(i, 16);
        UCript::EncryptRDLCBC(enc, c, reinterpret_cast<uint8_t*>(block.data()));
        chain = block;
        c = reinterpret_cast<uint8_t*>(chain.data());
        out += block;
    }
    return QString::fromLatin1(Base64Encode(out));
}

// A count block: the bytes, zeros, the count.
QByteArray CountBlock(const QByteArray& bytes)
{
    QByteArray b = bytes;
    b.resize(15, '\0');
    b.append(char(bytes.size()));
    return b;
}

// Passwords of every length class, some with multi-byte characters.
QByteArray RandomPassword(std::mt19937& rng)
{
    static const char* const pieces[] = {"a", "Z", "7", "#", " ", "/", "@", "\"", "é", "€", "пар", "🙂", "密"};
    const int n = int(rng() % 24);
    QByteArray p;
    for (int i = 0; i < n; ++i) p += pieces[rng() % std::size(pieces)];
    return p;
}

void ExpectNoPassword(const QString& text, const char* what, int round)
{
    QString back = QStringLiteral("unset");
    EXPECT_FALSE(UFunc::TryDecodePassw(text, back)) << what << " " << round << ": " << back.toStdString();
    EXPECT_TRUE(back.isEmpty()) << what << " " << round;
}

} // namespace

TEST(Cipher, TextsUnderAnotherKeyAreNoPassword)
{
    std::mt19937 rng(20261213);
    for (int round = 0; round < 20000; ++round) {
        QByteArray key(16, 0);
        for (char& b : key) b = char(rng());
        const QByteArray text = UCript::RDLEncryptStringCBCExA(RandomPassword(rng), key.constData(), 16, true);
        ExpectNoPassword(QString::fromLatin1(text), "other key", round);
        if (HasFailure()) break;
    }
}

TEST(Cipher, DamagedCipherTextIsNoPassword)
{
    std::mt19937 rng(4711);
    // Every single bit of texts of each length class.
    for (const char* password : {"", "tiger", "fifteen chars!!", "sixteen chars!!!", "пароль sixteen", "a much longer password of forty chars."}) {
        const QByteArray bytes = Base64Decode(UFunc::CodePassw(QString::fromUtf8(password)).toLatin1());
        for (int bit = 0; bit < bytes.size() * 8; ++bit) {
            QByteArray damaged = bytes;
            damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
            ExpectNoPassword(QString::fromLatin1(Base64Encode(damaged)), password, bit);
        }
    }
    // Random bytes overwritten in random passwords.
    for (int round = 0; round < 5000; ++round) {
        const QByteArray password = RandomPassword(rng);
        QByteArray damaged = Base64Decode(UFunc::CodePassw(QString::fromUtf8(password)).toLatin1());
        const int at = int(rng() % damaged.size());
        damaged[at] = char(damaged[at] ^ (1 + rng() % 255));
        ExpectNoPassword(QString::fromLatin1(Base64Encode(damaged)), "overwritten", round);
        if (HasFailure()) break;
    }
}

TEST(Cipher, CountBlockAndPlainTextAreCheckedWhole)
{
    const QByteArray sixteen("sixteen chars!!!");
    QByteArray padded = CountBlock("abc");
    padded[7] = 1;
    QByteArray count200 = CountBlock("abc");
    count200[15] = char(200);
    QByteArray count16 = CountBlock("abc");
    count16[15] = 16;
    const struct {
        const char* Name;
        QByteArray Blocks;
        QByteArray Checked;
        bool Accepted;
    } cases[] = {
        {"whole and valid", CountBlock("abc"), "abc", true},
        {"two blocks", sixteen + CountBlock("é"), sixteen + "é", true},
        {"empty", CountBlock(""), "", true},
        {"a byte after the count not zero", padded, "abc", false},
        {"count above 15", count200, "abc", false},
        {"count of a whole block", count16, "abc", false},
        {"check of another text", CountBlock("abc"), "abd", false},
        {"check without the last block", sixteen + CountBlock("x"), sixteen, false},
        {"not UTF-8", CountBlock("\xff"), "\xff", false},
        {"overlong form", CountBlock("\xc0\xaf"), "\xc0\xaf", false},
        {"surrogate", CountBlock("\xed\xa0\x80"), "\xed\xa0\x80", false},
        {"cut sequence", CountBlock("ab\xe2\x82"), "ab\xe2\x82", false},
        {"sequence across blocks", QByteArray("fifteen chars!!\xe2") + CountBlock("\x82\xac"), "fifteen chars!!\xe2\x82\xac", true},
    };
    for (const auto& c : cases) {
        const QString text = Forge(c.Blocks, c.Checked);
        QString back;
        EXPECT_EQ(UFunc::TryDecodePassw(text, back), c.Accepted) << c.Name;
        if (c.Accepted) EXPECT_EQ(back.toUtf8(), c.Checked) << c.Name;
        else EXPECT_TRUE(back.isEmpty()) << c.Name;
    }
    // The routine itself refuses such text.
    EXPECT_THROW(UCript::RDLEncryptStringCBCExA(Forge(padded, "abc").toLatin1(), Key().constData(), 16, false),
                 UCript::ECipherException);
}
