// Session restore with 50 SQL windows holding 1 MB each: the backup (the longest stall of the
// event loop while the texts are taken and the writer writes) against cp of the file it wrote,
// and the restore of that session kept on exit (all windows back) against cat of the file.

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmRestoreWindows.h"

namespace {

constexpr int kBytesPerWindow = 1 << 20;

// Fewer windows (KESTRIN_BENCH_RESTORE_WINDOWS) for a run under callgrind.
int Windows()
{
    const int n = qEnvironmentVariableIntValue("KESTRIN_BENCH_RESTORE_WINDOWS");
    return n > 0 ? n : 50;
}

QString Text()
{
    static const QString text = [] {
        QString t;
        const QString line = QStringLiteral("select empno, ename, sal from emp where deptno = 10; -- Grüße\r\n");
        while (t.size() < kBytesPerWindow) t += line;
        return t;
    }();
    return text;
}

using bench::TAside;

void CloseWindows()
{
    for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList()) {
        if (auto* w = qobject_cast<TFrmMDIChild*>(sub->widget())) w->HasCloseQuery = false;
        delete sub;
    }
    QCoreApplication::processEvents();
}

void OpenWindows()
{
    for (int i = 0, n = Windows(); i < n; ++i) UObjectsOperations::NewSQLWindowWithText(Text(), QString());
    QCoreApplication::processEvents();
}

void BackupOurs()
{
    TAside aside;
    UFrmRestoreWindows::EndStartupCheck();
    OpenWindows();
    QFile::remove(UFrmRestoreWindows::GetRestoreFileName());
    // The editors have lexed their texts before the figure starts.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    // Each side's sync waits for its own file only: without this the first of the two (ours)
    // also waited for what the file system held from other programs and earlier figures (the
    // same cp and sync run twice in a row: the first took 1.2 to 1.5 times the second).
    ::sync();
    QElapsedTimer t;
    t.start();
    const double stall = bench::LongestStallMs([] {
        UFrmRestoreWindows::SaveBackupWindowsForRestore(false);
        bench::WaitFor([] { return QFileInfo::exists(UFrmRestoreWindows::GetRestoreFileName()); });
    });
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const QString copy = bench::TempPath("restore_copy.xml");
    ::sync();
    QElapsedTimer p;
    p.start();
    // A copy as durable as the program's own write (which syncs before it replaces the file).
    bench::RunPeer(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync \"$1\""),
                                          UFrmRestoreWindows::GetRestoreFileName(), copy});
    bench::ReportTime(ms, double(p.nsecsElapsed()) / 1e6);
    bench::ReportNote(QStringLiteral("longest stall %1 ms; file %2 MB")
                          .arg(stall, 0, 'f', 1)
                          .arg(double(QFileInfo(copy).size()) / 1048576.0, 0, 'f', 1));
    QFile::remove(copy);
    CloseWindows();
}

void RestoreOurs()
{
    TAside aside;
    OpenWindows();
    UFrmRestoreWindows::SaveBackupWindowsForRestore(true);
    CloseWindows();
    const QString file = UFrmRestoreWindows::GetRestoreFileName();
    QElapsedTimer offer;
    offer.start();
    UFrmRestoreWindows::CanShowingRestoreWindows(nullptr);
    const double offerMs = double(offer.nsecsElapsed()) / 1e6;
    QElapsedTimer t;
    t.start();
    const double stall = bench::LongestStallMs([] {
        UFrmRestoreWindows::BeginStartupCheck();
        UFrmRestoreWindows::CheckRestoreWindows();
    });
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const int back = FrmMain->MdiArea()->subWindowList().size();
    QElapsedTimer p;
    p.start();
    bench::RunPeer(QStringLiteral("cat"), {file});
    bench::ReportTime(ms, double(p.nsecsElapsed()) / 1e6);
    bench::ReportNote(QStringLiteral("file read and offered in %1 ms; longest stall %2 ms; %3 windows back")
                          .arg(offerMs, 0, 'f', 1)
                          .arg(stall, 0, 'f', 1)
                          .arg(back));
    UFrmRestoreWindows::WaitForBackups();
    CloseWindows();
    QFile::remove(file);
}

void Nothing() {}

const bench::TRegister backup("Session restore: backup of 50 SQL windows of 1 MB (texts taken, file written) vs. cp and sync of the file",
                              BackupOurs, Nothing);
const bench::TRegister restore("Session restore: restoring 50 kept SQL windows of 1 MB vs. cat of the file", RestoreOurs,
                               Nothing);

} // namespace
