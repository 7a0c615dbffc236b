#pragma once
// The main data module: the program's three logon sessions, the shared scratch
// queries and small SQL routines, the memory tables the code assistant reads, and
// the work done after every logon of the main session.

#include <QFutureWatcher>
#include <QMutex>
#include <QThreadPool>
#include <QString>
#include <QStringList>
#include <QVariantList>


#include "platform/vcl/Classes.h"
#include "platform/vcl/ImgList.h"

#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"
#include "platform/editor/SyntaxMemo.h"

namespace dac {
class TOraQuery;
class TOraDataSet;
class TOraSQL;
class TOraScript;
}
namespace db {
class TMemTableEh;
}
namespace editor {
class TSyntAnalyzer;
struct TSyntBlockRule;
}
class TTextsStoreEh;
class QObject;
class QWidget;

class TDM : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDM(QObject* owner = nullptr);
    ~TDM() override;

    // The logon session of the program, the background session (user objects, the
    // logon dialog's test, background compiling) and the shared session of the
    // dual session mode.
    dac::TOraSession* OraSessionMain;
    dac::TOraSession* OraSessionMainDop;
    dac::TOraSession* OraSessionDual;

    dac::TOraQuery* OraQuery1;
    dac::TOraQuery* OraQuery2;
    dac::TOraQuery* QExecSQLCmd;
    dac::TOraScript* OraScript1;
    dac::TOraQuery* OraQueryDopSes;
    dac::TOraQuery* Q_PackageScripts;
    dac::TOraQuery* QProcParams;
    dac::TOraSQL* OraSQLWhatTheWord;
    // The named dictionary queries, scripts and fragments.
    TTextsStoreEh* TS;

    db::TMemTableEh* MT_CurrentUserObjects;
    db::TMemTableEh* MT_CurrentUserSynonyms;
    db::TMemTableEh* MT_Cache_Spr;
    db::TMemTableEh* MT_Cache_Data;
    db::TMemTableEh* MT_Cache_SimpleQuery;

    // The styles of user ranges that every main editor gets: "StyleGotoWordInit",
    // "StyleSelectBlock", "StyleBg", "StyleColorMark" and "StyleSQLTextError" (the
    // mark of an error position).
    QList<editor::TUserStyle> UserStyles;

    // The SQL and PL/SQL analyzer every SQL and PL/SQL editor shows its text with.
    editor::TSyntAnalyzer* SyntAnalyzerPLSQL;
    // Java sources; XML (LibSyntAnalyzer1) and HTML documents (LibSyntAnalyzer2),
    // both owned by SyntaxManagerXMLHTML. Each stands for a stock lexer.
    editor::TSyntAnalyzer* SyntAnalyzerJava;
    QObject* SyntaxManagerXMLHTML;
    editor::TSyntAnalyzer* LibSyntAnalyzer1;
    editor::TSyntAnalyzer* LibSyntAnalyzer2;

    // The shared image lists (pictures in UImageTable, made when first drawn):
    // the main tool bar's (24 x 24), the object icons (16 x 16) by the indices of
    // the object type catalogue, small markers (12 x 12) and colour samples.
    vcl::TImageList ImageList24tbarMain;
    vcl::TImageList ImageList16_Object;
    vcl::TImageList ImageList_12;
    vcl::TImageList ImageList_Colors;

    // The user name of the current logon in upper case (the proxied user for
    // "A[B]"); empty while not logged on.
    QString User;
    // The edition set for the main session; empty after a disconnect.
    QString SessionEdition;
    // Whether the scripts syntax manager has been loaded.
    bool bLoadScripts = false;
    // The folder "AfterConnect.sql" is looked for in: the program's.
    QString ProgramFolder;

    // The main session's user name in upper case; for the proxy form A[B] only B.
    QString GetClearUsername() const;

    // Runs "AfterConnect.sql" from the program folder on the main session, when
    // the file exists; the first failing statement stops it and is shown.
    void AfterConnectDM(dac::TOraSession* Session = nullptr);
    // The shared session of the dual session mode belongs to the data module: its
    // date format and "AfterConnect.sql", then the windows hear of it.
    void OraSessionDualAfterConnect();

    // The source of a unit kept as specification and body (Type1 and Type2, e.g.
    // "PACKAGE" and "PACKAGE BODY"), each rebuilt as a CREATE OR REPLACE text;
    // both empty when nothing is stored.
    void GetDblObjScriptText(const QString& Type1, const QString& Type2, const QString& Owner,
                             const QString& Name, const QString& DBLink, QString& Head, QString& Body);

    // Prepares OraSQLWhatTheWord for a word: AName becomes the name the server resolves
    // (upper-cased outside quotes, a member part split off into AMember) and the
    // inputs q, q2, u, u2 are set; the outputs are cleared. The caller executes it.
    void OraSQLWhatTheWordSetParams(QString& AName, QString& AMember);

    // Starts the background load of the current user's objects and synonyms.
    void InitCurrentUserObjects();
    // Whether a background load is still running.
    bool BackgroundLoadRunning() const;

    // Every use of OraSessionMainDop off the main thread, and the logon dialog's
    // test, holds this lock, so two of them never share the session. The background
    // load also holds the session itself (its call lock) while it uses its query:
    // a disconnect from the main thread breaks the load's call and waits for it.
    QMutex& DopSessionLock() { return FDopLock; }

    // The handler of a lost connection, shared by the three sessions.
    // Reads (open, refresh, service query) are reconnected and run again, other
    // causes only reconnected, so a change is never sent twice.
    void OraSessionMainConnectionLost(dac::TOraSession* sender, QObject* component,
                                      dac::TConnLostCause cause, dac::TRetryMode& retryMode);

signals:
    // The dual session has connected and its after-connect work has run.
    void DualSessionConnected();
    // A background load has ended and its result (if still current) is in place.
    void CurrentUserObjectsLoaded();

private:
    void OraSessionMainAfterConnect();
    void OraSessionMainAfterDisconnect();
    struct TBackgroundResult;
    void BackgroundLoadDone(TBackgroundResult& result);
    // The load's two reads through q into the result's private tables.
    static void LoadUserObjects(dac::TOraQuery* q, const QString& sql, const QString& kinds,
                                TBackgroundResult& result);
    static void DefineUserObjectTables(db::TMemTableEh* objects, db::TMemTableEh* synonyms);
    // The fields of the code-assistant cache tables (core/UCacheCA.h), which are opened empty.
    static void DefineCacheTables(db::TMemTableEh* spr, db::TMemTableEh* data, db::TMemTableEh* simpleQuery);

    QMutex FDopLock;
    // Each logon and log-off makes the result of an older load void.
    int FLoadGeneration = 0;
    int FLoadsRunning = 0;
    QThreadPool FLoadPool;
};

extern TDM* DM;

namespace UDM {

// Block rules of SyntAnalyzerPLSQL that other units recognise blocks by; set
// when the data module is created.
extern editor::TSyntBlockRule* rGlobVariable;
extern editor::TSyntBlockRule* rGlobConst;
extern editor::TSyntBlockRule* rGlobCursor;
extern editor::TSyntBlockRule* rGlobType;
extern editor::TSyntBlockRule* rGlobFuncProc;
extern editor::TSyntBlockRule* rGlobIf;
extern editor::TSyntBlockRule* rGlobLoop;
extern editor::TSyntBlockRule* rGlobSelect;
extern editor::TSyntBlockRule* rGlobFuncSepr;
extern editor::TSyntBlockRule* rGlobLeftScb;
extern editor::TSyntBlockRule* rGlobPackageBody;
// The analyzer's formats and named rules, and the rule variables above.
editor::TSyntAnalyzer* CreateSyntAnalyzerPLSQL(QObject* owner);
// Points the rule variables above at the rules of a PL/SQL analyzer made by
// CreateSyntAnalyzerPLSQL (each made one takes them; the program makes one).
void BindGlobalRules(editor::TSyntAnalyzer* a);
editor::TSyntAnalyzer* CreateStockAnalyzer(QObject* owner, const QString& objectName, const QString& lexerName,
                                           int stockLexer, const QStringList& extensions);

// The name resolution block of OraSQLWhatTheWord with its parameters.
void InitWhatTheWord(dac::TOraSQL* sql);
// Shows "You haven't connected to database" (then the silent abort) when the
// main session is not connected.
void CheckMainSessionConn_Abort();
// Copies user name, password, server, Oracle home, direct mode (only when it
// differs) and connect mode; nothing else.
void CopySessionParams(dac::TOraSession* Source, dac::TOraSession* Dest);
// Sets the session's date format from the preferences; errors are ignored.
void UpdateSessionNLSOptions(dac::TOraSession* Session);
// Runs one statement on Session (the main session when null); errors pass on.
void ExecuteSQLCommandDM(const QString& SQL, dac::TOraSession* Session = nullptr);
// The same; a failure is shown with the statement, then the silent abort.
void ExecuteSQLCommandDM_Safe(const QString& SQL, dac::TOraSession* Session = nullptr);
// The first column of the first row of a query, as text ("" when no row).
QString SelectSQLCommandDM(const QString& SQL, const QStringList& ParamNames,
                           const QVariantList& ParamValues, dac::TOraSession* Session = nullptr);
QString SelectSQLCommandDM_Safe(const QString& SQL, const QStringList& ParamNames,
                                const QVariantList& ParamValues, dac::TOraSession* Session = nullptr);
// Fills parameters (the short name ones as strings of at least 30) or macros by
// name; an unknown name is an internal error shown in the error window.
void SetQueryParams(dac::TOraDataSet* Query, const QStringList& ParamNames,
                    const QVariantList& ParamValues);
// Binds every query, SQL and script component the form owns to the main session.
void SetMainSessionForAllDS(QObject* Form);
// The server's major release; 100 when not connected or unknown.
int GetOracleVersion();
// Empties the code-assistant cache tables (and forgets the table list of their column rows).
void ClearCasheUserObjects();
// The object kinds ticked for the code assistant, each quoted, comma-separated; empty for none.
QString ChosenObjectKinds();
// The table list ("(owner,table)" items) whose column rows MT_Cache_SimpleQuery holds.
extern QString Cache_SimpleQuery_s;
// The text of an error that came from a lost connection after which the session
// was connected again without running the statement a second time.
QString LostConnectionText(const QString& message);
// Raises the error again, explained by LostConnectionText when it came from a
// lost connection that the session has restored.
[[noreturn]] void RethrowExplained(const rtl::EOraError& e, dac::TOraSession* session);

} // namespace UDM
