#pragma once
// The data module that test and program windows share: the debugger's and the profiler's
// statements, the global breakpoints of program windows, the debugger's pictures and the test
// window's parameter types. The first window that needs it makes it (Get); it stays until the
// program ends.
//
// Its statements are patterns: a text (made small once, as the module is made) with its binds
// typed, sized and directed, and its macros. A window never runs them: it makes statements of
// its own from them (NewSQL, NewQuery, NewScript), bound to its own session, since windows run
// their calls on threads of their own.
//
// The profiler's tables are written on a session of the module's own (ProfilerSession), made
// from the main session's parameters and connected only while it works: deleting a run,
// renaming it and creating the tables commit, which must end neither another window's work on
// a shared session nor the transaction of a test.
//
// Global breakpoints: lines are 0-based; type texts as Oracle names them ("PACKAGE BODY" ...).

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/dac/OraScript.h"

namespace db { class TMemTableEh; }
namespace dac {
class TOraQuery;
class TOraSQL;
class TOraSession;
}
namespace vcl { class TImageList; }

// One breakpoint a program window set in a stored unit.
struct TGlobBreakPointIg {
    QString ObjType, ObjOwner, ObjName;
    int Line = 0;
    // A trigger's lines before its block in the program window's text: the server counts from the block.
    int HeaderLines = 0;
};

// The global breakpoints: owns its items. ChangeCount grows with every removal.
class TGlobBreakPointsListIg {
public:
    TGlobBreakPointIg* AddBreakPt(const QString& AObjType, const QString& AObjOwner, const QString& AObjName, int ALine,
                                  int AHeaderLines = 0);
    // Removes and frees bp; nullptr: nothing.
    void DelBreakPt(TGlobBreakPointIg* bp);
    // The breakpoint of the shared module's list with these values (exactly), or nullptr; nullptr
    // while the module does not exist.
    static TGlobBreakPointIg* FindBreakPt(const QString& AObjType, const QString& AObjOwner, const QString& AObjName, int ALine);
    static bool FindGlobBreakPoint(const QString& AObjType, const QString& AObjOwner, const QString& AObjName, int ALine);

    int Count() const { return int(FItems.size()); }
    TGlobBreakPointIg* Items(int i) const { return FItems.at(size_t(i)).get(); }
    quint64 ChangeCount() const { return FChangeCount; }

private:
    std::vector<std::unique_ptr<TGlobBreakPointIg>> FItems;
    quint64 FChangeCount = 0;
};

class TDMTestWGeneral : public QObject {
    Q_OBJECT
public:
    explicit TDMTestWGeneral(QObject* owner = nullptr);
    ~TDMTestWGeneral() override;

    // The shared module, made on first need.
    static TDMTestWGeneral* Get();

    // ---- components (patterns; see the head of this file)
    vcl::TImageList* ImageList_Debug;
    db::TMemTableEh* MT_ParamTypes;
    // The profiler: runs list, lines, start, stop, table script.
    dac::TOraQuery* QProfilerTestsList;
    dac::TOraQuery* QProfiler;
    dac::TOraSQL* OraSQL_ProfilerOn;
    dac::TOraSQL* OraSQL_ProfilerOff;
    dac::TOraScript* OraScript_Install_Profiler;
    // The debugger: start, end, breakpoints, call stack, values, assignments, statements in the target.
    dac::TOraSQL* OraSQL_debug_on;
    dac::TOraSQL* OraSQL_Debug;
    dac::TOraSQL* OraSQL_attach_session;
    dac::TOraSQL* OraSQL_synch_continue;
    dac::TOraSQL* OraSQL_detach_session;
    dac::TOraSQL* OraSQL_AddBreakPoint;
    dac::TOraSQL* OraSQL_DelBreakPoint;
    dac::TOraSQL* OraSQL_AllBreakPoints;
    dac::TOraSQL* OraSQL_EnDisBreakpoint;
    dac::TOraSQL* OraSQL_CallStack;
    dac::TOraSQL* OraSQL_GetValues;
    dac::TOraSQL* OraSQL_GetValues2;
    dac::TOraSQL* OraSQL_GetIndexes;
    dac::TOraSQL* OraSQL_GetIndexes2;
    dac::TOraSQL* OraSQL_GetValue;
    dac::TOraSQL* OraSQL_GetValue2;
    dac::TOraSQL* OraSQL_SetValue;
    dac::TOraSQL* OraSQL_ExecInDebugSes;
    dac::TOraQuery* OraQueryOnlineDbg;

    // The texts OraSQL_EnDisBreakpoint and OraSQL_ExecInDebugSes are given before a use.
    static const QString kEnableBreakpointSQL;
    static const QString kDisableBreakpointSQL;
    static const QString kExecQueryInDebugSesSQL;
    static const QString kExecStatementInDebugSesSQL;
    // The value of the macro up_ver_10 of OraSQL_debug_on for a server of that major version.
    static QString UpVer10(int majorVersion);

    // ---- a window's own statements from the patterns
    dac::TOraSQL* NewSQL(const dac::TOraSQL* pattern, QObject* owner, dac::TOraSession* session) const;
    dac::TOraQuery* NewQuery(const dac::TOraQuery* pattern, QObject* owner, dac::TOraSession* session) const;
    dac::TOraScript* NewScript(const dac::TOraScript* pattern, QObject* owner, dac::TOraSession* session) const;

    // The session of the module's own that writes the profiler's tables (see the head).
    dac::TOraSession* ProfilerSession;
    // Runs work on ProfilerSession, connected from the main session's parameters for it and
    // disconnected after it.
    void WithProfilerSession(const std::function<void(dac::TOraSession* session)>& work);

    // Error handler of the table script: a failing "drop" is passed over silently; any other
    // error is shown with its statement and stops the script.
    static void OraScript_Install_ProfilerError(dac::TOraScript* Sender, const rtl::Exception& E, const QString& SQL,
                                                dac::TErrorAction& Action);

    TGlobBreakPointsListIg* GlobBreakPoints;

    // The test window's parameter types (ID_ParamType, ParamTypeName), sorted by ID.
    static const QList<QPair<int, QString>>& ParamTypes();

private:
    void DataModuleCreate();
};

// The shared module; nullptr until the first window needs it (TDMTestWGeneral::Get).
extern TDMTestWGeneral* DMTestWGeneral;
