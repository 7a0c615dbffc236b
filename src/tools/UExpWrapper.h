#pragma once
// One run of the Oracle export utility (exp) over chosen tables: its parameters, the batch of
// console lines that runs it and the zip of the dump afterwards.
//
// The logon's password never stands in a lasting file or in a process list: every parameter
// goes into a parameter file in a private temporary folder (readable by its owner only,
// removed when the run ends however it ends), and exp's command line holds only PARFILE.

#include <QString>
#include <QStringList>

class TBatFile;

class TExpWrapper {
public:
    bool FCompress = false;
    bool FConstraints = false;
    bool FConsistent = false;
    bool FDirect = false;
    bool FGrants = false;
    bool FIndexes = false;
    bool FRows = true;
    bool FTriggers = false;
    // In bytes, as exp reads BUFFER.
    qint32 FBuffer = 4096;
    QString FDumpFileName;
    // The program; empty means "exp" on PATH.
    QString FExpFileName;
    // Full names joined by ", ".
    QString FTables;
    // Empty: the batch does not set NLS_LANG.
    QString FNLSLang;
    // A complete where clause, as exp expects it.
    QString FQuery;
    QString FUser, FPassword, FDB;
    bool FZip = false;

    static QString BoolParamToStr(bool Value) { return Value ? QStringLiteral("Y") : QStringLiteral("N"); }

    // The program the batch runs: FExpFileName, or "exp" when it is empty.
    QString ExpProgram() const;
    // The log exp writes: the dump's name with ".log" for its extension.
    QString LogFileName() const;
    // The archive of the dump: its full name with ".zip" appended.
    QString ZipFileName() const { return FDumpFileName + QStringLiteral(".zip"); }
    // The parameter file's lines: USERID, FILE, LOG, TABLES, QUERY, BUFFER and the eight switches,
    // each when it has a value; the password as "********" when HidePassword.
    QStringList ParFileLines(bool HidePassword) const;
    // Adds the NLS_LANG line (when set) and the line running the program on ParFileName.
    void FormingBatFile(TBatFile& ABatFile, const QString& ParFileName) const;

    // Runs the export in the program's console and zips the dump when asked: asks before
    // replacing an old dump, waits (processing events) for the run and the zip, and tells the
    // user how a run that did not end well ended. A missing program is named and nothing runs.
    void StartExport();
    // Packs the dump into ZipFileName on a worker while events are processed; raises the
    // archive's error (no half archive is left).
    void ZipOutputFile() const;
    // What "Show Export Commands" shows: the batch lines and the parameter file, the password
    // hidden. Nothing is written.
    QString CreateExportFile() const;

    // Where the program is found ("exp" on PATH, or the chosen path); empty when it is not.
    static QString FindProgram(const QString& Program);
};
