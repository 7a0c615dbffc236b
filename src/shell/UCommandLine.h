#pragma once
// The command line: parsed into CmdLineParams before any window exists, then
// carried out in two phases (at the end of the main window's set-up, and at the
// end of the start-up continuation).

#include <QString>
#include <QStringList>

// Which windows the command line's requests go to are built. A request whose
// window is missing is not carried out: one message after the main window
// shows names it, and it does not hold back the logon offer. A flag is set with
// the window that carries its request out (tests set them to try both ways).
struct TCmdLineTargets {
    bool OpenFile = true;          // a file name, "openfile=": the window that suits the file
    bool CommandFile = true;       // "commandfile=": a command window running the file
    bool OpenObject = true;        // "openobject=": the object's editor
    bool QueryObject = true;       // "queryobject=": a SQL window querying the object's rows
    bool InvalidObjects = true;    // "showinvalidobjects"
    bool Sessions = true;          // "showsessions"
};
extern TCmdLineTargets CmdLineTargets;

struct TCmdLineParams {
    bool NoLogon = false;
    bool NoSplash = false;
    bool ShowConnectionList = true;
    bool ReadOnly = false;
    bool FullScreen = false;
    bool ShowInvalidObjects = false;
    bool ShowSessions = false;
    int SessionMode = -1;   // 1 single, 2 dual, 3 multi; -1 keeps the preference
    QString Connect;
    QString OracleHome;
    QString PrefFile;
    QString CommandFile;
    QString OpenObject;
    QString QueryObject;
    QString OpenFile;
    // The first parameter as given, the password of a "connect=" hidden (empty
    // when there was none).
    QString FirstParam;

    void Init();
    // Applies one parameter; switches match the lower-cased start of the text.
    void ParseParam(const QString& param);
    // First phase: session mode, Oracle home, "connect=", the file to open.
    void ExecuteParams();
    // Second phase: command file, open or query object, invalid objects, sessions.
    void ExecuteParams2();
    // Logs on with Connect; afterwards Connect and the dialog's password are wiped.
    void ExecuteConnectParam();
    void ExecuteOpenObject();
    void ExecuteQueryObject();
    // The requests this build cannot carry out, one line each; empty when none.
    QStringList UnbuiltRequests() const;
    // Says them in one message (after the main window shows); nothing when none.
    void ReportUnbuiltRequests() const;
    // Puts "sessionmode=" and "oraclehome=" on the preferences again; they hold
    // for the whole run, also after the preferences are read anew.
    void ApplyPreferenceOverlay() const;
};

extern TCmdLineParams CmdLineParams;

namespace UCommandLine {
// Init, then ParseParam for every parameter (the program path is not one).
void InitCommandLineParameters(const QStringList& params);
// The parameter with the password of a "connect=" value replaced by "*"s.
QString HideConnectPassword(const QString& param);
// Overwrites, in the process's own arguments, the password of every "connect="
// parameter with "*"s, so that the process list no longer shows it (it shows
// in /proc/<pid>/cmdline, which reads these bytes). Bytes that do not read
// back as text hide the whole value.
void HideConnectPasswords(int argc, char** argv);
}
