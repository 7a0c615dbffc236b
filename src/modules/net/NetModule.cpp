#include "modules/net/NetModule.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The module's one access manager, made at the first request (system proxy).
QNetworkAccessManager& Network()
{
    static QNetworkAccessManager* manager = [] {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        return new QNetworkAccessManager(QCoreApplication::instance());
    }();
    return *manager;
}

bool Succeeded(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

} // namespace

extern "C" Q_DECL_EXPORT QObject* KestrinNetStart(const QUrl& url, bool head, int timeoutMs, qint64 pieceBytes,
                                                  netmodule::THandlers handlers)
{
    static_assert(std::is_same_v<decltype(&KestrinNetStart), netmodule::TStart>);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = head ? Network().head(request) : Network().get(request);
    // The network thread waits while a piece is not taken, so a fast server never piles up
    // the body in memory, nor hands the main thread more than a piece at a time.
    if (pieceBytes > 0) reply->setReadBufferSize(pieceBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, data = handlers.Data] {
        const QByteArray bytes = reply->readAll();
        if (Succeeded(reply) && data && !bytes.isEmpty()) data(bytes);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, handlers] {
        const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
        const bool ok = Succeeded(reply);
        if (ok && handlers.Data && !bytes.isEmpty()) handlers.Data(bytes);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        reply->deleteLater();
        if (handlers.Done) handlers.Done(ok, length.isValid() ? length.toLongLong() : -1);
    });
    return reply;
}

extern "C" Q_DECL_EXPORT void KestrinNetAbort(QObject* request)
{
    static_assert(std::is_same_v<decltype(&KestrinNetAbort), netmodule::TAbort>);
    if (auto* reply = qobject_cast<QNetworkReply*>(request)) reply->abort();
}

extern "C" Q_DECL_EXPORT bool KestrinNetSystemProxy(const QUrl& url, QString& host, int& port)
{
    static_assert(std::is_same_v<decltype(&KestrinNetSystemProxy), netmodule::TSystemProxy>);
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& p : proxies) {
        if (p.type() == QNetworkProxy::NoProxy || p.hostName().isEmpty()) continue;
        host = p.hostName();
        port = p.port();
        return true;
    }
    return false;
}
