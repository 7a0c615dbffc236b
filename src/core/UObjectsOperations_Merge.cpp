// The three-way merge of a unit's texts in the file compare program: the texts go to
// files of a private temporary folder, the program runs while a local event loop keeps
// the program responsive, and the merged file it leaves is read back.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace UObjectsOperations {

void WriteCompareFile(const QString& FileName, const QString& Text)
{
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
    // In pieces through one buffer: a text of many megabytes never takes a whole UTF-8 copy
    // (and the fresh memory it would fault in). The encoder keeps a pair split between pieces.
    constexpr qsizetype kPiece = 256 * 1024;
    QStringEncoder utf8(QStringEncoder::Utf8);
    // Room for a piece and the pair half carried into it.
    QByteArray buffer(utf8.requiredSpace(std::min(kPiece, Text.size())) + 4, Qt::Uninitialized);
    for (qsizetype at = 0; at < Text.size(); at += kPiece) {
        const QStringView piece = QStringView(Text).mid(at, kPiece);
        char* end = utf8.appendToBuffer(buffer.data(), piece);
        rtl::WriteAll(f, QByteArrayView(buffer.constData(), end - buffer.constData()), FileName);
    }
    if (!f.flush()) throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
}

QStringList MergeArguments(const QString& Program, const QString& Base, const QString& BaseCaption,
                           const QString& Theirs, const QString& TheirsCaption, const QString& Mine,
                           const QString& MineCaption, const QString& Merged)
{
    const QString kind = QFileInfo(Program).completeBaseName().toLower();
    // meld saves its middle pane, kdiff3 the merge of its three inputs.
    if (kind == QLatin1String("meld"))
        return {QStringLiteral("--label"), TheirsCaption, QStringLiteral("--label"), BaseCaption, QStringLiteral("--label"),
                MineCaption, QStringLiteral("--output"), Merged, Theirs, Base, Mine};
    if (kind == QLatin1String("kdiff3"))
        return {Base, Theirs, Mine, QStringLiteral("-o"), Merged, QStringLiteral("--L1"), BaseCaption,
                QStringLiteral("--L2"), TheirsCaption, QStringLiteral("--L3"), MineCaption};
    return {Base, Theirs, Mine, Merged};
}

bool ShowMergeWindow(const QString& Type1, const QString& Owner1, const QString& Name1, const QString& Type2,
                     const QString& Owner2, const QString& Name2, const QString& Base, const QString& Theirs,
                     const QString& Mine, bool DblWnd, QString& MergedText)
{
    QString error;
    const QString program = FindFileCompareProgram(&error);
    if (program.isEmpty()) {
        UFunc::ShowErrorMsg(error);
        return false;
    }
    const QString title1 = Type1.toLower() + QLatin1Char(' ') + GetFullVariantObjName(Owner1, Name1, QString());
    const QString title2 = Type2.toLower() + QLatin1Char(' ') + GetFullVariantObjName(Owner2, Name2, QString());
    // Owner-only, and gone with the call: units may hold what others must not read.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        UFunc::ShowErrorMsg(folder.errorString());
        return false;
    }
    const QString base = folder.filePath(QStringLiteral("base.sql")), theirs = folder.filePath(QStringLiteral("database.sql")),
                  mine = folder.filePath(QStringLiteral("editor.sql")), merged = folder.filePath(QStringLiteral("merged.sql"));
    try {
        WriteCompareFile(base, Base);
        // Two panes show no database text.
        if (!DblWnd) WriteCompareFile(theirs, Theirs);
        WriteCompareFile(mine, Mine);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    const QStringList args = DblWnd ? FileCompareArguments(program, base, title1, mine, title2)
                                    : MergeArguments(program, base, title1 + QStringLiteral(" (as loaded)"), theirs,
                                                     title1 + QStringLiteral(" (database)"), mine,
                                                     title2 + QStringLiteral(" (editor)"), merged);
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    process.start(program, args);
    if (process.state() != QProcess::NotRunning) loop.exec();
    if (process.error() == QProcess::FailedToStart) {
        UFunc::ShowErrorMsg(QStringLiteral("Cannot start \"%1\".").arg(program));
        return false;
    }
    QCoreApplication::processEvents();
    if (DblWnd || !QFileInfo::exists(merged)) return false;
    try {
        MergedText = rtl::LoadTextFile(merged);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    return true;
}

} // namespace UObjectsOperations
