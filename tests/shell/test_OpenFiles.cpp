// Opening files on the program's shared forms: the window by extension, a file already open,
// File, Open, the Reopen list and its file, dropped files, the command line, and the recently
// closed windows of the closed-window store.

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include "core/UDM_Dlg.h"
#include "core/UFunc.h"
#include "core/UFunc_Files.h"
#include "platform/rtl/TextEncoding.h"
#include "shell/UCommandLine.h"

#include "RestoreFixture.h"
#include "plsql/UFrmProcWindow.h"
#include "plsql/UFrmTestWindow.h"
#include "platform/editor/SyntaxMemo.h"

using restoretest::TRestoreFixture;

namespace {

// Drives the running main window through the ways a script can be opened and checks which window,
// message and menu entry come of it. File writes a script into a folder of the test's own and
// returns the resolved path that the tests compare with window file names and Reopen captions;
// Drop plays a drag and drop, and Reopen reads the menu back. Window helpers such as Sql,
// CloseAll, Crash and Start come from the base fixture. The Reopen file and the closed-window
// store lie outside that folder and are shared by the tests, so SetUp and TearDown remove the
// Reopen file around the base fixture's work, and TearDown removes the store as well.
class OpenFiles : public TRestoreFixture {
protected:
    // The Reopen file has to go before the base SetUp: the program reads the list when it starts,
    // and entries of an earlier test would upset the counts and orders checked here.
    void SetUp() override
    {
        QFile::remove(UFrmMain::GetReOpenFileName());
        ASSERT_TRUE(Dir.isValid());
        TRestoreFixture::SetUp();
    }
    // The files are removed after the base teardown, so that whatever is written while it runs
    // goes with them.
    void TearDown() override
    {
        TRestoreFixture::TearDown();
        QFile::remove(UFrmMain::GetReOpenFileName());
        QFile::remove(UFrmRestoreWindows::GetSaveScriptOnCloseWindowFileName());
    }
    // The name may carry folders, as in "x/a.sql"; they are made first. The path is resolved only
    // after the save, because canonicalFilePath returns an empty string for a file that does not
    // exist. Resolving also removes links in the temporary folder's own path, which would
    // otherwise make equal files compare as different.
    QString File(const QString& name, const QString& text = QStringLiteral("select 1 from dual"))
    {
        const QString path = Dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        rtl::SaveTextFile(path, text, rtl::TTextEncoding::Utf8);
        return QFileInfo(path).canonicalFilePath();
    }
    // Returns the captions as the menu holds them, top to bottom, so an ampersand in a path comes
    // back doubled.
    static QStringList Reopen()
    {
        QStringList r;
        for (QAction* a : FrmMain->Reopen1->actions()) r << a->text();
        return r;
    }
    // Expects the window to accept the drag whatever the addresses are; a folder or a remote
    // address is refused later, with a message, when the drop is handled. Both events are sent
    // synchronously, so the data on the stack outlives their handling.
    static void Drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        // The drop goes where the drag entered, as Qt delivers it.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FrmMain, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent e(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FrmMain, &e);
    }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(OpenFiles, EachExtensionOpensInTheWindowItCallsFor)
{
    testsupport::TScriptedUI ui;
    const struct {
        const char* Name;
        bool Opens;          // in a SQL window
        // The place %1 is filled with the path of the case's file before the comparison.
        const char* Message; // else
        bool Program = false;   // in a program window
        bool Test = false;      // in a test window
    } cases[] = {
        {"a.sql", true, nullptr},
        {"b.pdc", true, nullptr},
        {"c.prc", false, nullptr, true},
        {"d.pck", false, nullptr, true},
        {"e.tst", false, nullptr, false, true},
        {"f.txt", true, nullptr},
        {"noextension", true, nullptr},
        // The DBF viewer refuses a text that is no DBF; no window stays.
        {"g.dbf", false, "File is damaged: %1: the file is shorter than a DBF header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = File(QString::fromLatin1(c.Name), QStringLiteral("text of ") + QLatin1String(c.Name));
        // Each case judges only its own messages.
        ui.Messages.clear();
        UFrmMain::OpenFileIg(path);
        // The order of the branches matters: the program and test window cases also have Opens
        // false, so they must be picked out before the last branch, which would read their null
        // Message.
        if (c.Program) {
            auto* w = qobject_cast<TFrmProcWindow*>(FrmMain->ActiveMDIChild());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->SynMemo1->Text(), QStringLiteral("text of ") + QLatin1String(c.Name));
            EXPECT_EQ(w->ScriptFileName(), path);
            EXPECT_TRUE(ui.Messages.isEmpty());
        } else if (c.Test) {
            auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->ActiveMDIChild());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("text of ") + QLatin1String(c.Name));
            EXPECT_EQ(w->ScriptFileName(), path);
            EXPECT_TRUE(ui.Messages.isEmpty());
        } else if (c.Opens) {
            auto* w = qobject_cast<TFrmSQLWindow*>(FrmMain->ActiveMDIChild());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("text of ") + QLatin1String(c.Name));
            EXPECT_EQ(w->ScriptFileName(), path);
            EXPECT_TRUE(ui.Messages.isEmpty());
        } else {
            // Joining the texts makes a second, unexpected message fail the comparison too.
            EXPECT_EQ(ui.Texts().join(u'|').toStdString(), QString::fromLatin1(c.Message).arg(path).toStdString());
            EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
        }
        // With no window left over, the next case's active child can only be its own, and the DBF
        // case can expect an empty child list.
        CloseAll();
    }
    // A missing file, a folder: nothing opens.
    for (const QString& name : {Dir.filePath(QStringLiteral("missing.sql")), Dir.path()}) {
        ui.Messages.clear();
        UFrmMain::OpenFileIg(name);
        EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("File not found.")});
        EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
    }
    // An empty name is checked only for opening no window; whether it gives a message is left
    // open.
    UFrmMain::OpenFileIg(QString());
    EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
}

TEST_F(OpenFiles, AFileAlreadyOpenComesForwardByAnyOfItsNames)
{
    testsupport::TScriptedUI ui;
    const QString path = File(QStringLiteral("x/a.sql"));
    UFrmMain::OpenFileIg(path);
    TFrmMDIChild* first = FrmMain->ActiveMDIChild();
    // The edited text is the marker: had the file been loaded again, it would read "select 1 from
    // dual".
    first->findChild<editor::TSyntaxMemo*>(QStringLiteral("SMSQLWin"))->SetText(QStringLiteral("edited"));
    Sql(QStringLiteral("other"));
    ASSERT_TRUE(QFile::link(path, Dir.filePath(QStringLiteral("link.sql"))));
    // A relative name depends on the current folder of the process, so it is worked out here from
    // the absolute path.
    const QString relative = QDir::current().relativeFilePath(path);
    for (const QString& name : {path, Dir.filePath(QStringLiteral("link.sql")), relative,
                                Dir.filePath(QStringLiteral("x/../x/a.sql"))}) {
        SCOPED_TRACE(name.toStdString());
        // Puts another window in front, so that first has to be brought forward in every round.
        // Its text is not empty, so it cannot be taken as a free window for the file either.
        Sql(QStringLiteral("other"));
        UFrmMain::OpenFileIg(name);
        EXPECT_EQ(FrmMain->ActiveMDIChild(), first);
        // Brought forward, not loaded again.
        EXPECT_EQ(qobject_cast<TFrmSQLWindow*>(first)->SMSQLWin->Text(), QStringLiteral("edited"));
    }
    // One window for the file, one "other" before the loop and one in each of the four rounds: 1 +
    // 1 + 4 = 6.
    EXPECT_EQ(SqlWindows().size(), 6);
    // Another letter case is another file here: a window of its own, and both in the Reopen list.
    const QString upper = File(QStringLiteral("x/A.sql"), QStringLiteral("upper"));
    UFrmMain::OpenFileIg(upper);
    EXPECT_NE(FrmMain->ActiveMDIChild(), first);
    FrmMain->AddReOpenFile(path);
    FrmMain->AddReOpenFile(upper);
    // The link stands for a file already listed. Before this call the newest entry is upper;
    // adding the link moves the existing entry of path to the top instead of making a third.
    FrmMain->AddReOpenFile(Dir.filePath(QStringLiteral("link.sql")));
    EXPECT_EQ(Reopen(), QStringList({path, upper}));
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(OpenFiles, AnEmptySqlWindowIsReusedFirstInChildOrder)
{
    testsupport::TScriptedUI ui;
    Sql(QString());
    Sql(QStringLiteral("not empty"));
    Sql(QString());
    // The last window made is the active one. Two older empty windows remain, so the test can tell
    // which of the three empty ones is taken.
    TFrmSQLWindow* third = Sql(QString());
    const QString path = File(QStringLiteral("b.sql"), QStringLiteral("loaded"));
    UFrmMain::OpenFileIg(path);
    // Still four: the file went into an existing window.
    EXPECT_EQ(SqlWindows().size(), 4);
    // The active window is the first of the child list.
    EXPECT_EQ(third->SMSQLWin->Text(), QStringLiteral("loaded"));
    EXPECT_EQ(FrmMain->ActiveMDIChild(), third);
}

TEST_F(OpenFiles, ReopenListKeepsFifteenNewestFirstWithAmpersandsDoubled)
{
    testsupport::TScriptedUI ui;
    QStringList paths;
    for (int i = 1; i <= 16; ++i) paths << File(QStringLiteral("f%1.sql").arg(i));
    const QString amp = File(QStringLiteral("R&D/q.sql"), QStringLiteral("r and d"));
    for (int i = 0; i < 15; ++i) FrmMain->AddReOpenFile(paths.at(i));
    EXPECT_EQ(Reopen().size(), 15);
    // The sixteenth file pushes out the oldest entry, f1.sql, so the list now runs from f16.sql
    // down to f2.sql.
    FrmMain->AddReOpenFile(paths.at(15));
    QStringList expected;
    for (int i = 15; i >= 1; --i) expected << paths.at(i);
    EXPECT_EQ(Reopen(), expected);
    FrmMain->AddReOpenFile(amp);
    // A single ampersand in a menu text marks the shortcut letter and is not drawn; doubled, it
    // shows as one. The entry must still open the path with the single one.
    const QString ampCaption = QString(amp).replace(u'&', QStringLiteral("&&"));
    EXPECT_EQ(Reopen().first(), ampCaption);
    EXPECT_EQ(Reopen().size(), 15);
    // The file holds the captions, top to bottom.
    QStringList lines = rtl::LoadTextFile(UFrmMain::GetReOpenFileName()).split(QStringLiteral("\r\n"));
    // Every line ends with a line break, so the split leaves an empty piece at the end.
    lines.removeLast();
    EXPECT_EQ(lines, Reopen());

    // Clicked, the item opens its path; the list keeps its order.
    FrmMain->Reopen1->actions().first()->trigger();
    EXPECT_EQ(qobject_cast<TFrmSQLWindow*>(FrmMain->ActiveMDIChild())->SMSQLWin->Text(), QStringLiteral("r and d"));
    EXPECT_EQ(Reopen().first(), ampCaption);

    // The next start reads it back, names by line.
    Crash();
    EXPECT_EQ(Reopen(), lines);
    // The number in the name counts from 0, so the second entry ends in 1.
    EXPECT_EQ(FrmMain->Reopen1->actions().at(1)->objectName(), QStringLiteral("Reopen___1"));
    // tbReopen's drop-down copies the list at each opening.
    QMenu* drop = FrmMain->findChild<QToolButton*>(QStringLiteral("tbReopen"))->menu();
    ASSERT_NE(drop, nullptr);
    // The menu is never really shown in the test; sending the signal by hand runs the code that
    // fills it.
    emit drop->aboutToShow();
    QStringList copies;
    for (QAction* a : drop->actions()) copies << a->text();
    EXPECT_EQ(copies, lines);
    // An entry whose file is gone says so and stays.
    QFile::remove(paths.at(15));
    // The path can be compared with the caption directly, since f16.sql holds no ampersand to
    // double.
    for (QAction* a : FrmMain->Reopen1->actions())
        if (a->text() == paths.at(15)) a->trigger();
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("File not found.")});
    EXPECT_EQ(Reopen(), lines);
}

TEST_F(OpenFiles, OpenAskesBesideTheActiveWindowsFile)
{
    testsupport::TScriptedUI ui;
    const QString a = File(QStringLiteral("dir1/a.sql"));
    const QString b = File(QStringLiteral("dir2/b.sql"), QStringLiteral("bee"));
    UFrmMain::OpenFileIg(a);
    ui.AnswerFile(b);
    FrmMain->OpenAction->trigger();
    // The dialog was offered the folder of a, the file of the window active at that moment,
    // although the answer lies in dir2.
    EXPECT_EQ(DM_Dlg->OpenDialog1->InitialDir, QFileInfo(a).absolutePath());
    EXPECT_EQ(qobject_cast<TFrmSQLWindow*>(FrmMain->ActiveMDIChild())->SMSQLWin->Text(), QStringLiteral("bee"));
    // Only b is listed. Opening a through OpenFileIg did not add it, so entering the list belongs
    // to the File, Open action and not to the opening itself.
    EXPECT_EQ(Reopen(), QStringList{b});
    // Cancelled, nothing opens.
    ui.CancelFile();
    FrmMain->OpenAction->trigger();
    EXPECT_EQ(SqlWindows().size(), 2);
    // The cancel was used up, which shows that the dialog was asked for a second time.
    EXPECT_EQ(ui.PendingAnswers(), 0);
}

TEST_F(OpenFiles, DroppedFilesOpenInOrderAndEnterTheReopenList)
{
    testsupport::TScriptedUI ui;
    const QString a = File(QStringLiteral("a.sql"), QStringLiteral("aa"));
    const QString b = File(QStringLiteral("b.sql"), QStringLiteral("bb"));
    Drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    EXPECT_EQ(Texts(), QStringList({"aa", "bb"}));
    // Files are added one after the other, each at the top, so the last one dropped comes first.
    EXPECT_EQ(Reopen(), QStringList({b, a}));
    // A folder and a remote address: nothing half-opens.
    Drop({QUrl::fromLocalFile(Dir.path()), QUrl(QStringLiteral("https://example.com/x.sql"))});
    // One message for each of the two addresses: the first failure does not stop the second from
    // being tried.
    EXPECT_EQ(ui.Texts(), QStringList({"File not found.", "File not found."}));
    EXPECT_EQ(SqlWindows().size(), 2);
    EXPECT_EQ(Reopen().size(), 2);
    // Objects are taken only from the object browser's tree.
    QMimeData objects;
    objects.setData(QString::fromLatin1(UObjectsOperations::ObjectTreeDragType()), "SCOTT.EMP");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &objects, Qt::LeftButton, Qt::NoModifier);
    // The event is made by hand and has no object tree as its source, so the right data type alone
    // must not get it accepted.
    QCoreApplication::sendEvent(FrmMain, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(OpenFiles, AFileOnTheCommandLineOpens)
{
    testsupport::TScriptedUI ui;
    const QString a = File(QStringLiteral("cmd.sql"), QStringLiteral("from the command line"));
    // The program SetUp started is ended first, since the command line is read at a start.
    Free();
    Start({QStringLiteral("nosplash"), a});
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("from the command line")});
    EXPECT_TRUE(CmdLineParams.NoLogon);
    // The parsed parameters are global; left as they are, they would reach the tests that follow.
    UCommandLine::InitCommandLineParameters({});
}

// ---------------------------------------------------------------------------------------------
// Recently closed windows

TEST_F(OpenFiles, ClosedWindowsAreKeptFromTenCharactersAndReopen)
{
    testsupport::TScriptedUI ui;
    const QString store = UFrmRestoreWindows::GetSaveScriptOnCloseWindowFileName();
    TFrmSQLWindow* nine = Sql(QStringLiteral("123456789"));
    // Without unsaved changes the close asks no question, so the test needs no scripted answer.
    nine->SetNeedSave(false);
    // Closing the surrounding subwindow takes the same path as a user closing it.
    qobject_cast<QMdiSubWindow*>(nine->parentWidget())->close();
    // Nine characters are one too few, so not even the list file is made.
    EXPECT_FALSE(QFile::exists(store));
    // Cyrillic letters, an ampersand and a closing tag must come back unchanged, so the text has
    // to be stored as it is, without escaping.
    const QString text = QStringLiteral("select 'Привет & </kestrin_script1>' from dual");
    // The semicolon in the name ends up in the caption. A store line is file name, kind and
    // caption, so only its first two semicolons may separate fields.
    TFrmSQLWindow* ten = Sql(text, QStringLiteral("a;b&c"));
    const QString caption = ten->windowTitle();
    ten->SetNeedSave(false);
    qobject_cast<QMdiSubWindow*>(ten->parentWidget())->close();
    // Qt deletes a closed window later, from the event queue; this carries out the deletion now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList lines = rtl::LoadTextFile(store).split(QStringLiteral("\r\n"));
    lines.removeLast();
    ASSERT_EQ(lines.size(), 1);
    const QString name = lines.at(0).section(u';', 0, 0);
    EXPECT_TRUE(UFrmRestoreWindows::IsStoreFileName(name)) << name.toStdString();
    EXPECT_EQ(lines.at(0), name + QStringLiteral(";SQL Window;") + caption);
    EXPECT_EQ(rtl::LoadTextFile(UFunc::GetProgramSettingsDir() + name), text);

    // The submenu is filled when the File menu is about to open, so a test that reads it has to
    // send this signal first.
    emit FrmMain->File1->aboutToShow();
    const QList<QAction*> items = FrmMain->RecentlyClosedWindowsMenu->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0)->text(), QString(caption).replace(u'&', QStringLiteral("&&")));
    items.at(0)->trigger();
    auto* reopened = qobject_cast<TFrmSQLWindow*>(FrmMain->ActiveMDIChild());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->SMSQLWin->Text(), text);
    // The entry stays.
    EXPECT_EQ(UFrmRestoreWindows::LoadClosedWindows(10).size(), 1);
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(OpenFiles, StoreKeepsItsLimitAndTouchesOnlyItsOwnFiles)
{
    testsupport::TScriptedUI ui;
    const QString dir = UFunc::GetProgramSettingsDir();
    const QString store = UFrmRestoreWindows::GetSaveScriptOnCloseWindowFileName();
    // Fifteen lines: the oldest names "../x.dat", which is no file of the store.
    const QString outside = QDir(dir).absoluteFilePath(QStringLiteral("../x.dat"));
    rtl::SaveTextFile(outside, QStringLiteral("not ours"), rtl::TTextEncoding::Utf8);
    QStringList lines, files;
    for (int i = 0; i < 13; ++i) {
        const QString name = UFunc::GetNewGUID() + QStringLiteral(".dat");
        rtl::SaveTextFile(dir + name, QStringLiteral("text number %1").arg(i), rtl::TTextEncoding::Utf8);
        files << dir + name;
        lines << name + QStringLiteral(";SQL Window;SQL Window - w%1").arg(i);
    }
    // These two make fifteen lines with the thirteen above. The store is written newest first, so
    // the last line is the oldest and the first to go.
    lines << QStringLiteral("no semicolon") << QStringLiteral("../x.dat;SQL Window;outside");
    rtl::SaveTextFile(store, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), rtl::TTextEncoding::Utf8);
    // Closes one window with the given text and returns the lines of the store afterwards. Each
    // call checks that the new line is on top and that the count is still fifteen, so one old line
    // was dropped.
    const auto closeOne = [](const QString& text) {
        TFrmSQLWindow* w = Sql(text);
        const QString caption = w->windowTitle();
        w->SetNeedSave(false);
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        QStringList now = rtl::LoadTextFile(UFrmRestoreWindows::GetSaveScriptOnCloseWindowFileName()).split(QStringLiteral("\r\n"));
        now.removeLast();
        EXPECT_EQ(now.size(), 15);
        EXPECT_TRUE(now.first().endsWith(QStringLiteral(";SQL Window;") + caption));
        return now;
    };
    // The oldest line names "../x.dat", which is no file of the store: it goes, the file stays.
    EXPECT_EQ(closeOne(QStringLiteral("select 'sixteenth' from dual")).last(), QStringLiteral("no semicolon"));
    EXPECT_TRUE(QFile::exists(outside));
    // The second close drops "no semicolon", which leaves the thirteenth stored text, number 12,
    // as the oldest.
    EXPECT_EQ(closeOne(QStringLiteral("select 'seventeenth' from dual")).last(), lines.at(12));
    // The oldest stored text goes with its line.
    EXPECT_TRUE(QFile::exists(files.at(12)));
    closeOne(QStringLiteral("select 'eighteenth' from dual"));
    EXPECT_FALSE(QFile::exists(files.at(12)));
    EXPECT_TRUE(QFile::exists(files.at(11)));
    // The file lies one level above the settings folder, so the test that made it has to remove
    // it.
    QFile::remove(outside);
    TFrmSQLWindow* w = Sql(QStringLiteral("x"));
    const QString newest = UFrmRestoreWindows::LoadClosedWindows(1).value(0).Caption;

    // The menu lists SECountSaveWindowsScripts entries, newest first.
    Prefs().Set(Pref::SECountSaveWindowsScripts, 3);
    emit FrmMain->File1->aboutToShow();
    QStringList captions;
    for (QAction* a : FrmMain->RecentlyClosedWindowsMenu->actions()) captions << a->text();
    EXPECT_EQ(captions.size(), 3);
    EXPECT_EQ(captions.first(), newest);
    Q_UNUSED(w);
    // Off, the list is empty and hidden.
    Prefs().Set(Pref::CBSaveWindowScript, false);
    // The new setting takes effect the next time the File menu is about to open.
    emit FrmMain->File1->aboutToShow();
    EXPECT_TRUE(FrmMain->RecentlyClosedWindowsMenu->actions().isEmpty());
    EXPECT_FALSE(FrmMain->RecentlyClosedWindows1->isVisible());
}

TEST_F(OpenFiles, StoreLinesWithoutTwoSemicolonsListAsTheyAreAndOpenNothing)
{
    testsupport::TScriptedUI ui;
    rtl::SaveTextFile(UFrmRestoreWindows::GetSaveScriptOnCloseWindowFileName(),
                      QStringLiteral("no semicolon\r\n\r\n;x;y\r\nname;SQL Window\r\n"), rtl::TTextEncoding::Utf8);
    emit FrmMain->File1->aboutToShow();
    QStringList captions, hints;
    for (QAction* a : FrmMain->RecentlyClosedWindowsMenu->actions()) captions << a->text(), hints << a->statusTip();
    // The search for ";" starts at the second character.
    EXPECT_EQ(captions, QStringList({"no semicolon", "", ";x;y", "name;SQL Window"}));
    EXPECT_EQ(hints, QStringList({"", "", "", ""}));
    for (QAction* a : FrmMain->RecentlyClosedWindowsMenu->actions()) a->trigger();
    // Each entry gives its message, the empty one included, and none opens a window.
    EXPECT_EQ(ui.Texts(), QStringList(4, QStringLiteral("File not found.")));
    EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
}
