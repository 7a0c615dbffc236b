// Highlighting in editors: a 50 MB script (packages, blocks, INSERTs) set and
// styled to its end, its first screen and its last, typing at its top, and the
// full analysis of 5000 characters; ours (the PL/SQL analyzer through its
// editor lexer) against QsciScintilla with QsciLexerSQL in the same program.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <memory>

#include "Bench.h"
#include "core/UDM.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

using QSB = QsciScintillaBase;

// KESTRIN_BENCH_SYNTAX_MB picks a smaller script.
const int kScriptMb = [] {
    // The function gives 0 for a variable that is unset or not a number, so these cases, like zero
    // and negative values, fall back to 50.
    const int n = qEnvironmentVariableIntValue("KESTRIN_BENCH_SYNTAX_MB");
    return n > 0 ? n : 50;
}();

// Makes one unit of the script: a package body with comments, a q-quoted string, a cursor and
// nested blocks, then one INSERT line repeated 20 times. A single arg(i) fills every %1 of the
// package. In the INSERT the second arg fills all three %2, so i = 3 gives the values 30, 'name
// 30' and 30.5.
QString MakeUnit(int i)
{
    return QStringLiteral(
               "create or replace package body pk_%1 is\n"
               "  -- totals of the day\n  v_total number(12,2);\n  c_max constant number := 100;\n"
               "  cursor cur_%1 is\n    select id, name from t_%1 where id > 0;\n"
               "  function f_%1(p_id in number) return varchar2 is\n    v_name varchar2(100);\n  begin\n"
               "    select name into v_name from t_%1 where id = p_id;\n"
               "    if v_name is null then\n      v_name := q'[none's]';\n    end if;\n"
               "    for r in (select * from t_%1 union select * from u_%1) loop\n      v_total := v_total + r.id;\n"
               "    end loop;\n    return v_name;\n  exception\n    when others then return null;\n  end f_%1;\nend pk_%1;\n/\n"
               "/* loading\n   rows */\n")
               .arg(i) +
           QStringLiteral("insert into t_%1 (id, name, amount) values (%2, 'name %2', %2.5);\n").arg(i).arg(i * 10).repeated(20);
}

// Builds the script on first use and keeps it, so the figures share one text. Units are added
// whole until the size reaches the target, 52,428,800 characters for 50 MB, so the text ends a
// little past it; the extra 4,096 reserved characters leave room for that last unit. The text is
// plain ASCII, so characters and UTF-8 bytes agree.
const QString& Script()
{
    static const QString script = [] {
        QString s;
        const qsizetype target = qsizetype(kScriptMb) * 1024 * 1024;
        s.reserve(target + 4096);
        for (int i = 0; s.size() < target; ++i) s += MakeUnit(i);
        return s;
    }();
    return script;
}

editor::TSyntAnalyzer* Analyzer()
{
    // One analyzer serves all the memos and the small-text figure, so its creation is paid once.
    static editor::TSyntAnalyzer* a = UDM::CreateSyntAnalyzerPLSQL(QCoreApplication::instance());
    return a;
}

std::unique_ptr<editor::TSyntaxMemo> Ours()
{
    auto memo = std::make_unique<editor::TSyntaxMemo>();
    memo->resize(800, 600);
    memo->SetSyntAnalyzer(Analyzer());
    return memo;
}

std::unique_ptr<QsciScintilla> Peer()
{
    auto sci = std::make_unique<QsciScintilla>();
    sci->resize(800, 600);
    sci->setUtf8(true);
    // The lexer gets the editor as its Qt parent and is deleted with it; the caller owns just the
    // editor.
    sci->setLexer(new QsciLexerSQL(sci.get()));
    return sci;
}

// Styles from the start of the document up to a byte position; Scintilla takes -1 as the end of
// the document.
void Colourise(QsciScintilla& e, long to = -1)
{
    e.SendScintilla(QSB::SCI_COLOURISE, 0L, to);
}

// The first screen: the byte position of the 60th line.
long FirstScreen(QsciScintilla& e)
{
    return long(e.SendScintilla(QSB::SCI_POSITIONFROMLINE, 60L));
}

const bench::TRegister styleAll(
    "Syntax: set a 50 MB script and style it to its end",
    [] {
        auto memo = Ours();
        memo->SetText(Script());
        Colourise(*memo);
        bench::Keep(memo->SendScintilla(QSB::SCI_GETENDSTYLED));
        // Reported beside: the background analysis to completion and what it holds.
        QElapsedTimer t;
        // Started after the styling, so the note gives the analysis time that comes on top of it.
        t.start();
        editor::TSyntResults* r = memo->SyntResults();
        r->AnalyzeToCompletion();
        bench::ReportNote(QStringLiteral("analysis to completion %1 ms more; tokens+ranges %2 MB for %3 MB of text (%4 tokens, %5 ranges)")
                              .arg(t.elapsed())
                              .arg(double(r->MemoryUsed()) / 1048576.0, 0, 'f', 0)
                              .arg(double(Script().toUtf8().size()) / 1048576.0, 0, 'f', 0)
                              .arg(r->TokenCount())
                              .arg(r->RangeCount()));
    },
    [] {
        auto sci = Peer();
        sci->setText(Script());
        Colourise(*sci);
        bench::Keep(sci->SendScintilla(QSB::SCI_GETENDSTYLED));
    },
    [] { Script(); });

const bench::TRegister firstScreen(
    "Syntax: first screen of a 50 MB script styled after setting it",
    [] {
        auto memo = Ours();
        QElapsedTimer t;
        t.start();
        memo->SetText(Script());
        // The clock is not restarted here: the later reading includes this one, and the note
        // subtracts it to show the first screen alone.
        const double set = double(t.nsecsElapsed()) / 1e6;
        Colourise(*memo, FirstScreen(*memo));
        const double first = double(t.nsecsElapsed()) / 1e6;
        // Jumping to the end: its last screen styled.
        t.restart();
        const long length = long(memo->SendScintilla(QSB::SCI_GETLENGTH));
        memo->SendScintilla(QSB::SCI_GOTOPOS, length);
        Colourise(*memo, length);
        const double last = double(t.nsecsElapsed()) / 1e6;
        bench::ReportNote(QStringLiteral("ours: set %1 ms, first screen %2 ms after it, jump to the end and style it %3 ms")
                              .arg(set, 0, 'f', 1)
                              .arg(first - set, 0, 'f', 1)
                              .arg(last, 0, 'f', 1));
        // Each body passes -1 for the side it does not measure. The time reported here is the text
        // set plus its first screen, without the jump to the end.
        bench::ReportTime(first, -1);
    },
    [] {
        auto sci = Peer();
        QElapsedTimer t;
        t.start();
        sci->setText(Script());
        Colourise(*sci, FirstScreen(*sci));
        bench::ReportTime(-1, double(t.nsecsElapsed()) / 1e6);
    });

// 100 characters typed at the top, "/*" among the first and "*/" later; the
// longest step (edit, its restyle of the screen, and one slice of background
// work) is the stall.
double TypeAtTop(QsciScintilla& e, editor::TSyntResults* results)
{
    // This makes 100 characters: the comment opens at index 1 and closes at index 51. In between,
    // the open comment swallows the script below as far as the next closing mark, so a small edit
    // changes the meaning of much more text.
    QString typed = QStringLiteral("/*") + QString(48, u'x') + QStringLiteral("*/") + QString(48, u'y');
    double longest = 0;
    for (int i = 0; i < typed.size(); ++i) {
        QElapsedTimer t;
        t.start();
        // The typed characters are one byte each, so index i is also the byte position just behind
        // what has been typed so far.
        e.SendScintilla(QSB::SCI_GOTOPOS, long(i));
        const QByteArray c = QString(typed[i]).toUtf8();
        e.SendScintilla(QSB::SCI_ADDTEXT, long(c.size()), c.constData());
        Colourise(e, FirstScreen(e));
        // The peer has no separate analysis and passes null here.
        if (results) results->Continue(10);
        longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
    }
    return longest;
}

const bench::TRegister typing(
    "Syntax: typing 100 characters at the top of a 50 MB script (longest stall)",
    [] {
        auto memo = Ours();
        memo->SetText(Script());
        editor::TSyntResults* r = memo->SyntResults();
        // The first analysis is finished before typing starts, so the steps measure the work that
        // the edits cause.
        r->AnalyzeToCompletion();
        Colourise(*memo, FirstScreen(*memo));
        const double before = r->AnalysisMs();
        const double longest = TypeAtTop(*memo, r);
        QElapsedTimer t;
        t.start();
        r->AnalyzeToCompletion();
        // The analysis total has grown by the work during typing and by the completion just timed;
        // taking both the old total and the completion off leaves the typing share. With 900
        // before, 1,500 now and 400 for the completion, the note shows 200.
        bench::ReportNote(QStringLiteral("background analysis %1 ms while typing, %2 ms to complete after; tokens+ranges %3 MB")
                              .arg(r->AnalysisMs() - before - double(t.elapsed()), 0, 'f', 0)
                              .arg(t.elapsed())
                              .arg(double(r->MemoryUsed()) / 1048576.0, 0, 'f', 0));
        bench::ReportTime(longest, -1);
    },
    [] {
        auto sci = Peer();
        sci->setText(Script());
        Colourise(*sci, FirstScreen(*sci));
        bench::ReportTime(-1, TypeAtTop(*sci, nullptr));
    },
    [] { Script(); });

const QString& Small()
{
    // Cut once from the head of the script, so that both sides work on the same characters.
    static const QString s = Script().left(5000);
    return s;
}

constexpr int kSmallRuns = 1000;

const bench::TRegister small(
    "Syntax: full analysis of 5000 characters, 1000 times",
    [] {
        // One result object is reused for all the runs, as the peer reuses one editor, so
        // construction hardly counts.
        editor::TSyntResults r(Analyzer());
        for (int i = 0; i < kSmallRuns; ++i) {
            r.SetText(Small());
            bench::Keep(r.RangeCount());
        }
    },
    [] {
        auto sci = Peer();
        for (int i = 0; i < kSmallRuns; ++i) {
            sci->setText(Small());
            Colourise(*sci);
        }
    });

} // namespace
