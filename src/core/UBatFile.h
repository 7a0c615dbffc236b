#pragma once
// The batch of console commands the table export builds (the export utility's
// command line with it): its lines, the file "Show Export Commands" writes, and
// running them in a console window of the program.
//
// No shell runs anything. Run goes through the lines itself, in order, in the
// batch file's folder: "set NAME=VALUE" sets a variable for the later commands
// (named upper-case, replacing one of the same name in another case),
// "del PATH" deletes that file (a missing one is no error), any other line is a
// program and its arguments split at blanks outside double quotes. Every line
// runs even when an earlier one failed. The console (FrmBatConsole) shows the
// output and errors as they come, closes by itself when every command ended
// with 0, and otherwise stays with the status of the run.

#include <QStringList>

#include "platform/rtl/SysUtils.h"

class EBatFile : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// What a waited run of a batch file came to.
struct TBatRun {
    // Every program of the lines could be started (and the file could be read).
    bool AllStarted = true;
    // The console was closed before the last line had run: its program was stopped.
    bool Cancelled = false;
    // The exit code of each program run, in order (-1 for one that crashed).
    QList<int> ExitCodes;
};

class TBatFile : public QStringList {
public:
    // The file is "ExpTempBatFile.bat" in the temporary folder, deleted after the
    // run, and the run is waited for.
    TBatFile();

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    bool FDeleteAfterRun = true;
    bool FWaitAfterRun = true;

    // Adds the line of the program followed by the pairs of Params (key, value,
    // key, value ...): " KEY=value", the values of QUERY, FILE and LOG in double
    // quotes (and PARFILE's, a path); a pair with an empty key or value is left out. A program
    // path holding a blank is quoted, so the console runs it whole. An odd Params raises
    // EBatFile "BatFile.AddExec: AParams is invalid" and adds nothing.
    void AddExec(const QString& ProgramFileName, const QStringList& Params);
    // Replaces the file by the lines (UTF-8, readable by its owner only: a
    // password may stand in them).
    void CreateBatFile();
    // Deletes the file; one that exists and cannot be deleted raises EBatFile.
    void DeleteBatFile();
    // Adds "del" of the file when FDeleteAfterRun, writes the file and runs it:
    // ExecAndWait when FWaitAfterRun (its answer), else Exec (a default answer).
    TBatRun Run();

    // Runs the lines of the file in a console and returns at once.
    static void Exec(const QString& FileName);
    // Runs the lines of the file in a console and waits (processing events) until
    // the last has ended or the console was closed. AllStarted is false when the file
    // cannot be read or a command could not be started.
    static TBatRun ExecAndWait(const QString& FileName);

private:
    QString FFileName;
};
