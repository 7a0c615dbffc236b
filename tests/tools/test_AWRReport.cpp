// The AWR report dialog and its snapshot picker on a stand-in server: the defaults read from the
// server, the report written, shown and opened, the refusals of empty or malformed input and of
// the server, and a close during a held report.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>

#include <memory>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "platform/dac/OraDataSet.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "shell/UNotBuiltCommands.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UAWRReport.h"
#include "tools/UFrmAWRSnapshotList.h"

namespace {

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;

db::TCalendarValue At(int hour)
{
    return db::TCalendarValue::FromTimestamp(QDate(2026, 12, 15), hour, 0, 0, 0);
}

class AWRReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("awr"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
    }
    void TearDown() override
    {
        if (Dlg) {
            Dlg->close();
            Dlg.reset();
        }
        // The run a close broke ends on its worker before the server goes.
        EXPECT_TRUE(testsupport::WaitUntil([] { return DM->OraSessionMain->InTransactionIfIdle().has_value(); }));
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        testsupport::DestroyShellForms(Name);
        QDir(UFunc::OwnTempFolder(QStringLiteral("awr"))).removeRecursively();
    }

    // Snapshots at 01:00 to 05:00 over and over, after a start at midnight.
    void Snapshots(int count)
    {
        Server->Workload().SetStartupTime(At(0));
        for (int i = 0; i < count; ++i) Server->Workload().CreateSnapshot(At(1 + i % 5));
    }
    void Open()
    {
        Dlg = std::make_unique<TFrmAWRReport>();
        Dlg->show();
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !Dlg->Running(); }));
    }
    template <class T> T* W(const char* name) const
    {
        T* w = Dlg->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Fill(const QString& dbid, const QString& inst, const QString& begin, const QString& end)
    {
        W<QLineEdit>("EDBID")->setText(dbid);
        W<QLineEdit>("EInstNum")->setText(inst);
        W<QLineEdit>("EBeginSnap")->setText(begin);
        W<QLineEdit>("EEndSnap")->setText(end);
    }
    void RunReport()
    {
        QTest::mouseClick(W<QToolButton>("SBRunReport"), Qt::LeftButton);
    }
    void WaitRun() { ASSERT_TRUE(testsupport::WaitUntil([this] { return !Dlg->Running(); }, 10000)); }
    // The executes of statements matching the pattern, in order.
    QList<dac::standin::TStandinLogEntry> Sent(const QString& pattern) const
    {
        QList<dac::standin::TStandinLogEntry> out;
        const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && re.match(e.Text).hasMatch()) out << e;
        return out;
    }
    QStringList Errors() const { return Ui.Texts(QStringLiteral("errorwindow")); }
    // A report of two rows from a handler on the report's statement.
    void AnswerReport()
    {
        Server->OnMatch(QStringLiteral("AWR_REPORT_(TEXT|HTML)"), [](const TStandinCall&) {
            return TStandinAnswer::Query({{QStringLiteral("OUTPUT"), QStringLiteral("VARCHAR2(80)")}},
                                         {{QStringLiteral("WORKLOAD REPOSITORY report for")}, {QStringLiteral("Caf\u00e9 <b>")}});
        });
    }

    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    testsupport::TScriptedUI Ui;
    std::unique_ptr<TFrmAWRReport> Dlg;
};

TEST_F(AWRReport, OpensFromTheDbaMenuWithItsControls)
{
    QAction* action = FrmMain->findChild<QAction*>(QStringLiteral("AWRReport1"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(UNotBuiltCommands::IsNotBuilt(action));
    EXPECT_FALSE(UNotBuiltCommands::Names().contains(QStringLiteral("AWRReport1")));
    EXPECT_TRUE(UNotBuiltCommands::Names().contains(QStringLiteral("PerformanceMonitoringAWR1")));
    bool seen = false;
    Ui.OnDialog([&](QDialog* d) {
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("AWR report"));
        auto* dlg = qobject_cast<TFrmAWRReport*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->RBHTML->isChecked());
        EXPECT_FALSE(dlg->RBTXT->isChecked());
        EXPECT_TRUE(dlg->CBOpenReport->isChecked());
        EXPECT_TRUE(dlg->LabelPleaseWait->isHidden());
        EXPECT_TRUE(dlg->SBShowFile->isHidden());
        EXPECT_EQ(dlg->SBRunReport->text(), QStringLiteral("Run report"));
        EXPECT_EQ(dlg->focusWidget(), dlg->EBeginSnap);
        ASSERT_TRUE(testsupport::WaitUntil([dlg] { return !dlg->Running(); }));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    action->trigger();
    EXPECT_TRUE(seen);
    // Without a connection the dialog does not open.
    DM->OraSessionMain->Disconnect();
    UAWRReport::ShowAWRReportForm();
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("You haven't connected to database"));
}

TEST_F(AWRReport, DefaultsComeFromTheServer)
{
    struct TCase {
        const char* Name;
        int Snapshots;
        bool RefuseDatabase, RefuseSnapshots;
        const char* Dbid;
        const char* Inst;
        const char* Error;   // the message shown, if any
    } cases[] = {
        {"both answer", 2, false, false, "1", "1", nullptr},
        {"no snapshots", 0, false, false, "1", "", nullptr},
        {"v$database refused", 2, true, false, "", "",
         "select DBID from v$database\r\n\r\n\r\nORA-00942: table or view does not exist"},
        {"DBA_HIST_SNAPSHOT refused", 2, false, true, "1", "", "ORA-00942: table or view does not exist"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Server->ClearHandlers();
        Server->Workload().ClearSnapshots();
        Server->ClearLog();
        Snapshots(c.Snapshots);
        if (c.RefuseDatabase) Server->OnMatch(QStringLiteral("v\\$database"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
        if (c.RefuseSnapshots) Server->OnMatch(QStringLiteral("DBA_HIST_SNAPSHOT"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
        const int before = Errors().size();
        Open();
        EXPECT_EQ(W<QLineEdit>("EDBID")->text(), QLatin1String(c.Dbid));
        EXPECT_EQ(W<QLineEdit>("EInstNum")->text(), QLatin1String(c.Inst));
        if (c.Error) {
            ASSERT_EQ(Errors().size(), before + 1);
            EXPECT_EQ(Errors().last(), QLatin1String(c.Error));
        } else {
            EXPECT_EQ(Errors().size(), before);
        }
        const auto defaults = Sent(QStringLiteral("DBA_HIST_SNAPSHOT"));
        if (c.RefuseDatabase) {
            EXPECT_TRUE(defaults.isEmpty());
        } else {
            ASSERT_EQ(defaults.size(), 1);
            EXPECT_EQ(defaults[0].Text, TFrmAWRReport::DefaultSnapshotSQL(true));
            EXPECT_EQ(defaults[0].Binds.value(QStringLiteral("DBID")).toLongLong(), 1);
        }
        Dlg.reset();
    }
}

TEST_F(AWRReport, ReportIsWrittenNamedByItsInputsAndOpened)
{
    AnswerReport();
    struct TCase {
        bool Text, OpenIt;
        const char* File;
        const char* Function;
    } cases[] = {
        {true, true, "AWR_1234_1_10_12.txt", "AWR_REPORT_TEXT"},
        {false, true, "AWR_1234_1_10_12.html", "AWR_REPORT_HTML"},
        {true, false, "AWR_1234_1_10_12.txt", "AWR_REPORT_TEXT"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        Ui.OpenedUrls.clear();
        Server->ClearLog();
        Open();
        Fill(QStringLiteral("1234"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("12"));
        (c.Text ? W<QRadioButton>("RBTXT") : W<QRadioButton>("RBHTML"))->setChecked(true);
        W<QCheckBox>("CBOpenReport")->setChecked(c.OpenIt);
        RunReport();
        WaitRun();
        const auto sent = Sent(QStringLiteral("AWR_REPORT_"));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].Text, TFrmAWRReport::ReportSQL(c.Text));
        EXPECT_TRUE(sent[0].Text.contains(QLatin1String(c.Function)));
        EXPECT_EQ(sent[0].Binds.value(QStringLiteral("DBID")).toLongLong(), 1234);
        EXPECT_EQ(sent[0].Binds.value(QStringLiteral("INST")).toLongLong(), 1);
        EXPECT_EQ(sent[0].Binds.value(QStringLiteral("BID")).toLongLong(), 10);
        EXPECT_EQ(sent[0].Binds.value(QStringLiteral("EID")).toLongLong(), 12);
        const QString file = QDir(UFunc::OwnTempFolder(QStringLiteral("awr"))).filePath(QLatin1String(c.File));
        EXPECT_EQ(Dlg->FLastReportFile, file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBFWORKLOAD REPOSITORY report for\r\nCaf\xC3\xA9 <b>\r\n"));
        // The folder is the user's alone.
        EXPECT_EQ(QFileInfo(QFileInfo(file).path()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                  QFile::Permissions());
        EXPECT_FALSE(W<QToolButton>("SBShowFile")->isHidden());
        EXPECT_FALSE(W<QLabel>("LabelPleaseWait")->isHidden());
        EXPECT_EQ(W<QLabel>("LabelPleaseWait")->text(), QStringLiteral("AWR Report ready!"));
        if (c.OpenIt) EXPECT_EQ(Ui.OpenedUrls, QList<QUrl>{QUrl::fromLocalFile(file)});
        else EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
        EXPECT_TRUE(Errors().isEmpty());
        Dlg.reset();
    }
}

TEST_F(AWRReport, ASecondRunShowsTheWaitAgainAndAFailureHidesIt)
{
    AnswerReport();
    Open();
    Fill(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"));
    W<QCheckBox>("CBOpenReport")->setChecked(false);
    RunReport();
    WaitRun();
    ASSERT_EQ(W<QLabel>("LabelPleaseWait")->text(), QStringLiteral("AWR Report ready!"));
    auto latch = Server->BlockNextCall(QStringLiteral("AWR_REPORT_"));
    RunReport();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_EQ(W<QLabel>("LabelPleaseWait")->text(), QStringLiteral("PLEASE WAIT ..."));
    EXPECT_FALSE(W<QLabel>("LabelPleaseWait")->isHidden());
    EXPECT_FALSE(W<QToolButton>("SBRunReport")->isEnabled());
    latch->Release();
    WaitRun();
    EXPECT_EQ(W<QLabel>("LabelPleaseWait")->text(), QStringLiteral("AWR Report ready!"));
    // The server refuses the next: its error, the label gone, the last good file kept.
    const QString kept = Dlg->FLastReportFile;
    Server->ClearHandlers();
    W<QLineEdit>("EBeginSnap")->setText(QStringLiteral("2"));
    Snapshots(2);
    RunReport();
    WaitRun();
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_EQ(Errors()[0], QStringLiteral("ORA-20200: End Snapshot Id 2 must be greater than Begin Snapshot Id 2"));
    EXPECT_TRUE(W<QLabel>("LabelPleaseWait")->isHidden());
    EXPECT_EQ(Dlg->FLastReportFile, kept);
    EXPECT_FALSE(QFileInfo::exists(QDir(UFunc::OwnTempFolder(QStringLiteral("awr"))).filePath(QStringLiteral("AWR_1_1_2_2.html"))));
}

TEST_F(AWRReport, FailedRunShowsNoFile)
{
    Server->OnMatch(QStringLiteral("AWR_REPORT_"), TStandinAnswer::Error(20020, QStringLiteral("Database/Instance/Snapshot 1/1/9 does not exist")));
    Open();
    Fill(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("12"));
    RunReport();
    WaitRun();
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("ORA-20020: Database/Instance/Snapshot 1/1/9 does not exist")});
    EXPECT_TRUE(W<QToolButton>("SBShowFile")->isHidden());
    EXPECT_TRUE(W<QLabel>("LabelPleaseWait")->isHidden());
    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
    EXPECT_TRUE(Dlg->FLastReportFile.isEmpty());
}

TEST_F(AWRReport, EmptyOrMalformedInputIsRefusedInOrder)
{
    Open();
    struct TCase {
        const char* Dbid;
        const char* Inst;
        const char* Begin;
        const char* End;
        const char* Message;
        const char* Focus;
    } cases[] = {
        {"", "", "", "", "DBID is empty.", "EDBID"},
        {"1", "  ", "", "", "Instance number is empty.", "EInstNum"},
        {"1", "1", " ", "12", "Begin Shapshot is empty.", "EBeginSnap"},
        {"1", "1", "10", "", "End Shapshot is empty.", "EEndSnap"},
        {"1;drop", "1", "10", "12", "DBID must be a whole number.", "EDBID"},
        {"1", "1.5", "10", "12", "Instance number must be a whole number.", "EInstNum"},
        {"1", "1", "../x", "12", "Begin Shapshot must be a whole number.", "EBeginSnap"},
        {"1", "1", "10", "12)) --", "End Shapshot must be a whole number.", "EEndSnap"},
    };
    Server->ClearLog();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        Fill(QLatin1String(c.Dbid), QLatin1String(c.Inst), QLatin1String(c.Begin), QLatin1String(c.End));
        RunReport();
        EXPECT_EQ(Errors().value(Errors().size() - 1), QLatin1String(c.Message));
        EXPECT_EQ(Dlg->focusWidget(), W<QLineEdit>(c.Focus));
        EXPECT_TRUE(W<QLabel>("LabelPleaseWait")->isHidden());
    }
    EXPECT_EQ(Errors().size(), int(std::size(cases)));
    EXPECT_TRUE(Sent(QStringLiteral("AWR_REPORT_")).isEmpty());
}

TEST_F(AWRReport, CloseDuringAHeldReportBreaksItWithoutAWord)
{
    AnswerReport();
    Open();
    Fill(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"));
    auto latch = Server->BlockNextCall(QStringLiteral("AWR_REPORT_"));
    RunReport();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    // The dialog stays painted and answers while the report is held.
    EXPECT_TRUE(Dlg->isVisible());
    QTest::mouseClick(W<QToolButton>("SBClose"), Qt::LeftButton);
    EXPECT_FALSE(Dlg->isVisible());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return latch->WasBroken(); }));
    EXPECT_TRUE(testsupport::WaitUntil([] { return DM->OraSessionMain->InTransactionIfIdle().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Errors().isEmpty());
    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
    EXPECT_TRUE(Dlg->FLastReportFile.isEmpty());
    EXPECT_TRUE(QDir(UFunc::OwnTempFolder(QStringLiteral("awr"))).entryList(QDir::Files).isEmpty());
}

TEST_F(AWRReport, TheReportOfTheStandinsOwnWorkload)
{
    Server->SetClock(At(6));
    DM->OraSessionMain->ExecSQL(QStringLiteral("begin dbms_workload_repository.create_snapshot; end;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("select count(*) from dual"));
    Server->SetClock(At(7));
    DM->OraSessionMain->ExecSQL(QStringLiteral("begin dbms_workload_repository.create_snapshot; end;"));
    Open();
    EXPECT_EQ(W<QLineEdit>("EDBID")->text(), QStringLiteral("1"));
    EXPECT_EQ(W<QLineEdit>("EInstNum")->text(), QStringLiteral("1"));
    Fill(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"));
    W<QRadioButton>("RBTXT")->setChecked(true);
    RunReport();
    WaitRun();
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    QFile f(Dlg->FLastReportFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("Begin Snap:")));
    EXPECT_TRUE(text.contains(dac::standin::SqlIdOf(QStringLiteral("select count(*) from dual"))));
}

// ---- the snapshot picker

class AWRSnapshotPicker : public AWRReport {
protected:
    // Clicks the begin snapshot's ellipsis; the handler acts on the list once it is read.
    void Pick(const std::function<void(TFrmAWRSnapshotList*)>& act, bool* painted = nullptr)
    {
        Ui.OnDialog([&](QDialog* d) {
            auto* list = qobject_cast<TFrmAWRSnapshotList*>(d);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->windowTitle(), QStringLiteral("Snapshot list"));
            // Shown before the list is read.
            if (painted) *painted = !list->QSnapshots->Active() && Sent(QStringLiteral("DBA_HIST_SNAPSHOT\\s+where dbid")).isEmpty();
            ASSERT_TRUE(testsupport::WaitUntil([list] { return !list->TimerSnapLoad->isActive() && !list->Loading(); }));
            act(list);
        });
        QTest::mouseClick(W<QToolButton>("EBeginSnapButton"), Qt::LeftButton);
    }
    static int Rows(TFrmAWRSnapshotList* list) { return list->DBGridEhSnapshots->model()->rowCount(); }
    QStringList Errors() const { return AWRReport::Errors(); }
};

TEST_F(AWRSnapshotPicker, ListsTheSnapshotsNewestFirstAfterTheFirstPaint)
{
    Snapshots(3);
    Open();
    Server->ClearLog();
    bool painted = false;
    Pick([&](TFrmAWRSnapshotList* list) {
        EXPECT_EQ(Rows(list), 3);
        EXPECT_EQ(list->DBGridEhSnapshots->model()->index(0, 0).data().toString(), QStringLiteral("3"));
        QStringList titles;
        for (int c = 0; c < list->DBGridEhSnapshots->model()->columnCount(); ++c)
            titles << list->DBGridEhSnapshots->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(titles, (QStringList{"SNAP_ID", "STARTUP_TIME", "BEGIN_INTERVAL_TIME", "END_INTERVAL_TIME"}));
        QTest::mouseClick(list->bOK, Qt::LeftButton);
    }, &painted);
    EXPECT_TRUE(painted);
    EXPECT_EQ(W<QLineEdit>("EBeginSnap")->text(), QStringLiteral("3"));
    const auto sent = Sent(QStringLiteral("from DBA_HIST_SNAPSHOT\\s+where dbid"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Binds.value(QStringLiteral("DBID")).toLongLong(), 1);
    EXPECT_EQ(sent[0].Binds.value(QStringLiteral("INSTNUM")).toLongLong(), 1);
}

TEST_F(AWRSnapshotPicker, OkDoubleClickAndEnterPickTheRowEscLeavesTheEdit)
{
    Snapshots(3);
    Open();
    struct TCase {
        const char* Way;
        const char* Expected;
    } cases[] = {{"ok", "2"}, {"double click", "2"}, {"enter", "2"}, {"esc", "keep"}, {"close", "keep"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Way);
        W<QLineEdit>("EBeginSnap")->setText(QStringLiteral("keep"));
        Pick([&](TFrmAWRSnapshotList* list) {
            grid::TDBGridEh* g = list->DBGridEhSnapshots;
            g->setCurrentIndex(g->model()->index(1, 0));
            const QString way = QLatin1String(c.Way);
            if (way == QLatin1String("ok")) QTest::mouseClick(list->bOK, Qt::LeftButton);
            else if (way == QLatin1String("double click")) {
                const QPoint at = g->visualRect(g->model()->index(1, 0)).center();
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
            } else if (way == QLatin1String("enter")) QTest::keyClick(g, Qt::Key_Return);
            else if (way == QLatin1String("esc")) QTest::keyClick(g, Qt::Key_Escape);
            else QTest::mouseClick(list->bClose, Qt::LeftButton);
        });
        EXPECT_EQ(W<QLineEdit>("EBeginSnap")->text(), QLatin1String(c.Expected));
    }
}

TEST_F(AWRSnapshotPicker, SearchFiltersWhileTyping)
{
    Snapshots(12);
    Open();
    Pick([&](TFrmAWRSnapshotList* list) {
        EXPECT_EQ(Rows(list), 12);
        QTest::keyClicks(list->DBGridEhSnapshots->SearchPanel().Edit(), "11");
        EXPECT_EQ(Rows(list), 1);
        list->DBGridEhSnapshots->SearchPanel().Edit()->clear();
        EXPECT_EQ(Rows(list), 12);
        QTest::mouseClick(list->bClose, Qt::LeftButton);
    });
}

TEST_F(AWRSnapshotPicker, EscDuringTheReadBreaksItAndLeavesTheEdit)
{
    Snapshots(2);
    Open();
    W<QLineEdit>("EBeginSnap")->setText(QStringLiteral("keep"));
    auto latch = Server->BlockNextCall(QStringLiteral("from DBA_HIST_SNAPSHOT\\s+where dbid"));
    Ui.OnDialog([&](QDialog* d) {
        auto* list = qobject_cast<TFrmAWRSnapshotList*>(d);
        ASSERT_NE(list, nullptr);
        // The read starts after the paint, on the worker.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return latch->IsBlocked(); }));
        EXPECT_TRUE(list->Loading());
        QTest::keyClick(list->DBGridEhSnapshots, Qt::Key_Escape);
    });
    QTest::mouseClick(W<QToolButton>("EBeginSnapButton"), Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return latch->WasBroken(); }));
    EXPECT_EQ(W<QLineEdit>("EBeginSnap")->text(), QStringLiteral("keep"));
    EXPECT_TRUE(testsupport::WaitUntil([] { return DM->OraSessionMain->InTransactionIfIdle().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(AWRSnapshotPicker, OkInAnEmptyListClearsTheEdit)
{
    Open();
    W<QLineEdit>("EDBID")->setText(QStringLiteral("1"));
    W<QLineEdit>("EInstNum")->setText(QStringLiteral("1"));
    W<QLineEdit>("EBeginSnap")->setText(QStringLiteral("7"));
    Pick([&](TFrmAWRSnapshotList* list) {
        EXPECT_EQ(Rows(list), 0);
        QTest::keyClick(list->DBGridEhSnapshots, Qt::Key_Return);   // nothing to pick
        EXPECT_TRUE(list->isVisible());
        QTest::mouseClick(list->bOK, Qt::LeftButton);
    });
    EXPECT_EQ(W<QLineEdit>("EBeginSnap")->text(), QString());
}

TEST_F(AWRSnapshotPicker, ADbidThatIsNoNumberIsRefusedBeforeTheList)
{
    Open();
    W<QLineEdit>("EDBID")->setText(QStringLiteral("x"));
    W<QLineEdit>("EBeginSnap")->setText(QStringLiteral("7"));
    QTest::mouseClick(W<QToolButton>("EBeginSnapButton"), Qt::LeftButton);
    EXPECT_EQ(Errors().value(Errors().size() - 1), QStringLiteral("DBID must be a whole number."));
    EXPECT_EQ(W<QLineEdit>("EBeginSnap")->text(), QStringLiteral("7"));
}

TEST_F(AWRSnapshotPicker, ARefusedListShowsTheErrorAndStaysEmpty)
{
    Snapshots(2);
    Open();
    Server->OnMatch(QStringLiteral("from DBA_HIST_SNAPSHOT\\s+where dbid"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Pick([&](TFrmAWRSnapshotList* list) {
        EXPECT_EQ(Rows(list), 0);
        QTest::keyClick(list, Qt::Key_Escape);
    });
    EXPECT_EQ(Errors().value(Errors().size() - 1), QStringLiteral("ORA-00942: table or view does not exist"));
}

} // namespace
