#pragma once
// The update check: the update server's version file, the version rule and the
// HTTP requests of the check and of the setup's download.
//
// The server is the build setting KESTRIN_UPDATE_URL, which the environment
// variable of that name overrides (also when set empty); empty means no check
// at all. Requests are the network module's (modules/net: Qt Network, loaded at
// the first request), asynchronous, completed on the main thread, through the
// system proxy (http_proxy, https_proxy, no_proxy). Only a 2xx answer (after
// redirects) counts; a request that gets nothing for 30 s counts as no
// connection.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QIODevice;

namespace UCheckForUpdates {

enum TExistNewVersion { nvNone, nvLatestVersion, nvExistNewVersion, nvNotConnect };

// The update server's address; empty when updates are not checked.
QString UpdateUrl();
// A path ("/download/...") on the update server.
QUrl ServerUrl(const QString& Path);
// How long a request may go without data before it fails (30 s); tests shorten it.
void SetRequestTimeout(int Milliseconds);
int RequestTimeout();

// One check of the version file. It deletes itself once its result was handed on.
class TCheckForUpdatesThread : public QObject {
    Q_OBJECT
public:
    explicit TCheckForUpdatesThread(QObject* owner = nullptr);
    TExistNewVersion pExistNewVersion = nvNone;
    QString sNewVersion;
    void Start();

signals:
    void Terminated(UCheckForUpdates::TCheckForUpdatesThread* check);

private:
    void Finish(bool Ok, const QByteArray& Body);
};

// The check started last; a result of an older one is not shown.
extern TCheckForUpdatesThread* CheckForUpdatesThread;

// Starts a check whose result goes to FrmCheckForUpdates->HandleCheckForUpdatesTerminate;
// nothing when no update server is set.
void CheckForUpdates();
// The text between the first "<lastversion>" and the next "<"; empty without it.
QString GetUpdVersionInf(const QString& Text);
// Whether Version (major.minor.release) is newer than Program_Version. Raises
// rtl::EConvertError when either is not three decimal numbers; false for an empty text.
bool ChechUpdXMLOnNewVersion(const QString& Version);
// The proxy the requests to the update server go through: false for none.
bool GetProxyData(QString& Host, int& Port);

// A GET of Url whose body goes to To as it comes; Progress hears the bytes of
// each piece. Done hears true only for a 2xx answer read whole (an aborted
// request gives false). The request is the caller's to abort (AbortRequest); it
// deletes itself, and disconnecting it silences Progress and Done.
QObject* DownloadFileHTTP(const QUrl& Url, QIODevice* To, std::function<void(qint64 Bytes)> Progress,
                          std::function<void(bool Ok)> Done);
// A HEAD of Url; Done hears its Content-Length, -1 when there is none or the request fails.
QObject* GetFileHTTPLength(const QUrl& Url, std::function<void(qint64 Length)> Done);
// Ends a request of the two above early; its Done hears the failure unless disconnected.
void AbortRequest(QObject* Request);

} // namespace UCheckForUpdates
