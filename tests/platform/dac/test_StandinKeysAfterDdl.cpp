// DDL runs with SQLite's foreign keys off, and the session turns them on again only when a
// writer other than DDL comes (so that DDL after DDL keeps its prepared statements). Every kind
// of writer, after every kind of DDL (one that changes SQLite's schema, one that does not, one
// that fails, a rebuild of the parent or the child), must still find its keys enforced, and the
// rebuild of a parent holding referenced rows must still run after a writer turned them on.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinKeysAfterDdl : public TStandinFixture {
protected:
    // Inserts into C through array DML: one row, the given parent.
    int ArrayInsertCode(int id, int parent, QString* message)
    {
        auto insert = Conn->Prepare(QStringLiteral("insert into c (id, p_id) values (:i, :p)"));
        TOraBinds array(2);
        array[0].Name = QStringLiteral("I");
        array[1].Name = QStringLiteral("P");
        for (TOraBind& b : array) {
            b.TypeCode = OraType::NUMBER;
            b.IsNull = false;
        }
        array[0].Value = QVariantList{id};
        array[1].Value = QVariantList{parent};
        return Code([&] { insert->ExecuteArray(array, 1); }, message);
    }
};

TEST_F(StandinKeysAfterDdl, EveryWriterAfterEveryKindOfDdlFindsItsKeys)
{
    Run({"create table p (id number(6) primary key)", "create table c (id number(6) primary key, p_id number(6) references p (id) on delete cascade)",
         "insert into p values (1)", "insert into c values (1, 1)", "commit"});
    // %1 makes each case's names its own.
    struct TDdl {
        const char* Sql;
        int Code;
    };
    const TDdl ddls[] = {
        {"comment on table c is 'note %1'", 0},                            // no change to SQLite's schema
        {"create table other%1 (x number)", 0},                            // a new table
        {"create table p (id number)", 955},                               // refused
        {"alter table c add constraint c_chk%1 check (id > -%1)", 0},      // the child made again
        {"alter table p add constraint p_chk%1 check (id > -%1)", 0},      // the parent, holding a referenced row, made again
        {"create index c_ix%1 on c (p_id, id)", 0},
    };
    enum class TWriter { Insert, Update, PlSql, Array, DeleteParent };
    const std::pair<TWriter, const char*> writers[] = {
        {TWriter::Insert, "insert"}, {TWriter::Update, "update"}, {TWriter::PlSql, "PL/SQL block"},
        {TWriter::Array, "array insert"}, {TWriter::DeleteParent, "delete of the parent"},
    };
    int n = 0;
    for (const TDdl& ddl : ddls) {
        for (const auto& [writer, name] : writers) {
            ++n;
            QString sql = QString::fromUtf8(ddl.Sql);
            if (sql.contains(QLatin1String("%1"))) sql = sql.arg(n);
            SCOPED_TRACE((sql + QStringLiteral(", then the ") + QString::fromUtf8(name)).toStdString());
            QString message;
            ASSERT_EQ(CodeOf(sql, &message), ddl.Code) << message.toStdString();
            switch (writer) {
            case TWriter::Insert:
                EXPECT_EQ(CodeOf(QStringLiteral("insert into c values (100, 99)"), &message), 2291) << message.toStdString();
                break;
            case TWriter::Update:
                EXPECT_EQ(CodeOf(QStringLiteral("update c set p_id = 98 where id = 1"), &message), 2291) << message.toStdString();
                break;
            case TWriter::PlSql:
                EXPECT_EQ(CodeOf(QStringLiteral("begin insert into c values (101, 97); end;"), &message), 2291) << message.toStdString();
                break;
            case TWriter::Array:
                EXPECT_EQ(ArrayInsertCode(102, 96, &message), 2291) << message.toStdString();
                break;
            case TWriter::DeleteParent:
                // The key's action runs: the child row goes with its parent, until the rollback.
                ASSERT_EQ(CodeOf(QStringLiteral("delete from p where id = 1"), &message), 0) << message.toStdString();
                EXPECT_EQ(Value(QStringLiteral("select count(*) from c")).toInt(), 0);
                Run({"rollback"});
                break;
            }
            EXPECT_EQ(Value(QStringLiteral("select count(*) from c where id = 1 and p_id = 1")).toInt(), 1);
            EXPECT_EQ(Value(QStringLiteral("select count(*) from c")).toInt(), 1);
        }
    }
}

// A table made again from the dictionary keeps each key's columns in the key's order, which here
// is not the tables' order: the parent's key is (k2, k1), the child's foreign key (b, a).
TEST_F(StandinKeysAfterDdl, ARebuiltTableKeepsItsKeysColumnOrder)
{
    Run({"create table q (k1 number(4), k2 number(4), constraint q_pk primary key (k2, k1))", "insert into q values (1, 2)",
         "create table r (a number(4), b number(4), c number(4))", "alter table r add constraint r_fk foreign key (b, a) references q (k2, k1)",
         "alter table r add constraint r_u unique (c, a)", "commit"});
    const char* const rebuilds[] = {"", "alter table r add constraint r_c check (c > 0)", "alter table q add constraint q_c check (k1 > 0)"};
    int n = 0;
    for (const char* rebuild : rebuilds) {
        SCOPED_TRACE(rebuild);
        if (*rebuild) Run({rebuild});
        ++n;
        QString message;
        // (b, a) = (2, 1) is the parent's (k2, k1); (1, 2) is not.
        EXPECT_EQ(CodeOf(QStringLiteral("insert into r values (1, 2, %1)").arg(n), &message), 0) << message.toStdString();
        EXPECT_EQ(CodeOf(QStringLiteral("insert into r values (2, 1, %1)").arg(n + 10), &message), 2291) << message.toStdString();
        EXPECT_EQ(CodeOf(QStringLiteral("insert into r values (1, 2, %1)").arg(n), &message), 1) << message.toStdString();
        Run({"rollback"});
    }
    EXPECT_EQ(Query(*Conn, QStringLiteral("select column_name || position from user_cons_columns where constraint_name = 'R_FK' order by position")).Rows,
              (QList<QVariantList>{{QStringLiteral("B1")}, {QStringLiteral("A2")}}));
}

} // namespace
