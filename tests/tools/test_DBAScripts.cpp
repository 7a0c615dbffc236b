// The DBA scripts: the delivered file copied at the first start, the DBA menu rebuilt from the
// user's file, and the "DBA Scripts Config" editor (Add, Del, Post, Up, Down, Close, Save) with
// its file shared by another running copy or found damaged.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "core/UDM_Pref.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "shell/UFrmMain.h"
#include "support/ScriptedUI.h"
#include "tools/UFrmConfigScripts.h"

namespace {

// One row for WriteScripts. The members stand in the order in which the values are handed to
// AppendRecord, which has to match the field order of MT_Scripts. Npp sorts the scripts, and
// Visible decides whether a script gets a menu item.
struct TScript {
    int ID;
    QString Name;
    QString Script;
    int Npp;
    bool Visible;
};

// Fixture that runs the main form and the preferences module from a temporary program folder. A
// test writes a scripts file with WriteScripts, builds the menu with UpdateDBAMenu and works in
// the editor through Config and Click. It then compares three views of the same data: the file
// (FileRows), the table in memory (Rows) and the menu (ItemTexts, ScriptItems). Menu and editor
// share one table, DM_Pref->MT_Scripts, so an edit in the dialog is visible there before it is
// saved.
class DBAScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program folder is set before the forms exist, so that whatever they look up while
        // being built is found under the temporary folder.
        UFunc::SetProgramDir(Program.path());
        // Some tests need a start without a user's file, so the settings folder is removed both
        // before and after each test.
        QDir(UFunc::GetProgramSettingsDir()).removeRecursively();
        FrmMain = new TFrmMain();
        DM_Pref = new TDM_Pref();
        // Taken while no script has been listed yet. The expected menu is then the script names
        // followed by these captions.
        Fixed = ItemTexts();
    }
    void TearDown() override
    {
        delete DM_Pref;
        delete FrmMain;
        QDir(UFunc::GetProgramSettingsDir()).removeRecursively();
        UFunc::SetProgramDir(QString());
        // The list of damaged files outlives the fixture. Taking it here leaves no report behind
        // for a test that expects exactly one.
        rtl::TakeDamagedFiles();
    }

    static void WriteScripts(const QString& file, const QList<TScript>& rows)
    {
        db::TMemTableEh t;
        // The field definitions are copied from the live table, so the file has the structure the
        // program reads. DM_Pref therefore has to exist before this is called.
        for (db::TField* f : DM_Pref->MT_Scripts->Fields()) t.FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
        t.CreateDataSet();
        for (const TScript& r : rows) t.AppendRecord({r.ID, r.Name, r.Script, r.Npp, r.Visible});
        // The folder may be missing, since SetUp removes the settings folder and the temporary
        // program folder starts empty.
        QDir().mkpath(QFileInfo(file).absolutePath());
        TMemTableEhHelper::SaveToXMLFile(&t, file);
    }
    // The rows of a scripts file as "ID:Name:Npp:Visible", in Npp order.
    static QStringList FileRows(const QString& file)
    {
        db::TMemTableEh t;
        for (db::TField* f : DM_Pref->MT_Scripts->Fields()) t.FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
        t.CreateDataSet();
        // Sorting by Npp makes the result independent of the order in which the rows stand in the
        // file.
        t.SetSortOrder(QStringLiteral("npp"));
        TMemTableEhHelper::LoadFromXMLFile(&t, file);
        return Rows(&t);
    }
    static QStringList Rows(db::TMemTableEh* t)
    {
        QStringList out;
        // Rows are read by their position in the view, without First or Next, because this is also
        // called in the middle of an edit, where the current row decides what the next button acts
        // on. A visible script A with ID 1 and Npp 1 gives "1:A:1:1".
        for (int r = 0; r < t->ViewRowCount(); ++r) {
            const auto v = [&](const char* f) { return t->RowValue(r, t->FieldByName(QString::fromLatin1(f))); };
            out << QStringLiteral("%1:%2:%3:%4").arg(v("ID").toInt()).arg(v("Name").toString()).arg(v("Npp").toInt())
                       .arg(v("Visible").toBool() ? 1 : 0);
        }
        return out;
    }
    // The captions of the DBA menu, separators as "-".
    static QStringList ItemTexts()
    {
        QStringList out;
        for (QAction* a : FrmMain->DBA1->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    static QStringList ScriptItems()
    {
        QStringList out;
        for (QAction* a : FrmMain->DBA1->actions())
            if (a->objectName().startsWith(QLatin1String("NDBA___item"))) out << a->text();
        return out;
    }
    // Runs DBA › Config... with the handler acting on the dialog.
    void Config(const std::function<void(TFrmConfigScripts*)>& act)
    {
        // The handler is registered before the action is triggered, since triggering opens the
        // dialog and the handler does its work inside it. A failed ASSERT in there leaves only the
        // lambda; the test itself goes on.
        Ui.OnDialog([act](QDialog* d) {
            auto* dlg = qobject_cast<TFrmConfigScripts*>(d);
            ASSERT_NE(dlg, nullptr);
            act(dlg);
        });
        FrmMain->findChild<QAction*>(QStringLiteral("Config1"))->trigger();
    }
    static void Click(QDialog* d, const char* action)
    {
        QAction* a = d->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        // Triggering a disabled action does nothing and reports nothing, so without this check a
        // wrong button state would pass as a click.
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    QString UserFile() const { return UFrmConfigScripts::GetDBAScriptsFile(); }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Program;
    QStringList Fixed;
};

} // namespace

TEST_F(DBAScripts, TheFirstStartCopiesTheDeliveredFileAndListsItsVisibleScripts)
{
    const QString origin = UFrmConfigScripts::GetDBAScriptsOriginFile();
    EXPECT_EQ(QDir::cleanPath(origin), QDir::cleanPath(Program.filePath(QStringLiteral("Templates/DBAScripts.xml"))));
    WriteScripts(origin, {{1, "Sessions", "select * from v$session", 1, true},
                          {2, "Hidden", "select 2 from dual", 2, false},
                          {3, "Locks", "select * from v$lock", 3, true}});
    // The copy is made only where the user has no file yet, so this has to hold for the next line
    // to test anything.
    ASSERT_FALSE(QFileInfo::exists(UserFile()));
    UFrmConfigScripts::UpdateDBAMenu();
    ASSERT_TRUE(QFileInfo::exists(UserFile()));
    // Compared as rows, so the two files need not be identical byte for byte.
    EXPECT_EQ(FileRows(UserFile()), FileRows(origin));
    // The hidden script stays in the file with no item; the fixed items follow the scripts.
    EXPECT_EQ(ItemTexts(), QStringList({"Sessions", "Locks"}) + Fixed);
    // A second rebuild leaves one item a script.
    UFrmConfigScripts::UpdateDBAMenu();
    EXPECT_EQ(ItemTexts(), QStringList({"Sessions", "Locks"}) + Fixed);
    // The item carries a number from its row, not its place in the menu: Locks is the second item
    // but has ID 3, because the hidden script before it got no item.
    EXPECT_EQ(FrmMain->DBA1->actions()[1]->data().toInt(), 3);
}

TEST_F(DBAScripts, TheDeliveredFileHoldsQueriesThatTheFirstStartLists)
{
    // The file the build puts beside the program.
    const QString delivered = QStringLiteral(KESTRIN_SOURCE_DIR "/tools/Templates/DBAScripts.xml");
    // QFile::copy does not create folders, so the target folder has to be there first.
    QDir().mkpath(Program.filePath(QStringLiteral("Templates")));
    ASSERT_TRUE(QFile::copy(delivered, UFrmConfigScripts::GetDBAScriptsOriginFile()));
    UFrmConfigScripts::UpdateDBAMenu();
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    // Guards the loop below, which would pass without checking anything if the table were empty.
    ASSERT_GT(t->RecordCount(), 3);
    QStringList names;
    for (t->First(); !t->Eof(); t->Next()) {
        names << t->FieldByName(QStringLiteral("Name"))->AsString();
        EXPECT_TRUE(t->FieldByName(QStringLiteral("Script"))->AsString().startsWith(QLatin1String("select ")))
            << names.last().toStdString();
    }
    // All names of the table are expected in the menu in the same order, so a delivered script
    // marked as not visible would fail here.
    EXPECT_EQ(ScriptItems(), names);
}

TEST_F(DBAScripts, NoFileAnywhereLeavesTheFixedItemsAndADamagedOneIsKeptAsideAndNamed)
{
    UFrmConfigScripts::UpdateDBAMenu();
    EXPECT_EQ(ItemTexts(), Fixed);

    QDir().mkpath(QFileInfo(UserFile()).absolutePath());
    QFile f(UserFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The XML breaks off with its elements still open, so it cannot be read as a scripts file.
    f.write("<?xml version=\"1.0\"?><memtableeh><fields>");
    f.close();
    UFrmConfigScripts::UpdateDBAMenu();
    EXPECT_EQ(ItemTexts(), Fixed);
    const QList<rtl::TDamagedFile> damaged = rtl::TakeDamagedFiles();
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(QDir::cleanPath(damaged[0].FileName), QDir::cleanPath(UserFile()));
    // The report names both the original file and the place where its content was kept, which is
    // read back below byte for byte.
    ASSERT_FALSE(damaged[0].KeptAs.isEmpty());
    QFile kept(damaged[0].KeptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("<?xml version=\"1.0\"?><memtableeh><fields>"));
}

TEST_F(DBAScripts, UpOnTheFirstAndDownOnTheLastDoNothingAndEqualNumbersPutTheMovedRowFirst)
{
    WriteScripts(UserFile(), {{1, "A", "select 1 from dual", 1, true}, {2, "B", "select 2 from dual", 2, true}});
    UFrmConfigScripts::UpdateDBAMenu();
    // The editor works directly on this table, so the test can set the current row and read the
    // numbers while the dialog is open.
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    QStringList seen;
    Config([&](TFrmConfigScripts* d) {
        // The buttons act on the table's current row, so it is set before each move. At the edges
        // the numbers have to stay 1 and 2.
        t->First();
        Click(d, "tbUp");
        seen << Rows(t).join(u' ');
        t->Last();
        Click(d, "tbDown");
        seen << Rows(t).join(u' ');
        // Down on the first swaps the two numbers.
        t->First();
        // A had 1 and B had 2; after the swap B has 1 and A has 2, and the sorted view lists B
        // first.
        Click(d, "tbDown");
        seen << Rows(t).join(u' ');
        // Two new rows, both numbered 0: Up on the second numbers them 1 and -1.
        t->EmptyTable();
        Click(d, "tbAdd");
        Click(d, "tbPost");
        Click(d, "tbAdd");
        Click(d, "tbPost");
        seen << Rows(t).join(u' ');
        t->Last();
        Click(d, "tbUp");
        seen << Rows(t).join(u' ');
        Click(d, "tbClose");
    });
    EXPECT_EQ(seen, QStringList({"1:A:1:1 2:B:2:1", "1:A:1:1 2:B:2:1", "2:B:1:1 1:A:2:1",
                                 "1:New script:0:1 2:New script:0:1", "2:New script:-1:1 1:New script:1:1"}));
    // Close put the table back to the file.
    EXPECT_EQ(Rows(t), QStringList({"1:A:1:1", "2:B:2:1"}));
    EXPECT_EQ(ScriptItems(), QStringList({"A", "B"}));
}

TEST_F(DBAScripts, AFirstNewRowGetsIDOneWithTheDefaults)
{
    QString script;
    QStringList rows;
    // Starts as true, the opposite of what is expected, so the check after the dialog fails if the
    // handler never ran.
    bool postEnabled = true;
    Config([&](TFrmConfigScripts* d) {
        postEnabled = d->tbPost->isEnabled();
        Click(d, "tbAdd");
        EXPECT_TRUE(d->tbPost->isEnabled());
        EXPECT_TRUE(d->tbCancel->isEnabled());
        Click(d, "tbPost");
        EXPECT_FALSE(d->tbPost->isEnabled());
        // Text and rows are taken while the dialog is open, because Close then discards the new
        // row: there is no file that holds it.
        script = d->DBSyntaxMemo1->Text();
        rows = Rows(DM_Pref->MT_Scripts);
        Click(d, "tbClose");
    });
    EXPECT_FALSE(postEnabled);
    EXPECT_EQ(rows, QStringList({"1:New script:0:1"}));
    EXPECT_EQ(script, QStringLiteral("select * from "));
}

TEST_F(DBAScripts, CloseAndEscapeDiscardWhileSaveWritesAndRebuildsTheMenu)
{
    WriteScripts(UserFile(), {{1, "A", "select 1 from dual", 1, true}, {2, "B", "select 2 from dual", 2, false}});
    UFrmConfigScripts::UpdateDBAMenu();
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    const auto editFirst = [t](TFrmConfigScripts* d, const QString& text) {
        t->First();
        // Setting the text in the memo is enough to put the table into edit state; nobody calls
        // Edit. The change stays unposted, which is what Close and Escape have to throw away.
        d->DBSyntaxMemo1->SetText(text);
        EXPECT_EQ(t->State(), db::dsEdit);
    };
    for (const char* how : {"tbClose", "Escape"}) {
        Config([&](TFrmConfigScripts* d) {
            editFirst(d, QStringLiteral("select 'unsaved' from dual"));
            if (QLatin1String(how) == QLatin1String("Escape")) QTest::keyClick(d, Qt::Key_Escape);
            else Click(d, how);
            EXPECT_FALSE(d->isVisible()) << how;
        });
        t->First();
        // Read from the shared table after the dialog has gone, so this shows that the edit was
        // undone there too and not just kept out of the file.
        EXPECT_EQ(t->FieldByName(QStringLiteral("Script"))->AsString(), QStringLiteral("select 1 from dual")) << how;
    }
    // Save: the edit, a new visible script and the hidden one shown.
    const QString big = QStringLiteral("select '") + QString(40000, u'x') + QStringLiteral("' from dual");
    Config([&](TFrmConfigScripts* d) {
        editFirst(d, big);
        // The edit of A is still unposted when Add is clicked. The long text is found again at the
        // end, so moving on to a new row keeps it.
        Click(d, "tbAdd");
        t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("C"));
        t->FieldByName(QStringLiteral("Npp"))->SetAsInteger(3);
        Click(d, "tbPost");
        ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 2));
        // This edit is not posted either: Save has to take it along, and row 2 does come out as
        // visible in the file.
        t->Edit();
        t->FieldByName(QStringLiteral("Visible"))->SetAsBoolean(true);
        Click(d, "tbSave");
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(FileRows(UserFile()), QStringList({"1:A:1:1", "2:B:2:1", "3:C:3:1"}));
    EXPECT_EQ(ScriptItems(), QStringList({"A", "B", "C"}));
    // The long script is kept whole, in the file and in what the item runs.
    t->First();
    EXPECT_EQ(t->FieldByName(QStringLiteral("Script"))->AsString(), big);
}

TEST_F(DBAScripts, DelAsksAndSaveKeepsWhatAnotherCopySavedMeanwhile)
{
    WriteScripts(UserFile(), {{1, "A", "select 1 from dual", 1, true}, {2, "B", "select 2 from dual", 2, true}});
    UFrmConfigScripts::UpdateDBAMenu();
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    Config([&](TFrmConfigScripts* d) {
        // The other copy saved meanwhile: B renamed, D added with the ID this copy gives next.
        WriteScripts(UserFile(), {{1, "A", "select 1 from dual", 1, true}, {2, "B2", "select 2 from dual", 2, true},
                                  {3, "D", "select 4 from dual", 4, true}});
        Ui.Answer(vcl::IDNO);
        t->First();
        Click(d, "tbDel");
        // After the answer "No" both rows are still there; the second click, answered "Yes",
        // deletes A.
        EXPECT_EQ(t->RecordCount(), 2);
        Ui.Answer(vcl::IDYES);
        Click(d, "tbDel");   // A goes
        Click(d, "tbAdd");
        t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("E"));
        t->FieldByName(QStringLiteral("Npp"))->SetAsInteger(5);
        // Save is clicked with the new row not yet posted. By itself the table would number it 3,
        // but D holds 3 in the file by now, so E ends up with 4.
        Click(d, "tbSave");
    });
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList({"Delete record?", "Delete record?"}));
    // A deleted here, B2 and D kept from there, E added here under a free ID.
    EXPECT_EQ(FileRows(UserFile()), QStringList({"2:B2:2:1", "3:D:4:1", "4:E:5:1"}));
    // The menu shows the merged rows, including D, which this copy never had in its own table
    // before saving.
    EXPECT_EQ(ScriptItems(), QStringList({"B2", "D", "E"}));
}

TEST_F(DBAScripts, AFileDamagedBeforeSaveIsKeptAsideAndTheTableWrittenWhole)
{
    WriteScripts(UserFile(), {{1, "A", "select 1 from dual", 1, true}});
    UFrmConfigScripts::UpdateDBAMenu();
    Config([&](TFrmConfigScripts* d) {
        // Another program cut the file off meanwhile.
        QFile f(UserFile());
        // Opening for writing alone empties the file first, so just the broken beginning written
        // below is left of it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><memtableeh><fields><field>");
        f.close();
        Click(d, "tbAdd");
        DM_Pref->MT_Scripts->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("B"));
        DM_Pref->MT_Scripts->FieldByName(QStringLiteral("Npp"))->SetAsInteger(2);
        // There are no readable rows in the file to merge with, so the rows in memory are what
        // gets written: A as loaded at the start, and the new B, still unposted at this point.
        Click(d, "tbSave");
    });
    EXPECT_EQ(FileRows(UserFile()), QStringList({"1:A:1:1", "2:B:2:1"}));
    EXPECT_EQ(ScriptItems(), QStringList({"A", "B"}));
    const QList<rtl::TDamagedFile> damaged = rtl::TakeDamagedFiles();
    ASSERT_EQ(damaged.size(), 1);
    QFile kept(damaged[0].KeptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // What the other program left is kept unchanged under the second name, although Save has put a
    // complete file in its place.
    EXPECT_EQ(kept.readAll(), QByteArray("<?xml version=\"1.0\"?><memtableeh><fields><field>"));
    QFile::remove(damaged[0].KeptAs);
}
