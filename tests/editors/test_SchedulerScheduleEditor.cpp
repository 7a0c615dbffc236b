// The scheduler schedule editor against a stand-in whose DBMS_SCHEDULER keeps named schedules:
// the rows show what the dictionary holds, a change gives one set_attribute call per changed
// attribute, an unchanged or new schedule its create block, the pickers store what is ticked, and
// the blocks run on the server and come back equal.

#include <QAbstractItemModel>
#include <QDialog>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "editors/UFrmEditorDBMS_Scheduler_Schedules.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerEditors.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBVertGridEh.h"
#include "support/SQLWindowFixture.h"

namespace {

class ScheduleEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        Saved = UObjectsOperations::Routes();
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchedulerEditors::Register();
    }
    void TearDown() override
    {
        for (TObjectTypeIg kind : USchedulerEditors::Kinds()) UObjectEditors::UnregisterEditorClass(kind);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    static QString One(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    void Make(const QString& interval, const QString& comments = QStringLiteral("Nightly"))
    {
        Exec(QStringLiteral("begin dbms_scheduler.create_schedule(schedule_name => 'NIGHTLY',"
                            " start_date => to_date('15-12-2026 01:30:00', 'dd-mm-yyyy hh24:mi:ss'), repeat_interval => %1,"
                            " end_date => to_date('31-12-2027 00:00:00', 'dd-mm-yyyy hh24:mi:ss'), comments => %2); end;")
                 .arg(dac::SqlStringLiteral(interval), dac::SqlStringLiteral(comments)));
    }
    TFrmEditorDBMS_Scheduler_Schedules* Open(const QString& owner, const QString& name, bool isNew = false)
    {
        auto* e = dynamic_cast<TFrmEditorDBMS_Scheduler_Schedules*>(
            UObjectEditors::OpenObjectEditor(igSchedule, owner, name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        if (e->bSQLCodeMode) QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        return text;
    }
    static void Close(TFrmTemplateObjectEditor* e)
    {
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    static void Set(db::TMemTableEh* t, const char* field, const QVariant& value)
    {
        t->Edit();
        if (value.isNull()) t->FieldByName(QLatin1String(field))->Clear();
        else t->FieldByName(QLatin1String(field))->SetValue(value);
        t->Post();
    }
    static QStringList Shown(grid::TDBVertGridEh* g)
    {
        QStringList rows;
        QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, grid::VertGridLabelColumn).data().toString() + u'=' + m->index(r, grid::VertGridDataColumn).data().toString();
        return rows;
    }
    // The schedule as the dictionary holds it.
    static QString Row()
    {
        return One(QStringLiteral("select owner || '.' || schedule_name || '/' || to_char(start_date, 'dd-mm-yyyy hh24:mi:ss') || '/' ||"
                                  " repeat_interval || '/' || to_char(end_date, 'dd-mm-yyyy hh24:mi:ss') || '/' || comments"
                                  " from all_scheduler_schedules"));
    }

    UObjectsOperations::TRoutes Saved;
};

const QString kCreate = QStringLiteral(
    "begin\n"
    "  -- Create schedule\n"
    "  sys.dbms_scheduler.create_schedule(schedule_name   => 'NIGHTLY',\n"
    "                                     start_date      => %1,\n"
    "                                     repeat_interval => '%2',\n"
    "                                     end_date        => %3,\n"
    "                                     comments        => '%4');\n"
    "end;\n/");
const QString kStart = QStringLiteral("to_date('15-12-2026 01:30:00', 'dd-mm-yyyy hh24:mi:ss')");
const QString kEnd = QStringLiteral("to_date('31-12-2027 00:00:00', 'dd-mm-yyyy hh24:mi:ss')");
QString SetLine(const char* attribute, const QString& value)
{
    return QStringLiteral("begin\n  sys.dbms_scheduler.set_attribute(name => 'NIGHTLY', attribute => '%1', value => %2);\nend;\n/")
        .arg(QLatin1String(attribute), value);
}

TEST_F(ScheduleEditorTest, AScheduleShowsItsRowsAndItsBlocks)
{
    Make(QStringLiteral("FREQ=DAILY; BYHOUR=8"));
    const struct {
        const char* What;
        std::function<void(db::TMemTableEh*)> Edit;
        QString Expected;
    } cases[] = {
        // An equal interval in other case and blanks is no change: the create block, with the text loaded.
        {"unchanged", [](db::TMemTableEh*) {}, kCreate.arg(kStart, QStringLiteral("FREQ=DAILY; BYHOUR=8"), kEnd, QStringLiteral("Nightly"))},
        {"start date", [](db::TMemTableEh* t) { Set(t, "START_DATE", QDateTime(QDate(2026, 12, 16), QTime(2, 0, 5))); },
         SetLine("start_date", QStringLiteral("to_date('16-12-2026 02:00:05', 'dd-mm-yyyy hh24:mi:ss')"))},
        {"interval", [](db::TMemTableEh* t) { Set(t, "Interval", 2); }, SetLine("repeat_interval", QStringLiteral("'Freq=DAILY;Interval=2;ByHour=8'"))},
        {"end date emptied", [](db::TMemTableEh* t) { Set(t, "END_DATE", QVariant()); }, SetLine("end_date", QStringLiteral("to_date(null)"))},
        {"comment emptied", [](db::TMemTableEh* t) { Set(t, "COMMENTS", QString()); }, SetLine("comments", QStringLiteral("''"))},
        {"a quote", [](db::TMemTableEh* t) { Set(t, "COMMENTS", QStringLiteral("It's late")); }, SetLine("comments", QStringLiteral("'It''s late'"))},
        {"a row equal again", [](db::TMemTableEh* t) { Set(t, "ByHour", QStringLiteral("8")); },
         kCreate.arg(kStart, QStringLiteral("FREQ=DAILY; BYHOUR=8"), kEnd, QStringLiteral("Nightly"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto* e = Open(QStringLiteral("SCOTT"), QStringLiteral("NIGHTLY"));
        ASSERT_NE(e, nullptr);
        c.Edit(e->MT_Schedule);
        EXPECT_EQ(Script(e), c.Expected);
        Close(e);
    }

    auto* e = Open(QStringLiteral("SCOTT"), QStringLiteral("NIGHTLY"));
    ASSERT_NE(e, nullptr);
    const QStringList rows = Shown(e->DBVertGridSchedule);
    for (const char* row : {"- Basic info=", "Name=SCOTT.NIGHTLY", "Comments=Nightly", "- Schedule info=", "Frequency=Daily", "Interval=",
                            "By hour=8"})
        EXPECT_TRUE(rows.contains(QLatin1String(row))) << row << "\n" << rows.join(u'\n').toStdString();
    EXPECT_FALSE(rows.join(u'\n').contains(QLatin1String("Repeat interval=")));
    // A loaded name is not edited.
    EXPECT_TRUE(e->DBVertGridSchedule->Rows().FindFieldRow(QStringLiteral("ScheduleOwnName"))->ReadOnly());
    EXPECT_EQ(e->MT_Schedule->FieldByName(QStringLiteral("START_DATE"))->AsDateTime(), QDateTime(QDate(2026, 12, 15), QTime(1, 30)));

    // "By hour": the picker ticks 08 and 20.
    Ui.OnDialog([](QDialog* d) {
        auto* list = d->findChild<QListWidget*>(QStringLiteral("CLB_List"));
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(list->item(i)->text() == QLatin1String("08") || list->item(i)->text() == QLatin1String("20")
                                             ? Qt::Checked
                                             : Qt::Unchecked);
        QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    grid::TDBVertGridEh* g = e->DBVertGridSchedule;
    const QModelIndex byHour = g->model()->index(g->ModelRowOf(g->Rows().FindFieldRow(QStringLiteral("ByHour"))), grid::VertGridDataColumn);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->EditButtonRect(byHour, g->visualRect(byHour)).center());
    EXPECT_EQ(e->MT_Schedule->FieldByName(QStringLiteral("ByHour"))->AsString(), QStringLiteral("08, 20"));
    EXPECT_EQ(Script(e), SetLine("repeat_interval", QStringLiteral("'Freq=DAILY;ByHour=08, 20'")));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
    Ui.Messages.clear();
    Close(e);
}

TEST_F(ScheduleEditorTest, ANewScheduleIsMadeChangedAndMadeAgainFromItsDDL)
{
    // Another owner's: the "Name" row gives both.
    auto* other = Open(QString(), QString(), true);
    ASSERT_NE(other, nullptr);
    Set(other->MT_Schedule, "ScheduleOwnName", QStringLiteral("HR.NIGHTLY"));
    Set(other->MT_Schedule, "Frequency", QStringLiteral("DAILY"));
    EXPECT_TRUE(Script(other).startsWith(QLatin1String("begin\n  -- Create schedule\n  sys.dbms_scheduler.create_schedule(schedule_name   => 'HR.NIGHTLY',\n")));
    EXPECT_EQ(other->MT_Schedule->FieldByName(QStringLiteral("OWNER"))->AsString(), QStringLiteral("HR"));
    Close(other);

    auto* e = Open(QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->DBVertGridSchedule->Rows().FindFieldRow(QStringLiteral("ScheduleOwnName"))->ReadOnly());
    Set(e->MT_Schedule, "ScheduleOwnName", QStringLiteral("scott.nightly"));
    Set(e->MT_Schedule, "START_DATE", QDateTime(QDate(2026, 12, 15), QTime(1, 30)));
    Set(e->MT_Schedule, "Frequency", QStringLiteral("WEEKLY"));
    Set(e->MT_Schedule, "ByWeekDay", QStringLiteral("MON, FRI"));
    Set(e->MT_Schedule, "COMMENTS", QStringLiteral("Twice a week"));
    EXPECT_EQ(Script(e), QStringLiteral("begin\n"
                                        "  -- Create schedule\n"
                                        "  sys.dbms_scheduler.create_schedule(schedule_name   => 'NIGHTLY',\n"
                                        "                                     start_date      => %1,\n"
                                        "                                     repeat_interval => 'Freq=WEEKLY;ByDay=MON, FRI',\n"
                                        "                                     end_date        => to_date(null),\n"
                                        "                                     comments        => 'Twice a week');\n"
                                        "end;\n/")
                             .arg(kStart));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    ASSERT_TRUE(e->ApplySucceeded()) << Ui.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Row(), QStringLiteral("SCOTT.NIGHTLY/15-12-2026 01:30:00/Freq=WEEKLY;ByDay=MON, FRI//Twice a week"));
    // Loaded back as the form was; then changed and applied.
    EXPECT_FALSE(e->bNewObject);
    EXPECT_EQ(e->MT_Schedule->FieldByName(QStringLiteral("ByWeekDay"))->AsString(), QStringLiteral("MON, FRI"));
    Set(e->MT_Schedule, "Interval", 2);
    Set(e->MT_Schedule, "END_DATE", QDateTime(QDate(2027, 12, 31), QTime(0, 0)));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    ASSERT_TRUE(e->ApplySucceeded()) << Ui.Texts().join(u'\n').toStdString();
    const QString changed = Row();
    EXPECT_EQ(changed, QStringLiteral("SCOTT.NIGHTLY/15-12-2026 01:30:00/Freq=WEEKLY;Interval=2;ByDay=MON, FRI/31-12-2027 00:00:00/Twice a week"));
    Close(e);

    // The DDL from a hidden editor makes it again, equal.
    QString ddl;
    {
        std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igSchedule, QString(), nullptr));
        hidden->ObjectOwner = QStringLiteral("SCOTT");
        hidden->ObjectName = QStringLiteral("NIGHTLY");
        hidden->ft = igSchedule;
        hidden->LoadData(true);
        ASSERT_TRUE(hidden->WaitForLoadData());
        hidden->bSQLModeClick();
        ddl = hidden->SMSQLWin->Text();
    }
    Exec(QStringLiteral("begin dbms_scheduler.drop_schedule('NIGHTLY'); end;"));
    ddl.chop(2);
    Exec(ddl);
    EXPECT_EQ(Row(), changed);

    // Applied again, it exists: the server says so and the statement is marked.
    auto* again = Open(QString(), QString(), true);
    ASSERT_NE(again, nullptr);
    Set(again->MT_Schedule, "ScheduleOwnName", QStringLiteral("NIGHTLY"));
    Set(again->MT_Schedule, "Frequency", QStringLiteral("DAILY"));
    QTest::mouseClick(again->bApply, Qt::LeftButton);
    EXPECT_FALSE(again->ApplySucceeded());
    EXPECT_TRUE(again->ErrorInScript);
    EXPECT_TRUE(Ui.Texts().join(u'\n').contains(QLatin1String("ORA-27477"))) << Ui.Texts().join(u'\n').toStdString();
    Ui.Messages.clear();
    Close(again);
}

TEST_F(ScheduleEditorTest, AnIntervalTheRowsCannotShowIsEditedAsText)
{
    Make(QStringLiteral("FREQ=MONTHLY;BYDAY=FRI;BYSETPOS=-1"));
    auto* e = Open(QStringLiteral("SCOTT"), QStringLiteral("NIGHTLY"));
    ASSERT_NE(e, nullptr);
    const QStringList rows = Shown(e->DBVertGridSchedule);
    EXPECT_TRUE(rows.contains(QStringLiteral("Repeat interval=FREQ=MONTHLY;BYDAY=FRI;BYSETPOS=-1"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(e->DBVertGridSchedule->Rows().FindFieldRow(QStringLiteral("ByWeekDay"))->ReadOnly());
    // Untouched, it is never rewritten; a comment alone gives its own line.
    Set(e->MT_Schedule, "COMMENTS", QStringLiteral("Last Friday"));
    EXPECT_EQ(Script(e), SetLine("comments", QStringLiteral("'Last Friday'")));
    // Edited as text; a text without FREQ is refused by the server and marked.
    Set(e->MT_Schedule, "REPEAT_INTERVAL", QStringLiteral("BYSETPOS=-1"));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_FALSE(e->ApplySucceeded());
    EXPECT_TRUE(Ui.Texts().join(u'\n').contains(QLatin1String("ORA-27465"))) << Ui.Texts().join(u'\n').toStdString();
    Ui.Messages.clear();
    Close(e);

    // A frequency in small letters shows in its list; untouched, the interval is written as loaded.
    Exec(QStringLiteral("begin dbms_scheduler.drop_schedule('NIGHTLY'); end;"));
    Make(QStringLiteral("freq=daily;byhour=3"));
    auto* lower = Open(QStringLiteral("SCOTT"), QStringLiteral("NIGHTLY"));
    ASSERT_NE(lower, nullptr);
    EXPECT_TRUE(Shown(lower->DBVertGridSchedule).contains(QStringLiteral("Frequency=Daily")));
    EXPECT_TRUE(Script(lower).contains(QLatin1String("repeat_interval => 'freq=daily;byhour=3',")));
    Close(lower);

    auto* missing = Open(QStringLiteral("SCOTT"), QStringLiteral("NOPE"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("DBMS_Scheduler.Schedule NOPE not found in database")});
    Ui.Messages.clear();
    EXPECT_TRUE(missing->bNewObject);
    Close(missing);
}

// Every list row opens its picker: numbers, months and week days; what is ticked is stored, a day
// with its place in the period ("-1FRI") is kept, and the block gives the server what was ticked.
TEST_F(ScheduleEditorTest, EachListRowStoresWhatIsTickedInItsPicker)
{
    Make(QStringLiteral("FREQ=YEARLY;BYDAY=-1FRI"));
    auto* e = Open(QStringLiteral("SCOTT"), QStringLiteral("NIGHTLY"));
    ASSERT_NE(e, nullptr);
    struct TCase {
        const char* Row;
        QStringList Tick;     // exactly these ticked
        int Listed;
        const char* Stored;
    };
    const TCase cases[] = {
        {"ByMonth", {"MAR", "DEC"}, 12, "MAR, DEC"},
        {"ByWeekNumber", {"1", "53"}, 53, "1, 53"},
        {"ByYearDay", {"366"}, 366, "366"},
        {"ByMonthDay", {"15"}, 31, "15"},
        {"ByWeekDay", {"MON", "-1FRI"}, 8, "MON, -1FRI"},
        {"ByHour", {"08", "20"}, 24, "08, 20"},
        {"ByMinute", {"30"}, 60, "30"},
        {"BySecond", {"00"}, 60, "00"},
    };
    grid::TDBVertGridEh* g = e->DBVertGridSchedule;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        int listed = 0;
        Ui.OnDialog([&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("CLB_List"));
            listed = list->count();
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(c.Tick.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
            QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        const QModelIndex at = g->model()->index(g->ModelRowOf(g->Rows().FindFieldRow(QLatin1String(c.Row))), grid::VertGridDataColumn);
        g->scrollTo(at);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->EditButtonRect(at, g->visualRect(at)).center());
        EXPECT_EQ(listed, c.Listed);
        EXPECT_EQ(e->MT_Schedule->FieldByName(QLatin1String(c.Row))->AsString(), QLatin1String(c.Stored));
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
    const QString interval =
        QStringLiteral("Freq=YEARLY;ByMonth=MAR, DEC;ByWeekNo=1, 53;ByYearDay=366;ByMonthDay=15;ByDay=MON, -1FRI;ByHour=08, 20;ByMinute=30;BySecond=00");
    EXPECT_EQ(Script(e), SetLine("repeat_interval", u'\'' + interval + u'\''));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    ASSERT_TRUE(e->ApplySucceeded()) << Ui.Texts().join(u'\n').toStdString();
    EXPECT_EQ(One(QStringLiteral("select repeat_interval from all_scheduler_schedules")), interval);
    Close(e);
}

} // namespace
