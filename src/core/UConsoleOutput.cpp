#include "core/UConsoleOutput.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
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

// The complete lines of Bytes, the unfinished last one kept in Pending.
void AppendLinesTo(QByteArray& Pending, const QByteArray& Bytes, QStringList& Output)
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
    AppendLinesTo(Pending, Bytes, Output);
}

void FlushLines(QByteArray& Pending, QStringList& Output)
{
    if (Pending.isEmpty()) return;
    AppendLine(Pending.constData(), Pending.size(), Output);
    Pending.clear();
}

QByteArrayView TOutputLines::Bytes(qsizetype I) const
{
    const qsizetype from = I == 0 ? 0 : End(I - 1) + 1;
    qsizetype to = End(I);
    if (to > from && FBytes.Data()[to - 1] == '\r') --to;
    return QByteArrayView(FBytes.Data() + from, to - from);
}

QString TOutputLines::Line(qsizetype I) const
{
    const QByteArrayView b = Bytes(I);
    return DecodeLine(b.data(), b.size());
}

QStringList TOutputLines::Lines(qsizetype From, qsizetype N) const
{
    const qsizetype to = N < 0 ? Count() : std::min(Count(), From + N);
    QStringList r;
    r.reserve(std::max<qsizetype>(0, to - From));
    for (qsizetype i = From; i < to; ++i) r.append(Line(i));
    return r;
}

void TOutputLines::AddEnd(qsizetype At)
{
    *reinterpret_cast<qsizetype*>(FEnds.Extend(sizeof(qsizetype))) = At;
}

void TOutputLines::Append(const QString& Line)
{
    EndOutput();
    QByteArray bytes = Line.toUtf8();
    bytes.replace('\n', ' ');   // one line stays one line
    AppendOutput(bytes);
    AppendOutput("\n");
}

char* TOutputLines::OutputSpace(qsizetype N)
{
    char* at = FBytes.Extend(N);
    FBytes.Truncate(FBytes.Size() - N);
    return at;
}

void TOutputLines::AddOutput(qsizetype K)
{
    FBytes.Extend(K);
    const char* p = FBytes.Data();
    const char* end = p + FBytes.Size();
    for (const char* at = p + FScanned; (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))); ++at)
        AddEnd(at - p);
    FScanned = FBytes.Size();
}

void TOutputLines::AppendOutput(QByteArrayView Piece)
{
    if (Piece.isEmpty()) return;
    std::memcpy(OutputSpace(Piece.size()), Piece.data(), size_t(Piece.size()));
    AddOutput(Piece.size());
}

void TOutputLines::EndOutput()
{
    const qsizetype from = IsEmpty() ? 0 : End(Count() - 1) + 1;
    if (FBytes.Size() == from) return;
    AppendOutput("\n");
}

void TOutputLines::Clear()
{
    FBytes.Clear();
    FEnds.Clear();
    FScanned = 0;
}

unsigned RunCMD(const QString& CommandLine, TOutputLines* Output, const QString& WorkDir)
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
    QEventLoop loop;
    // Read straight into the output's bytes: no piece of its own per read.
    const auto read = [&] {
        const qint64 n = process.bytesAvailable();
        if (n <= 0) return;
        if (!Output) {
            process.skip(n);
            return;
        }
        Output->AddOutput(std::max<qint64>(0, process.read(Output->OutputSpace(n), n)));
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, read);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    process.start();
    if (!process.waitForStarted(-1)) return EACCES;
    if (process.state() != QProcess::NotRunning) loop.exec();
    read();
    if (Output) Output->EndOutput();
    return 0;
}

} // namespace UConsoleOutput
