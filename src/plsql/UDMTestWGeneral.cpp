#include "plsql/UDMTestWGeneral.h"

#include <QScopeGuard>

#include <iterator>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/IconTheme.h"
#include "platform/vcl/ImgList.h"

TDMTestWGeneral* DMTestWGeneral = nullptr;

// ---------------------------------------------------------------------------------------------
// Global breakpoints

TGlobBreakPointIg* TGlobBreakPointsListIg::AddBreakPt(const QString& AObjType, const QString& AObjOwner, const QString& AObjName,
                                                      int ALine, int AHeaderLines)
{
    auto bp = std::make_unique<TGlobBreakPointIg>();
    bp->ObjType = AObjType;
    bp->ObjOwner = AObjOwner;
    bp->ObjName = AObjName;
    bp->Line = ALine;
    bp->HeaderLines = AHeaderLines;
    FItems.push_back(std::move(bp));
    return FItems.back().get();
}

void TGlobBreakPointsListIg::DelBreakPt(TGlobBreakPointIg* bp)
{
    if (!bp) return;
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == bp) {
            FItems.erase(it);
            ++FChangeCount;
            return;
        }
}

TGlobBreakPointIg* TGlobBreakPointsListIg::FindBreakPt(const QString& AObjType, const QString& AObjOwner, const QString& AObjName,
                                                       int ALine)
{
    if (!DMTestWGeneral) return nullptr;
    for (const auto& b : DMTestWGeneral->GlobBreakPoints->FItems)
        if (b->Line == ALine && b->ObjName == AObjName && b->ObjOwner == AObjOwner && b->ObjType == AObjType) return b.get();
    return nullptr;
}

bool TGlobBreakPointsListIg::FindGlobBreakPoint(const QString& AObjType, const QString& AObjOwner, const QString& AObjName, int ALine)
{
    return FindBreakPt(AObjType, AObjOwner, AObjName, ALine) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// The module

namespace {

using db::ftInteger, db::ftString, db::ftMemo, db::ftOraClob, db::ftUnknown;
using db::ptInput, db::ptOutput, db::ptInputOutput;

struct TBindDef {
    const char* Name;
    db::TFieldType Type;
    db::TParamType Direction;
    int Size;
};

// A pattern statement: its text and the type, direction and size of each bind.
template <class T>
T* Pattern(QObject* owner, const char* name, const QString& text, std::initializer_list<TBindDef> binds)
{
    auto* c = new T(owner);
    c->setObjectName(QLatin1String(name));
    c->SetSQL(text);
    for (const TBindDef& b : binds) {
        dac::TOraParam* p = c->ParamByName(QLatin1String(b.Name));
        p->SetDataType(b.Type);
        p->SetParamType(b.Direction);
        p->SetSize(b.Size);
    }
    return c;
}

// The debugger's pictures, index for index: start, run, step into, step over, step out, next
// exception, SQL in the debug session; then the profiler's tool bar: refresh, delete, rename,
// chart, preferences.
const vcl::TThemePicture kDebugPictures[] = {
    /*  0 */ {"debug-run", "media-playback-start"},
    /*  1 */ {"media-playback-start", "media-playback-start"},
    /*  2 */ {"debug-step-into", "go-down"},
    /*  3 */ {"debug-step-over", "go-next"},
    /*  4 */ {"debug-step-out", "go-up"},
    /*  5 */ {"debug-execute-to-cursor", "dialog-warning"},
    /*  6 */ {"system-run", "system-run"},
    /*  7 */ {"view-refresh", "view-refresh"},
    /*  8 */ {"edit-delete", "edit-delete"},
    /*  9 */ {"edit-rename", "document-properties"},
    /* 10 */ {"office-chart-bar", "x-office-spreadsheet"},
    /* 11 */ {"configure", "preferences-system"},
};

// The run-info binds of attach and continue, with the sizes the continue gives them.
constexpr TBindDef kRunInfo[] = {
    {"program_namespace", ftInteger, ptInputOutput, 0}, {"program_name", ftString, ptInputOutput, 400},
    {"program_owner", ftString, ptInputOutput, 400},    {"program_dblink", ftString, ptInputOutput, 30},
    {"line", ftInteger, ptInputOutput, 0},              {"terminated", ftInteger, ptInputOutput, 0},
    {"breakpoint", ftInteger, ptInputOutput, 0},        {"stackdepth", ftInteger, ptInputOutput, 0},
    {"interpreterdepth", ftInteger, ptInputOutput, 0},  {"reason", ftInteger, ptInputOutput, 0},
};

const char* const kInfoRequested =
    "sys.dbms_debug.info_getStackDepth + sys.dbms_debug.info_getLineInfo + sys.dbms_debug.info_getBreakpoint";

// The walk over "name;format;name;format;..." of the batch blocks; `fetch` is the call that
// reads one value into r and val.
QString BatchBlock(const QString& declarations, const QString& fetch)
{
    return QStringLiteral(
               "declare\n"
               "  k1 integer := 1;\n"
               "  k2 integer;\n"
               "  v varchar2(32767);\n"
               "  fm varchar2(50);\n"
               "  val varchar2(32767);\n"
               "  r integer;\n"
               "  c clob := '!';\n"
               "  s varchar2(32767);\n"
               "%1"
               "begin\n"
               "  loop\n"
               "    k2 := instr(:vn, ';', k1);\n"
               "    if k2 = 0 then k2 := 32767; end if;\n"
               "    v := substr(:vn, k1, k2 - k1);\n"
               "    exit when v is null;\n"
               "    k1 := k2 + 1;\n"
               "    k2 := instr(:vn, ';', k1);\n"
               "    if k2 = 0 then k2 := 32767; end if;\n"
               "    fm := substr(:vn, k1, k2 - k1);\n"
               "    k1 := k2 + 1;\n"
               "%2"
               "    s := s || r || ';' || length(val) || ';';\n"
               "    if length(val) > 0 then c := c || val; end if;\n"
               "  end loop;\n"
               "  :rv := s;\n"
               "  :vl := c;\n"
               "end;")
        .arg(declarations, fetch);
}

} // namespace

const QString TDMTestWGeneral::kEnableBreakpointSQL = QStringLiteral("begin :b := sys.dbms_debug.enable_breakpoint(:b); end;");
const QString TDMTestWGeneral::kDisableBreakpointSQL = QStringLiteral("begin :b := sys.dbms_debug.disable_breakpoint(:b); end;");
const QString TDMTestWGeneral::kExecQueryInDebugSesSQL = QStringLiteral("begin sys.dbms_debug.execute(:sql, -1, 1, :coll, :errm); end;");
const QString TDMTestWGeneral::kExecStatementInDebugSesSQL =
    QStringLiteral("declare coll sys.dbms_debug_vc2coll; begin sys.dbms_debug.execute(:sql, -1, 0, coll, :errm); end;");

QString TDMTestWGeneral::UpVer10(int majorVersion)
{
    return majorVersion >= 10 ? QStringLiteral(" sys.dbms_debug.set_timeout_behaviour(sys.dbms_debug.retry_on_timeout);") : QString();
}

TDMTestWGeneral::TDMTestWGeneral(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DMTestWGeneral"));
    ImageList_Debug = new vcl::TImageList(QSize(16, 16), int(std::size(kDebugPictures)), [](int index, const QSize& size) {
        return index >= 0 && index < int(std::size(kDebugPictures)) ? vcl::ThemePicture(kDebugPictures[index], size) : QPixmap();
    });
    MT_ParamTypes = new db::TMemTableEh(this);
    MT_ParamTypes->setObjectName(QStringLiteral("MT_ParamTypes"));
    MT_ParamTypes->CreateField(QStringLiteral("ID_ParamType"), db::ftInteger);
    MT_ParamTypes->CreateField(QStringLiteral("ParamTypeName"), db::ftString, 30);
    MT_ParamTypes->CreateDataSet();
    for (const auto& [id, name] : ParamTypes()) {
        MT_ParamTypes->Append();
        MT_ParamTypes->FieldByName(QStringLiteral("ID_ParamType"))->SetAsInteger(id);
        MT_ParamTypes->FieldByName(QStringLiteral("ParamTypeName"))->SetAsString(name);
        MT_ParamTypes->Post();
    }
    MT_ParamTypes->First();
    ProfilerSession = new dac::TOraSession(this);
    ProfilerSession->setObjectName(QStringLiteral("ProfilerSession"));
    ProfilerSession->SetAllowImplicitConnect(false);
    ProfilerSession->SetAutoCommit(false);

    // ---- the profiler
    QProfilerTestsList = Pattern<dac::TOraQuery>(this, "QProfilerTestsList",
                                                 QStringLiteral("select runid, run_comment from plsql_profiler_runs order by 1 desc"), {});
    QProfilerTestsList->SetFetchAll(true);
    QProfiler = Pattern<dac::TOraQuery>(
        this, "QProfiler",
        QStringLiteral("select u.*, s.text\n"
                       "  from (select u.unit_type, u.unit_owner, u.unit_name, d.line#, d.total_time, d.total_occur, d.min_time, d.max_time\n"
                       "          from plsql_profiler_units u, plsql_profiler_data d\n"
                       "         where u.runid = :r\n"
                       "           and d.runid = u.runid\n"
                       "           and d.unit_number = u.unit_number &total_occur) u\n"
                       "  left join sys.&source_table s\n"
                       "    on s.type = u.unit_type and s.owner = u.unit_owner and s.name = u.unit_name and s.line = u.line#"),
        {{"r", db::ftLargeint, ptInput, 0}});
    QProfiler->SetFetchRows(1000);
    QProfiler->SetFetchAll(true);
    OraSQL_ProfilerOn = Pattern<dac::TOraSQL>(this, "OraSQL_ProfilerOn",
                                              QStringLiteral("begin :r := sys.dbms_profiler.start_profiler(:c); end;"),
                                              {{"r", ftInteger, ptOutput, 0}, {"c", ftString, ptInput, 200}});
    OraSQL_ProfilerOff = Pattern<dac::TOraSQL>(this, "OraSQL_ProfilerOff", QStringLiteral("begin :r := sys.dbms_profiler.stop_profiler; end;"),
                                               {{"r", ftInteger, ptOutput, 0}});
    OraScript_Install_Profiler = new dac::TOraScript(this);
    OraScript_Install_Profiler->setObjectName(QStringLiteral("OraScript_Install_Profiler"));
    OraScript_Install_Profiler->SetSQL(QStringLiteral(
        "drop table plsql_profiler_data cascade constraints;\n"
        "drop table plsql_profiler_units cascade constraints;\n"
        "drop table plsql_profiler_runs cascade constraints;\n"
        "drop sequence plsql_profiler_runnumber;\n"
        "create table plsql_profiler_runs\n"
        "(\n"
        "  runid           number primary key,\n"
        "  related_run     number,\n"
        "  run_owner       varchar2(32),\n"
        "  run_date        date,\n"
        "  run_comment     varchar2(2047),\n"
        "  run_total_time  number,\n"
        "  run_system_info varchar2(2047),\n"
        "  run_comment1    varchar2(2047),\n"
        "  spare1          varchar2(256)\n"
        ");\n"
        "create table plsql_profiler_units\n"
        "(\n"
        "  runid          number references plsql_profiler_runs,\n"
        "  unit_number    number,\n"
        "  unit_type      varchar2(32),\n"
        "  unit_owner     varchar2(32),\n"
        "  unit_name      varchar2(32),\n"
        "  unit_timestamp date,\n"
        "  total_time     number default 0 not null,\n"
        "  spare1         number,\n"
        "  spare2         number,\n"
        "  primary key (runid, unit_number)\n"
        ");\n"
        "create table plsql_profiler_data\n"
        "(\n"
        "  runid       number,\n"
        "  unit_number number,\n"
        "  line#       number not null,\n"
        "  total_occur number,\n"
        "  total_time  number,\n"
        "  min_time    number,\n"
        "  max_time    number,\n"
        "  spare1      number,\n"
        "  spare2      number,\n"
        "  spare3      number,\n"
        "  spare4      number,\n"
        "  primary key (runid, unit_number, line#),\n"
        "  foreign key (runid, unit_number) references plsql_profiler_units\n"
        ");\n"
        "create sequence plsql_profiler_runnumber start with 1 nocache;\n"
        "comment on table plsql_profiler_runs is 'Run-specific information for the PL/SQL profiler';\n"
        "comment on table plsql_profiler_units is 'Information about each library unit in a run';\n"
        "comment on table plsql_profiler_data is 'Accumulated data from all profiler runs';\n"));
    OraScript_Install_Profiler->OnError = &TDMTestWGeneral::OraScript_Install_ProfilerError;

    // ---- the start of a debug run
    OraSQL_debug_on = Pattern<dac::TOraSQL>(this, "OraSQL_debug_on",
                                            QStringLiteral("begin\n"
                                                           ":id := sys.dbms_debug.initialize;\n"
                                                           "&up_ver_10\n"
                                                           "sys.dbms_debug.debug_on;\n"
                                                           "end;"),
                                            {{"id", ftString, ptOutput, 100}});
    OraSQL_Debug = Pattern<dac::TOraSQL>(this, "OraSQL_Debug",
                                         QStringLiteral("alter session set plsql_optimize_level=2 plsql_code_type=interpreted"), {});
    {
        std::vector<TBindDef> binds = {{"debug_session_id", ftString, ptInput, 100}, {"sync_result", ftInteger, ptOutput, 0}};
        for (const TBindDef& b : kRunInfo) binds.push_back({b.Name, b.Type, ptOutput, b.Size});
        OraSQL_attach_session = Pattern<dac::TOraSQL>(
            this, "OraSQL_attach_session",
            QStringLiteral("declare\n"
                           "  r sys.dbms_debug.runtime_info;\n"
                           "begin\n"
                           "  sys.dbms_debug.default_timeout := 5;\n"
                           "  r.program.namespace := null; r.program.name := null; r.program.owner := null; r.program.dblink := null;\n"
                           "  r.line# := null; r.terminated := null; r.breakpoint := null; r.stackdepth := null;\n"
                           "  r.interpreterdepth := null; r.reason := null;\n"
                           "  sys.dbms_debug.attach_session(debug_session_id => :debug_session_id);\n"
                           "  :sync_result := sys.dbms_debug.synchronize(run_info => r, info_requested => %1);\n"
                           "  :program_namespace := r.program.namespace; :program_name := r.program.name;\n"
                           "  :program_owner := r.program.owner; :program_dblink := r.program.dblink; :line := r.line#;\n"
                           "  :terminated := r.terminated; :breakpoint := r.breakpoint; :stackdepth := r.stackdepth;\n"
                           "  :interpreterdepth := r.interpreterdepth; :reason := r.reason;\n"
                           "  sys.dbms_debug.default_timeout := 3600;\n"
                           "end;")
                .arg(QLatin1String(kInfoRequested)),
            {});
        for (const TBindDef& b : binds) {
            dac::TOraParam* p = OraSQL_attach_session->ParamByName(QLatin1String(b.Name));
            p->SetDataType(b.Type);
            p->SetParamType(b.Direction);
            p->SetSize(b.Size);
        }
    }
    // Every execution command travels through this one block (the window's).
    OraSQL_synch_continue = Pattern<dac::TOraSQL>(
        this, "OraSQL_synch_continue",
        QStringLiteral("declare\n"
                       "  s integer;\n"
                       "  r sys.dbms_debug.runtime_info;\n"
                       "begin\n"
                       "  sys.dbms_debug.default_timeout := 1;\n"
                       "  r.program.namespace := :program_namespace;\n"
                       "  r.program.name := :program_name;\n"
                       "  r.program.owner := :program_owner;\n"
                       "  r.program.dblink := :program_dblink;\n"
                       "  r.line# := :line;\n"
                       "  r.terminated := :terminated;\n"
                       "  r.breakpoint := :breakpoint;\n"
                       "  r.stackdepth := :stackdepth;\n"
                       "  r.interpreterdepth := :interpreterdepth;\n"
                       "  r.reason := :reason;\n"
                       "  if :do_sync = 1 then\n"
                       "    s := sys.dbms_debug.synchronize(run_info => r, info_requested => %1);\n"
                       "  end if;\n"
                       "  :cont_result := sys.dbms_debug.continue(run_info => r, breakflags => :breakflags, info_requested => %1);\n"
                       "  :program_namespace := r.program.namespace;\n"
                       "  :program_name := r.program.name;\n"
                       "  :program_owner := r.program.owner;\n"
                       "  :program_dblink := r.program.dblink;\n"
                       "  :line := r.line#;\n"
                       "  :terminated := r.terminated;\n"
                       "  :breakpoint := r.breakpoint;\n"
                       "  :stackdepth := r.stackdepth;\n"
                       "  :interpreterdepth := r.interpreterdepth;\n"
                       "  :reason := r.reason;\n"
                       "  sys.dbms_debug.default_timeout := 3600;\n"
                       "end;")
            .arg(QLatin1String(kInfoRequested)),
        {});
    for (const TBindDef& b : kRunInfo) {
        dac::TOraParam* p = OraSQL_synch_continue->ParamByName(QLatin1String(b.Name));
        p->SetDataType(b.Type);
        p->SetParamType(b.Direction);
        p->SetSize(b.Size);
    }
    for (const TBindDef& b : {TBindDef{"do_sync", ftInteger, ptInput, 0}, TBindDef{"cont_result", ftInteger, ptInputOutput, 0},
                              TBindDef{"breakflags", ftInteger, ptInputOutput, 0}}) {
        dac::TOraParam* p = OraSQL_synch_continue->ParamByName(QLatin1String(b.Name));
        p->SetDataType(b.Type);
        p->SetParamType(b.Direction);
    }
    OraSQL_detach_session = Pattern<dac::TOraSQL>(this, "OraSQL_detach_session", QStringLiteral("begin sys.dbms_debug.detach_session; end;"), {});

    // ---- breakpoints
    OraSQL_AddBreakPoint = Pattern<dac::TOraSQL>(
        this, "OraSQL_AddBreakPoint",
        QStringLiteral("declare\n"
                       "  p sys.dbms_debug.program_info;\n"
                       "begin\n"
                       "  p.namespace := :ns;\n"
                       "  p.owner := :o;\n"
                       "  p.name := :n;\n"
                       "  p.dblink := :d;\n"
                       "  :r := sys.dbms_debug.set_breakpoint(program => p, line# => :l, breakpoint# => :b);\n"
                       "end;"),
        {{"ns", ftInteger, ptInput, 0}, {"o", ftString, ptInput, 30}, {"n", ftString, ptInput, 30}, {"d", ftString, ptInput, 70},
         {"r", ftInteger, ptInputOutput, 0}, {"l", ftInteger, ptInput, 0}, {"b", ftInteger, ptInputOutput, 0}});
    OraSQL_DelBreakPoint = Pattern<dac::TOraSQL>(this, "OraSQL_DelBreakPoint",
                                                 QStringLiteral("begin\n:r := sys.dbms_debug.delete_breakpoint(:b);\nend;"),
                                                 {{"r", ftInteger, ptOutput, 0}, {"b", ftInteger, ptInput, 0}});
    OraSQL_AllBreakPoints = Pattern<dac::TOraSQL>(
        this, "OraSQL_AllBreakPoints",
        QStringLiteral("declare\n"
                       "  b sys.dbms_debug.breakpoint_table;\n"
                       "  i binary_integer;\n"
                       "  l varchar2(200);\n"
                       "  s clob;\n"
                       "begin\n"
                       "  sys.dbms_lob.createtemporary(s, true);\n"
                       "  begin\n"
                       "    sys.dbms_debug.show_breakpoints(b);\n"
                       "  exception\n"
                       "    when others then b.delete;\n"
                       "  end;\n"
                       "  i := b.first;\n"
                       "  while i is not null loop\n"
                       "    l := b(i).libunittype || ';' || b(i).owner || ';' || b(i).name || ';' || b(i).line# || ';' || b(i).status || chr(10);\n"
                       "    sys.dbms_lob.writeappend(s, length(l), l);\n"
                       "    i := b.next(i);\n"
                       "  end loop;\n"
                       "  :o := s;\n"
                       "end;"),
        {{"o", ftOraClob, ptOutput, 0}});
    OraSQL_EnDisBreakpoint = Pattern<dac::TOraSQL>(this, "OraSQL_EnDisBreakpoint", kEnableBreakpointSQL, {{"b", ftInteger, ptInputOutput, 0}});

    // ---- the call stack
    OraSQL_CallStack = Pattern<dac::TOraSQL>(
        this, "OraSQL_CallStack",
        QStringLiteral("declare\n"
                       "  b sys.dbms_debug.backtrace_table;\n"
                       "  i binary_integer;\n"
                       "  f binary_integer;\n"
                       "  n integer := 0;\n"
                       "  s varchar2(10000);\n"
                       "begin\n"
                       "  sys.dbms_debug.print_backtrace(listing => :l);\n"
                       "  begin\n"
                       "    sys.dbms_debug.print_backtrace(backtrace => b);\n"
                       "  exception\n"
                       "    when others then b.delete;\n"
                       "  end;\n"
                       // The innermost 100 frames, in the table's order.
                       "  i := b.last;\n"
                       "  while i is not null and n < 100 loop\n"
                       "    f := i;\n"
                       "    n := n + 1;\n"
                       "    i := b.prior(i);\n"
                       "  end loop;\n"
                       "  i := f;\n"
                       "  while i is not null loop\n"
                       "    s := s || b(i).owner || ';' || b(i).name || chr(10);\n"
                       "    i := b.next(i);\n"
                       "  end loop;\n"
                       "  :o := s;\n"
                       "end;"),
        {{"l", ftString, ptInputOutput, 4000}, {"o", ftString, ptOutput, 10000}});

    // ---- values: frames, then the program level of a unit
    OraSQL_GetValues = Pattern<dac::TOraSQL>(this, "OraSQL_GetValues",
                                             BatchBlock(QStringLiteral("  f integer;\n  r0 integer;\n"),
                                                        QStringLiteral("    f := 0;\n"
                                                                       "    loop\n"
                                                                       "      r := sys.dbms_debug.get_value(v, f, val, fm);\n"
                                                                       "      if f = 0 then r0 := r; end if;\n"
                                                                       "      exit when r in (0, 1, 32) or f = 9;\n"
                                                                       "      f := f + 1;\n"
                                                                       "    end loop;\n"
                                                                       "    if r <> 0 then r := r0; end if;\n")),
                                             {{"vn", ftMemo, ptInput, 0}, {"rv", ftMemo, ptOutput, 0}, {"vl", ftOraClob, ptOutput, 0}});
    OraSQL_GetValues2 = Pattern<dac::TOraSQL>(this, "OraSQL_GetValues2",
                                              BatchBlock(QStringLiteral("  h sys.dbms_debug.program_info;\n"),
                                                         QStringLiteral("    h.owner := :o;\n"
                                                                        "    h.name := :n;\n"
                                                                        "    h.namespace := :ns;\n"
                                                                        "    r := sys.dbms_debug.get_value(v, h, val, fm);\n")),
                                              {{"o", ftString, ptInput, 30}, {"n", ftString, ptInput, 30}, {"ns", ftInteger, ptInput, 0},
                                               {"rv", ftMemo, ptOutput, 0}, {"vl", ftOraClob, ptOutput, 0}, {"vn", ftMemo, ptInput, 0}});
    OraSQL_GetIndexes = Pattern<dac::TOraSQL>(this, "OraSQL_GetIndexes",
                                              QStringLiteral("declare\n"
                                                             "  t sys.dbms_debug.index_table;\n"
                                                             "  s varchar2(32767);\n"
                                                             "begin\n"
                                                             "  :r := sys.dbms_debug.get_indexes(:vn, 0, null, t);\n"
                                                             "  if :r = 0 then\n"
                                                             "    for i in 1 .. t.count loop\n"
                                                             "      s := s || replace(t(i), ';', ';;') || ';';\n"
                                                             "    end loop;\n"
                                                             "  end if;\n"
                                                             "  :v := s;\n"
                                                             "end;"),
                                              {{"v", ftString, ptOutput, 9965000}, {"r", ftInteger, ptOutput, 0}, {"vn", ftString, ptInput, 500}});
    OraSQL_GetIndexes2 = Pattern<dac::TOraSQL>(this, "OraSQL_GetIndexes2",
                                               QStringLiteral("declare\n"
                                                              "  t sys.dbms_debug.index_table;\n"
                                                              "  h sys.dbms_debug.program_info;\n"
                                                              "  i binary_integer;\n"
                                                              "  s varchar2(32767);\n"
                                                              "begin\n"
                                                              "  h.owner := :o;\n"
                                                              "  h.name := :n;\n"
                                                              "  h.namespace := :ns;\n"
                                                              "  :r := sys.dbms_debug.get_indexes(:vn, null, h, t);\n"
                                                              "  if :r = 0 then\n"
                                                              "    i := t.first;\n"
                                                              "    while i is not null loop\n"
                                                              "      s := s || replace(t(i), ';', ';;') || ';';\n"
                                                              "      i := t.next(i);\n"
                                                              "    end loop;\n"
                                                              "  end if;\n"
                                                              "  :v := s;\n"
                                                              "end;"),
                                               {{"o", ftString, ptInput, 30}, {"n", ftString, ptInput, 30}, {"ns", ftInteger, ptInput, 0},
                                                {"r", ftInteger, ptOutput, 0}, {"vn", ftString, ptInput, 500}, {"v", ftString, ptOutput, 9965000}});
    // One value by the frame walk, and at the program level (the window's).
    OraSQL_GetValue = Pattern<dac::TOraSQL>(this, "OraSQL_GetValue",
                                            QStringLiteral("declare\n"
                                                           "  r0 binary_integer;\n"
                                                           "begin\n"
                                                           "  :r := sys.dbms_debug.get_value(:vn, :f, :v, :fmt);\n"
                                                           "  r0 := :r;\n"
                                                           "  while :r not in (0, 1, 32) and :f < 9 loop\n"
                                                           "    :f := :f + 1;\n"
                                                           "    :r := sys.dbms_debug.get_value(:vn, :f, :v, :fmt);\n"
                                                           "  end loop;\n"
                                                           "  if :r <> 0 then :r := r0; end if;\n"
                                                           "end;"),
                                            {{"r", ftInteger, ptInputOutput, 0}, {"vn", ftString, ptInput, 500}, {"f", ftInteger, ptInputOutput, 0},
                                             {"v", ftString, ptInputOutput, 16777216}, {"fmt", ftString, ptInput, 100}});
    OraSQL_GetValue2 = Pattern<dac::TOraSQL>(this, "OraSQL_GetValue2",
                                             QStringLiteral("declare\n"
                                                            "  h sys.dbms_debug.program_info;\n"
                                                            "begin\n"
                                                            "  h.owner := :o;\n"
                                                            "  h.name := :n;\n"
                                                            "  h.namespace := :ns;\n"
                                                            "  :r := sys.dbms_debug.get_value(:vn, h, :v, :fmt);\n"
                                                            "end;"),
                                             {{"o", ftString, ptInput, 30}, {"n", ftString, ptInput, 30}, {"ns", ftInteger, ptInput, 0},
                                              {"r", ftInteger, ptInputOutput, 0}, {"vn", ftString, ptInput, 500},
                                              {"v", ftString, ptInputOutput, 16777216}, {"fmt", ftString, ptInput, 100}});
    OraSQL_SetValue = Pattern<dac::TOraSQL>(this, "OraSQL_SetValue",
                                            QStringLiteral("declare\n"
                                                           "  r1 binary_integer;\n"
                                                           "  i binary_integer := 0;\n"
                                                           "begin\n"
                                                           "  loop\n"
                                                           "    :r := sys.dbms_debug.set_value(frame# => :fr + i, assignment_statement => :ast);\n"
                                                           "    if i = 0 then r1 := :r; end if;\n"
                                                           "    exit when :r = 0 or i = 9;\n"
                                                           "    i := i + 1;\n"
                                                           "  end loop;\n"
                                                           "  if :r <> 0 then :r := r1; end if;\n"
                                                           "end;"),
                                            {{"r", ftInteger, ptInputOutput, 0}, {"fr", ftInteger, ptInputOutput, 0}, {"ast", ftString, ptInput, 1000}});

    // ---- statements run inside the stopped target: texts given at each use
    OraSQL_ExecInDebugSes = new dac::TOraSQL(this);
    OraSQL_ExecInDebugSes->setObjectName(QStringLiteral("OraSQL_ExecInDebugSes"));
    OraQueryOnlineDbg = new dac::TOraQuery(this);
    OraQueryOnlineDbg->setObjectName(QStringLiteral("OraQueryOnlineDbg"));
    OraQueryOnlineDbg->SetFetchRows(1);
    OraQueryOnlineDbg->Options().FieldsAsString = true;

    DataModuleCreate();
}

void TDMTestWGeneral::DataModuleCreate()
{
    for (QObject* c : children()) {
        if (auto* q = qobject_cast<dac::TOraDataSet*>(c)) {
            // The macros keep their values: they are set before each use.
            TOraDataSetHelper::MinSQL(q);
        } else if (auto* s = qobject_cast<dac::TOraSQL*>(c)) {
            TOraSQLHelper::MinSQL(s);
        }
    }
    GlobBreakPoints = new TGlobBreakPointsListIg;
}

TDMTestWGeneral::~TDMTestWGeneral()
{
    delete GlobBreakPoints;
    delete ImageList_Debug;
    if (DMTestWGeneral == this) DMTestWGeneral = nullptr;
}

TDMTestWGeneral* TDMTestWGeneral::Get()
{
    if (!DMTestWGeneral) DMTestWGeneral = new TDMTestWGeneral();
    return DMTestWGeneral;
}

const QList<QPair<int, QString>>& TDMTestWGeneral::ParamTypes()
{
    static const QList<QPair<int, QString>> types = {
        {1, QStringLiteral("Integer")}, {2, QStringLiteral("Float")},     {3, QStringLiteral("String")},
        {4, QStringLiteral("Date")},    {5, QStringLiteral("Substitution")}, {6, QStringLiteral("Raw")},
        {7, QStringLiteral("Cursor")},  {8, QStringLiteral("CLOB")},      {9, QStringLiteral("BLOB")},
        {10, QStringLiteral("BFile")},  {11, QStringLiteral("Boolean")}};
    return types;
}

// ---------------------------------------------------------------------------------------------
// A window's own statements

namespace {

void CopyParamsAndMacros(const dac::TOraSqlText& from, dac::TOraSqlText& to)
{
    for (int i = 0; i < from.ParamCount(); ++i) {
        const dac::TOraParam* p = from.Params()[i];
        if (dac::TOraParam* q = to.FindParam(p->Name())) {
            q->SetDataType(p->DataType());
            q->SetParamType(p->ParamType());
            q->SetSize(p->Size());
        }
    }
}

} // namespace

dac::TOraSQL* TDMTestWGeneral::NewSQL(const dac::TOraSQL* pattern, QObject* owner, dac::TOraSession* session) const
{
    auto* s = new dac::TOraSQL(owner);
    s->setObjectName(pattern->objectName());
    s->SetSession(session);
    // The blocks never end the transaction of the session they run on.
    s->SetAutoCommit(false);
    s->SetSQL(pattern->SQL());
    CopyParamsAndMacros(*pattern, *s);
    return s;
}

dac::TOraQuery* TDMTestWGeneral::NewQuery(const dac::TOraQuery* pattern, QObject* owner, dac::TOraSession* session) const
{
    auto* q = new dac::TOraQuery(owner);
    q->setObjectName(pattern->objectName());
    q->SetSession(session);
    q->SetAutoCommit(false);
    q->SetSQL(pattern->SQL());
    CopyParamsAndMacros(*pattern, *q);
    q->SetFetchRows(pattern->FetchRows());
    q->SetFetchAll(pattern->IsFetchAll());
    q->Options() = const_cast<dac::TOraQuery*>(pattern)->Options();
    return q;
}

dac::TOraScript* TDMTestWGeneral::NewScript(const dac::TOraScript* pattern, QObject* owner, dac::TOraSession* session) const
{
    auto* s = new dac::TOraScript(owner);
    s->setObjectName(pattern->objectName());
    s->SetSession(session);
    s->SetSQL(pattern->SQL());
    s->OnError = pattern->OnError;
    return s;
}

void TDMTestWGeneral::WithProfilerSession(const std::function<void(dac::TOraSession* session)>& work)
{
    UDM::CopySessionParams(DM->OraSessionMain, ProfilerSession);
    ProfilerSession->Connect();
    const auto disconnect = qScopeGuard([this] {
        try {
            ProfilerSession->Disconnect();
        } catch (const rtl::Exception&) {
            // Its work is done or failed already; a failing logoff changes neither.
        }
    });
    work(ProfilerSession);
}

void TDMTestWGeneral::OraScript_Install_ProfilerError(dac::TOraScript*, const rtl::Exception& E, const QString& SQL,
                                                      dac::TErrorAction& Action)
{
    if (SQL.contains(QLatin1String("drop"), Qt::CaseInsensitive)) {
        Action = dac::eaContinue;
        return;
    }
    UFunc::ShowErrorMsg(E.Message() + QStringLiteral("\r\n") + SQL);
    Action = dac::eaFail;
}
