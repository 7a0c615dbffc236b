// A constraint added by ALTER TABLE to an empty table and to one that holds rows: the table is
// made again (or, for a key that its own unique index enforces, left as it is) by different
// paths, which must give the same dictionary rows and refuse the same rows with the same error,
// and leave SQLite the table a making from the dictionary gives.

#include <mutex>

#include "test_StandinFixture.h"

#include "platform/dac/standin/StandinSqlite.h"

using namespace standintest;

namespace {

struct TAddedCase {
    const char* Name;
    const char* Add;        // the ALTER TABLE statement
    const char* Breaking;   // an insert the constraint refuses, after the row (1, 'a', 1)
    int Code;
};

const TAddedCase AddedCases[] = {
    {"PrimaryKeyOnMandatoryColumn", "alter table t add constraint t_pk primary key (a)", "insert into t values (1, 'b', 1)", 1},
    {"PrimaryKeyOnOptionalColumn", "alter table t add constraint t_pk primary key (c)", "insert into t values (2, 'b', null)", 1400},
    {"UniqueKey", "alter table t add constraint t_u unique (b)", "insert into t values (2, 'a', 2)", 1},
    {"TwoKeysAtOnce", "alter table t add (constraint t_pk primary key (a), constraint t_u unique (b))", "insert into t values (2, 'a', 2)", 1},
    {"Check", "alter table t add constraint t_c check (a > 0)", "insert into t values (-1, 'b', 2)", 2290},
    {"ForeignKey", "alter table t add constraint t_fk foreign key (c) references p (id)", "insert into t values (2, 'b', 9)", 2291},
};

class StandinAddedConstraints : public TStandinFixture, public ::testing::WithParamInterface<TAddedCase> {
protected:
    struct TOutcome {
        QString Dictionary;
        int Code = 0;
        QString Message;
        QString Rows;
    };

    // The rows as lines of text, to compare and to show.
    QString Text(const char* sql)
    {
        QStringList lines;
        for (const QVariantList& row : Query(*Conn, QString::fromUtf8(sql)).Rows) {
            QStringList cells;
            for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << cells.join(u'|');
        }
        return lines.join(u'\n') + u'\n';
    }

    // Makes the tables, adds the constraint with the row in the table or before it, then tries
    // the breaking insert; drops the tables again.
    TOutcome Outcome(bool filled)
    {
        const TAddedCase& c = GetParam();
        TOutcome out;
        Run({"create table p (id number(4) primary key)", "insert into p values (1)",
             "create table t (a number(4) not null, b varchar2(10), c number(4))"});
        if (filled) Run({"insert into t values (1, 'a', 1)"});
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.Add), &message), 0) << message.toStdString();
        if (!filled) Run({"insert into t values (1, 'a', 1)"});
        // Generated names (the NOT NULL checks', the parent's key) are numbered anew each time.
        for (const char* sql : {"select case generated when 'GENERATED NAME' then 'SYS_C' else constraint_name end n, constraint_type,"
                                " search_condition, status, validated, index_name from user_constraints where table_name = 'T' order by 1, 2",
                                "select k.constraint_type, c.column_name, c.position from user_cons_columns c join user_constraints k"
                                " on k.constraint_name = c.constraint_name where c.table_name = 'T' order by 1, 2",
                                "select index_name, uniqueness from user_indexes where table_name = 'T' and index_name not like 'SYS%' order by 1",
                                "select column_name, nullable from user_tab_columns where table_name = 'T' order by 1"})
            out.Dictionary += Text(sql);
        out.Code = CodeOf(QString::fromUtf8(c.Breaking), &out.Message);
        out.Rows = Text("select a, b, c from t order by a");
        Run({"drop table t", "drop table p"});
        return out;
    }
};

TEST_P(StandinAddedConstraints, EmptyAndFilledTablesAnswerAlike)
{
    const TOutcome empty = Outcome(false);
    const TOutcome filled = Outcome(true);
    EXPECT_EQ(empty.Code, GetParam().Code) << empty.Message.toStdString();
    EXPECT_EQ(empty.Code, filled.Code);
    EXPECT_EQ(empty.Message.toStdString(), filled.Message.toStdString());
    EXPECT_EQ(empty.Dictionary.toStdString(), filled.Dictionary.toStdString());
    EXPECT_EQ(empty.Rows.toStdString(), "1|a|1\n");
    EXPECT_EQ(filled.Rows.toStdString(), "1|a|1\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, StandinAddedConstraints, ::testing::ValuesIn(AddedCases),
                         [](const ::testing::TestParamInfo<TAddedCase>& i) { return std::string(i.param.Name); });

// Keys added one after another to an empty table, then its rows: each key refuses its own
// duplicates by name, and dropping one frees its column while the other holds.
class StandinAddedKeys : public TStandinFixture {};

TEST_F(StandinAddedKeys, KeysAddedInTurnEachHold)
{
    Run({"create table t (a number(4) not null, b varchar2(10) not null)", "alter table t add constraint t_pk primary key (a)",
         "alter table t add constraint t_u unique (b)", "insert into t values (1, 'x')"});
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("insert into t values (1, 'y')"), &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("T_PK"))) << message.toStdString();
    EXPECT_EQ(CodeOf(QStringLiteral("insert into t values (2, 'x')"), &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("T_U"))) << message.toStdString();
    Run({"alter table t drop constraint t_pk", "insert into t values (1, 'y')"});
    EXPECT_EQ(CodeOf(QStringLiteral("insert into t values (3, 'x')"), &message), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("T_U"))) << message.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_indexes where table_name = 'T'")).toInt(), 1);
}


// A table made again by ALTER TABLE keeps the behaviour its triggers give it (identity and
// DEFAULT ON NULL columns, rounding of NUMBER and TIMESTAMP values, READ ONLY), whether it was
// empty or held a row, as the table made once with the same definition.
class StandinRebuiltTriggers : public TStandinFixture {
protected:
    // What a list of statements answers on table t: each one's error code and, after each
    // insert or update, the rows.
    QString Answers()
    {
        const char* const steps[] = {
            "insert into t (id, amount, at) values (null, 1.005, timestamp '2024-01-02 03:04:05.123456')",
            "insert into t (always_id, amount) values (5, 1)",
            "insert into t (amount, at) values (2.344, timestamp '2024-01-02 03:04:05.9996')",
            "update t set amount = 3.456 where amount = 2.34",
            "update t set id = null where amount = 1.01",
            "update t set always_id = 7",
            "alter table t read only",
            "insert into t (amount) values (1)",
            "update t set amount = 0",
            "delete from t",
            "alter table t read write",
            "insert into t (amount) values (4.444)",
        };
        QString out;
        for (const char* sql : steps) {
            QString message;
            out += QStringLiteral("%1: %2\n").arg(QString::fromLatin1(sql).left(30)).arg(CodeOf(QString::fromLatin1(sql), &message));
            for (const QVariantList& row : Query(*Conn, QStringLiteral("select nvl2(id, 'id', 'none'), nvl2(always_id, 'id', 'none'), amount,"
                                                                       " to_char(at, 'HH24:MI:SS.FF6') from t where note is null order by amount")).Rows) {
                QStringList cells;
                for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
                out += u' ' + cells.join(u'|') + u'\n';
            }
        }
        return out;
    }

    // The table made, then (when `alter`) a check added to it empty or holding a row of its own.
    QString Outcome(const char* alter, bool filled)
    {
        Run({"create table t (id number generated by default on null as identity, always_id number generated always as identity,"
             " amount number(10,2), at timestamp(3), note varchar2(10))"});
        if (filled) Run({"insert into t (amount, note) values (0, 'kept')"});
        if (alter) Run({alter});
        const QString out = Answers();
        Run({"drop table t purge"});
        return out;
    }
};

TEST_F(StandinRebuiltTriggers, AddedConstraintsKeepTheTriggersBehaviour)
{
    const QString made = Outcome(nullptr, false);
    EXPECT_TRUE(made.contains(QStringLiteral("id|id|1.01|03:04:05.123000"))) << made.toStdString();
    EXPECT_TRUE(made.contains(QStringLiteral("insert into t (always_id, amou: 32795"))) << made.toStdString();
    EXPECT_TRUE(made.contains(QStringLiteral("update t set id = null where a: 1407"))) << made.toStdString();
    EXPECT_TRUE(made.contains(QStringLiteral("update t set always_id = 7: 32796"))) << made.toStdString();
    EXPECT_TRUE(made.contains(QStringLiteral("insert into t (amount) values : 12081"))) << made.toStdString();
    for (const char* alter : {"alter table t add constraint t_c check (amount >= 0)",
                              "alter table t add constraint t_u unique (note)",
                              "alter table t add constraint t_pk primary key (id)"}) {
        for (const bool filled : {false, true}) {
            SCOPED_TRACE(std::string(alter) + (filled ? " (filled)" : " (empty)"));
            EXPECT_EQ(Outcome(alter, filled).toStdString(), made.toStdString());
        }
    }
}

} // namespace

namespace {

// What SQLite holds for table t: its definition, its indexes' (as a set) and its triggers' in the
// order they were made (SQLite fires the one made last first).
QString StoredTable(TStandinServer& server)
{
    QStringList table, indexes, triggers;
    std::lock_guard<std::mutex> lock(server.OwnerLock());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(server.OwnerDb(), "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'SCOTT.T' AND sql IS NOT NULL ORDER BY rowid", -1,
                       &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) + QStringLiteral(": ")
                             + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        (type == QLatin1String("table") ? table : type == QLatin1String("index") ? indexes : triggers) << line;
    }
    sqlite3_finalize(st);
    indexes.sort();
    return (table + indexes + triggers).join(u'\n');
}

struct TDefinitionCase {
    const char* Name;
    std::vector<const char*> Steps;   // after t and its parent p are made
};

const char* const kDefinitionTable = "create table t (id number generated by default on null as identity, always_id number generated always as identity,"
                                     " amount number(10,2), at timestamp(3), note varchar2(10), pid number(4))";

const TDefinitionCase DefinitionCases[] = {
    {"Check", {"alter table t add constraint t_c check (amount >= 0)"}},
    {"ForeignKey", {"alter table t add constraint t_fk foreign key (pid) references p (id)"}},
    {"KeysThenCheckAndForeignKey",
     {"alter table t add constraint t_pk primary key (id)", "alter table t add constraint t_u unique (note)",
      "alter table t add constraint t_c check (note <> 'x')", "alter table t add constraint t_fk foreign key (pid) references p (id)"}},
    {"ReadOnlyThenReadWriteThenCheck", {"alter table t read only", "alter table t read write", "alter table t add constraint t_c check (amount >= 0)"}},
    {"ReadOnlyThenCheck", {"alter table t read only", "alter table t add constraint t_c check (amount >= 0)"}},
    {"FilledThenCheck", {"insert into t (amount, note) values (1, 'a')", "alter table t add constraint t_c check (amount >= 0)"}},
    // Keys whose index SQLite holds leave the table as it is, unless a column becomes NOT NULL.
    {"PrimaryKeyOnIdentity", {"alter table t add constraint t_pk primary key (id)"}},
    {"PrimaryKeyOnOptionalColumn", {"alter table t add constraint t_pk primary key (pid)"}},
    {"PrimaryKeyOnMandatoryColumn", {"alter table t modify (pid not null)", "alter table t add constraint t_pk primary key (pid)"}},
    {"UniqueKeys", {"alter table t add (constraint t_u unique (note), constraint t_u2 unique (amount, at))"}},
    {"KeyOnAUniqueIndex", {"create unique index t_note_i on t (note)", "alter table t add constraint t_u unique (note)"}},
    {"KeyAndCheckAtOnce", {"alter table t add (constraint t_pk primary key (id), constraint t_c check (amount >= 0))"}},
    {"DisabledCheckAndKey", {"alter table t add constraint t_c check (amount >= 0) disable", "alter table t add constraint t_pk primary key (pid) disable"}},
    {"FilledThenKey", {"insert into t (amount, note, pid) values (1, 'a', 1)", "alter table t add constraint t_pk primary key (pid)"}},
};

// A check or foreign key added by ALTER TABLE makes the table again with the triggers SQLite
// holds; a key whose index SQLite holds leaves the table alone. Either way, the table made again
// wholly from the dictionary (a check added and disabled) must come out the same, triggers in
// the same order.
class StandinRebuiltDefinitions : public TStandinFixture, public ::testing::WithParamInterface<TDefinitionCase> {};

TEST_P(StandinRebuiltDefinitions, AddedConstraintsLeaveWhatTheDictionaryMakes)
{
    Run({"create table p (id number(4) primary key)", kDefinitionTable});
    for (const char* step : GetParam().Steps) Run({step});
    // The table as the next statement finds it (the last additions' rebuild waits for it).
    Run({"select count(*) from t"});
    const QString added = StoredTable(*Server);
    EXPECT_TRUE(added.contains(QStringLiteral("$INSERTED$"))) << added.toStdString();
    Run({"alter table t add constraint t_again check (1 = 1)", "alter table t disable constraint t_again"});
    EXPECT_EQ(added.toStdString(), StoredTable(*Server).toStdString());
    Run({"drop table t purge", "drop table p purge"});
}

INSTANTIATE_TEST_SUITE_P(Cases, StandinRebuiltDefinitions, ::testing::ValuesIn(DefinitionCases),
                         [](const ::testing::TestParamInfo<TDefinitionCase>& i) { return std::string(i.param.Name); });

} // namespace
