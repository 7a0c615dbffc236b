#include "platform/rtl/DamagedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

QMutex g_lock;
QList<TDamagedFile> g_notes;
std::function<void()> g_notifier;

void Note(const TDamagedFile& file)
{
    std::function<void()> notify;
    {
        QMutexLocker lock(&g_lock);
        g_notes.append(file);
        notify = g_notifier;
    }
    if (notify) notify();
}

QString DamagedName(const QString& fileName)
{
    return fileName + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
}

} // namespace

QString KeepDamagedFile(const QString& fileName, const QString& reason)
{
    const QString base = DamagedName(fileName);
    QString copy = base;
    QFile file(fileName);
    // A rename never replaces an existing file, so an earlier copy stays.
    for (int n = 2; !file.rename(copy); ++n) {
        if (!QFileInfo::exists(copy) || n > 999) {
            Note({fileName, QString(), reason + QStringLiteral("; it could not be moved aside (") + file.errorString()
                                           + QStringLiteral(") and stays as it is")});
            return QString();
        }
        copy = base + u'-' + QString::number(n);
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Note({fileName, copy, reason});
    return copy;
}

QString KeepDamagedCopy(const QString& fileName, const QString& reason)
{
    const QString base = DamagedName(fileName);
    QString copy = base;
    for (int n = 2; QFileInfo::exists(copy); ++n) copy = base + u'-' + QString::number(n);
    QFile source(fileName);
    if (!source.copy(copy))
        throw EFCreateError(QStringLiteral("Cannot keep a copy of the damaged file \"%1\" as \"%2\". %3")
                                .arg(fileName, copy, source.errorString()));
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Note({fileName, copy, reason});
    return copy;
}

QList<TDamagedFile> TakeDamagedFiles()
{
    QMutexLocker lock(&g_lock);
    return std::exchange(g_notes, {});
}

void SetDamagedFileNotifier(std::function<void()> notify)
{
    QMutexLocker lock(&g_lock);
    g_notifier = std::move(notify);
}

QString DamagedFilesMessage(const QList<TDamagedFile>& files)
{
    QString text = files.size() == 1
                       ? QStringLiteral("A damaged settings file was found; what could not be read of it is back at its defaults.")
                       : QStringLiteral("Damaged settings files were found; what could not be read of them is back at its defaults.");
    for (const TDamagedFile& f : files) {
        text += QStringLiteral("\n\n") + f.FileName + QStringLiteral("\n    ") + f.Reason;
        if (!f.KeptAs.isEmpty()) text += QStringLiteral("\n    Its damaged copy is kept as ") + f.KeptAs;
    }
    return text;
}

} // namespace rtl
