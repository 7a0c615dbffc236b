// DBMS_DEBUG on the stand-in: a target session runs a script in debug mode on a worker thread
// while the test drives it from a second session with the debugger's blocks as the test window
// sends them: attach and synchronize, continues with each break flag, breakpoints, values of
// frames and packages, set_value, the backtrace, statements run inside the stopped target, Break,
// debug_off with its closing continues, and units without debug information.

#include "test_StandinFixture.h"
#include "support/Waiting.h"

using namespace standintest;

namespace {

// The debugger's blocks, as the test window sends them.
const char* const kDebugOn = "begin\n:id := sys.dbms_debug.initialize;\n"
                             " sys.dbms_debug.set_timeout_behaviour(sys.dbms_debug.retry_on_timeout);\n"
                             "sys.dbms_debug.debug_on;\nend;";
// Attaches to the session whose id kDebugOn returned, then waits in synchronize until the target
// reports. The 5 second timeout bounds that wait, and the last statement sets 3600 again because
// the setting outlives the block. The fields of the runtime_info record are copied to separate
// binds, which Start reads by position.
const char* const kAttach =
    "declare\n  r sys.dbms_debug.runtime_info;\nbegin\n  sys.dbms_debug.default_timeout := 5;\n"
    "  r.program.namespace := null; r.program.name := null; r.program.owner := null; r.program.dblink := null;\n"
    "  r.line# := null; r.terminated := null; r.breakpoint := null; r.stackdepth := null; r.interpreterdepth := null; r.reason := null;\n"
    "  sys.dbms_debug.attach_session(debug_session_id => :debug_session_id);\n"
    "  :sync_result := sys.dbms_debug.synchronize(run_info => r, info_requested => sys.dbms_debug.info_getStackDepth"
    " + sys.dbms_debug.info_getLineInfo + sys.dbms_debug.info_getBreakpoint);\n"
    "  :program_namespace := r.program.namespace; :program_name := r.program.name; :program_owner := r.program.owner;\n"
    "  :program_dblink := r.program.dblink; :line := r.line#; :terminated := r.terminated; :breakpoint := r.breakpoint;\n"
    "  :stackdepth := r.stackdepth; :interpreterdepth := r.interpreterdepth; :reason := r.reason;\n"
    "  sys.dbms_debug.default_timeout := 3600;\nend;";
// Rebuilds the runtime_info record from the binds, continues the target, and copies the new state
// back through the same binds. With :do_sync = 1 it synchronizes first, which is needed when the
// target has begun a new call that the debugger has not yet met. The timeout of 1 second makes a
// continue return even when nothing runs in the target; the test of debug_off then sees code 31.
const char* const kSynchContinue =
    "declare\n  s integer;\n  r sys.dbms_debug.runtime_info;\nbegin\n  sys.dbms_debug.default_timeout := 1;\n"
    "  r.program.namespace := :program_namespace;\n  r.program.name := :program_name;\n  r.program.owner := :program_owner;\n"
    "  r.program.dblink := :program_dblink;\n  r.line# := :line;\n  r.terminated := :terminated;\n  r.breakpoint := :breakpoint;\n"
    "  r.stackdepth := :stackdepth;\n  r.interpreterdepth := :interpreterdepth;\n  r.reason := :reason;\n"
    "  if :do_sync = 1 then\n"
    "    s := sys.dbms_debug.synchronize(run_info => r, info_requested => sys.dbms_debug.info_getStackDepth"
    " + sys.dbms_debug.info_getLineInfo + sys.dbms_debug.info_getBreakpoint);\n"
    "  end if;\n"
    "  :cont_result := sys.dbms_debug.continue(run_info => r, breakflags => :breakflags, info_requested => sys.dbms_debug.info_getStackDepth"
    " + sys.dbms_debug.info_getLineInfo + sys.dbms_debug.info_getBreakpoint);\n"
    "  :program_namespace := r.program.namespace;\n  :program_name := r.program.name;\n  :program_owner := r.program.owner;\n"
    "  :program_dblink := r.program.dblink;\n  :line := r.line#;\n  :terminated := r.terminated;\n  :breakpoint := r.breakpoint;\n"
    "  :stackdepth := r.stackdepth;\n  :interpreterdepth := r.interpreterdepth;\n  :reason := r.reason;\n"
    "  sys.dbms_debug.default_timeout := 3600;\nend;";
// Two results come back: the code in :r and the new breakpoint's number in :b. That number is the
// key for the delete, disable and enable blocks below.
const char* const kAddBreakpoint = "declare\n  p sys.dbms_debug.program_info;\nbegin\n  p.namespace := :ns;\n  p.owner := :o;\n  p.name := :n;\n"
                                   "  p.dblink := :d;\n  :r := sys.dbms_debug.set_breakpoint(program => p, line# => :l, breakpoint# => :b);\nend;";
const char* const kDelBreakpoint = "begin :r := sys.dbms_debug.delete_breakpoint(:b); end;";
// The bind :b takes the number in and brings the code out, so the number is lost after the call
// and a caller needs a fresh bind for the next one.
const char* const kDisableBreakpoint = "begin :b := sys.dbms_debug.disable_breakpoint(:b); end;";
const char* const kEnableBreakpoint = "begin :b := sys.dbms_debug.enable_breakpoint(:b); end;";
// Writes one line per breakpoint: unit type, owner, name, line and status, split by semicolons.
// The walk by first and next copes with gaps in the table. If show_breakpoints raises, the table
// is emptied and the result is null.
const char* const kAllBreakpoints =
    "declare\n  b sys.dbms_debug.breakpoint_table;\n  i binary_integer;\n  s varchar2(32500);\nbegin\n"
    "  begin\n    sys.dbms_debug.show_breakpoints(b);\n  exception when others then b.delete;\n  end;\n"
    "  i := b.first;\n  while i is not null loop\n"
    "    s := s || b(i).libunittype || ';' || b(i).owner || ';' || b(i).name || ';' || b(i).line# || ';' || b(i).status || chr(10);\n"
    "    i := b.next(i);\n  end loop;\n  :o := s;\nend;";
// Uses both forms of print_backtrace: the ready listing goes to :l, and the table is written to :o
// as one "owner;name" line for each frame, up to 100 of them.
const char* const kCallStack =
    "declare\n  b sys.dbms_debug.backtrace_table;\n  i binary_integer;\n  n integer := 0;\n  s varchar2(10000);\nbegin\n"
    "  sys.dbms_debug.print_backtrace(listing => :l);\n"
    "  begin\n    sys.dbms_debug.print_backtrace(backtrace => b);\n  exception when others then b.delete;\n  end;\n"
    "  i := b.first;\n  while i is not null and n < 100 loop\n    s := s || b(i).owner || ';' || b(i).name || chr(10);\n"
    "    n := n + 1;\n    i := b.next(i);\n  end loop;\n  :o := s;\nend;";
// Searches the stack upwards from frame :f until a code of 0, 1 or 32 ends the walk, or frame 9 is
// reached. Unless a value was found, the code of the first frame is reported. For a name found
// nowhere, frame 0 gives 3 and the frame past the stack's end gives 1; the caller gets the 3.
const char* const kGetValue = "declare\n  r0 binary_integer;\nbegin\n  :r := sys.dbms_debug.get_value(:vn, :f, :v, :fmt);\n  r0 := :r;\n"
                              "  while :r not in (0, 1, 32) and :f < 9 loop\n    :f := :f + 1;\n"
                              "    :r := sys.dbms_debug.get_value(:vn, :f, :v, :fmt);\n  end loop;\n"
                              "  if :r <> 0 then :r := r0; end if;\nend;";
// Reads many names in one round trip. :vn is a run of "name;format;" pairs, cut apart with instr,
// where 32767 stands for "no further semicolon"; an empty name ends the loop. A name is searched
// frame by frame as in kGetValue. :rv receives "code;length;" for each name and :vl the values
// joined without separators, so the lengths are needed to cut them apart. The leading '!' keeps
// the CLOB from being empty.
const char* const kGetValues =
    "declare\n  k1 integer := 1;\n  k2 integer;\n  v varchar2(32767);\n  fm varchar2(50);\n  val varchar2(32767);\n  f integer;\n"
    "  r integer;\n  r0 integer;\n  c clob := '!';\n  s varchar2(32767);\nbegin\n  loop\n    k2 := instr(:vn, ';', k1);\n"
    "    if k2 = 0 then k2 := 32767; end if;\n    v := substr(:vn, k1, k2 - k1);\n    exit when v is null;\n    k1 := k2 + 1;\n"
    "    k2 := instr(:vn, ';', k1);\n    if k2 = 0 then k2 := 32767; end if;\n    fm := substr(:vn, k1, k2 - k1);\n    k1 := k2 + 1;\n"
    "    f := 0;\n    loop\n      r := sys.dbms_debug.get_value(v, f, val, fm);\n      if f = 0 then r0 := r; end if;\n"
    "      exit when r in (0, 1, 32) or f = 9;\n      f := f + 1;\n    end loop;\n    if r <> 0 then r := r0; end if;\n"
    "    s := s || r || ';' || length(val) || ';';\n    if length(val) > 0 then c := c || val; end if;\n  end loop;\n"
    "  :rv := s;\n  :vl := c;\nend;";
// This form of get_value takes a program handle instead of a frame number, so a package variable
// can be read by owner, name and namespace.
const char* const kGetValue2 = "declare\n  h sys.dbms_debug.program_info;\nbegin\n  h.owner := :o;\n  h.name := :n;\n  h.namespace := :ns;\n"
                               "  :r := sys.dbms_debug.get_value(:vn, h, :v, :fmt);\nend;";
// Asks frame 0 and joins the indexes with semicolons. On a nonzero code the loop is skipped and :v
// stays null.
const char* const kGetIndexes = "declare\n  t sys.dbms_debug.index_table;\n  s varchar2(32000);\nbegin\n"
                                "  :r := sys.dbms_debug.get_indexes(:vn, 0, null, t);\n"
                                "  if :r = 0 then\n    for i in 1 .. t.count loop\n      s := s || t(i) || ';';\n    end loop;\n  end if;\n"
                                "  :v := s;\nend;";
// Tries the assignment in frame :fr, then in up to nine frames above it, and stops at the first
// that accepts it. If none does, the code of the first frame is returned, as with kGetValue.
const char* const kSetValue = "declare\n  r1 binary_integer;\n  i binary_integer := 0;\nbegin\n  loop\n"
                              "    :r := sys.dbms_debug.set_value(frame# => :fr + i, assignment_statement => :ast);\n"
                              "    if i = 0 then r1 := :r; end if;\n    exit when :r = 0 or i = 9;\n    i := i + 1;\n  end loop;\n"
                              "  if :r <> 0 then :r := r1; end if;\nend;";
// The fourth argument collects what the statement assigns to its own :1, which the 1 before it
// asks for. An error of the statement arrives as text in :errm and is not raised.
const char* const kExecQuery = "begin sys.dbms_debug.execute(:sql, -1, 1, :coll, :errm); end;";
// The same call for a statement that returns no rows: the 0 asks for no results, and the local
// collection merely fills the argument's place.
const char* const kExecStatement = "declare coll sys.dbms_debug_vc2coll; begin sys.dbms_debug.execute(:sql, -1, 0, coll, :errm); end;";
const char* const kDebugOff = "begin sys.dbms_debug.debug_off; end;";
const char* const kDetach = "begin sys.dbms_debug.detach_session; end;";

// Values for Continue's flags. A continue with 0 runs on to a breakpoint or the end. kAnyCall
// steps into a unit, but it also stops at the next line when there is no unit to enter, so the
// tests use it as their ordinary step.
constexpr int kAnyCall = 12, kNextLine = 32, kAnyReturn = 512, kException = 2;

// What a continue reports.
struct TStop {
    // The defaults are values that a good stop does not report. InterpreterDepth starts at 0
    // instead, because -1 is what the stepping test expects to receive there.
    int Result = -1, Namespace = -1, Line = -1, Terminated = -1, Breakpoint = -1, Depth = -1, InterpreterDepth = 0, Reason = -1;
    QString Owner, Name;
};

// Three sessions take part: Conn builds the schema, Target runs the script on the Worker thread,
// and Debug sends the debugger's blocks from the test's thread. A test calls Start, then Continue
// and the reading helpers while the target stands still, and at last Finish. Result and
// TargetError are written on the worker's thread, so they may be read once it has been joined.
class StandinDebug : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        // The session's plsql_debug setting at creation decides whether a unit carries debug
        // information: bump and counters get it, plain is created after it is switched off. The
        // commit lets the two other sessions see the row of t.
        Run({"create table t (id number)", "insert into t values (1)", "commit", "alter session set plsql_debug=true",
             "create or replace procedure bump(n in out number) is\n  k number := 10;\nbegin\n  n := n + 1;\n  k := k + n;\nend;",
             "create or replace package counters is\n  hits number := 7;\n  procedure hit;\nend;",
             "create or replace package body counters is\n  procedure hit is\n  begin\n    hits := hits + 1;\n  end;\nend;",
             "alter session set plsql_debug=false",
             "create or replace procedure plain(n in out number) is\nbegin\n  n := n * 2;\nend;"});
        Target = Logon();
        Debug = Logon();
    }

    void TearDown() override
    {
        // The worker goes first because its thread uses Target.
        Worker.reset();
        Target.reset();
        Debug.reset();
        TStandinFixture::TearDown();
    }

    // The default type is NUMBER, so text binds have to name VARCHAR2 themselves.
    static TOraBind Io(const QString& name, const QVariant& value = QVariant(), int type = OraType::NUMBER)
    {
        TOraBind b = In(name, value, type);
        b.Direction = TOraBindDirection::InputOutput;
        return b;
    }

    // Puts the target in debug mode and starts the script on it; the debugger attaches.
    void Start(const QString& script)
    {
        // The id that initialize returns is the one thing the debugger needs to find this target.
        TOraBinds on{Out(QStringLiteral("id"))};
        Exec(*Target, QString::fromLatin1(kDebugOn), &on);
        Id = on[0].Value.toString();
        ASSERT_FALSE(Id.isEmpty());
        Exec(*Target, QStringLiteral("alter session set plsql_optimize_level=2 plsql_code_type=interpreted"));
        Exec(*Debug, QStringLiteral("alter session set plsql_optimize_level=2 plsql_code_type=interpreted"));
        // Gives the script itself debug information, since an anonymous block is compiled when it
        // runs. The settings are made before the worker starts, because Target is occupied from
        // then on.
        Exec(*Target, QStringLiteral("alter session set plsql_debug=true"));
        // The script's call does not return while the target is stopped, hence a thread of its
        // own. The script is captured by value because Start returns long before it ends. Errors
        // are kept in TargetError, as the test's thread could not catch them.
        Worker = std::make_unique<testsupport::TWorker>([this, script] {
            TOraBinds binds{Io(QStringLiteral("res"), QVariant(), OraType::VARCHAR2)};
            try {
                Exec(*Target, script, &binds);
                Result = binds[0].IsNull ? QString() : binds[0].Value.toString();
            } catch (const rtl::EOraError& e) {
                TargetError = e.Message();
            }
        });
        // Positions matter below: 0 is the id, 1 the sync result, 2 to 8 the numbers in the order
        // listed, 9 to 11 the texts. So attach[8] is the reason.
        TOraBinds attach{In(QStringLiteral("debug_session_id"), Id), Out(QStringLiteral("sync_result"), OraType::NUMBER)};
        for (const char* n : {"program_namespace", "line", "terminated", "breakpoint", "stackdepth", "interpreterdepth", "reason"})
            attach.push_back(Out(QString::fromLatin1(n), OraType::NUMBER));
        for (const char* n : {"program_name", "program_owner", "program_dblink"}) attach.push_back(Out(QString::fromLatin1(n)));
        Exec(*Debug, QString::fromLatin1(kAttach), &attach);
        ASSERT_EQ(attach[1].Value.toInt(), 0);
        EXPECT_EQ(attach[8].Value.toInt(), 2);   // interpreter starting
    }

    // Sends the same starting state on every call and keeps nothing from the stop before; the
    // target itself knows where it stands. Pass sync when the target has started a new call since
    // the last continue.
    TStop Continue(int flags, bool sync = false)
    {
        // Read back by position: 0 namespace, 1 name, 2 owner, 3 link, 4 line, 5 terminated, 6
        // breakpoint, 7 and 8 the depths, 9 reason, 10 do_sync, 11 result, 12 flags. A bind added
        // in the middle shifts the reads below.
        TOraBinds b{Io(QStringLiteral("program_namespace")), Io(QStringLiteral("program_name"), QVariant(), OraType::VARCHAR2),
                    Io(QStringLiteral("program_owner"), QVariant(), OraType::VARCHAR2), Io(QStringLiteral("program_dblink"), QVariant(), OraType::VARCHAR2),
                    Io(QStringLiteral("line")), Io(QStringLiteral("terminated"), 0), Io(QStringLiteral("breakpoint"), 0),
                    Io(QStringLiteral("stackdepth"), 1), Io(QStringLiteral("interpreterdepth"), 1), Io(QStringLiteral("reason"), 6),
                    In(QStringLiteral("do_sync"), sync ? 1 : 0, OraType::NUMBER), Io(QStringLiteral("cont_result"), 0),
                    Io(QStringLiteral("breakflags"), flags)};
        Exec(*Debug, QString::fromLatin1(kSynchContinue), &b);
        // Null becomes -99, so it differs both from TStop's defaults and from a reported -1.
        auto n = [&](int i) { return b[size_t(i)].IsNull ? -99 : b[size_t(i)].Value.toInt(); };
        TStop s;
        s.Namespace = n(0);
        s.Name = b[1].Value.toString();
        s.Owner = b[2].Value.toString();
        s.Line = n(4);
        s.Terminated = n(5);
        s.Breakpoint = n(6);
        s.Depth = n(7);
        s.InterpreterDepth = n(8);
        s.Reason = n(9);
        s.Result = n(11);
        return s;
    }

    // A value by the frame walk: the code and the text.
    std::pair<int, QString> Value(const QString& name, const QVariant& format = QVariant())
    {
        // The frame bind starts at 0 and is in-out because the block counts it up while it
        // searches.
        TOraBinds b{Out(QStringLiteral("r"), OraType::NUMBER), In(QStringLiteral("vn"), name), Io(QStringLiteral("f"), 0),
                    Io(QStringLiteral("v"), QVariant(), OraType::VARCHAR2), In(QStringLiteral("fmt"), format)};
        // The block reads :r again in its loop condition, so a pure output bind would not do.
        b[0].Direction = TOraBindDirection::InputOutput;
        Exec(*Debug, QString::fromLatin1(kGetValue), &b);
        return {b[0].Value.toInt(), b[3].IsNull ? QString() : b[3].Value.toString()};
    }

    int SetValue(const QString& assignment)
    {
        // The assignment is passed as PL/SQL text such as n:='5'; with its semicolon.
        TOraBinds b{Io(QStringLiteral("r"), 0), Io(QStringLiteral("fr"), 0), In(QStringLiteral("ast"), assignment)};
        Exec(*Debug, QString::fromLatin1(kSetValue), &b);
        return b[0].Value.toInt();
    }

    // Returns the code; the breakpoint's number goes to the pointer if one is given. An anonymous
    // block is addressed with namespace 0 and empty owner and name.
    int AddBreakpoint(int ns, const QString& owner, const QString& name, int line, int* number = nullptr)
    {
        TOraBinds b{In(QStringLiteral("ns"), ns, OraType::NUMBER), In(QStringLiteral("o"), owner), In(QStringLiteral("n"), name),
                    In(QStringLiteral("d"), QString()), Io(QStringLiteral("r"), 0), In(QStringLiteral("l"), line, OraType::NUMBER),
                    Io(QStringLiteral("b"), -1)};
        Exec(*Debug, QString::fromLatin1(kAddBreakpoint), &b);
        if (number) *number = b[6].Value.toInt();
        return b[4].Value.toInt();
    }

    QString Breakpoints()
    {
        TOraBinds b{Out(QStringLiteral("o"))};
        Exec(*Debug, QString::fromLatin1(kAllBreakpoints), &b);
        return b[0].IsNull ? QString() : b[0].Value.toString();
    }

    // Lets the target run to its end and waits for its worker.
    void Finish()
    {
        // With no flags the target still stops at an enabled breakpoint that lies ahead, so a test
        // must be past those or have removed them. The join afterwards is what makes Result and
        // TargetError ready to read.
        const TStop s = Continue(0);
        EXPECT_EQ(s.Terminated, 1);
        Worker->Join();
    }

    std::unique_ptr<IOraConnection> Target, Debug;
    std::unique_ptr<testsupport::TWorker> Worker;
    // A null :res is kept as an empty string. TargetError stays empty when the script ends without
    // an error.
    QString Id, Result, TargetError;
};

const char* const kScript = "declare\n"
                            "  a number := 1;\n"
                            "  b varchar2(10) := 'x';\n"
                            "begin\n"
                            "  a := a + 1;\n"
                            "  bump(a);\n"
                            "  b := 'y' || a;\n"
                            "  :res := b;\n"
                            "end;";

// Walks through step over, step into and step out, and changes a variable on the way, so the final
// result proves that the change reached the running code.
TEST_F(StandinDebug, StepsThroughABlockAndAUnitWithValuesInTwoFrames)
{
    Start(QString::fromLatin1(kScript));
    TStop s = Continue(kAnyCall);
    EXPECT_EQ(s.Result, 0);
    EXPECT_EQ(s.Line, 5);
    EXPECT_EQ(s.Namespace, 0);
    EXPECT_EQ(s.Terminated, 0);
    EXPECT_EQ(s.InterpreterDepth, -1);
    EXPECT_EQ(Value(QStringLiteral("a")), std::make_pair(0, QStringLiteral("1")));
    EXPECT_EQ(Value(QStringLiteral("b")), std::make_pair(0, QStringLiteral("x")));
    // Code 3 says that no frame knows the name.
    EXPECT_EQ(Value(QStringLiteral("nothing")).first, 3);

    s = Continue(kNextLine);   // step over
    EXPECT_EQ(s.Line, 6);
    EXPECT_EQ(Value(QStringLiteral("a")).second, QStringLiteral("2"));
    // The watch list's batch: codes and lengths, the values after "!" in one text.
    TOraBinds batch{In(QStringLiteral("vn"), QStringLiteral("a;;nothing;;b;;")), Out(QStringLiteral("rv")), Out(QStringLiteral("vl"), OraType::CLOB)};
    Exec(*Debug, QString::fromLatin1(kGetValues), &batch);
    // Read in pairs: a has code 0 and length 1, nothing has code 3 and a null length, b has code 0
    // and length 1. The values "2" and "x" then follow the "!".
    EXPECT_EQ(batch[1].Value.toString(), QStringLiteral("0;1;3;;0;1;"));
    EXPECT_EQ(Plain(batch[2].Value).toString(), QStringLiteral("!2x"));

    s = Continue(kAnyCall);   // step into the unit
    EXPECT_EQ(s.Line, 4);
    EXPECT_EQ(s.Name, QStringLiteral("BUMP"));
    EXPECT_EQ(s.Owner, QStringLiteral("SCOTT"));
    EXPECT_EQ(s.Namespace, 1);
    EXPECT_EQ(s.Depth, 2);
    EXPECT_EQ(Value(QStringLiteral("n")).second, QStringLiteral("2"));
    EXPECT_EQ(Value(QStringLiteral("k")).second, QStringLiteral("10"));
    EXPECT_EQ(Value(QStringLiteral("a")), std::make_pair(0, QStringLiteral("2")));   // the caller's frame

    // The backtrace: the listing innermost first, the table outermost first.
    TOraBinds bt{Io(QStringLiteral("l"), QVariant(), OraType::VARCHAR2), Out(QStringLiteral("o"))};
    Exec(*Debug, QString::fromLatin1(kCallStack), &bt);
    EXPECT_EQ(bt[0].Value.toString(), QStringLiteral(" [Line 4]\nanonymous block [Line 6]"));
    // The first entry is the anonymous block, which has neither owner nor name, so only the
    // semicolon is left.
    EXPECT_EQ(bt[1].Value.toString(), QStringLiteral(";\nSCOTT;BUMP\n"));

    // set_value: the first frame that has the name takes the value.
    EXPECT_EQ(SetValue(QStringLiteral("n:='5';")), 0);
    // A text that is no number is refused with 5 and leaves the variable as it was; the read two
    // lines below still gives 5.
    EXPECT_EQ(SetValue(QStringLiteral("n:='five';")), 5);
    EXPECT_EQ(SetValue(QStringLiteral("nothing:='1';")), 3);
    EXPECT_EQ(Value(QStringLiteral("n")).second, QStringLiteral("5"));

    s = Continue(kAnyReturn);   // step out
    EXPECT_EQ(s.Line, 7);
    EXPECT_EQ(s.Namespace, 0);
    EXPECT_EQ(s.Depth, 1);
    // bump added 1 to the 5 set in its frame, and the in out parameter carried the 6 back to a.
    EXPECT_EQ(Value(QStringLiteral("a")).second, QStringLiteral("6"));
    Finish();
    EXPECT_EQ(TargetError, QString());
    EXPECT_EQ(Result, QStringLiteral("y6"));
    // The calls in the order the server took them: debug mode, the attach, then the continues.
    QStringList order;
    for (const QString& text : Server->Statements()) {
        if (text == QLatin1String(kDebugOn)) order << QStringLiteral("debug_on");
        else if (text == QLatin1String(kAttach)) order << QStringLiteral("attach");
        else if (text == QLatin1String(kSynchContinue) && order.value(order.size() - 1) != QLatin1String("continue")) order << QStringLiteral("continue");
        else if (text == QLatin1String(kScript)) order << QStringLiteral("script");
    }
    EXPECT_EQ(order.mid(0, 3), QStringList({QStringLiteral("debug_on"), QStringLiteral("attach"), QStringLiteral("continue")}));
    EXPECT_TRUE(order.contains(QStringLiteral("script")));
}

// Covers the whole life of a breakpoint: set, refused, disabled, hit, deleted and enabled again,
// with the list checked on the way.
TEST_F(StandinDebug, BreakpointsStopWhereTheyAreAndListAsSet)
{
    Start(QString::fromLatin1(kScript));
    int bump = 0, block = 0, disabled = 0;
    EXPECT_EQ(AddBreakpoint(1, QStringLiteral("SCOTT"), QStringLiteral("BUMP"), 5, &bump), 0);
    EXPECT_EQ(AddBreakpoint(0, QString(), QString(), 8, &block), 0);
    EXPECT_EQ(AddBreakpoint(0, QString(), QString(), 7, &disabled), 0);
    EXPECT_EQ(AddBreakpoint(1, QStringLiteral("SCOTT"), QStringLiteral("BUMP"), 2), 12);   // a declaration, no statement
    // 16 means that the unit does not exist, while the 12 above means that it exists but has no
    // statement on that line.
    EXPECT_EQ(AddBreakpoint(1, QStringLiteral("SCOTT"), QStringLiteral("NOSUCH"), 3), 16);
    // The expected 0 below is the call's code, written over the breakpoint's number in the same
    // bind.
    TOraBinds d{Io(QStringLiteral("b"), disabled)};
    Exec(*Debug, QString::fromLatin1(kDisableBreakpoint), &d);
    EXPECT_EQ(d[0].Value.toInt(), 0);
    // The first field tells a procedure (7) from an anonymous block (0). In the last field 1 is
    // enabled and 4 disabled, so the disabled one stays in the list.
    EXPECT_EQ(Breakpoints(), QStringLiteral("7;SCOTT;BUMP;5;1\n0;;;8;1\n0;;;7;4\n"));

    TStop s = Continue(0);
    // Reason 3 marks a stop at a breakpoint. The flags were 0, so nothing else could have stopped
    // the target here.
    EXPECT_EQ(s.Reason, 3);
    EXPECT_EQ(s.Breakpoint, bump);
    EXPECT_EQ(s.Line, 5);
    EXPECT_EQ(s.Name, QStringLiteral("BUMP"));
    s = Continue(0);
    EXPECT_EQ(s.Breakpoint, block);
    EXPECT_EQ(s.Line, 8);

    TOraBinds del{Out(QStringLiteral("r"), OraType::NUMBER), In(QStringLiteral("b"), bump, OraType::NUMBER)};
    Exec(*Debug, QString::fromLatin1(kDelBreakpoint), &del);
    EXPECT_EQ(del[0].Value.toInt(), 0);
    // The same binds again: the number is gone now, and deleting it a second time gives 13.
    Exec(*Debug, QString::fromLatin1(kDelBreakpoint), &del);
    EXPECT_EQ(del[0].Value.toInt(), 13);
    // A new bind is needed, since the one used for disabling now holds a code instead of the
    // number.
    TOraBinds e{Io(QStringLiteral("b"), disabled)};
    Exec(*Debug, QString::fromLatin1(kEnableBreakpoint), &e);
    EXPECT_EQ(Breakpoints(), QStringLiteral("0;;;8;1\n0;;;7;1\n"));
    Finish();
    EXPECT_EQ(Result, QStringLiteral("y3"));
}

TEST_F(StandinDebug, GotoNextExceptionStopsWhereItIsRaised)
{
    Start(QStringLiteral("declare\n  x number := 0;\nbegin\n  x := 1;\n  begin\n    x := 1 / 0;\n  exception when zero_divide then x := 2;\n  end;\n"
                         "  :res := x;\nend;"));
    TStop s = Continue(kAnyCall);
    EXPECT_EQ(s.Line, 4);
    s = Continue(kException);
    // Reason 11 marks a stop for an exception, as 3 does for a breakpoint.
    EXPECT_EQ(s.Reason, 11);
    EXPECT_EQ(s.Line, 6);
    EXPECT_EQ(Value(QStringLiteral("x")).second, QStringLiteral("1"));
    Finish();
    EXPECT_EQ(Result, QStringLiteral("2"));
}

// Compares two units called from one block: plain, created without debug information, is run
// through, while the body of counters is entered.
TEST_F(StandinDebug, AUnitWithoutDebugInformationIsNotSteppedIntoNorShown)
{
    Start(QStringLiteral("declare\n  a number := 3;\nbegin\n  plain(a);\n  counters.hit;\n  :res := a;\nend;"));
    // Setting the breakpoint succeeds although plain has no debug information, yet the step below
    // does not stop there.
    EXPECT_EQ(AddBreakpoint(1, QStringLiteral("SCOTT"), QStringLiteral("PLAIN"), 3), 0);
    TStop s = Continue(kAnyCall);
    EXPECT_EQ(s.Line, 4);
    s = Continue(kAnyCall);   // step into: the unit has no debug information, the next line is the block's
    EXPECT_EQ(s.Line, 5);
    EXPECT_EQ(s.Namespace, 0);
    // plain ran in full during the step and doubled 3 to 6.
    EXPECT_EQ(Value(QStringLiteral("a")).second, QStringLiteral("6"));
    s = Continue(kAnyCall);   // into the package body, which has it
    EXPECT_EQ(s.Namespace, 2);
    EXPECT_EQ(s.Name, QStringLiteral("COUNTERS"));
    EXPECT_EQ(s.Line, 4);
    // Program level: the package's variable by its handle.
    TOraBinds pv{In(QStringLiteral("o"), QStringLiteral("SCOTT")), In(QStringLiteral("n"), QStringLiteral("COUNTERS")),
                 In(QStringLiteral("ns"), 2, OraType::NUMBER), Out(QStringLiteral("r"), OraType::NUMBER), In(QStringLiteral("vn"), QStringLiteral("hits")),
                 Out(QStringLiteral("v")), In(QStringLiteral("fmt"), QVariant())};
    Exec(*Debug, QString::fromLatin1(kGetValue2), &pv);
    EXPECT_EQ(pv[3].Value.toInt(), 0);
    EXPECT_EQ(pv[5].Value.toString(), QStringLiteral("7"));
    // Only the name is exchanged; no package variable can be found under PLAIN, hence code 3.
    pv[1].Value = QStringLiteral("PLAIN");
    Exec(*Debug, QString::fromLatin1(kGetValue2), &pv);
    EXPECT_EQ(pv[3].Value.toInt(), 3);
    Finish();
    EXPECT_EQ(Result, QStringLiteral("6"));
}

TEST_F(StandinDebug, ATriggerIsSteppedIntoWithItsLinesFromItsBlock)
{
    // The trigger must exist before Start, and it needs debug information to be entered.
    Run({"alter session set plsql_debug=true",
         "create or replace trigger t_bi before insert on t for each row\nbegin\n  :new.id := :new.id + 100;\nend;",
         "alter session set plsql_debug=false"});
    Start(QStringLiteral("begin\n  insert into t values (5);\n  :res := 'ok';\nend;"));
    TStop s = Continue(kAnyCall);
    EXPECT_EQ(s.Line, 2);
    s = Continue(kAnyCall);
    EXPECT_EQ(s.Namespace, 3);
    EXPECT_EQ(s.Name, QStringLiteral("T_BI"));
    // A trigger's lines count from its block: "begin" is 1 and the assignment 2, without the
    // header in front of it.
    EXPECT_EQ(s.Line, 2);
    EXPECT_EQ(s.Depth, 2);
    s = Continue(kAnyCall);
    EXPECT_EQ(s.Namespace, 0);
    EXPECT_EQ(s.Line, 3);
    Finish();
    EXPECT_EQ(Result, QStringLiteral("ok"));
    // The trigger turned the inserted 5 into 105. The query runs on Target because the row is not
    // committed.
    EXPECT_EQ(Query(*Target, QStringLiteral("select max(id) from t")).At(0, 0).toInt(), 105);
}

// Gives the codes for what has no plain value: 18 for a whole collection, 19 for an index without
// an element, 32 for null.
TEST_F(StandinDebug, CollectionsAndNullsGiveTheirCodes)
{
    Start(QStringLiteral("declare\n  type tab is table of number index by binary_integer;\n  l tab;\n  e tab;\n  z number;\n"
                         "begin\n  l(1) := 10;\n  l(3) := 30;\n  :res := l.count;\nend;"));
    TStop s = Continue(kAnyCall);
    s = Continue(kNextLine);
    s = Continue(kNextLine);
    EXPECT_EQ(s.Line, 9);
    EXPECT_EQ(Value(QStringLiteral("l")).first, 18);
    EXPECT_EQ(Value(QStringLiteral("l(3)")), std::make_pair(0, QStringLiteral("30")));
    EXPECT_EQ(Value(QStringLiteral("l(2)")).first, 19);
    EXPECT_EQ(Value(QStringLiteral("z")).first, 32);
    TOraBinds ix{Out(QStringLiteral("r"), OraType::NUMBER), In(QStringLiteral("vn"), QStringLiteral("l")), Out(QStringLiteral("v"))};
    Exec(*Debug, QString::fromLatin1(kGetIndexes), &ix);
    EXPECT_EQ(ix[0].Value.toInt(), 0);
    // The indexes that exist are listed; the gap at 2 is left out.
    EXPECT_EQ(ix[2].Value.toString(), QStringLiteral("1;3;"));
    Finish();
    EXPECT_EQ(Result, QStringLiteral("2"));
}

// A watch refresh asks the same names at every stop, and the target keeps what it found them to
// be while its frames stay: at each stop the names asked before answer as spellings of them never
// asked (looked up afresh), through a loop's steps, into and out of a procedure with a variable of
// the block's name, after set_value and after a statement run in the target.
TEST_F(StandinDebug, NamesAskedAgainAnswerAsNamesLookedUpAfresh)
{
    // Worked through: the loop adds up s as 1, 3, 6 and makes c(1) 11, c(2) 23 and c(3) 36, then
    // bump raises s to 7. With k set to 'set' on the way, the result is "set7;36".
    Start(QStringLiteral("declare\n  type nums is table of number;\n  k varchar2(20) := 'block';\n  c nums := nums(10, 20, 30);\n"
                         "  s number := 0;\nbegin\n  for i in 1 .. 3 loop\n    s := s + i;\n    c(i) := c(i) + s;\n  end loop;\n"
                         "  bump(s);\n  :res := k || s || ';' || c(3);\nend;"));
    // Mixes names that change or go out of sight with some that are wrong in themselves: c(4) lies
    // past the end, nothing is not declared, and 1x cannot be a name.
    const QStringList names{QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("i"), QStringLiteral("c(1)"), QStringLiteral("c(3)"),
                            QStringLiteral("c(4)"), QStringLiteral("c"), QStringLiteral("n"), QStringLiteral("nothing"), QStringLiteral("1x")};
    // The batch's codes and lengths, its values, and each name's index list; every name after
    // `pad` (spaces the name's reading drops, a spelling of its own).
    const auto answers = [&](const QString& pad) {
        // Builds the "name;format;" pairs that kGetValues cuts apart, with the format left empty.
        QString vn;
        for (const QString& n : names) vn += pad + n + QStringLiteral(";;");
        TOraBinds b{In(QStringLiteral("vn"), vn), Out(QStringLiteral("rv")), Out(QStringLiteral("vl"), OraType::CLOB)};
        Exec(*Debug, QString::fromLatin1(kGetValues), &b);
        QString all = b[1].Value.toString() + u'|' + Plain(b[2].Value).toString();
        for (const QString& n : names) {
            TOraBinds ix{Out(QStringLiteral("r"), OraType::NUMBER), In(QStringLiteral("vn"), pad + n), Out(QStringLiteral("v"))};
            Exec(*Debug, QString::fromLatin1(kGetIndexes), &ix);
            // Code and index list are added for each name, so one string comparison covers the
            // batch and the indexes together.
            all += u'|' + ix[0].Value.toString() + u':' + ix[2].Value.toString();
        }
        return all;
    };
    QStringList seen;
    TStop s = Continue(kAnyCall);
    // The limit of 40 ends the loop if the target should not terminate; normally Terminated does.
    for (int stop = 1; stop < 40 && s.Terminated == 0; ++stop) {
        SCOPED_TRACE(QStringLiteral("stop %1, %2 line %3").arg(stop).arg(s.Name).arg(s.Line).toStdString());
        const QString asked = answers(QString());
        // The number of spaces equals the stop's number, so this spelling is new at each stop and
        // cannot be answered from what was kept for an earlier one.
        EXPECT_EQ(asked, answers(QString(stop, u' ')));
        seen << asked;
        // Both changes happen without a step between, so an answer kept from the refresh just
        // above would now be out of date.
        if (stop == 4) {
            // A value set, and a statement run in the target, between two refreshes.
            EXPECT_EQ(SetValue(QStringLiteral("k:='set';")), 0);
            TOraBinds e{In(QStringLiteral("sql"), QStringLiteral("insert into t values (2)")), Out(QStringLiteral("errm"))};
            Exec(*Debug, QString::fromLatin1(kExecStatement), &e);
            EXPECT_EQ(e[1].Value.toString(), QString());
            const QString after = answers(QString());
            // The padding is shifted by 40, beyond the highest stop number, so it repeats no
            // spelling used in the loop.
            EXPECT_EQ(after, answers(QString(stop + 40, u' ')));
            EXPECT_TRUE(after.contains(QStringLiteral("|!set"))) << after.toStdString();
        }
        s = Continue(kAnyCall);
    }
    // The answers moved with the run (the values after "!": k, s, i, c(1), c(3), n): a sum of the
    // loop, and in the procedure its own k of 10 in place of the block's, its n, and the block's
    // variables from the frame below.
    for (const char* values : {"|!block111030|", "|!set631130|", "|!106311366|"})
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const QString& a) { return a.contains(QLatin1String(values)); }))
            << values << "\n" << seen.join(u'\n').toStdString();
    EXPECT_EQ(s.Terminated, 1);
    // Finish is not used because the loop has already run the target to its end.
    Worker->Join();
    EXPECT_EQ(TargetError, QString());
    EXPECT_EQ(Result, QStringLiteral("set7;36"));
}

// The path after a variable (fields, elements, and what is no path) answers the same when the
// name is asked again at a stop (its path kept, read once) as when asked first, and follows the
// values as they change between stops.
TEST_F(StandinDebug, PathsAfterTheVariableAnswerAsWhenFirstAsked)
{
    Start(QStringLiteral("declare\n  type nums is table of number;\n  type rec_t is record (a number, t nums);\n"
                         "  type recs is table of rec_t index by binary_integer;\n  type map_t is table of varchar2(10) index by varchar2(10);\n"
                         "  r rec_t;\n  l recs;\n  m map_t;\n  z nums;\nbegin\n"
                         "  r.a := 1; r.t := nums(5, 6); l(2).a := 20; l(2).t := nums(7); m('k') := 'v'; m('2') := 'two';\n"
                         "  r.t(2) := 60;\n  :res := m('k') || r.a;\nend;"));
    TStop s = Continue(kAnyCall);
    for (int i = 0; i < 12 && s.Line != 12; ++i) s = Continue(kNextLine);
    ASSERT_EQ(s.Line, 12);
    // Codes to tell apart: 4 is a whole record, 18 a whole collection, 19 an index or key without
    // an element, 40 a collection that was never initialised, and 3 a path that does not fit the
    // variable, such as a field of a number or an unclosed bracket. m('2') finds its element while
    // m(2) gives 19, so the quotes count for text keys.
    const struct {
        const char* Name;
        int Code;
        const char* Before;   // the value at the first stop, then after r.t(2) := 60
        const char* After;
    } reads[] = {{"r.a", 0, "1", "1"},       {"r.t", 18, "", ""},        {"r.t(2)", 0, "6", "60"},   {"r.t(3)", 19, "", ""},
                 {"r.t(x)", 19, "", ""},     {"r.t(1", 3, "", ""},       {"r.b", 3, "", ""},         {"r.", 3, "", ""},
                 {"r(1)", 3, "", ""},        {"r", 4, "", ""},           {"l(2).a", 0, "20", "20"},  {"l(2).t(1)", 0, "7", "7"},
                 {"l(3).a", 19, "", ""},     {"l(2)", 4, "", ""},        {"l(2).t(1).a", 3, "", ""}, {"m('k')", 0, "v", "v"},
                 {"m('2')", 0, "two", "two"}, {"m(k)", 19, "", ""},      {"m(2)", 19, "", ""},       {"z", 40, "", ""},
                 {"z(1)", 40, "", ""}};
    // The first round runs before r.t(2) := 60, the second after it. That is the one value that
    // differs, so it shows whether a kept path still reads the present value.
    for (int stop = 0; stop < 2; ++stop) {
        for (const auto& c : reads) {
            const QString name = QLatin1String(c.Name);
            const std::pair<int, QString> expected(c.Code, QLatin1String(stop == 0 ? c.Before : c.After));
            // Asked first, asked again (the kept path), and spelled anew (looked up afresh).
            EXPECT_EQ(Value(name), expected) << c.Name << " at stop " << stop;
            EXPECT_EQ(Value(name), expected) << c.Name << " asked again at stop " << stop;
            EXPECT_EQ(Value(QStringLiteral("  ") + name), expected) << c.Name << " spelled anew at stop " << stop;
        }
        if (stop == 0) {
            s = Continue(kNextLine);
            ASSERT_EQ(s.Line, 13);
        }
    }
    Finish();
    EXPECT_EQ(Result, QStringLiteral("v1"));
}

// GET_VALUE called with plain locals or literals (its arguments read where they lie, its value
// written into a VARCHAR2 local in place) answers as the same call with computed arguments:
// codes, values and errors, for every kind of out argument, at a stop inside a unit called
// through one without debug information and at one inside a package.
TEST_F(StandinDebug, GetValueOfLocalsAndLiteralsAnswersAsOfComputedArguments)
{
    // Created while Conn's plsql_debug is off, so it stands in the stack between the block and
    // bump as a frame that cannot be read.
    Run({"create or replace procedure via_plain(n in out number) is\nbegin\n  bump(n);\nend;"});
    // The variables cover the kinds a value can have: null, date, boolean, record, collections
    // with and without elements, a long text and the bounds of 64-bit integers. mn reaches the
    // lowest of these by subtracting 1 from the value above it.
    Start(QStringLiteral("declare\n  type nums is table of number;\n  type rec_t is record (a number, b varchar2(10));\n"
                         "  n number := 42;\n  t varchar2(20) := 'text';\n  z number;\n"
                         "  d date := to_date('2026-12-13 10:20:30', 'YYYY-MM-DD HH24:MI:SS');\n  ok boolean := true;\n  r rec_t;\n"
                         "  c nums := nums(5, null, 7);\n  e nums;\n  w varchar2(100) := rpad('x', 60, 'y');\n"
                         "  mx integer := 9223372036854775807;\n  mn integer := -9223372036854775807;\n  ng number := -42;\n  zr number := 0;\n"
                         "begin\n  r.a := 1.5; r.b := 'q';\n  mn := mn - 1;\n  via_plain(n);\n  counters.hit;\n  :res := t || n;\nend;"));
    // The call's arguments: the block's locals, literals, or computed from the locals.
    enum class TArgs { Locals, Literals, Computed };
    // The out argument: its declaration and how it is named.
    const struct {
        // From a wide VARCHAR2 to one too short for many values, one that refuses null, a padded
        // CHAR and a record's field. They decide how the value is stored, or fails to be, on its
        // way out.
        const char* Declaration;
        const char* Name;
    } outs[] = {{"val varchar2(32767);", "val"},
                {"val varchar2(3);", "val"},
                {"val varchar2(10) not null := '-';", "val"},
                {"val char(12);", "val"},
                {"type o_t is record (s varchar2(100));\n  o o_t;", "o.s"}};
    // code|value|error of one call (the value's text, <null> for none).
    const auto ask = [&](TArgs args, size_t out, const QString& name, int frame, const QString& format) {
        const QString target = QLatin1String(outs[out].Name);
        // For name t at frame 2, Locals gives "v, f, val, fm", Literals "'t', 2, val, ''" and
        // Computed "v || '', f + 0, val, fm || ''". Adding nothing leaves the values alike but
        // makes expressions of them. Quotes inside a name are doubled for the literal form, as
        // m('x') would need.
        const QString call =
            args == TArgs::Locals     ? QStringLiteral("v, f, %1, fm").arg(target)
            : args == TArgs::Computed ? QStringLiteral("v || '', f + 0, %1, fm || ''").arg(target)
                                      : QStringLiteral("'%1', %2, %3, %4")
                                            .arg(QString(name).replace(u'\'', QStringLiteral("''")), QString::number(frame), target,
                                                 format.isEmpty() ? QStringLiteral("''") : QStringLiteral("'%1'").arg(format));
        // An error is caught in the block and returned as text, so the forms are compared by their
        // errors too. :r and :v stay null then.
        const QString block = QStringLiteral("declare\n  v varchar2(200) := :vn;\n  f integer := :f;\n  fm varchar2(50) := :fmt;\n  %1\n"
                                             "  r integer;\nbegin\n  r := sys.dbms_debug.get_value(%2);\n  :r := r;\n  :v := %3;\n"
                                             "exception\n  when others then :e := sqlerrm;\nend;")
                                  .arg(QLatin1String(outs[out].Declaration), call, target);
        TOraBinds b{In(QStringLiteral("vn"), name), In(QStringLiteral("f"), frame, OraType::NUMBER), In(QStringLiteral("fmt"), format),
                    Out(QStringLiteral("r"), OraType::NUMBER), Out(QStringLiteral("v")), Out(QStringLiteral("e"))};
        Exec(*Debug, block, &b);
        const auto text = [](const TOraBind& x) { return x.IsNull ? QStringLiteral("<null>") : x.Value.toString(); };
        return (text(b[3]) + u'|' + text(b[4]) + u'|' + text(b[5])).toStdString();
    };
    // Frames at the first stop: 0 is bump, 1 via_plain, 2 the block, and 3 does not exist. This
    // gives code 2 for n at frame 1 and code 1 at frames 3 and -1. n reads 42 because bump has not
    // added its 1 yet.
    const struct {
        const char* Name;
        int Frame;
        const char* Format;
        const char* Expected;   // with the first out argument
    } cases[] = {
        // In bump, called through via_plain (no debug information), called by the block.
        {"n", 0, "", "0|42|<null>"},        {"k", 0, "", "0|10|<null>"},           {"t", 0, "", "3|<null>|<null>"},
        {"n", 1, "", "2|<null>|<null>"},    {"t", 2, "", "0|text|<null>"},         {"z", 2, "", "32|<null>|<null>"},
        {"d", 2, "", "0|13-DEC-26|<null>"}, {"d", 2, "YYYY-MM-DD HH24:MI", "0|2026-12-13 10:20|<null>"},
        {"d", 2, "YYYY-ZZ", "5|<null>|<null>"}, {"t", 2, "DD", "0|text|<null>"},   {"ok", 2, "", "0|TRUE|<null>"},
        {"r", 2, "", "4|<null>|<null>"},    {"r.a", 2, "", "0|1.5|<null>"},        {"r.b", 2, "", "0|q|<null>"},
        {"r.x", 2, "", "3|<null>|<null>"},  {"c", 2, "", "18|<null>|<null>"},      {"c(3)", 2, "", "0|7|<null>"},
        {"c(2)", 2, "", "32|<null>|<null>"}, {"c(4)", 2, "", "19|<null>|<null>"},  {"e", 2, "", "40|<null>|<null>"},
        {"e(1)", 2, "", "40|<null>|<null>"}, {"w", 2, "", "0|xyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy|<null>"},
        {"nothing", 2, "", "3|<null>|<null>"}, {"1x", 2, "", "3|<null>|<null>"}, {"n", 3, "", "1|<null>|<null>"},
        {"n", -1, "", "1|<null>|<null>"},   {"mx", 2, "", "0|9223372036854775807|<null>"},
        {"mn", 2, "", "0|-9223372036854775808|<null>"}, {"ng", 2, "", "0|-42|<null>"}, {"zr", 2, "", "0|0|<null>"},
        // In the package's procedure: its package's variable by the frame.
        {"hits", 0, "", "0|7|<null>"},      {"n", 1, "", "0|43|<null>"},           {"hits", 1, "", "3|<null>|<null>"}};
    TStop s = Continue(kAnyCall);
    // Steps until the procedure is entered; the bound of 10 lets the assertion below report a
    // failure instead of looping on.
    for (int i = 0; i < 10 && s.Name != QLatin1String("BUMP"); ++i) s = Continue(kAnyCall);
    ASSERT_EQ(s.Name, QStringLiteral("BUMP"));
    bool inPackage = false;
    for (const auto& c : cases) {
        // The order of the rows matters: those for bump come first, and the first "hits" row moves
        // the target on into the package, once. The row for n at frame 1 after it relies on this
        // and reads 43, the value via_plain brought back.
        if (!inPackage && QLatin1String(c.Name) == QLatin1String("hits")) {
            for (int i = 0; i < 10 && s.Name != QLatin1String("COUNTERS"); ++i) s = Continue(kAnyCall);
            ASSERT_EQ(s.Name, QStringLiteral("COUNTERS"));
            inPackage = true;
        }
        const QString name = QLatin1String(c.Name);
        const QString format = QLatin1String(c.Format);
        SCOPED_TRACE(QStringLiteral("%1 at frame %2 in %3").arg(name).arg(c.Frame).arg(s.Name).toStdString());
        for (size_t out = 0; out < std::size(outs); ++out) {
            SCOPED_TRACE(outs[out].Declaration);
            // The computed form is the measure for the other two. Expected holds for the first out
            // argument only, since a short or padded one changes the value.
            const std::string expected = ask(TArgs::Computed, out, name, c.Frame, format);
            if (out == 0) { EXPECT_EQ(expected, c.Expected); }
            EXPECT_EQ(ask(TArgs::Locals, out, name, c.Frame, format), expected);
            // (-1 is no literal but an expression.)
            if (c.Frame >= 0) { EXPECT_EQ(ask(TArgs::Literals, out, name, c.Frame, format), expected); }
        }
    }
    Finish();
    EXPECT_EQ(TargetError, QString());
    // t is unchanged, and n was raised from 42 to 43 by bump.
    EXPECT_EQ(Result, QStringLiteral("text43"));
}

TEST_F(StandinDebug, RecordsFieldsAndVarchar2KeysAreReadAndSetAsOracleDoes)
{
    Start(QStringLiteral("declare\n  type rec_t is record (a number, b varchar2(10));\n"
                         "  type map_t is table of number index by varchar2(10);\n  r rec_t;\n  m map_t;\n"
                         "begin\n  r.a := 1; r.b := 'q'; m('x') := 7;\n  :res := r.b || m('x');\nend;"));
    TStop s = Continue(kAnyCall);
    for (int i = 0; i < 5 && s.Line != 8; ++i) s = Continue(kNextLine);
    ASSERT_EQ(s.Line, 8);
    const struct {
        const char* Name;
        int Code;
        const char* Value;
    } reads[] = {{"r", 4, ""}, {"r.b", 0, "q"}, {"r.z", 3, ""}, {"m", 18, ""}, {"m('x')", 0, "7"}, {"m('y')", 19, ""}, {"m(x)", 19, ""}};
    for (const auto& c : reads) {
        const auto [code, value] = Value(QLatin1String(c.Name));
        // The text is compared only when the code is 0, for the other codes bring no value.
        EXPECT_EQ(code, c.Code) << c.Name;
        if (c.Code == 0) { EXPECT_EQ(value, QLatin1String(c.Value)) << c.Name; }
    }
    // A field or an element takes a value; a whole record or collection is no scalar (11).
    EXPECT_EQ(SetValue(QStringLiteral("r.b:='z';")), 0);
    EXPECT_EQ(SetValue(QStringLiteral("m('x'):='8';")), 0);
    // Refused whatever the text is: the target of an assignment must be a single value.
    EXPECT_EQ(SetValue(QStringLiteral("r:='1';")), 11);
    EXPECT_EQ(SetValue(QStringLiteral("m:='1';")), 11);
    Finish();
    // Both changes made by set_value reached the running block: 'z' from the field and 8 from the
    // element.
    EXPECT_EQ(Result, QStringLiteral("z8"));
}

// Uses no debugger. Two separate calls must see one package state: shown goes 7, 8, 9, and it
// stays there for a third call in the same session.
TEST_F(StandinDebug, APackagesBodyVariablesShareItsStateWithTheSpecifications)
{
    Run({"create or replace package held is\n  shown number := 7;\n  procedure run;\nend;",
         "create or replace package body held is\n  hidden varchar2(10) := 'h';\n  procedure run is\n  begin\n"
         "    shown := shown + 1;\n    hidden := hidden || shown;\n  end;\nend;"});
    for (int i = 0; i < 2; ++i) Exec(*Conn, QStringLiteral("begin held.run; end;"));
    TOraBinds out{Out(QStringLiteral("o"))};
    Exec(*Conn, QStringLiteral("begin :o := held.shown; end;"), &out);
    EXPECT_EQ(out[0].Value.toString(), QStringLiteral("9"));
}

// The script's own to_char does not touch the variable, so the formats asked for while stopped
// affect the shown text alone.
TEST_F(StandinDebug, ADateShowsInTheFormatAskedOrTheSessions)
{
    Start(QStringLiteral("declare\n  d date := to_date('2026-12-13 10:20:30', 'YYYY-MM-DD HH24:MI:SS');\n"
                         "  s varchar2(10) := 'YYYY';\nbegin\n  :res := to_char(d, 'YYYY');\nend;"));
    const TStop s = Continue(kAnyCall);
    EXPECT_EQ(s.Line, 5);
    EXPECT_EQ(Value(QStringLiteral("d"), QStringLiteral("YYYY-MM-DD HH24:MI")), std::make_pair(0, QStringLiteral("2026-12-13 10:20")));
    // Without a format the session's date format applies, here the default DD-MON-RR.
    EXPECT_EQ(Value(QStringLiteral("d")), std::make_pair(0, QStringLiteral("13-DEC-26")));
    // The format is for dates only; a model that is no date format is an illegal value.
    EXPECT_EQ(Value(QStringLiteral("s"), QStringLiteral("DD")), std::make_pair(0, QStringLiteral("YYYY")));
    // ZZ is no element of a date format, so the call gives 5 and no text.
    EXPECT_EQ(Value(QStringLiteral("d"), QStringLiteral("YYYY-ZZ")).first, 5);
    Finish();
    EXPECT_EQ(Result, QStringLiteral("2026"));
}

TEST_F(StandinDebug, AFunctionCalledFromTheClientsSqlStopsBeforeItBegins)
{
    Run({"alter session set plsql_debug=true", "create or replace function twice(n number) return number is\nbegin\n  return n * 2;\nend;",
         "alter session set plsql_debug=false"});
    // The client's call is a plain UPDATE, so there is no block to stop in and the first stop lies
    // inside the function. :res is sent as null, which makes the condition true for the one row.
    Start(QStringLiteral("update t set id = twice(id) where :res is null"));
    const TStop s = Continue(kAnyCall);
    EXPECT_EQ(s.Name, QStringLiteral("TWICE"));
    EXPECT_EQ(s.Line, 3);
    EXPECT_EQ(Value(QStringLiteral("n")), std::make_pair(0, QStringLiteral("1")));
    Finish();
    EXPECT_EQ(TargetError, QString());
    // twice turned the 1 into 2; the query runs on Target, which made the uncommitted change.
    EXPECT_EQ(Query(*Target, QStringLiteral("select id from t")).At(0, 0).toInt(), 2);
}

// The debugger's statements must run in the target's own session and transaction: they see its
// uncommitted rows, and their changes belong to it.
TEST_F(StandinDebug, ExecuteRunsInTheStoppedTargetsTransaction)
{
    Start(QStringLiteral("begin\n  insert into t values (2);\n  :res := 'done';\nend;"));
    Continue(kAnyCall);
    // Steps over the insert, so its row is present but not committed.
    const TStop s = Continue(kNextLine);
    EXPECT_EQ(s.Line, 3);
    // A block that gathers a query's rows into a collection, cut to 1000 characters each, and
    // assigns it to :1, from where execute hands it to the debugger.
    const QString query = QStringLiteral("declare i pls_integer := 1; p sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll(); begin for s in (select count(*) cnt from t)"
                                         " loop p.extend(1); p(i + 0) := substr(s.\"CNT\", 1, 1000); i := i + 1; end loop; :1 := p; end;");
    TOraBinds q{In(QStringLiteral("sql"), query), Out(QStringLiteral("coll")), Io(QStringLiteral("errm"), QVariant(), OraType::VARCHAR2)};
    Exec(*Debug, QString::fromLatin1(kExecQuery), &q);
    EXPECT_TRUE(q[2].IsNull) << q[2].Value.toString().toStdString();
    EXPECT_EQ(q[1].Value.toList(), QVariantList({QStringLiteral("2")}));   // the uncommitted row counts
    // After execute the stopped script must still answer for its frames; x is not declared in it,
    // so the code is 3.
    EXPECT_EQ(Value(QStringLiteral("x")).first, 3);
    TOraBinds u{In(QStringLiteral("sql"), QStringLiteral("update t set id = 5 where id = 2")), Io(QStringLiteral("errm"), QVariant(), OraType::VARCHAR2)};
    Exec(*Debug, QString::fromLatin1(kExecStatement), &u);
    EXPECT_TRUE(u[1].IsNull);
    TOraBinds bad{In(QStringLiteral("sql"), QStringLiteral("update nosuch set id = 1")), Io(QStringLiteral("errm"), QVariant(), OraType::VARCHAR2)};
    Exec(*Debug, QString::fromLatin1(kExecStatement), &bad);
    // The failure comes back as text in errm. Exec itself does not throw, and the target can go on
    // afterwards.
    EXPECT_TRUE(bad[1].Value.toString().startsWith(QStringLiteral("ORA-00942"))) << bad[1].Value.toString().toStdString();
    Finish();
    // Target sees 1 plus the 2 that was changed to 5, while Conn sees just the committed 1.
    EXPECT_EQ(Query(*Target, QStringLiteral("select sum(id) from t")).At(0, 0).toInt(), 6);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select sum(id) from t")).At(0, 0).toInt(), 1);
}

// Break is called from the test's thread while the worker's call stands still. The continue after
// it reports the end of the call, and the script fails with ORA-01013 instead of giving a result.
TEST_F(StandinDebug, BreakOfAStoppedTargetEndsItsCall)
{
    Start(QString::fromLatin1(kScript));
    Continue(kAnyCall);
    Target->Break();
    const TStop s = Continue(0);
    EXPECT_EQ(s.Terminated, 1);
    Worker->Join();
    EXPECT_TRUE(TargetError.startsWith(QStringLiteral("ORA-01013"))) << TargetError.toStdString();
}

// Shows three ways out of debug mode in turn: a script that ends, debug_off let through by closing
// continues, and a debugger session that goes away.
TEST_F(StandinDebug, DebugOffWithClosingContinuesAndAnEndedDebuggerFreeTheTarget)
{
    Start(QString::fromLatin1(kScript));
    Continue(kAnyCall);
    Finish();
    // Nothing runs: a continue returns after the debugger's timeout (1 s in the block).
    EXPECT_EQ(Continue(0).Result, 31);
    // debug_off stops as it begins, like every call in debug mode: the debugger's closing
    // continues (synchronize first, break on exceptions) let it through.
    testsupport::TWorker off([this] { Exec(*Target, QString::fromLatin1(kDebugOff)); });
    // Set on the waiter's thread and read in the loop on the test's thread, hence atomic.
    std::atomic<bool> done{false};
    // Joining off directly would block the test's thread, which has to send the continues that off
    // is waiting for. The waiter joins it instead and raises the flag.
    testsupport::TWorker waiter([&] {
        off.Join();
        done = true;
    });
    // Synchronizes first, because debug_off is a new call that the debugger has not met. The bound
    // of 20 limits the rounds.
    for (int i = 0; i < 20 && !done; ++i) Continue(kException, true);
    waiter.Join();
    Exec(*Debug, QString::fromLatin1(kDetach));
    Exec(*Target, QStringLiteral("alter session set plsql_debug=false"));
    // No longer in debug mode: a block runs through.
    TOraBinds r{Out(QStringLiteral("res"))};
    // Run on the test's own thread with nobody to continue it, so it would not return if the
    // target were still in debug mode.
    Exec(*Target, QStringLiteral("begin :res := 'free'; end;"), &r);
    EXPECT_EQ(r[0].Value.toString(), QStringLiteral("free"));

    // A debugger that ends frees a target stopped for it.
    TOraBinds on{Out(QStringLiteral("id"))};
    // Debug mode is switched on afresh and gives a new id, which is passed on from this bind; the
    // member Id still holds the old one.
    Exec(*Target, QString::fromLatin1(kDebugOn), &on);
    Worker = std::make_unique<testsupport::TWorker>([this] {
        TOraBinds binds{Out(QStringLiteral("res"))};
        Exec(*Target, QStringLiteral("begin :res := 'after'; end;"), &binds);
        Result = binds[0].Value.toString();
    });
    TOraBinds attach{In(QStringLiteral("debug_session_id"), on[0].Value), Out(QStringLiteral("sync_result"), OraType::NUMBER)};
    for (const char* n : {"program_namespace", "line", "terminated", "breakpoint", "stackdepth", "interpreterdepth", "reason"})
        attach.push_back(Out(QString::fromLatin1(n), OraType::NUMBER));
    for (const char* n : {"program_name", "program_owner", "program_dblink"}) attach.push_back(Out(QString::fromLatin1(n)));
    Exec(*Debug, QString::fromLatin1(kAttach), &attach);
    EXPECT_EQ(attach[1].Value.toInt(), 0);
    // Ends the debugger's session while the target waits for a continue that will not come. The
    // join below returns only if that frees it.
    Debug.reset();
    Worker->Join();
    EXPECT_EQ(Result, QStringLiteral("after"));
}

} // namespace
