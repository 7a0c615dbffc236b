#pragma once
// Running one console program and collecting what it writes (the wrap utility
// shows the wrap program's messages with it).

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "platform/rtl/LargeBuffers.h"

namespace UConsoleOutput {

// The start error of a program named as the first word of a command line, as
// the system would give it, without starting it: 0 when it can be started,
// 2 (no such file) when it is not found (a bare name is looked up on the search
// path), 13 (permission denied) when it is no executable file. A relative path
// is taken from WorkDir.
unsigned ProgramStartError(const QString& Program, const QString& WorkDir);

// The lines a program wrote, kept as the bytes it wrote: a big output costs its bytes and
// where every kMarkEvery-th line starts (a line between is found from there, a few dozen
// bytes away), and a line is decoded (by the text rule of rtl::DecodeText) only when it is
// asked for, as a console shows the lines in view.
class TOutputLines {
public:
    qsizetype Count() const { return FCount; }
    bool IsEmpty() const { return Count() == 0; }
    // Line I (0 <= I < Count()) without its line break (CR before LF dropped).
    QString Line(qsizetype I) const;
    QByteArrayView Bytes(qsizetype I) const;
    // Lines From to From + N - 1 (to the end when N < 0) as strings.
    QStringList Lines(qsizetype From = 0, qsizetype N = -1) const;
    void Append(const QString& Line);
    // Output as it arrives: its complete lines are counted, an unfinished last one waits for
    // the next piece or for EndOutput. The piece may be read straight into the buffer:
    // OutputSpace(N) is room for N bytes, AddOutput(K) takes the first K of them.
    void AppendOutput(QByteArrayView Piece);
    char* OutputSpace(qsizetype N);
    void AddOutput(qsizetype K);
    void EndOutput();
    void Clear();

private:
    static constexpr qsizetype kMarkEvery = 32;
    // Where line I starts in FBytes, and the LF that ends the line starting at From.
    const char* Start(qsizetype I) const;
    const char* LineEnd(const char* From) const;
    // The line's bytes without its LF, and without a CR before it.
    static QByteArrayView LineBytes(const char* From, const char* Lf)
    {
        return QByteArrayView(From, Lf - From - (Lf > From && Lf[-1] == '\r' ? 1 : 0));
    }

    // The lines, each followed by its LF; in small pages (see TGrowingBuffer(bool)).
    rtl::TGrowingBuffer FBytes{false};
    rtl::TGrowingBuffer FMarks;   // where lines kMarkEvery, 2 * kMarkEvery, ... start (qsizetype each)
    qsizetype FCount = 0;         // complete lines in FBytes
    qsizetype FScanned = 0;       // FBytes searched for line ends up to here
};

// Runs the command line (program and arguments split at blanks outside double
// quotes; no shell) in WorkDir, its input closed and its standard error going
// to ours. Each line it writes to its standard output becomes one line of Output
// (when given; appended), as it arrives. Events are processed while it runs, so the
// caller's windows stay responsive. Answers 0 when the program ran, whatever
// its exit code, else the start error (ProgramStartError; 2 for an empty line).
// ExitCode (when given) gets the program's exit code, -1 when it crashed; Environment
// holds "NAME=value" entries set for the program on top of ours.
unsigned RunCMD(const QString& CommandLine, TOutputLines* Output, const QString& WorkDir, int* ExitCode = nullptr,
                const QStringList& Environment = {});

// Appends the complete lines of Bytes to Output, keeping an unfinished last
// line in Pending for the next piece (a final piece is flushed with Flush).
// CR before LF is dropped. Shared by the runners that show output as it comes.
void AppendLines(QByteArray& Pending, const QByteArray& Bytes, QStringList& Output);
void FlushLines(QByteArray& Pending, QStringList& Output);

} // namespace UConsoleOutput
