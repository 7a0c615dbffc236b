// A program window's script files: what a file gives each tab, what saving writes (one file
// or specification and body files), the body file's reload, and the two-part text of the
// recently closed windows.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFileNotificationSimple.h"
#include "core/UPreferences.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UFrmProcWindow.h"
#include "shell/UFrmMain.h"
#include "support/FileBytes.h"
#include "support/SQLWindowFixture.h"

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Gives every test its own temporary folder and the shared dialog and preference forms. Tests
// queue answers in Ui before the call that asks for them, compare the bytes on disk afterwards,
// and end in NoMessages where no dialog may be left unexplained.
class ProgramUnitFiles : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the forms below are added to what it has built.
        TSQLWindowFixture::SetUp();
        // The save dialog's and the file kinds' shared forms, as the program makes them.
        if (!DM_Dlg) Dlg.reset(DM_Dlg = new TDM_Dlg());
        if (!DM_Pref) Pref.reset(DM_Pref = new TDM_Pref());
    }
    // Undoes SetUp in reverse: the forms made here go before the base fixture takes down its own
    // part. Dlg is empty when the dialog form already existed, and then the global pointer is left
    // to its owner.
    void TearDown() override
    {
        if (Dlg) {
            Dlg.reset();
            DM_Dlg = nullptr;
        }
        Pref.reset();
        TSQLWindowFixture::TearDown();
    }
    // The window's parent widget is its MDI subwindow, which is what the MDI area activates, so
    // the new window becomes the current one.
    TFrmProcWindow* NewWindow()
    {
        auto* w = new TFrmProcWindow(FrmMain);
        w->show();
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        return w;
    }
    QString File(const QString& name) const { return Dir.filePath(name); }
    // Specification and body of a package window, as typed.
    TFrmProcWindow* PackageWindow(const QString& spec, const QString& body)
    {
        TFrmProcWindow* w = NewWindow();
        // Kind and name are set before InitCaptionInfo, which takes no arguments and so has to
        // find them in the window.
        w->FObjectType = igPackage;
        w->FObjectName = QStringLiteral("PK");
        w->InitCaptionInfo();
        w->SynMemo1->SetText(spec);
        w->SynMemo2->SetText(body);
        return w;
    }
    // Turns each message still recorded into a test failure with its kind and text, then empties
    // the list. A test that expects a message must check and clear it before calling this.
    void NoMessages()
    {
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Kind.toStdString() << ": " << m.Text.toStdString();
        Ui.Messages.clear();
    }

    // QTemporaryDir deletes the folder when the fixture is destroyed, which is after TearDown; no
    // file name can collide with another test's.
    QTemporaryDir Dir;
    // Owns the form only if SetUp had to create it; otherwise it stays null.
    std::unique_ptr<TDM_Dlg> Dlg;
    std::unique_ptr<TDM_Pref> Pref;
};

// Neither part ends in a "/" line or a line break, so tests can append the exact separator they
// need and use the bare constant as the expected tab text.
const QByteArray kSpec = "create or replace package pk is\r\n  x number;\r\nend;";
const QByteArray kBody = "create or replace package body pk is\r\n  procedure p is begin null; end;\r\nend;";

} // namespace

TEST_F(ProgramUnitFiles, EachFileGivesTheTabsWhatItHolds)
{
    // The number of "/" lines matters as much as the header. With one, spec.pck stays a single
    // part of kind igPackage_Header; with two, pk.pck is split into igPackage; with three,
    // three.pck is left whole, its last "/" included. Two do not split p2.prc, which is a
    // procedure.
    const struct {
        const char* Name;
        QByteArray Bytes;
        QByteArray Tab1;
        // Null is told apart from empty with isNull(), so nullptr in a row means a hidden tab and
        // not a visible tab without text.
        QByteArray Tab2;    // null: the body tab is hidden
        TObjectTypeIg Kind;
        const char* TabCaption;
    } cases[] = {
        // Specification, "/", a blank line, body and "/": each part without its "/".
        {"pk.pck", kSpec + "\r\n/\r\n\r\n" + kBody + "\r\n/\r\n", kSpec, kBody, igPackage, "PK"},
        // Line feeds alone (kept), blanks around the text and after the "/" lines.
        {"lf.pck", "\n\n  " + QByteArray(kSpec).replace("\r\n", "\n") + "\n/  \n\n\n" + QByteArray(kBody).replace("\r\n", "\n")
                       + "\n/\n\n",
         QByteArray(kSpec).replace("\r\n", "\n"), QByteArray(kBody).replace("\r\n", "\n"), igPackage, "PK"},
        // Comments before each part: still two parts.
        {"commented.pck", "-- note\r\n" + kSpec + "\r\n/\r\n\r\n/* body */\r\n" + kBody + "\r\n/\r\n",
         "-- note\r\n" + kSpec, "/* body */\r\n" + kBody, igPackage, "PK"},
        // A specification alone ending in "/": one part, its "/" gone.
        {"spec.pck", kSpec + "\r\n/\r\n", kSpec, nullptr, igPackage_Header, "PK"},
        // A procedure loses its last "/"; with a second "/" inside it keeps both.
        {"p.prc", "create or replace procedure p is\r\nbegin\r\n  null;\r\nend;\r\n/\r\n",
         "create or replace procedure p is\r\nbegin\r\n  null;\r\nend;", nullptr, igProcedure, "P"},
        {"p2.prc", "create procedure p is begin null; end;\r\n/\r\nbegin p; end;\r\n/\r\n",
         "create procedure p is begin null; end;\r\n/\r\nbegin p; end;\r\n/", nullptr, igProcedure, "P"},
        // Three "/" lines: the whole file in the first tab.
        {"three.pck", kSpec + "\r\n/\r\n" + kBody + "\r\n/\r\nbegin null; end;\r\n/", kSpec + "\r\n/\r\n" + kBody
                                                                                         + "\r\n/\r\nbegin null; end;\r\n/",
         nullptr, igPackage, "PK"},
        // A file that begins with the separator is one part.
        {"slash.pck", "/\r\n" + kBody + "\r\n/", "/\r\n" + kBody + "\r\n/", nullptr, igPackage, "slash.pck"},
        // A text without a CREATE header takes the kind of its extension and the file's name.
        {"any.fnc", "return 1;", "return 1;", nullptr, igFunction, "any.fnc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = File(QString::fromLatin1(c.Name));
        WriteBytes(file, c.Bytes);
        TFrmProcWindow* w = NewWindow();
        w->LoadFromFile(file);
        EXPECT_EQ(w->SynMemo1->Text(), QString::fromUtf8(c.Tab1));
        // Page 1 is the body page, hidden rather than removed, so its index stays valid for both
        // outcomes.
        EXPECT_EQ(w->PageControl1->isTabVisible(1), !c.Tab2.isNull());
        if (!c.Tab2.isNull()) {
            EXPECT_EQ(w->SynMemo2->Text(), QString::fromUtf8(c.Tab2));
        }
        EXPECT_EQ(w->FObjectType, c.Kind);
        // With a CREATE header the caption is the name in upper case, so "pk" gives "PK"; without
        // one it is the file name, extension included.
        EXPECT_EQ(w->PageControl1->tabText(0), QString::fromLatin1(c.TabCaption));
        EXPECT_EQ(w->ScriptFileName(), file);
        // Filling the editors must not count as editing. After a load neither tab may ask to be
        // saved, and the file on disk must be seen as unchanged, or a freshly opened window would
        // prompt at once.
        EXPECT_FALSE(w->FNeedSave);
        EXPECT_FALSE(w->TabNeedsSave(0));
        EXPECT_FALSE(w->TabNeedsSave(1));
        EXPECT_FALSE(w->FileInfo->FileChanged());
        w->parentWidget()->close();
    }
    // A missing file changes nothing.
    TFrmProcWindow* w = PackageWindow(QStringLiteral("keep"), QStringLiteral("me"));
    // A missing file is passed over silently, without an exception, unlike the unreadable file in
    // the next test.
    w->LoadFromFile(File(QStringLiteral("missing.pck")));
    EXPECT_EQ(w->SynMemo1->Text(), QStringLiteral("keep"));
    EXPECT_EQ(w->SynMemo2->Text(), QStringLiteral("me"));
    NoMessages();
}

TEST_F(ProgramUnitFiles, AFileThatCannotBeReadIsNamedAndTheWindowKeepsBothTabs)
{
    TFrmProcWindow* w = PackageWindow(QStringLiteral("create package pk is end;"), QStringLiteral("body text"));
    // A real edit, so that the failed loads below have both a changed text and a set FNeedSave to
    // preserve.
    w->SynMemo1->insertAt(QStringLiteral("-- edit\n"), 0, 0);
    ASSERT_TRUE(w->FNeedSave);
    // A file no editor opens (2 GB, sparse: it takes no room on the disk).
    const QString file = File(QStringLiteral("huge.pck"));
    {
        QFile f(file);
        // 2 << 30 is 2,147,483,648 bytes, one more than a signed 32-bit integer can hold. The
        // inner block closes the file before the program tries to open it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(2) << 30));
    }
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    // Opening through the main form turns the failure into a false result and a message naming the
    // file, whereas LoadFromFile called directly lets the exception out.
    EXPECT_FALSE(UFrmMain::TryOpenFileIg(file));
    ASSERT_FALSE(Ui.Messages.isEmpty());
    EXPECT_TRUE(Ui.Last().Text.contains(file)) << Ui.Last().Text.toStdString();
    Ui.Messages.clear();
    // The same file reloaded into the window itself.
    EXPECT_ANY_THROW(w->LoadFromFile(file));
    // Both texts survive, so the file has to be read completely before either tab is touched.
    // Clearing the editors first would lose the unsaved edit.
    EXPECT_EQ(w->SynMemo1->Text(), QStringLiteral("-- edit\ncreate package pk is end;"));
    EXPECT_EQ(w->SynMemo2->Text(), QStringLiteral("body text"));
    EXPECT_TRUE(w->PageControl1->isTabVisible(1));
    EXPECT_TRUE(w->FNeedSave);
    NoMessages();
}

TEST_F(ProgramUnitFiles, SavingWritesWhatThePreferencesAndTheTextSay)
{
    // Blanks and a tab stand at line ends inside the specification and blanks at the very end of
    // the body. The inner ones vanish only with the trim preference on, while those at the end of
    // the body are dropped in both modes.
    const QByteArray spec = "create or replace package pk is  \r\n  x number;\t\r\nend;";
    const QByteArray body = "create or replace package body pk is\r\nend;   ";
    // Together, the parts share one file with a blank line after the first "/". Separately, each
    // file gets its own closing "/". The "no create" row shows that the blank line between the
    // parts is written even when the "/" is not.
    const struct {
        const char* Name;
        bool Separately;
        bool Trim;
        QByteArray Spec;        // the specification's editor
        QByteArray Body;        // the body's editor; empty: a one-part unit
        const char* File;       // the name chosen
        QByteArray Written;     // the file's bytes
        const char* BodyFile;   // nullptr: none
        QByteArray BodyWritten;
    } cases[] = {
        {"one file", false, false, spec, body, "pk.pck",
         spec + "\r\n/\r\n\r\ncreate or replace package body pk is\r\nend;\r\n/\r\n", nullptr, {}},
        {"one file trimmed", false, true, spec, body, "pkt.pck",
         "create or replace package pk is\r\n  x number;\r\nend;\r\n/\r\n\r\ncreate or replace package body pk is\r\nend;\r\n/\r\n",
         nullptr, {}},
        {"separately", true, false, spec, body, "pk.spc", spec + "\r\n/\r\n", "pk.bdy",
         "create or replace package body pk is\r\nend;\r\n/\r\n"},
        // No "/" after a text that does not begin with CREATE; the body still follows.
        {"no create", false, false, "  -- notes\r\npackage pk", "body", "notes.pck", "  -- notes\r\npackage pk\r\n\r\nbody\r\n",
         nullptr, {}},
        // An empty body adds nothing.
        {"empty body", false, false, spec, "  \r\n", "nobody.pck", spec + "\r\n/\r\n", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The two preferences are opposite choices of one setting, so both are set every time;
        // otherwise a value from the previous row could leave them contradicting each other.
        Prefs().Set(Pref::RBHeadBodyPackageSavingSeparately, c.Separately);
        Prefs().Set(Pref::RBHeadBodyPackageSavingTogether, !c.Separately);
        Prefs().Set(Pref::CBTrimRightWhitespacesBeforeSaveToFile, c.Trim);
        TFrmProcWindow* w = PackageWindow(QString::fromUtf8(c.Spec), QString::fromUtf8(c.Body));
        const QString file = File(QString::fromLatin1(c.File));
        // The answer has to be waiting before SaveTextToFile runs, because the dialog takes it
        // during that call.
        Ui.AnswerFile(file);
        ASSERT_TRUE(w->SaveTextToFile(false));
        EXPECT_EQ(ReadBytes(file), c.Written);
        // Just the file dialog: the target does not exist yet, so no replace question is asked.
        // This is why every row uses a file name of its own.
        EXPECT_EQ(Ui.Messages.size(), 1);
        EXPECT_EQ(Ui.Last().Kind, QStringLiteral("file"));
        EXPECT_EQ(Ui.Last().Text, c.Separately ? QStringLiteral("spc|*.spc|bdy|*.bdy|sql|*.sql|txt|*.txt|any|*.*")
                                               : QStringLiteral("pck|*.pck|sql|*.sql|txt|*.txt|any|*.*"));
        // The default extension is the first entry of the filter list and changes with it: "spc"
        // for separate files, "pck" for one.
        EXPECT_EQ(DM_Dlg->SaveDialog1->DefaultExt, c.Separately ? QStringLiteral("spc") : QStringLiteral("pck"));
        Ui.Messages.clear();
        EXPECT_EQ(w->FileInfo->FFileName, file);
        if (c.BodyFile) {
            EXPECT_EQ(ReadBytes(File(QString::fromLatin1(c.BodyFile))), c.BodyWritten);
            // The user chooses a single name. The body file's name is derived from it by
            // exchanging the extension, so pk.spc leads to pk.bdy in the same folder.
            EXPECT_EQ(w->FileInfo->FFileName2, File(QString::fromLatin1(c.BodyFile)));
        } else {
            EXPECT_TRUE(w->FileInfo->FFileName2.isEmpty());
        }
        EXPECT_FALSE(w->FNeedSave);
        EXPECT_TRUE(w->windowTitle().endsWith(QString::fromLatin1(c.File)));
        // Saving also enters the file in the list of files to reopen, which is read back here from
        // disk.
        EXPECT_TRUE(rtl::LoadTextFile(UFrmMain::GetReOpenFileName()).contains(file));
        // Saved again under its name: no dialog, the same bytes.
        w->SynMemo1->insertAt(QStringLiteral(" "), 0, 0);
        // The inserted blank makes an edit, then the original text is put back, so the second save
        // can be compared with the same expected bytes.
        w->SynMemo1->SetText(QString::fromUtf8(c.Spec));
        ASSERT_TRUE(w->SaveTextToFile(false));
        EXPECT_EQ(ReadBytes(file), c.Written);
        w->parentWidget()->close();
    }
    NoMessages();
}

TEST_F(ProgramUnitFiles, TheReplaceQuestionsDecideWhatIsWritten)
{
    // Separate saving gives one save two files to overwrite, and so two independent questions.
    Prefs().Set(Pref::RBHeadBodyPackageSavingSeparately, true);
    Prefs().Set(Pref::RBHeadBodyPackageSavingTogether, false);
    const QString specFile = File(QStringLiteral("old.spc"));
    const QString bodyFile = File(QStringLiteral("old.bdy"));
    WriteBytes(specFile, "old spec");
    WriteBytes(bodyFile, "old body");
    TFrmProcWindow* w = PackageWindow(QString::fromUtf8(kSpec), QString::fromUtf8(kBody));
    // No to the file's question writes nothing.
    Ui.AnswerFile(specFile);
    // Answers are used up in the order of the prompts: first the file name, then the replace
    // question.
    Ui.Answer(vcl::mrNo);
    EXPECT_FALSE(w->SaveTextToFile(false));
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("The file %1 already exists.\r\nReplace the existing file?").arg(specFile));
    EXPECT_EQ(ReadBytes(specFile), QByteArray("old spec"));
    EXPECT_EQ(ReadBytes(bodyFile), QByteArray("old body"));
    EXPECT_TRUE(w->FNeedSave);
    // A refused save must not adopt the chosen name, or the next save would skip the dialog and
    // overwrite the file that was just protected.
    EXPECT_TRUE(w->FileInfo->FFileName.isEmpty());
    // Yes to the file's, No to the body file's: the specification alone.
    Ui.AnswerFile(specFile);
    Ui.Answer(vcl::mrYes);
    Ui.Answer(vcl::mrNo);
    // Refusing the body file still counts as a successful save, since the specification was
    // written. FFileName2 stays empty, which records that no body file belongs to the window yet.
    EXPECT_TRUE(w->SaveTextToFile(false));
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("The file %1 already exists.\r\nReplace the existing file?").arg(bodyFile));
    EXPECT_EQ(ReadBytes(specFile), kSpec + "\r\n/\r\n");
    EXPECT_EQ(ReadBytes(bodyFile), QByteArray("old body"));
    EXPECT_TRUE(w->FileInfo->FFileName2.isEmpty());
    // The name kept, the body file is written without a question.
    Ui.Messages.clear();
    // FFileName is set by now, so no answers are queued: the save goes straight to the known name,
    // and old.bdy is replaced although it exists.
    EXPECT_TRUE(w->SaveTextToFile(false));
    EXPECT_EQ(ReadBytes(bodyFile), kBody + "\r\n/\r\n");
    EXPECT_EQ(w->FileInfo->FFileName2, bodyFile);
    NoMessages();
}

TEST_F(ProgramUnitFiles, AFailedWriteNamesTheFileAndKeepsTheWindowNeedingSaving)
{
    // A regular file stands where the path needs a folder, so creating pk.pck inside it fails
    // whatever rights the test runs with.
    const QString blocker = File(QStringLiteral("blocker"));
    WriteBytes(blocker, "a file where a folder should be");
    const QString file = blocker + QStringLiteral("/pk.pck");
    TFrmProcWindow* w = PackageWindow(QString::fromUtf8(kSpec), QString::fromUtf8(kBody));
    w->SynMemo2->insertAt(QStringLiteral("-- edit\n"), 0, 0);
    Ui.AnswerFile(file);
    EXPECT_FALSE(w->SaveTextToFile(false));
    // One error window for the whole save: the failure is reported once and comes back as false,
    // not as an exception.
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).first().contains(file));
    Ui.Messages.clear();
    // The state after a failure equals the state before it: still marked as changed, no file name
    // adopted, body tab shown and its edit intact. A later save can therefore start over with the
    // dialog.
    EXPECT_TRUE(w->FNeedSave);
    EXPECT_TRUE(w->TabNeedsSave(1));
    EXPECT_TRUE(w->FileInfo->FFileName.isEmpty());
    EXPECT_TRUE(w->PageControl1->isTabVisible(1));
    EXPECT_TRUE(w->SynMemo2->Text().startsWith(QStringLiteral("-- edit\n")));
}

TEST_F(ProgramUnitFiles, CharactersOutsideAnsiComeBackAsTheyWere)
{
    const QString spec = QStringLiteral("create or replace package pk is\r\n  c constant varchar2(20) := '\u00e4\u20ac\u4e2d';\r\nend;");
    const QString body = QStringLiteral("create or replace package body pk is\r\n  -- \u00df\u00f8\r\nend;");
    // Written in UTF-8 and read back the same.
    const QString file = File(QStringLiteral("utf.pck"));
    // The three leading bytes are the UTF-8 byte order mark. The comparison after saving covers
    // them too, so the mark has to be written again and must not show up in the editor text.
    WriteBytes(file, "\xEF\xBB\xBF" + spec.toUtf8() + "\r\n/\r\n\r\n" + body.toUtf8() + "\r\n/\r\n");
    TFrmProcWindow* w = NewWindow();
    w->LoadFromFile(file);
    EXPECT_EQ(w->SynMemo1->Text(), spec);
    EXPECT_EQ(w->SynMemo2->Text(), body);
    const QByteArray before = ReadBytes(file);
    ASSERT_TRUE(w->SaveTextToFile(false));
    EXPECT_EQ(ReadBytes(file), before);
    // An ANSI window asks before it becomes UTF-8; No writes nothing.
    TFrmProcWindow* ansi = PackageWindow(QStringLiteral("create package a is end;"), QStringLiteral("create package body a is end;"));
    // The coding is set on the first editor alone, yet it governs the whole file: the question
    // further down is caused by a character in the body.
    ansi->SynMemo1->SetTextCoding(editor::tcAnsi);
    const QString ansiFile = File(QStringLiteral("a.pck"));
    // The lambda keeps the queued file name and the save that consumes it together in one
    // assertion.
    ASSERT_TRUE([&] {
        Ui.AnswerFile(ansiFile);
        return ansi->SaveTextToFile(false);
    }());
    EXPECT_EQ(ReadBytes(ansiFile), QByteArray("create package a is end;\r\n/\r\n\r\ncreate package body a is end;\r\n/\r\n"));
    // The euro sign exists in Windows-1252, but U+4E2D does not, so this text cannot be stored in
    // that code page without loss.
    ansi->SynMemo2->SetText(QStringLiteral("create package body a is -- \u20ac\u4e2d\r\nend;"));
    Ui.Answer(vcl::mrNo);
    // The question comes before the file is opened for writing: after No the earlier bytes are
    // still there in full.
    EXPECT_FALSE(ansi->SaveTextToFile(false));
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("The text holds characters that ANSI cannot store. Save as UTF-8?"));
    EXPECT_EQ(ReadBytes(ansiFile), QByteArray("create package a is end;\r\n/\r\n\r\ncreate package body a is end;\r\n/\r\n"));
    Ui.Answer(vcl::mrYes);
    // Yes converts the whole file and puts the byte order mark in front, which the ANSI version
    // did not have.
    EXPECT_TRUE(ansi->SaveTextToFile(false));
    EXPECT_EQ(ReadBytes(ansiFile), "\xEF\xBB\xBF" + QStringLiteral("create package a is end;\r\n/\r\n\r\ncreate package body a is "
                                                                   "-- \u20ac\u4e2d\r\nend;\r\n/\r\n")
                                                        .toUtf8());
    Ui.Messages.clear();
    // A Windows-1252 file keeps its coding.
    const QString latin = File(QStringLiteral("latin.prc"));
    // The bytes E4 and FC followed by a line break are not valid UTF-8, so the file has to be read
    // as Windows-1252, where they are ä and ü. Saving must give back the same single bytes without
    // asking.
    WriteBytes(latin, "create procedure p is begin null; end; -- \xE4\xFC\r\n/\r\n");
    TFrmProcWindow* l = NewWindow();
    l->LoadFromFile(latin);
    EXPECT_EQ(l->SynMemo1->Text(), QStringLiteral("create procedure p is begin null; end; -- \u00e4\u00fc"));
    ASSERT_TRUE(l->SaveTextToFile(false));
    EXPECT_EQ(ReadBytes(latin), QByteArray("create procedure p is begin null; end; -- \xE4\xFC\r\n/\r\n"));
    NoMessages();
}

TEST_F(ProgramUnitFiles, ASeparatelySavedPackageOpensWithItsBodyAndReloadsItWhenChanged)
{
    Prefs().Set(Pref::RBHeadBodyPackageSavingSeparately, true);
    Prefs().Set(Pref::RBHeadBodyPackageSavingTogether, false);
    const QString specFile = File(QStringLiteral("sep.spc"));
    const QString bodyFile = File(QStringLiteral("sep.bdy"));
    WriteBytes(specFile, kSpec + "\r\n/\r\n");
    // The body file starts with two blank lines that must not reach the editor when the package is
    // opened through its specification file.
    WriteBytes(bodyFile, "\r\n\r\n" + kBody + "\r\n/\r\n");
    ASSERT_TRUE(UFrmMain::TryOpenFileIg(specFile));
    // TryOpenFileIg returns just a success flag, so the new window is picked up as the active MDI
    // child.
    auto* w = qobject_cast<TFrmProcWindow*>(FrmMain->ActiveMDIChild());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SynMemo1->Text(), QString::fromUtf8(kSpec));
    EXPECT_EQ(w->SynMemo2->Text(), QString::fromUtf8(kBody));
    EXPECT_TRUE(w->PageControl1->isTabVisible(1));
    EXPECT_EQ(w->FObjectType, igPackage);
    // Only sep.spc was named; the window found sep.bdy beside it and remembers it, which the
    // change check below depends on.
    EXPECT_EQ(w->FileInfo->FFileName2, bodyFile);
    // The body file changed by another program: only the body tab follows it.
    Prefs().Set(Pref::CBAutoReloadUpdatedFileWithoutDialog, true);
    WriteBytes(bodyFile, "create or replace package body pk is\r\n  -- changed elsewhere\r\nend;\r\n/");
    // The check is called directly, so the test need not wait for a notification. With the
    // preference above set, the reload happens without a question.
    w->FileInfo->CheckForChange();
    EXPECT_EQ(w->SynMemo2->Text(), QStringLiteral("create or replace package body pk is\r\n  -- changed elsewhere\r\nend;"));
    EXPECT_EQ(w->SynMemo1->Text(), QString::fromUtf8(kSpec));
    // A reload replaces the text with what is on disk, so it must leave the window without unsaved
    // changes.
    EXPECT_FALSE(w->FNeedSave);
    // LoadFromFile2 itself: no trimming, a last "/" dropped, nothing for a missing file.
    WriteBytes(bodyFile, "\r\n  body\r\n/\r\n");
    // The leading line break and the indent stay here, while opening the package above removed the
    // blank lines. The trimming therefore belongs to that path and not to this method.
    w->LoadFromFile2(bodyFile);
    EXPECT_EQ(w->SynMemo2->Text(), QStringLiteral("\r\n  body"));
    w->LoadFromFile2(File(QStringLiteral("none.bdy")));
    EXPECT_EQ(w->SynMemo2->Text(), QStringLiteral("\r\n  body"));
    // The body file was rewritten before this load, so LoadFromFile2 must also take note of the
    // new state, or the window would see its own load as a foreign change.
    EXPECT_FALSE(w->FileInfo->FileChanged());
    NoMessages();
}

TEST_F(ProgramUnitFiles, CtrlSOnTheBodyTabWritesBothParts)
{
    // The package is created in the database because the window is opened from there, not from a
    // file; its text arrives with bare line feeds.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package pk is\n  function f return number;\nend pk;\n"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package body pk is\n  function f return number is begin return 1; end;\nend pk;\n"));
    FrmMain->InitHotKeys();
    FrmMain->activateWindow();
    // Key events reach the shortcut only while the main window is active, so the test stops here
    // if the platform does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    for (const bool separately : {false, true}) {
        SCOPED_TRACE(separately);
        Prefs().Set(Pref::RBHeadBodyPackageSavingSeparately, separately);
        Prefs().Set(Pref::RBHeadBodyPackageSavingTogether, !separately);
        TFrmProcWindow* w = UFrmProcWindow::OpenScriptEditor(igPackage, QStringLiteral("SCOTT"), QStringLiteral("PK"),
                                                             QString(), QString(), false, false, -1, false);
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        w->PageControl1->setCurrentIndex(1);
        w->SynMemo2->setFocus();
        // The edit is made in the body while the file name asked for is the specification's, which
        // shows that the save covers the unit and not just the tab in front.
        w->SynMemo2->insertAt(QStringLiteral("-- body edit\n"), 0, 0);
        const QString file = File(separately ? QStringLiteral("ctrls.spc") : QStringLiteral("ctrls.pck"));
        Ui.AnswerFile(file);
        QTest::keyClick(w->SynMemo2, Qt::Key_S, Qt::ControlModifier);
        // If the shortcut did not fire, the file name would still be queued. Stopping here gives a
        // clear failure instead of a comparison with a file that was never written.
        ASSERT_EQ(Ui.PendingAnswers(), 0);
        // Expected bytes are built from the editor text: outer blanks removed, line feeds turned
        // into CR LF, and the closing "/" added.
        const QByteArray spec = w->SynMemo1->Text().trimmed().replace(u'\n', QStringLiteral("\r\n")).toUtf8() + "\r\n/\r\n";
        const QByteArray body = w->SynMemo2->Text().trimmed().replace(u'\n', QStringLiteral("\r\n")).toUtf8() + "\r\n/\r\n";
        EXPECT_TRUE(body.startsWith("-- body edit\r\n"));
        if (separately) {
            EXPECT_EQ(ReadBytes(file), spec);
            EXPECT_EQ(ReadBytes(File(QStringLiteral("ctrls.bdy"))), body);
        } else {
            // The specification part already ends its "/" line, so the extra CR LF is the blank
            // line between the two parts.
            EXPECT_EQ(ReadBytes(file), spec + "\r\n" + body);
        }
        EXPECT_FALSE(w->FNeedSave);
        Ui.Messages.clear();
        w->parentWidget()->close();
    }
    NoMessages();
}

// Covers the text form used for closed windows: SeparateStringTo2Tab reads it and TwoPartText
// produces it. Unlike a script file, later "/" lines do not matter, because everything after the
// first one belongs to the body.
TEST_F(ProgramUnitFiles, ATwoPartTextIsSplitAtItsFirstSlashLine)
{
    // In the first row the specification loses its trailing blanks, while the body keeps its own
    // "/" line and gains a final line break. Bare line feeds become CR LF. A separator with
    // nothing after it yields a single part, so the body tab is hidden.
    const struct {
        const char* Text;
        const char* Tab1;
        const char* Tab2;   // nullptr: hidden
    } cases[] = {
        {"spec line 1\r\nspec line 2  \r\n/\r\nbody 1\r\n/\r\nbody 2", "spec line 1\r\nspec line 2", "body 1\r\n/\r\nbody 2\r\n"},
        {"only a unit\nwith lines\n", "only a unit\r\nwith lines", nullptr},
        {"spec\r\n/\r\n", "spec", nullptr},
        // Only a line that is "/" exactly separates.
        {"spec\r\n / \r\nmore", "spec\r\n / \r\nmore", nullptr},
    };
    // One window serves all rows, so the body tab must be hidden again after the first row has
    // shown it.
    TFrmProcWindow* w = NewWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        w->SeparateStringTo2Tab(QString::fromUtf8(c.Text));
        EXPECT_EQ(w->SynMemo1->Text(), QString::fromUtf8(c.Tab1));
        EXPECT_EQ(w->PageControl1->isTabVisible(1), c.Tab2 != nullptr);
        if (c.Tab2) {
            EXPECT_EQ(w->SynMemo2->Text(), QString::fromUtf8(c.Tab2));
            // The same form back for the closed-window store.
            EXPECT_EQ(w->TwoPartText(), w->SynMemo1->Text() + QStringLiteral("\r\n/\r\n") + w->SynMemo2->Text());
        } else {
            // With the body tab hidden no separator is added, so a one-part text does not turn
            // into two parts when it is read back.
            EXPECT_EQ(w->TwoPartText(), w->SynMemo1->Text());
        }
    }
    // This count is looser than the split above: blanks after the "/" are accepted, so "/ " counts
    // as a separator line, but other text after it, as in "/b", does not.
    EXPECT_EQ(TFrmProcWindow::FuncCountOfSlesh("/\n /\r\n/  \ra\n/"), 3);
    EXPECT_EQ(TFrmProcWindow::FuncCountOfSlesh("a\n/ \nb"), 1);
    EXPECT_EQ(TFrmProcWindow::FuncCountOfSlesh("a\n/b\n"), 0);
    EXPECT_EQ(TFrmProcWindow::GetCodeForSave(igPackage_Body), 6);
    EXPECT_EQ(TFrmProcWindow::GetCodeForSave(igTable), 1);
}
