// Dimensions of the stand-in: CREATE DIMENSION checks its levels, hierarchies and attributes
// against the tables and columns they name and keeps the dimension in KS$OBJECTS (DIMENSION) and
// KS$DIMENSIONS (its text) behind USER_/ALL_/DBA_DIMENSIONS; DROP DIMENSION removes it. Nothing
// reads a dimension here (no query rewrite), so it is always valid. ALTER DIMENSION is ORA-03001.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"

namespace dac::standin {

using namespace ddl;

namespace {

bool HasType(const QString& types, const char* type)
{
    return types.split(u'\n', Qt::SkipEmptyParts).contains(QLatin1String(type));
}

} // namespace

void TStandinSession::CreateDimension(const QString& text, const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    c.Expect("DIMENSION", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-00903: invalid table name"));

    QHash<QString, QString> levelTables;   // level -> physical table of its columns
    // A table a clause names: its physical name (ORA-00942 when it is no table or view).
    const auto tableOf = [&](const QString& tableOwner, const QString& table) {
        const QString types = ObjectType(tableOwner, table);
        if (!HasType(types, "TABLE") && !HasType(types, "VIEW")) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
        return PhysicalName(tableOwner, table);
    };
    // [[owner.]table.]column, of `physical` when no table is named; the table's physical name.
    const auto column = [&](const QString& physical) -> QString {
        QStringList parts{c.Name(QStringLiteral("ORA-00904: : invalid identifier"))};
        while (parts.size() < 3 && c.EatSym(".")) parts << c.Name(QStringLiteral("ORA-00904: : invalid identifier"));
        QString p = physical;
        if (parts.size() == 2) p = tableOf(FSchema, parts[0]);
        if (parts.size() == 3) p = tableOf(parts[0], parts[1]);
        if (p.isEmpty()) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(parts.last()));
        if (!MetaColumn(p, parts.last())) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(parts.last()));
        return p;
    };
    // One column or a parenthesized list; the tables they are of.
    const auto columns = [&](const QString& physical) {
        QStringList tables;
        if (c.EatSym("(")) {
            do tables << column(physical);
            while (c.EatSym(","));
            c.ExpectSym(")", QStringLiteral("ORA-00907: missing right parenthesis"));
        } else {
            tables << column(physical);
        }
        return tables;
    };
    const auto level = [&]() -> QString {
        const QString l = c.Name(QStringLiteral("ORA-30350: level name expected"));
        if (!levelTables.contains(l)) NotSupported(QStringLiteral("a dimension clause naming the undeclared level %1").arg(l));
        return l;
    };

    while (!c.End()) {
        if (c.Eat("LEVEL")) {
            const QString l = c.Name(QStringLiteral("ORA-30350: level name expected"));
            if (levelTables.contains(l)) NotSupported(QStringLiteral("a dimension declaring the level %1 twice").arg(l));
            c.Expect("IS", QStringLiteral("ORA-00905: missing keyword"));
            const QStringList tables = columns(QString());
            if (QSet<QString>(tables.begin(), tables.end()).size() != 1) NotSupported(QStringLiteral("a dimension level over columns of several tables"));
            if (c.At("SKIP") && c.At("WHEN", 1) && c.At("NULL", 2)) c.I += 3;
            levelTables.insert(l, tables.first());
        } else if (c.Eat("HIERARCHY")) {
            c.Name(QStringLiteral("ORA-30351: hierarchy name expected"));
            c.ExpectSym("(", QStringLiteral("ORA-00906: missing left parenthesis"));
            QStringList chain{level()};
            while (c.Eat("CHILD")) {
                c.Expect("OF", QStringLiteral("ORA-00905: missing keyword"));
                chain << level();
            }
            // JOIN KEY child_columns REFERENCES parent_level: columns of the table of the level below it.
            while (c.Eat("JOIN")) {
                c.Expect("KEY", QStringLiteral("ORA-00905: missing keyword"));
                const int keys = c.I;
                while (!c.End() && !c.At("REFERENCES")) ++c.I;   // the columns are checked below
                c.Expect("REFERENCES", QStringLiteral("ORA-00905: missing keyword"));
                const QString parent = level();
                const int at = int(chain.indexOf(parent));
                if (at <= 0) NotSupported(QStringLiteral("a dimension join key referencing the level %1 outside its hierarchy").arg(parent));
                const int after = c.I;
                c.I = keys;
                columns(levelTables.value(chain[at - 1]));
                c.I = after;
            }
            c.ExpectSym(")", QStringLiteral("ORA-00907: missing right parenthesis"));
        } else if (c.Eat("ATTRIBUTE")) {
            const QString attribute = c.Name(QStringLiteral("ORA-30350: level name expected"));
            if (c.Eat("DETERMINES")) {
                if (!levelTables.contains(attribute))
                    NotSupported(QStringLiteral("a dimension clause naming the undeclared level %1").arg(attribute));
                columns(levelTables.value(attribute));
            } else {
                // ATTRIBUTE name LEVEL level DETERMINES columns [LEVEL ...]
                if (!c.At("LEVEL")) Ora(QStringLiteral("ORA-00905: missing keyword"));
                while (c.Eat("LEVEL")) {
                    const QString l = level();
                    c.Expect("DETERMINES", QStringLiteral("ORA-00905: missing keyword"));
                    columns(levelTables.value(l));
                }
            }
        } else {
            NotSupported(QStringLiteral("this dimension clause (%1)").arg(c.Cur().Kind == TTokKind::Word ? c.Cur().Upper : c.Cur().Text));
        }
    }
    if (levelTables.isEmpty()) Ora(QStringLiteral("ORA-00905: missing keyword"));
    if (!ObjectType(owner, name).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    AddObject(owner, name, QStringLiteral("DIMENSION"));
    ExecP(QStringLiteral("INSERT INTO \"KS$DIMENSIONS\"(OWNER, DIMENSION_NAME, TEXT) VALUES (?1, ?2, ?3)"), {owner, name, text.trimmed()});
}

bool TStandinSession::DropDimension(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    if (!c.Eat("DIMENSION")) return false;
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    if (!HasType(ObjectType(owner, name), "DIMENSION")) Ora(QStringLiteral("ORA-30333: dimension does not exist"));
    ExecP(QStringLiteral("DELETE FROM \"KS$DIMENSIONS\" WHERE OWNER = ?1 AND DIMENSION_NAME = ?2"), {owner, name});
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'DIMENSION'"), {owner, name});
    return true;
}

} // namespace dac::standin
