// The Files panel on temporary folders: filters, the lazy tree, the popup's
// commands, "UD_Files.xml" and the folder editor.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/UFunc.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmFileDirectoryEditor.h"
#include "shell/UFrmFiles.h"
#include "support/ScriptedUI.h"

#include "ShellFixture.h"

namespace {

// One row of the folder list, in the order the tests' brace lists fill it. ImgInd is a QVariant so
// that a row can leave its icon empty, which an int could not tell from icon 0. Npp sets the shown
// order, independent of ID.
struct TFolderRow {
    int ID;
    QString Folder;
    bool IncludeSubdir;
    QString IncludeFilter;
    QString ExcludeFilter;
    QString Description;
    QVariant ImgInd;
    int Npp;
};

// Creates the parent folders first, because opening a file for writing does not make them. The
// text is fixed, and PopupCommands compares an opened window with it. A failed ASSERT returns from
// this helper only; the calling test goes on.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("select 1 from dual;\n");
}

// A file that cannot be opened gives a marker text, so that it compares unequal to an empty file.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Direct children only, in shown order. It expands nothing, so a folder that has not been opened
// yet gives an empty list.
QStringList Captions(const QTreeWidgetItem* node)
{
    QStringList captions;
    for (int i = 0; i < node->childCount(); ++i) captions << node->child(i)->text(0);
    return captions;
}

// Starts the program without splash or logon and keeps the test files in a temporary folder. A
// test usually writes the list with WriteFolders and then calls ShowPanel, which makes the panel
// read it; only after a node is expanded can Find and Select reach what is below it.
class FilesPanel : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        // Removed before Start, so that a list left by an earlier run cannot be read while the
        // program starts.
        QFile::remove(GetXMLFileName());
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        Root = Dir.path();
    }
    void TearDown() override
    {
        // The program closes first; a list written during closing is then removed as well.
        shelltest::TShellFixture::TearDown();
        QFile::remove(GetXMLFileName());
    }

    // Saves the rows through the panel's own table, so the file has the format the panel reads.
    // The table is emptied again afterwards, so rows seen later must have come from the file.
    void WriteFolders(const QList<TFolderRow>& rows)
    {
        db::TMemTableEh* t = FrmFiles->MT_Files;
        // Rows still loaded from an earlier showing would otherwise be saved along with the new
        // ones.
        t->EmptyTable();
        // Values go in by position. The empty QVariant fills the field between the icon and Npp,
        // which TFolderRow does not carry.
        for (const TFolderRow& r : rows)
            t->AppendRecord({r.ID, r.Folder, r.IncludeSubdir, r.IncludeFilter, r.ExcludeFilter, r.Description, r.ImgInd, QVariant(), r.Npp});
        TMemTableEhHelper::SaveToXMLFile(t, GetXMLFileName());
        t->EmptyTable();
    }
    // Hides the panel first, because show() on a visible widget does nothing and the panel would
    // not look at the file again.
    void ShowPanel()
    {
        FrmFiles->hide();
        FrmFiles->show();
        // In front of the object browser's tab, as the View menu's item brings it: a panel
        // behind a tab is made when it comes in front.
        FrmFiles->raise();
    }
    QTreeWidget* Tree() const { return FrmFiles->TVFiles; }
    // Searches all levels, but only nodes that have been read in. With equal captions the first
    // match wins; without a match the result is null.
    QTreeWidgetItem* Find(const QString& caption) const
    {
        const QList<QTreeWidgetItem*> found = Tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Replaces the selection. Each caption must name a node already in the tree, so its folder has
    // to be expanded beforehand.
    void Select(const QStringList& captions)
    {
        Tree()->clearSelection();
        for (const QString& c : captions) Find(c)->setSelected(true);
    }

    // Deletes the folder and everything in it when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir Dir;
    QString Root;
    testsupport::TScriptedUI Ui;
};

} // namespace

// The result is grouped by mask in the order the masks are written, and sorted by name within a
// mask with capitals first: "*.pck; *.sql" puts c.pck and e.Pck ahead of D.SQL, a.sql and b.sql.
// Matching itself ignores case.
TEST_F(FilesPanel, FiltersListInMaskOrderAndDropExclusions)
{
    for (const char* name : {"b.sql", "a.sql", "c.pck", "D.SQL", "readme", "x.bak", "y.~", "k.~sql", "z.filesinfo", "q.info",
                             "e.Pck"})
        Touch(Dir.filePath(QString::fromLatin1(name)));
    QDir().mkdir(Dir.filePath(QStringLiteral("sub.sql")));   // folders are never files
    // Semicolons and spaces both separate masks, and a bare word means an extension. Exclusions
    // compare the whole extension: "*.~*;files.info" drops y.~ and z.filesinfo but keeps k.~sql
    // and q.info. An empty include filter takes every file.
    struct TCase {
        const char* Include;
        const char* Exclude;
        QStringList Files;
    } cases[] = {
        {"sql;pck", "", {"D.SQL", "a.sql", "b.sql", "c.pck", "e.Pck"}},
        {"*.pck; *.sql", "", {"c.pck", "e.Pck", "D.SQL", "a.sql", "b.sql"}},
        {"sql pck", "", {"D.SQL", "a.sql", "b.sql", "c.pck", "e.Pck"}},
        {"SQL", "", {"D.SQL", "a.sql", "b.sql"}},
        {"", "", {"D.SQL", "a.sql", "b.sql", "c.pck", "e.Pck", "k.~sql", "q.info", "readme", "x.bak", "y.~", "z.filesinfo"}},
        {"", "*.~*;files.info", {"D.SQL", "a.sql", "b.sql", "c.pck", "e.Pck", "k.~sql", "q.info", "readme", "x.bak"}},
        {"", "*.BAK;sql", {"c.pck", "e.Pck", "k.~sql", "q.info", "readme", "y.~", "z.filesinfo"}},
        {"txt", "", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TFrmFiles::ListFiles(Root, QString::fromLatin1(c.Include), QString::fromLatin1(c.Exclude)), c.Files)
            << c.Include << " / " << c.Exclude;
}

// Three roots cover a folder with subfolders, one without them, and one that does not exist on
// disk.
TEST_F(FilesPanel, RootsInOrderOpenLazilyIntoFoldersThenFiles)
{
    Touch(Dir.filePath(QStringLiteral("scripts/b.sql")));
    Touch(Dir.filePath(QStringLiteral("scripts/a.pck")));
    // Its extension is "sql~", which the filter "pck;sql" must not take for "sql".
    Touch(Dir.filePath(QStringLiteral("scripts/x.sql~")));
    Touch(Dir.filePath(QStringLiteral("scripts/inner/deep.sql")));
    Touch(Dir.filePath(QStringLiteral("flat/one.sql")));
    QDir().mkpath(Dir.filePath(QStringLiteral("flat/hidden")));
    // The Npp values 2, 1, 3 put the second row on top, so the tree cannot simply follow file
    // order or ID. The path of "flat" ends in a slash to check that the file paths built from it
    // do not get a double one.
    WriteFolders({{1, Dir.filePath(QStringLiteral("scripts")), true, QStringLiteral("pck;sql"), QString(), QStringLiteral("Scripts"), 28, 2},
                  {2, Dir.filePath(QStringLiteral("flat")) + u'/', false, QStringLiteral("sql"), QString(), QStringLiteral("Flat"), QVariant(), 1},
                  {3, Dir.filePath(QStringLiteral("gone")), true, QString(), QString(), QStringLiteral("Missing"), 0, 3}});
    ShowPanel();
    ASSERT_EQ(Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("Flat"));
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), QStringLiteral("Scripts"));
    EXPECT_EQ(Tree()->topLevelItem(2)->text(0), QStringLiteral("Missing"));
    QTreeWidgetItem* scripts = Tree()->topLevelItem(1);
    EXPECT_EQ(scripts->childCount(), 0);   // nothing read before it opens
    const TtnDataFile root = TTreeNodeHelper::GetData(scripts);
    EXPECT_TRUE(root.IsFolder);
    EXPECT_EQ(root.ID, 1);
    EXPECT_EQ(root.ImageIndex, 28);
    // The row's icon was left empty, which reads as image 0.
    EXPECT_EQ(TTreeNodeHelper::GetData(Tree()->topLevelItem(0)).ImageIndex, 0);

    // Expanding is what reads the folder. Subfolders come first, then files in mask order, so
    // a.pck stands before b.sql because "pck" is written first.
    scripts->setExpanded(true);
    EXPECT_EQ(Captions(scripts), QStringList({"inner", "a.pck", "b.sql"}));
    // A subfolder has no row of its own: it carries the ID of its root's row, but not the root's
    // icon 28.
    const TtnDataFile inner = TTreeNodeHelper::GetData(scripts->child(0));
    EXPECT_TRUE(inner.IsFolder);
    EXPECT_EQ(inner.ID, 1);
    EXPECT_EQ(inner.ImageIndex, 0);
    EXPECT_EQ(inner.AFilePath, Dir.filePath(QStringLiteral("scripts/inner")));
    const TtnDataFile file = TTreeNodeHelper::GetData(scripts->child(2));
    EXPECT_FALSE(file.IsFolder);
    EXPECT_EQ(file.ImageIndex, 75);
    EXPECT_EQ(file.AFilePath, Dir.filePath(QStringLiteral("scripts/b.sql")));
    // A level below uses the root's filters; a new file shows at the next opening.
    scripts->child(0)->setExpanded(true);
    EXPECT_EQ(Captions(scripts->child(0)), QStringList({"deep.sql"}));
    Touch(Dir.filePath(QStringLiteral("scripts/c.sql")));
    // The node has to be closed first, since expanding one that is already open signals nothing
    // and would read nothing.
    scripts->setExpanded(false);
    scripts->setExpanded(true);
    EXPECT_EQ(Captions(scripts), QStringList({"inner", "a.pck", "b.sql", "c.sql"}));

    QTreeWidgetItem* flat = Tree()->topLevelItem(0);
    flat->setExpanded(true);
    EXPECT_EQ(Captions(flat), QStringList({"one.sql"}));   // its folders are not included
    EXPECT_EQ(TTreeNodeHelper::GetData(flat->child(0)).AFilePath, Dir.filePath(QStringLiteral("flat/one.sql")));
    QTreeWidgetItem* missing = Tree()->topLevelItem(2);
    // A folder that is not there opens empty and without a message, which the last check of the
    // test confirms.
    missing->setExpanded(true);
    EXPECT_EQ(missing->childCount(), 0);

    FrmFiles->tbCollapseAll->trigger();
    EXPECT_FALSE(scripts->isExpanded());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

// The expanded state serves as the marker: a rebuilt tree starts closed, so a node still open
// proves that the tree was kept.
TEST_F(FilesPanel, ShowingAgainKeepsTheTreeUnlessTheFileChanged)
{
    Touch(Dir.filePath(QStringLiteral("a.sql")));
    WriteFolders({{1, Root, true, QString(), QString(), QStringLiteral("One"), 0, 0}});
    ShowPanel();
    Tree()->topLevelItem(0)->setExpanded(true);
    // A docked panel shows again when its tab is chosen.
    ShowPanel();
    EXPECT_TRUE(Tree()->topLevelItem(0)->isExpanded());
    // Only the description differs, and "Two" is as long as "One", so the size of the file alone
    // would not reveal the change.
    WriteFolders({{1, Root, true, QString(), QString(), QStringLiteral("Two"), 0, 0}});
    ShowPanel();
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("Two"));
    EXPECT_FALSE(Tree()->topLevelItem(0)->isExpanded());
}

// The link top/a/up leads back to top, so following it would give a/up/a/up without end. It must
// still be listed, but stay unread.
TEST_F(FilesPanel, ExpandAllReadsEveryLevelButNotALinkBackUp)
{
    Touch(Dir.filePath(QStringLiteral("top/a/b/c.sql")));
    // QFile::link takes the target first and the name of the new link second.
    ASSERT_TRUE(QFile::link(Dir.filePath(QStringLiteral("top")), Dir.filePath(QStringLiteral("top/a/up"))));
    WriteFolders({{1, Dir.filePath(QStringLiteral("top")), true, QString(), QString(), QStringLiteral("Top"), 0, 0}});
    ShowPanel();
    FrmFiles->tbExpandAll->trigger();
    QTreeWidgetItem* top = Tree()->topLevelItem(0);
    EXPECT_TRUE(top->isExpanded());
    ASSERT_EQ(Captions(top), QStringList({"a"}));
    QTreeWidgetItem* a = top->child(0);
    EXPECT_EQ(Captions(a), QStringList({"b", "up"}));
    EXPECT_EQ(Captions(a->child(0)), QStringList({"c.sql"}));
    EXPECT_FALSE(a->child(1)->isExpanded());
    EXPECT_EQ(a->child(1)->childCount(), 0);
}

// System calls end a path at the first NUL, so "top" plus a NUL would list top itself, and the
// second case would list the temporary folder. Such a row must stay empty, explain itself in its
// tooltip and leave its neighbour working.
TEST_F(FilesPanel, AFolderPathWithANulIsNamedOnceAndNeverListed)
{
    Touch(Dir.filePath(QStringLiteral("top/a/x.sql")));
    const QString top = Dir.filePath(QStringLiteral("top"));
    const struct {
        const char* What;
        QString Path;
    } cases[] = {
        {"ending in a NUL", top + QChar(0)},
        {"a NUL inside", Dir.path() + QChar(0) + QStringLiteral("/top")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Cleared for each case, because the single expected error is counted per case.
        Ui.Messages.clear();
        WriteFolders({{1, c.Path, true, QString(), QString(), QStringLiteral("Bad"), 0, 0},
                      {2, top, true, QString(), QString(), QStringLiteral("Good"), 0, 1}});
        ShowPanel();
        FrmFiles->tbExpandAll->trigger();
        // With this there have been two showings and one "expand all", yet exactly one error may
        // have been reported.
        ShowPanel();
        ASSERT_EQ(Tree()->topLevelItemCount(), 2);
        QTreeWidgetItem* bad = Tree()->topLevelItem(0);
        EXPECT_EQ(bad->childCount(), 0);
        EXPECT_TRUE(bad->toolTip(0).contains(QStringLiteral("NUL"))) << bad->toolTip(0).toStdString();
        EXPECT_EQ(Captions(Tree()->topLevelItem(1)), QStringList({"a"}));
        const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains(QStringLiteral("\"Bad\""))) << errors.first().toStdString();
        // The row stays as the file holds it.
        FrmFiles->MT_Files->First();
        // QString compares its full length, so a path cut off at the NUL would fail here.
        EXPECT_EQ(FrmFiles->MT_Files->FieldByName(QStringLiteral("Folder"))->AsString(), c.Path);
    }
}

// Two showings must give one report, and the unreadable file must stay byte for byte as it was,
// not be overwritten with an empty list.
TEST_F(FilesPanel, ADamagedFileIsReportedOnceAndKept)
{
    QFile f(GetXMLFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<memtableeh><fields>broken");
    // Closing flushes the buffered text; before that, ReadBytes could see an empty file.
    f.close();
    const QByteArray bytes = ReadBytes(GetXMLFileName());
    ShowPanel();
    ShowPanel();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(ReadBytes(GetXMLFileName()), bytes);
    // The empty tree offers Setup.
    FrmFiles->PMFiles->aboutToShow();
    EXPECT_TRUE(FrmFiles->Setup1->isVisible());
}

// The steps build on each other: the root expanded here stays open, and later selections use its
// nodes.
TEST_F(FilesPanel, PopupCommands)
{
    Touch(Dir.filePath(QStringLiteral("s/one.sql")));
    Touch(Dir.filePath(QStringLiteral("s/two.sql")));
    Touch(Dir.filePath(QStringLiteral("s/three.sql")));
    Touch(Dir.filePath(QStringLiteral("s/stuck.sql")));
    QDir().mkpath(Dir.filePath(QStringLiteral("s/folder")));
    WriteFolders({{1, Dir.filePath(QStringLiteral("s")), true, QStringLiteral("sql"), QString(), QStringLiteral("S"), 0, 0}});
    ShowPanel();
    Tree()->topLevelItem(0)->setExpanded(true);
    // Emitting the signal by hand runs the handlers that set up the items, without opening a menu
    // on the screen.
    FrmFiles->PMFiles->aboutToShow();
    EXPECT_FALSE(FrmFiles->Setup1->isVisible());
    EXPECT_TRUE(FrmFiles->SQLWindow1->isEnabled());
    // Windows the build lacks cannot be opened into.
    EXPECT_EQ(FrmFiles->ProgramWindow1->isEnabled(),
              static_cast<bool>(UFrmMDIChildWithScript::ScriptWindowFactory(QStringLiteral("TFrmProcWindow"))));
    EXPECT_EQ(FrmFiles->CommandWindow1->isEnabled(),
              static_cast<bool>(UFrmMDIChildWithScript::ScriptWindowFactory(QStringLiteral("TFrmCommandWindow"))));

    // "Open" on a folder does nothing; "Open as" SQL window loads the file, not bound to it.
    Select({QStringLiteral("S")});
    FrmFiles->Open1->trigger();
    FrmFiles->SQLWindow1->trigger();
    EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
    // Two files are selected but one window is expected. Both hold the same text, so the
    // comparison below holds for either.
    Select({QStringLiteral("two.sql"), QStringLiteral("one.sql")});
    FrmFiles->SQLWindow1->trigger();
    ASSERT_EQ(FrmMain->MDIChildren().size(), 1);
    auto* window = qobject_cast<TFrmMDIChildWithScript*>(FrmMain->MDIChildren().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetActiveSynMemo()->Text(), QStringLiteral("select 1 from dual;\n"));
    // Together these show the text was only copied in: no file name to save back to, nothing to
    // save, and a title for new content.
    EXPECT_TRUE(window->ScriptFileName().isEmpty());
    EXPECT_FALSE(window->FNeedSave);
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("New"))) << window->windowTitle().toStdString();

    // Delete from disk: No keeps everything; Yes deletes the files, keeps folders
    // and a file that cannot go, and names that one.
    Select({QStringLiteral("one.sql"), QStringLiteral("folder")});
    // The answer is queued before the trigger, because the question is asked while trigger() is
    // still running.
    Ui.Answer(vcl::IDNO);
    FrmFiles->Delete1->trigger();
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("s/one.sql"))));
    // A file that became a folder with content cannot be deleted as a file.
    QFile::remove(Dir.filePath(QStringLiteral("s/stuck.sql")));
    // The root is not reopened in between, so the tree still holds stuck.sql as a file while the
    // disk has a folder that is not empty.
    Touch(Dir.filePath(QStringLiteral("s/stuck.sql/inside")));
    Select({QStringLiteral("one.sql"), QStringLiteral("three.sql"), QStringLiteral("folder"), QStringLiteral("stuck.sql")});
    Ui.Answer(vcl::IDYES);
    FrmFiles->Delete1->trigger();
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("s/one.sql"))));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("s/three.sql"))));
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("s/folder"))));
    EXPECT_EQ(Captions(Tree()->topLevelItem(0)), QStringList({"folder", "stuck.sql", "two.sql"}));
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(Dir.filePath(QStringLiteral("s/stuck.sql")))) << errors.first().toStdString();
    // One question per command, however many nodes are selected: the first was answered No, the
    // second Yes.
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList({"Delete all selection file(s)?", "Delete all selection file(s)?"}));
}

namespace {

// Adds helpers for the folder editor, which works on the panel's own MT_Files table. Tests can
// therefore move through the rows or read them directly while the editor is open.
class FilesEditor : public FilesPanel {
protected:
    // Runs the folder editor with the handler acting in it; answers whether it was closed with OK.
    void Edit(const std::function<void(TFrmFileDirectoryEditor*)>& act)
    {
        // Registered before the trigger, because the dialog opens, is acted on and closes before
        // trigger() returns. A failed ASSERT in here leaves only the handler.
        Ui.OnDialog([&](QDialog* d) {
            auto* e = qobject_cast<TFrmFileDirectoryEditor*>(d);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(FrmFiles->FrmFileDirectoryEditor, e);
            act(e);
        });
        FrmFiles->tbSetup->trigger();
        // The panel must drop its pointer when the editor closes, and each queued answer must have
        // been used, so a question that was never asked fails the test.
        EXPECT_EQ(FrmFiles->FrmFileDirectoryEditor, nullptr);
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
    // Reads the current row, so the result depends on where the table stands.
    QVariant Value(const char* field) const { return FrmFiles->MT_Files->FieldByName(QString::fromLatin1(field))->Value(); }
    // ID and Npp of the rows in shown order.
    QStringList Rows() const
    {
        // Fetches values by row index instead of stepping through the table, since the tests check
        // the current row right after calling this.
        db::TMemTableEh* t = FrmFiles->MT_Files;
        QStringList rows;
        for (int row = 0; row < t->ViewRowCount(); ++row)
            rows << QStringLiteral("%1:%2").arg(t->RowValue(row, t->FieldByName(QStringLiteral("ID"))).toInt())
                        .arg(t->RowValue(row, t->FieldByName(QStringLiteral("Npp"))).toInt());
        return rows;
    }
};

} // namespace

// The new ID is the largest one plus one: 1 for an empty list, and 4 for the IDs 1 and 3. Counting
// rows would give 3 there, which is taken.
TEST_F(FilesEditor, AddNumbersOneAboveTheLargestWithTheDefaults)
{
    ShowPanel();
    Edit([&](TFrmFileDirectoryEditor* e) {
        e->tbAdd->trigger();
        EXPECT_EQ(Value("ID").toInt(), 1);
        EXPECT_EQ(Value("Description").toString(), QStringLiteral("New"));
        EXPECT_TRUE(Value("IncludeSubdir").toBool());
        EXPECT_EQ(Value("ExcludeFilter").toString(), QStringLiteral("*.~*;files.info"));
        EXPECT_EQ(e->EDescription->text(), QStringLiteral("New"));
        EXPECT_TRUE(e->CBIncludeSubdir->isChecked());
        // Post is available while the new row is pending and goes grey once it is stored.
        EXPECT_TRUE(e->tbPost->isEnabled());
        e->tbPost->trigger();
        EXPECT_FALSE(e->tbPost->isEnabled());
    });
    WriteFolders({{1, Root, true, QString(), QString(), QStringLiteral("One"), 0, 1},
                  {3, Root, true, QString(), QString(), QStringLiteral("Three"), 0, 2}});
    ShowPanel();
    Edit([&](TFrmFileDirectoryEditor* e) {
        // Moves the icon choice away from the first entry, so that its return to 0 for the new row
        // can be seen.
        e->CBObjectsIcons->setCurrentIndex(5);
        e->tbAdd->trigger();
        EXPECT_EQ(Value("ID").toInt(), 4);
        EXPECT_EQ(e->CBObjectsIcons->currentIndex(), 0);
        EXPECT_EQ(e->EPath->text(), QString());
    });
}

// Moving a row exchanges its Npp with its neighbour's. When all are 0 an exchange changes nothing,
// so the rows must first be numbered 1, 2, 3.
TEST_F(FilesEditor, UpAndDownWithEqualNumbersNumberTheRowsFirst)
{
    WriteFolders({{1, Root, true, QString(), QString(), QStringLiteral("A"), 0, 0},
                  {2, Root, true, QString(), QString(), QStringLiteral("B"), 0, 0},
                  {3, Root, true, QString(), QString(), QStringLiteral("C"), 0, 0}});
    ShowPanel();
    Edit([&](TFrmFileDirectoryEditor* e) {
        EXPECT_EQ(Rows(), QStringList({"1:0", "2:0", "3:0"}));
        e->tbUp->trigger();   // the first row stays
        EXPECT_EQ(Rows(), QStringList({"1:0", "2:0", "3:0"}));
        FrmFiles->MT_Files->Last();
        // From the last row: numbering gives 1:1, 2:2, 3:3, then IDs 3 and 2 exchange numbers,
        // giving 1:1, 3:2, 2:3. The earlier refused move left the zeros untouched.
        e->tbUp->trigger();
        EXPECT_EQ(Rows(), QStringList({"1:1", "3:2", "2:3"}));
        EXPECT_EQ(Value("ID").toInt(), 3);
        e->tbUp->trigger();
        EXPECT_EQ(Rows(), QStringList({"3:1", "1:2", "2:3"}));
        // The first step down gives 1:1, 3:2, 2:3 and the second 1:1, 2:2, 3:3. The current row
        // stays on ID 3 throughout, so repeated clicks move the same folder.
        e->tbDown->trigger();
        e->tbDown->trigger();
        EXPECT_EQ(Rows(), QStringList({"1:1", "2:2", "3:3"}));
        EXPECT_EQ(Value("ID").toInt(), 3);
        e->tbDown->trigger();   // the last row stays
        EXPECT_EQ(Rows(), QStringList({"1:1", "2:2", "3:3"}));
        EXPECT_TRUE(e->isEnabled());
    });
}

// ImgInd holds an image number, not a position in the list: 72 is valid although the list has only
// 31 entries. The rows cover two known icons, an unknown one and an empty one.
TEST_F(FilesEditor, TheIconFollowsTheRowAndTheChoiceGoesToTheRow)
{
    WriteFolders({{1, Root, true, QString(), QString(), QStringLiteral("A"), 28, 1},
                  {2, Root, true, QString(), QString(), QStringLiteral("B"), 72, 2},
                  {3, Root, true, QString(), QString(), QStringLiteral("C"), 999, 3},
                  {4, Root, true, QString(), QString(), QStringLiteral("D"), QVariant(), 4}});
    ShowPanel();
    Edit([&](TFrmFileDirectoryEditor* e) {
        EXPECT_EQ(e->CBObjectsIcons->count(), 31);
        EXPECT_EQ(e->CBObjectsIcons->currentText(), QStringLiteral("Black button"));
        // The table is moved directly, not through the editor's controls, so the icon list has to
        // follow the data.
        FrmFiles->MT_Files->Next();
        EXPECT_EQ(e->CBObjectsIcons->currentText(), QStringLiteral("Blue folder"));
        FrmFiles->MT_Files->Next();   // no such icon: the choice stays
        EXPECT_EQ(e->CBObjectsIcons->currentText(), QStringLiteral("Blue folder"));
        EXPECT_EQ(Value("ImgInd").toInt(), 999);
        FrmFiles->MT_Files->Next();   // an empty icon is the folder
        EXPECT_EQ(e->CBObjectsIcons->currentText(), QStringLiteral("Folder"));
        // Emitted by hand, because setting the index in code does not emit activated(), which
        // stands for a user's choice. The text must match exactly, including its two spaces.
        e->CBObjectsIcons->activated(e->CBObjectsIcons->findText(QStringLiteral("Red  flag")));
        // The choice only puts the row into edit state, so OK has to store it before saving; the
        // tree's icon after the next showing proves that it did.
        EXPECT_EQ(FrmFiles->MT_Files->State(), db::dsEdit);
        EXPECT_EQ(Value("ImgInd").toInt(), 22);
        e->btnOK->click();
    });
    ShowPanel();
    EXPECT_EQ(TTreeNodeHelper::GetData(Tree()->topLevelItem(3)).ImageIndex, 22);
}

// The first OK fails on the path alone, since the description is still "New"; the second fails on
// the description alone. Each refusal keeps the editor open and gives its own message.
TEST_F(FilesEditor, OKRefusesARowWithoutPathOrDescriptionThenSavesAndRedraws)
{
    ShowPanel();
    Edit([&](TFrmFileDirectoryEditor* e) {
        e->tbAdd->trigger();
        // A path of spaces counts as missing. Keys are sent as events because setText() does not
        // emit textEdited(), as real typing does.
        QTest::keyClicks(e->EPath, QStringLiteral("   "));
        e->btnOK->click();
        EXPECT_TRUE(e->isVisible());
        e->EPath->clear();
        QTest::keyClicks(e->EPath, Root);
        e->EDescription->selectAll();
        QTest::keyClick(e->EDescription, Qt::Key_Delete);
        // The row follows each keystroke, so it is already empty here although nothing has been
        // posted.
        EXPECT_EQ(Value("Description").toString(), QString());
        e->btnOK->click();
        EXPECT_TRUE(e->isVisible());
        QTest::keyClicks(e->EDescription, QStringLiteral("Mine"));
        QTest::keyClicks(e->EIncludeFilter, QStringLiteral("sql"));
        // Switches off the default of a new row, so the value read back at the end cannot be that
        // default.
        e->CBIncludeSubdir->click();
        e->btnOK->click();
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList({"Please select path.", "Please enter description."}));
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("Mine"));
    // What was saved comes back at the next showing.
    ShowPanel();
    FrmFiles->MT_Files->First();
    EXPECT_EQ(Value("Folder").toString(), Root);
    EXPECT_EQ(Value("IncludeFilter").toString(), QStringLiteral("sql"));
    EXPECT_FALSE(Value("IncludeSubdir").toBool());
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("Mine"));
}

// Cancel has both a changed row and an added one to drop, and the file must keep its exact bytes.
// The second half deletes the only row and saves.
TEST_F(FilesEditor, CancelWritesNothingAndAnEmptyListClosesWithOK)
{
    WriteFolders({{1, Root, true, QString(), QString(), QStringLiteral("A"), 0, 1}});
    const QByteArray bytes = ReadBytes(GetXMLFileName());
    ShowPanel();
    Edit([&](TFrmFileDirectoryEditor* e) {
        QTest::keyClicks(e->EDescription, QStringLiteral("changed"));
        e->tbAdd->trigger();
        e->btnCancel->click();
    });
    EXPECT_EQ(ReadBytes(GetXMLFileName()), bytes);
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("A"));
    ShowPanel();
    Edit([&](TFrmFileDirectoryEditor* e) {
        Ui.Answer(vcl::IDYES);
        e->tbDel->trigger();
        EXPECT_TRUE(FrmFiles->MT_Files->IsEmpty());
        // With no rows there is no path or description to demand, so OK must not refuse.
        e->btnOK->click();
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList({"Delete selected folder from list?"}));
}

// Picking a folder with no row to put it in creates one first, with ID 1. Its default description
// "New" is what lets OK pass without further typing.
TEST_F(FilesEditor, TheFolderButtonAddsARowToAnEmptyList)
{
    ShowPanel();
    Edit([&](TFrmFileDirectoryEditor* e) {
        Ui.AnswerFolder(Root);
        e->btnOpenDialog->click();
        EXPECT_EQ(Value("ID").toInt(), 1);
        // The picked folder is stored with a closing separator, unlike the path that was handed
        // in.
        EXPECT_EQ(Value("Folder").toString(), UFunc::IncludeBackslash(Root));
        EXPECT_EQ(e->EPath->text(), UFunc::IncludeBackslash(Root));
        e->btnOK->click();
    });
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("New"));
}
