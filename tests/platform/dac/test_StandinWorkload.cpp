// The stand-in's workload repository: snapshots around a workload, the text and HTML reports
// between two of them, and the refusals Oracle gives for a wrong database, instance or range.

#include "test_StandinFixture.h"

#include <QXmlStreamReader>

using namespace standintest;

namespace {

db::TCalendarValue At(int hour, int minute = 0)
{
    return db::TCalendarValue::FromTimestamp(QDate(2026, 12, 15), hour, minute, 0, 0);
}

const char* const kLongStatement = "select count(*) from dual connect by level <= 300000";

class StandinWorkload : public TStandinFixture {
protected:
    qint64 SnapshotByFunction()
    {
        TOraBinds b{Out("id", OraType::NUMBER)};
        Exec(*Conn, QStringLiteral("begin :id := dbms_workload_repository.create_snapshot(); end;"), &b);
        return b[0].Value.toLongLong();
    }
    // Snapshot 1 at 06:00, a workload, snapshot 2 at 07:00.
    void SnapshotsAroundAWorkload()
    {
        Server->SetClock(At(6));
        Run({"begin dbms_workload_repository.create_snapshot; end;"});
        Run({"create table awr_t (n number)", "insert into awr_t values (1)", "insert into awr_t values (2)", "commit"});
        for (int i = 0; i < 3; ++i) Query(*Conn, QStringLiteral("select count(*) from awr_t where n > 0"));
        // A statement that takes far longer than the others.
        Query(*Conn, QString::fromLatin1(kLongStatement));
        Server->SetClock(At(7));
        ASSERT_EQ(SnapshotByFunction(), 2);
    }
    QStringList Report(const char* kind, const QVariant& dbid, const QVariant& inst, const QVariant& bid, const QVariant& eid,
                       int* code = nullptr, QString* message = nullptr)
    {
        QStringList lines;
        const QString sql = QStringLiteral("select output from table(sys.dbms_workload_repository.awr_report_%1("
                                           " l_dbid => :d, l_inst_num => :i, l_bid => :b, l_eid => :e))")
                                .arg(QLatin1String(kind));
        TOraBinds b{In("d", dbid, OraType::NUMBER), In("i", inst, OraType::NUMBER), In("b", bid, OraType::NUMBER),
                    In("e", eid, OraType::NUMBER)};
        const int c = Code([&] {
            const TResult r = Query(*Conn, sql, b);
            EXPECT_EQ(r.Names(), QStringList{"OUTPUT"});
            for (const QVariantList& row : r.Rows) lines << row.value(0).toString();
        }, message);
        if (code) *code = c;
        else EXPECT_EQ(c, 0) << (message ? message->toStdString() : std::string());
        return lines;
    }
};

TEST_F(StandinWorkload, SqlIdsAreDerivedFromTheTextAsOracleDoes)
{
    EXPECT_EQ(SqlIdOf(QStringLiteral("select * from dual")), QStringLiteral("a5ks9fhw2v9s1"));
    EXPECT_EQ(SqlIdOf(QStringLiteral("select * from dual")).size(), 13);
    EXPECT_NE(SqlIdOf(QStringLiteral("select * from dual ")), SqlIdOf(QStringLiteral("select * from dual")));
}

TEST_F(StandinWorkload, SnapshotsAreListedWithTheDatabaseAndInstance)
{
    SnapshotsAroundAWorkload();
    const TResult r = Query(*Conn, QStringLiteral("select snap_id, dbid, instance_number, startup_time, begin_interval_time,"
                                                  " end_interval_time from dba_hist_snapshot"
                                                  " where dbid = (select dbid from v$database)"
                                                  " and instance_number = (select instance_number from v$instance)"
                                                  " order by snap_id desc"));
    ASSERT_EQ(r.Rows.size(), 2);
    EXPECT_EQ(r.At(0, 0).toInt(), 2);
    EXPECT_EQ(r.At(1, 0).toInt(), 1);
    EXPECT_EQ(r.Columns[3].TypeCode, OraType::TIMESTAMP);
    EXPECT_EQ(r.Columns[5].TypeCode, OraType::TIMESTAMP);
    // The second interval begins where the first ends.
    EXPECT_EQ(r.At(0, 4).toString(), r.At(1, 5).toString());
    EXPECT_TRUE(r.At(0, 5).toString().contains(QLatin1String("07:00:00"))) << r.At(0, 5).toString().toStdString();
    const TResult inst = Query(*Conn, QStringLiteral("select dbid, instance_number, db_name, instance_name from dba_hist_database_instance"));
    ASSERT_EQ(inst.Rows.size(), 1);
    EXPECT_EQ(inst.At(0, 0).toLongLong(), Value(QStringLiteral("select dbid from v$database")).toLongLong());
    EXPECT_EQ(inst.At(0, 2).toString(), QStringLiteral("STANDIN"));
}

TEST_F(StandinWorkload, TextReportNamesBothSnapshotsAndTheStatementsOfTheInterval)
{
    SnapshotsAroundAWorkload();
    const QStringList lines = Report("text", 1, 1, 1, 2);
    const QString text = lines.join(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("WORKLOAD REPOSITORY report for"));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Begin Snap:\\s+1 15-Dec-26 06:00:00")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("End Snap:\\s+2 15-Dec-26 07:00:00")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Elapsed:\\s+60.00 \\(mins\\)"))));
    EXPECT_TRUE(text.contains(QLatin1String("Load Profile")));
    // The query ran three times in the interval: its SQL_ID, executions and text.
    const QString id = SqlIdOf(QStringLiteral("select count(*) from awr_t where n > 0"));
    const qsizetype row = lines.indexOf(QRegularExpression(QStringLiteral(".*\\s3\\s+\\S+\\s%1").arg(id)));
    ASSERT_GE(row, 0) << text.toStdString();
    EXPECT_EQ(lines.value(row + 1), QStringLiteral("select count(*) from awr_t where n > 0"));
    EXPECT_TRUE(text.contains(id + QStringLiteral(" select count(*) from awr_t where n > 0")));
    // The longest statement comes first.
    const qsizetype first = lines.indexOf(QStringLiteral("---------------- -------------- ------------- -------------")) + 1;
    ASSERT_GT(first, 0);
    EXPECT_TRUE(lines.value(first).endsWith(SqlIdOf(QLatin1String(kLongStatement)))) << lines.value(first).toStdString();
    EXPECT_EQ(lines.value(first + 1), QLatin1String(kLongStatement));
    EXPECT_TRUE(lines.contains(QStringLiteral("End of Report")));
}

TEST_F(StandinWorkload, HtmlReportIsWellFormed)
{
    SnapshotsAroundAWorkload();
    const QStringList lines = Report("html", 1, 1, 1, 2);
    const QString html = lines.join(u'\n');
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    EXPECT_TRUE(html.contains(QLatin1String("<title>AWR Report for DB: STANDIN, Inst: standin, Snaps: 1-2</title>")));
    EXPECT_TRUE(html.contains(SqlIdOf(QStringLiteral("select count(*) from awr_t where n > 0"))));
    EXPECT_TRUE(html.contains(QLatin1String("where n &gt; 0")));
}

TEST_F(StandinWorkload, WrongDatabaseInstanceOrRangeIsRefusedNamingIt)
{
    SnapshotsAroundAWorkload();
    struct TCase {
        QVariant Dbid, Inst, Bid, Eid;
        int Code;
        const char* Names;
    } cases[] = {
        {1234, 1, 1, 2, 20019, "1234/1 does not exist in DBA_HIST_DATABASE_INSTANCE"},
        {1, 2, 1, 2, 20019, "1/2 does not exist"},
        {1, 1, 9, 2, 20020, "1/1/9 does not exist"},
        {1, 1, 1, 12, 20020, "1/1/12 does not exist"},
        {1, 1, 2, 2, 20200, "End Snapshot Id 2 must be greater than Begin Snapshot Id 2"},
        {1, 1, 2, 1, 20200, "End Snapshot Id 1 must be greater than Begin Snapshot Id 2"},
        {QVariant(), 1, 1, 2, 20019, "does not exist"},
    };
    for (const TCase& c : cases) {
        int code = 0;
        QString message;
        const QStringList lines = Report("text", c.Dbid, c.Inst, c.Bid, c.Eid, &code, &message);
        EXPECT_EQ(code, c.Code) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.Names))) << message.toStdString();
        EXPECT_TRUE(lines.isEmpty());
    }
}

TEST_F(StandinWorkload, FormsItDoesNotRunAreRefusedNamingThem)
{
    SnapshotsAroundAWorkload();
    struct TCase {
        const char* Sql;
        int Code;
        const char* Names;
    } cases[] = {
        {"select * from table(dbms_workload_repository.awr_diff_report_text(1, 1, 1, 2, 1, 1, 1, 2))", 3001, "AWR_DIFF_REPORT_TEXT"},
        {"select * from table(dbms_workload_repository.awr_report_text(1, 1, 1, 2, 8))", 3001, "l_options 8"},
        {"select * from table(dbms_workload_repository.awr_report_html(1, 1, 1))", 6553, "AWR_REPORT_HTML"},
        {"begin dbms_workload_repository.create_snapshot('NONE'); end;", 3001, "FLUSH_LEVEL 'NONE'"},
    };
    for (const TCase& c : cases) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromLatin1(c.Sql), &message), c.Code) << c.Sql << "\n" << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.Names))) << message.toStdString();
    }
}

TEST_F(StandinWorkload, StatisticsOfEndedSessionsStayInTheTotals)
{
    auto other = Logon();
    Query(*other, QStringLiteral("select 1 from dual"));
    const qint64 before = Server->SessionStats().SystemTotals()[stat::UserCalls];
    other.reset();
    EXPECT_GE(Server->SessionStats().SystemTotals()[stat::UserCalls], before);
}

} // namespace

namespace {

// The statement cache's key of a text: the same text gives the same key wherever it lies (what
// follows it in memory is not read), and texts of one length that differ in one character,
// whatever its place or its byte, get different keys.
TEST_F(StandinWorkload, StatementTextKeysTellEveryOneCharacterDifference)
{
    for (int n = 0; n <= 21; ++n) {
        const QString a = QString(n, u'x') + QStringLiteral("tail one");
        const QString b = QString(n, u'x') + QStringLiteral("TAIL TWO");
        const QString text = QString::fromRawData(a.constData(), n);
        EXPECT_EQ(StatementTextHash(text), StatementTextHash(QString::fromRawData(b.constData(), n))) << n;
        EXPECT_EQ(StatementTextHash(text), StatementTextHash(QString(n, u'x'))) << n;
        for (int at = 0; at < n; ++at)
            for (const char16_t c : {u'y', u'\u0178' /* 'x' in its low byte */, u'\0'}) {
                QString other = text;
                other[at] = QChar(c);
                EXPECT_NE(StatementTextHash(text), StatementTextHash(other)) << n << " at " << at << " " << int(c);
            }
    }
}

TEST_F(StandinWorkload, TheStatementCacheKeepsTheMostRecentlyUsed)
{
    Server->Workload().SetStatementCapacity(2);
    Query(*Conn, QStringLiteral("select 1 from dual"));
    Query(*Conn, QStringLiteral("select 2 from dual"));
    Query(*Conn, QStringLiteral("select 1 from dual"));
    Query(*Conn, QStringLiteral("select 3 from dual"));
    QStringList texts;
    for (const TStandinStatementFigures& f : Server->Workload().Statements()) texts << f.Text;
    EXPECT_EQ(texts, (QStringList{"select 3 from dual", "select 1 from dual"}));
    EXPECT_EQ(Server->Workload().Statements()[1].Executions, 2);
    EXPECT_EQ(Server->Workload().Statements()[1].SqlId, SqlIdOf(QStringLiteral("select 1 from dual")));
}

} // namespace
