// The XML formatter, the table list of a statement and the parameter hints of the edited
// text: formatting a 20 MB document (read from its file) against xmllint --format on the
// same file; the tables of a 500-table join inside a 50 MB script against one pass over
// that statement's tokens; the declarations of a name at the end of a 50,000-line package
// body against one pass over the body's ranges; a stored name's hint kept in the cache
// against a lookup in a hash of the same lines.

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <memory>

#include "Bench.h"
#include "core/UCacheCA.h"
#include "core/UCheckParamCompletionFunctions.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFrmXMLEditor.h"
#include "framework/UGetAliases.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/TextEncoding.h"

namespace {

// ---- the XML formatter

QString XmlFile()
{
    static const QString path = [] {
        const QString p = bench::TempPath("hints20mb.xml");
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk = "<?xml version=\"1.0\"?>\n<rows>";
        qint64 written = 0;
        for (int i = 0; written < 20 * 1024 * 1024; ++i) {
            chunk += "<row id=\"" + QByteArray::number(i) + "\"><name>item " + QByteArray::number(i)
                     + " &amp; more</name><value>" + QByteArray::number(i * 7) + "</value><!-- c --><empty/></row>";
            if (chunk.size() > 1 << 16) {
                written += f.write(chunk);
                chunk.clear();
            }
        }
        chunk += "</rows>\n";
        f.write(chunk);
        return p;
    }();
    return path;
}

const bench::TRegister formatXml(
    "FormatXMLText of a 20 MB document (read from its file) vs xmllint --format",
    [] {
        QString out;
        UFrmXMLEditor::FormatXMLText(rtl::LoadTextFile(XmlFile()), out);
        bench::Keep(out.size());
    },
    [] { bench::RunPeer(QStringLiteral("xmllint"), {QStringLiteral("--format"), XmlFile()}); },
    [] { XmlFile(); });

// ---- editors over big texts

struct TTexts {
    std::unique_ptr<editor::TSyntaxMemo> Script;   // 50 MB with the join statement in the middle
    int JoinCaret = 0;
    int JoinFirst = 0, JoinLast = 0;               // its tokens
    std::unique_ptr<editor::TSyntaxMemo> Body;     // 50,000-line package body
};

// Kept to the end of the run (never freed: an editor outliving the application is not taken down).
TTexts& Texts()
{
    static TTexts& t = *new TTexts;
    if (t.Script) return t;
    if (!DM_SPR) DM_SPR = new TDM_SPR(QCoreApplication::instance());
    if (!DM) DM = new TDM(QCoreApplication::instance());
    QString filler;
    for (int i = 0; filler.size() < 25 * 1024 * 1024; ++i)
        filler += QStringLiteral("select a, b, c from tab_%1 x where x.id = %1 and x.name = 'n%1';\n").arg(i);
    QString join = QStringLiteral("select t0.a from tab0 t0");
    for (int i = 1; i < 500; ++i) join += QStringLiteral("\n  join tab%1 t%1 on t%1.id = t%2.id").arg(i).arg(i - 1);
    join += QStringLiteral("\n where t0.a = 1;\n");
    const int joinStart = int(filler.size());
    t.JoinCaret = joinStart + 8;
    t.Script = std::make_unique<editor::TSyntaxMemo>();
    t.Script->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    t.Script->SetText(filler + join + filler);
    editor::TSyntResults* r = t.Script->SyntResults();
    r->AnalyzeToCompletion();
    t.JoinFirst = r->TokenAtOrAfter(joinStart);
    t.JoinLast = r->TokenAtOrAfter(joinStart + int(join.size())) - 1;

    QString body = QStringLiteral("create or replace package body big_pkg is\n");
    for (int i = 0, lines = 1; lines < 50000 - 10; ++i, lines += 6)
        body += QStringLiteral("  procedure p_%1(a in number, b out varchar2) is\n    l_x number := %1;\n  begin\n"
                               "    l_x := l_x + a;\n    b := to_char(l_x);\n  end;\n")
                    .arg(i);
    body += QStringLiteral("  procedure last_one is\n  begin\n    p_7(\n  end;\nend big_pkg;\n");
    t.Body = std::make_unique<editor::TSyntaxMemo>();
    t.Body->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    t.Body->SetText(body);
    t.Body->SyntResults()->AnalyzeToCompletion();
    t.Body->SetCaretCharPos(int(body.indexOf(QStringLiteral("p_7(\n  end;\nend big_pkg"))) + 4);
    return t;
}

void PrepareTexts()
{
    UDM::BindGlobalRules(Texts().Script->SyntAnalyzer());
}

const bench::TRegister aliases(
    "GetAliases of a 500-table join inside a 50 MB script vs one pass over the statement's tokens",
    [] {
        QList<UGetAliases::TTablesAliases> list;
        bool found = false;
        UGetAliases::GetAliases(Texts().Script->SyntResults(), Texts().JoinCaret, list, found);
        if (list.size() != 500) qFatal("GetAliases found %d tables", int(list.size()));
        bench::Keep(list.size());
    },
    [] {
        const editor::TSyntResults* r = Texts().Script->SyntResults();
        qsizetype n = 0;
        for (int i = Texts().JoinFirst; i <= Texts().JoinLast; ++i) n += r->TokenIs(i, "join") ? 1 : r->TokenView(i).size();
        bench::Keep(n);
    },
    PrepareTexts);

const bench::TRegister currentFunc(
    "CheckInCurrentFunc at the end of a 50,000-line package body vs one pass over its ranges",
    [] {
        QStringList lines;
        UCheckParamCompletionFunctions::CheckInCurrentFunc(Texts().Body.get(), QStringLiteral("P_7"), lines);
        if (lines.size() != 1) qFatal("CheckInCurrentFunc found %d lines", int(lines.size()));
        bench::Keep(lines.size());
    },
    [] {
        const editor::TSyntResults* r = Texts().Body->SyntResults();
        qsizetype n = 0;
        for (int i = 0; i < r->RangeCount(); ++i) n += r->RangeRule(i) == UDM::rGlobFuncProc ? r->TokenView(r->Range(i).First + 1).size() : 0;
        bench::Keep(n);
    },
    PrepareTexts);

QHash<QString, QStringList>& PeerHints()
{
    static QHash<QString, QStringList> h;
    return h;
}

const bench::TRegister cachedHint(
    "a stored hint from the cache (no statement) vs a hash lookup of the same lines",
    [] {
        QStringList lines;
        UCheckParamCompletionFunctions::CheckInFuncProcAndPackages(nullptr, {QStringLiteral("EMP_PKG"), QStringLiteral("RAISE_SAL")}, lines);
        if (lines.size() != 2) qFatal("the cache gave %d lines", int(lines.size()));
        bench::Keep(lines.size());
    },
    [] { bench::Keep(PeerHints().value(QStringLiteral("EMP_PKG\nRAISE_SAL")).size()); },
    [] {
        Texts();
        const QStringList lines = {QStringLiteral("p_id in number, p_pct in number"), QStringLiteral("p_id in number")};
        UCacheCA::SaveToCacheSL(QStringLiteral("EMP_PKG\nRAISE_SAL"), lines);
        PeerHints().insert(QStringLiteral("EMP_PKG\nRAISE_SAL"), lines);
    });

} // namespace
