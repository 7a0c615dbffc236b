// What a word names and what a text declares: the declarations visible at the end
// of a 50,000-line package body and its local procedures (through the analyzer's
// ranges), the word at a position of a 10 MB line, the SQL of 1 MB of host code,
// and a package constant read from a 50,000-line package on the stand-in. The peers
// do the comparable plain work: one pass over the same ranges, a scan of the line,
// a split of the host code into lines, and a query reading the whole source.

#include <QCoreApplication>
#include <memory>

#include "Bench.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "framework/UParse.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

constexpr int kBodyLines = 50000;

// A package body of kBodyLines lines: procedures with parameters, locals, a cursor, a loop.
QString PackageBody()
{
    QString s = QStringLiteral("create or replace package body big_pkg is\n  g_total number := 0;\n  c_limit constant number := 10;\n");
    for (int i = 0, lines = 3; lines < kBodyLines - 10; ++i, lines += 10)
        s += QStringLiteral("  procedure p_%1(a in number, b out varchar2) is\n    l_x number := %1;\n    l_name varchar2(30);\n"
                            "    cursor c_%1 is select id from t where id = a;\n  begin\n    for r in c_%1 loop\n"
                            "      l_x := l_x + r.id;\n    end loop;\n    b := to_char(l_x);\n  end;\n")
                 .arg(i);
    return s + QStringLiteral("end big_pkg;\n");
}

struct TWords {
    std::unique_ptr<editor::TSyntaxMemo> Memo;   // released never: see Words()
    int Ranges = 0;
};

// Kept to the end of the run (never freed: an editor outliving the application is not taken down).
TWords& Words()
{
    static TWords& w = *new TWords;
    if (!w.Memo) {
        if (!DM_SPR) DM_SPR = new TDM_SPR(QCoreApplication::instance());
        if (!DM) DM = new TDM(QCoreApplication::instance());
        w.Memo = std::make_unique<editor::TSyntaxMemo>();
        w.Memo->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
        w.Memo->SetText(PackageBody());
        w.Memo->SyntResults()->AnalyzeToCompletion();
        w.Memo->SetCaretCharPos(w.Memo->CharCount() - 10);
        w.Ranges = w.Memo->SyntResults()->RangeCount();
    }
    return w;
}

// Before each figure: the analyzer's rule variables point at the rules of the fixture's
// analyzer (a figure run before may have made another analyzer, which takes them).
void PrepareWords()
{
    UDM::BindGlobalRules(Words().Memo->SyntAnalyzer());
}

// The peer of the range walks: one pass over every range reading its rule and first token.
void WalkRanges()
{
    const editor::TSyntResults* r = Words().Memo->SyntResults();
    qsizetype n = 0;
    for (int i = 0; i < r->RangeCount(); ++i) n += r->RangeRule(i) == UDM::rGlobVariable ? r->TokenView(r->Range(i).First).size() : 0;
    bench::Keep(n);
}

const bench::TRegister declarations(
    "GetAllUpVariables at the end of a 50,000-line package body vs one pass over its ranges",
    [] {
        UParse::TDeclarations d;
        UParse::GetAllUpVariables(Words().Memo.get(), d);
        bench::ReportNote(QStringLiteral("%1 declarations").arg(d.Count()));
    },
    WalkRanges, PrepareWords);

const bench::TRegister codeVariables(
    "CheckInCodeVariables of a local at the end of a 50,000-line package body vs one pass over its ranges",
    [] {
        QString owner, name, dop;
        bench::Keep(int(UParse::CheckInCodeVariables(Words().Memo.get(), QStringLiteral("l_name"), owner, name, dop, false)));
    },
    WalkRanges, PrepareWords);

const bench::TRegister localProcedures(
    "GetLocalProcedures of a 50,000-line package body vs one pass over its ranges",
    [] {
        QStringList procedures, kinds, positions;
        UParse::GetLocalProcedures(Words().Memo.get(), procedures, kinds, positions);
        bench::ReportNote(QStringLiteral("%1 procedures, %2 ranges").arg(procedures.size()).arg(Words().Ranges));
    },
    WalkRanges, PrepareWords);

const QString& LongLine()
{
    static const QString line = [] {
        QString s = QStringLiteral("x := abc + ").repeated(10 * 1024 * 1024 / 11);
        s.insert(s.size() / 2, QStringLiteral("owner.pkg.proc(1).fld "));
        return s;
    }();
    return line;
}

const bench::TRegister fullWord(
    "GetFullWordFromText in the middle of a 10 MB line vs QString::indexOf of a word over the line",
    [] {
        const QString& line = LongLine();
        bench::Keep(UParse::GetFullWordFromText(line, int(line.size() / 2) + 12, true).size());
    },
    [] { bench::Keep(LongLine().indexOf(QLatin1String("nosuchword"))); }, [] { LongLine(); });

// Pascal host code of 1 MB holding one PL/SQL block: quoted lines joined with "+",
// character codes between them and "//" comments after them.
const QString& HostCode()
{
    static const QString code = [] {
        QString s = QStringLiteral("  S := 'begin' + // the block\n");
        const QString line = QStringLiteral("    '  update t set a = a + 1 where b = ''x'';'#13#10 + // one row\n");
        while (s.size() < 1024 * 1024) s += line;
        return s + QStringLiteral("    'end;';\n  Q.Execute;\n");
    }();
    return code;
}

const bench::TRegister onlySql(
    "GetOnlySQLText of 1 MB of host code vs splitting it into lines and joining them",
    [] { bench::Keep(UParse::GetOnlySQLText(HostCode()).size()); },
    [] { bench::Keep(HostCode().split(u'\n').join(QStringLiteral("\r\n")).size()); }, [] { HostCode(); });

// A 50,000-line package on a stand-in server, its constant on the last line.
// The package goes to the server the main session is on: the shared forms of an earlier
// figure keep theirs connected, and the figures after this one use it.
struct TConstants {
    QString Server;
    bool Ready = false;
};

TConstants& Constants()
{
    static TConstants c;
    if (c.Ready) return c;
    Words();
    if (!DM->OraSessionMain->Connected()) {
        dac::standin::TStandinServer::Create(QStringLiteral("benchwords"));
        DM->OraSessionMain->SetServer(QStringLiteral("standin:benchwords"));
        DM->OraSessionMain->SetUsername(QStringLiteral("scott"));
        DM->OraSessionMain->SetPassword(QStringLiteral("tiger"));
        DM->OraSessionMain->Connect();
        DM->User = QStringLiteral("SCOTT");
    }
    c.Server = DM->OraSessionMain->Server().section(u':', 1);
    QString spec = QStringLiteral("create or replace package big_consts is\n");
    for (int i = 0; i < kBodyLines - 3; ++i) spec += QStringLiteral("  c_%1 constant number := %1;\n").arg(i);
    spec += QStringLiteral("  c_last constant varchar2(10) := 'end';\nend;");
    UDM::ExecuteSQLCommandDM(spec);
    c.Ready = true;
    return c;
}

const bench::TRegister constant(
    "IsStrConstant of the last constant of a 50,000-line package (stand-in) vs reading the package source with one query",
    [] {
        const qint64 before = dac::standin::TStandinServer::Find(Constants().Server)->Log().size();
        QString value;
        bench::Keep(UParse::IsStrConstant(QStringLiteral("HR"), QStringLiteral("big_consts.c_last"), value));
        int fetches = 0, executes = 0;
        const auto log = dac::standin::TStandinServer::Find(Constants().Server)->Log();
        for (qsizetype i = before; i < log.size(); ++i) {
            if (log[i].Kind == QLatin1String("fetch")) ++fetches;
            if (log[i].Kind == QLatin1String("execute")) ++executes;
        }
        bench::ReportNote(QStringLiteral("%1 statements, %2 fetches, value %3").arg(executes).arg(fetches).arg(value));
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetFetchRows(5000);
        q.SetSQL(QStringLiteral("select text from sys.all_source where owner = 'SCOTT' and name = 'BIG_CONSTS' order by line"));
        q.Open();
        qsizetype n = 0;
        for (; !q.Eof(); q.Next()) n += q.Fields().Fields(0)->AsString().size();
        bench::Keep(n);
    },
    [] { Constants(); });

} // namespace
