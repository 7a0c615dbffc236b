/*
 * Saves an ini file that several running copies of the program may change, by merging key by key
 * instead of overwriting. The save takes a lock file, reads the file again, puts this copy's
 * changes into what it finds and writes the result, all under the one lock. The lock nests within
 * the process through a count per absolute path, which the merge relies on: reading a file with
 * junk lines takes the same lock again.
 */
#include "platform/rtl/SharedFileSave.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QVector>

#include <optional>

#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {
QMutex g_heldLock;
QHash<QString, int> g_held;   // the files whose lock this process holds, and how often
} // namespace

TFileSaveLock::TFileSaveLock(const QString& fileName) : FKey(QFileInfo(fileName).absoluteFilePath())
{
    {
        QMutexLocker held(&g_heldLock);
        // Already held by this process: only the count rises and FLock stays null, as a second
        // QLockFile on the same file would wait for the first.
        if (auto it = g_held.find(FKey); it != g_held.end()) {
            ++*it;
            return;
        }
    }
    FLock = std::make_unique<QLockFile>(LockFileName(fileName));
    FLock->setStaleLockTime(StaleMs);
    if (FLock->tryLock(WaitMs)) {
        QMutexLocker held(&g_heldLock);
        g_held.insert(FKey, 1);
        return;
    }
    const QString why = FLock->error() == QLockFile::LockFailedError
                            ? QStringLiteral("another running copy of the program keeps it locked")
                            : QStringLiteral("its lock file \"%1\" cannot be made").arg(LockFileName(fileName));
    throw EFCreateError(QStringLiteral("Cannot save file \"%1\": %2").arg(fileName, why));
}

TFileSaveLock::~TFileSaveLock()
{
    // This body runs before FLock is destroyed, so the entry is gone before the lock file is
    // released.
    QMutexLocker held(&g_heldLock);
    if (--g_held[FKey] == 0) g_held.remove(FKey);
}

namespace {

// The keys of an ini file by section and name (case folded), with their first
// value, and the order in which the file lists them.
struct TIniKeys {
    struct TKey {
        QString Section, Name;
    };
    QVector<TKey> Order;
    QHash<QString, QString> Values;

    static QString Id(const QString& section, const QString& name)
    {
        // The zero character keeps the parts apart: "ab" with "c" and "a" with "bc" get different
        // ids.
        return section.toCaseFolded() + QChar(0) + name.toCaseFolded();
    }

    explicit TIniKeys(const TIniFile& ini)
    {
        ini.ForEachValue([this](const QString& section, const QString& name, const QString& value) {
            const QString id = Id(section, name);
            if (Values.contains(id)) return;   // the first of a repeated key is the one read
            Values.insert(id, value);
            Order.append({section, name});
        });
    }

    // Empty optional for a missing key, which the merge must tell from a key with an empty value.
    std::optional<QString> Value(const QString& id) const
    {
        const auto it = Values.constFind(id);
        if (it == Values.cend()) return std::nullopt;
        return *it;
    }
};

} // namespace

QString SaveIniChanges(const TIniFile& Read, const TIniFile& Unchanged, const TIniFile& Mine)
{
    const QString fileName = Mine.FileName();
    TFileSaveLock lock(fileName);
    std::optional<TIniFile> disk;
    try {
        // Read under the lock, so no other copy that takes it can save between this read and the
        // write below.
        disk.emplace(fileName);
    } catch (const EDamagedFileError&) {
        const QString copy = KeepDamagedCopy(
            fileName, QStringLiteral("it could not be read when it was saved; it was written anew"));
        Mine.UpdateFile();
        return copy;
    }

    const TIniKeys read(Read), unchanged(Unchanged), mine(Mine), onDisk(*disk);
    for (const TIniKeys::TKey& k : mine.Order) {
        const QString id = TIniKeys::Id(k.Section, k.Name);
        const QString value = mine.Values.value(id);
        const bool changed = unchanged.Value(id) != value;
        // With 1 in Read, Unchanged and Mine but 2 on disk, the 2 stays, being another copy's
        // change; with 3 in Mine, 3 is written. A key missing from both Read and the disk compares
        // equal, so it is added even when Mine did not change it.
        if (changed || onDisk.Value(id) == read.Value(id)) disk->WriteString(k.Section, k.Name, value);
    }
    // A key that Mine dropped is deleted whatever the disk now holds; keys found only on disk are
    // left alone.
    for (const TIniKeys::TKey& k : unchanged.Order)
        if (!mine.Values.contains(TIniKeys::Id(k.Section, k.Name))) disk->DeleteKey(k.Section, k.Name);
    disk->UpdateFile();
    return QString();
}

QString SaveIniChanges(const TIniFile& Read, const TIniFile& Mine)
{
    return SaveIniChanges(Read, Read, Mine);
}

} // namespace rtl
