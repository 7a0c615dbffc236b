// The session information window: the values of the session's user
// environment from the stored text or the user's "SessionInfoSQL.sql", and the
// editing of that text.

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "LogonDialogFixture.h"
#include "core/TextsStore.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFrmSessionInfo.h"
#include "core/UFunc_Files.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBVertGridEh.h"
#include "shell/UFrmMain.h"

using namespace logontest;

namespace {

class SessionInfo : public LogonDialog {
protected:
    void SetUp() override
    {
        LogonDialog::SetUp();
        QFile::remove(TFrmSessionInfo::SessionInfoFileName());
    }
    void TearDown() override
    {
        QFile::remove(TFrmSessionInfo::SessionInfoFileName());
        LogonDialog::TearDown();
    }
    void LogOn() { ASSERT_TRUE(FrmMain->ReconnectDatabase(0, "scott", "tiger", kServer, "as Normal", false)); }

    // What the window shows: "caption=value" per line of the one-record grid.
    static QStringList Shown(TFrmSessionInfo* form)
    {
        QStringList lines;
        grid::TDBVertGridEh* g = form->DBVertGridEhSessionInfo;
        for (grid::TFieldRowEh* row : g->VisibleRows()) lines << row->Title().Caption() + "=" + g->CellText(row);
        return lines;
    }
    // Answers the SQL text editor with a text (OK) when it opens.
    void AnswerEditor(const QString& text)
    {
        ui.OnDialog([text](QDialog* d) {
            auto* editor = qobject_cast<TFrmSQLTextEditor*>(d);
            ASSERT_TRUE(editor);
            editor->SynMemo1->SetText(text);
            editor->bOK->click();
        });
    }
};

TEST_F(SessionInfo, WithoutALogonOnlySaysSo)
{
    UFrmSessionInfo::ShowSessionInfo(nullptr);
    EXPECT_EQ(ui.Texts("information"), QStringList{"You haven't connected to database"});
    EXPECT_TRUE(ui.Texts("errorwindow").isEmpty());
    EXPECT_EQ(ui.PendingAnswers(), 0);
}

TEST_F(SessionInfo, ShowsTheStoredTextsValuesOfTheMainSession)
{
    LogOn();
    EXPECT_EQ(TFrmSessionInfo::GetSQLTextSessionInfo(),
              DM->TS->TextsCollection()->GetText(UDM::GetOracleVersion() > 9 ? "SessionInfo" : "SessionInfo9"));
    QStringList shown;
    dac::TOraQuery* query = nullptr;
    ui.OnDialog([&](QDialog* d) {
        auto* form = qobject_cast<TFrmSessionInfo*>(d);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Session Info");
        EXPECT_EQ(form->QSessionInfo->Session(), DM->OraSessionMain);
        query = form->QSessionInfo;
        shown = Shown(form);
        EXPECT_TRUE(form->QSessionInfo->Active());
        d->reject();
    });
    UFrmSessionInfo::ShowSessionInfo(nullptr);
    EXPECT_TRUE(shown.contains("Current User=SCOTT")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains("Current Schema=SCOTT")) << shown.join('|').toStdString();
    EXPECT_TRUE(ui.Texts("errorwindow").isEmpty()) << ui.Texts("errorwindow").join('|').toStdString();
}

TEST_F(SessionInfo, ASavedTextThatDoesNotPrepareShowsItsErrorAndOnlyAPreparingTextReplacesIt)
{
    LogOn();
    UFunc::SaveStringToFile(TFrmSessionInfo::SessionInfoFileName(), "select from nowhere");
    QStringList before, after;
    ui.OnDialog([&](QDialog* d) {
        auto* form = qobject_cast<TFrmSessionInfo*>(d);
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->QSessionInfo->Active());
        before = Shown(form);
        // A text that does not prepare is refused and the file stays.
        AnswerEditor("select * fromm dual");
        form->TBEditSQLSessionInfo->click();
        EXPECT_TRUE(UFunc::LoadStringFromFile(TFrmSessionInfo::SessionInfoFileName()).startsWith("select from nowhere"));
        // One that prepares is saved and shown at once.
        AnswerEditor("select user \"Who\" from dual");
        form->TBEditSQLSessionInfo->click();
        after = Shown(form);
        // Cancel in the editor changes nothing.
        ui.OnDialog([](QDialog* e) { e->reject(); });
        form->TBEditSQLSessionInfo->click();
        d->reject();
    });
    UFrmSessionInfo::ShowSessionInfo(DM->OraSessionMain);
    const QStringList errors = ui.Texts("errorwindow");
    ASSERT_EQ(errors.size(), 2) << errors.join('|').toStdString();
    EXPECT_TRUE(errors[0].startsWith("ORA-")) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith("ORA-")) << errors[1].toStdString();
    EXPECT_TRUE(before.isEmpty());
    EXPECT_EQ(after, QStringList{"Who=SCOTT"});
    EXPECT_TRUE(UFunc::LoadStringFromFile(TFrmSessionInfo::SessionInfoFileName()).startsWith("select user \"Who\" from dual"));
    EXPECT_TRUE(TFrmSessionInfo::GetSQLTextSessionInfo().startsWith("select user \"Who\" from dual"));
    EXPECT_EQ(ui.PendingAnswers(), 0);
}

} // namespace
