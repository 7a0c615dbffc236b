#include <QByteArray>
#include <gtest/gtest.h>

#include "platform/rtl/Aes128.h"

using namespace rtl;

namespace {

struct TVector {
    const char* Key;
    const char* Plain;
    const char* Cipher;
};

// Published AES-128 single-block answers.
const TVector kVectors[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a", "3ad77bb40d7a3660a89ecaf32466ef97"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "ae2d8a571e03ac9c9eb76fac45af8e51", "f5d3d58503b9699de785895a96fdbaaf"},
};

QByteArray Apply(const QByteArray& key, const QByteArray& block, bool encrypt)
{
    TAes128 aes;
    EXPECT_TRUE(aes.Init(reinterpret_cast<const uint8_t*>(key.constData()), encrypt));
    EXPECT_EQ(aes.Encrypting(), encrypt);
    QByteArray out = block;
    EXPECT_TRUE(aes.Apply(reinterpret_cast<uint8_t*>(out.data())));
    return out;
}

} // namespace

TEST(Aes128, KnownBlocksBothWays)
{
    for (const TVector& v : kVectors) {
        SCOPED_TRACE(v.Plain);
        const QByteArray key = QByteArray::fromHex(v.Key);
        EXPECT_EQ(Apply(key, QByteArray::fromHex(v.Plain), true).toHex(), QByteArray(v.Cipher));
        EXPECT_EQ(Apply(key, QByteArray::fromHex(v.Cipher), false).toHex(), QByteArray(v.Plain));
    }
}

TEST(Aes128, ReusedForANewKeyAndDirection)
{
    const TVector& a = kVectors[0];
    const TVector& b = kVectors[1];
    TAes128 aes;
    ASSERT_TRUE(aes.Init(reinterpret_cast<const uint8_t*>(QByteArray::fromHex(a.Key).constData()), true));
    ASSERT_TRUE(aes.Init(reinterpret_cast<const uint8_t*>(QByteArray::fromHex(b.Key).constData()), false));
    QByteArray block = QByteArray::fromHex(b.Cipher);
    ASSERT_TRUE(aes.Apply(reinterpret_cast<uint8_t*>(block.data())));
    EXPECT_EQ(block.toHex(), QByteArray(b.Plain));
}

TEST(Aes128, NotSetUpDoesNothing)
{
    TAes128 aes;
    QByteArray block(16, 'x');
    EXPECT_FALSE(aes.Apply(reinterpret_cast<uint8_t*>(block.data())));
    EXPECT_EQ(block, QByteArray(16, 'x'));
}

TEST(Aes128, MissingLibraryOrFunctionIsSaidAndNoCipherIsMade)
{
    struct TCase {
        QString File;
        const char* Said;
    };
    const TCase cases[] = {
        {QStringLiteral("/nonexistent/libcrypto.so.3"), "cannot load"},
        // A library that loads but is not libcrypto.
        {QStringLiteral("libz.so.1"), "lacks the function EVP_CIPHER_CTX_new"},
    };
    const QByteArray key = QByteArray::fromHex(kVectors[0].Key);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Said);
        const QString problem = LoadCryptoLibraryForTest(c.File);
        EXPECT_TRUE(problem.contains(QLatin1String(c.Said))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.File)) << problem.toStdString();
        EXPECT_EQ(CryptoLibraryProblem(), problem);
        TAes128 aes;
        EXPECT_FALSE(aes.Init(reinterpret_cast<const uint8_t*>(key.constData()), true));
    }
    EXPECT_EQ(LoadCryptoLibraryForTest(QString()), QString());
    EXPECT_EQ(Apply(key, QByteArray::fromHex(kVectors[0].Plain), true).toHex(), QByteArray(kVectors[0].Cipher));
}

namespace {

TEST(Pbkdf2Sha256, GivesThePublishedKeysAndRandomSalts)
{
    // RFC 7914, section 11.
    struct TCase { const char* Password; const char* Salt; int Iterations; const char* Key; };
    const TCase cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const TCase& c : cases) {
        QByteArray key(64, '\0');
        ASSERT_TRUE(Pbkdf2Sha256(c.Password, c.Salt, c.Iterations, key));
        EXPECT_EQ(key.toHex(), QByteArray(c.Key));
    }
    QByteArray a(16, '\0'), b(16, '\0');
    ASSERT_TRUE(RandomBytes(a));
    ASSERT_TRUE(RandomBytes(b));
    EXPECT_NE(a, b);
}

} // namespace
