// The data module that test and program windows share: made once and kept, its texts made small
// once, every debugger block run with its binds as the module types and sizes them against a
// target stopped in a debug run on the stand-in, the start block by server version, the global
// breakpoints and the profiler table script's error handler.

#include <QMdiArea>
#include <QScopeGuard>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UFrmProcWindow.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

// Runs the data module's debugger statements as a debug run would, with two sessions: Target
// executes a script while Debug steers it. Start puts Target in debug mode, launches the script on
// a worker, attaches Debug by the returned id and makes the first continue; Go makes the later
// ones. Tests read results back from the binds of statements made through Block. A run must be
// continued to its end and the worker joined before the script's result is read. The remaining
// tests check the module's texts and binds, shared breakpoints, the date format and the script
// error handler.
class DMTestWGeneralTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        Dm = TDMTestWGeneral::Get();
    }

    void TearDown() override
    {
        // The worker goes first because its function uses Script, which runs on Target. The
        // statements in Blocks go before the sessions they were made for.
        Worker.reset();
        for (dac::TOraSession* s : {Target.get(), Debug.get()})
            if (s && s->Connected()) s->Disconnect();
        Blocks.clear();
        Target.reset();
        Debug.reset();
        TSQLWindowFixture::TearDown();
    }

    std::unique_ptr<dac::TOraSession> NewSession()
    {
        auto s = std::make_unique<dac::TOraSession>();
        UDM::CopySessionParams(DM->OraSessionMain, s.get());
        s->SetAutoCommit(false);
        s->Connect();
        return s;
    }

    // A statement of the test's own made from a pattern of the module.
    dac::TOraSQL* Block(const dac::TOraSQL* pattern, dac::TOraSession* session)
    {
        // Blocks owns the statement and the caller gets a plain pointer. It stays valid while the
        // vector grows, since only the unique_ptr moves, and ends when TearDown clears the vector.
        Blocks.emplace_back(Dm->NewSQL(pattern, nullptr, session));
        return Blocks.back().get();
    }

    // An invalid QVariant clears the bind to null, which is different from passing an empty
    // QString as a value.
    static void Set(dac::TOraSQL* s, const char* name, const QVariant& value)
    {
        dac::TOraParam* p = s->ParamByName(QLatin1String(name));
        if (value.isValid()) p->SetValue(value);
        else p->Clear();
    }
    static QVariant Get(dac::TOraSQL* s, const char* name) { return s->ParamByName(QLatin1String(name))->Value(); }
    // Null becomes -99 because toInt would turn it into 0, and 0 is what many checks here take for
    // success.
    static int Int(dac::TOraSQL* s, const char* name)
    {
        const QVariant v = Get(s, name);
        return v.isValid() && !v.isNull() ? v.toInt() : -99;
    }
    static QString Text(dac::TOraSQL* s, const char* name) { return Get(s, name).toString(); }

    // Puts the target in debug mode, starts the script on it and attaches, as a debug run starts.
    void Start(const QString& script)
    {
        Target = NewSession();
        Debug = NewSession();
        dac::TOraSQL* on = Block(Dm->OraSQL_debug_on, Target.get());
        // The macro is part of the statement's text and has to be filled before Execute; its value
        // depends on the server version.
        on->MacroByName(QStringLiteral("up_ver_10"))->SetValue(TDMTestWGeneral::UpVer10(UDM::GetOracleVersion()));
        on->Execute();
        const QString id = Text(on, "id");
        ASSERT_FALSE(id.isEmpty());
        Target->ExecSQL(QStringLiteral("alter session set plsql_optimize_level=2 plsql_code_type=interpreted"));
        Block(Dm->OraSQL_Debug, Debug.get())->Execute();
        Target->ExecSQL(QStringLiteral("alter session set plsql_debug=true"));
        Script = std::make_unique<dac::TOraSQL>();
        Script->SetSession(Target.get());
        Script->SetAutoCommit(false);
        Script->SetSQL(script);
        // The bind is typed and marked as output by hand, as this statement is made from plain
        // text and not from a pattern of the module.
        Script->ParamByName(QStringLiteral("res"))->SetDataType(db::ftString);
        Script->ParamByName(QStringLiteral("res"))->SetParamType(db::ptOutput);
        // The script stays in Execute while the debugger holds it, so it runs beside the test,
        // which goes on to attach and continue. An exception has to be caught where it is thrown;
        // its message is kept in TargetError and is to be read after Join.
        Worker = std::make_unique<testsupport::TWorker>([this] {
            try {
                Script->Execute();
            } catch (const rtl::Exception& e) {
                TargetError = e.Message();
            }
        });
        // The id that debug_on returned on Target is what ties this session to it.
        dac::TOraSQL* attach = Block(Dm->OraSQL_attach_session, Debug.get());
        Set(attach, "debug_session_id", id);
        attach->Execute();
        EXPECT_EQ(Int(attach, "sync_result"), 0);
        Continue = Block(Dm->OraSQL_synch_continue, Debug.get());
        // The first continue of a run.
        Set(Continue, "line", QVariant());
        Set(Continue, "terminated", 0);
        Set(Continue, "interpreterdepth", 1);
        Set(Continue, "reason", 2);
        Set(Continue, "breakflags", 12);
        Set(Continue, "cont_result", QVariant());
        Set(Continue, "do_sync", 0);
        Continue->Execute();
    }

    // A command's continue: Run's binds with these break flags.
    void Go(int breakflags)
    {
        // These binds are also outputs, so they still hold what the last stop returned and are set
        // again before each continue. Compared with the first continue, reason is 6 and not 2,
        // interpreterdepth is null, and cont_result goes in as 0.
        Set(Continue, "terminated", QVariant());
        Set(Continue, "breakpoint", 0);
        Set(Continue, "stackdepth", 1);
        Set(Continue, "interpreterdepth", QVariant());
        Set(Continue, "reason", 6);
        Set(Continue, "breakflags", breakflags);
        Set(Continue, "cont_result", 0);
        Set(Continue, "do_sync", 0);
        Continue->Execute();
    }

    TDMTestWGeneral* Dm = nullptr;
    std::unique_ptr<dac::TOraSession> Target, Debug;
    std::unique_ptr<dac::TOraSQL> Script;
    std::vector<std::unique_ptr<dac::TOraSQL>> Blocks;
    std::unique_ptr<testsupport::TWorker> Worker;
    // Points into Blocks and is not owned here. Start sets it, so Go and reads of the stop
    // position are valid only after Start.
    dac::TOraSQL* Continue = nullptr;
    QString TargetError;
};

TEST_F(DMTestWGeneralTest, IsMadeOnceWithItsTextsSmallAndItsBindsTypedAndSized)
{
    EXPECT_EQ(TDMTestWGeneral::Get(), Dm);
    EXPECT_EQ(DMTestWGeneral, Dm);
    int statements = 0;
    // Visits the module's direct children and counts the SQL statements and data sets among them.
    // A statement added to the module changes the expected 23.
    for (QObject* c : Dm->children()) {
        QString sql;
        if (auto* s = qobject_cast<dac::TOraSQL*>(c)) sql = s->SQL();
        else if (auto* q = qobject_cast<dac::TOraDataSet*>(c)) sql = q->SQL();
        else continue;
        ++statements;
        EXPECT_FALSE(sql.contains(u'\n')) << c->objectName().toStdString();
        // Making a text small a second time must change nothing, which shows that it was already
        // done.
        EXPECT_EQ(TTextsStoreEh::MinimizeSQL(sql), sql) << c->objectName().toStdString();
    }
    EXPECT_EQ(statements, 23);
    const struct {
        dac::TOraSQL* Sql;
        const char* Bind;
        db::TFieldType Type;
        db::TParamType Direction;
        int Size;
    } binds[] = {
        {Dm->OraSQL_debug_on, "id", db::ftString, db::ptOutput, 100},
        {Dm->OraSQL_synch_continue, "program_name", db::ftString, db::ptInputOutput, 400},
        {Dm->OraSQL_synch_continue, "program_dblink", db::ftString, db::ptInputOutput, 30},
        {Dm->OraSQL_synch_continue, "do_sync", db::ftInteger, db::ptInput, 0},
        {Dm->OraSQL_synch_continue, "breakflags", db::ftInteger, db::ptInputOutput, 0},
        {Dm->OraSQL_AddBreakPoint, "d", db::ftString, db::ptInput, 70},
        {Dm->OraSQL_AddBreakPoint, "b", db::ftInteger, db::ptInputOutput, 0},
        {Dm->OraSQL_AllBreakPoints, "o", db::ftOraClob, db::ptOutput, 0},
        {Dm->OraSQL_CallStack, "l", db::ftString, db::ptInputOutput, 4000},
        {Dm->OraSQL_CallStack, "o", db::ftString, db::ptOutput, 10000},
        {Dm->OraSQL_GetValues, "vl", db::ftOraClob, db::ptOutput, 0},
        {Dm->OraSQL_GetIndexes, "v", db::ftString, db::ptOutput, 9965000},
        {Dm->OraSQL_GetValue, "v", db::ftString, db::ptInputOutput, 16777216},
        {Dm->OraSQL_GetValue2, "fmt", db::ftString, db::ptInput, 100},
        {Dm->OraSQL_SetValue, "ast", db::ftString, db::ptInput, 1000},
        {Dm->OraSQL_ProfilerOn, "c", db::ftString, db::ptInput, 200},
    };
    // In this table string binds have a size, while integer and CLOB binds have 0. ParamByName
    // looks each one up, so the order of binds in a statement does not matter.
    for (const auto& b : binds) {
        const dac::TOraParam* p = b.Sql->ParamByName(QLatin1String(b.Bind));
        const std::string where = b.Sql->objectName().toStdString() + ":" + b.Bind;
        EXPECT_EQ(p->DataType(), b.Type) << where;
        EXPECT_EQ(p->ParamType(), b.Direction) << where;
        EXPECT_EQ(p->Size(), b.Size) << where;
    }
    // A window's own statement: the text and binds, its own session, never a commit.
    std::unique_ptr<dac::TOraSQL> own(Dm->NewSQL(Dm->OraSQL_AddBreakPoint, nullptr, DM->OraSessionMain));
    EXPECT_EQ(own->SQL(), Dm->OraSQL_AddBreakPoint->SQL());
    // The bind sizes must come over with the text: o keeps its 30 in the copy.
    EXPECT_EQ(own->ParamByName(QStringLiteral("o"))->Size(), 30);
    EXPECT_EQ(own->Session(), DM->OraSessionMain);
    EXPECT_FALSE(own->AutoCommit());
    EXPECT_EQ(Dm->ImageList_Debug->Count(), 12);
}

TEST_F(DMTestWGeneralTest, TheStartBlockSetsTheTimeoutBehaviourFromVersion10On)
{
    const struct {
        const char* Version;
        bool Behaviour;
    } cases[] = {{"19.0.0.0.0", true}, {"9.2.0.1.0", false}};
    for (const auto& c : cases) {
        Server->SetServerVersion(QLatin1String(c.Version));
        // The main session reconnects after the server's version is changed, so that the version
        // asked for below belongs to a connection made under the new one.
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
        auto target = NewSession();
        dac::TOraSQL* on = Block(Dm->OraSQL_debug_on, target.get());
        on->MacroByName(QStringLiteral("up_ver_10"))->SetValue(TDMTestWGeneral::UpVer10(UDM::GetOracleVersion()));
        // Cleared directly before the block runs, so the filter below finds this one initialize
        // call and none from earlier work.
        Server->ClearLog();
        on->Execute();
        EXPECT_FALSE(Text(on, "id").isEmpty()) << c.Version;
        const QStringList sent = Server->Statements().filter(QStringLiteral("dbms_debug.initialize"));
        ASSERT_EQ(sent.size(), 1);
        // The timeout call is expected for 19 and must be absent for 9.2. The checks of start and
        // end that follow hold for both, so the macro may change the middle of the block alone.
        EXPECT_EQ(sent[0].contains(QLatin1String("sys.dbms_debug.set_timeout_behaviour(sys.dbms_debug.retry_on_timeout);")), c.Behaviour)
            << sent[0].toStdString();
        EXPECT_TRUE(sent[0].startsWith(QLatin1String("begin:id:=sys.dbms_debug.initialize;"))) << sent[0].toStdString();
        EXPECT_TRUE(sent[0].endsWith(QLatin1String("sys.dbms_debug.debug_on;end;"))) << sent[0].toStdString();
        target->Disconnect();
    }
    Server->SetServerVersion(QStringLiteral("19.0.0.0.0"));
}

TEST_F(DMTestWGeneralTest, EveryDebuggerBlockRunsAgainstAStoppedTarget)
{
    // The units are created while plsql_debug is on, so they are compiled with debug information
    // and their variables can be read later. The setting is turned off again afterwards for this
    // session.
    for (const char* sql : {"alter session set plsql_debug=true",
                            "create or replace procedure bump(n in out number) is\n  k number := 10;\nbegin\n  n := n + 1;\n  k := k + n;\nend;",
                            "create or replace package counters is\n  type tab is table of number index by binary_integer;\n  hits number := 7;\n"
                            "  arr tab;\n  procedure hit;\nend;",
                            "create or replace package body counters is\n  procedure hit is\n  begin\n    arr(2) := 20;\n    hits := hits + 1;\n"
                            "  end;\nend;",
                            "alter session set plsql_debug=false"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    // The line breaks matter, because stops and breakpoints are given by line number: 6 is the
    // first statement, 8 gets the breakpoint, 9 enters BUMP and 10 enters the package.
    Start(QStringLiteral("declare\n"                                          // 1
                         "  type tab is table of number index by binary_integer;\n"  // 2
                         "  l tab;\n"                                         // 3
                         "  a number := 1;\n"                                 // 4
                         "begin\n"                                            // 5
                         "  l(1) := 10;\n"                                    // 6
                         "  l(3) := 30;\n"                                    // 7
                         "  a := a + 1;\n"                                    // 8
                         "  bump(a);\n"                                       // 9
                         "  counters.hit;\n"                                  // 10
                         "  :res := a;\n"                                     // 11
                         "end;"));
    EXPECT_EQ(Int(Continue, "line"), 6);
    EXPECT_EQ(Int(Continue, "terminated"), 0);

    // Breakpoints: set, listed, disabled and enabled, stopped at, deleted.
    dac::TOraSQL* add = Block(Dm->OraSQL_AddBreakPoint, Debug.get());
    Set(add, "ns", 0);
    Set(add, "o", QString());
    Set(add, "n", QString());
    Set(add, "d", QString());
    Set(add, "l", 8);
    // The bind goes in as -1 and is overwritten with the new breakpoint's number, so a positive
    // value must come from the server.
    Set(add, "b", -1);
    Set(add, "r", 0);
    add->Execute();
    EXPECT_EQ(Int(add, "r"), 0);
    const int number = Int(add, "b");
    EXPECT_GT(number, 0);
    dac::TOraSQL* all = Block(Dm->OraSQL_AllBreakPoints, Debug.get());
    all->Execute();
    EXPECT_EQ(Text(all, "o"), QStringLiteral("0;;;8;1\n"));
    dac::TOraSQL* endis = Block(Dm->OraSQL_EnDisBreakpoint, Debug.get());
    // One statement object serves both texts. Its bind b carries the number in and the result out,
    // so it must be set again before the second run. Disabling comes first, which leaves the
    // breakpoint enabled for the continue that follows.
    for (const QString& text : {TDMTestWGeneral::kDisableBreakpointSQL, TDMTestWGeneral::kEnableBreakpointSQL}) {
        endis->SetSQL(text);
        Set(endis, "b", number);
        endis->Execute();
        EXPECT_EQ(Int(endis, "b"), 0) << text.toStdString();
    }
    Go(0);
    EXPECT_EQ(Int(Continue, "line"), 8);
    EXPECT_EQ(Int(Continue, "breakpoint"), number);
    dac::TOraSQL* del = Block(Dm->OraSQL_DelBreakPoint, Debug.get());
    Set(del, "b", number);
    del->Execute();
    EXPECT_EQ(Int(del, "r"), 0);
    // The listing statement is executed again, since its output bind would otherwise still show
    // the earlier text.
    all->Execute();
    EXPECT_EQ(Text(all, "o"), QString());

    // Values: one by the frame walk, a batch, a collection's indexes.
    dac::TOraSQL* value = Block(Dm->OraSQL_GetValue, Debug.get());
    Set(value, "vn", QStringLiteral("a"));
    Set(value, "fmt", QVariant());
    Set(value, "f", 0);
    Set(value, "v", QVariant());
    Set(value, "r", QVariant());
    value->Execute();
    EXPECT_EQ(Int(value, "r"), 0);
    EXPECT_EQ(Text(value, "v"), QStringLiteral("1"));
    dac::TOraSQL* values = Block(Dm->OraSQL_GetValues, Debug.get());
    // Names are separated by a double semicolon. In rv a found value gives 0 and its length, a
    // failed one gives its code and an empty length: a is 0;1, l(3) is 0;2 and nothing is 3 with
    // no length. In vl the values follow an exclamation mark without separators, so the lengths
    // cut "130" into "1" and "30".
    Set(values, "vn", QStringLiteral("a;;l(3);;nothing;;"));
    values->Execute();
    EXPECT_EQ(Text(values, "rv"), QStringLiteral("0;1;0;2;3;;"));
    EXPECT_EQ(Text(values, "vl"), QStringLiteral("!130"));
    dac::TOraSQL* indexes = Block(Dm->OraSQL_GetIndexes, Debug.get());
    Set(indexes, "vn", QStringLiteral("l"));
    indexes->Execute();
    EXPECT_EQ(Int(indexes, "r"), 0);
    // The collection has a gap, and the indexes that exist are returned, each followed by a
    // semicolon: 1 and 3, not 2.
    EXPECT_EQ(Text(indexes, "v"), QStringLiteral("1;3;"));

    // An assignment, read back.
    dac::TOraSQL* set = Block(Dm->OraSQL_SetValue, Debug.get());
    Set(set, "r", 0);
    Set(set, "fr", 0);
    Set(set, "ast", QStringLiteral("a:='5';"));
    set->Execute();
    EXPECT_EQ(Int(set, "r"), 0);
    // The name bind keeps "a" from the first read. The value bind still holds "1", so reading "5"
    // shows that the block fetched the value anew.
    Set(value, "f", 0);
    value->Execute();
    EXPECT_EQ(Text(value, "v"), QStringLiteral("5"));

    // Statements inside the stopped target: the query's columns counted first, its values in a
    // collection, a statement's error.
    std::unique_ptr<dac::TOraQuery> online(Dm->NewQuery(Dm->OraQueryOnlineDbg, nullptr, Debug.get()));
    EXPECT_EQ(online->FetchRows(), 1);
    online->SetSQL(QStringLiteral("select count(*) cnt from t"));
    online->Prepare();
    // The condition 1=2 lets no row through, so opening this query yields the column list without
    // the data. That is how the columns are known before the values are fetched.
    online->SetSQL(QStringLiteral("select * from (select count(*) cnt from t) where 1=2"));
    online->Open();
    ASSERT_EQ(online->Fields().Count(), 1);
    EXPECT_EQ(online->Fields().Fields(0)->FieldName(), QStringLiteral("CNT"));
    // The count arrives as a string field, although count(*) is a number.
    EXPECT_EQ(online->Fields().Fields(0)->DataType(), db::ftString);
    online->Close();
    dac::TOraSQL* exec = Block(Dm->OraSQL_ExecInDebugSes, Debug.get());
    exec->SetSQL(TDMTestWGeneral::kExecQueryInDebugSesSQL);
    // The values travel in one flat collection: for a row the block extends p by the number of
    // columns, stores the column at p(i + its offset) and moves i on by that number. With one row
    // and one column this gives a single element, "1".
    const QString query = QStringLiteral("declare i pls_integer := 1; p sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll(); begin for s in "
                                         "(select count(*) cnt from t) loop p.extend(1); p(i + 0) := substr(s.\"CNT\", 1, 1000); i := i + 1;"
                                         " end loop; :1 := p; end;");
    exec->ParamByName(QStringLiteral("sql"))->SetDataType(db::ftString);
    exec->ParamByName(QStringLiteral("sql"))->SetParamType(db::ptInput);
    // The size follows the length of the text actually sent.
    exec->ParamByName(QStringLiteral("sql"))->SetSize(int(query.size()));
    Set(exec, "sql", query);
    exec->ParamByName(QStringLiteral("coll"))->SetParamType(db::ptOutput);
    exec->ParamByName(QStringLiteral("errm"))->SetDataType(db::ftString);
    exec->ParamByName(QStringLiteral("errm"))->SetParamType(db::ptInputOutput);
    Set(exec, "errm", QVariant());
    exec->Execute();
    // A null errm means success. The bind was cleared before the run, so a message could come from
    // this run alone.
    EXPECT_TRUE(Get(exec, "errm").isNull()) << Text(exec, "errm").toStdString();
    EXPECT_EQ(Get(exec, "coll").toList(), QVariantList({QStringLiteral("1")}));
    exec->SetSQL(TDMTestWGeneral::kExecStatementInDebugSesSQL);
    Set(exec, "sql", QStringLiteral("update nosuch set id = 1"));
    // Cleared again before the second text is run, so the message checked below cannot be a
    // leftover.
    Set(exec, "errm", QVariant());
    exec->Execute();
    EXPECT_TRUE(Text(exec, "errm").startsWith(QLatin1String("ORA-00942"))) << Text(exec, "errm").toStdString();

    // Into the unit: the call stack of two frames.
    Go(12);
    Go(12);
    EXPECT_EQ(Text(Continue, "program_name"), QStringLiteral("BUMP"));
    dac::TOraSQL* stack = Block(Dm->OraSQL_CallStack, Debug.get());
    Set(stack, "l", QVariant());
    stack->Execute();
    // The two outputs run in opposite orders. Here the innermost frame comes first, with no name
    // in front of its line; in o the anonymous block comes first, with empty owner and name, and
    // then SCOTT;BUMP.
    EXPECT_EQ(Text(stack, "l"), QStringLiteral(" [Line 4]\nanonymous block [Line 9]"));
    EXPECT_EQ(Text(stack, "o"), QStringLiteral(";\nSCOTT;BUMP\n"));

    // Out, and into the package body: its variables at the program level.
    Go(512);
    // The continue before this one leaves BUMP; this step enters the procedure in the package
    // body.
    Go(12);
    EXPECT_EQ(Text(Continue, "program_name"), QStringLiteral("COUNTERS"));
    EXPECT_EQ(Int(Continue, "program_namespace"), 2);
    // After this continue the body's first statement has run and the second has not. That is why
    // arr has the index 2 below while hits still reads 7 and not 8.
    Go(32);
    // This form addresses a variable by owner, unit name and namespace and has no frame to give.
    // Namespace 2 is the one the continue reported for the package body.
    dac::TOraSQL* value2 = Block(Dm->OraSQL_GetValue2, Debug.get());
    Set(value2, "o", QStringLiteral("SCOTT"));
    Set(value2, "n", QStringLiteral("COUNTERS"));
    Set(value2, "ns", 2);
    Set(value2, "vn", QStringLiteral("hits"));
    Set(value2, "fmt", QVariant());
    Set(value2, "v", QVariant());
    Set(value2, "r", QVariant());
    value2->Execute();
    EXPECT_EQ(Int(value2, "r"), 0);
    EXPECT_EQ(Text(value2, "v"), QStringLiteral("7"));
    dac::TOraSQL* values2 = Block(Dm->OraSQL_GetValues2, Debug.get());
    Set(values2, "o", QStringLiteral("SCOTT"));
    Set(values2, "n", QStringLiteral("COUNTERS"));
    Set(values2, "ns", 2);
    Set(values2, "vn", QStringLiteral("hits;;nothing;;"));
    values2->Execute();
    // The same coding as for the batch above: hits was found with length 1, the unknown name gives
    // 3 and no length.
    EXPECT_EQ(Text(values2, "rv"), QStringLiteral("0;1;3;;"));
    EXPECT_EQ(Text(values2, "vl"), QStringLiteral("!7"));
    dac::TOraSQL* indexes2 = Block(Dm->OraSQL_GetIndexes2, Debug.get());
    Set(indexes2, "o", QStringLiteral("SCOTT"));
    Set(indexes2, "n", QStringLiteral("COUNTERS"));
    Set(indexes2, "ns", 2);
    Set(indexes2, "vn", QStringLiteral("arr"));
    indexes2->Execute();
    EXPECT_EQ(Int(indexes2, "r"), 0);
    EXPECT_EQ(Text(indexes2, "v"), QStringLiteral("2;"));

    // To the end, and the debugger goes: a was 5 before the stopped line added 1, bump 1 more.
    Go(0);
    EXPECT_EQ(Int(Continue, "terminated"), 1);
    // The worker writes TargetError and the script's output bind, so both are read after it has
    // finished.
    Worker->Join();
    EXPECT_EQ(TargetError, QString());
    EXPECT_EQ(Script->ParamByName(QStringLiteral("res"))->AsString(), QStringLiteral("7"));
    Block(Dm->OraSQL_detach_session, Debug.get())->Execute();
}

TEST_F(DMTestWGeneralTest, ASecondTestWindowSeesGlobalBreakpointsSetBeforeIt)
{
    TGlobBreakPointsListIg* list = Dm->GlobBreakPoints;
    // Taken before the breakpoint is added. The later checks expect the same number after the
    // addition and one more after the deletion, so adding does not count as a change here.
    const quint64 changes = list->ChangeCount();
    TGlobBreakPointIg* bp = list->AddBreakPt(QStringLiteral("PACKAGE BODY"), QStringLiteral("SCOTT"), QStringLiteral("PKG"), 4);
    // Removes the breakpoint from the shared list even if an ASSERT leaves the test early. It
    // searches by key and does not keep bp, which is deleted further down; the search then finds
    // nothing, and deleting null is checked below to change nothing.
    const auto cleanup = qScopeGuard([&] {
        list->DelBreakPt(TGlobBreakPointsListIg::FindBreakPt(QStringLiteral("PACKAGE BODY"), QStringLiteral("SCOTT"), QStringLiteral("PKG"), 4));
    });
    FrmMain->NewTestWindowAction->trigger();
    FrmMain->NewTestWindowAction->trigger();
    const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    for (QMdiSubWindow* sub : subs) {
        auto* w = qobject_cast<TFrmTestWindow*>(sub->widget());
        ASSERT_TRUE(w);
        // Opening a test window starts a connection that runs on after the action returns, so the
        // test waits for it to end before going further.
        EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
        w->SetNeedSave(false);
    }
    EXPECT_EQ(DMTestWGeneral, Dm);
    EXPECT_EQ(TGlobBreakPointsListIg::FindBreakPt(QStringLiteral("PACKAGE BODY"), QStringLiteral("SCOTT"), QStringLiteral("PKG"), 4), bp);
    // Exact comparison.
    EXPECT_FALSE(TGlobBreakPointsListIg::FindGlobBreakPoint(QStringLiteral("PACKAGE BODY"), QStringLiteral("scott"), QStringLiteral("PKG"), 4));
    EXPECT_FALSE(TGlobBreakPointsListIg::FindGlobBreakPoint(QStringLiteral("PACKAGE"), QStringLiteral("SCOTT"), QStringLiteral("PKG"), 4));
    EXPECT_EQ(list->ChangeCount(), changes);
    // Deleting null must leave the counter alone, so it does not look like a change of the list.
    list->DelBreakPt(nullptr);
    EXPECT_EQ(list->ChangeCount(), changes);
    list->DelBreakPt(bp);
    EXPECT_EQ(list->ChangeCount(), changes + 1);
    EXPECT_FALSE(TGlobBreakPointsListIg::FindGlobBreakPoint(QStringLiteral("PACKAGE BODY"), QStringLiteral("SCOTT"), QStringLiteral("PKG"), 4));
}

TEST_F(DMTestWGeneralTest, TheDebugSessionTakesTheProgramsDateFormat)
{
    const QString before = Prefs().Get(Pref::ENLS_DATE_FORMAT);
    // The preference is shared by the whole program, so the old value is put back however the test
    // ends.
    const auto restore = qScopeGuard([before] { Prefs().Set(Pref::ENLS_DATE_FORMAT, before); });
    // Set before the window is opened and its debug session connected, so the new format is in
    // place when the session starts.
    Prefs().Set(Pref::ENLS_DATE_FORMAT, QStringLiteral("YYYY-MM-DD"));
    FrmMain->NewTestWindowAction->trigger();
    auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->MdiArea()->subWindowList().value(0)->widget());
    ASSERT_TRUE(w);
    EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
    w->SetNeedSave(false);
    // The debug session is not connected with the window; it gets the main session's parameters
    // first and is connected here.
    UDM::CopySessionParams(DM->OraSessionMain, w->DEBUG_SESSION);
    w->DEBUG_SESSION->Connect();
    EXPECT_EQ(w->DEBUG_SESSION->DateFormat(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_TRUE(w->DEBUG_SESSION->LocalFailover());
    w->DEBUG_SESSION->Disconnect();
}

TEST_F(DMTestWGeneralTest, TheTableScriptPassesFailingDropsAndStopsAtAnyOtherError)
{
    const struct {
        const char* Sql;
        bool Shown;
        dac::TErrorAction Action;
    } cases[] = {
        {"drop table plsql_profiler_data cascade constraints", false, dac::eaContinue},
        {"DROP SEQUENCE plsql_profiler_runnumber", false, dac::eaContinue},
        {"create table plsql_profiler_runs (runid number)", true, dac::eaFail},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the number of error windows counted belongs to this call.
        Ui.Messages.clear();
        // Starts as eaFail, so the handler itself must set eaContinue for the drops to pass.
        dac::TErrorAction action = dac::eaFail;
        // The handler is called directly and with the same error 955 each time. The outcome
        // therefore depends on the statement's text, and the second case shows that an upper-case
        // DROP counts as well.
        TDMTestWGeneral::OraScript_Install_ProfilerError(Dm->OraScript_Install_Profiler,
                                                         rtl::EOraError(955, QStringLiteral("ORA-00955: name is already used by an existing object")),
                                                         QLatin1String(c.Sql), action);
        EXPECT_EQ(action, c.Action) << c.Sql;
        const QStringList shown = Ui.Texts(QStringLiteral("errorwindow"));
        ASSERT_EQ(shown.size(), c.Shown ? 1 : 0) << c.Sql;
        if (c.Shown) {
            // The window's text begins with the server's message and ends with the failing
            // statement, so the user sees which part of the script stopped it.
            EXPECT_TRUE(shown[0].startsWith(QLatin1String("ORA-00955: name is already used by an existing object"))) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].endsWith(QLatin1String(c.Sql))) << shown[0].toStdString();
        }
    }
    Ui.Messages.clear();
}

} // namespace
