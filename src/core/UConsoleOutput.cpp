#include "core/UConsoleOutput.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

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

const char* TOutputLines::Start(qsizetype I) const
{
    const qsizetype mark = I / kMarkEvery;
    const char* at = FBytes.Data() + (mark == 0 ? 0 : reinterpret_cast<const qsizetype*>(FMarks.Data())[mark - 1]);
    for (qsizetype k = I % kMarkEvery; k > 0; --k) at = LineEnd(at) + 1;
    return at;
}

const char* TOutputLines::LineEnd(const char* From) const
{
    return static_cast<const char*>(std::memchr(From, '\n', size_t(FBytes.Data() + FScanned - From)));
}

QByteArrayView TOutputLines::Bytes(qsizetype I) const
{
    const char* from = Start(I);
    return LineBytes(from, LineEnd(from));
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
    if (From >= to) return r;
    r.reserve(to - From);
    // One walk from the first line's start: each line starts after the LF of the one before.
    const char* at = Start(From);
    for (qsizetype i = From; i < to; ++i) {
        const char* lf = LineEnd(at);
        const QByteArrayView b = LineBytes(at, lf);
        r.append(DecodeLine(b.data(), b.size()));
        at = lf + 1;
    }
    return r;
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
    qsizetype count = FCount;
    for (const char* at = p + FScanned; (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at))));) {
        ++at;
        if (++count % kMarkEvery == 0) *reinterpret_cast<qsizetype*>(FMarks.Extend(sizeof(qsizetype))) = at - p;
    }
    FCount = count;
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
    if (FBytes.Size() > 0 && FBytes.Data()[FBytes.Size() - 1] != '\n') AppendOutput("\n");
}

void TOutputLines::Clear()
{
    FBytes.Clear();
    FMarks.Clear();
    FCount = 0;
    FScanned = 0;
}

unsigned RunCMD(const QString& CommandLine, TOutputLines* Output, const QString& WorkDir, int* ExitCode,
                const QStringList& Environment)
{
    QStringList args = QProcess::splitCommand(CommandLine);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    if (const unsigned error = ProgramStartError(program, WorkDir)) return error;

    // The output comes through a pipe of our own, read straight into the output's bytes:
    // QProcess's own channel would first copy every byte into its ring buffer.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return unsigned(errno);
    const int readEnd = pipe[0];
    int writeEnd = pipe[1];
    const auto closeEnds = qScopeGuard([&] {
        ::close(readEnd);
        if (writeEnd >= 0) ::close(writeEnd);
    });
    // The child writes blocking, as into any pipe; only our end reads without waiting.
    ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) & ~O_NONBLOCK);

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!WorkDir.isEmpty()) process.setWorkingDirectory(WorkDir);
    if (!Environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : Environment) env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
    }
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // In the child after fork: dup2 leaves the copy open across exec, the original closes.
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });

    QEventLoop loop;
    bool ended = false;      // the pipe reached its end
    bool finished = false;   // the program ended
    // Reads what the pipe holds, a few milliseconds at most a turn, so that a program writing
    // fast never holds the loop up; the notifier comes again while more is there.
    const auto read = [&](qint64 budgetNs) {
        QElapsedTimer t;
        t.start();
        char scratch[64 * 1024];
        while (!ended) {
            constexpr qsizetype kRead = 1 << 20;
            char* to = Output ? Output->OutputSpace(kRead) : scratch;
            const ssize_t n = ::read(readEnd, to, Output ? size_t(kRead) : sizeof scratch);
            if (n > 0) {
                if (Output) Output->AddOutput(n);
                if (budgetNs >= 0 && t.nsecsElapsed() > budgetNs) return;
            } else if (n == 0) {
                ended = true;
            } else if (errno != EINTR) {
                return;   // EAGAIN: nothing more now
            }
        }
    };
    QSocketNotifier notifier(qintptr(readEnd), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        read(5'000'000);
        if (ended) {
            notifier.setEnabled(false);
            if (finished) loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        finished = true;
        // What the program wrote is read; a child it left running may keep the pipe open.
        read(-1);
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    process.start();
    const bool started = process.waitForStarted(-1);
    // Only the child writes now: the pipe ends when it (and what it started) closed it.
    ::close(writeEnd);
    writeEnd = -1;
    if (!started) return EACCES;
    if (process.state() != QProcess::NotRunning) loop.exec();
    if (!finished) {
        process.waitForFinished(-1);
        read(-1);
    }
    if (Output) Output->EndOutput();
    if (ExitCode) *ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return 0;
}

} // namespace UConsoleOutput
