// The statement history panel: its one-line form, the kind and search filters,
// the commands, CSV export, and what comes back after a restart (the newest
// 300, deletes kept, a damaged file kept aside, a load racing with recording), and two
// running copies saving it.

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UFunc_Files.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/UFrmSQLStatementsHistory.h"
#include "support/Sanitizers.h"
#include "support/ScriptedUI.h"
#include "support/TwoCopies.h"
#include "support/Waiting.h"

namespace {

// A history whose panel is made at once, as its first show would.
struct History : TFrmSQLStatementsHistory {
    History() { BuildPanel(); }
};

class StatementsHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Clean()
    {
        bSQLHistoryChanged = false;
        const QFileInfo file(History::GetXMLFileName());
        for (const QString& name : file.dir().entryList({file.fileName() + QStringLiteral("*")}))
            QFile::remove(file.dir().filePath(name));
        rtl::TakeDamagedFiles();
    }

    static QStringList Statements(db::TMemTableEh* t, const QString& field = QStringLiteral("Statement"))
    {
        QStringList s;
        for (int row = 0; row < t->ViewRowCount(); ++row) s << t->RowValue(row, t->FieldByName(field)).toString();
        return s;
    }

    static void Record(History& h, const QString& text, int kind)
    {
        h.UpdateSQLHistoryStatement(h.AddSQLToHistory(text, QStringLiteral("SCOTT"), QString()), kind);
    }

    static std::unique_ptr<History> Restarted()
    {
        auto h = std::make_unique<History>();
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !h->LoadRunning(); }));
        return h;
    }

    testsupport::TScriptedUI Ui;
};

} // namespace

TEST(StatementHistoryText, OneLineForm)
{
    struct Case { QString In, Out; } cases[] = {
        {QStringLiteral("select 1\r\nfrom dual"), QStringLiteral("select 1 from dual")},
        {QStringLiteral("a\rb"), QStringLiteral("a b")},
        {QStringLiteral("a\nb"), QStringLiteral("a\nb")},   // lone line feeds stay
        {QStringLiteral("a\t\tb"), QStringLiteral("a\t\tb")},
        {QStringLiteral("  a   \r\n  b  "), QStringLiteral("a b")},
        {QString(5000, u'x'), QString(1997, u'x') + QStringLiteral("...")},
    };
    for (const Case& c : cases) EXPECT_EQ(UFrmSQLStatementsHistory::GetMinSQLText(c.In), c.Out) << c.In.left(20).toStdString();
}

TEST_F(StatementsHistoryTest, KindBoxesAndSearchFilterTheRows)
{
    History h;
    Record(h, QStringLiteral("select 1 from dual"), 4);
    Record(h, QStringLiteral("begin null; end;"), 34);
    for (auto [text, kind] : {std::pair{"insert into t values (1)", 3}, {"update t set a = 1", 5},
                              {"delete from t", 9}, {"merge into t using s on (1=1)", 189}})
        Record(h, QString::fromLatin1(text), kind);
    Record(h, QStringLiteral("create table x (a number)"), 1);
    Record(h, QStringLiteral("select 2 from dual"), 4);
    db::TMemTableEh* t = h.MT_SQLStatements;
    EXPECT_EQ(t->ViewRowCount(), 8);

    h.CBDML->setChecked(false);
    EXPECT_EQ(Statements(t), (QStringList{QStringLiteral("select 2 from dual"), QStringLiteral("create table x (a number)"),
                                          QStringLiteral("begin null; end;"), QStringLiteral("select 1 from dual")}));
    h.CBDML->setChecked(true);
    h.CBOther->setChecked(false);
    EXPECT_EQ(t->ViewRowCount(), 7);
    h.CBOther->setChecked(true);
    h.CBSelect->setChecked(false);
    h.CBPLSQL->setChecked(false);
    EXPECT_EQ(t->ViewRowCount(), 5);
    h.CBSelect->setChecked(true);
    h.EditSearch->setText(QStringLiteral("DUAL"));
    EXPECT_EQ(Statements(t), (QStringList{QStringLiteral("select 2 from dual"), QStringLiteral("select 1 from dual")}));

    // Recording under a filter still moves an earlier copy to the top.
    Record(h, QStringLiteral("begin null; end;"), 34);
    h.EditSearch->clear();
    h.CBPLSQL->setChecked(true);
    EXPECT_EQ(t->ViewRowCount(), 8);
    EXPECT_EQ(Statements(t).count(QStringLiteral("begin null; end;")), 1);
}

TEST_F(StatementsHistoryTest, CommandsOnTheCurrentRow)
{
    History h;
    editor::TSyntaxMemo memo;
    memo.SetText(QStringLiteral("-- start"));
    // No row: nothing happens, and Clipboard says so.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    h.GetActiveEditor = [&] { return &memo; };
    h.bClipboard->click();
    h.bInsert->click();
    h.bNewTab->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")), QStringList{QStringLiteral("Dataset is empty.")});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(memo.Text(), QStringLiteral("-- start"));

    Record(h, QStringLiteral("select 1,\r\n\"x\" from dual"), 4);
    h.bClipboard->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select 1,\r\n\"x\" from dual"));
    h.bInsert->click();
    EXPECT_TRUE(memo.Text().startsWith(QStringLiteral("-- start\n")));
    EXPECT_TRUE(memo.Text().endsWith(QStringLiteral("\"x\" from dual")));
    h.bReplace->click();
    EXPECT_EQ(memo.Text(), QStringLiteral("select 1,\r\n\"x\" from dual"));
    h.GetActiveEditor = [] { return nullptr; };
    h.bReplace->click();   // no editor: nothing

    // CSV of what the grid shows.
    const QString csv = QFileInfo(History::GetXMLFileName()).dir().filePath(QStringLiteral("SQLStatementsHistory.xml.csv"));
    Ui.AnswerFile(csv);
    h.Export();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("Last Executed,Statement,Execution Time (sec),Connection"));
    EXPECT_TRUE(lines.value(1).contains(QStringLiteral(",\"select 1, \"\"x\"\" from dual\",")));

    Ui.Answer(vcl::IDNO);
    h.bDelete->click();
    EXPECT_EQ(h.MT_SQLStatements->RecordCount(), 1);
    Ui.Answer(vcl::IDYES);
    h.bCleanup->click();
    EXPECT_EQ(h.MT_SQLStatements->RecordCount(), 0);
}

TEST_F(StatementsHistoryTest, TheNewest300ComeBackAfterARestartWithDeletesKept)
{
    {
        History h;
        for (int i = 1; i <= 310; ++i) Record(h, QStringLiteral("select %1 from dual").arg(i), i % 2 ? 4 : 34);
        h.CBPLSQL->setChecked(false);   // a filter on at exit loses nothing
        h.EditSearch->setText(QStringLiteral("7"));
    }
    auto h = Restarted();
    db::TMemTableEh* t = h->MT_SQLStatements;
    ASSERT_EQ(t->RecordCount(), 300);
    EXPECT_EQ(Statements(t).first(), QStringLiteral("select 310 from dual"));
    EXPECT_EQ(Statements(t).last(), QStringLiteral("select 11 from dual"));
    EXPECT_EQ(Statements(t, QStringLiteral("StatementForShow")).first(), QStringLiteral("select 310 from dual"));
    t->First();
    Ui.Answer(vcl::IDYES);
    h->bDelete->click();
    h.reset();
    EXPECT_EQ(Restarted()->MT_SQLStatements->RecordCount(), 299);
}

TEST_F(StatementsHistoryTest, ADamagedFileIsKeptAsideAndALoadKeepsWhatWasRecordedMeanwhile)
{
    {
        History h;
        Record(h, QStringLiteral("select 'old' from dual"), 4);
        Record(h, QString(70000, u'x'), 1);   // over 64,000 characters: kept whole
    }
    {
        History h;   // loading now; the statement recorded before the hand-over stays on top
        Record(h, QStringLiteral("select 'new' from dual"), 4);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !h.LoadRunning(); }));
        EXPECT_EQ(Statements(h.MT_SQLStatements).mid(0, 1), QStringList{QStringLiteral("select 'new' from dual")});
        EXPECT_EQ(Statements(h.MT_SQLStatements).value(1).size(), 70000);
        EXPECT_EQ(h.MT_SQLStatements->RecordCount(), 3);
    }
    QFile file(History::GetXMLFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\"?><broken");
    file.close();
    {
        auto h = Restarted();
        EXPECT_EQ(h->MT_SQLStatements->RecordCount(), 0);
        EXPECT_EQ(rtl::TakeDamagedFiles().size(), 1);
        EXPECT_FALSE(QFile::exists(History::GetXMLFileName()));
        Record(*h, QStringLiteral("select 1 from dual"), 4);
    }
    const QFileInfo info(History::GetXMLFileName());
    EXPECT_EQ(info.dir().entryList({info.fileName() + QStringLiteral(".damaged*")}).size(), 1);
    EXPECT_EQ(Restarted()->MT_SQLStatements->RecordCount(), 1);
    EXPECT_TRUE(rtl::TakeDamagedFiles().isEmpty());
}

TEST_F(StatementsHistoryTest, ThePanelIsMadeAtTheFirstShowWithTheRowsRecordedBefore)
{
    TFrmSQLStatementsHistory h;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !h.LoadRunning(); }));
    EXPECT_EQ(h.widget(), nullptr);
    EXPECT_EQ(h.DBGridSQLStatementsHistory, nullptr);
    h.UpdateSQLHistoryStatement(h.AddSQLToHistory(QStringLiteral("select 1 from dual"), QStringLiteral("SCOTT"), QString()), 4);
    h.UpdateSQLHistoryStatement(h.AddSQLToHistory(QStringLiteral("begin null; end;"), QStringLiteral("SCOTT"), QString()), 34);
    EXPECT_EQ(h.MT_SQLStatements->ViewRowCount(), 2) << "no filter without the boxes";
    h.show();
    ASSERT_NE(h.DBGridSQLStatementsHistory, nullptr);
    EXPECT_EQ(h.widget(), h.DBGridSQLStatementsHistory->parentWidget());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.DBGridSQLStatementsHistory->model()->rowCount() == 2; }));
    h.CBPLSQL->setChecked(false);
    EXPECT_EQ(Statements(h.MT_SQLStatements), QStringList{QStringLiteral("select 1 from dual")});
    QWidget* panel = h.widget();
    h.hide();
    h.show();
    EXPECT_EQ(h.widget(), panel) << "made once";
}

TEST_F(StatementsHistoryTest, ARunOfStatementsReachesTheGridOnceAfterItsLastOne)
{
    History h;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !h.LoadRunning(); }));
    QAbstractItemModel* shown = h.DBGridSQLStatementsHistory->model();
    int inserts = 0, resets = 0;
    QObject::connect(shown, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    QObject::connect(shown, &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (int i = 0; i < 50; ++i) Record(h, QStringLiteral("select %1 from dual").arg(i), 4);
    EXPECT_EQ(inserts + resets, 0) << "each row would cost the grid a pass over all of its rows";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return shown->rowCount() == 50; }));
    EXPECT_EQ(inserts, 0);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(h.DBGridSQLStatementsHistory->currentIndex().row(), 0) << "the newest row is the current one";

    // A command on the panel shows what was recorded at once.
    Record(h, QStringLiteral("select 'last' from dual"), 4);
    h.EditSearch->setText(QStringLiteral("last"));
    EXPECT_EQ(shown->rowCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Two running copies: this test binary runs twice as the copies, on one settings folder.

namespace {

const char* const kCopyDir = "KESTRIN_TEST_HISTORY_COPY_DIR";
const char* const kCopyName = "KESTRIN_TEST_HISTORY_COPY_NAME";

QString Signal(const QString& dir, const QString& name)
{
    return QDir(dir).filePath(name + QStringLiteral(".signal"));
}

void Raise(const QString& file)
{
    QFile f(file + QStringLiteral(".tmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".tmp"), file));
}

void WaitFor(const QString& file)
{
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(file); }, 60000)) << file.toStdString();
}

} // namespace

// One copy: run only by StatementsHistoryTest.EachCopysRowsAndDeletesSurviveTheOthersSave.
TEST_F(StatementsHistoryTest, DISABLED_OneCopy)
{
    const QString dir = qEnvironmentVariable(kCopyDir);
    const QString name = qEnvironmentVariable(kCopyName);
    ASSERT_FALSE(dir.isEmpty() || name.isEmpty());
    UFunc::SetProgramDir(dir);   // portable: the settings folder is dir
    {
        auto h = Restarted();
        Record(*h, QStringLiteral("select 'from %1' from dual").arg(name), 4);
        if (name == QLatin1String("A")) {
            // A deletes a row both copies read at start.
            db::TMemTableEh* t = h->MT_SQLStatements;
            ASSERT_TRUE(t->Locate(QStringLiteral("Statement"), QStringLiteral("select 'shared 1' from dual")));
            Ui.Answer(vcl::IDYES);
            h->bDelete->click();
        }
        Raise(Signal(dir, name + QStringLiteral(".ready")));
        WaitFor(Signal(dir, name == QLatin1String("A") ? QStringLiteral("B.ready") : QStringLiteral("A.done")));
    }   // the copy ends: its history is saved
    Raise(Signal(dir, name + QStringLiteral(".done")));
    UFunc::SetProgramDir(QString());
}

TEST_F(StatementsHistoryTest, EachCopysRowsAndDeletesSurviveTheOthersSave)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();   // the two copies are started programs
    QTemporaryDir dir;
    QFile(QDir(dir.path()).filePath(QStringLiteral("portable.ini"))).open(QIODevice::WriteOnly);
    UFunc::SetProgramDir(dir.path());
    {
        History h;
        Record(h, QStringLiteral("select 'shared 1' from dual"), 4);
        Record(h, QStringLiteral("select 'shared 2' from dual"), 4);
    }
    UFunc::SetProgramDir(QString());
    testsupport::RunTwoCopies(dir.path(), kCopyDir, kCopyName, QStringLiteral("StatementsHistoryTest.DISABLED_OneCopy"), 120000);
    UFunc::SetProgramDir(dir.path());
    QStringList rows = Statements(Restarted()->MT_SQLStatements);
    UFunc::SetProgramDir(QString());
    rows.sort();
    EXPECT_EQ(rows, QStringList({"select 'from A' from dual", "select 'from B' from dual", "select 'shared 2' from dual"}));
}

TEST_F(StatementsHistoryTest, APanelGoneWhileItsLoadEndsTakesNoEndOfIt)
{
    {
        History h;
        for (int i = 1; i <= 5; ++i) Record(h, QStringLiteral("select %1 from dual").arg(i), 4);
    }
    // Panels made while another one loads and freed as their own loads end: no load's end may
    // reach a panel that is gone (the end is handed over on the worker as the panel goes).
    for (int round = 0; round < 150; ++round) {
        auto first = std::make_unique<History>();
        auto second = std::make_unique<History>();
        first.reset();
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !second->LoadRunning(); })) << round;
        ASSERT_EQ(second->MT_SQLStatements->RecordCount(), 5) << round;
        second.reset();
        QCoreApplication::sendPostedEvents();
    }
}
