// The search window on big scripts in an editor with the PL/SQL analyzer, as in a script
// window: Search All of a word in 10 MB and in 50 MB (peer: grep -o -F | wc -l on the same
// file), of a regular expression in 50 MB (peer: grep -o -P | wc -l), and Replace All of
// 100,000 occurrences in 50 MB (peer: sed 's/x/y/g'), with a note that one undo step gives the
// text back and the times of that undo and its redo. Each line is the window's own click, timed
// to its end.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QCheckBox>
#include <QRadioButton>
#include <memory>

#include "Bench.h"
#include "core/UDM.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

// One line in eight holds the word once: 100,000 of them in 50 MB.
constexpr int kLineBytes = 64;
constexpr const char* kWord = "kestrel_total";
constexpr const char* kRegExp = "kestrel_\\w+ := \\d+";

const QString& Text(int mb)
{
    static QString texts[2];
    QString& s = texts[mb == 10 ? 0 : 1];
    if (s.isEmpty()) {
        const qsizetype target = qsizetype(mb) * 1024 * 1024;
        s.reserve(target + 256);
        for (int i = 0; s.size() < target; ++i) {
            const QString line = i % 8 == 0
                ? QStringLiteral("  %1 := %2; -- running sum of row %3").arg(QLatin1String(kWord)).arg(i % 1000).arg(i)
                : QStringLiteral("  insert into t_%1 (id, name) values (%2, 'name');").arg(i % 97).arg(i);
            s += line.leftJustified(kLineBytes - 1, u' ');
            s += u'\n';
        }
    }
    return s;
}

QString File(int mb)
{
    const QString name = bench::TempPath(mb == 10 ? "search_10mb.sql" : "search_50mb.sql");
    if (QFileInfo(name).size() != Text(mb).size()) {   // ASCII: a byte a character
        QFile f(name);
        if (f.open(QIODevice::WriteOnly)) f.write(Text(mb).toUtf8());
    }
    return name;
}

editor::TSyntaxMemo* Memo()
{
    static editor::TSyntaxMemo* memo = [] {
        auto* m = new editor::TSyntaxMemo;
        m->resize(800, 600);
        m->SetSyntAnalyzer(UDM::CreateSyntAnalyzerPLSQL(m));
        return m;
    }();
    return memo;
}

TFrmSearchAndReplaceText* Window(int mb, const char* text, bool regExp)
{
    editor::TSyntaxMemo* m = Memo();
    if (m->CharCount() != Text(mb).size() || m->isModified()) {
        m->SetText(Text(mb));
        m->setModified(false);
    }
    m->SetCaretPos({0, 0});
    UFrmSearchAndReplaceText::CreateSearchWindow(nullptr, m);
    TFrmSearchAndReplaceText* f = FrmSearchAndReplaceText;
    f->cbSearchText->setCurrentText(QString::fromLatin1(text));
    f->cbReplaceText->setCurrentText(QStringLiteral("kestrel_sum"));
    f->cbSearchCaseSensitive->setChecked(true);
    f->cbSearchWholeWords->setChecked(false);
    f->cbRegularExpression->setChecked(regExp);
    f->rbScopeGlobal->setChecked(true);
    QCoreApplication::processEvents();
    return f;
}

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The click alone is timed and measured (the text is set before, the check after).
void Click(QPushButton* b)
{
    bench::ResetPeakKb();
    const long before = bench::PeakKb();
    QElapsedTimer t;
    t.start();
    b->click();
    bench::ReportTime(Ms(t), -1);
    bench::ReportMemory(double(bench::PeakKb() - before) / 1024.0, -1);
}

void SearchAll(int mb, const char* text, bool regExp)
{
    TFrmSearchAndReplaceText* f = Window(mb, text, regExp);
    Click(f->bSearchAll);
    bench::ReportNote(QStringLiteral("%1 MB: %2").arg(mb).arg(f->LabelState->text().simplified()));
}

void Grep(int mb, const char* option, const char* text)
{
    bench::RunPeer(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("grep -o %1 '%2' '%3' | wc -l")
                                                                     .arg(QLatin1String(option), QLatin1String(text), File(mb))});
}

const bench::TRegister r10("Search All of a word in a 10 MB script, case sensitive (peer: grep -o -F | wc -l)",
                           [] { SearchAll(10, kWord, false); }, [] { Grep(10, "-F", kWord); }, [] { File(10); });

const bench::TRegister r50("Search All of a word in a 50 MB script, case sensitive (peer: grep -o -F | wc -l)",
                           [] { SearchAll(50, kWord, false); }, [] { Grep(50, "-F", kWord); }, [] { File(50); });

const bench::TRegister rRegExp("Search All of a regular expression in a 50 MB script (peer: grep -o -P | wc -l)",
                               [] { SearchAll(50, kRegExp, true); }, [] { Grep(50, "-P", kRegExp); }, [] { File(50); });

const bench::TRegister rReplace(
    "Replace All of 100,000 occurrences in a 50 MB script (peer: sed 's/x/y/g')",
    [] {
        TFrmSearchAndReplaceText* f = Window(50, kWord, false);
        Click(f->bReplaceAll);
        editor::TSyntaxMemo* m = Memo();
        const QString label = f->LabelState->text().simplified();
        // Undo and redo of the replacement's steps, which the editor hears of once each.
        QElapsedTimer t;
        t.start();
        m->undo();
        const double undoMs = Ms(t);
        const bool back = m->Text() == Text(50);
        t.restart();
        m->redo();
        const double redoMs = Ms(t);
        m->undo();
        bench::ReportNote(QStringLiteral("%1; one undo step gives the text back: %2; undo %3 ms, redo %4 ms")
                              .arg(label, back ? QStringLiteral("yes") : QStringLiteral("NO"))
                              .arg(undoMs, 0, 'f', 0)
                              .arg(redoMs, 0, 'f', 0));
    },
    [] {
        bench::RunPeer(QStringLiteral("sed"),
                       {QStringLiteral("s/%1/kestrel_sum/g").arg(QLatin1String(kWord)), File(50)});
    },
    [] { File(50); },
    // The editor's text goes, and with it the analysis it would go on with in the background
    // while later figures run their event loops.
    [] {
        Memo()->SetText(QString());
        Memo()->setModified(false);
    });

} // namespace
