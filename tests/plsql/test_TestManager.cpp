// The test manager: runs compared with required values, the pass and fail of tests and
// folders, the project files and the ini naming the last one, editing the tree and the
// variables, and closing with changes.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UFrmTestManager.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

// Drives the test manager through its actions, edits and buttons, and reads the outcome from its
// two tables, the tree nodes and the variables. A test opens the window, makes a node current,
// fills it with MakeTest and runs it; the run writes an image number and a result text into the
// node. Editing and "Run Test" act on the current node, so locating the right one comes first. In
// the image numbers 84 is a passed test, 85 a failed one, 79 one without a result, and 83 a folder
// holding both passes and failures.
class TestManager : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // The ini names the last project, and the window loads that project on opening, so one
        // left over from before would replace the default project the tests count on.
        QFile::remove(TFrmTestManager::IniFileName());
    }
    void TearDown() override
    {
        // A test may end with unsaved changes. Clearing the flag before the base teardown lets
        // such a window close without asking "Save changes?", a question no test is left to
        // answer.
        for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList())
            if (auto* w = qobject_cast<TFrmTestManager*>(sub->widget())) w->HasCloseQuery = false;
        TSQLWindowFixture::TearDown();
        // Removed again after the base teardown, because closing a window with a project file can
        // write the ini anew.
        QFile::remove(TFrmTestManager::IniFileName());
    }

    // When the active child is no test manager the expectation fails and null is returned; the
    // function cannot use ASSERT because it returns a value.
    TFrmTestManager* Open()
    {
        FrmMain->findChild<QAction*>(QStringLiteral("TestManager1"))->trigger();
        auto* w = qobject_cast<TFrmTestManager*>(FrmMain->ActiveMDIChild());
        EXPECT_NE(w, nullptr);
        return w;
    }

    // A test-script file of the test window's layout holding the script's lines.
    QString Script(const QString& name, const QStringList& lines, bool header = true)
    {
        // The header gives a version and the number of script lines, and the two closing zeros
        // stand for no variables and no watches. The lines "begin", "  :x := 2;" and "end;"
        // therefore follow a "-- 3". Without the header the file is the bare script. Calling again
        // with the same name overwrites the file.
        QString text;
        if (header)
            text = QStringLiteral("-- Kestrin Test script\r\n-- 1\r\n-- %1\r\n").arg(lines.size());
        text += lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (header) text += QStringLiteral("-- 0\r\n-- 0\r\n");
        const QString path = Folder.filePath(name);
        rtl::SaveTextFile(path, text, rtl::TTextEncoding::Utf8);
        return path;
    }

    static void Type(QLineEdit* edit, const QString& text)
    {
        // Real key events make the edit emit textEdited, which setText does not. The Delete is
        // needed when the new text is empty, since keyClicks would then send nothing and the old
        // text would stay.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static QString Field(TFrmTestManager* w, const char* name) { return w->MT_TestEl->FieldByName(QLatin1String(name))->AsString(); }
    static int Img(TFrmTestManager* w) { return w->MT_TestEl->FieldByName(QStringLiteral("ImgInd"))->AsInteger(); }
    static int Id(TFrmTestManager* w) { return w->MT_TestEl->FieldByName(QStringLiteral("ID"))->AsInteger(); }

    // The current test named and scripted, with its variables (name, input, required).
    void MakeTest(TFrmTestManager* w, const QString& name, const QString& file, const QList<QStringList>& vars)
    {
        // Name, script and variables all go to the node that is current at the call, and no test
        // ID is set here. A variable list shorter than three gives empty values, because value()
        // returns an empty string past the end.
        Type(w->ETestName, name);
        Type(w->ETestScript, file);
        for (const QStringList& v : vars) {
            w->MT_Variables->Append();
            w->MT_Variables->FieldByName(QStringLiteral("VarName"))->SetAsString(v.value(0));
            w->MT_Variables->FieldByName(QStringLiteral("InputValue"))->SetAsString(v.value(1));
            w->MT_Variables->FieldByName(QStringLiteral("OutputValue"))->SetAsString(v.value(2));
            w->MT_Variables->Post();
        }
    }
    // The nodes in tree order as "name:image".
    static QStringList Tree(TFrmTestManager* w)
    {
        // RowValue reads by row number, so the current node stays where it is; a walk with First
        // and Next would move it and redirect the next edit or run.
        QStringList out;
        db::TMemTableEh* t = w->MT_TestEl;
        for (int r = 0; r < t->ViewRowCount(); ++r)
            out << t->RowValue(r, t->FieldByName(QStringLiteral("TestName"))).toString() + u':'
                       + t->RowValue(r, t->FieldByName(QStringLiteral("ImgInd"))).toString();
        return out;
    }
};

// Runs the same test node once per case, with a new script file and new variables each time.
TEST_F(TestManager, ARunComparesTheValuesWithTheRequiredOnesAndWritesTheResult)
{
    TFrmTestManager* w = Open();
    ASSERT_TRUE(w->LocateNode(2));   // the new project's test
    const QString dashes27(27, u'-'), dashes21(21, u'-'), dashes22(22, u'-');
    struct TCase {
        const char* What;
        QStringList Lines;
        bool Header;
        // Each entry is name, input and required value. With nothing required, an output passes if
        // it is null or still equals the input: x going from 1 to 2 fails, while 1 staying 1 and 1
        // set to null both pass.
        QList<QStringList> Vars;
        bool Passed;
        // An empty text means that just the pass or fail is checked for the case.
        QString Result;
    } cases[] = {
        {"x set to 2, nothing required", {"begin", "  :x := 2;", "end;"}, true, {{"x", "1", ""}}, false,
         "Test \"t1\" have errors\r\n" + dashes27 + "\r\nVariable x required \"Null\", actual \"2\"\r\n\r\nInput variable values\r\n"
             + dashes21 + "\r\nx = \"1\"\r\n\r\nOutput variable values\r\n" + dashes22 + "\r\nx = \"2\""},
        {"x left at its input", {"begin", "  null;", "  :x := :x;", "end;"}, true, {{"x", "1", ""}}, true,
         "Test \"t1\" Successfull Complete!\r\n" + dashes27 + "\r\n\r\nInput variable values\r\n" + dashes21
             + "\r\nx = \"1\"\r\n\r\nOutput variable values\r\n" + dashes22 + "\r\nx = \"1\""},
        {"x set to null", {"begin :x := null; end;"}, true, {{"x", "1", ""}}, true, {}},
        {"required exactly: \" 1\" is not \"1\"", {"begin :x := ' 1'; end;"}, true, {{"x", "", "1"}}, false, {}},
        {"a file without the header runs whole", {"begin", ":x := 'a' || 'b';", "end;"}, false, {{"x", "", "ab"}}, true, {}},
        {"an undefined variable is named and added", {"begin :x := 5; :y := 6; end;"}, true, {{"x", "", "5"}}, false,
         "Test \"t1\" have errors\r\n" + dashes27 + "\r\nUndefined variable 'y'\r\n\r\nInput variable values\r\n" + dashes21
             + "\r\nx = \"\"\r\ny = \"\"\r\n\r\nOutput variable values\r\n" + dashes22 + "\r\nx = \"5\"\r\ny = \"6\""},
        {"an error of the script", {"begin :x := 1/0; end;"}, true, {{"x", "", ""}}, false,
         "Test script \"t1\" raise error:\r\nORA-01476: divisor is equal to zero\r\nORA-06512: at line 1"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        while (!w->MT_Variables->IsEmpty()) w->MT_Variables->Delete();
        // The previous case's variables were deleted first; otherwise its x would remain beside
        // the new one and the row count below would be wrong.
        MakeTest(w, QStringLiteral("t1"), Script(QStringLiteral("s%1.tst").arg(++n), c.Lines, c.Header), c.Vars);
        w->SBRunTest->click();
        EXPECT_EQ(Img(w), c.Passed ? 84 : 85) << c.What;
        if (!c.Result.isEmpty()) {
            // The memo's plain text separates lines with a single \n, so the expected text is
            // converted before comparing.
            EXPECT_EQ(w->MemoTestResult->toPlainText().toStdString(), QString(c.Result).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString())
                << c.What; }
        EXPECT_EQ(Field(w, "TestResult"), w->MemoTestResult->toPlainText()) << c.What;
        // A failing script, even one raising an Oracle error, is reported in the result text and
        // must not open an error window.
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << c.What;
        // The script using :y without a variable for it must leave two rows, because the run adds
        // y itself. All the other cases keep their single x.
        EXPECT_EQ(w->MT_Variables->RecordCount(), c.Result.contains(QStringLiteral("'y'")) ? 2 : 1) << c.What;
    }
}

// Builds a folder with a subfolder below it and checks that results climb through both levels.
TEST_F(TestManager, FolderStatesCollectTheTestsAndTheProjectRunSkipsDisabledTests)
{
    TFrmTestManager* w = Open();
    const QString pass = Script(QStringLiteral("pass.tst"), {QStringLiteral("begin :x := 1; end;")});
    const QString fail = Script(QStringLiteral("fail.tst"), {QStringLiteral("begin :x := 2; end;")});
    // Folder "top" > subfolder "sub" > tests a and b; in either order one pass and one fail give 83.
    ASSERT_TRUE(w->LocateNode(1));
    Type(w->ETestName, QStringLiteral("top"));
    w->AddSubfolder1->trigger();
    Type(w->ETestName, QStringLiteral("sub"));
    // Adding a node makes it current, so its ID can be read at once and kept for finding it later.
    const int sub = Id(w);
    w->AddTest1->trigger();
    MakeTest(w, QStringLiteral("a"), pass, {{"x", "", "1"}});
    const int a = Id(w);
    // Added while test a is current, so b becomes its sibling in "sub" and not a child of a.
    w->AddTest1->trigger();
    MakeTest(w, QStringLiteral("b"), fail, {{"x", "", "1"}});
    const int b = Id(w);
    // Running in both orders shows that the folder state is gathered from all its tests and is not
    // simply the last result. The results are cleared in between so that the first round's 83
    // cannot carry over.
    for (const auto& order : {std::pair{a, b}, std::pair{b, a}}) {
        w->ClearResults();
        for (int test : {order.first, order.second}) {
            ASSERT_TRUE(w->LocateNode(test));
            w->SBRunTest->click();
        }
        ASSERT_TRUE(w->LocateNode(sub));
        EXPECT_EQ(Img(w), 83);
        ASSERT_TRUE(w->LocateNode(1));
        EXPECT_EQ(Img(w), 83);
    }

    // The project run clears first, skips a disabled test, but a missing file fails all the same.
    ASSERT_TRUE(w->LocateNode(b));
    // The box toggles, so one click disables b, and the same click below disables "gone".
    w->CBTestEnabled->click();
    w->AddTest1->trigger();
    MakeTest(w, QStringLiteral("gone"), Folder.filePath(QStringLiteral("missing.tst")), {});
    w->CBTestEnabled->click();
    w->SBRunTestProjects->click();
    // b failed before but shows 79, so its old result was cleared and it was not run. "gone" shows
    // 85 although it is disabled too, and the default "New Test", which has no script, fails as
    // well. The pass of a and the failure of "gone" give "sub" its 83.
    EXPECT_EQ(Tree(w), (QStringList{QStringLiteral("top:83"), QStringLiteral("New Test:85"), QStringLiteral("sub:83"),
                                    QStringLiteral("a:84"), QStringLiteral("b:79"), QStringLiteral("gone:85")}));
    ASSERT_TRUE(w->LocateNode(Id(w)));
    EXPECT_EQ(Field(w, "TestResult"), QStringLiteral("Test file not found."));

    // "Run Test" runs a disabled test and keeps the states of the others.
    ASSERT_TRUE(w->LocateNode(b));
    w->SBRunTest->click();
    // Position 4 is b, after top, New Test, sub and a. Test a at position 3 must keep its 84,
    // because a single run does not clear the other nodes.
    EXPECT_EQ(Tree(w).value(4), QStringLiteral("b:85"));
    EXPECT_EQ(Tree(w).value(3), QStringLiteral("a:84"));
}

// Saves a project, closes the window and opens it again, so that what is read back comes from the
// files and not from memory.
TEST_F(TestManager, ProjectFilesKeepTreeAndVariablesButNoResultsAndTheIniNamesTheLast)
{
    const QString project = Folder.filePath(QStringLiteral("demo.tpg"));
    {
        TFrmTestManager* w = Open();
        ASSERT_TRUE(w->LocateNode(2));
        // The two short lines with their breaks and quotes make 24 characters, so the value has
        // 4004 in all. Both its special characters and its length must survive the file.
        const QString value = QStringLiteral("line one\nline \"two\" 'q'\n") + QString(3980, u'v');
        MakeTest(w, QStringLiteral("t1"), Script(QStringLiteral("s.tst"), {QStringLiteral("begin :x := :x; end;")}),
                 {{"x", value, ""}});
        w->SBRunTest->click();
        EXPECT_EQ(Img(w), 84);
        // The answer is queued before the click because the file dialog opens and closes inside
        // it.
        Ui.AnswerFile(project);
        w->tbSaveTestProject->click();
        EXPECT_TRUE(QFileInfo::exists(project));
        // The variables go to a second file beside the project, named after it with "_vars" before
        // the extension.
        EXPECT_TRUE(QFileInfo::exists(Folder.filePath(QStringLiteral("demo_vars.tpg"))));
        EXPECT_EQ(Img(w), 79);   // saving cleared the results
        EXPECT_FALSE(w->Modified());
        // The project was just saved, so it closes without a question, and the ini then names it
        // for the next opening.
        w->parentWidget()->close();
    }
    ASSERT_TRUE(QFileInfo::exists(TFrmTestManager::IniFileName()));
    TFrmTestManager* w = Open();
    EXPECT_EQ(w->ProjectFileName, project);
    EXPECT_EQ(Tree(w), (QStringList{QStringLiteral("New Test Folder:0"), QStringLiteral("t1:79")}));
    ASSERT_TRUE(w->LocateNode(2));
    EXPECT_EQ(Field(w, "TestResult"), QString());
    ASSERT_EQ(w->MT_Variables->RecordCount(), 1);
    EXPECT_EQ(w->MT_Variables->FieldByName(QStringLiteral("InputValue"))->AsString(),
              QStringLiteral("line one\nline \"two\" 'q'\n") + QString(3980, u'v'));
    // New IDs go on above the largest loaded.
    w->AddTest1->trigger();
    // The file held IDs 1 and 2, so the next one is 3; starting again from 1 would give two nodes
    // the same ID.
    EXPECT_EQ(Id(w), 3);
    w->HasCloseQuery = false;
    w->parentWidget()->close();

    // A project file gone since gives the default project under its name; a damaged one is named
    // and changes nothing.
    QFile::remove(project);
    // The ini still names the removed file. The window opens with the default tree and keeps that
    // name as its project file.
    w = Open();
    EXPECT_EQ(w->ProjectFileName, project);
    EXPECT_EQ(Tree(w), (QStringList{QStringLiteral("New Test Folder:0"), QStringLiteral("New Test:79")}));
    QFile damaged(Folder.filePath(QStringLiteral("bad.tpg")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The XML breaks off inside a tag, so it cannot be parsed. The tree must be the same after the
    // failed open as before it.
    damaged.write("<?xml version=\"1.0\"?><Data><Rec");
    damaged.close();
    Ui.AnswerFile(damaged.fileName());
    w->tbOpenTestProject->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_EQ(Tree(w), (QStringList{QStringLiteral("New Test Folder:0"), QStringLiteral("New Test:79")}));
}

// Deleting has to reach nodes two levels down together with their variables, which are kept in a
// separate table.
TEST_F(TestManager, DeletingAFolderTakesItsNodesAndVariablesAndScanKeepsKnownValues)
{
    TFrmTestManager* w = Open();
    // Folder 1 holds test 2; add test 3, subfolder 4 with test 5.
    ASSERT_TRUE(w->LocateNode(2));
    MakeTest(w, QStringLiteral("t2"), QString(), {{"v", "1", ""}});
    w->AddTest1->trigger();
    MakeTest(w, QStringLiteral("t3"), QString(), {{"w", "1", ""}});
    w->AddSubfolder1->trigger();   // on a test: a subfolder of its folder
    w->AddTest1->trigger();
    MakeTest(w, QStringLiteral("t5"), QString(), {{"z", "1", ""}});
    w->AddFolder1->trigger();   // another top folder stays
    // Folder 1, tests 2 and 3, subfolder 4 with test 5, and the second top folder make six.
    EXPECT_EQ(w->MT_TestEl->RecordCount(), 6);
    ASSERT_TRUE(w->LocateNode(1));
    Ui.Answer(vcl::mrYes);
    w->tbDelete->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{QStringLiteral("Delete folder with tests?")});
    EXPECT_EQ(Tree(w), QStringList{QStringLiteral("New Test Folder:0")});
    // The variable table normally shows the current test's rows alone, so rows left behind by
    // deleted tests would go unseen unless the filter is off. It is switched on again for the
    // steps below.
    w->MT_Variables->SetFiltered(false);
    EXPECT_EQ(w->MT_Variables->RecordCount(), 0);
    w->MT_Variables->SetFiltered(true);

    // Scan: the variables a, b become b, c; b keeps its values.
    w->AddTest1->trigger();
    const QString file = Script(QStringLiteral("ab.tst"), {QStringLiteral("begin :a := :b; end;")});
    Type(w->ETestScript, file);
    w->ScanVariables1->trigger();
    ASSERT_EQ(w->MT_Variables->RecordCount(), 2);
    ASSERT_TRUE(w->MT_Variables->Locate(QStringLiteral("VarName"), QStringLiteral("b")));
    w->MT_Variables->Edit();
    w->MT_Variables->FieldByName(QStringLiteral("InputValue"))->SetAsString(QStringLiteral("kept"));
    w->MT_Variables->Post();
    // The same path is rewritten, so the test's script field needs no change and the next scan
    // reads the new text.
    Script(QStringLiteral("ab.tst"), {QStringLiteral("begin :c := :b; end;")});
    w->ScanVariables1->trigger();
    QStringList vars;
    for (w->MT_Variables->First(); !w->MT_Variables->Eof(); w->MT_Variables->Next())
        vars << w->MT_Variables->FieldByName(QStringLiteral("VarName"))->AsString() + u'='
                    + w->MT_Variables->FieldByName(QStringLiteral("InputValue"))->AsString();
    // a is gone because the script no longer uses it, c is new and empty, and b keeps the value
    // typed before the second scan.
    EXPECT_EQ(vars, (QStringList{QStringLiteral("b=kept"), QStringLiteral("c=")}));

    // A missing script file is named on Scan.
    Type(w->ETestScript, Folder.filePath(QStringLiteral("none.tst")));
    w->ScanVariables1->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).value(0),
              QStringLiteral("File not found.\r\n") + Folder.filePath(QStringLiteral("none.tst")));
}

// The close question is answered twice, first with Cancel and then with No, on the same unsaved
// change.
TEST_F(TestManager, ClosingWithChangesAsksAndCancelKeepsTheWindow)
{
    TFrmTestManager* w = Open();
    EXPECT_TRUE(FrmMain->findChild<QAction*>(QStringLiteral("TestManager1"))->isEnabled());
    EXPECT_FALSE(w->Modified());
    w->AddFolder1->trigger();
    EXPECT_TRUE(w->Modified());
    Ui.Answer(vcl::mrCancel);
    w->parentWidget()->close();
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{QStringLiteral("Save changes?")});
    // Cancel must leave the window open, which the second close below depends on.
    ASSERT_EQ(FrmMain->MdiArea()->subWindowList().size(), 1);
    Ui.Answer(vcl::mrNo);
    w->parentWidget()->close();
    EXPECT_TRUE(FrmMain->MdiArea()->subWindowList().isEmpty());
    // No project file: the ini is not written.
    EXPECT_FALSE(QFileInfo::exists(TFrmTestManager::IniFileName()));
}

} // namespace
