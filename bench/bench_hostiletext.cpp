// Typing on hostile text: a key typed into a 1 MB single-line script at the line's start and at
// its end, into the middle of 200,000 nested parentheses on one line, and into 20,000 nested
// BEGIN blocks; ours (the editor with the PL/SQL analyzer, its marks and its painting) against a
// bare QsciScintilla on the same text in the same run. A key's cost runs from the key press to
// its repaint; the longest stall is the longest turn of the event loop in the half second
// after the key (the background analysis and what follows it).

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <memory>

#include "Bench.h"
#include "core/UDM.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

using QSB = QsciScintillaBase;

constexpr int kKeys = 5;

editor::TSyntAnalyzer* Analyzer()
{
    static editor::TSyntAnalyzer* a = UDM::CreateSyntAnalyzerPLSQL(QCoreApplication::instance());
    return a;
}

const QString& OneLine()
{
    static const QString s = [] {
        const QString piece = QStringLiteral("begin x := f(a, 'b') + 1; end; ");
        return piece.repeated(1024 * 1024 / piece.size());
    }();
    return s;
}

const QString& Parentheses()
{
    static const QString s = QString(200000, u'(') + QString(200000, u')');
    return s;
}

const QString& Blocks()
{
    static const QString s = QStringLiteral("begin\n").repeated(20000) + QStringLiteral("null;\n") + QStringLiteral("end;\n").repeated(20000);
    return s;
}

std::unique_ptr<QsciScintilla> Editor(bool ours, const QString& text)
{
    std::unique_ptr<QsciScintilla> e;
    if (ours) {
        auto memo = std::make_unique<editor::TSyntaxMemo>();
        memo->SetSyntAnalyzer(Analyzer());
        memo->SetText(text);
        e = std::move(memo);
    } else {
        // The editor's font: the cost of laying out a long line depends on it.
        e = std::make_unique<QsciScintilla>();
        e->setUtf8(true);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
        e->setFont(font);
        e->setText(text);
    }
    e->resize(800, 600);
    e->show();
    QApplication::processEvents();
    return e;
}

// The longest turn of the event loop over the next Ms milliseconds.
double LongestTurn(int ms)
{
    QElapsedTimer all;
    all.start();
    double longest = 0;
    while (all.elapsed() < ms) {
        QElapsedTimer t;
        t.start();
        QApplication::processEvents();
        longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
    }
    return longest;
}

struct TKeys {
    double PerKeyMs = 0;
    double StallMs = 0;
};

// Keys typed at a byte position (-1: the end), each after the editor came to rest.
TKeys Type(QsciScintilla& e, long at)
{
    TKeys out;
    for (int k = 0; k < kKeys; ++k) {
        const long pos = at < 0 ? long(e.SendScintilla(QSB::SCI_GETLENGTH)) : at;
        e.SendScintilla(QSB::SCI_GOTOPOS, pos);
        e.viewport()->repaint();
        LongestTurn(100);
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&e, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&e, &release);
        QApplication::processEvents();
        e.viewport()->repaint();
        out.PerKeyMs += double(t.nsecsElapsed()) / 1e6 / kKeys;
        out.StallMs = std::max(out.StallMs, LongestTurn(500));
    }
    return out;
}

TKeys GPeer;

void Figure(bool ours, const QString& text, long at)
{
    auto e = Editor(ours, text);
    const TKeys keys = Type(*e, at);
    if (!ours) {
        GPeer = keys;
        bench::ReportTime(-1, keys.PerKeyMs);
        return;
    }
    bench::ReportTime(keys.PerKeyMs, -1);
    const editor::TSyntResults* results = static_cast<editor::TSyntaxMemo&>(*e).SyntResults();
    bench::ReportNote(QStringLiteral("per key %1 ms (QsciScintilla alone %2 ms); longest stall after a key %3 ms (alone %4 ms); "
                                     "block analysis after the last key %5 of %6 tokens")
                          .arg(keys.PerKeyMs, 0, 'f', 1)
                          .arg(GPeer.PerKeyMs, 0, 'f', 1)
                          .arg(keys.StallMs, 0, 'f', 1)
                          .arg(GPeer.StallMs, 0, 'f', 1)
                          .arg(results ? results->TokensAnalysedSinceEdit() : 0)
                          .arg(results ? results->TokenCount() : 0));
}

const bench::TRegister rLineStart("Typing: a key at the start of a 1 MB single-line script (peer: QsciScintilla alone; goal 1.2)",
                                  [] { Figure(true, OneLine(), 0); }, [] { Figure(false, OneLine(), 0); }, [] { OneLine(); });
const bench::TRegister rLineEnd("Typing: a key at the end of a 1 MB single-line script (peer: QsciScintilla alone; goal 1.2)",
                                [] { Figure(true, OneLine(), -1); }, [] { Figure(false, OneLine(), -1); }, [] { OneLine(); });
const bench::TRegister rParens("Typing: a key amid 200,000 nested parentheses on one line (peer: QsciScintilla alone; goal 1.5, no stall over 50 ms)",
                               [] { Figure(true, Parentheses(), 200000); }, [] { Figure(false, Parentheses(), 200000); }, [] { Parentheses(); });
const bench::TRegister rBlocks("Typing: a key amid 20,000 nested BEGIN blocks (peer: QsciScintilla alone; goal 50 ms a key)",
                               [] { Figure(true, Blocks(), long(Blocks().indexOf(QStringLiteral("null")))); },
                               [] { Figure(false, Blocks(), long(Blocks().indexOf(QStringLiteral("null")))); }, [] { Blocks(); });

} // namespace
