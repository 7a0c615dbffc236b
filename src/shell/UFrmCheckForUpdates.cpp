/*
 * Takes an update from the check to the opened setup file. A check's result arrives in
 * HandleCheckForUpdatesTerminate, which offers the download. The download runs as a chain of
 * callbacks: DownloadUpdateProg asks for the length, DownloadSetup streams the file, Status shows
 * progress and DownloadEnded keeps or discards the result. pHTTPSend is the shared state: while it
 * is set, a second download is refused and check results are ignored. Hiding the window raises
 * pAbortInstall, which the later steps test before they go on.
 */
#include "shell/UFrmCheckForUpdates.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shell/UCheckForUpdates.h"
#include "shell/UFrmMain.h"

TFrmCheckForUpdates* FrmCheckForUpdates = nullptr;

using namespace UCheckForUpdates;

namespace {

QString Megabytes(qint64 Bytes)
{
    // 1048576 is 1024 * 1024, so 1572864 bytes read as "1.5".
    return QString::number(double(Bytes) / 1048576.0, 'f', 1);
}

void Busy(QProgressBar* Bar)
{
    // A range of 0 to 0 makes QProgressBar show its busy animation instead of a share done.
    Bar->setRange(0, 0);
}

} // namespace

TFrmCheckForUpdates::TFrmCheckForUpdates(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmCheckForUpdates"));
    setWindowTitle(QStringLiteral("Check for updates"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMinimumSize(450, 109);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout();
    Label1 = new QLabel(QStringLiteral("Current version:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    LabelCurrentVersion = new QLabel(Program_Version, this);
    LabelCurrentVersion->setObjectName(QStringLiteral("LabelCurrentVersion"));
    top->addWidget(Label1);
    top->addWidget(LabelCurrentVersion, 1);
    layout->addLayout(top);

    auto* result = new QHBoxLayout();
    LabelCheckResult = new QLabel(QStringLiteral("Checking for available updates..."), this);
    LabelCheckResult->setObjectName(QStringLiteral("LabelCheckResult"));
    LabelChangelog = new QLabel(QStringLiteral("<a href=\"changelog\">change log</a>"), this);
    LabelChangelog->setObjectName(QStringLiteral("LabelChangelog"));
    LabelChangelog->setCursor(Qt::PointingHandCursor);
    LabelChangelog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelChangelog->hide();
    // The link's target is only a marker: the label does not open links itself, so it emits
    // linkActivated and the handler opens the real address.
    connect(LabelChangelog, &QLabel::linkActivated, this, [this] { vcl::RunHandled(this, [this] { LabelChangelogClick(); }); });
    result->addWidget(LabelCheckResult, 1);
    result->addWidget(LabelChangelog);
    layout->addLayout(result);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    Busy(ProgressBar1);
    layout->addWidget(ProgressBar1);

    auto* bottom = new QHBoxLayout();
    const QString site = ServerUrl(QStringLiteral("/")).toString();
    // The address goes into rich text, so it is escaped.
    LabelLink = new QLabel(QStringLiteral("<a href=\"site\">%1</a>").arg(site.toHtmlEscaped()), this);
    LabelLink->setObjectName(QStringLiteral("LabelLink"));
    LabelLink->setCursor(Qt::PointingHandCursor);
    connect(LabelLink, &QLabel::linkActivated, this, [this] { vcl::RunHandled(this, [this] { LabelLinkClick(); }); });
    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    btnDownloadAndInstall = new QPushButton(QStringLiteral("Download && Install"), this);
    btnDownloadAndInstall->setObjectName(QStringLiteral("btnDownloadAndInstall"));
    btnDownloadAndInstall->hide();
    connect(btnDownloadAndInstall, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { DownloadUpdateProg(64); }); });
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    bottom->addWidget(LabelLink, 1);
    bottom->addWidget(btnDownloadAndInstall);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    TimerStayOnTop = new QTimer(this);
    TimerStayOnTop->setObjectName(QStringLiteral("TimerStayOnTop"));
    // Started only when a check result opens the window by itself, and stopped by hideEvent; in
    // between it brings the window to the front every 3 seconds.
    TimerStayOnTop->setInterval(3000);
    connect(TimerStayOnTop, &QTimer::timeout, this, [this] {
        if (!isVisible()) return;
        raise();
        activateWindow();
    });
}

TFrmCheckForUpdates::~TFrmCheckForUpdates()
{
    // A download running at the end goes without telling this window.
    if (pHTTPSend) {
        // Disconnected before the abort, so that no signal of the request reaches a window that is
        // being destroyed.
        pHTTPSend->disconnect();
        AbortRequest(pHTTPSend);
        pHTTPSend->deleteLater();
    }
    if (FSetupFile) {
        FSetupFile->cancelWriting();
        delete FSetupFile;
    }
    if (FrmCheckForUpdates == this) FrmCheckForUpdates = nullptr;
}

void TFrmCheckForUpdates::CheckOnlineUpdates()
{
    // Without an update address there is neither a check nor a window.
    if (UpdateUrl().isEmpty()) return;
    LabelCheckResult->setText(QStringLiteral("Checking for available updates..."));
    if (!pHTTPSend) {
        Busy(ProgressBar1);
        ProgressBar1->show();
    }
    // The check starts first because ExecDialog returns only when the window closes; the result
    // comes in while the dialog is open.
    UCheckForUpdates::CheckForUpdates();
    vcl::UI().ExecDialog(this);
}

void TFrmCheckForUpdates::HandleCheckForUpdatesTerminate(TCheckForUpdatesThread* Check)
{
    // A running download keeps its own texts.
    if (pHTTPSend) return;
    ProgressBar1->hide();
    if (Check->pExistNewVersion == nvExistNewVersion) {
        LabelCheckResult->setText(QStringLiteral("Available new version ") + Check->sNewVersion);
        // DownloadUpdateProg disables the button, so each new offer has to enable it again.
        btnDownloadAndInstall->setEnabled(true);
        btnDownloadAndInstall->show();
        LabelChangelog->show();
        // A hidden window means that the user did not ask for this check: it is shown without
        // blocking and kept in front by the timer. The other results below do not open the window.
        if (!isVisible()) {
            TimerStayOnTop->start();
            show();
        }
        return;
    }
    btnDownloadAndInstall->hide();
    LabelChangelog->hide();
    switch (Check->pExistNewVersion) {
    case nvNone: LabelCheckResult->setText(QStringLiteral("Could not be verified.")); break;
    case nvLatestVersion: LabelCheckResult->setText(QStringLiteral("You have the latest version.")); break;
    default: LabelCheckResult->setText(QStringLiteral("Could not connect to server.")); break;
    }
}

void TFrmCheckForUpdates::DownloadUpdateProg(int xVersion)
{
    if (pHTTPSend) return;
    // Any value other than 64 selects the second file.
    const QString path = xVersion == 64 ? QStringLiteral("/download/Kestrin64_Setup.deb")
                                        : QStringLiteral("/download/Kestrin_Setup.deb");
    const QUrl url = ServerUrl(path);
    btnDownloadAndInstall->setEnabled(false);
    LabelChangelog->hide();
    ProgressBar1->show();
    LabelCheckResult->setText(QStringLiteral("Downloading..."));
    Download = 0;
    pAbortInstall = false;
    // Leaves the busy look for an empty bar while the length is being asked for.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    // The length first, then the file; the module was loaded by the first request, so only
    // that one can find it missing: the download then ends as a failed one, and the error
    // names the module.
    try {
        pHTTPSend = GetFileHTTPLength(url, [this, url, path](qint64 Length) { DownloadSetup(url, path, Length); });
    } catch (const rtl::Exception&) {
        // The text has to be set before DownloadEnded, which recognises an error by this very
        // label. The exception then goes on to RunHandled in the button's handler.
        LabelCheckResult->setText(QStringLiteral("Error update."));
        DownloadEnded(false);
        throw;
    }
}

void TFrmCheckForUpdates::DownloadSetup(const QUrl& url, const QString& path, qint64 Length)
{
    // The length request is over. Clearing it here means that the early returns below leave no
    // request marked as running.
    pHTTPSend = nullptr;
    if (pAbortInstall) {
        DownloadEnded(false);
        return;
    }
    // Status needs the length later. 10485760 bytes give the bar a range up to 10240; a file under
    // one kilobyte still gets 1, since 0 would mean busy.
    FExpected = Length;
    // The bar counts kilobytes, so a setup of any size fits its range.
    if (Length < 0) Busy(ProgressBar1);
    else ProgressBar1->setRange(0, int(std::max<qint64>(1, Length / 1024)));
    // QSaveFile writes to a temporary file and takes the final name only on commit, so a broken
    // download does not appear under the setup's name. It has no parent: DownloadEnded or the
    // destructor deletes it.
    auto* file = new QSaveFile(QDir(QDir::tempPath()).filePath(path.section(u'/', -1)));
    FSetupFile = file;
    if (!file->open(QIODevice::WriteOnly)) {
        LabelCheckResult->setText(QStringLiteral("Error update."));
        DownloadEnded(false);
        return;
    }
    pHTTPSend = DownloadFileHTTP(url, file, [this](qint64 Bytes) { Status(Bytes); }, [this](bool Ok) {
        // Cleared before DownloadEnded, whose close() leads to hideEvent: a request still set
        // there would be aborted and the download marked as cancelled.
        pHTTPSend = nullptr;
        DownloadEnded(Ok && !pAbortInstall);
    });
}

void TFrmCheckForUpdates::Status(qint64 Bytes)
{
    // Bytes is the size of the new piece, not the total. After 1572864 of 10485760 bytes the label
    // reads "Downloading (1.5mb / 10.0mb)" and the bar stands at 1536; more bytes than announced
    // leave it at its end.
    Download += Bytes;
    const QString text = FExpected < 0
        ? QStringLiteral("Downloading (%1mb)").arg(Megabytes(Download))
        : QStringLiteral("Downloading (%1mb / %2mb)").arg(Megabytes(Download), Megabytes(FExpected));
    // The bar moves by the kilobyte while the label's rounded megabytes may stay the same.
    if (FExpected >= 0) ProgressBar1->setValue(int(std::min<qint64>(Download, FExpected) / 1024));
    if (text != LabelCheckResult->text()) LabelCheckResult->setText(text);
}

void TFrmCheckForUpdates::DownloadEnded(bool Ok)
{
    QString saved;
    if (QSaveFile* file = FSetupFile) {
        // The member is cleared first, so that the file is released only once, here.
        FSetupFile = nullptr;
        // saved gets a name only after a successful commit; a failed one falls through to
        // cancelWriting and nothing is opened.
        if (Ok && file->commit()) saved = file->fileName();
        else file->cancelWriting();
        delete file;
    }
    // An error text stays readable, while a progress text would be stale and is cleared.
    const bool error = LabelCheckResult->text() == QLatin1String("Error update.");
    if (!error) LabelCheckResult->clear();
    ProgressBar1->hide();
    Busy(ProgressBar1);
    LabelChangelog->show();
    if (saved.isEmpty() || pAbortInstall) return;
    vcl::UI().OpenUrl(QUrl::fromLocalFile(saved));
    close();
    // close() is a request that the main window may refuse, so the program can stay open after the
    // setup has been handed over.
    if (FrmMain) FrmMain->close();
}

void TFrmCheckForUpdates::LabelChangelogClick()
{
    vcl::UI().OpenUrl(ServerUrl(QStringLiteral("/download/changelog.txt")));
}

void TFrmCheckForUpdates::LabelLinkClick()
{
    vcl::UI().OpenUrl(ServerUrl(QStringLiteral("/")));
}

void TFrmCheckForUpdates::hideEvent(QHideEvent* e)
{
    TimerStayOnTop->stop();
    if (pHTTPSend) {
        // The flag goes up before the abort, so a callback that the abort sets off already finds
        // it.
        pAbortInstall = true;
        AbortRequest(pHTTPSend);
    }
    TBaseForm::hideEvent(e);
}
