// The main window's Edit commands on a 10 MB selection of the shared SQL window: Special Copy,
// UPPERCASE, Camel Case and Indent, each against a text tool making the same lines. A note
// tells whether the command was one undo step.

#include <QElapsedTimer>
#include <QFile>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UCopyAsLiteral.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

constexpr int kLines = 125000;   // of 80 characters and a line break: 10 MB

const QString& BigText()
{
    static const QString text = [] {
        QString s;
        s.reserve(kLines * 81);
        for (int i = 0; i < kLines; ++i) {
            s += QStringLiteral("select col_%1, 'it''s' from my_table_name where x_y = 1").arg(i, 7, 10, QLatin1Char('0')).leftJustified(80, u' ');
            s += u'\n';
        }
        return s;
    }();
    return text;
}

QString BigFile()
{
    const QString name = bench::TempPath("edit_10mb.sql");
    QFile f(name);
    if (f.open(QIODevice::WriteOnly)) f.write(BigText().toUtf8());
    return name;
}

// The shared window holding the big text, all of it selected.
editor::TSyntaxMemo* SelectedBigText()
{
    TFrmSQLWindow* w = bench::SharedSQLWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    m->SetText(BigText());
    m->SelectAll();
    m->setFocus();
    return m;
}

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Runs the main window's command on the selection (timed alone, with the repaint it causes);
// one undo step must give the text back.
void RunCommand(const char* action)
{
    editor::TSyntaxMemo* m = SelectedBigText();
    QAction* command = FrmMain->findChild<QAction*>(QString::fromLatin1(action));
    QElapsedTimer t;
    t.start();
    command->trigger();
    QCoreApplication::processEvents();
    bench::ReportTime(Ms(t), -1);
    m->undo();
    bench::ReportNote(QStringLiteral("%1: one undo step gives the text back: %2")
                          .arg(QLatin1String(action), m->Text() == BigText() ? QStringLiteral("yes") : QStringLiteral("NO")));
    m->SetText(QString());
}

void RunSed(const QStringList& script)
{
    QStringList args;
    for (const QString& s : script) args << QStringLiteral("-e") << s;
    args << bench::TempPath("edit_10mb.sql");
    bench::RunPeer(QStringLiteral("sed"), args);
}

const bench::TRegister rSpecial(
    "Special Copy (PL\\SQL) of a 10 MB selection (peer: sed making the same lines)",
    [] {
        editor::TSyntaxMemo* m = SelectedBigText();
        QElapsedTimer t;
        t.start();
        bench::Keep(USpecialCopy::SpecialCopy_PLSQL(m->SelText()).size());
        bench::ReportTime(Ms(t), -1);
        m->SetText(QString());
    },
    [] { RunSed({QStringLiteral("s/'/''/g"), QStringLiteral("s/^/'/"), QStringLiteral("s/$/' || chr(10) ||/")}); },
    [] { BigFile(); });

const bench::TRegister rUpper("UPPERCASE of a 10 MB selection (peer: sed upper-casing it)", [] { RunCommand("UppercaseAction"); },
                              [] { RunSed({QStringLiteral("s/.*/\\U&/")}); }, [] { BigFile(); });

const bench::TRegister rCamel("Camel Case of a 10 MB selection (peer: sed lower-casing, then upper-casing word starts)",
                              [] { RunCommand("CamelCaseAction"); },
                              [] { RunSed({QStringLiteral("s/.*/\\L&/"), QStringLiteral("s/\\(^\\|[ _]\\)\\([a-z]\\)/\\1\\U\\2/g")}); },
                              [] { BigFile(); });

const bench::TRegister rIndent("Indent of a 10 MB selection (peer: sed adding a tab to each line)", [] { RunCommand("IndentAction"); },
                               [] { RunSed({QStringLiteral("s/^/\\t/")}); }, [] { BigFile(); });

} // namespace
