#pragma once
// Saving a file that another running copy of the program may save as well. The
// saver holds a lock file beside it ("<file>.lock") while it reads what is on
// disk again and writes its own changes onto that, so that neither copy erases
// what the other saved in the meantime. A file found damaged at that moment is
// never overwritten unseen: a copy of it is kept beside it first, and the saver
// is told where.

#include <QString>

#include <memory>

class QLockFile;

namespace rtl {

class TIniFile;

// Holds the lock of one file while it lives. Waits while another copy holds it;
// a lock left by a copy that ended takes no waiting, one held longer than a save
// can take (StaleMs) is taken over. Raises EFCreateError when the lock cannot be
// had (no lock file can be made, or the holder keeps it past the wait). Within
// one process the lock nests: a reader called by a saver that holds it (an ini
// file rewritten without its junk while a save re-reads it) does not wait for
// itself.
class TFileSaveLock {
public:
    static constexpr int StaleMs = 10000;
    static constexpr int WaitMs = 15000;

    explicit TFileSaveLock(const QString& fileName);
    ~TFileSaveLock();
    TFileSaveLock(const TFileSaveLock&) = delete;
    TFileSaveLock& operator=(const TFileSaveLock&) = delete;

    static QString LockFileName(const QString& fileName) { return fileName + QStringLiteral(".lock"); }

private:
    QString FKey;
    std::unique_ptr<QLockFile> FLock;   // null when this process held the lock already
};

// Writes an ini file that another copy may have saved since this copy read it.
// Read is the file as this copy read it; Unchanged is what this copy would write
// had its user changed nothing since (Read with the values the copy holds for
// it); Mine is what it writes now, named by its file name. Under the file's lock
// the file is read again and, key by key (names without regard to case):
// - a key whose value Mine changed against Unchanged, or that Mine lacks while
//   Unchanged has it (deleted), gets Mine's value or is deleted;
// - a key Mine did not change gets Mine's value only where the file still holds
//   what was read (so the other copy's value, or its deletion, stays);
// sections, keys and lines Mine does not know stay as the file has them. The
// file is replaced atomically. When the file on disk reads as damaged, a copy is
// kept (KeepDamagedCopy, noted for the user) and Mine is written whole; the copy's name is returned,
// an empty text otherwise.
QString SaveIniChanges(const TIniFile& Read, const TIniFile& Unchanged, const TIniFile& Mine);
// The same for a writer whose read values are the values it holds.
QString SaveIniChanges(const TIniFile& Read, const TIniFile& Mine);

} // namespace rtl
