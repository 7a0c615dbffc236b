// External tables of the stand-in session: CREATE TABLE ... ORGANIZATION EXTERNAL keeps its
// type, default directory, access parameters (as written), locations and reject limit for
// ALL_EXTERNAL_TABLES and ALL_EXTERNAL_LOCATIONS. The stand-in does not read the files: a
// statement naming an external table's rows is refused with ORA-03001.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"

namespace dac::standin {

using namespace ddl;

int TStandinSession::RecordExternal(const QString& owner, const QString& table, const QString& text, const TToks& toks, int from)
{
    TCur c{toks};
    c.I = from;
    c.Expect("ORGANIZATION", QStringLiteral("ORA-00922: missing or invalid option"));
    c.Expect("EXTERNAL", QStringLiteral("ORA-00922: missing or invalid option"));
    if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
    const int close = c.Close();
    if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
    ++c.I;
    QString type = QStringLiteral("ORACLE_LOADER"), directory, parameters;
    QVariant limit = QStringLiteral("0");
    QList<std::pair<QString, QString>> locations;   // directory (empty: the default), file
    const auto directoryExists = [this](const QString& name) {
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$DIRECTORIES\" WHERE DIRECTORY_NAME = ?1"), {name}).isEmpty())
            Ora(QStringLiteral("ORA-06564: object %1 does not exist").arg(name));
    };
    while (c.I < close) {
        if (c.Eat("TYPE")) {
            type = c.Name(QStringLiteral("ORA-00922: missing or invalid option"));
            if (type != QLatin1String("ORACLE_LOADER") && type != QLatin1String("ORACLE_DATAPUMP"))
                NotSupported(QStringLiteral("ORGANIZATION EXTERNAL (TYPE %1)").arg(type));
        } else if (c.At("DEFAULT") && c.At("DIRECTORY", 1)) {
            c.I += 2;
            directory = c.Name(QStringLiteral("ORA-00922: missing or invalid option"));
            directoryExists(directory);
        } else if (c.At("ACCESS") && c.At("PARAMETERS", 1)) {
            c.I += 2;
            if (c.At("USING")) NotSupported(QStringLiteral("ACCESS PARAMETERS USING CLOB"));
            if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
            const int e = c.Close();
            if (e < 0 || e > close) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            // Oracle keeps the text between the parentheses as written.
            const int start = toks[c.I].End, end = toks[e].Pos;
            parameters = start >= 0 && end >= start ? text.mid(start, end - start) : Original(text, toks, c.I + 1, e);
            c.I = e + 1;
        } else if (c.Eat("LOCATION")) {
            if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
            const int e = c.Close();
            if (e < 0 || e > close) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            for (const auto& [a, b] : ListElements(toks, c.I + 1, e)) {
                TToks item(toks.begin(), toks.begin() + b);
                TCur k{item, a};
                QString dir;
                if (!k.End() && k.Cur().IsName() && k.Sym(":", 1)) {
                    dir = k.Name();
                    ++k.I;
                    directoryExists(dir);
                }
                if (k.End() || k.Cur().Kind != TTokKind::String || k.I + 1 != b)
                    Ora(QStringLiteral("ORA-00922: missing or invalid option"));
                locations << std::pair{dir, k.Cur().Text};
            }
            c.I = e + 1;
        } else {
            NotSupported(QStringLiteral("ORGANIZATION EXTERNAL (%1)").arg(c.Cur().Upper));
        }
    }
    if (directory.isEmpty()) Ora(QStringLiteral("ORA-30648: missing DEFAULT DIRECTORY keyword"));
    c.I = close + 1;
    if (c.At("REJECT") && c.At("LIMIT", 1)) {
        c.I += 2;
        if (c.Eat("UNLIMITED")) limit = QStringLiteral("UNLIMITED");
        else limit = QString::number(ReadSize(c, false));
    }
    ExecP(QStringLiteral("INSERT INTO \"KS$EXTERNAL_TABLES\"(OWNER, TABLE_NAME, TYPE_NAME, DEFAULT_DIRECTORY_NAME, REJECT_LIMIT, ACCESS_PARAMETERS,"
                         " PROPERTY) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'ALL')"),
          {owner, table, type, directory, limit, parameters.isEmpty() ? QVariant() : QVariant(parameters)});
    int position = 0;
    for (const auto& [dir, file] : locations)
        ExecP(QStringLiteral("INSERT INTO \"KS$EXTERNAL_LOCATIONS\"(OWNER, TABLE_NAME, LOCATION, DIRECTORY_NAME, POSITION) VALUES (?1, ?2, ?3, ?4, ?5)"),
              {owner, table, file, dir.isEmpty() ? directory : dir, ++position});
    return c.I;
}

bool TStandinSession::IsExternalTable(const QString& physical)
{
    const int generation = FServer->SchemaGeneration();
    if (generation != FExternalGeneration) {
        FExternalTables.clear();
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT OWNER, TABLE_NAME FROM \"KS$EXTERNAL_TABLES\"")))
            FExternalTables.insert(PhysicalName(r[0].toString(), r[1].toString()));
        FExternalGeneration = generation;
    }
    return FExternalTables.contains(physical);
}

void TStandinSession::DropExternalMeta(const QString& owner, const QString& table)
{
    ExecP(QStringLiteral("DELETE FROM \"KS$EXTERNAL_TABLES\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table});
    ExecP(QStringLiteral("DELETE FROM \"KS$EXTERNAL_LOCATIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table});
}

} // namespace dac::standin
