#include "core/UConsoleOutput.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Memory about to be written that spans whole huge pages gets them where the system
// gives them on request (one fault and one clearing per 2 MB instead of per 4 KB).
void AdviseHugePages(const void* p, qsizetype bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr huge = 2 * 1024 * 1024;
    const auto from = (reinterpret_cast<quintptr>(p) + huge - 1) & ~(huge - 1);
    const auto to = (reinterpret_cast<quintptr>(p) + quintptr(bytes)) & ~(huge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(p);
    Q_UNUSED(bytes);
#endif
}

// ASCII bytes as characters; false (to partly written) at a byte of another character.
bool WidenAscii(const char* p, qsizetype n, char16_t* to)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(bytes)) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) return false;
        to[i] = c;
    }
    return true;
}

// The lines of a big output share blocks of characters: one allocation per block, not
// per line, each line a string of its own over its part of a block (followed by a
// terminating 0, as every string's characters are). A line changed later gets its own
// copy, as a shared string does. Blocks grow from 32 KB to 8 MB, and the big ones are
// asked for huge pages: a million lines are about 160 MB of characters written once,
// and touching that much memory page by page costs more than reading the pipe.
class TLineBlocks {
public:
    void Append(const char* p, qsizetype n, QStringList& Output)
    {
        if (n == 0 || n >= kMaxChars / 2) {
            Output.append(DecodeLine(p, n));
            return;
        }
        if (FFree < n + 1) NewBlock(n + 1);
        char16_t* to = FNext;
        if (!WidenAscii(p, n, to)) {
            Output.append(rtl::DecodeText(QByteArray(p, n)));
            return;
        }
        to[n] = 0;
        FBlock.data_ptr().d_ptr()->ref();
        Output.append(QString(QString::DataPointer(FBlock.data_ptr().d_ptr(), to, n)));
        FNext += n + 1;
        FFree -= n + 1;
    }

private:
    static constexpr qsizetype kMinChars = 16 * 1024;
    static constexpr qsizetype kMaxChars = 4 * 1024 * 1024;

    void NewBlock(qsizetype least)
    {
        const qsizetype chars = std::max(least, FBlock.isNull() ? kMinChars : std::min(FBlock.size() * 2, kMaxChars));
        FBlock = QString(chars, Qt::Uninitialized);
        // Written through FNext only: the block is shared from its first line on.
        FNext = FBlock.data_ptr().data();
        FFree = chars;
        AdviseHugePages(FNext, chars * qsizetype(sizeof(char16_t)));
    }

    QString FBlock;
    char16_t* FNext = nullptr;
    qsizetype FFree = 0;
};

void AppendLine(const char* p, qsizetype n, QStringList& Output, TLineBlocks* Blocks)
{
    if (n > 0 && p[n - 1] == '\r') --n;
    if (Blocks) Blocks->Append(p, n, Output);
    else Output.append(DecodeLine(p, n));
}

// The complete lines of Bytes, the unfinished last one kept in Pending.
void AppendLinesTo(QByteArray& Pending, const QByteArray& Bytes, QStringList& Output, TLineBlocks* Blocks)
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
        AppendLine(Pending.constData(), Pending.size(), Output, Blocks);
        Pending.clear();
        p = nl + 1;
        nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
    }
    while (nl) {
        AppendLine(p, nl - p, Output, Blocks);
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
    AppendLinesTo(Pending, Bytes, Output, nullptr);
}

void FlushLines(QByteArray& Pending, QStringList& Output)
{
    if (Pending.isEmpty()) return;
    AppendLine(Pending.constData(), Pending.size(), Output, nullptr);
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
    TLineBlocks blocks;
    QStringList ignored;
    QStringList& lines = Output ? *Output : ignored;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        const QByteArray bytes = process.readAllStandardOutput();
        if (Output) AppendLinesTo(pending, bytes, lines, &blocks);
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
        AppendLinesTo(pending, rest, lines, &blocks);
        if (!pending.isEmpty()) AppendLine(pending.constData(), pending.size(), lines, &blocks);
    }
    return 0;
}

} // namespace UConsoleOutput
