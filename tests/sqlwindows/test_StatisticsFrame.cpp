// The SQL window's Statistics tab and the statistics chooser, against the stand-in's counted
// and scripted session statistics.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrameStatistics.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"
#include "support/SQLWindowFixture.h"

namespace {

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;
namespace stat = dac::standin::stat;

constexpr int kReads = 11;   // a statistic the tests define: "session logical reads"

class StatisticsFrameTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        FrmSelectParamsForStatistics = new TFrmSelectParamsForStatistics();
        Server->SessionStats().DefineStatistic(kReads, QStringLiteral("session logical reads"));
        // A statement that "reads" 100 blocks on the session running it.
        Server->On(QStringLiteral("select 100 blocks from dual"), [this](const TStandinCall& call) {
            // Only the execute reads (a describe asks the handler too; only an execute has output).
            auto& stats = Server->SessionStats();
            if (call.GetOutputLines) stats.SetStatistic(call.SessionId, kReads, stats.Statistic(call.SessionId, kReads) + 100);
            return TStandinAnswer::Query({{QStringLiteral("BLOCKS"), QStringLiteral("NUMBER")}}, {{100}});
        });
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
        W->PageControlSqlWin->setCurrentWidget(W->TSStatistics);
        F = W->frmStatistics;
        ASSERT_NE(F, nullptr);
        F->CBStatisticsEnabled->setChecked(true);
        DM->OraSessionMain->ExecSQL(QStringLiteral("select 1 from dual"));
        MainSid = SidOfMain();
        ASSERT_NE(MainSid, 0);
    }

    void TearDown() override
    {
        delete FrmSelectParamsForStatistics;
        TSQLWindowFixture::TearDown();
    }

    int SidOfMain()
    {
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text == QLatin1String("select 1 from dual")) return e.SessionId;
        return 0;
    }

    void Choose(const QList<QPair<int, QString>>& chosen)
    {
        db::TMemTableEh* t = FrmSelectParamsForStatistics->MT_StatisticsParamsSaved;
        t->EmptyTable();
        for (const auto& [id, name] : chosen) t->AppendRecord({id, name});
    }

    void Run(const QString& text)
    {
        W->SMSQLWin->SetText(text);
        FrmMain->actExecuteNonStop->trigger();
    }

    // Parameter, Last and Total of each row, as shown.
    QStringList Rows() const
    {
        QStringList rows;
        db::TMemTableEh* t = F->MT_Statistics;
        for (int r = 0; r < t->ViewRowCount(); ++r) {
            const auto text = [&](const char* f) {
                const QVariant v = t->RowValue(r, t->FieldByName(QString::fromLatin1(f)));
                return v.isNull() ? QStringLiteral("-") : v.toString();
            };
            rows << QStringLiteral("%1 %2 %3").arg(text("Parameter"), text("Last"), text("Total"));
        }
        return rows;
    }

    // The statistics reads since the log was cleared, by session.
    QList<int> StatisticsReads() const
    {
        QList<int> sessions;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("v$sesstat"))) sessions << e.SessionId;
        return sessions;
    }

    TFrmSQLWindow* W = nullptr;
    TFrameStatistics* F = nullptr;
    int MainSid = 0;
};

TEST_F(StatisticsFrameTest, ARunShowsWhatItCostTheWindowsSessionReadOnTheMainSession)
{
    Choose({{kReads, QStringLiteral("session logical reads")}, {9999, QStringLiteral("not known here")},
            {stat::ExecuteCount, QStringLiteral("execute count")}});
    Server->ClearLog();
    Run(QStringLiteral("select 100 blocks from dual"));
    // One read before and one after, both on the main session, for the window's session.
    EXPECT_EQ(StatisticsReads(), (QList<int>{MainSid, MainSid}));
    ASSERT_NE(W->CurrentSID, 0);
    EXPECT_NE(W->CurrentSID, MainSid);
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("v$sesstat"))) { EXPECT_EQ(e.Binds.value(QStringLiteral("SID")).toInt(), W->CurrentSID); }
    const qint64 execs = Server->SessionStats().Statistic(W->CurrentSID, stat::ExecuteCount);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringLiteral("session logical reads 100 100"));
    EXPECT_EQ(rows[1], QStringLiteral("not known here - -"));
    // The run's executes on the window's session (its statement and what the run sends there).
    EXPECT_GE(rows[2].section(u' ', 2, 2).toInt(), 1);
    EXPECT_EQ(rows[2].section(u' ', 3, 3).toLongLong(), execs);

    Run(QStringLiteral("select 100 blocks from dual"));
    EXPECT_EQ(Rows().value(0), QStringLiteral("session logical reads 100 200"));
}

TEST_F(StatisticsFrameTest, NothingIsReadUnticked_OrWithNothingChosen)
{
    Choose({{kReads, QStringLiteral("session logical reads")}});
    Run(QStringLiteral("select 100 blocks from dual"));
    const QStringList before = Rows();
    ASSERT_EQ(before.size(), 1);

    struct Case { bool Ticked; bool Chosen; int Rows; } cases[] = {{false, true, 1}, {true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ticked ? "nothing chosen" : "unticked");
        F->CBStatisticsEnabled->setChecked(c.Ticked);
        if (!c.Chosen) Choose({});
        Server->ClearLog();
        Run(QStringLiteral("select 100 blocks from dual"));
        EXPECT_TRUE(StatisticsReads().isEmpty());
        EXPECT_EQ(Rows().size(), c.Rows);
        if (c.Rows) { EXPECT_EQ(Rows(), before); }
    }
}

TEST_F(StatisticsFrameTest, AChoiceChangedBetweenTheCallsShowsTheSnapshotsRows)
{
    Choose({{kReads, QStringLiteral("session logical reads")}});
    F->InitStatistics();
    Choose({{kReads, QStringLiteral("session logical reads")}, {stat::UserCalls, QStringLiteral("user calls")}});
    F->GetStatistics();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("session logical reads 0 0")});
}

TEST_F(StatisticsFrameTest, ARefusedReadIsShownAndTheRunGoesOn)
{
    Choose({{kReads, QStringLiteral("session logical reads")}});
    Server->OnMatch(QStringLiteral("v\\$sesstat"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Ui.Messages.clear();
    Run(QStringLiteral("select 100 blocks from dual"));
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QLatin1String("ORA-00942")));
    ASSERT_NE(W->FrmQuerySelectResult, nullptr);
    EXPECT_TRUE(W->FrmQuerySelectResult->ErrMsg.isEmpty());
    EXPECT_EQ(W->FrmQuerySelectResult->SmartQuery->RecordCount(), 1);
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("session logical reads - -")});
}

TEST_F(StatisticsFrameTest, ClearEmptiesAndCsvExportWritesTheRows)
{
    Choose({{kReads, QStringLiteral("session logical reads")}});
    Run(QStringLiteral("select 100 blocks from dual"));
    EXPECT_TRUE(F->miExportXLS->isEnabled());
    EXPECT_TRUE(F->miExportHTML->isEnabled());
    EXPECT_TRUE(F->miExportTXT->isEnabled());
    const QString file = Folder.filePath(QStringLiteral("stats.csv"));
    Ui.AnswerFile(file);
    F->miExportCSV->trigger();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(csv.contains(QLatin1String("Parameter,Last,Total"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QLatin1String("session logical reads,100,100"))) << csv.toStdString();
    // The other formats write every row too, whatever cell is current.
    const QString html = Folder.filePath(QStringLiteral("stats.html"));
    Ui.AnswerFile(html);
    F->miExportHTML->trigger();
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(h.readAll()).contains(QLatin1String("session logical reads")));
    F->miClear->trigger();
    EXPECT_TRUE(Rows().isEmpty());
}

// ---- the chooser

class StatisticsChooserTest : public StatisticsFrameTest {
protected:
    void SetUp() override
    {
        StatisticsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        // Two of the default numbers exist here, the others do not.
        Server->SessionStats().DefineStatistic(16, QStringLiteral("db block gets"));
        C = FrmSelectParamsForStatistics;
        ASSERT_TRUE(C->FormShow());
    }

    // Names of the ticked rows, of all rows (filtered or not).
    QStringList Ticked() const
    {
        QStringList names;
        db::TMemTableEh* t = C->MT_StatisticsParams;
        const bool filtered = t->Filtered();
        if (filtered) t->SetFiltered(false);
        for (int r = 0; r < t->ViewRowCount(); ++r)
            if (t->RowValue(r, t->FieldByName(QStringLiteral("ch"))).toBool())
                names << t->RowValue(r, t->FieldByName(QStringLiteral("Name"))).toString();
        if (filtered) t->SetFiltered(true);
        return names;
    }

    QStringList Saved() const
    {
        QStringList names;
        db::TMemTableEh* t = C->MT_StatisticsParamsSaved;
        for (int r = 0; r < t->ViewRowCount(); ++r)
            names << t->RowValue(r, t->FieldByName(QStringLiteral("Name"))).toString();
        return names;
    }

    TFrmSelectParamsForStatistics* C = nullptr;
};

TEST_F(StatisticsChooserTest, TheButtonsTickAsTheySay)
{
    const QStringList all{"CPU used by this session", "db block gets", "execute count", "parse count (total)",
                          "session logical reads", "user calls", "user commits", "user rollbacks"};
    EXPECT_EQ(C->MT_StatisticsParams->RecordCount(), all.size());
    struct Case { void (TFrmSelectParamsForStatistics::*Click)(); QStringList Ticked; } cases[] = {
        {&TFrmSelectParamsForStatistics::btnAllClick, all},
        {&TFrmSelectParamsForStatistics::btnInvertClick, {}},
        {&TFrmSelectParamsForStatistics::btnDefaultClick, {"db block gets", "session logical reads"}},
        {&TFrmSelectParamsForStatistics::btnInvertClick,
         {"CPU used by this session", "execute count", "parse count (total)", "user calls", "user commits", "user rollbacks"}},
        {&TFrmSelectParamsForStatistics::btnNoneClick, {}},
    };
    for (const Case& c : cases) {
        (C->*c.Click)();
        EXPECT_EQ(Ticked(), c.Ticked);
    }
}

TEST_F(StatisticsChooserTest, OkSavesTicksTheSearchHidesAndANewRunReadsThem)
{
    C->btnAllClick();
    C->EditSearch->setText(QStringLiteral("USER"));
    EXPECT_EQ(C->MT_StatisticsParams->RecordCount(), 3);
    C->btnNoneClick();   // the rows shown only
    C->btnOkClick();
    EXPECT_EQ(C->result(), 1);
    EXPECT_TRUE(C->EditSearch->text().isEmpty());
    EXPECT_FALSE(C->MT_StatisticsParams->Filtered());
    const QStringList saved{"CPU used by this session", "db block gets", "execute count", "parse count (total)",
                            "session logical reads"};
    EXPECT_EQ(Saved(), saved);
    TFrmSelectParamsForStatistics next;
    QStringList read;
    for (int r = 0; r < next.MT_StatisticsParamsSaved->ViewRowCount(); ++r)
        read << next.MT_StatisticsParamsSaved->RowValue(r, next.MT_StatisticsParamsSaved->FieldByName(QStringLiteral("Name"))).toString();
    EXPECT_EQ(read, saved);
}

TEST_F(StatisticsChooserTest, CancelPutsTheTicksBackAndSavesNothing)
{
    C->btnDefaultClick();
    C->btnOkClick();
    const QStringList saved = Saved();
    C->btnAllClick();
    C->btnCancelClick();
    EXPECT_EQ(C->result(), 2);
    EXPECT_EQ(Ticked(), saved);
    EXPECT_EQ(Saved(), saved);
}

TEST_F(StatisticsChooserTest, ADamagedFileIsNamedAndTheChoiceStartsEmpty)
{
    const QString file = TFrmSelectParamsForStatistics::GetStatisticsParamsFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\"?><DATAPACKET><METADATA>");
    f.close();
    rtl::TakeDamagedFiles();
    TFrmSelectParamsForStatistics next;
    EXPECT_EQ(next.MT_StatisticsParamsSaved->RecordCount(), 0);
    // Named for the program's report of damaged files, and set aside: only OK writes the file again.
    const QList<rtl::TDamagedFile> damaged = rtl::TakeDamagedFiles();
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(damaged[0].FileName, file);
    EXPECT_FALSE(QFile::exists(file));
    next.FormShow();
    next.btnCancelClick();
    EXPECT_FALSE(QFile::exists(file));
    next.btnOkClick();
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace
