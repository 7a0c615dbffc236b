// The external file compare program: found once per call, started detached with
// its arguments (no shell), never waited for.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "core/UPreferences.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace UObjectsOperations {

namespace {

// "meld" or "kdiff3" for those programs, whatever folder they lie in.
QString ProgramKind(const QString& Program)
{
    // Only the last suffix is cut, so "/opt/Meld.sh" gives "meld", while "meld-3" stays as it is
    // and gets no title options.
    return QFileInfo(Program).completeBaseName().toLower();
}

QString NewTemporaryFile(const QString& Text)
{
    // The random identifier, 32 hex digits without braces or hyphens, keeps the files of one
    // compare, and of several running at once, apart.
    const QString name = QDir(QDir::tempPath()).filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp"));
    // Scripts may hold passwords: owner-only.
    WriteCompareFile(name, Text);
    return name;
}

} // namespace

// A preference that is not blank decides alone: when its program is missing, the result is empty
// and meld and kdiff3 are not tried. Error is written only on failure, so a caller must not read
// it after success.
QString FindFileCompareProgram(QString* Error)
{
    const QString named = Prefs().Get(Pref::EFileCompareProgram).trimmed();
    if (!named.isEmpty()) {
        QString found;
        // A slash makes it a path, checked directly and made absolute; a bare name such as "meld"
        // is searched on PATH.
        if (named.contains(QLatin1Char('/'))) {
            const QFileInfo fi(named);
            if (fi.isFile() && fi.isExecutable()) found = fi.absoluteFilePath();
        } else {
            found = QStandardPaths::findExecutable(named);
        }
        if (found.isEmpty() && Error) *Error = QStringLiteral("File \"%1\" not found.").arg(named);
        return found;
    }
    for (const QString& program : {QStringLiteral("meld"), QStringLiteral("kdiff3")}) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty()) return found;
    }
    if (Error)
        *Error = QStringLiteral("No file compare program found. Name one in Tools, Preferences, Program Window, "
                                "or install meld or kdiff3.");
    return QString();
}

QStringList FileCompareArguments(const QString& Program, const QString& File1, const QString& Caption1,
                                 const QString& File2, const QString& Caption2)
{
    const QString kind = ProgramKind(Program);
    // The labels pair with the files by order, so Caption1 must stay ahead of Caption2 just as
    // File1 is ahead of File2.
    if (kind == QLatin1String("meld"))
        return {QStringLiteral("--label"), Caption1, QStringLiteral("--label"), Caption2, File1, File2};
    if (kind == QLatin1String("kdiff3"))
        return {File1, File2, QStringLiteral("--L1"), Caption1, QStringLiteral("--L2"), Caption2};
    return {File1, File2};
}

bool ShowMergeWindow2(const QString& Caption1, const QString& Caption2, const QString& Text1, const QString& Text2,
                      const QString& File2)
{
    QString error;
    const QString program = FindFileCompareProgram(&error);
    if (program.isEmpty()) {
        UFunc::ShowErrorMsg(error);
        return false;
    }
    QString base, mine;
    try {
        base = NewTemporaryFile(Text1);
        // File2 is handed over itself, not as a copy, and Text2 is then ignored.
        mine = File2.isEmpty() ? NewTemporaryFile(Text2) : File2;
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    // Pending events are handled here, so other slots may run before the program starts.
    QCoreApplication::processEvents();
    // Each list element arrives as one argument, so captions with blanks need no quoting. Success
    // means only that the program started; it may still be reading the temporary files after this
    // returns, so they cannot be deleted here.
    if (!QProcess::startDetached(program, FileCompareArguments(program, base, Caption1, mine, Caption2))) {
        UFunc::ShowErrorMsg(QStringLiteral("Cannot start \"%1\".").arg(program));
        return false;
    }
    return true;
}

} // namespace UObjectsOperations
