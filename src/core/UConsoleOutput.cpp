#include "core/UConsoleOutput.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include "platform/rtl/TextEncoding.h"

namespace UConsoleOutput {

namespace {

// Plain ASCII, the common case, needs no encoding rule.
QString DecodeLine(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return rtl::DecodeText(QByteArray(p, n));
    return QString::fromLatin1(p, n);
}

void AppendLine(const char* p, qsizetype n, QStringList& Output)
{
    if (n > 0 && p[n - 1] == '\r') --n;
    Output.append(DecodeLine(p, n));
}

} // namespace

unsigned ProgramStartError(const QString& Program, const QString& WorkDir)
{
    if (Program.isEmpty()) return ENOENT;
    QString path;
    if (Program.contains(u'/')) {
        path = QFileInfo(Program).isAbsolute() ? Program : QDir(WorkDir.isEmpty() ? QDir::currentPath() : WorkDir).filePath(Program);
    } else {
        path = QStandardPaths::findExecutable(Program);
        if (path.isEmpty()) return ENOENT;
    }
    const QFileInfo fi(path);
    if (!fi.exists()) return ENOENT;
    if (fi.isDir() || !fi.isExecutable()) return EACCES;
    return 0;
}

void AppendLines(QByteArray& Pending, const QByteArray& Bytes, QStringList& Output)
{
    const char* p = Bytes.constData();
    const char* end = p + Bytes.size();
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (!nl) {
        Pending.append(Bytes);
        return;
    }
    if (!Pending.isEmpty()) {
        Pending.append(p, nl - p);
        AppendLine(Pending.constData(), Pending.size(), Output);
        Pending.clear();
        p = nl + 1;
        nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
    }
    while (nl) {
        AppendLine(p, nl - p, Output);
        p = nl + 1;
        nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
    }
    Pending.append(p, end - p);
}

void FlushLines(QByteArray& Pending, QStringList& Output)
{
    if (Pending.isEmpty()) return;
    AppendLine(Pending.constData(), Pending.size(), Output);
    Pending.clear();
}

unsigned RunCMD(const QString& CommandLine, QStringList* Output, const QString& WorkDir)
{
    QStringList args = QProcess::splitCommand(CommandLine);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    if (const unsigned error = ProgramStartError(program, WorkDir)) return error;

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!WorkDir.isEmpty()) process.setWorkingDirectory(WorkDir);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    QByteArray pending;
    QStringList ignored;
    QStringList& lines = Output ? *Output : ignored;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        const QByteArray bytes = process.readAllStandardOutput();
        if (Output) AppendLines(pending, bytes, lines);
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    process.start();
    if (!process.waitForStarted(-1)) return EACCES;
    if (process.state() != QProcess::NotRunning) loop.exec();
    const QByteArray rest = process.readAllStandardOutput();
    if (Output) {
        AppendLines(pending, rest, lines);
        FlushLines(pending, lines);
    }
    return 0;
}

} // namespace UConsoleOutput
