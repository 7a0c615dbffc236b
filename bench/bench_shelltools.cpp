// The shell's tools on big inputs: the Files panel opening a folder of 20,000
// files with two masks (against find with the same two patterns), RunCMD
// collecting 1,000,000 lines (against cat through a pipe) and the update
// download of 200 MB from a local server (against curl), with the longest stall
// of the event loop while ours runs.

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTreeWidget>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UConsoleOutput.h"
#include "platform/data/MemTableEh.h"
#include "shell/UCheckForUpdates.h"
#include "shell/UFrmFiles.h"
#include "shell/UpdateServer.h"

namespace {

constexpr int kFolderFiles = 20000;
constexpr int kLines = 1000000;
constexpr qint64 kDownloadBytes = 200LL * 1048576;

QString Folder()
{
    return bench::TempPath("files20k");
}

void MakeFolder()
{
    if (QDir(Folder()).exists()) return;
    QDir().mkpath(Folder());
    const char* const kinds[] = {"sql", "pck", "txt", "sql"};
    for (int i = 0; i < kFolderFiles; ++i) {
        QFile f(QStringLiteral("%1/file%2.%3").arg(Folder()).arg(i).arg(QLatin1String(kinds[i % 4])));
        f.open(QIODevice::WriteOnly);
    }
}

void OpenFolder()
{
    static TFrmFiles* panel = [] {
        auto* p = new TFrmFiles();
        p->MT_Files->AppendRecord({1, Folder(), true, QStringLiteral("sql;pck"), QString(), QStringLiteral("Big"), 0, QVariant(), 1});
        return p;
    }();
    panel->DrawTree();
    panel->TVFilesExpanding(panel->TVFiles->topLevelItem(0));
    bench::Keep(panel->TVFiles->topLevelItem(0)->childCount());
}

const bench::TRegister folder(
    "Files panel: open a folder of 20,000 files with two masks", [] { OpenFolder(); },
    [] {
        bench::RunPeer(QStringLiteral("find"), {Folder(), QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("("),
                                                QStringLiteral("-iname"), QStringLiteral("*.sql"), QStringLiteral("-o"),
                                                QStringLiteral("-iname"), QStringLiteral("*.pck"), QStringLiteral(")")});
    },
    [] { MakeFolder(); });

QString Lines()
{
    const QString file = bench::TempPath("lines.txt");
    if (!QFile::exists(file)) {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        QByteArray block;
        for (int i = 0; i < kLines; ++i) {
            block += QByteArray::number(i).rightJustified(10, '0') + QByteArray(69, 'x') + '\n';
            if (block.size() > (1 << 20)) {
                f.write(block);
                block.clear();
            }
        }
        f.write(block);
    }
    return file;
}

const bench::TRegister runcmd(
    "RunCMD: 1,000,000 lines (80 MB) into a list",
    [] {
        UConsoleOutput::TOutputLines out;
        const double stall = bench::LongestStallMs(
            [&] { UConsoleOutput::RunCMD(QStringLiteral("cat ") + Lines(), &out, QDir::tempPath()); });
        bench::Keep(out.Count());
        bench::ReportNote(QStringLiteral("longest stall %1 ms").arg(stall, 0, 'f', 1));
    },
    [] { bench::RunPeer(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat '%1' | cat").arg(Lines())}); },
    [] { Lines(); });

// The server answers on a thread of its own, so curl can be served while this thread waits.
struct TServerThread {
    QThread Thread;
    QObject* Context = new QObject();
    shelltest::TUpdateServer* Server = nullptr;
    TServerThread()
    {
        Context->moveToThread(&Thread);
        Thread.start();
        QMetaObject::invokeMethod(
            Context,
            [this] {
                Server = new shelltest::TUpdateServer();
                Server->Set(QStringLiteral("/download/setup.deb"), {200, QByteArray(kDownloadBytes, 's'), {}, false, -1});
                Server->Set(QStringLiteral("/download/small"), {200, QByteArray(1000, 's'), {}, false, -1});
            },
            Qt::BlockingQueuedConnection);
    }
};

TServerThread& DownloadServer()
{
    static TServerThread* server = new TServerThread();
    return *server;
}

const bench::TRegister download(
    "Update download: 200 MB from a local server",
    [] {
        QFile to(bench::TempPath("setup.deb"));
        to.open(QIODevice::WriteOnly);
        QEventLoop loop;
        const double stall = bench::LongestStallMs([&] {
            UCheckForUpdates::DownloadFileHTTP(QUrl(DownloadServer().Server->Url() + QStringLiteral("/download/setup.deb")), &to, {},
                                               [&](bool) { loop.quit(); });
            loop.exec();
        });
        bench::Keep(to.size());
        bench::ReportNote(QStringLiteral("longest stall %1 ms").arg(stall, 0, 'f', 1));
    },
    [] {
        bench::RunPeer(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                DownloadServer().Server->Url() + QStringLiteral("/download/setup.deb")});
    },
    [] {
        // The network's first request sets itself up (proxy, threads): not the download's work.
        QBuffer small;
        small.open(QIODevice::WriteOnly);
        QEventLoop loop;
        UCheckForUpdates::DownloadFileHTTP(QUrl(DownloadServer().Server->Url() + QStringLiteral("/download/small")), &small, {},
                                           [&](bool) { loop.quit(); });
        loop.exec();
    });

} // namespace
