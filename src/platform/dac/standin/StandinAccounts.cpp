// Password hashes and owner-only files for the stand-in's file server.

#include "platform/dac/standin/StandinAccounts.h"

#include "platform/rtl/Aes128.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dac::standin {

namespace {

const QLatin1String Scheme("$pbkdf2-sha256$");
constexpr int Iterations = 600000;   // what current guidance asks of PBKDF2-HMAC-SHA-256
constexpr int SaltBytes = 16, KeyBytes = 32;
constexpr auto Base64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

[[noreturn]] void CannotHash()
{
    throw rtl::EOraError(QStringLiteral("ORA-01034: ORACLE not available (the stand-in cannot keep passwords: %1)")
                             .arg(rtl::CryptoLibraryProblem().isEmpty() ? QStringLiteral("libcrypto failed") : rtl::CryptoLibraryProblem()));
}

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    QByteArray key(KeyBytes, '\0');
    if (!rtl::Pbkdf2Sha256(password.toUtf8(), salt, iterations, key)) CannotHash();
    return key;
}

} // namespace

QString PasswordHash(const QString& password)
{
    QByteArray salt(SaltBytes, '\0');
    if (!rtl::RandomBytes(salt)) CannotHash();
    return Scheme + QString::number(Iterations) + u'$' + QString::fromLatin1(salt.toBase64(Base64)) + u'$'
           + QString::fromLatin1(Derive(password, salt, Iterations).toBase64(Base64));
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(Scheme);
}

bool PasswordMatches(const QString& stored, const QString& given)
{
    if (!IsPasswordHash(stored)) return stored == given;
    const QStringList parts = stored.mid(Scheme.size()).split(u'$');
    bool ok = false;
    const int iterations = parts.size() == 3 ? parts[0].toInt(&ok) : 0;
    if (!ok || iterations < 1) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1(), Base64);
    const QByteArray want = QByteArray::fromBase64(parts[2].toLatin1(), Base64);
    const QByteArray got = Derive(given, salt, iterations);
    if (want.size() != got.size()) return false;
    // Every byte compared, so the time says nothing of where they differ.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < got.size(); ++i) diff |= static_cast<unsigned char>(want[i] ^ got[i]);
    return diff == 0;
}

bool RestrictToOwner(const QString& file)
{
    const QString dir = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(dir)) return false;
    bool ok = ::chmod(QFile::encodeName(dir).constData(), 0700) == 0;
    const QByteArray path = QFile::encodeName(file);
    // Created with its mode, so it is never readable by others for a moment.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ok = ::fchmod(fd, 0600) == 0 && ok;
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray side = path + suffix;
        if (::access(side.constData(), F_OK) == 0) ok = ::chmod(side.constData(), 0600) == 0 && ok;
    }
    return ok;
}

} // namespace dac::standin
