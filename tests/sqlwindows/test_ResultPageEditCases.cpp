// More of a result page's editing: the one-record grid's cell clicks and buffered edits, and
// write-back cases (auto-commit, a join, a zoned time stamp, XMLTYPE, a failing delete among
// three, a drop-down key) against the stand-in.

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "core/UDM.h"
#include "core/UFrmXMLEditor.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmDropDownFromGrid.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "sqlwindows/UFrmValueEditor.h"
#include "support/PaintCounter.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

namespace {

class ResultEditCases : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("rpedit"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        Prefs().Set(Pref::RBMultiSession, true);
        FrmMain->show();
        if (auto* startUp = FrmMain->findChild<QTimer*>(QStringLiteral("TimerStartUp"))) startUp->stop();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        for (const char* sql : {"create table dept (id number(9) primary key, dname varchar2(10))",
                                "create table emp (id number(9) primary key, name varchar2(10), "
                                "dept_id number(9) references dept(id), seen timestamp(6) with time zone)",
                                "insert into dept values (1, 'one')", "insert into dept values (2, 'two')"})
            Exec(sql);
        for (int i = 1; i <= 4; ++i)
            Exec(QStringLiteral("insert into emp values (%1, 'N%1', 1, timestamp '2024-05-0%1 10:00:00 +02:00')").arg(i));
        DM->OraSessionMain->Commit();
        W = testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction);
        ASSERT_NE(W, nullptr);
    }
    void TearDown() override
    {
        Prefs().Set(Pref::CBAutoCommitSQL, false);
        testsupport::DestroyShellForms(Name);
    }

    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    void Exec(const char* sql) { Exec(QString::fromUtf8(sql)); }
    TFrmQuerySelectResult* Run(const QString& sql)
    {
        W->SMSQLWin->SetText(sql);
        FrmMain->actExecute->trigger();
        TFrmQuerySelectResult* page = W->FrmQuerySelectResult;
        EXPECT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
        EXPECT_TRUE(testsupport::WaitUntil([page] { return !page->QueryColumnsInfoReading(); }));
        return page;
    }
    // A value as another session sees it: committed changes only.
    QString Committed(const QString& sql)
    {
        dac::TOraSession other;
        UDM::CopySessionParams(DM->OraSessionMain, &other);
        other.Connect();
        dac::TOraQuery q;
        q.SetSession(&other);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields()[0]->AsString();
    }
    QString Db(const QString& sql)
    {
        dac::TOraQuery q;
        q.SetSession(W->OraSession1);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields()[0]->AsString();
    }
    static void SetCell(TFrmQuerySelectResult* page, const char* field, const QString& value)
    {
        if (page->SmartQuery->State() == db::dsBrowse) page->SmartQuery->Edit();
        page->SmartQuery->FieldByName(QString::fromUtf8(field))->SetAsString(value);
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    TFrmSQLWindow* W = nullptr;
};

} // namespace

TEST_F(ResultEditCases, TheOneRecordGridOpensACellOnASecondClickAndKeepsEditsUntilPost)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.rowid, e.id, e.name from emp e order by id"));
    page->tbTranspose->trigger();
    grid::TDBVertGridEh* v = page->DBVertGridSelectResult;
    v->resize(400, 300);
    QCoreApplication::processEvents();
    const auto cellOf = [v](const char* field) {
        return v->model()->index(v->ModelRowOf(v->Rows().FindFieldRow(QLatin1String(field))), grid::VertGridDataColumn);
    };
    int opened = 0;
    Ui.OnDialog([&](QDialog* d) {
        ++opened;
        EXPECT_EQ(static_cast<TFrmValueEditor*>(d)->SynMemoText->Text(), QStringLiteral("N1"));
    });
    const QPoint name = v->visualRect(cellOf("NAME")).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, name);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(opened, 1) << "two clicks on a VARCHAR2 value";
    const QPoint id = v->visualRect(cellOf("ID")).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, id);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, id);
    EXPECT_EQ(opened, 1) << "a NUMBER value without a button does not open";
    Ui.Messages.clear();

    // Typed text is checked, then kept in the record until Post.
    const QModelIndex cell = cellOf("ID");
    v->setCurrentIndex(cell);
    v->edit(cell);
    auto* editor = v->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui.Texts("errorwindow").size() + Ui.Texts("error").size(), 1);
    EXPECT_TRUE(editor->isVisible()) << "the editor stays open";
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    editor->setText(QStringLiteral("77"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->SmartQuery->State(), db::dsEdit);
    EXPECT_EQ(Db(QStringLiteral("select count(*) from emp where id = 77")), QStringLiteral("0")) << "not yet posted";
    page->tbPost->trigger();
    EXPECT_EQ(Db(QStringLiteral("select count(*) from emp where id = 77")), QStringLiteral("1"));
}

TEST_F(ResultEditCases, AutoCommitJoinAndZonedTimeStampPosts)
{
    // Auto-commit on: each post is committed, Commit and Rollback stay off.
    Prefs().Set(Pref::CBAutoCommitSQL, true);
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.rowid, e.* from emp e order by id"));
    ASSERT_TRUE(W->OraSession1->AutoCommit());
    SetCell(page, "NAME", QStringLiteral("auto"));
    page->tbPost->trigger();
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_EQ(Committed(QStringLiteral("select name from emp where id = 1")), QStringLiteral("auto"));
    EXPECT_FALSE(W->CanEndTransaction());
    Prefs().Set(Pref::CBAutoCommitSQL, false);

    // A join: the row of the table the ROWID is of; the other table's column stays as it was.
    page = Run(QStringLiteral("select e.rowid, e.id, e.name, d.dname from emp e, dept d where d.id = e.dept_id order by e.id"));
    W->OraSession1->SetAutoCommit(false);
    page->SmartQuery->SetRecNo(2);
    SetCell(page, "NAME", QStringLiteral("joined"));
    page->tbPost->trigger();
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_EQ(Db(QStringLiteral("select name from emp where id = 2")), QStringLiteral("joined"));
    EXPECT_EQ(Db(QStringLiteral("select dname from dept where id = 1")), QStringLiteral("one"));
    W->OraSession1->Rollback();

    // A zoned time stamp edited keeps its zone; an untouched one is not written.
    page = Run(QStringLiteral("select e.rowid, e.id, e.seen from emp e order by id"));
    const QString before = page->SmartQuery->FieldByName(QStringLiteral("SEEN"))->AsString();
    ASSERT_TRUE(before.contains(QStringLiteral("+02:00"))) << before.toStdString();
    Server->ClearLog();
    SetCell(page, "ID", QStringLiteral("11"));
    page->tbPost->trigger();
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("update"), Qt::CaseInsensitive)) {
            EXPECT_FALSE(e.Text.contains(QStringLiteral("SEEN"), Qt::CaseInsensitive)) << e.Text.toStdString(); }
    EXPECT_EQ(Db(QStringLiteral("select to_char(seen, 'TZH:TZM') from emp where id = 11")), QStringLiteral("+02:00"));
    SetCell(page, "SEEN", QStringLiteral("2024-05-01 11:30:00 +02:00"));
    page->tbPost->trigger();
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_EQ(Db(QStringLiteral("select to_char(seen, 'HH24:MI TZH:TZM') from emp where id = 11")),
              QStringLiteral("11:30 +02:00"));
}

TEST_F(ResultEditCases, AFailingDeleteAmongThreeAndADropDownKeyPosted)
{
    Exec("create table child (id number(9) primary key, emp_id number(9) references emp(id))");
    Exec("insert into child values (1, 3)");
    DM->OraSessionMain->Commit();
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.rowid, e.id, e.name, e.dept_id from emp e order by id"));
    grid::TDBGridEh* g = page->DBGridSelectResult;
    for (int id : {1, 3, 4}) {
        ASSERT_TRUE(page->SmartQuery->Locate(QStringLiteral("ID"), id));
        g->SelectedRows().SetCurrentRowSelected(true);
    }
    page->tbDelete->trigger();
    // From the last: 4 goes, 3 is refused (a child row), 1 stays selected with it.
    ASSERT_FALSE(Ui.Messages.isEmpty());
    EXPECT_TRUE(Ui.Messages.last().Text.contains(QStringLiteral("ORA-02292"))) << Ui.Messages.last().Text.toStdString();
    EXPECT_EQ(Db(QStringLiteral("select count(*) from emp where id = 4")), QStringLiteral("0"));
    EXPECT_EQ(Db(QStringLiteral("select count(*) from emp where id in (1, 3)")), QStringLiteral("2"));
    EXPECT_EQ(g->SelectedRows().Count(), 2);
    EXPECT_EQ(page->SmartQuery->RecordCount(), 3);
    W->OraSession1->Rollback();
    Ui.Messages.clear();

    // A key chosen in the drop-down list is posted through the write-back.
    page = Run(QStringLiteral("select e.rowid, e.id, e.dept_id from emp e order by id"));
    page->tbSelectDropdownListsClick();
    grid::TColumnEh* dept = page->DBGridSelectResult->FindFieldColumn(QStringLiteral("DEPT_ID"));
    ASSERT_EQ(dept->ButtonStyle(), grid::cbsDropDown);
    auto* list = qobject_cast<TFrmDropDownFromGrid*>(dept->DropDownForm());
    ASSERT_NE(list, nullptr);
    page->SmartQuery->Edit();
    list->CustomDropDownFormEhInitForm();
    ASSERT_TRUE(list->MT_DS_DD->Locate(QStringLiteral("ID"), 2));
    list->SelectValue();
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("DEPT_ID"))->AsInteger(), 2);
    page->tbPost->trigger();
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_EQ(Db(QStringLiteral("select dept_id from emp where id = 1")), QStringLiteral("2"));
}

using testsupport::TPaintCounter;

TEST_F(ResultEditCases, DeletingSelectedRowsTellsTheGridOnce)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.rowid, e.id, e.name from emp e order by id"));
    grid::TDBGridEh* g = page->DBGridSelectResult;
    for (int id : {1, 2, 4}) {
        ASSERT_TRUE(page->SmartQuery->Locate(QStringLiteral("ID"), id));
        g->SelectedRows().SetCurrentRowSelected(true);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g));
    // What the selection and the moves asked for is painted before the command.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    int removed = 0, resets = 0;
    const auto a = QObject::connect(g->model(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    const auto b = QObject::connect(g->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    TPaintCounter paints(g->viewport());
    page->tbDelete->trigger();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QObject::disconnect(a);
    QObject::disconnect(b);
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_EQ(removed + resets, 1) << "one change for the grid, not one a row";
    EXPECT_EQ(paints.Paints, 1) << "the grid painted once for the deletes";
    EXPECT_EQ(page->SmartQuery->RecordCount(), 1);
    EXPECT_EQ(g->model()->rowCount(), 1);
    EXPECT_EQ(g->SelectedRows().Count(), 0);
    EXPECT_EQ(Db(QStringLiteral("select count(*) from emp where id in (1, 2, 4)")), QStringLiteral("0"));
    W->OraSession1->Rollback();
}

TEST_F(ResultEditCases, AnXmlTypeCellOpensTheXmlEditorWhoseTextIsPosted)
{
    Exec("create table docs (id number(9) primary key, doc xmltype)");
    Exec("insert into docs values (1, '<a>1</a>')");
    DM->OraSessionMain->Commit();
    TFrmQuerySelectResult* page = Run(QStringLiteral("select d.rowid, d.* from docs d"));
    grid::TDBGridEh* g = page->DBGridSelectResult;
    grid::TColumnEh* doc = g->FindFieldColumn(QStringLiteral("DOC"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Tag.toInt(), int(db::ftOraXML));
    QString shown;
    Ui.OnDialog([&](QDialog* d) {
        auto* x = static_cast<TFrmXMLEditor*>(d);
        shown = x->SynMemoXML->Text();
        x->SynMemoXML->SetText(QStringLiteral("<a>2</a>"));
        x->bOK->click();
    });
    g->setCurrentIndex(g->model()->index(0, g->ModelColumnOf(doc)));
    page->DBGridEh1Columns0EditButtonClick(g);
    EXPECT_EQ(shown.trimmed(), QStringLiteral("<a>1</a>"));
    EXPECT_EQ(page->SmartQuery->State(), db::dsEdit);
    page->tbPost->trigger();
    EXPECT_TRUE(Ui.Texts("errorwindow").isEmpty()) << Ui.Texts("errorwindow").join("\n").toStdString();
    EXPECT_TRUE(Db(QStringLiteral("select doc from docs where id = 1")).contains(QStringLiteral("<a>2</a>")));
}
