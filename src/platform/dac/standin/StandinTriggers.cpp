// Triggers in the stand-in session: kept with their table, events and status (KS$TRIGGERS,
// USER_/ALL_TRIGGERS). BEFORE and AFTER triggers, row and statement, run (StandinTriggerRun.cpp);
// MERGE fires them too (StandinMergeTriggers.cpp); the kinds the stand-in does not run (INSTEAD OF,
// compound) are refused with ORA-03001 naming the trigger before any row changes, rather than run
// without it. ENABLE / DISABLE (ALTER TRIGGER, ALTER TABLE ... ALL TRIGGERS, CREATE ...
// DISABLE) decide whether a trigger fires; DROP TABLE / VIEW drops the object's triggers, RENAME
// keeps them on it. CREATE on a missing table is ORA-00942, BEFORE / AFTER on a view ORA-25001,
// INSTEAD OF on a table ORA-25002; triggers on schema or database events are refused at CREATE
// (ORA-03001), as their events have nowhere to be refused.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/rtl/SysUtils.h"

namespace dac::standin {

using namespace ddl;

[[noreturn]] void TStandinSession::NoSuchTable(const TToks& toks, int at)
{
    if (at >= 0 && at < static_cast<int>(toks.size())) FParseErrorOffset = toks[at].Pos;
    Ora(QStringLiteral("ORA-00942: table or view does not exist"));
}

void TStandinSession::RecordTrigger(TCur& c, const QString& owner, const QString& name, const QString& text, int nameAt)
{
    // {BEFORE | AFTER | INSTEAD OF | FOR} event [OR event ...] ON [schema.]object
    //   [REFERENCING ...] [FOR EACH ROW] [FOLLOWS | PRECEDES ...] [ENABLE | DISABLE] [WHEN (...)] body
    QString timing;
    if (c.Eat("BEFORE")) timing = QStringLiteral("BEFORE");
    else if (c.Eat("AFTER")) timing = QStringLiteral("AFTER");
    else if (c.At("INSTEAD") && c.At("OF", 1)) { c.I += 2; timing = QStringLiteral("INSTEAD OF"); }
    else if (c.Eat("FOR")) timing = QStringLiteral("COMPOUND");
    else Ora(QStringLiteral("ORA-04071: missing BEFORE, AFTER or INSTEAD OF keyword"));
    if (timing != QLatin1String("COMPOUND") && !c.End() && IsSystemEventWord(c.Cur().Upper)) {
        RecordSystemTrigger(c, owner, name, text, nameAt, timing);
        return;
    }
    QStringList events, updateOf;
    for (;;) {
        if (c.Eat("INSERT")) events << QStringLiteral("INSERT");
        else if (c.Eat("DELETE")) events << QStringLiteral("DELETE");
        else if (c.Eat("UPDATE")) {
            events << QStringLiteral("UPDATE");
            if (c.Eat("OF")) {
                updateOf << c.Name(QStringLiteral("ORA-00904: invalid identifier"));
                while (c.EatSym(",")) updateOf << c.Name(QStringLiteral("ORA-00904: invalid identifier"));
            }
        } else if (events.isEmpty()) {
            NotSupported(QStringLiteral("triggers on schema or database events (%1 %2)").arg(timing, c.Cur().Upper));
        } else {
            Ora(QStringLiteral("ORA-04072: invalid trigger type"));
        }
        if (!c.Eat("OR")) break;
    }
    c.Expect("ON", QStringLiteral("ORA-00969: missing ON keyword"));
    if (c.At("NESTED")) NotSupported(QStringLiteral("triggers on a nested table column"));
    const int tableAt = c.I;
    QString towner, table;
    c.Qualified(towner, table, QString());
    const QString phys = ResolveTable(towner, table);
    if (!ObjectExists(phys)) NoSuchTable(c.T, tableAt);
    const QString tableOwner = phys.section(u'.', 0, 0), tableName = phys.section(u'.', 1);
    const bool view = ObjectType(tableOwner, tableName).split(u'\n').contains(QStringLiteral("VIEW"));
    if (view && timing != QLatin1String("INSTEAD OF") && timing != QLatin1String("COMPOUND"))
        Ora(QStringLiteral("ORA-25001: cannot create this trigger type on views"));
    if (!view && timing == QLatin1String("INSTEAD OF")) Ora(QStringLiteral("ORA-25002: cannot create INSTEAD OF triggers on tables"));
    // UPDATE OF names columns of the table as they are spelled: a trigger that could never fire is refused.
    if (!view)
        for (const QString& col : updateOf)
            if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                       {tableOwner, tableName, col}).isEmpty())
                Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
    // The clauses before the body; WHEN's condition and the body are no business of the dictionary here.
    bool rowLevel = timing == QLatin1String("INSTEAD OF"), enabled = true;
    QString oldName = QStringLiteral("OLD"), newName = QStringLiteral("NEW");
    while (!c.End() && !c.At("WHEN") && !c.At("DECLARE") && !c.At("BEGIN") && !c.At("CALL") && !c.At("COMPOUND")) {
        if (c.At("FOR") && c.At("EACH", 1) && c.At("ROW", 2)) { rowLevel = true; c.I += 3; continue; }
        if (c.Eat("REFERENCING")) {
            for (;;) {
                const bool isOld = c.At("OLD"), isNew = c.At("NEW");
                if (!isOld && !isNew && !c.At("PARENT")) break;
                ++c.I;
                c.Eat("AS");
                const QString n = c.Name(QStringLiteral("ORA-04074: invalid REFERENCING name"));
                if (isOld) oldName = n;
                else if (isNew) newName = n;
            }
            continue;
        }
        if (c.Eat("ENABLE")) enabled = true;
        else if (c.Eat("DISABLE")) enabled = false;
        else ++c.I;
    }
    // The texts the dictionary gives back, as Oracle keeps them: the header from the name
    // on (ending in a line break), WHEN's condition without its parentheses, and the body.
    const int headEnd = c.End() ? static_cast<int>(text.size()) : c.Cur().Pos;
    QString description = text.mid(c.T[nameAt].Pos, headEnd - c.T[nameAt].Pos);
    while (!description.isEmpty() && description.back().isSpace()) description.chop(1);
    description = NormalisedLineBreaks(description) + u'\n';
    QString when;
    if (c.Eat("WHEN")) {
        if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int close = c.Close();
        if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        when = NormalisedLineBreaks(text.mid(c.T[c.I].End, c.T[close].Pos - c.T[c.I].End).trimmed());
        c.I = close + 1;
    }
    const bool call = c.At("CALL");
    const QString body = c.End() ? QString() : StoredUnitText(text.mid(c.Cur().Pos)) + u'\n';
    const QString type = timing == QLatin1String("COMPOUND") || timing == QLatin1String("INSTEAD OF") ? timing
                         : timing + (rowLevel ? QStringLiteral(" EACH ROW") : QStringLiteral(" STATEMENT"));
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$TRIGGERS\"(OWNER, TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT,"
                         " TABLE_OWNER, BASE_OBJECT_TYPE, TABLE_NAME, STATUS, REFERENCING_NAMES, WHEN_CLAUSE, DESCRIPTION,"
                         " ACTION_TYPE, TRIGGER_BODY) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
          {owner, name, type, events.join(QStringLiteral(" OR ")), tableOwner, view ? QStringLiteral("VIEW") : QStringLiteral("TABLE"),
           tableName, enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"),
           QStringLiteral("REFERENCING NEW AS %1 OLD AS %2").arg(newName, oldName), when.isEmpty() ? QVariant() : QVariant(when),
           description, call ? QStringLiteral("CALL") : QStringLiteral("PL/SQL"), body});
}

void TStandinSession::RecordSystemTrigger(TCur& c, const QString& owner, const QString& name, const QString& text, int nameAt,
                                          const QString& timing)
{
    // {BEFORE | AFTER} event [OR event ...] ON {DATABASE | [schema.]SCHEMA} [ENABLE | DISABLE] body
    if (timing == QLatin1String("INSTEAD OF")) Ora(QStringLiteral("ORA-04072: invalid trigger type"));
    QStringList events;
    for (;;) {
        if (c.End() || !IsSystemEventWord(c.Cur().Upper)) {
            if (!c.End() && c.Cur().IsName() && !c.At("ON"))
                NotSupported(QStringLiteral("triggers on the event %1").arg(c.Cur().Upper));
            Ora(QStringLiteral("ORA-04072: invalid trigger type"));
        }
        const QString event = c.Cur().Upper;
        ++c.I;
        // Database opening and server errors come after, closing comes before.
        if ((event == QLatin1String("LOGON") || event == QLatin1String("STARTUP") || event == QLatin1String("SERVERERROR"))
            && timing != QLatin1String("AFTER"))
            Ora(QStringLiteral("ORA-30500: database open triggers and server error triggers cannot have BEFORE type"));
        if ((event == QLatin1String("LOGOFF") || event == QLatin1String("SHUTDOWN")) && timing != QLatin1String("BEFORE"))
            Ora(QStringLiteral("ORA-30501: instance shutdown triggers cannot have AFTER type"));
        if (!events.contains(event)) events << event;
        if (!c.Eat("OR")) break;
    }
    c.Expect("ON", QStringLiteral("ORA-00969: missing ON keyword"));
    QString base, schema;
    if (c.Eat("DATABASE")) {
        base = QStringLiteral("DATABASE");
    } else {
        base = QStringLiteral("SCHEMA");
        schema = owner;
        if (!c.End() && c.Sym(".", 1)) {
            schema = c.Name(QStringLiteral("ORA-00969: missing ON keyword"));
            c.EatSym(".");
        }
        c.Expect("SCHEMA", QStringLiteral("ORA-00969: missing ON keyword"));
        if (schema != FUser && QueryP(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1"), {schema}).isEmpty())
            Ora(QStringLiteral("ORA-01435: user does not exist"));
    }
    if ((events.contains(QStringLiteral("STARTUP")) || events.contains(QStringLiteral("SHUTDOWN"))) && base != QLatin1String("DATABASE"))
        Ora(QStringLiteral("ORA-30506: system triggers cannot be based on tables or views"));
    bool enabled = true;
    while (!c.End() && !c.At("DECLARE") && !c.At("BEGIN") && !c.At("CALL")) {
        if (c.Eat("ENABLE")) enabled = true;
        else if (c.Eat("DISABLE")) enabled = false;
        else if (c.At("FOLLOWS") || c.At("PRECEDES")) ++c.I;
        else if (c.At("WHEN") || c.At("REFERENCING") || c.At("FOR")) NotSupported(QStringLiteral("%1 in a system trigger").arg(c.Cur().Upper));
        else ++c.I;
    }
    const int headEnd = c.End() ? static_cast<int>(text.size()) : c.Cur().Pos;
    QString description = text.mid(c.T[nameAt].Pos, headEnd - c.T[nameAt].Pos);
    while (!description.isEmpty() && description.back().isSpace()) description.chop(1);
    description = NormalisedLineBreaks(description) + u'\n';
    const bool call = c.At("CALL");
    const QString body = c.End() ? QString() : StoredUnitText(text.mid(c.Cur().Pos)) + u'\n';
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$TRIGGERS\"(OWNER, TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT,"
                         " TABLE_OWNER, BASE_OBJECT_TYPE, TABLE_NAME, STATUS, REFERENCING_NAMES, WHEN_CLAUSE, DESCRIPTION,"
                         " ACTION_TYPE, TRIGGER_BODY) VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7, ?8, NULL, ?9, ?10, ?11)"),
          {owner, name, timing + QStringLiteral(" EVENT"), events.join(QStringLiteral(" OR ")),
           base == QLatin1String("DATABASE") ? QStringLiteral("SYS") : schema, base,
           enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"),
           QStringLiteral("REFERENCING NEW AS NEW OLD AS OLD"), description, call ? QStringLiteral("CALL") : QStringLiteral("PL/SQL"), body});
}

void TStandinSession::SetTriggerStatus(const QString& owner, const QString& name, bool enable)
{
    ExecP(QStringLiteral("UPDATE \"KS$TRIGGERS\" SET STATUS = ?3 WHERE OWNER = ?1 AND TRIGGER_NAME = ?2"),
          {owner, name, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")});
}

void TStandinSession::SetTableTriggersStatus(const QString& owner, const QString& table, bool enable)
{
    ExecP(QStringLiteral("UPDATE \"KS$TRIGGERS\" SET STATUS = ?3 WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"),
          {owner, table, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")});
}

void TStandinSession::DropTableTriggers(const QString& owner, const QString& table)
{
    const auto triggers = QueryP(QStringLiteral("SELECT OWNER, TRIGGER_NAME FROM \"KS$TRIGGERS\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"),
                                 {owner, table});
    for (const auto& t : triggers) {
        for (const char* meta : {"KS$SOURCE", "KS$ERRORS"})
            ExecP(QStringLiteral("DELETE FROM \"%1\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'TRIGGER'").arg(QString::fromLatin1(meta)), {t[0], t[1]});
        ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TRIGGER'"), {t[0], t[1]});
    }
    ExecP(QStringLiteral("DELETE FROM \"KS$TRIGGERS\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table});
}

void TStandinSession::CheckNoEnabledTrigger(const TToks& toks)
{
    // INSERT INTO t, UPDATE t, DELETE [FROM] t: the table (or view) the statement writes.
    TCur c{toks};
    const QString event = EatDmlVerb(c);
    if (event.isEmpty()) return;
    if (c.End() || !c.Cur().IsName()) return;
    QString owner, name;
    c.Qualified(owner, name, QString());
    CheckNoEnabledTrigger(owner, name, {event});
}

void TStandinSession::CheckNoEnabledTrigger(const QString& owner, const QString& name, const QStringList& events)
{
    // Most databases have no enabled trigger: asked once per change of the schema, so DML
    // resolves its table and reads the triggers only where there are any.
    TableHasTriggers(QString());
    if (!FAnyEnabledTrigger) return;
    // A trigger fires for the events it names: an UPDATE trigger leaves INSERTs as they are.
    const QString phys = ResolveTable(owner, name);
    if (!TableHasTriggers(phys)) return;
    const auto triggers = QueryP(QStringLiteral("SELECT OWNER, TRIGGER_NAME, TRIGGERING_EVENT FROM \"KS$TRIGGERS\""
                                                " WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2 AND STATUS = 'ENABLED'"
                                                " AND TRIGGER_TYPE IN ('INSTEAD OF', 'COMPOUND') ORDER BY OWNER, TRIGGER_NAME"),
                                 {phys.section(u'.', 0, 0), phys.section(u'.', 1)});
    for (const auto& t : triggers) {
        const QStringList fired = t[2].toString().split(QStringLiteral(" OR "));
        for (const QString& e : events)
            if (fired.contains(e))
                NotSupported(QStringLiteral("DML on a table with enabled trigger %1.%2").arg(t[0].toString(), t[1].toString()));
    }
}

} // namespace dac::standin
