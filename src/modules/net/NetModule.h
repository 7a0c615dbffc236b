#pragma once
// The network module (libkestrin_net.so): HTTP requests are Qt Network's, which with what it
// pulls in (Kerberos, libproxy, brotli) is loaded at the first request instead of before the
// first window. Callers reach the entries through rtl::ModuleFunction.

#include <QtGlobal>

#include <functional>

class QByteArray;
class QObject;
class QString;
class QUrl;

namespace netmodule {

// What a request tells as it goes, on the thread that started it: Data hears each piece of the
// final answer's body when that answer is a 2xx one (a redirect's or an error page's body is
// not the file); Done hears once whether a 2xx answer was read whole, and its Content-Length
// (-1 without one). An aborted request's Done hears false.
struct THandlers {
    std::function<void(const QByteArray& piece)> Data;
    std::function<void(bool ok, qint64 length)> Done;
};

// Starts a GET (head false) or a HEAD of url through the system proxy, following redirects
// that stay as safe (https is not left for http). A request that gets nothing for timeoutMs
// fails; pieceBytes > 0 caps what is read ahead of Data. The request is a QObject that deletes
// itself after Done: disconnecting it silences its handlers, and TAbort ends it early.
using TStart = QObject* (*)(const QUrl& url, bool head, int timeoutMs, qint64 pieceBytes, THandlers handlers);
using TAbort = void (*)(QObject* request);
// The system proxy (http_proxy, https_proxy, no_proxy) a request to url goes through: false
// for none.
using TSystemProxy = bool (*)(const QUrl& url, QString& host, int& port);

constexpr const char* kModule = "net";
constexpr const char* kStart = "KestrinNetStart";
constexpr const char* kAbort = "KestrinNetAbort";
constexpr const char* kSystemProxy = "KestrinNetSystemProxy";

} // namespace netmodule
