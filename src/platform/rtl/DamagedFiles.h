#pragma once
// The one rule for a file of the program's own that cannot be read: it is moved
// aside under a name that says so, its reader goes on with what it had (the
// defaults at start-up), and the user is told which file it was and where its
// copy lies. Nothing is ever written over a kept copy.

#include <QList>
#include <QString>
#include <functional>

namespace rtl {

struct TDamagedFile {
    QString FileName;   // the file as its reader knew it
    QString KeptAs;     // its copy; empty when it could not be moved aside
    QString Reason;     // what is wrong with it, or why it stayed
};

// Moves the file to "<name>.damaged-<yyyyMMdd-HHmm>" (then "-2", "-3", ... when
// that name is taken), readable by its owner alone (such a file may hold
// passwords), and notes it for the report. Returns the copy's name, or an empty
// text when the file could not be moved (noted too; the file stays as it is).
QString KeepDamagedFile(const QString& fileName, const QString& reason);

// Copies the file under the same kind of name, owner-only, and notes it: for a
// file another running copy may be reading, which must never find it missing.
// Raises EFCreateError when the copy cannot be made (the caller then writes nothing
// over the file).
QString KeepDamagedCopy(const QString& fileName, const QString& reason);

// The notes not yet reported, oldest first; they are forgotten.
QList<TDamagedFile> TakeDamagedFiles();

// Called after each note from now on (the notes wait for TakeDamagedFiles as
// before); an empty function calls nothing.
void SetDamagedFileNotifier(std::function<void()> notify);

// The message that names each file and its copy.
QString DamagedFilesMessage(const QList<TDamagedFile>& files);

} // namespace rtl
