#include "platform/rtl/Aes128.h"

#include "platform/rtl/SecureMemory.h"

#include <QFile>
#include <QMutex>

#include <cstring>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

namespace rtl {

namespace {

#define KESTRIN_CRYPTO_FUNCTIONS(X)                                                             \
    X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) X(EVP_CipherInit_ex) X(EVP_aes_128_ecb)        \
    X(EVP_CIPHER_CTX_set_padding) X(EVP_CipherUpdate) X(PKCS5_PBKDF2_HMAC) X(EVP_sha256) X(RAND_bytes)

struct TCryptoApi {
#define KESTRIN_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
    KESTRIN_CRYPTO_FUNCTIONS(KESTRIN_CRYPTO_MEMBER)
#undef KESTRIN_CRYPTO_MEMBER
    QString Problem;
};

QString SystemLibraryName()
{
    return QStringLiteral("libcrypto.so.%1").arg(OPENSSL_SHLIB_VERSION);
}

// Loaded once; the library stays for the life of the process.
TCryptoApi Load(const QString& fileName)
{
    TCryptoApi api;
    void* handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        api.Problem = QStringLiteral("The cryptography library %1 cannot load: %2").arg(fileName, QString::fromLocal8Bit(dlerror()));
        return api;
    }
#define KESTRIN_CRYPTO_RESOLVE(name)                                                             \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                        \
    if (!api.name && api.Problem.isEmpty())                                                      \
        api.Problem = QStringLiteral("The cryptography library %1 lacks the function %2").arg(fileName, QStringLiteral(#name));
    KESTRIN_CRYPTO_FUNCTIONS(KESTRIN_CRYPTO_RESOLVE)
#undef KESTRIN_CRYPTO_RESOLVE
    if (!api.Problem.isEmpty()) dlclose(handle);
    return api;
}

QMutex gLock;
const TCryptoApi* gApi = nullptr;

const TCryptoApi& Api(const QString& fileName = QString())
{
    QMutexLocker guard(&gLock);
    if (!gApi) gApi = new TCryptoApi(Load(fileName.isEmpty() ? SystemLibraryName() : fileName));
    return *gApi;
}

} // namespace

QString CryptoLibraryProblem()
{
    return Api().Problem;
}

QString LoadCryptoLibraryForTest(const QString& fileName)
{
    {
        QMutexLocker guard(&gLock);
        delete gApi;
        gApi = nullptr;
    }
    return Api(fileName).Problem;
}

TAes128::~TAes128()
{
    if (FCtx) Api().EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(FCtx));
}

bool TAes128::Init(const uint8_t* key, bool encrypt)
{
    const TCryptoApi& api = Api();
    if (!api.Problem.isEmpty()) return false;
    if (!FCtx) FCtx = api.EVP_CIPHER_CTX_new();
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(FCtx);
    if (!ctx || api.EVP_CipherInit_ex(ctx, api.EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1) return false;
    api.EVP_CIPHER_CTX_set_padding(ctx, 0);
    FEncrypt = encrypt;
    return true;
}

bool TAes128::Apply(uint8_t* block)
{
    if (!FCtx) return false;
    uint8_t out[32];
    int len = 0;
    const bool ok = Api().EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX*>(FCtx), out, &len, block, 16) == 1 && len == 16;
    if (ok) std::memcpy(block, out, 16);
    SecureZero(out, sizeof out);
    return ok;
}

bool Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, QByteArray& key)
{
    const TCryptoApi& api = Api();
    if (!api.Problem.isEmpty() || key.isEmpty() || iterations < 1) return false;
    return api.PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                                 int(salt.size()), iterations, api.EVP_sha256(), int(key.size()),
                                 reinterpret_cast<unsigned char*>(key.data())) == 1;
}

bool RandomBytes(QByteArray& bytes)
{
    const TCryptoApi& api = Api();
    return api.Problem.isEmpty() && api.RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size())) == 1;
}

} // namespace rtl
