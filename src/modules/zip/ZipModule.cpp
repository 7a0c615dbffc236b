#include "modules/zip/ZipModule.h"

#include <QIODevice>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

extern "C" Q_DECL_EXPORT bool KestrinZipWriteFile(const QString& zipName, const QString& entryName, const QString& sourceName,
                                                  QIODevice& source, QString& error)
{
    static_assert(std::is_same_v<decltype(&KestrinZipWriteFile), zipmodule::TWriteFile>);
    QuaZip zip(zipName);
    zip.setZip64Enabled(source.size() >= 0xFFFFFFFFLL);
    if (!zip.open(QuaZip::mdCreate)) {
        error = QStringLiteral("Error %1").arg(zip.getZipError());
        return false;
    }
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName, sourceName), nullptr, 0, 8 /* deflate */)) {
        error = QStringLiteral("Error %1").arg(entry.getZipError());
        return false;
    }
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0) {
            error = source.errorString();
            return false;
        }
        if (n == 0) break;
        if (entry.write(buffer.constData(), n) != n) {
            error = entry.errorString();
            return false;
        }
    }
    entry.close();
    if (entry.getZipError() != 0) {
        error = QStringLiteral("Error %1").arg(entry.getZipError());
        return false;
    }
    zip.close();
    if (zip.getZipError() != 0) {
        error = QStringLiteral("Error %1").arg(zip.getZipError());
        return false;
    }
    return true;
}
