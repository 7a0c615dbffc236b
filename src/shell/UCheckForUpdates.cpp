/*
 * Fetches the published version text from the update server, compares it with the running
 * program's own, and supplies the HTTP calls for a download. CheckForUpdates creates a check and
 * starts it; the reply is gathered in memory, Finish turns it into a result, and the Terminated
 * signal carries that to the form. The global pointer to the latest check decides whose result is
 * shown, so it must be set before the check starts and cleared only after the signal. Requests go
 * through StartRequest, which looks up the network module's entry point by name and passes on the
 * shared timeout.
 */
#include "shell/UCheckForUpdates.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QPointer>
#include <QRegularExpression>

#include <memory>

#include "KestrinVersion.h"
#include "modules/net/NetModule.h"
#include "platform/rtl/Modules.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "shell/UFrmCheckForUpdates.h"
#include "shell/UFrmMain.h"

namespace UCheckForUpdates {

TCheckForUpdatesThread* CheckForUpdatesThread = nullptr;

namespace {

// Read when a request starts, so a change affects later requests only.
int FRequestTimeout = 30000;
const qint64 kDownloadPiece = 256 * 1024;

// major.minor.release as three numbers; raises EConvertError for any other text.
void SplitVersion(const QString& Version, qint64 (&Parts)[3])
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9})\\.(\\d{1,9})\\.(\\d{1,9})$"));
    const QRegularExpressionMatch m = form.match(Version.trimmed());
    if (!m.hasMatch()) throw rtl::EConvertError(QStringLiteral("'%1' is not a valid version").arg(Version));
    for (int i = 0; i < 3; ++i) Parts[i] = m.captured(i + 1).toLongLong();
}

// The cast is unchecked: TEntry must be the exact signature of the function named.
template <class TEntry>
TEntry Net(const char* Function)
{
    return reinterpret_cast<TEntry>(rtl::ModuleFunction(QString::fromLatin1(netmodule::kModule), Function));
}

QObject* StartRequest(const QUrl& Url, bool Head, qint64 PieceBytes, netmodule::THandlers Handlers)
{
    return Net<netmodule::TStart>(netmodule::kStart)(Url, Head, FRequestTimeout, PieceBytes, std::move(Handlers));
}

} // namespace

QString UpdateUrl()
{
    if (qEnvironmentVariableIsSet("KESTRIN_UPDATE_URL")) return qEnvironmentVariable("KESTRIN_UPDATE_URL").trimmed();
    return QStringLiteral(KESTRIN_UPDATE_URL);
}

QUrl ServerUrl(const QString& Path)
{
    // Trailing slashes go because Path brings its own leading one.
    QString base = UpdateUrl();
    while (base.endsWith(u'/')) base.chop(1);
    return QUrl(base + Path);
}

void SetRequestTimeout(int Milliseconds)
{
    FRequestTimeout = Milliseconds;
}

int RequestTimeout()
{
    return FRequestTimeout;
}

TCheckForUpdatesThread::TCheckForUpdatesThread(QObject* owner) : QObject(owner) {}

void TCheckForUpdatesThread::Start()
{
    // Stays the result unless a version is found and compared, so a good reply without the tag
    // also counts as no connection.
    pExistNewVersion = nvNotConnect;
    auto body = std::make_shared<QByteArray>();
    // The owner may destroy the check while the request runs; the guarded pointer then turns the
    // late reply into a no-op.
    QPointer<TCheckForUpdatesThread> self(this);
    netmodule::THandlers handlers;
    handlers.Data = [body](const QByteArray& Piece) { body->append(Piece); };
    handlers.Done = [self, body](bool Ok, qint64) {
        if (self) self->Finish(Ok, *body);
    };
    try {
        StartRequest(ServerUrl(QStringLiteral("/download/updates.xml")), false, 0, std::move(handlers));
    } catch (const rtl::Exception&) {
        // Without the network module the check finds no connection, as without a network.
        QMetaObject::invokeMethod(this, [this] { Finish(false, QByteArray()); }, Qt::QueuedConnection);
    }
}

void TCheckForUpdatesThread::Finish(bool Ok, const QByteArray& Body)
{
    if (Ok) {
        sNewVersion = GetUpdVersionInf(rtl::DecodeText(Body));
        if (!sNewVersion.isEmpty()) {
            try {
                pExistNewVersion = ChechUpdXMLOnNewVersion(sNewVersion) ? nvExistNewVersion : nvLatestVersion;
            } catch (const rtl::Exception&) {
                // A malformed version such as "2.4" ends here, with sNewVersion still holding the
                // text.
                pExistNewVersion = nvNotConnect;
            }
        }
    }
    // Emitted before the global is cleared, since the slot compares against it. Deletion is
    // deferred because this object's own code is still running.
    emit Terminated(this);
    if (CheckForUpdatesThread == this) CheckForUpdatesThread = nullptr;
    deleteLater();
}

void CheckForUpdates()
{
    if (UpdateUrl().isEmpty()) return;
    auto* check = new TCheckForUpdatesThread(qApp);
    // An earlier check is not stopped; it finishes, finds another pointer here and leaves it
    // alone.
    CheckForUpdatesThread = check;
    QObject::connect(check, &TCheckForUpdatesThread::Terminated, check, [](TCheckForUpdatesThread* c) {
        // A newer check's result wins.
        if (c == CheckForUpdatesThread && FrmCheckForUpdates) FrmCheckForUpdates->HandleCheckForUpdatesTerminate(c);
    });
    check->Start();
}

QString GetUpdVersionInf(const QString& Text)
{
    static const QString tag = QStringLiteral("<lastversion>");
    const qsizetype start = Text.indexOf(tag);
    if (start < 0) return QString();
    const qsizetype from = start + tag.size();
    const qsizetype end = Text.indexOf(u'<', from);
    // A length of -1 takes the rest of the text when no "<" follows.
    return Text.mid(from, end < 0 ? -1 : end - from);
}

bool ChechUpdXMLOnNewVersion(const QString& Version)
{
    if (Version.isEmpty()) return false;
    qint64 published[3];
    qint64 own[3];
    SplitVersion(Version, published);
    SplitVersion(Program_Version, own);
    // The first differing part decides, compared as numbers: 2.10.0 is newer than 2.9.5 because 10
    // > 9, and the last part is never reached.
    for (int i = 0; i < 3; ++i)
        if (published[i] != own[i]) return published[i] > own[i];
    return false;
}

bool GetProxyData(QString& Host, int& Port)
{
    return Net<netmodule::TSystemProxy>(netmodule::kSystemProxy)(ServerUrl(QStringLiteral("/download/updates.xml")), Host, Port);
}

QObject* DownloadFileHTTP(const QUrl& Url, QIODevice* To, std::function<void(qint64 Bytes)> Progress,
                          std::function<void(bool Ok)> Done)
{
    netmodule::THandlers handlers;
    // To is held as a plain pointer, so the device must outlive the request or its handlers.
    handlers.Data = [To, Progress](const QByteArray& Piece) {
        To->write(Piece);
        if (Progress) Progress(Piece.size());
    };
    handlers.Done = [Done](bool Ok, qint64) {
        if (Done) Done(Ok);
    };
    return StartRequest(Url, false, kDownloadPiece, std::move(handlers));
}

QObject* GetFileHTTPLength(const QUrl& Url, std::function<void(qint64 Length)> Done)
{
    // No Data handler is set, as a HEAD reply has no body.
    netmodule::THandlers handlers;
    handlers.Done = [Done](bool Ok, qint64 Length) {
        if (Done) Done(Ok ? Length : -1);
    };
    return StartRequest(Url, true, 0, std::move(handlers));
}

void AbortRequest(QObject* Request)
{
    // Null is accepted, so callers need not track whether a request was started.
    if (Request) Net<netmodule::TAbort>(netmodule::kAbort)(Request);
}

} // namespace UCheckForUpdates
