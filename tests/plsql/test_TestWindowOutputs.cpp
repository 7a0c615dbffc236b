// The test window's output pages against the stand-in: DBMS_OUTPUT enabled, disabled and read
// after each run with the page brought forward as the preference says, and the HTP page (the
// stand-in has no web toolkit: handlers answer its prepare and read blocks) with its commands.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UPreferences.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;

class TestWindowOutputs : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        Prefs().Set(Pref::CBOracleOutputEnabled, true);
        // The shared open and save dialogs, as the program makes them.
        if (!DM_Dlg) Dlg.reset(DM_Dlg = new TDM_Dlg());
    }

    // Filled only when SetUp found no DM_Dlg and made one. When it is empty, the dialogs belong to
    // someone else and TearDown leaves the global pointer alone.
    std::unique_ptr<TDM_Dlg> Dlg;

    void TearDown() override
    {
        // Preferences outlive a single test, so every one changed here goes back to a fixed value,
        // not to the value found before the test.
        for (const auto key : {Pref::CBOracleOutputEnabled, Pref::CBTestWindowHTPOutputEnableByDefault})
            Prefs().Set(key, false);
        Prefs().Set(Pref::CBOracleOutputClearBeforeExecute, true);
        Prefs().Set(Pref::SEOracleOutputBufferSize, 0);
        Prefs().Set(Pref::RGAutoSelectOutputPage, 2);
        if (Dlg) {
            // The global must be nulled along with the object: a stale DM_Dlg would make the next
            // SetUp skip creating the dialogs and leave a dangling pointer in use.
            Dlg.reset();
            DM_Dlg = nullptr;
        }
        TSQLWindowFixture::TearDown();
    }

    // Returns null when the active child is not a test window, so callers assert on the result
    // before using it. A connect that does not finish in time is recorded as a failure, but the
    // window is still returned.
    TFrmTestWindow* Open()
    {
        FrmMain->NewTestWindowAction->trigger();
        auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->ActiveMDIChild());
        if (w) {
            EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
        }
        return w;
    }

    void Run(TFrmTestWindow* w, const QString& script)
    {
        // Emptying the log first is what limits Sent and the direct log checks to this one run;
        // statements from connecting or from earlier runs would otherwise be counted too.
        Server->ClearLog();
        w->SMSQLWin->SetText(script);
        // The tool bar's Run: an error that aborts the run ends in the program's handler.
        w->tbRun->trigger();
    }

    // The statements of the last run that touch the output channels, and the script's.
    QStringList Sent(const QString& pattern) const
    {
        QStringList sent;
        // The pattern is searched for anywhere in a statement and is case-sensitive. Whole
        // statements come back in the order they were logged, so a result can be compared directly
        // with a list such as {kEnable}.
        const QRegularExpression re(pattern);
        for (const QString& s : Server->Statements())
            if (re.match(s).hasMatch()) sent << s;
        return sent;
    }

    // The web toolkit as a server that has one would answer: the prepare block, and the page.
    void AnswerHtp(const QString& page)
    {
        Server->OnMatch(QStringLiteral("owa\\.num_cgi_vars"), TStandinAnswer::Done());
        // The page is captured by value because the handler is called during a later run, when the
        // parameter of this method no longer exists.
        Server->OnMatch(QStringLiteral("owa\\.get_page"), [page](const TStandinCall&) {
            return TStandinAnswer::Done(0, {{QStringLiteral("o"), page}});
        });
    }

    void NoMessages()
    {
        // Messages of kind "file" are let through, since tests that save or open files cause them
        // on purpose. A test that expects an error must check it and clear the list before calling
        // this, or the error is reported as a failure.
        for (const auto& m : Ui.Messages)
            if (m.Kind != QLatin1String("file")) ADD_FAILURE() << m.Kind.toStdString() << ": " << m.Text.toStdString();
        Ui.Messages.clear();
    }
};

// Compared with the logged text as a whole, so spacing and case must match what the window sends.
// The bind written :s here appears in the log's binds under the upper-case name S.
const char* const kEnable = "begin sys.dbms_output.enable(:s); end;";
const char* const kDisable = "begin sys.dbms_output.disable; end;";

} // namespace

TEST_F(TestWindowOutputs, ThePagesHoldTheirControls)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The controls are looked up by object name at any depth below the window, so renaming one
    // fails here even if the member still compiles.
    for (const char* name : {"PanelDBMSOutput", "CBDBMSOutputEnabled", "btnOutputClear", "SBSaveOutput", "SMOutput",
                             "PanelHTPOutput", "CBHtpOutputEnabled", "ToolBarHtpOutput", "CBHTPOutputFormat",
                             "SynMemoHtpOutput", "HtmlViewer1"})
        EXPECT_NE(w->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    for (const char* name : {"tbClear", "tbOpen", "tbSave", "tbPrint", "tbHtpOutputRefresh"})
        EXPECT_NE(w->findChild<QAction*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(w->CBHTPOutputFormat->currentText(), QStringLiteral("XML"));
    EXPECT_EQ(w->SynMemoHtpOutput->SyntAnalyzer(), DM->LibSyntAnalyzer1);
    EXPECT_TRUE(w->CBDBMSOutputEnabled->isChecked());
    EXPECT_FALSE(w->CBHtpOutputEnabled->isChecked());
    EXPECT_EQ(w->tbOpen->toolTip(), QStringLiteral("Open from file"));
    EXPECT_EQ(w->tbHtpOutputRefresh->toolTip(), QStringLiteral("Refresh page"));
}

TEST_F(TestWindowOutputs, DisablingSendsTheDisableOnceAndThenNothing)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString channel = QStringLiteral("dbms_output\\.(enable|disable)");
    // The rows run in order in one window, and each depends on the state the previous one left.
    // Turning the box off sends one disable, the second run with it off sends nothing, and turning
    // it on again sends the enable.
    const struct {
        bool Enabled;
        QStringList Sent;
    } runs[] = {{true, {kEnable}}, {false, {kDisable}}, {false, {}}, {true, {kEnable}}};
    for (const auto& r : runs) {
        w->CBDBMSOutputEnabled->setChecked(r.Enabled);
        Run(w, QStringLiteral("begin dbms_output.put_line('x'); end;"));
        EXPECT_EQ(Sent(channel), r.Sent) << r.Enabled;
        EXPECT_EQ(w->Last_DBMS_Output_Checked, r.Enabled);
    }
    NoMessages();
}

TEST_F(TestWindowOutputs, TheBufferIsAMillionBeforeVersion10AndUnlimitedFrom10)
{
    // A null Bound means that the bind itself must be null, which is how no limit is expressed. A
    // preference of 0 leaves the choice to the server version, while any other value is passed as
    // it is: 20000 on 9.2 and 5000 on 19.
    const struct {
        const char* Version;
        int Preference;
        QVariant Bound;
    } cases[] = {{"9.2.0.1.0", 0, 1000000}, {"10.2.0.1.0", 0, QVariant()}, {"19.0.0.0.0", 0, QVariant()},
                 {"9.2.0.1.0", 20000, 20000}, {"19.0.0.0.0", 5000, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        Server->SetServerVersion(QString::fromLatin1(c.Version));
        // The session is connected anew after the version changes and before the window opens, so
        // each case runs on a connection made to a server of that version.
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
        Prefs().Set(Pref::SEOracleOutputBufferSize, c.Preference);
        TFrmTestWindow* w = Open();
        ASSERT_NE(w, nullptr);
        Run(w, QStringLiteral("begin null; end;"));
        // Without this flag a run that never sent the enable would pass, because the expectations
        // inside the loop would not be reached.
        bool found = false;
        for (const dac::standin::TStandinLogEntry& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text == QLatin1String(kEnable)) {
                found = true;
                EXPECT_EQ(e.Binds.value(QStringLiteral("S")).isNull(), c.Bound.isNull());
                // The number is compared only when one is expected, as toInt turns a null into 0
                // and would blur the difference between null and zero.
                if (!c.Bound.isNull()) {
                    EXPECT_EQ(e.Binds.value(QStringLiteral("S")).toInt(), c.Bound.toInt());
                }
            }
        EXPECT_TRUE(found);
        NoMessages();
        // Run has put text into the window, so the need to save is cleared before everything is
        // closed for the next case.
        w->SetNeedSave(false);
        FrmMain->CloseAllAction->trigger();
    }
}

TEST_F(TestWindowOutputs, OutputAccumulatesUnlessClearedBeforeEachRun)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Set while the window is already open, and changed again below, so the preference has to be
    // read at each run and not once when the window is made.
    Prefs().Set(Pref::CBOracleOutputClearBeforeExecute, false);
    Run(w, QStringLiteral("begin dbms_output.put_line('one'); end;"));
    Run(w, QStringLiteral("begin dbms_output.put_line('two'); end;"));
    EXPECT_EQ(w->SMOutput->Text(), QStringLiteral("one\ntwo"));
    Prefs().Set(Pref::CBOracleOutputClearBeforeExecute, true);
    Run(w, QStringLiteral("begin dbms_output.put_line('three'); end;"));
    EXPECT_EQ(w->SMOutput->Text(), QStringLiteral("three"));
    // Clear empties the page; a disabled channel is not read.
    QTest::mouseClick(w->btnOutputClear, Qt::LeftButton);
    EXPECT_EQ(w->SMOutput->Text(), QString());
    w->CBDBMSOutputEnabled->setChecked(false);
    Run(w, QStringLiteral("begin dbms_output.put_line('four'); end;"));
    EXPECT_EQ(w->SMOutput->Text(), QString());
    NoMessages();
}

TEST_F(TestWindowOutputs, ThePageComesForwardAsThePreferenceSaysAndNeverAfterAnError)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString output = QStringLiteral("begin dbms_output.put_line('x'); end;");
    const QString quiet = QStringLiteral("begin null; end;");
    // The failing script writes a line before it raises, so the page staying back is due to the
    // error and not to a lack of output.
    const QString failing = QStringLiteral("begin dbms_output.put_line('x'); raise_application_error(-20001, 'no'); end;");
    // Rule 0 never brings the page forward, rule 1 does so after any successful run, even a quiet
    // one, and rule 2 only when the run wrote something.
    const struct {
        int Rule;
        QString Text;
        bool Forward;
    } cases[] = {{0, output, false}, {1, output, true}, {1, quiet, true}, {2, output, true},
                 {2, quiet, false},  {1, failing, false}, {2, failing, false}};
    for (const auto& c : cases) {
        Prefs().Set(Pref::RGAutoSelectOutputPage, c.Rule);
        // Each case starts from the script page. Otherwise the quiet run under rule 2 would find
        // the output page still in front from the row before it and fail.
        w->PCTestScript->setCurrentWidget(w->TSTestScript);
        Run(w, c.Text);
        EXPECT_EQ(w->PCTestScript->currentWidget() == w->TSDBMS_Output, c.Forward) << c.Rule << " " << c.Text.toStdString();
        if (c.Text == failing) {
            EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
            Ui.Messages.clear();
        }
    }
    NoMessages();
}

TEST_F(TestWindowOutputs, AFailingSetUpEndsTheRunBeforeTheScript)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString script = QStringLiteral("begin update t set name = 'b'; end;");
    const struct {
        const char* Name;
        const char* Pattern;
        bool Dbms;
        bool Htp;
    } cases[] = {{"enable", "dbms_output\\.enable", true, false},
                 {"disable", "dbms_output\\.disable", false, false},
                 // The stand-in has no web toolkit: the prepare block fails as on such a server.
                 {"prepare", "", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty pattern registers no handler and gives id 0, which the end of the loop takes to
        // mean that there is nothing to remove.
        const int id = *c.Pattern ? Server->OnMatch(QLatin1String(c.Pattern), TStandinAnswer::Error(6550, "PLS-00201"))
                                  : 0;
        w->CBDBMSOutputEnabled->setChecked(c.Dbms);
        // The last known state is set to the opposite of the box, so the run sees a change and has
        // to send the enable or disable that is meant to fail.
        w->Last_DBMS_Output_Checked = !c.Dbms;
        w->CBHtpOutputEnabled->setChecked(c.Htp);
        Run(w, script);
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
        Ui.Messages.clear();
        // The log was emptied at the start of the run, so the script's absence shows that the
        // failure came before it was sent.
        EXPECT_FALSE(Server->Statements().contains(script));
        EXPECT_TRUE(w->tbRun->isEnabled());
        // A handler left in place would spoil later cases: in the prepare case the box is off and
        // the last state is on, so a leftover disable error could end the run instead of the
        // prepare block.
        if (id) Server->RemoveHandler(id);
    }
}

TEST_F(TestWindowOutputs, HtpOutputShowsAsTextAndRenderedAndTheCommandsAct)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBHtpOutputEnabled->setChecked(true);
    AnswerHtp(QStringLiteral("<html><body><h1>Title</h1><p>Body text</p></body></html>"));
    Run(w, QStringLiteral("begin null; end;"));
    NoMessages();
    EXPECT_EQ(w->SynMemoHtpOutput->Text(), QStringLiteral("<html><body><h1>Title</h1><p>Body text</p></body></html>"));
    EXPECT_EQ(w->HtmlViewer1->toPlainText(), QStringLiteral("Title\nBody text"));
    // Two statements are expected, one prepare block before the script and one page read after it.
    EXPECT_EQ(Sent(QStringLiteral("owa\\.")).size(), 2);

    // An edit shows after Refresh.
    w->SynMemoHtpOutput->SetText(QStringLiteral("<p>Edited</p>"));
    EXPECT_EQ(w->HtmlViewer1->toPlainText(), QStringLiteral("Title\nBody text"));
    w->tbHtpOutputRefresh->trigger();
    EXPECT_EQ(w->HtmlViewer1->toPlainText(), QStringLiteral("Edited"));

    // Print gives the rendered page to the printer.
    w->tbPrint->trigger();
    EXPECT_EQ(Ui.PrintedTexts, QStringList{QStringLiteral("Edited")});

    // Save writes the text; Open reads a file and renders it.
    const QString saved = Folder.filePath(QStringLiteral("page.html"));
    // The answer is queued before the command is triggered, because the file dialog is asked for
    // while the command runs.
    Ui.AnswerFile(saved);
    w->tbSave->trigger();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<p>Edited</p>"));
    const QString other = Folder.filePath(QStringLiteral("other.html"));
    {
        // The inner scope closes the file, which flushes the text to disk before the Open command
        // reads it.
        QFile o(other);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write("<b>From file</b>");
    }
    Ui.AnswerFile(other);
    w->tbOpen->trigger();
    EXPECT_EQ(w->SynMemoHtpOutput->Text(), QStringLiteral("<b>From file</b>"));
    EXPECT_EQ(w->HtmlViewer1->toPlainText(), QStringLiteral("From file"));

    // The highlighting follows the format list.
    w->CBHTPOutputFormat->setCurrentIndex(1);
    EXPECT_EQ(w->SynMemoHtpOutput->SyntAnalyzer(), DM->LibSyntAnalyzer2);
    w->CBHTPOutputFormat->setCurrentIndex(0);
    EXPECT_EQ(w->SynMemoHtpOutput->SyntAnalyzer(), DM->LibSyntAnalyzer1);

    // Clear empties both.
    w->tbClear->trigger();
    EXPECT_EQ(w->SynMemoHtpOutput->Text(), QString());
    EXPECT_EQ(w->HtmlViewer1->toPlainText(), QString());
    NoMessages();
}

TEST_F(TestWindowOutputs, AFailingHtpReadKeepsThePageAndNoOutputLeavesItEmpty)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBHtpOutputEnabled->setChecked(true);
    Server->OnMatch(QStringLiteral("owa\\.num_cgi_vars"), TStandinAnswer::Done());
    // The id is kept so that this failing answer can be taken away later in the test.
    const int id = Server->OnMatch(QStringLiteral("owa\\.get_page"), TStandinAnswer::Error(6502, "PL/SQL: numeric or value error"));
    // A run clears the page before; a read that fails is said, ends nothing and leaves the page.
    Run(w, QStringLiteral("begin null; end;"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    Ui.Messages.clear();
    EXPECT_TRUE(w->tbRun->isEnabled());
    w->TARGET_SESSION->Connect();
    // The prepare and read steps are called by hand here, since a full run would clear the page
    // and leave no earlier text to be kept.
    w->Start_HTP_Output();
    w->SynMemoHtpOutput->SetText(QStringLiteral("<p>before</p>"));
    // Refresh renders the text that was just set, so both the memo and the viewer hold "before"
    // when the read fails.
    w->tbHtpOutputRefresh->trigger();
    w->Extract_HTP_Output();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    Ui.Messages.clear();
    EXPECT_EQ(w->SynMemoHtpOutput->Text(), QStringLiteral("<p>before</p>"));
    EXPECT_EQ(w->HtmlViewer1->toPlainText(), QStringLiteral("before"));
    // A script that writes nothing leaves both empty.
    Server->RemoveHandler(id);
    // The output bind comes back null, standing for an empty page. The text left from the failed
    // read must be gone as well, because this is a full run and clears the page first.
    Server->OnMatch(QStringLiteral("owa\\.get_page"), TStandinAnswer::Done(0, {{QStringLiteral("o"), QVariant()}}));
    Run(w, QStringLiteral("begin null; end;"));
    EXPECT_EQ(w->SynMemoHtpOutput->Text(), QString());
    EXPECT_EQ(w->HtmlViewer1->toPlainText(), QString());
    NoMessages();
}

TEST_F(TestWindowOutputs, TheDbmsOutputPageSavesItsLines)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Run(w, QStringLiteral("begin dbms_output.put_line('a'); dbms_output.put_line('b'); end;"));
    const QString path = Folder.filePath(QStringLiteral("out.txt"));
    Ui.AnswerFile(path);
    QTest::mouseClick(w->SBSaveOutput, Qt::LeftButton);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the bytes must match exactly: a single line
    // feed between the two lines and none after the last.
    EXPECT_EQ(f.readAll(), QByteArray("a\nb"));
    NoMessages();
}
