#include "shell/UCheckForUpdates.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include "KestrinVersion.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "shell/UFrmCheckForUpdates.h"
#include "shell/UFrmMain.h"

namespace UCheckForUpdates {

TCheckForUpdatesThread* CheckForUpdatesThread = nullptr;

namespace {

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

QNetworkRequest Request(const QUrl& Url)
{
    QNetworkRequest request(Url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(FRequestTimeout);
    return request;
}

bool Succeeded(QNetworkReply* Reply)
{
    const int status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return Reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

} // namespace

QString UpdateUrl()
{
    if (qEnvironmentVariableIsSet("KESTRIN_UPDATE_URL")) return qEnvironmentVariable("KESTRIN_UPDATE_URL").trimmed();
    return QStringLiteral(KESTRIN_UPDATE_URL);
}

QUrl ServerUrl(const QString& Path)
{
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

QNetworkAccessManager& Network()
{
    static QNetworkAccessManager* manager = [] {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        auto* m = new QNetworkAccessManager(qApp);
        return m;
    }();
    return *manager;
}

TCheckForUpdatesThread::TCheckForUpdatesThread(QObject* owner) : QObject(owner) {}

void TCheckForUpdatesThread::Start()
{
    pExistNewVersion = nvNotConnect;
    auto* body = new QByteArray();
    QNetworkReply* reply = Network().get(Request(ServerUrl(QStringLiteral("/download/updates.xml"))));
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] { body->append(reply->readAll()); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body] {
        if (reply->isOpen()) body->append(reply->readAll());
        const bool ok = Succeeded(reply);
        reply->deleteLater();
        const QByteArray bytes = std::move(*body);
        delete body;
        Finish(ok, bytes);
    });
}

void TCheckForUpdatesThread::Finish(bool Ok, const QByteArray& Body)
{
    if (Ok) {
        sNewVersion = GetUpdVersionInf(rtl::DecodeText(Body));
        if (!sNewVersion.isEmpty()) {
            try {
                pExistNewVersion = ChechUpdXMLOnNewVersion(sNewVersion) ? nvExistNewVersion : nvLatestVersion;
            } catch (const rtl::Exception&) {
                pExistNewVersion = nvNotConnect;
            }
        }
    }
    emit Terminated(this);
    if (CheckForUpdatesThread == this) CheckForUpdatesThread = nullptr;
    deleteLater();
}

void CheckForUpdates()
{
    if (UpdateUrl().isEmpty()) return;
    auto* check = new TCheckForUpdatesThread(qApp);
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
    return Text.mid(from, end < 0 ? -1 : end - from);
}

bool ChechUpdXMLOnNewVersion(const QString& Version)
{
    if (Version.isEmpty()) return false;
    qint64 published[3];
    qint64 own[3];
    SplitVersion(Version, published);
    SplitVersion(Program_Version, own);
    for (int i = 0; i < 3; ++i)
        if (published[i] != own[i]) return published[i] > own[i];
    return false;
}

bool GetProxyData(QString& Host, int& Port)
{
    const QUrl url = ServerUrl(QStringLiteral("/download/updates.xml"));
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& p : proxies) {
        if (p.type() == QNetworkProxy::NoProxy || p.hostName().isEmpty()) continue;
        Host = p.hostName();
        Port = p.port();
        return true;
    }
    return false;
}

QNetworkReply* DownloadFileHTTP(const QUrl& Url, QIODevice* To, std::function<void(qint64 Bytes)> Progress,
                                std::function<void(bool Ok)> Done)
{
    QNetworkReply* reply = Network().get(Request(Url));
    // The network thread waits while a piece is not taken, so a fast server never piles
    // up the file in memory, nor hands the main thread more than a piece at a time.
    reply->setReadBufferSize(kDownloadPiece);
    // Only the final answer's body is kept: a redirect's or an error page's is not the file.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, To, Progress] {
        const QByteArray bytes = reply->readAll();
        if (!Succeeded(reply)) return;
        To->write(bytes);
        if (Progress) Progress(bytes.size());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, To, Progress, Done] {
        const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
        const bool ok = Succeeded(reply);
        if (ok && !bytes.isEmpty()) {
            To->write(bytes);
            if (Progress) Progress(bytes.size());
        }
        reply->deleteLater();
        if (Done) Done(ok);
    });
    return reply;
}

QNetworkReply* GetFileHTTPLength(const QUrl& Url, std::function<void(qint64 Length)> Done)
{
    QNetworkReply* reply = Network().head(Request(Url));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, Done] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        reply->deleteLater();
        if (Done) Done(Succeeded(reply) && length.isValid() ? length.toLongLong() : -1);
    });
    return reply;
}

} // namespace UCheckForUpdates
