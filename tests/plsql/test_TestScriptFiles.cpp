// The test window's files: a test script saved with its variables and watch list and opened
// back by the main window's commands, plain script files, damaged files, the SQL-format
// preference, the questions on the way and the backup.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UPreferences.h"
#include "platform/dac/OraSQL.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

// Checks how a test window's script, variables and watch list travel to a file and back. Tests
// fill the editor and the two tables, save through the main window's commands, compare the raw
// bytes and open the file again; Variables and Watches flatten the tables into strings so that
// both sides can be compared. Dialog answers are queued in Ui before the command that asks for
// them, and the messages shown pile up there until NoMessages or a test clears them. The need-save
// mark is reset before a window is closed, so that no save question comes up.
class TestScriptFiles : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // The save dialog's and the file kinds' shared forms, as the program makes them.
        if (!DM_Dlg) Dlg.reset(DM_Dlg = new TDM_Dlg());
        // The global pointer is filled just when it is empty, and the fixture then owns the
        // object. If something else has already made it, the fixture's pointer stays empty and
        // teardown leaves the global alone.
        if (!DM_Pref) Kinds.reset(DM_Pref = new TDM_Pref());
    }

    void TearDown() override
    {
        // The preference outlives a test window. It is put back here as well as in the test that
        // sets it, so a test that stops early does not change the file format for those after it.
        Prefs().Set(Pref::CBSaveTestScriptinSQLFormat, false);
        if (Dlg) {
            Dlg.reset();
            // The global must not keep pointing to the deleted object; set to null, it also tells
            // the next SetUp to create a new one.
            DM_Dlg = nullptr;
        }
        if (Kinds) {
            Kinds.reset();
            DM_Pref = nullptr;
        }
        TSQLWindowFixture::TearDown();
    }

    // Holds an object just when this fixture created it, which is what TearDown checks.
    std::unique_ptr<TDM_Dlg> Dlg;
    std::unique_ptr<TDM_Pref> Kinds;

    // Returns null when the active child is no test window, so callers assert on the result before
    // using it. The wait lets the window's background session connect finish first.
    TFrmTestWindow* Open()
    {
        FrmMain->NewTestWindowAction->trigger();
        auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->ActiveMDIChild());
        if (w) {
            EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
        }
        return w;
    }

    // The file opened by the main window's road; the window it gave.
    TFrmTestWindow* OpenFile(const QString& path)
    {
        // The result is null if the file opened in some other kind of window.
        UFrmMain::OpenFileIg(path);
        return qobject_cast<TFrmTestWindow*>(FrmMain->ActiveMDIChild());
    }

    // Save As into the folder under that name, by the main window's command.
    QString SaveAs(const QString& name)
    {
        const QString path = Folder.filePath(name);
        // The answer has to be waiting before the action is triggered, because the file dialog
        // runs inside that call. When the file already exists, a second answer for the replace
        // question is needed too.
        Ui.AnswerFile(path);
        FrmMain->SaveAsAction->trigger();
        return path;
    }

    static void AddVariable(TFrmTestWindow* w, const QString& name, const QVariant& type, const QString& inOut,
                            const QString& value, bool checked = true)
    {
        db::TMemTableEh* t = w->MT_Params;
        t->Append();
        t->FieldByName(QStringLiteral("Variable"))->SetAsString(name);
        // An invalid QVariant leaves the type empty, which the file shows as an empty type number
        // and an empty type name.
        t->FieldByName(QStringLiteral("Type"))->SetValue(type);
        t->FieldByName(QStringLiteral("InOut"))->SetAsString(inOut);
        t->FieldByName(QStringLiteral("Value"))->SetAsString(value);
        t->FieldByName(QStringLiteral("CheckedParam"))->SetAsBoolean(checked);
        t->Post();
    }

    static void AddWatch(TFrmTestWindow* w, int id, const QVariant& parent, const QString& name, bool checked,
                         const QString& format, const QString& settings)
    {
        db::TMemTableEh* t = w->MT_WatchList;
        t->Append();
        // The ID is given by the caller so that later rows can name it as their parent and the
        // expected file can contain it.
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        t->FieldByName(QStringLiteral("Parent_ID"))->SetValue(parent);
        t->FieldByName(QStringLiteral("VarName"))->SetAsString(name);
        t->FieldByName(QStringLiteral("CheckedVar"))->SetAsBoolean(checked);
        t->FieldByName(QStringLiteral("Format"))->SetAsString(format);
        t->FieldByName(QStringLiteral("ExtVarSettings"))->SetAsString(settings);
        t->Post();
    }

    // "name|checked|type|inout|value" of each variable row, in order.
    static QStringList Variables(TFrmTestWindow* w)
    {
        // The walk leaves the table past its last row, so a test that edits a variable afterwards
        // goes back with First.
        QStringList rows;
        db::TMemTableEh* t = w->MT_Params;
        for (t->First(); !t->Eof(); t->Next())
            rows << QStringList{t->FieldByName(QStringLiteral("Variable"))->AsString(),
                                t->FieldByName(QStringLiteral("CheckedParam"))->AsBoolean() ? "1" : "0",
                                t->FieldByName(QStringLiteral("Type"))->AsString(),
                                t->FieldByName(QStringLiteral("InOut"))->AsString(),
                                t->FieldByName(QStringLiteral("Value"))->AsString()}
                        .join(u'|');
        return rows;
    }

    // "id|parent|name|checked|format|settings" of each watch row, in order.
    static QStringList Watches(TFrmTestWindow* w)
    {
        // Parents appear by ID: a top-level row has an empty second part, as in "1||n|1||".
        QStringList rows;
        db::TMemTableEh* t = w->MT_WatchList;
        for (t->First(); !t->Eof(); t->Next())
            rows << QStringList{t->FieldByName(QStringLiteral("ID"))->AsString(),
                                t->FieldByName(QStringLiteral("Parent_ID"))->AsString(),
                                t->FieldByName(QStringLiteral("VarName"))->AsString(),
                                t->FieldByName(QStringLiteral("CheckedVar"))->AsBoolean() ? "1" : "0",
                                t->FieldByName(QStringLiteral("Format"))->AsString(),
                                t->FieldByName(QStringLiteral("ExtVarSettings"))->AsString()}
                        .join(u'|');
        return rows;
    }

    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        // The marker text keeps a file that cannot be opened from looking like an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when f goes out of scope, so the caller can open it as
        // soon as this returns.
        f.write(bytes);
        return path;
    }

    void NoMessages()
    {
        // The file dialog itself is recorded under the kind "file" and is expected; anything else
        // fails the test. The list is cleared so that the next check starts empty.
        for (const auto& m : Ui.Messages)
            if (m.Kind != QLatin1String("file")) ADD_FAILURE() << m.Kind.toStdString() << ": " << m.Text.toStdString();
        Ui.Messages.clear();
    }

    static QByteArray Crlf(const QStringList& lines)
    {
        // The last line gets a line break as well, as in the files the window writes.
        return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    }
};

} // namespace

// Each case is saved, closed and reopened, so one table of cases checks the written bytes and the
// reading back.
TEST_F(TestScriptFiles, WhatTheWindowHoldsIsWrittenSoAndOpensBackExactly)
{
    using V = QVariant;
    // After the script come the number of variables and six lines for each: name, tick, type
    // number, type name, value and direction. The watches follow in the same way with name, tick,
    // format, ID, parent ID and settings. Everything but the script carries the "-- " marker, so
    // the file can still be read as a script. Breaks inside a value become <kestrin_new_line>,
    // because each value has to stay on one line.
    const struct {
        const char* Name;
        // An empty editor is written with a count of 0. A final line break counts as one more,
        // empty line, so "begin null; end;" with a break after it gives 2, and the break is not
        // lost on reopening.
        QString Script;
        std::function<void(TFrmTestWindow*)> Fill;
        QByteArray File;
    } cases[] = {
        {"three lines alone", QStringLiteral("begin\n  null;\nend;"), [](TFrmTestWindow*) {},
         Crlf({"-- Kestrin Test script", "-- 1", "-- 3", "begin", "  null;", "end;", "-- 0", "-- 0"})},
        {"an empty editor", QString(), [](TFrmTestWindow*) {},
         Crlf({"-- Kestrin Test script", "-- 1", "-- 0", "-- 0", "-- 0"})},
        {"a final line break", QStringLiteral("begin null; end;\n"), [](TFrmTestWindow*) {},
         Crlf({"-- Kestrin Test script", "-- 1", "-- 2", "begin null; end;", "", "-- 0", "-- 0"})},
        {"variables with and without type",
         QStringLiteral("begin :a := :b; end;"),
         [](TFrmTestWindow* w) {
             // Type 3 is written with its name String on the next line, while b below has no type
             // and gets both lines empty.
             AddVariable(w, "a", V(3), "OUT", "x");
             AddVariable(w, "b", V(), "IN", "", false);
         },
         Crlf({"-- Kestrin Test script", "-- 1", "-- 1", "begin :a := :b; end;", "-- 2", "-- a", "-- True", "-- 3",
               "-- String", "-- x", "-- OUT", "-- b", "-- False", "-- ", "-- ", "-- ", "-- IN", "-- 0"})},
        {"a value of several lines",
         QStringLiteral("begin :c := :c; end;"),
         [](TFrmTestWindow* w) { AddVariable(w, "c", V(3), "IN/OUT", "one\r\ntwo"); },
         Crlf({"-- Kestrin Test script", "-- 1", "-- 1", "begin :c := :c; end;", "-- 1", "-- c", "-- True", "-- 3",
               "-- String", "-- one<kestrin_new_line>two", "-- IN/OUT", "-- 0"})},
        {"watch rows with parents and settings of several lines",
         QStringLiteral("declare r t%rowtype; begin null; end;"),
         [](TFrmTestWindow* w) {
             // The child rows carry 1 as their parent, and the two-line settings of this row must
             // fit on a single line of the file.
             AddWatch(w, 1, V(), "r", true, "", "Type=RowType\r\nDataType=t");
             AddWatch(w, 2, V(1), "r.id", true, "dd.mm.yyyy_hh24:mi", "");
             AddWatch(w, 3, V(1), "r.name", false, "", "");
         },
         Crlf({"-- Kestrin Test script", "-- 1", "-- 1", "declare r t%rowtype; begin null; end;", "-- 0", "-- 3",
               "-- r", "-- True", "-- ", "-- 1", "-- ", "-- Type=RowType<kestrin_new_line>DataType=t",
               "-- r.id", "-- True", "-- dd.mm.yyyy_hh24:mi", "-- 2", "-- 1", "-- ",
               "-- r.name", "-- False", "-- ", "-- 3", "-- 1", "-- "})},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmTestWindow* w = Open();
        ASSERT_NE(w, nullptr);
        w->SMSQLWin->SetText(c.Script);
        c.Fill(w);
        // Both lists are taken before saving, so the comparison after reopening is with what the
        // window held and not with what the save may have left.
        const QStringList variables = Variables(w);
        const QStringList watches = Watches(w);
        const QString path = SaveAs(QStringLiteral("case%1.tst").arg(++n));
        EXPECT_EQ(Bytes(path), c.File);
        EXPECT_FALSE(w->FNeedSave);
        EXPECT_EQ(w->ScriptFileName(), path);
        NoMessages();
        w->SetNeedSave(false);
        FrmMain->CloseAllAction->trigger();

        TFrmTestWindow* back = OpenFile(path);
        ASSERT_NE(back, nullptr);
        // The script is set with bare \n breaks and the file has \r\n, so the reopened editor text
        // has \r\n too.
        EXPECT_EQ(back->SMSQLWin->Text(), QString(c.Script).replace(u'\n', QStringLiteral("\r\n")));
        EXPECT_EQ(Variables(back), variables);
        EXPECT_EQ(Watches(back), watches);
        EXPECT_EQ(back->ScriptFileName(), path);
        // Filling the tables while loading must not count as a change by the user.
        EXPECT_FALSE(back->FNeedSave);
        NoMessages();
        FrmMain->CloseAllAction->trigger();
    }
}

// Saves the same file three times, as ANSI, then refused, then as UTF-8, to show that characters
// ANSI lacks are not dropped without asking.
TEST_F(TestScriptFiles, TextBeyondAnsiAsksForUtf8AndComesBackWithItsMark)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetTextCoding(editor::tcAnsi);
    // ANSI holds "é" in the script: the file is Windows-1252.
    w->SMSQLWin->SetText(QStringLiteral("begin :v := 'é'; end;"));
    AddVariable(w, "v", QVariant(3), "OUT", QStringLiteral("é"));
    const QString ansi = SaveAs(QStringLiteral("ansi.tst"));
    // In Windows-1252 é is the single byte E9; UTF-8 would write C3 A9.
    EXPECT_TRUE(Bytes(ansi).contains("'\xE9'"));
    NoMessages();
    // A variable's value ANSI lacks asks; Yes writes UTF-8 with its byte-order mark.
    w->MT_Params->First();
    w->MT_Params->Edit();
    w->MT_Params->FieldByName(QStringLiteral("Value"))->SetAsString(QStringLiteral("Ω"));
    w->MT_Params->Post();
    // Set by hand, so that the save below has something to do after the value was changed directly
    // in the table.
    w->SetNeedSave(true);
    Ui.Answer(vcl::mrNo);
    FrmMain->SaveAction->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
              QStringList{QStringLiteral("The text holds characters that ANSI cannot store. Save as UTF-8?")});
    // After No the file must still be the earlier ANSI one, with nothing of the new value written.
    EXPECT_TRUE(Bytes(ansi).contains("'\xE9'"));
    Ui.Messages.clear();
    Ui.Answer(vcl::mrYes);
    w->SetNeedSave(true);
    FrmMain->SaveAction->trigger();
    const QByteArray utf8 = Bytes(ansi);
    // The first three bytes are the byte-order mark, and Ω, U+03A9, is stored as CE A9. The editor
    // was set to ANSI, so the change of coding comes from the answer Yes.
    EXPECT_TRUE(utf8.startsWith("\xEF\xBB\xBF-- Kestrin Test script\r\n"));
    EXPECT_TRUE(utf8.contains("-- \xCE\xA9\r\n"));
    Ui.Messages.clear();
    w->SetNeedSave(false);
    FrmMain->CloseAllAction->trigger();

    TFrmTestWindow* back = OpenFile(ansi);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->SMSQLWin->Text(), QStringLiteral("begin :v := 'é'; end;"));
    EXPECT_EQ(Variables(back), QStringList{QStringLiteral("v|1|3|OUT|Ω")});
    // The coding is recognised when the file is read, so a later save would not have to ask again.
    EXPECT_EQ(back->SMSQLWin->TextCoding(), editor::tcUTF8);
    NoMessages();
}

// A file that does not qualify as a test script is shown whole, header lines included, so nothing
// in it is lost from view.
TEST_F(TestScriptFiles, OtherVersionsAndFilesWithoutHeaderOpenAsPlainScript)
{
    // The first file has the full layout but version 2. The third stops after a script count of 0
    // and is too short to be taken for a test script. The bare \n of the plain file must stay as
    // it is.
    const struct {
        const char* Name;
        QByteArray File;
        QString Script;
    } cases[] = {
        {"v2.tst", Crlf({"-- Kestrin Test script", "-- 2", "-- 1", "begin null; end;", "-- 0", "-- 0"}),
         QStringLiteral("-- Kestrin Test script\r\n-- 2\r\n-- 1\r\nbegin null; end;\r\n-- 0\r\n-- 0\r\n")},
        {"plain.tst", QByteArray("select 1 from dual\n"), QStringLiteral("select 1 from dual\n")},
        {"short.tst", Crlf({"-- Kestrin Test script", "-- 1", "-- 0"}),
         QStringLiteral("-- Kestrin Test script\r\n-- 1\r\n-- 0\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmTestWindow* w = OpenFile(Write(QString::fromLatin1(c.Name), c.File));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->SMSQLWin->Text(), c.Script);
        EXPECT_TRUE(Variables(w).isEmpty());
        EXPECT_FALSE(w->FNeedSave);
        NoMessages();
        FrmMain->CloseAllAction->trigger();
    }
}

// Shortens one complete file at different places and checks which sections are still taken over.
TEST_F(TestScriptFiles, ACutFileKeepsWhatWasReadBeforeTheBrokenSection)
{
    const QStringList whole = {"-- Kestrin Test script", "-- 1", "-- 2", "begin :a := 1;", "end;", "-- 1", "-- a",
                               "-- True", "-- 1", "-- Integer", "-- 5", "-- OUT", "-- 1", "-- a", "-- True", "-- ",
                               "-- 1", "-- ", "-- "};
    // A row is taken over whole or not at all: 10 lines end after the variable's type name and
    // give no variable, and 17 lines hold four of the watch's six and give no watch. A script
    // announced with two lines but holding one keeps that one. A variable count of "x" ends the
    // reading, so the watch further down is not read either.
    const struct {
        const char* Name;
        QStringList Lines;
        QString Script;
        int Variables;
        int Watches;
    } cases[] = {
        {"whole", whole, "begin :a := 1;\r\nend;", 1, 1},
        {"script cut", whole.mid(0, 4), "begin :a := 1;", 0, 0},
        {"no variable count", whole.mid(0, 5), "begin :a := 1;\r\nend;", 0, 0},
        {"variable cut", whole.mid(0, 10), "begin :a := 1;\r\nend;", 0, 0},
        {"count no integer", QStringList(whole.mid(0, 5)) << "-- x" << whole.mid(6), "begin :a := 1;\r\nend;", 0, 0},
        {"no watch count", whole.mid(0, 12), "begin :a := 1;\r\nend;", 1, 0},
        {"watch cut", whole.mid(0, 17), "begin :a := 1;\r\nend;", 1, 0},
        // A value line without its marker is read as it stands.
        {"lines without marker", QStringList(whole.mid(0, 10)) << "5" << "OUT" << whole.mid(12), "begin :a := 1;\r\nend;", 1, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Write(QStringLiteral("cut%1.tst").arg(++n), Crlf(c.Lines));
        TFrmTestWindow* w = OpenFile(path);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->SMSQLWin->Text(), c.Script);
        EXPECT_EQ(w->MT_Params->RecordCount(), c.Variables);
        if (c.Variables) {
            EXPECT_EQ(Variables(w), QStringList{QStringLiteral("a|1|1|OUT|5")});
        }
        EXPECT_EQ(w->MT_WatchList->RecordCount(), c.Watches);
        EXPECT_EQ(w->ScriptFileName(), path);
        // Even a file read in part opens without the need-save mark, so closing it does not ask to
        // overwrite the original.
        EXPECT_FALSE(w->FNeedSave);
        NoMessages();
        FrmMain->CloseAllAction->trigger();
    }
}

// Loading into a window already in use must not add to the rows it holds.
TEST_F(TestScriptFiles, ReadingAFileIntoAWindowReplacesItsVariablesAndWatches)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    AddVariable(w, "old", QVariant(3), "IN", "1");
    AddWatch(w, 1, QVariant(), "old", true, "", "");
    // The old rows include a child, so the replacement has to clear a tree and not just top-level
    // rows.
    AddWatch(w, 2, QVariant(1), "old.x", true, "", "");
    const QString path = Write(QStringLiteral("reload.tst"),
                               Crlf({"-- Kestrin Test script", "-- 1", "-- 1", "begin null; end;", "-- 0", "-- 1",
                                     "-- n", "-- True", "-- ", "-- 1", "-- ", "-- "}));
    // The file watcher's reload takes this road.
    w->LoadFromFile(path);
    EXPECT_TRUE(Variables(w).isEmpty());
    // The old watch had ID 1 as well, so it is the name n that shows the row came from the file.
    EXPECT_EQ(Watches(w), QStringList{QStringLiteral("1||n|1||")});
    // The script object used for running must follow the editor; otherwise a run after the reload
    // would still execute the old text.
    EXPECT_EQ(w->OraTestScript->SQL(), QStringLiteral("begin null; end;"));
    NoMessages();
}

// In this format the variables are left out on purpose by the preference, so the loss on reopening
// is the expected result.
TEST_F(TestScriptFiles, SqlFormatWritesTheScriptAloneWhichOpensWithoutVariables)
{
    Prefs().Set(Pref::CBSaveTestScriptinSQLFormat, true);
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("begin\n  :a := 1;\nend;\n"));
    AddVariable(w, "a", QVariant(1), "OUT", "1");
    const QString path = Folder.filePath(QStringLiteral("script.sql"));
    Ui.AnswerFile(path);
    // The window has no file name yet, so a plain Save asks for one and takes the queued answer.
    FrmMain->SaveAction->trigger();
    EXPECT_EQ(Bytes(path), QByteArray("begin\r\n  :a := 1;\r\nend;\r\n"));
    NoMessages();
    w->SetNeedSave(false);
    FrmMain->CloseAllAction->trigger();
    Prefs().Set(Pref::CBSaveTestScriptinSQLFormat, false);
    // The same bytes are put under a .tst name so that they open in a test window, where the
    // missing header makes them a plain script.
    const QString tst = Write(QStringLiteral("script.tst"), Bytes(path));
    TFrmTestWindow* back = OpenFile(tst);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->SMSQLWin->Text(), QStringLiteral("begin\r\n  :a := 1;\r\nend;\r\n"));
    EXPECT_TRUE(Variables(back).isEmpty());
    NoMessages();
}

// Tries the same overwrite twice, refused and then accepted, because the refusal must leave the
// window ready for the second attempt.
TEST_F(TestScriptFiles, SaveAsOverAFileAnsweredNoChangesNothingAndYesKeepsABackup)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString first = SaveAs(QStringLiteral("first.tst"));
    NoMessages();
    const QString other = Write(QStringLiteral("other.tst"), "other text");
    w->SMSQLWin->SetText(QStringLiteral("begin changed; end;"));
    // The change to the text alone must set the mark; the checks after the refusal rely on it
    // being set here.
    ASSERT_TRUE(w->FNeedSave);
    Ui.AnswerFile(other);
    // Two answers are needed: the file name for the dialog and then No for the replace question.
    Ui.Answer(vcl::mrNo);
    FrmMain->SaveAsAction->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
              QStringList{QStringLiteral("The file ") + other + QStringLiteral(" already exists.\r\nReplace the existing file?")});
    Ui.Messages.clear();
    EXPECT_EQ(Bytes(other), QByteArray("other text"));
    // The window must still belong to its first file; had it taken the refused name, the next Save
    // would write to that file.
    EXPECT_EQ(w->ScriptFileName(), first);
    EXPECT_TRUE(w->FNeedSave);
    EXPECT_FALSE(QFileInfo::exists(Folder.filePath(QStringLiteral("other.~tst"))));

    Ui.AnswerFile(other);
    Ui.Answer(vcl::mrYes);
    FrmMain->SaveAsAction->trigger();
    Ui.Messages.clear();
    EXPECT_TRUE(Bytes(other).contains("begin changed; end;"));
    // The backup has "~" in front of the extension and holds the old contents, so it must be made
    // before the new text is written.
    EXPECT_EQ(Bytes(Folder.filePath(QStringLiteral("other.~tst"))), QByteArray("other text"));
    EXPECT_EQ(w->ScriptFileName(), other);
    EXPECT_FALSE(w->FNeedSave);
}

// Covers a failed write and a failed read; in both the message has to contain the path, and the
// window must keep its state.
TEST_F(TestScriptFiles, FilesThatCannotBeWrittenOrReadNameThemselves)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("begin null; end;"));
    // The folder does not exist, so the file cannot be created there.
    const QString blocked = Folder.filePath(QStringLiteral("no such folder/x.tst"));
    Ui.AnswerFile(blocked);
    FrmMain->SaveAsAction->trigger();
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(blocked)) << errors.first().toStdString();
    EXPECT_TRUE(w->FNeedSave);
    // The name is taken over after a successful write, so a failed first save leaves the window
    // unnamed and still marked as changed.
    EXPECT_TRUE(w->ScriptFileName().isEmpty());
    Ui.Messages.clear();

    // A folder named like a test script cannot be read: the window keeps what it had.
    const QString folder = Folder.filePath(QStringLiteral("folder.tst"));
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        // Called directly, so the exception reaches the test. Returning normally counts as a
        // failure, because a folder has no text to read.
        w->LoadFromFile(folder);
        ADD_FAILURE() << "read";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message().contains(folder)) << e.Message().toStdString();
    }
    // The old text is still there, so the file has to be read before the window's contents are
    // replaced.
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("begin null; end;"));
    w->SetNeedSave(false);
}

// Takes the route through the Open dialog, whereas OpenFile hands the path straight to the main
// window.
TEST_F(TestScriptFiles, OpenOfATestScriptGivesATestWindowWithItsVariablesAndSaveAllWritesIt)
{
    const QString path = Write(QStringLiteral("open.tst"),
                               Crlf({"-- Kestrin Test script", "-- 1", "-- 1", "begin :n := 2; end;", "-- 1", "-- n",
                                     "-- True", "-- 1", "-- Integer", "-- 2", "-- OUT", "-- 0"}));
    Ui.AnswerFile(path);
    FrmMain->OpenAction->trigger();
    auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->ActiveMDIChild());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("begin :n := 2; end;"));
    EXPECT_EQ(Variables(w), QStringList{QStringLiteral("n|1|1|OUT|2")});
    NoMessages();
    w->MT_Params->First();
    w->MT_Params->Edit();
    w->MT_Params->FieldByName(QStringLiteral("Value"))->SetAsString(QStringLiteral("3"));
    w->MT_Params->Post();
    w->SetNeedSave(true);
    FrmMain->SaveAllAction->trigger();
    // The new value stands just before the direction, and the 0 after it is the watch count. Since
    // the window already has a file name, Save All writes without asking for one.
    EXPECT_TRUE(Bytes(path).contains("-- 3\r\n-- OUT\r\n-- 0\r\n"));
    EXPECT_FALSE(w->FNeedSave);
    NoMessages();
}

// The Cyrillic variable name appears both in the script and in the variable section, so both parts
// depend on the coding being recognised.
TEST_F(TestScriptFiles, AUtf16FileKeepsItsCodingThroughASave)
{
    const QString text = QStringLiteral("-- Kestrin Test script\r\n-- 1\r\n-- 1\r\nbegin :ж := 1; end;\r\n-- 1\r\n-- ж\r\n"
                                        "-- True\r\n-- 1\r\n-- Integer\r\n-- 1\r\n-- OUT\r\n-- 0\r\n");
    const QByteArray utf16 = rtl::EncodeText(text, rtl::TTextEncoding::Utf16LE);
    const QString path = Write(QStringLiteral("wide.tst"), utf16);
    TFrmTestWindow* w = OpenFile(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("begin :ж := 1; end;"));
    EXPECT_EQ(Variables(w), QStringList{QStringLiteral("ж|1|1|OUT|1")});
    EXPECT_EQ(w->SMSQLWin->TextCoding(), editor::tcUnicode);
    // Nothing was edited; the mark is set by hand to force a save, and the file must then come out
    // identical byte for byte, in UTF-16 as before.
    w->SetNeedSave(true);
    FrmMain->SaveAction->trigger();
    EXPECT_EQ(Bytes(path), utf16);
    NoMessages();
}
