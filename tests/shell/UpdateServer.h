#pragma once
// The update server of the tests: an HTTP/1.1 server on 127.0.0.1 (a port the
// system picks) that answers each path as told: a body with a status, a redirect,
// no answer at all (stall), or a body cut off after some bytes with the
// connection left open. It counts the requests per path (HEAD and GET alike).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace shelltest {

class TUpdateServer : public QObject {
public:
    struct TAnswer {
        int Status = 200;
        QByteArray Body;
        QByteArray Location;   // a redirect's target path
        bool Stall = false;    // reads the request and never answers
        qint64 SendOnly = -1;  // bytes of the body sent before the server stalls; -1 all
    };

    TUpdateServer()
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection()) {
                FSockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            }
        });
    }
    ~TUpdateServer() override
    {
        for (const QPointer<QTcpSocket>& s : FSockets)
            if (s) s->abort();
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }
    void Set(const QString& path, const TAnswer& answer) { FAnswers[path] = answer; }
    void SetVersion(const QByteArray& version)
    {
        Set(QStringLiteral("/download/updates.xml"),
            {200, "<?xml version=\"1.0\"?>\n<updates><lastversion>" + version + "</lastversion></updates>\n", {}, false, -1});
    }
    int Requests(const QString& path) const { return FCounts.value(path); }
    QStringList Methods;   // "GET /path", in order

private:
    QTcpServer FServer;
    QHash<QString, TAnswer> FAnswers;
    QHash<QString, int> FCounts;
    QHash<QTcpSocket*, QByteArray> FRead;
    QList<QPointer<QTcpSocket>> FSockets;

    void Read(QTcpSocket* socket)
    {
        QByteArray& request = FRead[socket];
        request += socket->readAll();
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
        request.remove(0, end + 4);
        if (first.size() < 2) return;
        const QByteArray method = first.at(0);
        const QString path = QString::fromLatin1(first.at(1));
        ++FCounts[path];
        Methods << QString::fromLatin1(method) + u' ' + path;
        const TAnswer answer = FAnswers.value(path, TAnswer{404, "not found", {}, false, -1});
        if (answer.Stall) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.Status) + " X\r\n";
        if (!answer.Location.isEmpty()) head += "Location: " + answer.Location + "\r\n";
        head += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\n";
        head += "Content-Type: application/octet-stream\r\n";
        const bool cut = answer.SendOnly >= 0 && method != "HEAD";
        if (!cut) head += "Connection: close\r\n";
        head += "\r\n";
        socket->write(head);
        if (method == "HEAD") {
            socket->disconnectFromHost();
            return;
        }
        socket->write(cut ? answer.Body.left(answer.SendOnly) : answer.Body);
        if (!cut) socket->disconnectFromHost();
    }
};

} // namespace shelltest
