// The user filter's settings file: what it holds, how a damaged one is kept aside, and two
// running copies saving it in turn; the OK test of the clauses on the server.

#include "ObjectBrowserFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>

#include "core/UDM_SPR.h"
#include "editors/UFrmFilterUsers.h"
#include "platform/dac/OraAccess.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/DamagedFiles.h"

namespace {

class UsersFilterFile : public testsupport::TDictionaryFixture {
protected:
    void SetUp() override
    {
        TDictionaryFixture::SetUp();
        rtl::TakeDamagedFiles();
        RemoveFiles();
    }
    void TearDown() override
    {
        RemoveFiles();
        rtl::TakeDamagedFiles();
        TDictionaryFixture::TearDown();
    }
    // The file and the copies kept aside, which must not reach the tests that run after these.
    static void RemoveFiles()
    {
        QDir dir(QFileInfo(TFrmFilterUsers::SetupFileName()).path());
        for (const QString& f : dir.entryList({QStringLiteral("UsersFilter.dat*")}, QDir::Files)) dir.remove(f);
    }
    static QByteArray FileBytes()
    {
        QFile f(TFrmFilterUsers::SetupFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    static void WriteFile(const QByteArray& bytes)
    {
        QFile f(TFrmFilterUsers::SetupFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QStringList KeptCopies()
    {
        return QDir(QFileInfo(TFrmFilterUsers::SetupFileName()).path())
            .entryList({QStringLiteral("UsersFilter.dat.damaged*")}, QDir::Files);
    }
    static QStringList Values(const TFrmFilterUsers& f)
    {
        return {f.EDefualtUser->text(), f.SMWhereClause->Text(), f.SMOrderByClause->Text()};
    }
};

TEST_F(UsersFilterFile, SavedValuesComeBackAndReachTheUsersQuery)
{
    TFrmFilterUsers a;
    // Without the file: the defaults of the text store.
    EXPECT_EQ(a.EDefualtUser->text(), "");
    EXPECT_TRUE(a.SMWhereClause->Text().startsWith("username not in(\r\n-- Admin Accounts"));
    EXPECT_EQ(a.SMOrderByClause->Text(), "username");
    EXPECT_FALSE(QFileInfo::exists(TFrmFilterUsers::SetupFileName()));

    a.EDefualtUser->setText(QStringLiteral("  SCOTT;SYSTEM;PUBLIC "));
    a.SMWhereClause->SetText(QStringLiteral("username like 'A%' -- A users\nor username = 'A--B'\nor 1 = 0"));
    a.SMOrderByClause->SetText(QString());
    a.SaveSetup();
    EXPECT_EQ(FileBytes(), "DefualtUser:SCOTT;SYSTEM;PUBLIC\r\n"
                           "WhereClause:username like 'A%' -- A users<kestrin_new_line>or username = 'A--B'"
                           "<kestrin_new_line>or 1 = 0\r\n"
                           "OrderByClause:\r\n");

    // Read back by a new instance; line breaks come back as CR LF (a lone LF too).
    TFrmFilterUsers b;
    EXPECT_EQ(Values(b), QStringList({"SCOTT;SYSTEM;PUBLIC",
                                      "username like 'A%' -- A users\r\nor username = 'A--B'\r\nor 1 = 0", ""}));
    b.DoChangeUsersFilterForDataSet();
    EXPECT_EQ(DM_SPR->QUsers->SQL().trimmed().toStdString(),
              "select username from sys.all_users\r\nwhere username like 'A%' \r\nor username = 'A--B'\r\nor 1 = 0");

    // Only a line's place counts: other keys, a line without a colon and a fourth line.
    WriteFile("X:ANN\r\nusername = 'ANN'\nY:1 desc:2\r\nZ:ignored\r\n");
    b.LoadSetup();
    EXPECT_EQ(Values(b), QStringList({"ANN", "username = 'ANN'", "1 desc:2"}));
}

TEST_F(UsersFilterFile, DamagedFileIsKeptAsideAndNamed)
{
    const struct {
        const char* Case;
        QByteArray Bytes;
    } cases[] = {
        {"empty", ""},
        {"blank", "  \r\n\r\n \r\n"},
        {"two lines", "DefualtUser:SCOTT\r\nWhereClause:1 = 1\r\n"},
        {"NUL characters", QByteArray("D\0e\0f\0:\0\r\0\n\0W\0:\0\r\0\n\0O\0:\0\r\0\n\0", 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        RemoveFiles();
        WriteFile(c.Bytes);
        TFrmFilterUsers f;
        // The defaults stay; the file is moved aside whole and named in the message.
        EXPECT_EQ(f.SMOrderByClause->Text(), "username");
        EXPECT_FALSE(QFileInfo::exists(TFrmFilterUsers::SetupFileName()));
        const QStringList kept = KeptCopies();
        ASSERT_EQ(kept.size(), 1);
        QFile copy(QFileInfo(TFrmFilterUsers::SetupFileName()).path() + QLatin1Char('/') + kept.first());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.Bytes);
        const QList<rtl::TDamagedFile> noted = rtl::TakeDamagedFiles();
        ASSERT_EQ(noted.size(), 1);
        EXPECT_EQ(noted.first().FileName, TFrmFilterUsers::SetupFileName());
        EXPECT_TRUE(rtl::DamagedFilesMessage(noted).contains("UsersFilter.dat"));

        // The next save writes a new file and leaves the copy as it was.
        f.EDefualtUser->setText(QStringLiteral("SCOTT"));
        f.SaveSetup();
        EXPECT_TRUE(FileBytes().startsWith("DefualtUser:SCOTT\r\nWhereClause:username not in("));
        EXPECT_EQ(KeptCopies(), kept);
    }
}

TEST_F(UsersFilterFile, TwoRunningCopiesKeepEachOthersSaves)
{
    TFrmFilterUsers a, b;
    a.SaveSetup();
    b.LoadSetup();
    // Each copy changes one value; the later save keeps the earlier one's.
    a.SMOrderByClause->SetText(QStringLiteral("username desc"));
    a.SaveSetup();
    b.EDefualtUser->setText(QStringLiteral("SCOTT"));
    b.SaveSetup();
    b.LoadSetup();
    EXPECT_EQ(b.SMOrderByClause->Text(), "username desc");
    EXPECT_EQ(b.EDefualtUser->text(), "SCOTT");
    // A value both changed: the later save wins.
    a.LoadSetup();
    a.SMOrderByClause->SetText(QStringLiteral("1"));
    b.SMOrderByClause->SetText(QStringLiteral("2"));
    a.SaveSetup();
    b.SaveSetup();
    a.LoadSetup();
    EXPECT_EQ(Values(a), QStringList({"SCOTT", Values(b).at(1), "2"}));

    // A file damaged by the time of a save is copied aside, never written over unseen.
    WriteFile("DefualtUser:BOB\r\n");
    rtl::TakeDamagedFiles();
    a.SaveSetup();
    ASSERT_EQ(KeptCopies().size(), 1);
    EXPECT_EQ(rtl::TakeDamagedFiles().size(), 1);
    EXPECT_TRUE(FileBytes().startsWith("DefualtUser:SCOTT\r\n"));
}

TEST_F(UsersFilterFile, OkTestsTheClausesBeforeItSaves)
{
    ConnectMain();
    TFrmFilterUsers f;
    f.show();
    // A failing clause: the server's error with the tested text; the dialog stays, nothing written.
    f.SMWhereClause->SetText(QStringLiteral("no_such_column = 1"));
    f.btnOK->click();
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages.first().Text.startsWith("SQL statement with errors:\n"));
    EXPECT_TRUE(Ui.Messages.first().Text.endsWith("\n\nselect username from sys.all_users\nwhere no_such_column = 1\norder by username"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(QFileInfo::exists(TFrmFilterUsers::SetupFileName()));

    // Passing clauses are saved (the default users trimmed) and the dialog closes with OK.
    f.EDefualtUser->setText(QStringLiteral(" SCOTT "));
    f.SMWhereClause->SetText(QString());
    f.SMOrderByClause->SetText(QString());
    f.btnOK->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(FileBytes(), "DefualtUser:SCOTT\r\nWhereClause:\r\nOrderByClause:\r\n");
    f.DoChangeUsersFilterForDataSet();
    EXPECT_EQ(DM_SPR->QUsers->SQL().trimmed().toStdString(), "select username from sys.all_users");

    // Cancel drops what was typed since.
    f.show();
    f.EDefualtUser->setText(QStringLiteral("BOB"));
    f.btnCancel->click();
    EXPECT_EQ(f.EDefualtUser->text(), "SCOTT");
}

} // namespace

namespace {

TEST_F(UsersFilterFile, ClausesAreHighlightedAndEscapeCancelsFromAnyField)
{
    TFrmFilterUsers f;
    // Both clauses are PL/SQL memos.
    EXPECT_EQ(f.SMWhereClause->SyntAnalyzer(), DM->SyntAnalyzerPLSQL);
    EXPECT_EQ(f.SMOrderByClause->SyntAnalyzer(), DM->SyntAnalyzerPLSQL);
    const struct {
        const char* Field;
    } cases[] = {{"SMWhereClause"}, {"SMOrderByClause"}, {"EDefualtUser"}};
    // Shown centred on the main window.
    FrmMain->setGeometry(40, 60, 900, 700);
    FrmMain->show();
    f.show();
    const QPoint offset = f.frameGeometry().center() - FrmMain->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    f.reject();
    FrmMain->hide();
    for (const auto& c : cases) {
        f.show();
        f.EDefualtUser->setText(QStringLiteral("TYPED"));
        QWidget* field = f.findChild<QWidget*>(QLatin1String(c.Field));
        ASSERT_NE(field, nullptr) << c.Field;
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible()) << c.Field;
        EXPECT_EQ(f.result(), QDialog::Rejected) << c.Field;
        // What was typed is dropped.
        EXPECT_NE(f.EDefualtUser->text(), QStringLiteral("TYPED")) << c.Field;
    }
}

} // namespace
