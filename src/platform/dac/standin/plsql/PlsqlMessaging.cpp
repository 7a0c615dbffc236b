// DBMS_ALERT and DBMS_PIPE: the packages' bodies over the server's alerts and pipes
// (StandinMessaging.h). WAITANY and WAITONE commit first, as Oracle's do; a wait looks for a
// break of its session every few milliseconds. Private pipes (CREATE_PIPE, REMOVE_PIPE) are
// ORA-03001.

#include "platform/dac/standin/plsql/PlsqlRun.h"

#include <algorithm>
#include <chrono>

namespace dac::standin::plsql {

namespace {

// DBMS_PIPE's type codes of message items.
constexpr int kNumber = 6;
constexpr int kVarchar = 9;
constexpr int kDate = 12;
constexpr int kRaw = 23;
// A packed message holds at most 4096 bytes: each item its bytes and 3 of type and length,
// the message one more at its end.
constexpr int kBufferBytes = 4096;
constexpr int kItemOverhead = 3;

// Throws, so control does not come back: the callers below rely on it to stop them and put no
// return after it.
[[noreturn]] void Fail(int code, const QString& message)
{
    TPlError e;
    e.Code = code;
    e.Message = message;
    throw e;
}

// Turns a timeout in seconds into milliseconds. NULL becomes 86400000 seconds, which is 1000 days;
// a negative number becomes 0; fractions are kept down to the millisecond, so 0.5 gives 500.
std::chrono::milliseconds Seconds(const TValue& v)
{
    if (v.IsNull()) return std::chrono::milliseconds(qint64(86400000) * 1000);
    const double s = std::max(0.0, v.V.toDouble());
    // The cap comes before the multiplication, so a huge timeout cannot overflow the cast to
    // qint64.
    return std::chrono::milliseconds(qint64(std::min(s, 86400000.0) * 1000.0));
}

QString Name(const TValue& v) { return v.IsNull() ? QString() : ValueText(v.V); }

} // namespace

// The package of the called unit chooses the half: DBMS_ALERT is handled first and returns, and
// what follows takes the call to be DBMS_PIPE's. Arguments are read by position, and OUT
// parameters are written back into the same slots.
TValue TEngine::DbmsMessaging(const TSubprogram& sp, std::vector<TValue>& args)
{
    const QString package = sp.Unit->Name, name = sp.Name;
    TStandinMessaging& hub = FHost.Messaging();
    const int session = FHost.SessionId();
    const auto check = [this] { FHost.CheckBreak(); };
    const auto unsupported = [&](const QString& what) {
        Fail(3001, QStringLiteral("ORA-03001: unimplemented feature: %1.%2").arg(package, what));
    };

    if (package == QLatin1String("DBMS_ALERT")) {
        // Alert names are at most 30 bytes, messages at most 1800 (VARCHAR2 of the package).
        auto alertName = [&](const TValue& v) {
            // The limit counts UTF-8 bytes, not characters: 16 letters of two bytes are 32 bytes
            // and are refused.
            const QString n = Name(v);
            if (n.isEmpty()) Fail(20000, QStringLiteral("ORA-20000: ORU-10023: alert name must not be null"));
            if (n.toUtf8().size() > 30) unsupported(name + QStringLiteral(" of a name longer than 30 bytes"));
            return n;
        };
        if (name == QLatin1String("REGISTER")) {
            hub.Register(session, alertName(args[0]));
        } else if (name == QLatin1String("REMOVE")) {
            hub.Remove(session, alertName(args[0]));
        } else if (name == QLatin1String("REMOVEALL")) {
            // The transaction ends before the registrations go, as it does before the waits below.
            FHost.EndTransaction(true);
            hub.RemoveAll(session);
        } else if (name == QLatin1String("SET_DEFAULTS")) {
            // The polling interval: waits here are woken by the signal itself.
        } else if (name == QLatin1String("SIGNAL")) {
            const QString message = Name(args[1]);
            if (message.toUtf8().size() > 1800) unsupported(QStringLiteral("SIGNAL of a message longer than 1800 bytes"));
            hub.Signal(session, alertName(args[0]), message);
        } else if (name == QLatin1String("WAITANY") || name == QLatin1String("WAITONE")) {
            const bool any = name == QLatin1String("WAITANY");
            // WAITANY passes an empty name to the hub and learns from got which alert fired;
            // WAITONE passes the name it waits for.
            const QString one = any ? QString() : alertName(args[0]);
            if (any && !hub.HasRegistrations(session))
                Fail(20000, QStringLiteral("ORA-20000: ORU-10024: there are no alerts registered"));
            // Both registration checks stand before EndTransaction, so a refused wait leaves the
            // caller's transaction open.
            if (!any && !hub.IsRegistered(session, one)) unsupported(QStringLiteral("WAITONE of an alert the session has not registered"));
            FHost.EndTransaction(true);
            QString got, message;
            const int status = hub.WaitAlert(session, one, got, message, Seconds(args[3]), check);
            // Both procedures keep message, status and timeout in slots 1, 2 and 3, so they share
            // this code; slot 0 is an OUT parameter for WAITANY alone. A status other than 0 sets
            // the OUT texts to NULL, and an empty message is NULL too.
            if (any) args[0] = status == 0 ? TValue::Text(got) : TValue();
            args[1] = status == 0 && !message.isEmpty() ? TValue::Text(message) : TValue();
            args[2] = TValue::Integer(status);
        }
        return {};
    }

    // DBMS_PIPE
    if (name == QLatin1String("CREATE_PIPE") || name == QLatin1String("REMOVE_PIPE")) unsupported(name + QStringLiteral(" (private pipes)"));
    if (name == QLatin1String("PACK_MESSAGE") || name == QLatin1String("PACK_MESSAGE_RAW")) {
        TPipeItem item;
        item.Value = args[0].IsNull() ? QVariant() : args[0].V;
        // The declared parameter type of the chosen overload gives the item's type, not the value,
        // so a NULL is still packed as a number, date, raw or text.
        switch (sp.Params[0].Type->Kind) {
        case TType::K::Number:
        case TType::K::Integer:
            item.Type = kNumber;
            // An estimate of a number's size from its printed length, at most 22 bytes: 12345 has
            // 5 characters, so 2 + 5 / 2 = 4, and 7 with the overhead.
            item.Bytes = args[0].IsNull() ? 1 : std::min<int>(22, 2 + int(ValueText(item.Value).size()) / 2);
            break;
        case TType::K::Date: item.Type = kDate; item.Bytes = 7; break;
        case TType::K::Raw: item.Type = kRaw; item.Bytes = args[0].IsNull() ? 0 : int(item.Value.toByteArray().size()); break;
        default: item.Type = kVarchar; item.Bytes = args[0].IsNull() ? 0 : int(ValueText(item.Value).toUtf8().size()); break;
        }
        item.Bytes += kItemOverhead;
        // Starts at 1 for the byte at the message's end. In an empty buffer a text of 4092 bytes
        // just fits (1 + 4092 + 3 = 4096) and one of 4093 fails. The test comes before push_back,
        // so a refused item leaves the packed ones as they were.
        int used = 1;
        for (const TPipeItem& i : FPipeOut) used += i.Bytes;
        if (used + item.Bytes > kBufferBytes)
            Fail(6558, QStringLiteral("ORA-06558: buffer in dbms_pipe package is full. No more items allowed"));
        FPipeOut.push_back(std::move(item));
        return {};
    }
    // Looks at the next item without moving past it; 0 says that none is left.
    if (name == QLatin1String("NEXT_ITEM_TYPE")) return TValue::Integer(FPipeInAt < FPipeIn.size() ? FPipeIn[FPipeInAt].Type : 0);
    if (name == QLatin1String("UNPACK_MESSAGE") || name == QLatin1String("UNPACK_MESSAGE_RAW")) {
        if (FPipeInAt >= FPipeIn.size())
            Fail(6556, QStringLiteral("ORA-06556: the pipe is empty, cannot fulfill the unpack_message request"));
        int wanted = kVarchar;
        switch (sp.Params[0].Type->Kind) {
        case TType::K::Number:
        case TType::K::Integer: wanted = kNumber; break;
        case TType::K::Date: wanted = kDate; break;
        case TType::K::Raw: wanted = kRaw; break;
        default: break;
        }
        const TPipeItem& item = FPipeIn[FPipeInAt];
        // A wrong type fails before FPipeInAt moves, so the same item can still be unpacked with
        // the right type.
        if (item.Type != wanted)
            Fail(6559, QStringLiteral("ORA-06559: wrong datatype requested, %1, actual datatype is %2").arg(wanted).arg(item.Type));
        args[0] = TValue();
        args[0].V = item.Value;
        ++FPipeInAt;
        return {};
    }
    if (name == QLatin1String("SEND_MESSAGE")) {
        const QString pipe = Name(args[0]);
        if (pipe.isEmpty()) Fail(23321, QStringLiteral("ORA-23321: Pipename may not be null"));
        // A NULL size means 8192; the clamp to 2^30 below keeps the cast to int in range.
        const qint64 maxSize = args[2].IsNull() ? 8192 : args[2].V.toLongLong();
        const int status = hub.Send(pipe.toUpper(), FPipeOut, int(std::clamp<qint64>(maxSize, 0, 1 << 30)), Seconds(args[1]), check);
        // On another status the packed items stay, so a repeated SEND_MESSAGE sends them again.
        if (status == 0) FPipeOut.clear();
        return TValue::Integer(status);
    }
    if (name == QLatin1String("RECEIVE_MESSAGE")) {
        const QString pipe = Name(args[0]);
        if (pipe.isEmpty()) Fail(23321, QStringLiteral("ORA-23321: Pipename may not be null"));
        TPipeMessage message;
        // Received into a local first: a timeout or other failure leaves the items of the previous
        // message readable, while a success replaces them, unread ones included, and starts again
        // at the first.
        const int status = hub.Receive(pipe.toUpper(), message, Seconds(args[1]), check);
        if (status == 0) {
            FPipeIn = std::move(message);
            FPipeInAt = 0;
        }
        return TValue::Integer(status);
    }
    if (name == QLatin1String("RESET_BUFFER")) {
        FPipeOut.clear();
        FPipeIn.clear();
        FPipeInAt = 0;
        return {};
    }
    if (name == QLatin1String("PURGE")) {
        hub.Purge(Name(args[0]).toUpper());
        return {};
    }
    // The session number in six hexadecimal digits: session 26 gives ORA$PIPE$00001A. A session
    // gets the same name on each call.
    if (name == QLatin1String("UNIQUE_SESSION_NAME"))
        return TValue::Text(QStringLiteral("ORA$PIPE$%1").arg(session, 6, 16, QLatin1Char('0')).toUpper());
    unsupported(name);
    return {};
}

} // namespace dac::standin::plsql
