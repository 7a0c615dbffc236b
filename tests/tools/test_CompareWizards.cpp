// The schema and data compare wizards: the object kinds a comparison would read, the refusals of
// "Compare", the list of connections, and a run that logs each listed connection on and off on
// private sessions without touching the program's shared session.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "core/UDM.h"
#include "core/UFrmConnPassword.h"
#include "core/UFrmConnections.h"
#include "core/UFunc_Files.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UFrmCompareData.h"
#include "tools/UFrmCompareSchemas.h"

namespace {

using dac::standin::TStandinServer;

class CompareWizards : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainName = testsupport::UniqueServerName(QStringLiteral("cmpmain"));
        otherName = testsupport::UniqueServerName(QStringLiteral("cmpother"));
        // The saved connections file goes before the forms are built and again in TearDown, so
        // rows of one test cannot turn up in another.
        QFile::remove(TSavedConnections::GetXMLFileName());
        server = testsupport::CreateShellForms(mainName, QString());
        other = TStandinServer::Create(otherName);
        for (auto& s : {server, other}) {
            // With free logon switched off, just the two accounts below are accepted. The tests
            // with the passwords "wrong" and "nope" depend on this to get ORA-01017.
            s->SetAllowAnyLogon(false);
            s->AddAccount(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
            s->AddAccount(QStringLiteral("HR"), QStringLiteral("hr"));
        }
        // FrmConnections is a global that may already exist. The fixture creates one only when
        // there is none and remembers that, so TearDown deletes just what it made itself.
        ownConnections = FrmConnections == nullptr;
        if (ownConnections) FrmConnections = new TFrmConnections();
    }
    void TearDown() override
    {
        // The pointer is null when the test opened no schema window or has already deleted it, as
        // ClosingDuringARunLogsItsSessionsOff does. The windows are deleted before the connections
        // form and the servers they work with.
        if (window) {
            window->HasCloseQuery = false;
            delete window;
        }
        delete dataWindow;
        if (ownConnections) delete FrmConnections;
        TStandinServer::Destroy(otherName);
        testsupport::DestroyShellForms(mainName);
        QFile::remove(TSavedConnections::GetXMLFileName());
    }

    // A saved connection row; an empty password saves none.
    int AddSaved(const QString& user, const QString& password, const QString& database, int connType = 0,
                 const QString& host = QString(), const QString& port = QString(),
                 const QString& service = QString(), int snOrSid = 0)
    {
        db::TMemTableEh* t = FrmConnections->MT_Connections;
        t->Append();
        t->FieldByName(QStringLiteral("username"))->SetValue(user);
        // The table holds passwords in coded form. An empty one is stored as an empty string
        // instead of being coded, which is what later makes a run ask for it.
        t->FieldByName(QStringLiteral("password"))->SetValue(password.isEmpty() ? QString() : UFunc::CodePassw(password));
        t->FieldByName(QStringLiteral("database"))->SetValue(database);
        t->FieldByName(QStringLiteral("mode"))->SetValue(QStringLiteral("Normal"));
        t->FieldByName(QStringLiteral("ConnType"))->SetValue(connType);
        t->FieldByName(QStringLiteral("Host"))->SetValue(host);
        t->FieldByName(QStringLiteral("Port"))->SetValue(port);
        t->FieldByName(QStringLiteral("ServiceName"))->SetValue(service);
        t->FieldByName(QStringLiteral("SnOrSID"))->SetValue(snOrSid);
        t->Post();
        // The ID is not set above. It is read after Post from the row just added, which is still
        // the current one.
        return t->FieldByName(QStringLiteral("ID"))->AsInteger();
    }
    // "Add scheme for compare" choosing the saved row with this ID.
    void AddForCompare(int id)
    {
        // The handler has to be registered before the click, because the click is what opens the
        // dialog. It moves the shared connections table to the wanted row and accepts, so the
        // window takes whichever row is current there.
        ui.OnDialog([id](QDialog* d) {
            db::TMemTableEh* t = FrmConnections->MT_Connections;
            t->Locate(QStringLiteral("ID"), id);
            d->done(QDialog::Accepted);
        });
        window->sbAddConnForCompare->click();
    }
    TFrmCompareSchemas* Open()
    {
        window = UFrmCompareSchemas::NewCompareSchemasWindow();
        return window;
    }
    void ChooseMain(int id)
    {
        // The combo is refilled first so that it knows the saved rows, then the item is found by
        // the ID it carries as data. An unknown ID gives index -1, which leaves nothing selected.
        window->FillMainConnections();
        window->CBMainConnection->setCurrentIndex(window->CBMainConnection->findData(id));
    }
    QStringList Differences() const
    {
        QStringList rows;
        // Reads by moving the current row, so the table stands at its end afterwards. A row comes
        // out as "connection | result".
        db::TMemTableEh* d = window->MT_Differences;
        for (d->First(); !d->Eof(); d->Next())
            rows << d->FieldByName(QStringLiteral("Connection"))->AsString() + " | "
                        + d->FieldByName(QStringLiteral("Result"))->AsString();
        return rows;
    }
    QString Server(const QString& name) const { return QStringLiteral("standin:") + name; }

    testsupport::TScriptedUI ui;
    QString mainName, otherName;
    std::shared_ptr<TStandinServer> server, other;
    bool ownConnections = false;
    // QPointer turns null by itself when the window is destroyed, which keeps TearDown from
    // deleting it twice.
    QPointer<TFrmCompareSchemas> window;
    QPointer<TFrmCompareData> dataWindow;
};

// The order of the kinds is fixed and does not follow the ticking: "Views" then "Clusters" still
// gives 'CLUSTER','VIEW'. One box can stand for two kinds, as "Packages" does for the package and
// its body.
TEST_F(CompareWizards, ObjectKindsFollowTheTickedBoxesInTheComparisonsOrder)
{
    Open();
    struct Case {
        QStringList Ticked;   // empty: every box ticked
        const char* Kinds;
    } cases[] = {
        {{},
         "'CLUSTER','CONTEXT','DIRECTORY','FUNCTION','JAVA SOURCE','LIBRARY','MATERIALIZED VIEW','PACKAGE',"
         "'PACKAGE BODY','PROCEDURE','QUEUE','JOB','PROGRAM','SCHEDULE','SEQUENCE','SYNONYM','TABLE','TRIGGER','TYPE',"
         "'TYPE BODY','VIEW'"},
        {{"Packages", "Types"}, "'PACKAGE','PACKAGE BODY','TYPE','TYPE BODY'"},
        {{"Views", "Clusters"}, "'CLUSTER','VIEW'"},
        {{"Indexes", "Grants"}, ""},   // boxes the comparison does not read
        {{"Scheduler Jobs"}, "'JOB'"},
    };
    const QList<QCheckBox*> boxes = window->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^CBCmp")));
    ASSERT_EQ(boxes.size(), 46);
    int hidden = 0;
    // isHidden tells which boxes were hidden themselves. Testing isVisible instead would also
    // count boxes whose parent is not on screen.
    for (QCheckBox* b : boxes) hidden += b->isHidden() ? 1 : 0;
    EXPECT_EQ(hidden, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kinds);
        // Each case starts from a known state: an empty list ticks all boxes, any other list
        // clears them first, so nothing carries over from the case before.
        for (QCheckBox* b : boxes) b->setChecked(c.Ticked.isEmpty());
        for (const QString& caption : c.Ticked) {
            QCheckBox* b = window->ObjectTypeBox(caption);
            // A caption without a box has to stop the test here, since the next line would use the
            // null pointer.
            ASSERT_TRUE(b) << caption.toStdString();
            b->setChecked(true);
        }
        EXPECT_EQ(window->GetObjForCompareString(), QString::fromLatin1(c.Kinds));
    }
    // A doubled ampersand shows as one.
    auto* sync = window->findChild<QCheckBox*>(QStringLiteral("CBOptDropCreatetosync"));
    ASSERT_TRUE(sync);
    // text() returns the raw caption with both ampersands; a single one would mark a shortcut key
    // instead of being drawn.
    EXPECT_EQ(sync->text(), "Drop && Create to sync");
    EXPECT_TRUE(sync->isChecked());
}

// The refusals come one at a time, in the order main connection, schema, compare list. Each step
// below supplies just what the last refusal asked for, so the next check is reached.
TEST_F(CompareWizards, CompareRefusesWhatIsMissingAndTheListRefusesADuplicateLogin)
{
    const int scott = AddSaved(QStringLiteral("scott"), QStringLiteral("tiger"), Server(otherName));
    // Differs from the first row in letter case alone, in both user and database, and so has to
    // count as the same login.
    const int scottUpper = AddSaved(QStringLiteral("SCOTT"), QStringLiteral("tiger"), Server(otherName).toUpper());
    // The password is not the one of the HR account, yet the row is accepted below: adding to the
    // list needs no successful logon.
    const int hr = AddSaved(QStringLiteral("hr"), QStringLiteral("tiger"), Server(otherName));
    Open();
    window->btnCompare->click();
    ChooseMain(scott);
    // Cleared by hand, so that the schema is surely missing whatever choosing the connection put
    // there.
    window->CBMainConnectionSchema->setCurrentText(QString());
    window->btnCompare->click();
    window->CBMainConnectionSchema->setCurrentText(QStringLiteral("SCOTT"));
    window->btnCompare->click();
    EXPECT_EQ(ui.Texts(QStringLiteral("errorwindow")),
              QStringList({"Select main connection", "Select main connection schema", "Select connections for compare"}));
    // Emptied so that the next comparison of error texts sees new messages only.
    ui.Messages.clear();

    AddForCompare(scott);
    EXPECT_EQ(window->MT_ConnForCompare->RecordCount(), 1);
    // The schema starts as the user name of the saved row, in the case it was saved in.
    EXPECT_EQ(window->MT_ConnForCompare->FieldByName(QStringLiteral("SelectedSchema"))->AsString(), "scott");
    EXPECT_EQ(window->MT_ConnForCompare->FieldByName(QStringLiteral("Conn"))->AsString(), "scott@" + Server(otherName));
    // The same login, also saved again in other case (its password another cipher text).
    AddForCompare(scott);
    AddForCompare(scottUpper);
    EXPECT_EQ(ui.Texts(QStringLiteral("errorwindow")),
              QStringList({"This connection already added", "This connection already added"}));
    EXPECT_EQ(window->MT_ConnForCompare->RecordCount(), 1);
    ui.Messages.clear();
    AddForCompare(hr);
    EXPECT_EQ(window->MT_ConnForCompare->RecordCount(), 2);

    // "Delete" asks first.
    ui.Answer(vcl::mrNo);
    window->sbDelConnForCompare->click();
    EXPECT_EQ(window->MT_ConnForCompare->RecordCount(), 2);
    ui.Answer(vcl::mrYes);
    window->sbDelConnForCompare->click();
    EXPECT_EQ(window->MT_ConnForCompare->RecordCount(), 1);
    EXPECT_EQ(ui.Texts(QStringLiteral("question")),
              QStringList({"Delete selected connection?", "Delete selected connection?"}));
    EXPECT_EQ(ui.PendingAnswers(), 0);
}

TEST_F(CompareWizards, ADirectConnectionIsListedWithHostPortAndServiceKind)
{
    struct Case {
        int SnOrSid;
        // The same host, port and service are listed twice: kind 0 is written as "sn=", kind 1 as
        // "sid=". The two texts differ, so the second is not refused as a duplicate.
        const char* Conn;
    } cases[] = {{0, "hr@db1:1521:sn=ORCL"}, {1, "hr@db1:1521:sid=ORCL"}};
    Open();
    for (const Case& c : cases) {
        const int id = AddSaved(QStringLiteral("hr"), QStringLiteral("hr"), QString(), 1, QStringLiteral("db1"),
                                QStringLiteral("1521"), QStringLiteral("ORCL"), c.SnOrSid);
        AddForCompare(id);
        EXPECT_EQ(window->MT_ConnForCompare->FieldByName(QStringLiteral("Conn"))->AsString(), c.Conn);
    }
}

TEST_F(CompareWizards, ARunLogsEachListedConnectionOnAndOffAndLeavesTheSharedSessionAlone)
{
    // The program's shared session has an open transaction.
    dac::TOraSession* shared = DM->OraSessionMain;
    shared->Connect();
    shared->ExecSQL(QStringLiteral("create table cmp_t (n number)"));
    // The uncommitted insert is what opens the transaction. Had the run used, committed or closed
    // this session, the checks at the end would fail.
    shared->ExecSQL(QStringLiteral("insert into cmp_t values (1)"));
    ASSERT_TRUE(shared->InTransaction());

    const int main = AddSaved(QStringLiteral("scott"), QStringLiteral("tiger"), Server(mainName));
    // The three rows cover the three outcomes: a refused password, a successful logon, and a
    // password that has to be asked for.
    const int bad = AddSaved(QStringLiteral("hr"), QStringLiteral("wrong"), Server(otherName));
    const int good = AddSaved(QStringLiteral("scott"), QStringLiteral("tiger"), Server(otherName));
    const int asked = AddSaved(QStringLiteral("hr"), QString(), Server(otherName));
    Open();
    ChooseMain(main);
    // The schema list is filled after ChooseMain has returned, so the test has to wait before it
    // looks for SYS.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return window->CBMainConnectionSchema->count() > 1; }));
    EXPECT_GE(window->CBMainConnectionSchema->findText(QStringLiteral("SYS")), 0);
    EXPECT_EQ(window->CBMainConnectionSchema->currentText(), "scott");
    // The order of adding decides the order of the result rows: rows[0] is the bad one, rows[1]
    // the good one, rows[2] the asked one.
    for (int id : {bad, good, asked}) AddForCompare(id);
    ui.Messages.clear();

    // The main server may already have sessions open before the run, so the end is measured
    // against this count, while the other server has to return to zero.
    const int mainSessions = server->SessionCount();
    // The row without a saved password asks for it; cancelled, it is skipped.
    ui.AnswerDialog(QDialog::Rejected);
    window->btnCompare->click();
    // The run goes on after the click returns; the button stays disabled meanwhile, so a second
    // run cannot be started from it.
    EXPECT_FALSE(window->btnCompare->isEnabled());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !window->Running(); }));
    EXPECT_TRUE(window->btnCompare->isEnabled());

    const QStringList errors = ui.Texts(QStringLiteral("errorwindow"));
    // One message for three rows: the refused logon is reported, while the cancelled one leaves a
    // result row and no error window.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("hr@" + Server(otherName) + "\nORA-01017")) << errors[0].toStdString();
    const QStringList rows = Differences();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith("hr@" + Server(otherName) + " | Not connected: ORA-01017")) << rows[0].toStdString();
    EXPECT_EQ(rows[1], "scott@" + Server(otherName) + " | Connected; not compared");
    EXPECT_EQ(rows[2], "hr@" + Server(otherName) + " | Not connected: cancelled");
    EXPECT_EQ(window->LStatus->text(), "No comparison is carried out.");

    // Every private session is gone; the shared one still holds its transaction.
    // Twenty sessions log off one after another: on a loaded machine that outlasts the usual wait.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return other->SessionCount() == 0 && server->SessionCount() == mainSessions; }, 30000));
    EXPECT_TRUE(shared->Connected());
    EXPECT_TRUE(shared->InTransaction());
    // Ends the transaction opened above before the fixture takes the session and its server down.
    shared->ExecSQL(QStringLiteral("rollback"));
}

// Without the main side there is nothing to compare against: the run reports one error, writes no
// result row for the listed connection, and leaves no session on the other server.
TEST_F(CompareWizards, AFailingMainConnectionEndsTheRunWithItsError)
{
    const int main = AddSaved(QStringLiteral("scott"), QStringLiteral("nope"), Server(mainName));
    const int good = AddSaved(QStringLiteral("scott"), QStringLiteral("tiger"), Server(otherName));
    Open();
    ChooseMain(main);
    AddForCompare(good);
    ui.Messages.clear();
    window->btnCompare->click();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !window->Running(); }));
    const QStringList errors = ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("scott@" + Server(mainName) + "\nORA-01017")) << errors[0].toStdString();
    EXPECT_TRUE(Differences().isEmpty());
    EXPECT_EQ(other->SessionCount(), 0);
}

TEST_F(CompareWizards, ClosingDuringARunLogsItsSessionsOff)
{
    const int main = AddSaved(QStringLiteral("scott"), QStringLiteral("tiger"), Server(mainName));
    Open();
    ChooseMain(main);
    // The list refuses a login it already holds, so each database name gets i trailing blanks to
    // make its text different. For i = 1 that is scott with one blank, for i = 2 hr with two.
    for (int i = 0; i < 20; ++i)
        AddForCompare(AddSaved(i % 2 ? QStringLiteral("scott") : QStringLiteral("hr"),
                               i % 2 ? QStringLiteral("tiger") : QStringLiteral("hr"),
                               Server(otherName) + QString(i, u' ')));
    const int mainSessions = server->SessionCount();
    window->btnCompare->click();
    window->HasCloseQuery = false;
    window->close();
    // No wait stands between the click and this delete, so the logons are still under way when the
    // window goes. The sessions have to end without it.
    delete window;
    // Twenty sessions log off one after another: on a loaded machine that outlasts the usual wait.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return other->SessionCount() == 0 && server->SessionCount() == mainSessions; }, 30000));
}

TEST_F(CompareWizards, TheDataWizardCopiesTheLeftChoicesAndSaysNothingIsCompared)
{
    dataWindow = UFrmCompareData::NewCompareDataWindow();
    EXPECT_EQ(dataWindow->PageControl1->currentWidget(), dataWindow->TabSheet1);
    // The right side is not touched by hand; what it shows further down can only have come through
    // the two copy buttons.
    dataWindow->Left.CBObjectType->setCurrentText(QStringLiteral("View"));
    dataWindow->Left.MWhereClause->setPlainText(QStringLiteral("deptno = 10"));
    dataWindow->btnCopyObjectType->click();
    dataWindow->btnCopyWhereClause->click();
    EXPECT_EQ(dataWindow->Right.CBObjectType->currentText(), "View");
    EXPECT_EQ(dataWindow->Right.MWhereClause->toPlainText(), "deptno = 10");
    // These six buttons belong to the part that is not carried out. They have to be disabled and
    // say why in their hint, and a failure names the button.
    for (QWidget* w : std::initializer_list<QWidget*>{dataWindow->btnCopyConnection, dataWindow->btnCopyObjectOwner,
                                                     dataWindow->btnCopyObjectName, dataWindow->Left.btnChoose,
                                                     dataWindow->Right.btnChoose, dataWindow->btnCompare}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(w->toolTip(), "The data comparison is not carried out.");
    }
    // Two steps forward lead to the third page and two back to the first, so the page between is
    // passed in both directions.
    dataWindow->btnNext1->click();
    dataWindow->btnNext2->click();
    EXPECT_EQ(dataWindow->PageControl1->currentWidget(), dataWindow->TabSheet3);
    dataWindow->btnBack3->click();
    dataWindow->btnBack2->click();
    EXPECT_EQ(dataWindow->PageControl1->currentWidget(), dataWindow->TabSheet1);
}

} // namespace
