// The customer-orders style schema script of the tests' data (tables, keys, views over
// LISTAGG, grouping sets and JSON_TABLE, a PL/SQL block loading JSON products, some 2,500
// inserts, identities moved past the rows) run whole by the script runner on a fresh stand-in
// server, against the sqlite3 shell loading the same rows from a plain INSERT script in one
// transaction. The peer starts on a new empty file; ours on a new server a session has just
// logged on to: the server's creation and the logon are made before the timing, as a user's
// script runs on a database that is already there.

#include <QFile>
#include <QTextStream>
#include <memory>

#include "Bench.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"

namespace {

const QString kScript = QStringLiteral(KESTRIN_SAMPLE_SCRIPTS_DIR "/customer_orders.sql");
const char* const kTables[] = {"CUSTOMERS", "STORES", "PRODUCTS", "ORDERS", "SHIPMENTS", "ORDER_ITEMS", "INVENTORY"};

// A new server of that name with the session logged on to it.
void StartServer(const QString& server, dac::TOraSession& session)
{
    dac::standin::TStandinServer::Destroy(server);
    dac::standin::TStandinServer::Create(server);
    session.SetUsername(QStringLiteral("scott"));
    session.SetPassword(QStringLiteral("tiger"));
    session.SetServer(QStringLiteral("standin:") + server);
    session.Connect();
    session.SetAutoCommit(false);
}

// Runs the script whole on the session, as a script window would (its own COMMITs end its
// transactions).
void RunScript(dac::TOraSession& session)
{
    dac::TOraScript script;
    script.SetSession(&session);
    script.SetAutoCommit(false);
    script.LoadFromFile(kScript);
    int refused = 0;
    script.OnError = [&](dac::TOraScript*, const rtl::Exception&, const QString&, dac::TErrorAction& action) {
        ++refused;
        action = dac::eaContinue;
    };
    script.Execute();
    session.Commit();
    bench::Keep(refused);
}

QString SqlLiteral(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: return v.toString();
    case QMetaType::QByteArray: return QStringLiteral("X'%1'").arg(QString::fromLatin1(v.toByteArray().toHex()));
    default: return u'\'' + v.toString().replace(u'\'', QLatin1String("''")) + u'\'';
    }
}

// The peer's script: the same rows, read back from a loaded server, as plain INSERTs.
QString PeerScript()
{
    static const QString file = [] {
        const QString path = bench::TempPath("customer_orders_plain.sql");
        dac::TOraSession session;
        StartServer(QStringLiteral("bench_samplescripts_rows"), session);
        RunScript(session);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&f);
        out << "BEGIN;\n";
        for (const char* table : kTables) {
            dac::TOraQuery q;
            q.SetSession(&session);
            q.SetSQL(QStringLiteral("select * from %1").arg(QLatin1String(table)));
            q.Open();
            QStringList columns;
            for (auto* field : q.Fields()) columns << field->FieldName();
            out << "CREATE TABLE " << table << " (" << columns.join(QStringLiteral(", ")) << ");\n";
            for (; !q.Eof(); q.Next()) {
                QStringList values;
                for (auto* field : q.Fields()) values << SqlLiteral(field->Value());
                out << "INSERT INTO " << table << " VALUES (" << values.join(QStringLiteral(", ")) << ");\n";
            }
        }
        out << "COMMIT;\n";
        session.Disconnect();
        dac::standin::TStandinServer::Destroy(QStringLiteral("bench_samplescripts_rows"));
        return path;
    }();
    return file;
}

const QString kServer = QStringLiteral("bench_samplescripts");
std::unique_ptr<dac::TOraSession> GSession;

const bench::TRegister load(
    "Customer-orders style schema script (2,500 rows, views, JSON products) run whole on a new stand-in, logged on before the timing (vs sqlite3 loading the rows into a new file)",
    [] { RunScript(*GSession); },
    [] {
        const QString db = bench::TempPath("customer_orders_peer.db");
        QFile::remove(db);
        bench::RunPeer(QStringLiteral("sqlite3"), {db, QStringLiteral(".read %1").arg(PeerScript())});
    },
    [] {
        PeerScript();
        GSession = std::make_unique<dac::TOraSession>();
        StartServer(kServer, *GSession);
    },
    [] {
        GSession->Disconnect();
        GSession.reset();
        dac::standin::TStandinServer::Destroy(kServer);
    },
    // The script runs on the calling thread, as the sqlite3 shell runs on its one.
    bench::kOneProcessor, 5);

} // namespace
