#include "tools/UExpWrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "core/UBatFile.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "platform/rtl/TextEncoding.h"

namespace {

const QString kParFile = QStringLiteral("export.par");

// A value exp's parameter file reads whole: in double quotes, a quote inside escaped.
QString Quoted(QString value)
{
    value.replace(u'"', QStringLiteral("\\\""));
    return u'"' + value + u'"';
}

// The names of FTables: split at the commas outside double quotes.
QStringList SplitTables(const QString& tables)
{
    QStringList names;
    QString name;
    bool quoted = false;
    for (const QChar c : tables) {
        if (c == u'"') quoted = !quoted;
        if (c == u',' && !quoted) {
            names << name.trimmed();
            name.clear();
            continue;
        }
        name += c;
    }
    if (!name.trimmed().isEmpty()) names << name.trimmed();
    return names;
}

// A name holding double quotes (mixed case, blanks, "#") keeps them when exp's parameter file
// reads it inside single quotes; "#" would otherwise begin a comment.
QString ParFileTableName(const QString& name)
{
    return name.contains(u'"') ? u'\'' + name + u'\'' : name;
}

QString NotFoundMessage(const QString& program)
{
    if (!program.contains(u'/'))
        return QStringLiteral("The export utility \"%1\" was not found on PATH; install the Oracle client tools or choose the "
                              "program with \". . .\"")
            .arg(program);
    return QStringLiteral("The export utility \"%1\" was not found or cannot be run; install the Oracle client tools or "
                          "choose the program with \". . .\"")
        .arg(program);
}

} // namespace

QString TExpWrapper::ExpProgram() const
{
    const QString program = FExpFileName.trimmed();
    return program.isEmpty() ? QStringLiteral("exp") : program;
}

QString TExpWrapper::LogFileName() const
{
    const QFileInfo fi(FDumpFileName);
    const QString suffix = fi.suffix();
    const QString stem = suffix.isEmpty() ? FDumpFileName : FDumpFileName.left(FDumpFileName.size() - suffix.size() - 1);
    return stem + QStringLiteral(".log");
}

QStringList TExpWrapper::ParFileLines(bool HidePassword) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$#]*$"));
    QString password = HidePassword ? QStringLiteral("********") : FPassword;
    if (!HidePassword && !plain.match(password).hasMatch()) password = Quoted(password);
    QString userId = FUser.isEmpty() ? QString() : FUser + u'/' + password;
    if (!userId.isEmpty() && !FDB.isEmpty()) userId += u'@' + FDB;
    QStringList tables;
    for (const QString& name : SplitTables(FTables)) tables << ParFileTableName(name);

    const QList<std::pair<QString, QString>> pairs = {
        {QStringLiteral("USERID"), userId},
        {QStringLiteral("FILE"), FDumpFileName.isEmpty() ? QString() : Quoted(FDumpFileName)},
        {QStringLiteral("LOG"), FDumpFileName.isEmpty() ? QString() : Quoted(LogFileName())},
        {QStringLiteral("TABLES"), tables.isEmpty() ? QString() : u'(' + tables.join(QStringLiteral(", ")) + u')'},
        {QStringLiteral("QUERY"), FQuery.trimmed().isEmpty() ? QString() : Quoted(FQuery)},
        {QStringLiteral("BUFFER"), QString::number(FBuffer)},
        {QStringLiteral("COMPRESS"), BoolParamToStr(FCompress)},
        {QStringLiteral("CONSTRAINTS"), BoolParamToStr(FConstraints)},
        {QStringLiteral("CONSISTENT"), BoolParamToStr(FConsistent)},
        {QStringLiteral("DIRECT"), BoolParamToStr(FDirect)},
        {QStringLiteral("GRANTS"), BoolParamToStr(FGrants)},
        {QStringLiteral("INDEXES"), BoolParamToStr(FIndexes)},
        {QStringLiteral("ROWS"), BoolParamToStr(FRows)},
        {QStringLiteral("TRIGGERS"), BoolParamToStr(FTriggers)},
    };
    QStringList lines;
    for (const auto& [key, value] : pairs)
        if (!value.isEmpty()) lines << key + u'=' + value;
    return lines;
}

void TExpWrapper::FormingBatFile(TBatFile& ABatFile, const QString& ParFileName) const
{
    if (!FNLSLang.isEmpty()) ABatFile.append(QStringLiteral("set nls_lang=") + FNLSLang);
    ABatFile.AddExec(ExpProgram(), {QStringLiteral("PARFILE"), ParFileName});
}

QString TExpWrapper::FindProgram(const QString& Program)
{
    if (Program.contains(u'/')) {
        const QFileInfo fi(Program);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(Program);
}

void TExpWrapper::StartExport()
{
    const QString program = ExpProgram();
    if (FindProgram(program).isEmpty()) UFunc::ShowError(NotFoundMessage(program));
    if (QFileInfo::exists(FDumpFileName)) {
        if (!UFunc::UserQ(QStringLiteral("File %1 exists, overwrite?").arg(FDumpFileName))) return;
        QFile old(FDumpFileName);
        if (!old.remove()) UFunc::ShowError(QStringLiteral("Cannot delete \"%1\". %2").arg(FDumpFileName, old.errorString()));
        QCoreApplication::processEvents();
    }

    // The parameter file holds the password: a folder of the owner's alone, gone with the run.
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrin-exp-XXXXXX")));
    if (!dir.isValid()) UFunc::ShowError(QStringLiteral("Cannot create a temporary folder. %1").arg(dir.errorString()));
    const QString parFile = dir.filePath(kParFile);
    rtl::SaveTextFile(parFile, ParFileLines(false).join(u'\n') + u'\n', rtl::TTextEncoding::Utf8, true);
    TBatFile bat;
    bat.SetFileName(dir.filePath(QStringLiteral("ExpTempBatFile.bat")));
    FormingBatFile(bat, parFile);
    const TBatRun run = bat.Run();
    dir.remove();

    if (run.Cancelled)
        UFunc::ShowError(QStringLiteral("The console was closed during the export: the export utility was stopped and the dump "
                                        "\"%1\" may be incomplete.")
                             .arg(FDumpFileName));
    if (!run.AllStarted) UFunc::ShowError(QStringLiteral("The export utility \"%1\" could not be started.").arg(program));
    // The dump is zipped whenever it exists, whatever exp answered: its log tells.
    if (FZip && QFileInfo::exists(FDumpFileName)) ZipOutputFile();
    const int code = run.ExitCodes.isEmpty() ? 0 : run.ExitCodes.last();
    if (code != 0)
        UFunc::ShowError(QStringLiteral("The export utility ended with exit code %1; see its log \"%2\".").arg(code).arg(LogFileName()));
}

void TExpWrapper::ZipOutputFile() const
{
    // A big dump packs for seconds: on a worker, while the window goes on painting.
    QString error;
    const QString dump = FDumpFileName, zip = ZipFileName();
    std::unique_ptr<QThread> worker(QThread::create([&error, dump, zip] {
        try {
            UFunc::CreateZipFile(dump, zip);
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, [] {});
    worker->start();
    while (!worker->isFinished()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    worker->wait();
    if (!error.isEmpty()) throw rtl::EFCreateError(error);
}

QString TExpWrapper::CreateExportFile() const
{
    TBatFile bat;
    const QString parFile =
        QDir(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrin-exp-XXXXXX"))).filePath(kParFile);
    FormingBatFile(bat, parFile);
    return bat.join(u'\n') + QStringLiteral("\n\n# ") + parFile + u'\n' + ParFileLines(true).join(u'\n') + u'\n';
}
