// The queue and queue table viewers against a stand-in whose DBMS_AQADM makes the queues: what
// the dictionary reports comes back in the controls and grids unchanged, the placeholder script
// is refused by the server and marked, and the package keeps Oracle's rules and errors.

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "editors/UEditorControls.h"
#include "editors/UFrmEditorQueue.h"
#include "editors/UFrmEditorQueueTable.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "shell/UNotBuiltCommands.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;

namespace {

// The kinds TearDown unregisters. A kind that Register adds but this list lacks would keep its
// editor class for the tests that follow.
const TObjectTypeIg kKinds[] = {igSequence, igDirectory, igLibrary, igDatabase_Link, igSynonym, igRole, igQueue, igQueue_Table};

// Opens the real viewers on queues that the test server keeps, so a test can compare the
// dictionary's values with what the controls show. The table ORDERS_QT and its three queues are
// made afresh for each test.
class QueueViewerTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // Copied before the two routes below are replaced, and put back by TearDown.
        Saved = UObjectsOperations::Routes();
        // The shell's recent list and browser play no part here, so their routes do nothing.
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchemaObjectEditors::Register();
        // ORDERS_Q: retried 5 times 2 hours apart, kept for ever, started; EVENTS_Q stopped for
        // dequeue only; ERRORS_Q an exception queue.
        Exec(QStringLiteral(
            "begin\n"
            "  dbms_aqadm.create_queue_table(queue_table => 'ORDERS_QT', queue_payload_type => 'RAW', comment => 'orders');\n"
            "  dbms_aqadm.create_queue(queue_name => 'ORDERS_Q', queue_table => 'ORDERS_QT', max_retries => 5,\n"
            "    retry_delay => 7200, retention_time => dbms_aqadm.infinite, comment => 'Incoming orders');\n"
            "  dbms_aqadm.start_queue('ORDERS_Q');\n"
            "  dbms_aqadm.create_queue('EVENTS_Q', 'ORDERS_QT', retry_delay => 90, retention_time => 120);\n"
            "  dbms_aqadm.start_queue('EVENTS_Q');\n"
            "  dbms_aqadm.stop_queue('EVENTS_Q', enqueue => false);\n"
            "  dbms_aqadm.create_queue('ERRORS_Q', 'ORDERS_QT', queue_type => dbms_aqadm.exception_queue);\n"
            "end;"));
        // Tests count the statements a viewer sends, so those of the setup must not be among them.
        Server->ClearLog();
    }
    void TearDown() override
    {
        for (TObjectTypeIg kind : kKinds) UObjectEditors::UnregisterEditorClass(kind);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // Gives one value as text, so the queries join several columns with '/' to compare them in one
    // go.
    static QString One(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    // Returns the server's message, or an empty string when the statement ran, so a refusal that
    // did not happen fails the comparison of its text.
    QString ExecError(const QString& sql)
    {
        try {
            Exec(sql);
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return QString();
    }
    // Opens through the registered class and waits for the load. T is what the caller expects;
    // another class gives null and a failed check. A load that ends in an error also sets
    // bLoadDataComplete, so failing views can be opened this way too.
    template <class T>
    T* Open(TObjectTypeIg kind, const QString& owner, const QString& name, bool isNew = false)
    {
        auto* e = dynamic_cast<T*>(UObjectEditors::OpenObjectEditor(kind, owner, name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    // Switches to SQL mode, takes the generated text and switches back, which leaves the viewer on
    // its form for the next click. If the mode is refused, the text returned says so and the
    // comparison shows it.
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        if (e->bSQLCodeMode) QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        return text;
    }
    static void Close(TFrmTemplateObjectEditor* e)
    {
        // Keeps the close from asking about changes, which would need an answer.
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    // What a grid shows, row by row, its cells joined with "|" (check boxes as their state).
    static QStringList Shown(grid::TDBGridEh* g)
    {
        QStringList rows;
        QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            // Goes by the grid's own column order; ModelColumnOf finds the matching model column,
            // which need not have the same index.
            for (int i = 0; i < g->Columns().Count(); ++i) {
                // A hidden column is skipped altogether, so it leaves no empty cell between the
                // bars.
                if (!g->Columns()[i]->Visible()) continue;
                const int c = g->ModelColumnOf(g->Columns()[i]);
                // A cell that has a check state is a check box and is written as [x] or [ ]; the
                // others give their display text.
                const QVariant check = m->data(m->index(r, c), Qt::CheckStateRole);
                cells << (check.isValid() ? (check.toInt() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                                          : m->data(m->index(r, c), Qt::DisplayRole).toString());
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    QString ErrorText() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n'); }
    UObjectsOperations::TRoutes Saved;
};

// ---------------------------------------------------------------------------------------------
// The seconds rule

TEST(QueueSeconds, WholeDaysHoursOrMinutesElseSeconds)
{
    // The largest unit that divides the value evenly is chosen. 7200 is no whole day but 2 hours,
    // 172800 is 2 days, and 90 is no whole minute and stays 90 seconds. Zero divides evenly by
    // days and so comes out as days. The sign is kept: -7200 gives -2 hours. Text that is not a
    // number, and the empty string, come back unchanged as seconds.
    const struct {
        const char* Seconds;
        const char* Text;
        int Unit;   // seconds, minutes, hours, days
    } cases[] = {
        {"0", "0", 3},         {"7200", "2", 2},    {"90", "90", 0},          {"120", "2", 1},
        {"86400", "1", 3},     {"3600", "1", 2},    {"-1", "-1", 0},          {"FOREVER", "FOREVER", 0},
        {"1099511627776", "1099511627776", 0},      {"about a week", "about a week", 0},
        {"", "", 0},           {"172800", "2", 3},  {"-7200", "-2", 2},
    };
    for (const auto& c : cases) {
        QString text;
        // No unit has this index, and it differs from the -1 of an empty choice, so a unit that
        // was never set would show.
        int unit = -2;
        TFrmEditorQueue::SecondsToText(QString::fromLatin1(c.Seconds), text, unit);
        EXPECT_EQ(text.toStdString(), c.Text) << c.Seconds;
        EXPECT_EQ(unit, c.Unit) << c.Seconds;
    }
}

// ---------------------------------------------------------------------------------------------
// The stand-in's DBMS_AQADM

TEST_F(QueueViewerTest, StandinKeepsQueuesAsOraclesViewsReportThem)
{
    // The flags padded, RETENTION as text, the exception queue made with the table.
    EXPECT_EQ(One(QStringLiteral("select queue_type || '/' || max_retries || '/' || retry_delay || '/' || enqueue_enabled || '/' || "
                                 "dequeue_enabled || '/' || retention || '/' || user_comment from all_queues where name = 'ORDERS_Q'")),
              QStringLiteral("NORMAL_QUEUE/5/7200/  YES  /  YES  /FOREVER/Incoming orders"));
    // The queue was started for both and then stopped with enqueue => false, which stops dequeuing
    // alone.
    EXPECT_EQ(One(QStringLiteral("select enqueue_enabled || '/' || dequeue_enabled || '/' || retention from user_queues where name = 'EVENTS_Q'")),
              QStringLiteral("  YES  /  NO  /120"));
    // An exception queue takes no retries, and it was never started, so enqueuing is off.
    EXPECT_EQ(One(QStringLiteral("select queue_type || '/' || max_retries || '/' || enqueue_enabled from dba_queues where name = 'ERRORS_Q'")),
              QStringLiteral("EXCEPTION_QUEUE/0/  NO  "));
    EXPECT_EQ(One(QStringLiteral("select queue_type || '/' || user_comment from all_queues where name = 'AQ$_ORDERS_QT_E'")),
              QStringLiteral("EXCEPTION_QUEUE/exception queue"));
    EXPECT_EQ(One(QStringLiteral("select type || '/' || object_type || '/' || sort_order || '/' || recipients || '/' || message_grouping || '/' "
                                 "|| compatible || '/' || primary_instance || '/' || secondary_instance || '/' || user_comment "
                                 "from all_queue_tables where queue_table = 'ORDERS_QT'")),
              QStringLiteral("RAW//ENQUEUE_TIME/SINGLE/NONE/10.0.0/0/0/orders"));
    // The three queues of the setup and the exception queue that came with the table.
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_objects where object_type = 'QUEUE' and owner = 'SCOTT'")), QStringLiteral("4"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_tab_columns where table_name = 'ORDERS_QT'")), QStringLiteral("28"));
    // A RAW payload is stored in a BLOB column; an object payload keeps its own type, as the
    // MSG_QT test shows.
    EXPECT_EQ(One(QStringLiteral("select data_type from all_tab_columns where table_name = 'ORDERS_QT' and column_name = 'USER_DATA'")),
              QStringLiteral("BLOB"));
    EXPECT_EQ(One(QStringLiteral("select index_name from all_indexes where table_name = 'ORDERS_QT' and index_name like 'AQ$%'")),
              QStringLiteral("AQ$_ORDERS_QT_I"));

    // Each refusal as Oracle words it; nothing changes.
    const struct {
        const char* Call;
        const char* Error;
    } refusals[] = {
        {"dbms_aqadm.create_queue_table('orders_qt', 'RAW')", "ORA-24001: cannot create QUEUE_TABLE, SCOTT.ORDERS_QT already exists"},
        {"dbms_aqadm.create_queue('orders_q', 'ORDERS_QT')", "ORA-24006: cannot create QUEUE, SCOTT.ORDERS_Q already exists"},
        {"dbms_aqadm.create_queue('NEW_Q', 'NOPE_QT')", "ORA-24002: QUEUE_TABLE SCOTT.NOPE_QT does not exist"},
        {"dbms_aqadm.start_queue('NOPE_Q')", "ORA-24010: QUEUE SCOTT.NOPE_Q does not exist"},
        {"dbms_aqadm.drop_queue('ORDERS_Q')", "ORA-24011: cannot drop QUEUE, SCOTT.ORDERS_Q should be stopped first"},
        {"dbms_aqadm.drop_queue_table('ORDERS_QT')", "ORA-24012: cannot drop QUEUE_TABLE, some queues in SCOTT.ORDERS_QT have not been dropped"},
        {"dbms_aqadm.create_queue_table('BAD_QT', 'NO_SUCH_TYPE')", "ORA-00902: invalid datatype"},
        {"dbms_aqadm.create_queue_table('BAD_QT', 'RAW', sort_list => 'corrid')", "ORA-03001"},
        {"dbms_aqadm.create_queue('NP_Q', 'ORDERS_QT', queue_type => dbms_aqadm.non_persistent_queue)", "ORA-03001"},
    };
    for (const auto& r : refusals) {
        const QString error = ExecError(QStringLiteral("begin %1; end;").arg(QLatin1String(r.Call)));
        // Compares the beginning alone, as the message may go on with further lines after the
        // refusal itself.
        EXPECT_TRUE(error.startsWith(QLatin1String(r.Error))) << r.Call << ": " << error.toStdString();
    }
    // The same four as before, so no refused call left a queue behind.
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_queues where owner = 'SCOTT'")), QStringLiteral("4"));

    // Altered, stopped and dropped; the table goes with its queues only when forced.
    Exec(QStringLiteral("begin dbms_aqadm.alter_queue('EVENTS_Q', retention_time => 86400, comment => 'kept a day'); end;"));
    // Parameters that the alter does not name keep their values: the delay of 90 stays while
    // retention and comment change.
    EXPECT_EQ(One(QStringLiteral("select retry_delay || '/' || retention || '/' || user_comment from all_queues where name = 'EVENTS_Q'")),
              QStringLiteral("90/86400/kept a day"));
    // Without the enqueue argument both directions stop, which drop_queue asks for first.
    Exec(QStringLiteral("begin dbms_aqadm.stop_queue('EVENTS_Q'); dbms_aqadm.drop_queue('EVENTS_Q'); end;"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_objects where object_name = 'EVENTS_Q'")), QStringLiteral("0"));
    // ORDERS_Q is still started and would block an ordinary drop; force removes the queues
    // together with their table.
    Exec(QStringLiteral("begin dbms_aqadm.drop_queue_table('ORDERS_QT', force => true); end;"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_queues")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_queue_tables")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_tables where table_name = 'ORDERS_QT'")), QStringLiteral("0"));

    // An empty block is no block.
    EXPECT_TRUE(ExecError(QStringLiteral("begin\nend;")).contains(QLatin1String("PLS-00103"))) << ExecError(QStringLiteral("begin\nend;")).toStdString();
}

// ---------------------------------------------------------------------------------------------
// The queue viewer

TEST_F(QueueViewerTest, AQueueShowsWhatTheDictionaryReports)
{
    // The expected texts have been through the seconds rule: ORDERS_Q's delay of 7200 reads "2"
    // with unit 2 (hours), EVENTS_Q's retention of 120 reads "2" with unit 1 (minutes), and
    // ERRORS_Q's zeros read "0" with unit 3 (days). FOREVER stays as text with unit 0, and its two
    // controls are disabled.
    const struct {
        const char* Owner;
        const char* Name;
        int Type;            // Normal, Exception
        const char* Comment;
        const char* Max;
        const char* Delay;
        int DelayUnit;
        const char* Retention;
        int RetentionUnit;
        bool Forever;
        // Index 0 is Enabled and 1 Disabled, so EVENTS_Q, stopped for dequeue, has 0 here and 1
        // below.
        int Enqueue;         // Enabled, Disabled
        int Dequeue;
    } cases[] = {
        {"SCOTT", "ORDERS_Q", 0, "Incoming orders", "5", "2", 2, "FOREVER", 0, true, 0, 0},
        {"SCOTT", "EVENTS_Q", 0, "", "5", "90", 0, "2", 1, false, 0, 1},
        {"SCOTT", "ERRORS_Q", 1, "", "0", "0", 3, "0", 3, false, 1, 1},
        {"AQUSER", "FAR_Q", 0, "", "3", "1", 1, "1", 3, false, 0, 0},
    };
    // A second owner, to see the owner in the title and a queue table outside SCOTT's schema.
    Exec(QStringLiteral("create user aquser identified by aquser"));
    Exec(QStringLiteral("begin dbms_aqadm.create_queue_table('AQUSER.FAR_QT', 'RAW');"
                        " dbms_aqadm.create_queue('AQUSER.FAR_Q', 'AQUSER.FAR_QT', max_retries => 3, retry_delay => 60, retention_time => 86400);"
                        " dbms_aqadm.start_queue('AQUSER.FAR_Q'); end;"));
    for (const auto& c : cases) {
        auto* e = Open<TFrmEditorQueue>(igQueue, QLatin1String(c.Owner), QLatin1String(c.Name));
        ASSERT_NE(e, nullptr);
        // Another owner's queue is named with its owner.
        EXPECT_TRUE(e->windowTitle().endsWith(QLatin1String("Edit queue ") + (c.Owner == QLatin1String("SCOTT") ? QString() : QLatin1String(c.Owner) + u'.')
                                              + QLatin1String(c.Name)))
            << e->windowTitle().toStdString();
        EXPECT_EQ(e->CBOwner->currentText().toStdString(), c.Owner);
        EXPECT_EQ(e->EName->text().toStdString(), c.Name);
        // Owner, name, table and type are fixed once the queue exists.
        EXPECT_TRUE(UEditorControls::IsFixed(e->CBOwner));
        EXPECT_TRUE(e->EName->isReadOnly());
        EXPECT_FALSE(e->CBTableName->isEnabled());
        EXPECT_FALSE(e->CBQueueType->isEnabled());
        EXPECT_EQ(e->CBTableName->currentText(), c.Owner == QLatin1String("SCOTT") ? QStringLiteral("ORDERS_QT") : QStringLiteral("FAR_QT"));
        EXPECT_EQ(e->CBQueueType->currentIndex(), c.Type) << c.Name;
        EXPECT_EQ(e->EComment->text().toStdString(), c.Comment);
        EXPECT_EQ(e->EMaxRetries->text().toStdString(), c.Max) << c.Name;
        EXPECT_EQ(e->EDelayRetries->text().toStdString(), c.Delay) << c.Name;
        EXPECT_EQ(e->CBDelayRetries->currentIndex(), c.DelayUnit) << c.Name;
        EXPECT_EQ(e->ERetentionTime->text().toStdString(), c.Retention) << c.Name;
        EXPECT_EQ(e->CBRetentionTime->currentIndex(), c.RetentionUnit) << c.Name;
        EXPECT_EQ(e->CBForever->isChecked(), c.Forever) << c.Name;
        EXPECT_EQ(e->ERetentionTime->isEnabled(), !c.Forever) << c.Name;
        EXPECT_EQ(e->CBRetentionTime->isEnabled(), !c.Forever) << c.Name;
        // The view pads its flags, as in "  YES  ", and the viewer still has to recognise them.
        EXPECT_EQ(e->RGEnqueue->ItemIndex(), c.Enqueue) << c.Name;
        EXPECT_EQ(e->RGDequeue->ItemIndex(), c.Dequeue) << c.Name;
        EXPECT_FALSE(e->bNewObject);
        Close(e);
    }
    // Four loads without any message, so none of the values was reported as a problem.
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // One dictionary query a viewer.
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("sys.all_queues")).size(), 4);
}

TEST_F(QueueViewerTest, ForeverGreysTheRetentionAndUnknownValuesSelectNothing)
{
    auto* e = Open<TFrmEditorQueue>(igQueue, QStringLiteral("SCOTT"), QStringLiteral("EVENTS_Q"));
    ASSERT_NE(e, nullptr);
    ASSERT_FALSE(e->CBForever->isChecked());
    // Clicked near the left edge at half height, where the box itself is; the widget may be wider
    // than its box and label, and a click beyond them does nothing.
    QTest::mouseClick(e->CBForever, Qt::LeftButton, {}, QPoint(5, e->CBForever->height() / 2));
    EXPECT_TRUE(e->CBForever->isChecked());
    EXPECT_FALSE(e->ERetentionTime->isEnabled());
    EXPECT_FALSE(e->CBRetentionTime->isEnabled());
    // The disabled field is also greyed by its background colour, which enabling alone would not
    // show.
    EXPECT_EQ(e->ERetentionTime->palette().color(QPalette::Base), QColor(0xE1, 0xE1, 0xE1));
    // The second click has to undo the first completely, giving both retention controls back.
    QTest::mouseClick(e->CBForever, Qt::LeftButton, {}, QPoint(5, e->CBForever->height() / 2));
    EXPECT_TRUE(e->ERetentionTime->isEnabled());
    EXPECT_TRUE(e->CBRetentionTime->isEnabled());
    Close(e);

    // A type and flags the viewer does not know leave their list and groups without a choice.
    Server->OnMatch(QStringLiteral("sys\\.all_queues"),
                    TStandinAnswer::Query({{QStringLiteral("USER_COMMENT")}, {QStringLiteral("QUEUE_TABLE")}, {QStringLiteral("QUEUE_TYPE")},
                                           {QStringLiteral("ENQUEUE_ENABLED")}, {QStringLiteral("DEQUEUE_ENABLED")}, {QStringLiteral("MAX_RETRIES")},
                                           {QStringLiteral("RETRY_DELAY")}, {QStringLiteral("RETENTION")}},
                                          {{QString(), QStringLiteral("QT"), QStringLiteral("NON_PERSISTENT_QUEUE"), QStringLiteral("MAYBE"),
                                            QString(), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("-1")}}));
    auto* odd = Open<TFrmEditorQueue>(igQueue, QStringLiteral("SCOTT"), QStringLiteral("ODD_Q"));
    ASSERT_NE(odd, nullptr);
    // An unknown type selects nothing, so the viewer does not pass NON_PERSISTENT_QUEUE off as one
    // of its own types. MAYBE and an empty flag do the same to the two groups.
    EXPECT_EQ(odd->CBQueueType->currentIndex(), -1);
    EXPECT_EQ(odd->RGEnqueue->ItemIndex(), -1);
    EXPECT_EQ(odd->RGDequeue->ItemIndex(), -1);
    // The delay x is not a number, so it is shown as it came, with seconds as its unit.
    EXPECT_EQ(odd->EDelayRetries->text(), QStringLiteral("x"));
    EXPECT_EQ(odd->CBDelayRetries->currentText(), QStringLiteral("seconds"));
    EXPECT_EQ(odd->ERetentionTime->text(), QStringLiteral("-1"));
    // A retention of -1 means forever, just as the text FOREVER does, and disables the field while
    // still showing the number.
    EXPECT_TRUE(odd->CBForever->isChecked());
    EXPECT_FALSE(odd->ERetentionTime->isEnabled());
}

// No row and a failing query are different outcomes: the first turns the viewer into one for a new
// queue, the second leaves it on the existing object with its controls as they were first set.
TEST_F(QueueViewerTest, AMissingQueueBecomesNewAndAFailingViewKeepsTheDefaults)
{
    auto* e = Open<TFrmEditorQueue>(igQueue, QStringLiteral("SCOTT"), QStringLiteral("NOPE_Q"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("Queue NOPE_Q not found in database"))) << Ui.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(e->bNewObject);
    // Although the viewer now counts as new, the owner and name it was opened with stay fixed.
    EXPECT_TRUE(e->EName->isReadOnly());
    EXPECT_TRUE(UEditorControls::IsFixed(e->CBOwner));
    // There was no row to take a type from, so none is selected.
    EXPECT_EQ(e->CBQueueType->currentIndex(), -1);
    Close(e);

    // Removes the message about NOPE_Q, so that the texts below come from the failing view.
    Ui.Messages.clear();
    Server->OnMatch(QStringLiteral("sys\\.all_queues"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    auto* f = Open<TFrmEditorQueue>(igQueue, QStringLiteral("SCOTT"), QStringLiteral("ORDERS_Q"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(ErrorText().startsWith(QLatin1String("Caught async exception Exception:ORA-00942"))) << ErrorText().toStdString();
    // The load is over even after an error. Were this flag left unset, commands that wait for a
    // load would have nothing to end their wait.
    EXPECT_TRUE(f->bLoadDataComplete);
    // An error says nothing about whether the queue exists, so the viewer must not take it for a
    // new one.
    EXPECT_FALSE(f->bNewObject);
    // The first entries are the starting values of a viewer; with no row read they are left in
    // place.
    EXPECT_EQ(f->CBQueueType->currentIndex(), 0);
    EXPECT_EQ(f->RGEnqueue->ItemIndex(), 0);
    EXPECT_TRUE(f->EComment->text().isEmpty());
}

TEST_F(QueueViewerTest, ScriptsAreThePlaceholderBlockWhichTheServerRefuses)
{
    // The queue's script is the same for a new and an existing object, while the queue table's
    // comment line changes from Create to Modify. The block between begin and end is empty, which
    // PL/SQL does not allow.
    const struct {
        TObjectTypeIg Kind;
        const char* Name;   // "" new
        const char* Script;
    } cases[] = {
        {igQueue, "", "-- Create queue\nbegin\nend;\n/"},
        {igQueue, "ORDERS_Q", "-- Create queue\nbegin\nend;\n/"},
        {igQueue_Table, "", "-- Create queue table\nbegin\nend;\n/"},
        {igQueue_Table, "ORDERS_QT", "-- Modify queue table\nbegin\nend;\n/"},
    };
    // Ordered, so the value read before the scripts and the one read after them come from the same
    // row.
    const QString queues = QStringLiteral("select name || retry_delay || retention || enqueue_enabled || user_comment from all_queues order by 1");
    const QString before = One(queues);
    for (const auto& c : cases) {
        // An empty name stands for a new object, which is opened without an owner.
        const bool isNew = !*c.Name;
        auto* e = Open<TFrmTemplateObjectEditor>(c.Kind, isNew ? QString() : QStringLiteral("SCOTT"), QLatin1String(c.Name), isNew);
        ASSERT_NE(e, nullptr);
        // Script leaves SQL mode again, so the Apply below generates the text anew from the form.
        EXPECT_EQ(Script(e).toStdString(), c.Script) << c.Name;
        Ui.Messages.clear();
        Server->ClearLog();
        QTest::mouseClick(e->bApply, Qt::LeftButton);
        EXPECT_TRUE(ErrorText().contains(QLatin1String("PLS-00103"))) << c.Name << ": " << ErrorText().toStdString();
        // The closing slash ends the block in the script but is not part of what is sent: the
        // pattern ends at "end;". One match shows that the block went out once, comment included.
        EXPECT_EQ(Server->Statements().filter(QRegularExpression(QStringLiteral("^-- .*\nbegin\nend;$"))).size(), 1)
            << Server->Statements().join(u'\n').toStdString();
        EXPECT_TRUE(e->SMSQLWin->markersAtLine(1) != 0) << c.Name;
        Close(e);
    }
    // The queues read again are as they were.
    EXPECT_EQ(One(queues), before);
    // Opened again, so the values come from the dictionary and not from a form that was already
    // filled.
    auto* e = Open<TFrmEditorQueue>(igQueue, QStringLiteral("SCOTT"), QStringLiteral("ORDERS_Q"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EDelayRetries->text(), QStringLiteral("2"));
    EXPECT_EQ(e->CBDelayRetries->currentText(), QStringLiteral("hours"));
    EXPECT_TRUE(e->CBForever->isChecked());
}

// Goes through the menu, not through Open, and so also checks that the two actions are connected
// to their viewers.
TEST_F(QueueViewerTest, TheNewMenuOpensEmptyViewers)
{
    for (const char* action : {"NewQueue", "NewQueueTable"}) {
        QAction* a = FrmMain->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        EXPECT_FALSE(UNotBuiltCommands::IsNotBuilt(a)) << action;
        EXPECT_TRUE(a->isEnabled()) << action;
        a->trigger();
        // The viewer just opened is the active window, which is how it is found without a name.
        QMdiSubWindow* sub = FrmMain->MdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        auto* e = qobject_cast<TFrmTemplateObjectEditor*>(sub->widget());
        ASSERT_NE(e, nullptr) << action;
        // A new viewer loads too, and its fields can be read only after that.
        ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        EXPECT_TRUE(e->bNewObject);
        if (auto* q = qobject_cast<TFrmEditorQueue*>(e)) {
            // A new queue is given to the session's own user by default; the name is left for the
            // user to type.
            EXPECT_EQ(q->CBOwner->currentText(), QStringLiteral("SCOTT"));
            EXPECT_TRUE(q->EName->text().isEmpty());
            EXPECT_FALSE(q->EName->isReadOnly());
            EXPECT_TRUE(q->CBQueueType->isEnabled());
            EXPECT_EQ(q->CBQueueType->currentText(), QStringLiteral("Normal"));
            EXPECT_EQ(q->CBDelayRetries->currentText(), QStringLiteral("seconds"));
            EXPECT_EQ(q->RGEnqueue->ItemIndex(), 0);
        } else {
            auto* t = qobject_cast<TFrmEditorQueueTable*>(e);
            ASSERT_NE(t, nullptr);
            // A queue table not yet made has no columns or indexes, so the grids are empty.
            EXPECT_EQ(t->MT_Columns->RecordCount(), 0);
            EXPECT_EQ(t->MT_Indexes->RecordCount(), 0);
        }
        Close(e);
    }
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

// ---------------------------------------------------------------------------------------------
// The queue table viewer

TEST_F(QueueViewerTest, AQueueTableShowsItsStorageQueueSettingsAndTableParts)
{
    // The type comes before the queue table, whose payload names it.
    Exec(QStringLiteral("create or replace type msg_t as object (id number, body varchar2(100))"));
    Exec(QStringLiteral("begin dbms_aqadm.create_queue_table(queue_table => 'MSG_QT', queue_payload_type => 'MSG_T',"
                        " storage_clause => 'pctfree 20 initrans 3 storage (initial 128K next 2M)', sort_list => 'PRIORITY,ENQ_TIME',"
                        " multiple_consumers => true, message_grouping => dbms_aqadm.transactional, compatible => '8.1',"
                        " primary_instance => 2, secondary_instance => 1); end;"));
    Exec(QStringLiteral("comment on table msg_qt is 'Messages'"));
    // Two kinds of grant, to see them told apart in the grid: with grant option the cell reads
    // Grantable, without it Yes.
    Exec(QStringLiteral("grant select on msg_qt to system with grant option"));
    Exec(QStringLiteral("grant insert, delete on msg_qt to public"));
    Exec(QStringLiteral("create or replace trigger msg_qt_bi before insert on msg_qt for each row begin null; end;"));
    // Disabled so that the trigger grid shows a box without a check.
    Exec(QStringLiteral("alter trigger msg_qt_bi disable"));

    auto* e = Open<TFrmEditorQueueTable>(igQueue_Table, QStringLiteral("SCOTT"), QStringLiteral("MSG_QT"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    QStringList pages;
    for (int i = 0; i < e->PCEditTable->PageCount(); ++i) pages << e->PCEditTable->tabText(i);
    EXPECT_EQ(pages, (QStringList{"Attributes", "Queue", "Columns", "Indexes", "Privileges", "Triggers"}));
    EXPECT_EQ(e->PCEditTable->ActivePage(), e->TSAttributes);
    // Asks whether the button would show inside its window, whatever the state of the window
    // itself.
    EXPECT_TRUE(e->bQuery->isVisibleTo(e));
    EXPECT_EQ(e->ETableName->text(), QStringLiteral("MSG_QT"));
    EXPECT_EQ(e->CBOwner->currentText(), QStringLiteral("SCOTT"));
    EXPECT_EQ(e->ETableComment->text(), QStringLiteral("Messages"));
    // Storage
    EXPECT_EQ(e->CBTablespace->currentText(), QStringLiteral("USERS"));
    // This and the next five values come from the storage clause given above; 128K is split into
    // 128 and KB, 2M into 2 and MB.
    EXPECT_EQ(e->EPctFree->text(), QStringLiteral("20"));
    EXPECT_EQ(e->EInitialTrans->text(), QStringLiteral("3"));
    EXPECT_EQ(e->EInitialExtent->text(), QStringLiteral("128"));
    EXPECT_EQ(e->CBInitialExtentSize->currentText(), QStringLiteral("KB"));
    EXPECT_EQ(e->ENextExtent->text(), QStringLiteral("2"));
    EXPECT_EQ(e->CBNextExtentSize->currentText(), QStringLiteral("MB"));
    // The clause sets no limit of extents, so the box is checked and the number stays empty.
    EXPECT_TRUE(e->CBMaxExtentUnlimited->isChecked());
    EXPECT_TRUE(e->EMaxExtent->text().isEmpty());
    // Queue
    EXPECT_EQ(e->CBPayloadType->currentText(), QStringLiteral("SCOTT.MSG_T"));
    // The sort list was given as PRIORITY,ENQ_TIME; the dictionary reports the second key as
    // ENQUEUE_TIME, and the viewer shows what it reports.
    EXPECT_EQ(e->ESortOrder->text(), QStringLiteral("PRIORITY, ENQUEUE_TIME"));
    EXPECT_TRUE(e->CBMultiConsumers->isChecked());
    EXPECT_EQ(e->CBMessageGrouping->currentText(), QStringLiteral("TRANSACTIONAL"));
    // Asked for as 8.1, reported as 8.1.3.
    EXPECT_EQ(e->ECompatible->text(), QStringLiteral("8.1.3"));
    EXPECT_EQ(e->EPrimaryInstance->text(), QStringLiteral("2"));
    EXPECT_EQ(e->ESecondaryInstance->text(), QStringLiteral("1"));
    // Columns, indexes, privileges, triggers
    EXPECT_EQ(e->MT_Columns->RecordCount(), 28);
    const QStringList columns = Shown(e->DBGridColumns);
    EXPECT_EQ(columns.value(0), QStringLiteral("Q_NAME|VARCHAR2(128)|[x]|"));
    EXPECT_EQ(columns.value(1), QStringLiteral("MSGID|RAW(16)|[ ]|"));
    // Row 27 is the last of the 28 columns. The payload comes last and shows the object type by
    // name.
    EXPECT_EQ(columns.value(27), QStringLiteral("USER_DATA|MSG_T|[x]|"));
    const QStringList indexes = Shown(e->DBGridIndexes);
    EXPECT_TRUE(indexes.contains(QStringLiteral("SCOTT|AQ$_MSG_QT_I|Normal|Q_NAME, STATE, ENQ_TIME, STEP_NO, CHAIN_NO, LOCAL_ORDER_NO|[ ]||")))
        << indexes.join(u'\n').toStdString();
    EXPECT_TRUE(indexes.contains(QStringLiteral("SCOTT|AQ$_MSG_QT_T|Normal|TIME_MANAGER_INFO|[ ]||"))) << indexes.join(u'\n').toStdString();
    // After the grantee, the first cell is select, the second insert and the fourth delete.
    // PUBLIC, with insert and delete, has Yes in the second and fourth; SYSTEM, with select and
    // the grant option, has Grantable in the first.
    EXPECT_EQ(Shown(e->DBGridPrivileges), (QStringList{"PUBLIC||Yes||Yes|||", "SYSTEM|Grantable||||||"}));
    // The empty box is the disabled trigger; timing and event follow it.
    EXPECT_EQ(Shown(e->DBGridTriggers), (QStringList{"SCOTT|MSG_QT_BI|[ ]|BEFORE EACH ROW|INSERT"}));
    // The grids only show.
    EXPECT_TRUE(e->MT_Privileges->ReadOnly());
    EXPECT_TRUE(e->MT_Columns->ReadOnly());
    Close(e);

    EXPECT_EQ(One(QStringLiteral("select data_type from all_tab_columns where table_name = 'MSG_QT' and column_name = 'USER_DATA'")),
              QStringLiteral("MSG_T"));

    // A RAW queue table of single consumers.
    auto* raw = Open<TFrmEditorQueueTable>(igQueue_Table, QStringLiteral("SCOTT"), QStringLiteral("ORDERS_QT"));
    ASSERT_NE(raw, nullptr);
    // RAW is no object type, so the payload box stays empty.
    EXPECT_TRUE(raw->CBPayloadType->currentText().isEmpty());
    EXPECT_FALSE(raw->CBMultiConsumers->isChecked());
    EXPECT_EQ(raw->CBMessageGrouping->currentText(), QStringLiteral("NONE"));
    EXPECT_EQ(raw->ESortOrder->text(), QStringLiteral("ENQUEUE_TIME"));
    EXPECT_EQ(raw->ECompatible->text(), QStringLiteral("10.0.0"));
    // This table was made without a storage clause, so the extents shown are the server's
    // defaults.
    EXPECT_EQ(raw->EInitialExtent->text(), QStringLiteral("64"));
    EXPECT_EQ(raw->ENextExtent->text(), QStringLiteral("1"));
    EXPECT_EQ(raw->CBNextExtentSize->currentText(), QStringLiteral("MB"));
    EXPECT_TRUE(Shown(raw->DBGridPrivileges).isEmpty());
    EXPECT_TRUE(Shown(raw->DBGridTriggers).isEmpty());
    Close(raw);

    // A hidden viewer reads no tablespaces and no triggers.
    Server->ClearLog();
    // Made without an owner widget, so nothing else deletes it and the test holds it.
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igQueue_Table, QString(), nullptr));
    auto* h = static_cast<TFrmEditorQueueTable*>(hidden.get());
    // OpenObjectEditor is not used here, so the owner, name and kind that the load goes by are set
    // by hand.
    h->ObjectOwner = QStringLiteral("SCOTT");
    h->ObjectName = QStringLiteral("MSG_QT");
    h->ft = igQueue_Table;
    h->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([h] { return h->bLoadDataComplete; }));
    EXPECT_EQ(h->MT_Columns->RecordCount(), 28);
    EXPECT_EQ(h->CBTablespace->count(), 1);   // only the table's own
    // MSG_QT does have a trigger, so an empty grid means that the query was skipped; the log below
    // confirms it.
    EXPECT_EQ(h->MT_Triggers->RecordCount(), 0);
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("all_triggers")).isEmpty());
    EXPECT_TRUE(h->CBMultiConsumers->isChecked());
}

// The pages are filled one query after another, so an error leaves filled what was read before it.
// Which pages survive depends on where the failing view stands in that order.
TEST_F(QueueViewerTest, AMissingQueueTableLoadsEmptyAndAFailingViewKeepsTheEarlierPages)
{
    auto* e = Open<TFrmEditorQueueTable>(igQueue_Table, QStringLiteral("SCOTT"), QStringLiteral("NOPE_QT"));
    ASSERT_NE(e, nullptr);
    // A queue table that is not found gives no message, unlike a missing queue.
    EXPECT_TRUE(Ui.Messages.isEmpty());
    EXPECT_EQ(e->MT_Columns->RecordCount(), 0);
    EXPECT_EQ(e->MT_Indexes->RecordCount(), 0);
    EXPECT_EQ(e->MT_Privileges->RecordCount(), 0);
    EXPECT_TRUE(e->ESortOrder->text().isEmpty());
    Close(e);

    // The triggers' view fails in the task: indexes and privileges stay filled.
    Exec(QStringLiteral("grant select on orders_qt to system"));
    Server->OnMatch(QStringLiteral("sys\\.all_triggers"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    auto* f = Open<TFrmEditorQueueTable>(igQueue_Table, QStringLiteral("SCOTT"), QStringLiteral("ORDERS_QT"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(ErrorText().startsWith(QLatin1String("Caught async exception Exception:\r\nORA-00942"))) << ErrorText().toStdString();
    // The two indexes and the grant were read before the triggers' view failed, so they stay.
    EXPECT_EQ(f->MT_Indexes->RecordCount(), 2);
    EXPECT_EQ(Shown(f->DBGridPrivileges), (QStringList{"SYSTEM|Yes||||||"}));
    EXPECT_EQ(f->ESortOrder->text(), QStringLiteral("ENQUEUE_TIME"));
    // The failing query gave no rows, so this grid alone has nothing to show.
    EXPECT_EQ(f->MT_Triggers->RecordCount(), 0);
    Close(f);

    // The columns' view failing before the task: its message, and the load ends.
    Ui.Messages.clear();
    // The columns are read before the background task starts, so this error takes another path
    // than the triggers' one.
    Server->OnMatch(QStringLiteral("sys\\.all_tab_cols"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    auto* g = Open<TFrmEditorQueueTable>(igQueue_Table, QStringLiteral("SCOTT"), QStringLiteral("ORDERS_QT"));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ORA-00942"))) << ErrorText().toStdString();
    // The load must end on this path as well, or the viewer would go on waiting for data that
    // never comes.
    EXPECT_TRUE(g->bLoadDataComplete);
    EXPECT_EQ(g->MT_Columns->RecordCount(), 0);
}

} // namespace
