// The log finder on a 1 GB log of 10 million lines, limits off, a 12-character text on 0.1% of
// the lines: the dialog's own Find, timed to its result, case-sensitive (peer: grep -F -c) and
// not (peer: grep -F -i -c), with the event loop's longest stall meanwhile and the matches shown.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <memory>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "tools/UFrmLogFinder.h"

namespace {

const char* const kText = "ORA-00600 xk";   // 12 characters

QString LogFile()
{
    const QString path = bench::TempPath("logfinder_1gb.log");
    if (QFileInfo(path).size() > 0) return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return path;
    QByteArray block;
    for (int i = 0; i < 10000000; ++i) {
        QByteArray line = "2026-12-15T03:00:00.000000+00:00 trace line " + QByteArray::number(i);
        if (i % 1000 == 7) line += " found ORA-00600 xk internal error";
        block += line.leftJustified(106, '.') + '\n';
        if (block.size() > (8 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return path;
}

void Find(bool caseSensitive)
{
    auto dlg = std::make_unique<TFrmLogFinder>();
    dlg->show();
    dlg->CBMBSizeLimit->setChecked(false);
    dlg->CBLogRowsLimit->setChecked(false);
    dlg->CBResultRowsLimit->setChecked(false);
    dlg->RBFromBeginning->setChecked(true);
    dlg->CBTextForFindCaseSensitive->setChecked(caseSensitive);
    dlg->EPathToLogFile->setText(LogFile());
    dlg->CBLogFinderText->setCurrentText(QString::fromLatin1(caseSensitive ? kText : "ora-00600 XK"));
    const double stall = bench::LongestStallMs([&] {
        dlg->bFind->click();
        while (dlg->bFind->text() != QLatin1String("Find")) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    });
    bench::ReportNote(QStringLiteral("%1; longest stall %2 ms").arg(dlg->SBLogFinder->currentMessage()).arg(stall, 0, 'f', 1));
}

// The count goes to a file: GNU grep stops at the first match when its output is /dev/null.
void Grep(const char* options)
{
    bench::RunPeer(QStringLiteral("sh"),
                   {QStringLiteral("-c"), QStringLiteral("grep %1 '%2' '%3'").arg(QLatin1String(options), QLatin1String(kText), LogFile())},
                   bench::TempPath("logfinder_grep.txt"));
}

void Remove() { QFile::remove(bench::TempPath("logfinder_1gb.log")); }

const bench::TRegister rCase("Log finder: a 12-character text in a 1 GB log of 10 million lines, limits off, case sensitive (peer: grep -F -c)",
                             [] { Find(true); }, [] { Grep("-F -c"); }, [] { LogFile(); });
const bench::TRegister rNoCase("Log finder: the same ignoring case (peer: grep -F -i -c)", [] { Find(false); },
                               [] { Grep("-F -i -c"); }, [] { LogFile(); }, Remove);

} // namespace
