/*
 * Runs the message routines of UFunc against a scripted user interface and checks what a user
 * would see, hear and answer. A table of calls goes through one parameterized test that compares
 * the window kind, caption, cursor and beeps. Separate tests cover what needs a live dialog: the
 * exception after an error, the button result and the filter for database codes. Handlers or
 * answers are registered on TScriptedUI before the call under test, and its record of messages is
 * read afterwards.
 */
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UFunc.h"
#include "platform/vcl/Forms.h"
#include "support/ScriptedUI.h"

// Google Test finds this by argument-dependent lookup, so it must stay in the global namespace
// beside QString, not in the anonymous one below. Failures then show the text in quotes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// An hourglass left over by a long action.
struct TBusyCursor {
    TBusyCursor() { vcl::SetScreenCursor(vcl::crHourGlass); }
    // Puts the default cursor back at the end of the scope, so an hourglass that a routine left
    // alone does not reach the next test.
    ~TBusyCursor() { vcl::SetScreenCursor(vcl::crDefault); }
};

} // namespace

struct TRoutineCase {
    const char* Name;
    // Prints the row name in failure output instead of the raw bytes of the struct.
    friend void PrintTo(const TRoutineCase& c, std::ostream* os) { *os << c.Name; }
    std::function<void()> Call;
    QString Kind;        // kind of what was shown; empty: nothing
    QString Caption;
    // True if the routine must replace the hourglass with the default cursor, false if it must
    // leave it.
    bool CursorReset;
    int Beeps;
};

class MessageRoutines : public ::testing::TestWithParam<TRoutineCase> {};

TEST_P(MessageRoutines, ResetCursorBeepAndShow)
{
    const TRoutineCase& c = GetParam();
    testsupport::TScriptedUI ui;
    // The hourglass has to be set before the call, otherwise a reset to the default cursor could
    // not be told from no change.
    TBusyCursor busy;
    c.Call();
    if (c.Kind.isEmpty()) {
        EXPECT_TRUE(ui.Messages.isEmpty());
    } else {
        // ASSERT rather than EXPECT, because Last() below needs a recorded message.
        ASSERT_EQ(ui.Messages.size(), 1);
        EXPECT_EQ(ui.Last().Kind, c.Kind);
        EXPECT_EQ(ui.Last().Caption, c.Caption);
        EXPECT_EQ(ui.Last().Text, QStringLiteral("the text"));
    }
    // Comparing two booleans tests both directions: a row with false fails if the routine resets
    // the cursor.
    EXPECT_EQ(vcl::ScreenCursor() == vcl::crDefault, c.CursorReset);
    EXPECT_EQ(ui.Beeps, c.Beeps);
}

// Rows with an empty Kind skip the caption check. The lower-case "ora-00942" row shows nothing, so
// the search for codes is case-sensitive. The lambda at the end turns Name into the test name, so
// names must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageRoutines,
    ::testing::Values(
        TRoutineCase{"ShowErrorMsg", [] { UFunc::ShowErrorMsg(QStringLiteral("the text")); }, "errorwindow", "Error",
                     true, 1},
        TRoutineCase{"ShowErrorMessageBox", [] { UFunc::ShowErrorMessageBox(QStringLiteral("the text")); }, "error",
                     "Error", true, 0},
        TRoutineCase{"ShowWarningMsgDefaultCaption",
                     [] { UFunc::ShowWarningMsg(QStringLiteral("the text"), QString()); }, "warning", "Warning",
                     true, 1},
        TRoutineCase{"ShowWarningMsgOwnCaption",
                     [] { UFunc::ShowWarningMsg(QStringLiteral("the text"), QStringLiteral("Export")); }, "warning",
                     "Export", true, 1},
        TRoutineCase{"ShowInfoMsgDefaultCaption", [] { UFunc::ShowInfoMsg(QStringLiteral("the text")); },
                     "information", "Kestrin for Oracle", true, 0},
        TRoutineCase{"ShowInfoMsgOwnCaption",
                     [] { UFunc::ShowInfoMsg(QStringLiteral("the text"), QStringLiteral("Done")); }, "information",
                     "Done", true, 0},
        TRoutineCase{"StatusBarWithoutCode", [] { UFunc::ShowErrorFromStatusBar(QStringLiteral("the text")); }, "",
                     "", false, 0},
        TRoutineCase{"StatusBarLowerCaseCode",
                     [] { UFunc::ShowErrorFromStatusBar(QStringLiteral("the text ora-00942")); }, "", "", false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MessageRoutines, ShowErrorEndsTheActionWhateverTheButton)
{
    testsupport::TScriptedUI ui;
    // An error stack shows three buttons; Cancel still aborts.
    bool threeButtons = false;
    // The handler runs while the dialog is open, since isVisible() is true only for a widget that
    // is on screen. The result is stored in a local and checked after the call.
    ui.OnDialog([&](QDialog* d) {
        threeButtons = d->findChild<QWidget*>(QStringLiteral("btnGoToErrLine"))->isVisible()
                       && d->findChild<QWidget*>(QStringLiteral("btnOk2"))->isVisible();
        QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnCancel2")), Qt::LeftButton);
    });
    EXPECT_THROW(UFunc::ShowError(QStringLiteral("ORA-06512: at line 3")), rtl::EAbort);
    EXPECT_TRUE(threeButtons);
    // The second error is answered with OK and must throw EAbort just as Cancel did.
    ui.AnswerDialog(vcl::mrOk);
    EXPECT_THROW(UFunc::ShowError(QStringLiteral("ORA-00942: table or view does not exist")), rtl::EAbort);
    EXPECT_EQ(ui.Texts(QStringLiteral("errorwindow")).size(), 2);
    EXPECT_EQ(ui.Beeps, 2);
}

TEST(MessageRoutines, ShowErrorDlgReturnsTheButton)
{
    testsupport::TScriptedUI ui;
    ui.OnDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOk2")), Qt::LeftButton); });
    EXPECT_EQ(UFunc::ShowErrorDlg(QStringLiteral("Go on?")), vcl::IDOK);
    // Escape rejects a QDialog, which has to come back as IDCANCEL.
    ui.OnDialog([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(UFunc::ShowErrorDlg(QStringLiteral("Go on?")), vcl::IDCANCEL);
}

TEST(MessageRoutines, ShowErrorFromStatusBarOnlyForDatabaseCodes)
{
    testsupport::TScriptedUI ui;
    TBusyCursor busy;
    QString labelText;
    // The label text is copied while the dialog exists, so it can be examined after the call
    // returns.
    ui.OnDialog([&](QDialog* d) { labelText = d->findChild<QLabel*>(QStringLiteral("LabelMsg"))->text(); });
    UFunc::ShowErrorFromStatusBar(QStringLiteral("Connect failed: TNS-12541: TNS:no listener"));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Last().Kind, QStringLiteral("errorwindow"));
    EXPECT_FALSE(labelText.contains(QLatin1String("<a "))) << "a code inside a line is no link";
    EXPECT_EQ(ui.Beeps, 0);
    // Unlike ShowErrorMsg, this path neither beeps nor touches the cursor, even when it opens the
    // window.
    EXPECT_EQ(vcl::ScreenCursor(), vcl::crHourGlass);
    // The bare prefix is enough, no digits are needed: "x ORA- y" opens a window. One window from
    // above and three from here make 4.
    for (const char* code : {"ORA-", "PLS-", "OCI-"})
        UFunc::ShowErrorFromStatusBar(QStringLiteral("x %1 y").arg(QLatin1String(code)));
    EXPECT_EQ(ui.Messages.size(), 4);
}

struct TQuestionCase {
    int Answer;
    bool UserQ;
    int Confirm;
};

TEST(MessageRoutines, QuestionsReturnTheAnswer)
{
    // The numbers are the Windows values of IDYES, IDNO and IDCANCEL. UserQ folds No and Cancel
    // into false, while UserQ_Confirm keeps them apart as 7 and 2.
    const TQuestionCase cases[] = {{vcl::IDYES, true, 6}, {vcl::IDNO, false, 7}, {vcl::IDCANCEL, false, 2}};
    for (const TQuestionCase& c : cases) {
        // A new object for each row keeps Messages[0] and Messages[1] tied to the two questions of
        // that row.
        testsupport::TScriptedUI ui;
        TBusyCursor busy;
        // One answer for each of the two questions asked below.
        ui.Answer(c.Answer);
        ui.Answer(c.Answer);
        EXPECT_EQ(UFunc::UserQ(QStringLiteral("Drop it?")), c.UserQ);
        EXPECT_EQ(UFunc::UserQ_Confirm(QStringLiteral("Save it?")), c.Confirm);
        ASSERT_EQ(ui.Messages.size(), 2);
        EXPECT_EQ(ui.Messages[0].Caption, QStringLiteral("Kestrin for Oracle"));
        EXPECT_EQ(ui.Messages[0].Flags, vcl::MB_YESNO | vcl::MB_ICONQUESTION);
        EXPECT_EQ(ui.Messages[1].Caption, QStringLiteral("Confirm"));
        EXPECT_EQ(ui.Messages[1].Flags, vcl::MB_YESNOCANCEL | vcl::MB_ICONQUESTION);
        EXPECT_EQ(vcl::ScreenCursor(), vcl::crDefault);
    }
    testsupport::TScriptedUI ui;
    ui.Answer(vcl::IDRETRY);
    // UserQuestion hands back the button code unchanged and takes the button flags from its
    // caller.
    EXPECT_EQ(UFunc::UserQuestion(QStringLiteral("Again?"), vcl::MB_RETRYCANCEL), vcl::IDRETRY);
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Kestrin for Oracle"));
}
