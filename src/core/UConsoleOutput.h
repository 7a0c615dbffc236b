#pragma once
// Running one console program and collecting what it writes (the wrap utility
// shows the wrap program's messages with it).

#include <QString>
#include <QStringList>

namespace UConsoleOutput {

// The start error of a program named as the first word of a command line, as
// the system would give it, without starting it: 0 when it can be started,
// 2 (no such file) when it is not found (a bare name is looked up on the search
// path), 13 (permission denied) when it is no executable file. A relative path
// is taken from WorkDir.
unsigned ProgramStartError(const QString& Program, const QString& WorkDir);

// Runs the command line (program and arguments split at blanks outside double
// quotes; no shell) in WorkDir, its input closed and its standard error going
// to ours. Each line it writes to its standard output becomes one item of Output
// (when given; appended, line breaks dropped), decoded by the text rule of
// rtl::DecodeText, as it arrives (the lines of a big output share blocks of
// characters, one allocation per block). Events are processed while it runs, so the
// caller's windows stay responsive. Answers 0 when the program ran, whatever
// its exit code, else the start error (ProgramStartError; 2 for an empty line).
unsigned RunCMD(const QString& CommandLine, QStringList* Output, const QString& WorkDir);

// Appends the complete lines of Bytes to Output, keeping an unfinished last
// line in Pending for the next piece (a final piece is flushed with Flush).
// CR before LF is dropped. Shared by the runners that show output as it comes.
void AppendLines(QByteArray& Pending, const QByteArray& Bytes, QStringList& Output);
void FlushLines(QByteArray& Pending, QStringList& Output);

} // namespace UConsoleOutput
