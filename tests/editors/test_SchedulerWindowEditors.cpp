// The scheduler's window and window group editors against a stand-in whose DBMS_SCHEDULER keeps
// SYS's windows and groups: the rows and ticks show what the dictionary holds, a change gives its
// calls, an unchanged or new object its create block, and the blocks run and come back equal.

#include <QAbstractItemModel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "editors/UFrmEditorDBMS_Scheduler_Window.h"
#include "editors/UFrmEditorDBMS_Scheduler_Window_group.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerEditors.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "support/SQLWindowFixture.h"

namespace {

// Creates a schedule, four windows and one group through DBMS_SCHEDULER, then edits them in the
// real editors and checks the PL/SQL that results. Tests change the loaded record with Set and the
// memberships with Tick, and Script then reads the block the editor would run. The editor compares
// its state with what it loaded: differences give single calls, while no difference or a new
// object gives the create block. Other tests press Apply and ask the dictionary through One what
// was stored. SetUp changes routes and registered editor classes outside the fixture, and TearDown
// restores them.
class WindowEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // Saved before the replacements below, since TearDown writes this copy back.
        Saved = UObjectsOperations::Routes();
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchedulerEditors::Register();
        // The order follows the references: the schedule before A_W, which names it, and the
        // windows before the group that lists A_W. A_W runs on the named schedule and the other
        // three on intervals of their own, so both forms can be tested. A_W is the one member of
        // OFF_HOURS, which is the starting point of the tick tests.
        Exec(QStringLiteral(
            "begin\n"
            "  dbms_scheduler.create_schedule('EVERY_NIGHT', repeat_interval => 'FREQ=DAILY;BYHOUR=22');\n"
            "  dbms_scheduler.create_window(window_name => 'A_W', resource_plan => 'DEFAULT_PLAN', schedule_name => 'SCOTT.EVERY_NIGHT',\n"
            "    duration => to_dsinterval('+000 02:00:00'), window_priority => 'HIGH', comments => 'Nights');\n"
            "  dbms_scheduler.create_window(window_name => 'B_W', resource_plan => null, start_date => null,\n"
            "    repeat_interval => 'FREQ=WEEKLY;BYDAY=SAT', duration => to_dsinterval('+001 00:00:00'));\n"
            "  dbms_scheduler.create_window(window_name => 'C_W', resource_plan => null, start_date => null,\n"
            "    repeat_interval => 'FREQ=WEEKLY;BYDAY=SUN', duration => to_dsinterval('+001 00:00:00'));\n"
            "  dbms_scheduler.create_window(window_name => 'D_W', resource_plan => null, start_date => null,\n"
            "    repeat_interval => 'FREQ=MONTHLY;BYMONTHDAY=1', duration => to_dsinterval('+000 04:00:00'));\n"
            "  dbms_scheduler.create_window_group(group_name => 'SYS.OFF_HOURS', window_list => 'A_W', comments => 'Quiet');\n"
            "end;"));
        Server->ClearLog();
    }
    void TearDown() override
    {
        // Uses the same list of kinds as Register, so that no editor class stays behind for other
        // tests.
        for (TObjectTypeIg kind : USchedulerEditors::Kinds()) UObjectEditors::UnregisterEditorClass(kind);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // Reads a single value without bind parameters. Callers that want several columns join them
    // with "/" in the select and compare one string.
    static QString One(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    // Returns null after a recorded failure when the editor is missing or of another class, so
    // callers assert on the pointer first. Otherwise the load is complete on return, and the
    // record and grids can be read or edited at once.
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
    // Reads the block by switching to SQL mode and back, so the caller can go on editing or apply
    // from the grids. The editor must not be in SQL mode at the call, because the button toggles.
    // If the mode is not entered, a marker text is returned that equals no expected block, and the
    // comparison fails with a readable message.
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        if (e->bSQLCodeMode) QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        return text;
    }
    static void Close(TFrmTemplateObjectEditor* e)
    {
        // Goes before close(), so that an edited but unapplied object, which most cases leave,
        // doesn't stop on a question.
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    // Changes one field in an edit cycle of its own. Post checks the whole record, so on a new
    // object the required name must be the first field set. If Post throws, the edit stays open
    // until the caller cancels it.
    static void Set(db::TMemTableEh* t, const char* field, const QVariant& value)
    {
        t->Edit();
        t->FieldByName(QLatin1String(field))->SetValue(value);
        t->Post();
    }
    // Ticks a row of a membership grid as the user does, by its name.
    static void Tick(grid::TDBGridEh* g, const QString& name, bool on)
    {
        QAbstractItemModel* m = g->model();
        // "H" is the field of the tick column; its place in the model is looked up instead of
        // assumed.
        const int check = g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("H")));
        // Any cell whose text equals the name identifies the row, so the search doesn't depend on
        // which column holds the name. The first match is used.
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString() == name) {
                    // Sets the check state through the model, the way a click on the box reaches
                    // it. A failed ASSERT leaves this helper alone, and the test goes on.
                    ASSERT_TRUE(m->setData(m->index(r, check), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole)) << name.toStdString();
                    return;
                }
        // A name that isn't in the grid is a failure of its own; otherwise the case would go on
        // with nothing ticked.
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // One string a row, for example "[x]|A_W". The tick column is printed as a box and the others
    // as text, in the model's column order.
    static QStringList Shown(grid::TDBGridEh* g)
    {
        QStringList rows;
        QAbstractItemModel* m = g->model();
        const int check = g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("H")));
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) {
                const QVariant state = m->index(r, c).data(Qt::CheckStateRole);
                cells << (c == check ? (state.toInt() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]")) : m->index(r, c).data().toString());
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

    UObjectsOperations::TRoutes Saved;
};

// Each case opens OFF_HOURS, makes one kind of change and compares the complete script. The second
// half applies a change and checks both the dictionary and the reloaded editor.
TEST_F(WindowEditorTest, GroupBlocksAsATable)
{
    // %1 takes the window list, %2 the comment and %3 further lines placed before "end;", which
    // are empty for an unchanged group.
    const QString create = QStringLiteral(
        "begin\n"
        "  -- Create window group\n"
        "  sys.dbms_scheduler.create_window_group(group_name  => 'OFF_HOURS',\n"
        "                                         window_list => '%1',\n"
        "                                         comments    => '%2');\n"
        "%3end;\n/");
    const struct {
        const char* What;
        // Makes the case's change in the open editor; the unchanged case passes a function that
        // does nothing.
        std::function<void(TFrmEditorDBMS_Scheduler_Window_group*)> Edit;
        QString Expected;
    } cases[] = {
        {"unchanged", [](auto*) {}, create.arg(QStringLiteral("A_W"), QStringLiteral("Quiet"), QString())},
        {"three windows joined",
         [](auto* e) {
             // Three ticks must give one call with the names joined by commas, not three calls.
             for (const char* w : {"B_W", "C_W", "D_W"}) Tick(e->DBGridEhMemberWindows, QLatin1String(w), true);
         },
         QStringLiteral("begin\n  sys.dbms_scheduler.add_window_group_member(group_name => 'SYS.OFF_HOURS', window_list => 'B_W,C_W,D_W');\nend;\n/")},
        {"ticks both ways",
         [](auto* e) {
             // The tick is removed first and the other one set afterwards, but the script has the
             // add call before the remove call: its order doesn't follow the user's.
             Tick(e->DBGridEhMemberWindows, QStringLiteral("A_W"), false);
             Tick(e->DBGridEhMemberWindows, QStringLiteral("C_W"), true);
         },
         QStringLiteral("begin\n  sys.dbms_scheduler.add_window_group_member(group_name => 'SYS.OFF_HOURS', window_list => 'C_W');\n"
                        "  sys.dbms_scheduler.remove_window_group_member(group_name => 'SYS.OFF_HOURS', window_list => 'A_W');\nend;\n/")},
        {"comment cleared", [](auto* e) { Set(e->MT_WindowGroup, "COMMENTS", QString()); },
         QStringLiteral("begin\n  sys.dbms_scheduler.set_attribute_null(name => 'SYS.OFF_HOURS', attribute => 'comments');\nend;\n/")},
        {"comment with a quote", [](auto* e) { Set(e->MT_WindowGroup, "COMMENTS", QStringLiteral("Don't")); },
         QStringLiteral("begin\n  sys.dbms_scheduler.set_attribute(name => 'SYS.OFF_HOURS', attribute => 'comments', value => 'Don''t');\nend;\n/")},
        {"disabled", [](auto* e) { Set(e->MT_WindowGroup, "ENABLED", QStringLiteral("FALSE")); },
         QStringLiteral("begin\n  sys.dbms_scheduler.disable(name => 'SYS.OFF_HOURS');\nend;\n/")},
    };
    // Nothing is applied in this loop, so each newly opened editor finds the group as SetUp made
    // it and the cases don't influence one another. An emptied comment must give
    // set_attribute_null instead of an empty value, and a quote inside a comment must be doubled:
    // Don't becomes 'Don''t'.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto* e = Open<TFrmEditorDBMS_Scheduler_Window_group>(igWindows_Group, QStringLiteral("SYS"), QStringLiteral("OFF_HOURS"));
        ASSERT_NE(e, nullptr);
        c.Edit(e);
        // Compared as std::string, so that a failure prints both scripts as readable text.
        EXPECT_EQ(Script(e).toStdString(), c.Expected.toStdString());
        Close(e);
    }
    // Opened under SCOTT, although the group is SYS's; the editor has to correct the owner itself.
    auto* e = Open<TFrmEditorDBMS_Scheduler_Window_group>(igWindows_Group, QStringLiteral("SCOTT"), QStringLiteral("OFF_HOURS"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ObjectOwner, QStringLiteral("SYS"));
    // The grid lists all four windows, not just the members, with the tick telling them apart.
    EXPECT_EQ(Shown(e->DBGridEhMemberWindows), (QStringList{"[x]|A_W", "[ ]|B_W", "[ ]|C_W", "[ ]|D_W"}));
    // A loaded group keeps its name; enable applied on the server.
    EXPECT_TRUE(e->DBVertGridWindowGroup->Rows().FindFieldRow(QStringLiteral("WINDOW_GROUP_NAME"))->ReadOnly());
    Set(e->MT_WindowGroup, "ENABLED", QStringLiteral("FALSE"));
    Tick(e->DBGridEhMemberWindows, QStringLiteral("B_W"), true);
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(e->ApplySucceeded()) << Ui.Texts().join(u'\n').toStdString();
    // "FALSE/2" stands for disabled, with two windows: A_W from SetUp and the added B_W. OFF_HOURS
    // is the only group this test has, so the select needs no condition.
    EXPECT_EQ(One(QStringLiteral("select enabled || '/' || number_of_windows from all_scheduler_window_groups")), QStringLiteral("FALSE/2"));
    // Reloaded, the applied ticks are the reference.
    EXPECT_EQ(Shown(e->DBGridEhMemberWindows), (QStringList{"[x]|A_W", "[x]|B_W", "[ ]|C_W", "[ ]|D_W"}));
    // The create block is what an unchanged group gives. Had the old ticks remained the reference,
    // the call adding B_W would appear again.
    EXPECT_TRUE(Script(e).contains(QLatin1String("create_window_group")));
    Close(e);
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
}

// Makes a group in the editor, drops it, and makes it again from the script of a second editor.
// The dictionary must give the same text both times.
TEST_F(WindowEditorTest, ANewGroupIsMadeAndItsDDLMakesItAgain)
{
    auto* e = Open<TFrmEditorDBMS_Scheduler_Window_group>(igWindows_Group, QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    // The opposite of a loaded group, whose name row is read-only.
    EXPECT_FALSE(e->DBVertGridWindowGroup->Rows().FindFieldRow(QStringLiteral("WINDOW_GROUP_NAME"))->ReadOnly());
    // The name goes in first, because each Set posts the record.
    Set(e->MT_WindowGroup, "WINDOW_GROUP_NAME", QStringLiteral("WEEKENDS"));
    Set(e->MT_WindowGroup, "ENABLED", QStringLiteral("FALSE"));
    Set(e->MT_WindowGroup, "COMMENTS", QStringLiteral("Sat and Sun"));
    Tick(e->DBGridEhMemberWindows, QStringLiteral("B_W"), true);
    Tick(e->DBGridEhMemberWindows, QStringLiteral("C_W"), true);
    // The create call takes the bare name and the disable call the name with SYS in front.
    // Disabling is a line of its own after the creation, as create_window_group has no parameter
    // for it.
    EXPECT_EQ(Script(e), QStringLiteral("begin\n"
                                        "  -- Create window group\n"
                                        "  sys.dbms_scheduler.create_window_group(group_name  => 'WEEKENDS',\n"
                                        "                                         window_list => 'B_W,C_W',\n"
                                        "                                         comments    => 'Sat and Sun');\n"
                                        "  sys.dbms_scheduler.disable(name => 'SYS.WEEKENDS');\n"
                                        "end;\n/"));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(e->ApplySucceeded()) << Ui.Texts().join(u'\n').toStdString();
    // Kept in a variable, since the same question is asked after Apply and again after the group
    // is rebuilt.
    const QString group = QStringLiteral("select enabled || '/' || number_of_windows || '/' || comments from all_scheduler_window_groups"
                                         " where window_group_name = 'WEEKENDS'");
    EXPECT_EQ(One(group), QStringLiteral("FALSE/2/Sat and Sun"));
    // After Apply the editor holds an existing object, so later changes give single calls instead
    // of another create block.
    EXPECT_FALSE(e->bNewObject);
    Close(e);

    QString ddl;
    {
        // An editor made without a window or parent, so the unique_ptr owns it and the inner scope
        // ends its life before the group is dropped. The owner, name and kind that Open passes as
        // arguments must be set by hand before LoadData.
        std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igWindows_Group, QString(), nullptr));
        hidden->ObjectOwner = QStringLiteral("SYS");
        hidden->ObjectName = QStringLiteral("WEEKENDS");
        hidden->ft = igWindows_Group;
        hidden->LoadData(true);
        // The script can't be read until the load has finished; an earlier switch to SQL mode
        // would work on an incomplete record.
        ASSERT_TRUE(hidden->WaitForLoadData());
        // Called directly, as there is no visible button to click. Nothing was edited, so the text
        // is the create block.
        hidden->bSQLModeClick();
        ddl = hidden->SMSQLWin->Text();
    }
    // Without the drop the create call would meet the existing group, and the check below would
    // prove nothing.
    Exec(QStringLiteral("begin dbms_scheduler.drop_window_group('WEEKENDS'); end;"));
    // Cuts the closing newline and "/", which end a block for SQL*Plus but are not part of the
    // PL/SQL the server accepts.
    ddl.chop(2);
    Exec(ddl);
    // FALSE must come back too, so the script of a disabled group has to contain the disable call.
    EXPECT_EQ(One(group), QStringLiteral("FALSE/2/Sat and Sun"));

    auto* missing = Open<TFrmEditorDBMS_Scheduler_Window_group>(igWindows_Group, QStringLiteral("SYS"), QStringLiteral("NOPE"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("DBMS_Scheduler.Window_Group NOPE not found in database")});
    Ui.Messages.clear();
    // After a failed load the name can be edited, as for a new group.
    EXPECT_FALSE(missing->DBVertGridWindowGroup->Rows().FindFieldRow(QStringLiteral("WINDOW_GROUP_NAME"))->ReadOnly());
    Close(missing);
}

// The same scheme as for groups, with A_W as the window. Its script refers to the groups it
// belongs to, so memberships appear here from the window's side.
TEST_F(WindowEditorTest, WindowBlocksAsATable)
{
    // A second group, without windows, is needed to see in which order calls for two groups are
    // written.
    Exec(QStringLiteral("begin dbms_scheduler.create_window_group(group_name => 'Z_GROUP'); end;"));
    // %2 is inserted as a PL/SQL expression, so a text value has to bring its own quotes: "'LOW'"
    // for the priority, but a bare to_dsinterval call for the duration.
    const QString set = QStringLiteral("  sys.dbms_scheduler.set_attribute(name => 'SYS.A_W', attribute => '%1', value => %2);\n");
    // Puts the shared first and last lines around a case's calls, each of which must end with a
    // newline.
    const auto block = [](const QString& lines) { return QStringLiteral("begin\n") + lines + QStringLiteral("end;\n/"); };
    const struct {
        const char* What;
        std::function<void(TFrmEditorDBMS_Scheduler_Window*)> Edit;
        QString Expected;
    } cases[] = {
        {"unchanged: the create block on the named schedule", [](auto*) {},
         block(QStringLiteral("  -- Create window\n"
                              "  sys.dbms_scheduler.create_window(window_name     => 'A_W',\n"
                              "                                   resource_plan   => 'DEFAULT_PLAN',\n"
                              "                                   schedule_name   => 'SCOTT.EVERY_NIGHT',\n"
                              "                                   duration        => to_dsinterval('+000 02:00:00'),\n"
                              "                                   window_priority => 'HIGH',\n"
                              "                                   comments        => 'Nights');\n"
                              "  sys.dbms_scheduler.add_window_group_member(group_name => 'OFF_HOURS', window_list => 'SYS.A_W');\n"))},
        {"ticks both ways, in group order",
         [](auto* e) {
             // Z_GROUP is ticked first, yet the expected script starts with OFF_HOURS: the calls
             // follow the rows of the grid, adds and removes mixed, and not the order of the
             // clicks.
             Tick(e->DBGridEhMemberWindows, QStringLiteral("Z_GROUP"), true);
             Tick(e->DBGridEhMemberWindows, QStringLiteral("OFF_HOURS"), false);
         },
         block(QStringLiteral("  sys.dbms_scheduler.remove_window_group_member(group_name => 'OFF_HOURS', window_list => 'SYS.A_W');\n"
                              "  sys.dbms_scheduler.add_window_group_member(group_name => 'Z_GROUP', window_list => 'SYS.A_W');\n"))},
        {"comment cleared", [](auto* e) { Set(e->MT_Window, "COMMENTS", QString()); },
         block(QStringLiteral("  sys.dbms_scheduler.set_attribute_null(name => 'SYS.A_W', attribute => 'comments');\n"))},
        {"priority and duration",
         [](auto* e) {
             // Two changed fields give two calls, with the priority before the duration.
             Set(e->MT_Window, "WINDOW_PRIORITY", QStringLiteral("LOW"));
             Set(e->MT_Window, "DURATION", QStringLiteral("+000 03:30:00"));
         },
         block(set.arg(QStringLiteral("window_priority"), QStringLiteral("'LOW'"))
               + set.arg(QStringLiteral("duration"), QStringLiteral("to_dsinterval('+000 03:30:00')")))},
        {"disabled", [](auto* e) { Set(e->MT_Window, "ENABLED", QStringLiteral("FALSE")); },
         block(QStringLiteral("  sys.dbms_scheduler.disable(name => 'SYS.A_W');\n"))},
        {"its own interval in place of the schedule",
         [](auto* e) {
             // Clearing the schedule and choosing a frequency must give two calls, the first
             // taking the schedule away and the second setting the interval. Of all the interval
             // rows just the frequency is filled, so the value is 'Freq=DAILY' with no further
             // parts.
             Set(e->MT_Window, "ScheduleOwnName", QString());
             Set(e->MT_Window, "Frequency", QStringLiteral("DAILY"));
         },
         block(QStringLiteral("  sys.dbms_scheduler.set_attribute_null(name => 'SYS.A_W', attribute => 'schedule_name');\n")
               + set.arg(QStringLiteral("repeat_interval"), QStringLiteral("'Freq=DAILY'")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Opened as SCOTT's, but the calls in the expected scripts name SYS.A_W. As in the group
        // test nothing is applied, so each case starts from the same window.
        auto* e = Open<TFrmEditorDBMS_Scheduler_Window>(igWindow, QStringLiteral("SCOTT"), QStringLiteral("A_W"));
        ASSERT_NE(e, nullptr);
        c.Edit(e);
        EXPECT_EQ(Script(e).toStdString(), c.Expected.toStdString());
        Close(e);
    }
    // B_W has an interval of its own, so its schedule row must be empty and the interval split
    // over the frequency and week day rows.
    auto* e = Open<TFrmEditorDBMS_Scheduler_Window>(igWindow, QStringLiteral("SYS"), QStringLiteral("B_W"));
    ASSERT_NE(e, nullptr);
    QStringList rows;
    QAbstractItemModel* m = e->DBVertGridWindow->model();
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, grid::VertGridLabelColumn).data().toString() + u'=' + m->index(r, grid::VertGridDataColumn).data().toString();
    // SetUp gave B_W no priority; "Low" is the default that the dictionary reports. Whole rows are
    // compared, so "Schedule=" matches an empty value and nothing longer.
    for (const char* row : {"Name=B_W", "Priority=Low", "Duration (days hh:mm:ss)=+001 00:00:00", "Schedule=", "Frequency=Weekly", "By week day=SAT"})
        EXPECT_TRUE(rows.contains(QLatin1String(row))) << row << "\n" << rows.join(u'\n').toStdString();
    EXPECT_EQ(e->MT_Window->FieldByName(QStringLiteral("ENABLED"))->AsString(), QStringLiteral("TRUE"));
    // Groups the window doesn't belong to are listed as well, without a tick.
    EXPECT_EQ(Shown(e->DBGridEhMemberWindows), (QStringList{"[ ]|OFF_HOURS", "[ ]|Z_GROUP"}));
    Close(e);
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
}

// Follows a window from an empty editor to the dictionary, through a drop, and back from its own
// script. Two refusals come after that: a name already in use and a name that can't be found.
TEST_F(WindowEditorTest, ANewWindowIsMadeInTwoGroupsAndItsDDLMakesItAgain)
{
    Exec(QStringLiteral("begin dbms_scheduler.create_window_group(group_name => 'Z_GROUP'); end;"));
    auto* e = Open<TFrmEditorDBMS_Scheduler_Window>(igWindow, QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    // Without a name the window is refused by its field.
    EXPECT_ANY_THROW(Set(e->MT_Window, "COMMENTS", QStringLiteral("x")));
    // The failed post leaves the record in edit mode with the comment in it; cancelling gives the
    // following lines a clean start.
    e->MT_Window->Cancel();
    Set(e->MT_Window, "WINDOW_NAME", QStringLiteral("E_W"));
    Set(e->MT_Window, "ENABLED", QStringLiteral("FALSE"));
    Set(e->MT_Window, "DURATION", QStringLiteral("+000 01:00:00"));
    // 20 December 2026, 06:00. The script must write it as to_date with an explicit format, so the
    // result doesn't depend on the session's date settings.
    Set(e->MT_Window, "START_DATE", QDateTime(QDate(2026, 12, 20), QTime(6, 0)));
    Set(e->MT_Window, "Frequency", QStringLiteral("DAILY"));
    // The leading zero is kept, and the interval reads 'Freq=DAILY;ByHour=06'.
    Set(e->MT_Window, "ByHour", QStringLiteral("06"));
    Set(e->MT_Window, "COMMENTS", QStringLiteral("Mornings"));
    Tick(e->DBGridEhMemberWindows, QStringLiteral("OFF_HOURS"), true);
    Tick(e->DBGridEhMemberWindows, QStringLiteral("Z_GROUP"), true);
    // Fields left empty are still written: '' for the plan and the priority, to_date(null) for the
    // end date. The window must exist before it can be disabled or put in a group, so those calls
    // follow the create call.
    EXPECT_EQ(Script(e).toStdString(),
              "begin\n"
              "  -- Create window\n"
              "  sys.dbms_scheduler.create_window(window_name     => 'E_W',\n"
              "                                   resource_plan   => '',\n"
              "                                   start_date      => to_date('20-12-2026 06:00:00', 'dd-mm-yyyy hh24:mi:ss'),\n"
              "                                   repeat_interval => 'Freq=DAILY;ByHour=06',\n"
              "                                   end_date        => to_date(null),\n"
              "                                   duration        => to_dsinterval('+000 01:00:00'),\n"
              "                                   window_priority => '',\n"
              "                                   comments        => 'Mornings');\n"
              "  sys.dbms_scheduler.disable(name => 'SYS.E_W');\n"
              "  sys.dbms_scheduler.add_window_group_member(group_name => 'OFF_HOURS', window_list => 'SYS.E_W');\n"
              "  sys.dbms_scheduler.add_window_group_member(group_name => 'Z_GROUP', window_list => 'SYS.E_W');\n"
              "end;\n/");
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(e->ApplySucceeded()) << Ui.Texts().join(u'\n').toStdString();
    // Joins the window's columns and the number of its groups into one string, so that a single
    // comparison covers the whole result.
    const QString window = QStringLiteral("select schedule_type || '/' || to_char(start_date, 'dd-mm-yyyy hh24:mi') || '/' || repeat_interval || '/'"
                                          " || duration || '/' || window_priority || '/' || enabled || '/' || comments || '/' ||"
                                          " (select count(*) from all_scheduler_wingroup_members m where m.window_name = w.window_name)"
                                          " from all_scheduler_windows w where window_name = 'E_W'");
    // The type is CALENDAR because the window has an interval and no named schedule. The empty
    // priority was stored as LOW, and the final 2 counts the two groups.
    const QString made = QStringLiteral("CALENDAR/20-12-2026 06:00/Freq=DAILY;ByHour=06/+000 01:00:00/LOW/FALSE/Mornings/2");
    EXPECT_EQ(One(window), made);
    EXPECT_FALSE(e->bNewObject);
    // Both ticks come from the reload after Apply, so they show stored memberships.
    EXPECT_EQ(Shown(e->DBGridEhMemberWindows), (QStringList{"[x]|OFF_HOURS", "[x]|Z_GROUP"}));
    Close(e);

    QString ddl;
    {
        // As for the group, an editor without a window, owned here and destroyed before the drop.
        // It has to be given its owner, name and kind before it loads.
        std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igWindow, QString(), nullptr));
        hidden->ObjectOwner = QStringLiteral("SYS");
        hidden->ObjectName = QStringLiteral("E_W");
        hidden->ft = igWindow;
        hidden->LoadData(true);
        ASSERT_TRUE(hidden->WaitForLoadData());
        hidden->bSQLModeClick();
        ddl = hidden->SMSQLWin->Text();
    }
    // Dropping the window takes its memberships with it, so the script has to restore those as
    // well.
    Exec(QStringLiteral("begin dbms_scheduler.drop_window('E_W'); end;"));
    // Removes the newline and the "/" at the end, which the server would not accept as part of the
    // block.
    ddl.chop(2);
    Exec(ddl);
    // The complete string must match again, including the disabled state and the count of two
    // groups.
    EXPECT_EQ(One(window), made);

    // A window that exists: the server's refusal is shown and the statement marked.
    auto* again = Open<TFrmEditorDBMS_Scheduler_Window>(igWindow, QString(), QString(), true);
    ASSERT_NE(again, nullptr);
    // The name of a window that SetUp already made, so the script is well formed and it is the
    // server that refuses it.
    Set(again->MT_Window, "WINDOW_NAME", QStringLiteral("A_W"));
    Set(again->MT_Window, "ScheduleOwnName", QStringLiteral("SCOTT.EVERY_NIGHT"));
    Set(again->MT_Window, "DURATION", QStringLiteral("+000 01:00:00"));
    QTest::mouseClick(again->bApply, Qt::LeftButton);
    EXPECT_FALSE(again->ApplySucceeded());
    EXPECT_TRUE(again->ErrorInScript);
    // ORA-27477 is Oracle's error for a scheduler object that already exists.
    EXPECT_TRUE(Ui.Texts().join(u'\n').contains(QLatin1String("ORA-27477"))) << Ui.Texts().join(u'\n').toStdString();
    // The check for the missing window below compares the whole list of messages, so this one must
    // be gone first.
    Ui.Messages.clear();
    Close(again);

    auto* missing = Open<TFrmEditorDBMS_Scheduler_Window>(igWindow, QStringLiteral("SYS"), QStringLiteral("NOPE_W"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("DBMS_Scheduler.Window NOPE_W not found in database")});
    Ui.Messages.clear();
    Close(missing);
}

} // namespace
