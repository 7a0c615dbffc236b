// The editors' reading aids on a 50 MB script in the shared SQL window: a caret move that
// marks the uses of the declared variable under it (and drops the marks of the last one),
// against the same move in a bare editor on the same analyzer; both with the repaint.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UPreferences.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

constexpr int kMoves = 200;

// KESTRIN_BENCH_SYNTAX_MB picks a smaller script.
const int kScriptMb = [] {
    const int n = qEnvironmentVariableIntValue("KESTRIN_BENCH_SYNTAX_MB");
    return n > 0 ? n : 50;
}();

const QString& Script()
{
    static const QString script = [] {
        QString s;
        const qsizetype target = qsizetype(kScriptMb) * 1024 * 1024;
        s.reserve(target + 4096);
        for (int i = 0; s.size() < target; ++i)
            s += QStringLiteral(
                     "create or replace procedure pr_%1 is\n"
                     "  v_total number(12,2);\n  c_max constant number := 100;\n  v_name varchar2(100);\nbegin\n"
                     "  select name into v_name from t_%1 where id = c_max;\n"
                     "  for r in (select * from t_%1) loop\n    v_total := v_total + r.id;\n  end loop;\n"
                     "  if v_name is null then v_name := 'none'; end if;\nend pr_%1;\n/\n")
                     .arg(i);
        return s;
    }();
    return script;
}

// Caret places spread over the whole text, each on a use of v_total or of a column.
const std::vector<int>& Places()
{
    static const std::vector<int> places = [] {
        std::vector<int> p;
        const QString& s = Script();
        const qsizetype step = s.size() / kMoves;
        for (int i = 0; i < kMoves; ++i) {
            const qsizetype at = s.indexOf(i % 2 ? QLatin1String("v_total +") : QLatin1String("r.id;"), step * i);
            p.push_back(int(at < 0 ? 0 : at) + 2);
        }
        return p;
    }();
    return places;
}

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Moves the caret to each place and lets the editor paint; the mean and longest move in ms.
void Moves(editor::TSyntaxMemo* m, double& mean, double& longest)
{
    QElapsedTimer t;
    double total = 0;
    longest = 0;
    for (int p : Places()) {
        t.start();
        m->SetCaretCharPos(p);
        QCoreApplication::processEvents();   // the editor tells the move as it paints
        const double ms = Ms(t);
        total += ms;
        longest = std::max(longest, ms);
    }
    mean = total / kMoves;
}

double gPeerMean = -1;

const bench::TRegister rMarks(
    "Editor: caret move with the marks of the declared variable under it in a 50 MB script, ms per move "
    "(peer: the same editor and analysis without the window's marks)",
    [] {
        TFrmSQLWindow* w = bench::SharedSQLWindow();
        editor::TSyntaxMemo* m = w->SMSQLWin;
        Prefs().Set(Pref::CBHightlightVariables, true);
        m->SetText(Script());
        m->SyntResults()->AnalyzeToCompletion();
        m->setFocus();
        // The first move makes the set of declared names of this analysis.
        QElapsedTimer t;
        t.start();
        m->SetCaretCharPos(Places().front());
        QCoreApplication::processEvents();
        const double first = Ms(t);
        double mean = 0, longest = 0;
        Moves(m, mean, longest);
        // The marks' own share: the window's caret handler alone at each place.
        double marks = 0, marksLongest = 0;
        int marked = 0;
        for (int p : Places()) {
            m->SetCaretCharPos(p);
            t.restart();
            w->SMSQLWinCaretPosChanged(m);
            const double ms = Ms(t);
            marks += ms;
            marksLongest = std::max(marksLongest, ms);
            marked += w->FHightLightVariable.isEmpty() ? 0 : 1;
        }
        bench::ReportTime(mean, gPeerMean);
        bench::ReportNote(QStringLiteral("the marks alone %1 ms per move (longest %2); longest move %3 ms; first move of "
                                         "the analysis (its declared names) %4 ms; %5 of %6 moves on a declared variable")
                              .arg(marks / kMoves, 0, 'f', 2)
                              .arg(marksLongest, 0, 'f', 2)
                              .arg(longest, 0, 'f', 1)
                              .arg(first, 0, 'f', 1)
                              .arg(marked)
                              .arg(kMoves));
        m->SetText(QString());
    },
    [] {
        auto m = std::make_unique<editor::TSyntaxMemo>();
        m->resize(800, 600);
        m->SetSyntAnalyzer(bench::SharedSQLWindow()->SMSQLWin->SyntAnalyzer());
        m->SetText(Script());
        m->SyntResults()->AnalyzeToCompletion();
        m->show();
        QCoreApplication::processEvents();
        double longest = 0;
        Moves(m.get(), gPeerMean, longest);
    });

} // namespace
