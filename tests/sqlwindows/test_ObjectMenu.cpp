// The editors' object menu: which items a right-click offers for the word under it, and the
// commands the window runs itself (drop, truncate, analyze, rebuild, debug information,
// "Select query", paste from host code, the DDL targets).

#include <cstring>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/UObjectsOperations_FindUsage.h"
#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmCommandWindow.h"
#include "support/SQLWindowFixture.h"

namespace {

using UObjectsOperations::Routes;

// Another kind of script window with one editor, and no gutter item.
class TPlainScriptWindow : public TFrmMDIChildWithScript {
public:
    // Memo is created as a child of this window, so it is deleted with it. It must exist before
    // the last three calls, since two of them are handed the editor and FormCreate belongs to the
    // base class that serves it.
    explicit TPlainScriptWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
    {
        auto* layout = new QVBoxLayout(this);
        Memo = new editor::TSyntaxMemo(this);
        layout->addWidget(Memo);
        FormCreate();
        InitSynMemoEvents(Memo, true);
        SetTextPopupMenu(Memo);
    }
    QString WindowClassName() const override { return QStringLiteral("TPlainScriptWindow"); }
    // Public, so the tests can fill the editor and read it back directly.
    editor::TSyntaxMemo* Memo;
};

// Fixture for the menu tests: SetUp builds one small schema and opens the window W, the click
// helpers bring up its menu, and the read helpers turn menu, status bar and statement log into
// strings that can be compared. State that outlives a test, the routes and the preferences, is put
// back in TearDown.
class ObjectMenu : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // An ASSERT in the base SetUp only leaves that function, so the failure has to be tested
        // here before the database session is used.
        if (HasFatalFailure()) return;
        // Order matters: the table comes before its rows, index, view and synonym. The details are
        // used later: one of the two ename values is null, so the index on it holds one entry for
        // two rows; "Mixed Case" needs quotes in every statement; and broken calls a procedure
        // that does not exist, so it compiles with errors.
        for (const char* sql :
             {"create table emp (empno number primary key, ename varchar2(30))", "insert into emp values (1, 'a')",
              "insert into emp values (2, null)", "create index emp_name_ix on emp (ename)",
              "create view emp_v as select * from emp", "create synonym emps for emp", "create user ann",
              "create table \"Mixed Case\" (id number)", "insert into \"Mixed Case\" values (7)",
              "create or replace package tools is procedure run; end;",
              "create or replace package body tools is procedure run is begin null; end; end;",
              "create or replace procedure broken is begin nosuch_call; end;"})
            DM->OraSessionMain->ExecSQL(QString::fromLatin1(sql));
        DM->OraSessionMain->Commit();
        // Taken before a test can replace a route, so TearDown can restore the whole set with one
        // assignment.
        Saved = Routes();
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
        // Comes last, so the log a test reads does not begin with the statements that built the
        // schema.
        Server->ClearLog();
    }
    void TearDown() override
    {
        // Tests install lambdas that hold references to their own local variables. Putting the
        // saved routes back drops those lambdas before another test could call them.
        Routes() = Saved;
        Prefs().Reset();
        TSQLWindowFixture::TearDown();
    }

    // A right-click on the first occurrence of `word` (a character into it) in `text`.
    void RightClickOn(const QString& text, const QString& word, editor::TSyntaxMemo* e = nullptr, int into = 1)
    {
        // With no editor given, the click goes to the SQL window's own editor.
        e = e ? e : W->SMSQLWin;
        // The text is set only when it differs, so a second click on the same text leaves the
        // editor's content alone.
        if (e->Text() != text) e->SetText(text);
        // For "emp" in "select * from emp" indexOf gives 14, and adding 1 gives 15, between the e
        // and the m. A word that is not in the text gives -1 + 1 = 0, the start of the text, so a
        // misspelt word in a test shows up as a wrong menu and not as an error here.
        const int at = int(text.indexOf(word)) + into;
        RightClickAt(e, at);
    }
    // Turns a character position into a pixel and sends the editor's context menu signal from
    // there. The menu hidden afterwards is the one of W, so this helper suits the editors of W;
    // the other window kind is driven through PMForTextPopup instead.
    void RightClickAt(editor::TSyntaxMemo* e, int at)
    {
        // Scintilla counts positions in bytes while QString counts UTF-16 units, so the position
        // is converted before the editor is asked for its coordinates.
        const long byte = e->CharToBytePos(at);
        // The coordinates returned are the top left corner of the character; the small offsets, 1
        // to the right and 3 down, move the point into its cell so that it does not lie on an
        // edge.
        const int x = int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, byte)) + 1;
        const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, byte)) + 3;
        emit e->customContextMenuRequested(QPoint(x, y));
        // The actions keep their visible and enabled state after hiding, which is what Items, Item
        // and Click look at.
        Menu()->hide();
    }
    QMenu* Menu() const { return W->PMForText; }
    // An action that opens a submenu is named after the submenu. The pattern cuts a final
    // "MDIChild" or "MDIChild1", so "OpenMDIChild1" becomes "Open", while
    // "AddDebugInformationMDIChild2" ends in 2 and stays whole, which is why the expected lists
    // spell it out.
    static QString Short(QAction* a)
    {
        QString n = a->menu() ? a->menu()->objectName() : a->objectName();
        return n.remove(QRegularExpression(QStringLiteral("MDIChild1?$")));
    }
    // The visible items that depend on the object or the window, in menu order; the
    // "Other..." submenu with its visible items in parentheses.
    std::string Items(QMenu* menu = nullptr) const
    {
        // Short names of the items left out of the comparison. An item added to the menu that does
        // not depend on the object belongs here too, or it turns up in each expected list.
        static const QStringList objectFree = {"ChangeWindowTo", "Cut", "Copy", "SpecialCopy", "Paste",
                                               "PastefromHost", "Selection", "ResetCache", "Gutter", "Bookmarks", "Zoom"};
        QStringList out;
        for (QAction* a : (menu ? menu : Menu())->actions()) {
            if (a->isSeparator() || !a->isVisible() || objectFree.contains(Short(a))) continue;
            QString n = Short(a);
            // Only this submenu is opened up. Others, such as DDL or dbmsmetadata, are given by
            // name alone, even inside the parentheses.
            if (n == QLatin1String("Other")) {
                QStringList sub;
                for (QAction* s : a->menu()->actions())
                    if (!s->isSeparator() && s->isVisible()) sub << Short(s);
                n += QLatin1Char('(') + sub.join(u' ') + QLatin1Char(')');
            }
            out << n;
        }
        // Nothing left to list gives an empty string, the expected value for a word that names no
        // object.
        return out.join(u' ').toStdString();
    }
    // findChild searches the submenus as well, so an action inside "Other..." is found by its full
    // object name. The result is null for an unknown name, and a submenu itself must be looked up
    // as a QMenu.
    QAction* Item(const char* name) const { return Menu()->findChild<QAction*>(QLatin1String(name)); }
    // Runs an item in the state the last right-click left it in. The enabled check is needed
    // because trigger() does nothing on a disabled action, which would look like a command without
    // effect. A failed ASSERT leaves only this helper; the calling test goes on.
    void Click(const char* name)
    {
        QAction* a = Item(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    QString Status() const { return W->StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelStatus"))->text(); }
    // Statements the server received since the last ClearLog that begin with `head`, in the order
    // they came, upper and lower case taken as equal.
    QStringList Logged(const QString& head) const
    {
        QStringList out;
        for (const QString& s : Server->Statements())
            if (s.startsWith(head, Qt::CaseInsensitive)) out << s;
        return out;
    }
    QString One(const QString& sql) const
    {
        return UDM::SelectSQLCommandDM(sql, {}, {});
    }
    // The release is changed first and the session then closed and opened again, so the new
    // session starts against the new release.
    void Reconnect(const QString& release)
    {
        Server->SetServerVersion(release);
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
    }

    TFrmSQLWindow* W = nullptr;
    UObjectsOperations::TRoutes Saved;
};

// Expected result of Items() for a table, in menu order. The expectation for a synonym is cut out
// of this text at " Other", so that part must stay in it.
const char* const kTableItems =
    "Open QueryData FindUsage Other(Links DeleteAllRecords Truncate TruncateCascade DDL dbmsmetadata Rename CreateSynonym"
    " CopyObject CopyWithData CreatedbmsErrLogTable RecordCount Analyze AnalyzeAdvanced) Drop DropWithPurge";

} // namespace

// Each case is checked three times: in the SQL window without and with the read-only items, and in
// another kind of script window, which must offer the same object items.
TEST_F(ObjectMenu, ItemsByKindPreferencesServerAndWindow)
{
    const std::string table = kTableItems;
    // strstr returns the rest of the list from " Other" on, so a synonym of a table is expected to
    // offer the table's items, with OpenSynonym after QueryData and DropSynonym at the end. If "
    // Other" were no longer in the list, strstr would return null and the concatenation would be
    // undefined.
    const std::string synonymOfTable = std::string("Open QueryData OpenSynonym FindUsage") + strstr(kTableItems, " Other")
                                       + " DropSynonym";
    // The member case clicks on run and expects the same items as the package it belongs to. In
    // the ann.nosuch case the owner exists but the object does not, and that must count as
    // unknown.
    const struct {
        const char* Kind;
        const char* Text;
        const char* Word;
        std::string Items;   // SQL window, server 19, read-only items off
    } cases[] = {
        {"table", "select * from emp", "emp", table},
        {"view", "select * from emp_v", "emp_v", "Open QueryData ExplainPlan FindUsage Other(DDL dbmsmetadata CreateSynonym RecordCount) Drop"},
        {"index", "alter index emp_name_ix rebuild", "emp_name_ix", "Open FindUsage Other(DDL dbmsmetadata Analyze AnalyzeAdvanced Rebuild) Drop"},
        {"package", "begin tools.run; end;", "tools", "Open FindUsage Other(DDL dbmsmetadata CreateSynonym) Drop AddDebugInformationMDIChild2"},
        {"member", "begin tools.run; end;", "run", "Open FindUsage Other(DDL dbmsmetadata CreateSynonym) Drop AddDebugInformationMDIChild2"},
        {"synonym of a table", "select * from emps", "emps", synonymOfTable},
        {"owner.name naming a user", "select * from ann.nosuch", "nosuch", ""},
        {"unknown", "select * from nosuch", "nosuch", ""},
    };
    // Items a preference or the server adds or takes away.
    const auto withReadOnly = [](std::string s) {
        // A read-only item stands directly before its normal one: "Open QueryData FindUsage" first
        // becomes "View Open QueryData FindUsage", then "View Open ViewData QueryData FindUsage".
        // The match must be at the start or after a space, so the tail of a longer name is not
        // replaced. A list without the item, such as the empty one, stays as it is.
        for (const auto& [item, view] : {std::pair{"Open", "View Open"}, std::pair{"QueryData", "ViewData QueryData"}}) {
            const size_t at = s.find(item);
            if (at == 0) s.replace(at, strlen(item), view);
            else if (at != std::string::npos && s[at - 1] == ' ') s.replace(at, strlen(item), view);
        }
        return s;
    };
    const auto without = [](std::string s, const std::string& item) {
        // The space before the name is searched for and erased with it, so "Truncate
        // TruncateCascade DDL" becomes "Truncate DDL" with single spaces left. An item that is not
        // in the list changes nothing.
        const size_t at = s.find(" " + item);
        if (at != std::string::npos) s.erase(at, item.size() + 1);
        return s;
    };

    auto* plain = new TPlainScriptWindow(FrmMain->MdiArea());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        // Set for each round, since the round before has changed it, and always followed by a new
        // right-click because the comparison is with a freshly shown menu.
        Prefs().Set(Pref::CBShowReadOnlyMenuItems, false);
        RightClickOn(QString::fromLatin1(c.Text), QString::fromLatin1(c.Word));
        EXPECT_EQ(Items(), c.Items) << "SQL window";
        EXPECT_TRUE(Item("GutterMDIChild1")->isVisible());
        Prefs().Set(Pref::CBShowReadOnlyMenuItems, true);
        RightClickOn(QString::fromLatin1(c.Text), QString::fromLatin1(c.Word));
        EXPECT_EQ(Items(), withReadOnly(c.Items)) << "read-only items";
        // Switched off again for the plain window below, which is compared with the list that has
        // no read-only items.
        Prefs().Set(Pref::CBShowReadOnlyMenuItems, false);
        // Another kind of script window has no gutter item.
        plain->Memo->SetText(QString::fromLatin1(c.Text));
        const int at = int(plain->Memo->Text().indexOf(QString::fromLatin1(c.Word))) + 1;
        // PMForTextPopup is called without a mouse position, so the caret is placed inside the
        // word beforehand.
        plain->Memo->SetCaretCharPos(at);
        plain->PMForTextPopup();
        EXPECT_EQ(Items(plain->PMForText), c.Items) << "another window kind";
        EXPECT_FALSE(plain->PMForText->findChild<QAction*>(QStringLiteral("GutterMDIChild1"))->isVisible());
    }
    // Truncate cascade needs release 12.
    Reconnect(QStringLiteral("11.2.0.4.0"));
    RightClickOn(QStringLiteral("select * from emp"), QStringLiteral("emp"));
    EXPECT_EQ(Items(), without(table, "TruncateCascade"));
    // Release 12.1 must bring the cascade item back. This is checked through the synonym, whose
    // list takes the item over from the table's.
    Reconnect(QStringLiteral("12.1.0.2.0"));
    RightClickOn(QStringLiteral("select * from emps"), QStringLiteral("emps"));
    EXPECT_EQ(Items(), synonymOfTable);
    delete plain;
}

// The same word emp stands in a string, in both kinds of comment and in the from clause; only the
// last one may be taken for the table.
TEST_F(ObjectMenu, BlanksCommentsStringsAndUnknownNamesOfferOnlyObjectFreeItems)
{
    const QString text = QStringLiteral("select 'emp' from emp -- emp\n/* emp */    \n");
    for (const auto& [what, at] : {std::pair{"string", int(text.indexOf(u'\'')) + 2}, std::pair{"line comment", int(text.indexOf(QLatin1String("-- emp"))) + 4},
                                   std::pair{"block comment", int(text.indexOf(QLatin1String("/* emp"))) + 4},
                                   std::pair{"blanks", int(text.indexOf(QLatin1String("*/"))) + 4}}) {
        SCOPED_TRACE(what);
        W->SMSQLWin->SetText(text);
        RightClickAt(W->SMSQLWin, at);
        EXPECT_EQ(Items(), "");
        EXPECT_TRUE(Item("PasteMDIChild1")->isVisible());
        // The name kept for the commands must be empty too, not just the items hidden.
        EXPECT_TRUE(W->FSelectedObjectName.isEmpty());
    }
    // The table itself, on the same line, is found.
    RightClickAt(W->SMSQLWin, int(text.indexOf(QLatin1String("from emp"))) + 6);
    EXPECT_EQ(Items(), kTableItems);
    EXPECT_EQ(W->FSelectedObjectTypeStr, QStringLiteral("TABLE"));
    // Clicked in lower case without an owner, the name is resolved to the owner and the spelling
    // the dictionary has.
    EXPECT_EQ(W->FSelectedObjectOwner + u'.' + W->FSelectedObjectName, QStringLiteral("SCOTT.EMP"));
    // A read-only editor offers no paste; a selection offers copy.
    W->SMSQLWin->SetReadOnly(true);
    // Position 3 of the next click lies within this selection. Copy depends on the selection
    // alone, while Cut also changes the text and so must stay hidden in the read-only editor.
    W->SMSQLWin->SelectAll();
    RightClickAt(W->SMSQLWin, 3);
    EXPECT_FALSE(Item("PasteMDIChild1")->isVisible());
    EXPECT_FALSE(Item("CutMDIChild1")->isVisible());
    EXPECT_TRUE(Item("CopyMDIChild1")->isVisible());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

// "Select query" is to appear only if the click is inside the selection and the selection starts
// with a query, leading comments not counted. The second half runs the item and looks at the
// window it opens.
TEST_F(ObjectMenu, SelectQueryInsideASelectionThatBeginsWithAQuery)
{
    // Both comment styles come before the select, and the into clause belongs to PL/SQL, so the
    // text cannot be run as a plain query unchanged.
    const QString query = QStringLiteral("-- the rows\n/* all of them */\nselect ename into x from emp");
    const QString text = QStringLiteral("begin null; end;\n") + query + QStringLiteral("\n\nupdate emp set ename = 'b'");
    editor::TSyntaxMemo* e = W->SMSQLWin;
    e->SetText(text);
    const int start = int(text.indexOf(query));
    // Scintilla takes the two ends of a selection in bytes, so each end is converted by itself.
    const auto select = [&](int from, int length) {
        e->SendScintilla(QsciScintillaBase::SCI_SETSEL, e->CharToBytePos(from), e->CharToBytePos(from + length));
    };
    select(start, int(query.size()));
    RightClickAt(e, start + int(query.indexOf(QLatin1String("ename"))));
    EXPECT_TRUE(Item("SelectQueryMDIChild1")->isVisible()) << "inside, comments before it";
    // The selection is made anew before each click, so no check relies on what the previous click
    // left selected.
    select(start, int(query.size()));
    RightClickAt(e, int(text.indexOf(QLatin1String("update"))) + 2);
    EXPECT_FALSE(Item("SelectQueryMDIChild1")->isVisible()) << "outside the selection";
    // Ten characters are exactly "update emp", and the click lands inside them, so only the kind
    // of statement can be the reason for hiding the item.
    select(int(text.indexOf(QLatin1String("update"))), 10);
    RightClickAt(e, int(text.indexOf(QLatin1String("update"))) + 2);
    EXPECT_FALSE(Item("SelectQueryMDIChild1")->isVisible()) << "not a query";

    select(start, int(query.size()));
    RightClickAt(e, start + int(query.indexOf(QLatin1String("ename"))));
    const int windows = int(FrmMain->MdiArea()->subWindowList().size());
    Click("SelectQueryMDIChild1");
    ASSERT_EQ(FrmMain->MdiArea()->subWindowList().size(), windows + 1);
    // subWindowList() returns windows in the order of their creation by default, so the last is
    // the one just opened.
    auto* run = qobject_cast<TFrmSQLWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget());
    ASSERT_NE(run, nullptr);
    // The new window connects and executes in the background; its text and the server's log are
    // read only after both have ended.
    EXPECT_TRUE(testsupport::WaitUntil([run] { return run->ExecuteStatus == etNoExecute && !run->SessionConnectRunning(); }));
    // MultilineOption makes ^ match at the start of each line, so the check is that no line begins
    // with the into clause.
    EXPECT_FALSE(run->SMSQLWin->Text().contains(QRegularExpression(QStringLiteral("^\\s*into x"), QRegularExpression::MultilineOption)));
    EXPECT_TRUE(run->SMSQLWin->Text().contains(QLatin1String("/*")) && run->SMSQLWin->Text().contains(QLatin1String("from emp")));
    // Either form will do: the statement may reach the server with its leading comments or
    // beginning at the select. Only if neither was logged does the check fail.
    EXPECT_FALSE(Logged(QStringLiteral("select ename")).isEmpty() && Logged(QStringLiteral("-- the rows")).isEmpty());
}

// Each case must ask one question, send exactly the expected statement and report it in the status
// bar. A No sends nothing and leaves the status empty.
TEST_F(ObjectMenu, DropPurgeAndSynonymAskThenDropAndSayIt)
{
    // The cases share one schema, so their order counts: the view is refused first and dropped
    // second, and the synonym goes before the table it points to. The question shows the plain
    // name SCOTT.Mixed Case, while the statement needs the quotes around it.
    const struct {
        const char* Text;
        const char* Word;
        const char* Item;
        int Answer;
        const char* Question;
        const char* Statement;   // empty: nothing dropped
        const char* Status;
    } cases[] = {
        {"select * from emp_v", "emp_v", "DropMDIChild1", vcl::mrNo, "Drop VIEW SCOTT.EMP_V?", "", ""},
        {"select * from emp_v", "emp_v", "DropMDIChild1", vcl::mrYes, "Drop VIEW SCOTT.EMP_V?", "drop VIEW SCOTT.EMP_V", "View SCOTT.EMP_V dropped"},
        {"select * from emps", "emps", "DropSynonymMDIChild1", vcl::mrYes, "Drop SYNONYM SCOTT.EMPS?", "drop SYNONYM SCOTT.EMPS",
         "Synonym SCOTT.EMPS dropped"},
        {"select * from emp", "emp", "DropWithPurgeMDIChild1", vcl::mrYes, "Drop TABLE SCOTT.EMP with purge?",
         "drop TABLE SCOTT.EMP purge", "Table SCOTT.EMP dropped with purge"},
        {"select * from \"Mixed Case\"", "Mixed", "DropMDIChild1", vcl::mrYes, "Drop TABLE SCOTT.Mixed Case?",
         "drop TABLE SCOTT.\"Mixed Case\"", "Table SCOTT.Mixed Case dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statement);
        Ui.Messages.clear();
        Server->ClearLog();
        // Emptied before the click, so a status text can only come from this case; after a No it
        // must still be empty.
        W->SetStatusBarStatus(QString());
        RightClickOn(QString::fromLatin1(c.Text), QString::fromLatin1(c.Word));
        // The answer is laid ready before the click, because the question is asked while the
        // command runs.
        Ui.Answer(c.Answer);
        Click(c.Item);
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{QString::fromLatin1(c.Question)});
        // An empty Statement stands for no drop at all, so the log must then hold no statement
        // beginning with drop.
        EXPECT_EQ(Logged(QStringLiteral("drop")), *c.Statement ? QStringList{QString::fromLatin1(c.Statement)} : QStringList());
        EXPECT_EQ(Status(), QString::fromLatin1(c.Status));
    }
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_objects where object_name in ('EMP', 'EMP_V', 'EMPS', 'Mixed Case')")),
              QStringLiteral("0"));
}

// Three ways a drop can come to nothing: the connection's protection level, a No to the second
// question, and an error from the server. In the latter two the status bar must not claim a drop.
TEST_F(ObjectMenu, DropProtectionAndRefusedDrops)
{
    RightClickOn(QStringLiteral("select * from emp"), QStringLiteral("emp"));
    FrmMain->ActiveConnectionSettings.ProtDropCmd = 1;
    Ui.Answer(vcl::mrYes);
    Click("DropMDIChild1");
    EXPECT_TRUE(Logged(QStringLiteral("drop")).isEmpty());
    EXPECT_TRUE(Ui.Texts().join(u' ').contains(QLatin1String("protection level set for Drop")));
    FrmMain->ActiveConnectionSettings.ProtDropCmd = 0;
    // A referenced table: No to dropping its referencing keys too drops nothing; the status stays.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table child (id number references emp)"));
    // A marker text: if it is still there after the command, the command did not write a status.
    W->SetStatusBarStatus(QStringLiteral("before"));
    Ui.Messages.clear();
    // Answers are used in the order given: Yes to dropping the table, then No to dropping the
    // foreign keys that refer to it.
    Ui.Answer(vcl::mrYes);
    Ui.Answer(vcl::mrNo);
    // No new right-click is needed; EMP was not dropped, and the menu still refers to it from the
    // click at the start.
    Click("DropMDIChild1");
    // value(1) is the second question and gives an empty string if there was only one, so the
    // comparison fails without reading past the end of the list.
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")).value(1),
              QStringLiteral("Unique/primary keys in EMP referenced by foreign keys.\r\nDrop EMP and referencing foreign keys?"));
    EXPECT_EQ(Status(), QStringLiteral("before"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_objects where object_name = 'EMP' and object_type = 'TABLE'")), QStringLiteral("1"));
    // Any other refusal goes to the error window; the status stays.
    Server->On(QStringLiteral("drop TABLE SCOTT.EMP"), dac::standin::TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
    Ui.Answer(vcl::mrYes);
    Click("DropMDIChild1");
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).join(u' ').contains(QLatin1String("ORA-01031")));
    EXPECT_EQ(Status(), QStringLiteral("before"));
}

// The statements must quote a name only where it needs it: SCOTT.EMP, but SCOTT."Mixed Case".
// Afterwards the dictionary and the row counts show that they took effect.
TEST_F(ObjectMenu, TruncateAnalyzeAndRebuildRunByTheIdentifierRule)
{
    // The foreign key makes the plain truncate of EMP fail with ORA-02266. Its "on delete cascade"
    // is what Oracle requires before truncate ... cascade may empty the child table as well.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table child (id number references emp on delete cascade)"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into child values (1)"));
    DM->OraSessionMain->Commit();
    // EMP is analyzed while it still has its two rows, and the refused truncate comes before the
    // cascading one; the checks after the loop build on this order.
    const struct {
        const char* Text;
        const char* Word;
        const char* Item;
        const char* Question;   // empty: none
        const char* Statement;
        const char* Said;       // the information or the error window's text
    } cases[] = {
        {"select * from \"Mixed Case\"", "Mixed", "AnalyzeMDIChild1", "", "analyze table SCOTT.\"Mixed Case\" compute statistics",
         "Table analyzed"},
        {"select * from emp", "emp", "AnalyzeMDIChild1", "", "analyze table SCOTT.EMP compute statistics", "Table analyzed"},
        {"alter index emp_name_ix", "emp_name", "RebuildMDIChild1", "", "alter index SCOTT.EMP_NAME_IX rebuild", "Index rebuilded"},
        {"select * from emp", "emp", "TruncateMDIChild1", "Truncate TABLE EMP?", "truncate table SCOTT.EMP", "ORA-02266"},
        {"select * from \"Mixed Case\"", "Mixed", "TruncateMDIChild1", "Truncate TABLE \"Mixed Case\"?",
         "truncate table SCOTT.\"Mixed Case\"", ""},
        {"select * from emp", "emp", "TruncateCascadeMDIChild1", "Truncate TABLE EMP CASCADE ?", "truncate table SCOTT.EMP cascade", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statement);
        Ui.Messages.clear();
        Server->ClearLog();
        RightClickOn(QString::fromLatin1(c.Text), QString::fromLatin1(c.Word));
        // An answer is given only where a question is expected; otherwise it would be left over
        // for a later case.
        if (*c.Question) Ui.Answer(vcl::mrYes);
        Click(c.Item);
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")), *c.Question ? QStringList{QString::fromLatin1(c.Question)} : QStringList());
        // The first word of the expected statement, such as "truncate", is used as the filter, so
        // the check also fails if a second statement of that sort was sent.
        EXPECT_EQ(Logged(QString::fromLatin1(c.Statement).section(u' ', 0, 0)), QStringList{QString::fromLatin1(c.Statement)});
        const QString said = (Ui.Texts(QStringLiteral("information")) + Ui.Texts(QStringLiteral("errorwindow"))).join(u' ');
        if (*c.Said) EXPECT_TRUE(said.contains(QLatin1String(c.Said))) << said.toStdString();
        else EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    }
    // Two rows were counted by the analyze, and the later truncate does not take that figure back.
    EXPECT_EQ(One(QStringLiteral("select num_rows || ':' || nvl2(last_analyzed, 'y', 'n') from user_tables where table_name = 'EMP'")),
              QStringLiteral("2:y"));
    // One entry for two rows: Oracle leaves a row out of a single-column index when its value is
    // null, as the ename of the second row is.
    EXPECT_EQ(One(QStringLiteral("select num_rows from user_indexes where index_name = 'EMP_NAME_IX'")), QStringLiteral("1"));
    // The sum is 0 only if all three tables are empty, the child among them, which the cascade had
    // to clear.
    EXPECT_EQ(One(QStringLiteral("select (select count(*) from emp) + (select count(*) from child) + (select count(*) from \"Mixed Case\") from dual")),
              QStringLiteral("0"));
}

// A package can be compiled as specification, body or both, and a procedure has one item for the
// whole. The list comparison also fixes the order: specification before body.
TEST_F(ObjectMenu, DebugInformationForUnitsAndTheirParts)
{
    const struct {
        const char* Text;
        const char* Word;
        const char* Item;
        QStringList Statements;
        const char* Said;
    } cases[] = {
        {"begin tools.run; end;", "tools", "SpecBodyMDIChild1",
         {"ALTER PACKAGE TOOLS COMPILE DEBUG SPECIFICATION", "ALTER PACKAGE TOOLS COMPILE DEBUG BODY"}, "Debug information added."},
        {"begin tools.run; end;", "tools", "SpecificationonlyMDIChild1", {"ALTER PACKAGE TOOLS COMPILE DEBUG SPECIFICATION"}, "Debug information added."},
        {"begin tools.run; end;", "tools", "BodyonlyMDIChild1", {"ALTER PACKAGE TOOLS COMPILE DEBUG BODY"}, "Debug information added."},
        {"begin broken; end;", "broken", "AddDebugInformationMDIChild1", {"ALTER PROCEDURE BROKEN COMPILE DEBUG"}, "BROKEN compiled with errors."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        Ui.Messages.clear();
        Server->ClearLog();
        RightClickOn(QString::fromLatin1(c.Text), QString::fromLatin1(c.Word));
        Click(c.Item);
        EXPECT_EQ(Logged(QStringLiteral("ALTER")), c.Statements);
        // Success is told as information and a failed compilation as a warning. Joining the two
        // lists checks that exactly one of them spoke, whichever it was.
        EXPECT_EQ((Ui.Texts(QStringLiteral("information")) + Ui.Texts(QStringLiteral("warning"))).join(u' '), QString::fromLatin1(c.Said));
    }
}

// One route supplies the text, so each target can be compared with the same string and the calls
// can be counted.
TEST_F(ObjectMenu, DDLGoesToItsFiveTargets)
{
    int asked = 0;
    // Puts owner, name and kind into the text, so a wrong one shows in each comparison. The first
    // arg call fills %1 and %2 together, and the second fills %3 with the number of the kind.
    Routes().GetDDLForObj = [&asked](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&) {
        ++asked;
        return QStringLiteral("create table %1.%2 -- %3").arg(owner, name).arg(int(kind));
    };
    const QString ddl = QStringLiteral("create table SCOTT.EMP -- %1").arg(int(igTable));
    // Without a command window that target is disabled (the real kind comes back at the end).
    UFrmMDIChildWithScript::UnregisterScriptWindowClass(QStringLiteral("TFrmCommandWindow"));
    // A guard rather than a last statement, because a failed ASSERT returns early and the kinds of
    // script window are not part of what TearDown restores. It also ends the use of the test's own
    // window kind registered further down.
    const auto realKind = qScopeGuard([] { UFrmCommandWindow::RegisterRoutes(); });
    RightClickOn(QStringLiteral("select * from emp"), QStringLiteral("emp"));
    EXPECT_FALSE(Item("DDLCommandWindowMDIChild1")->isEnabled());

    Click("DDLClipboardMDIChild1");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ddl);

    const QString file = Folder.filePath(QStringLiteral("emp.sql"));
    // The file name is laid ready before the click, for the file dialog the command asks.
    Ui.AnswerFile(file);
    Click("DDLFileMDIChild1");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), ddl);

    const int windows = int(FrmMain->MdiArea()->subWindowList().size());
    Click("DDLSQLWindowMDIChild1");
    ASSERT_EQ(FrmMain->MdiArea()->subWindowList().size(), windows + 1);
    EXPECT_EQ(qobject_cast<TFrmSQLWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget())->SMSQLWin->Text(), ddl);

    // Temp File: a new file in the temporary folder at each use, opened by the system.
    Click("DDLTempFileMDIChild1");
    Click("DDLTempFileMDIChild1");
    // An ASSERT, since the two entries are read by index right after it.
    ASSERT_EQ(Ui.OpenedUrls.size(), 2);
    EXPECT_NE(Ui.OpenedUrls[0], Ui.OpenedUrls[1]);
    for (const QUrl& url : Ui.OpenedUrls) {
        const QFileInfo info(url.toLocalFile());
        // Both sides go through absolutePath(), so a different way of writing the same folder does
        // not count as a difference.
        EXPECT_EQ(info.absolutePath(), QDir(QDir::tempPath()).absolutePath());
        // The name is "temp_", 32 upper-case hexadecimal digits and ".txt", which leaves room for
        // a new name at each use.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^temp_[0-9A-F]{32}\\.txt$")).match(info.fileName()).hasMatch());
        QFile t(info.filePath());
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(t.readAll()), ddl);
        // These files lie in the system's temporary folder, not in the test's own, so they are
        // removed here.
        t.remove();
    }

    // A command window kind makes that target work.
    UFrmMDIChildWithScript::RegisterScriptWindowClass(QStringLiteral("TFrmCommandWindow"), QStringLiteral("Command Window"),
                                                      [](QWidget* owner) { return new TPlainScriptWindow(owner); });
    RightClickOn(QStringLiteral("select * from emp"), QStringLiteral("emp"));
    Click("DDLCommandWindowMDIChild1");
    // TPlainScriptWindow has no Q_OBJECT macro, so qobject_cast cannot tell it from its base
    // class; dynamic_cast can.
    auto* cmd = dynamic_cast<TPlainScriptWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget());
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->Memo->Text(), ddl);
    // One request for each use: clipboard, file, SQL window, two temporary files and the command
    // window make 6. No text was reused from an earlier click.
    EXPECT_EQ(asked, 6);

    // A DDL that cannot be made is named.
    Routes().GetDDLForObj = [](TObjectTypeIg, const QString&, const QString&, const QString&) -> QString {
        throw rtl::EOraError(QStringLiteral("ORA-31603: object not found"));
    };
    Ui.Messages.clear();
    Click("DDLClipboardMDIChild1");
    EXPECT_TRUE(Ui.Texts().join(u' ').contains(QLatin1String("The DDL of EMP could not be made")));
    // The clipboard still holds the text of the earlier click, so a failed request does not
    // overwrite it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ddl);
}

// Works through three states: without editor or find-usage route, where items are shown but
// disabled; with the object browser's routes set, where each click must reach its own route; and
// with the open and query routes recorded.
TEST_F(ObjectMenu, OperationsNotBuiltAreShownDisabledAndRoutedOnesCallThrough)
{
    // With no editor class for tables, their rows are still queried.
    Routes().HasObjectEditor = [](TObjectTypeIg) { return false; };
    // The find-usage route is kept apart from Routes(), so TearDown does not bring it back.
    // exchange clears it and returns the old value in one step, and the guard below restores it on
    // every way out.
    const UObjectsOperations::TFindUsageObject findUsage = std::exchange(UObjectsOperations::FindUsageRoute(), nullptr);
    const auto restore = qScopeGuard([&findUsage] { UObjectsOperations::FindUsageRoute() = findUsage; });
    RightClickOn(QStringLiteral("select * from emp"), QStringLiteral("emp"));
    for (const char* name : {"OpenMDIChild1", "FindUsageMDIChild1", "LinksMDIChild1"})
        EXPECT_FALSE(Item(name)->isEnabled()) << name;
    // The DDL is the server's for a kind without editor class.
    EXPECT_TRUE(Item("DDLClipboardMDIChild1")->isEnabled());
    // The object browser's commands are routed: enabled, and each calls its route.
    for (const char* name : {"RenameMDIChild1", "CopyObjectMDIChild1", "CopyWithDataMDIChild1", "RecordCountMDIChild1",
                             "AnalyzeAdvancedMDIChild1", "DeleteAllRecordsMDIChild1"})
        EXPECT_TRUE(Item(name)->isEnabled()) << name;
    {
        // The six routes set below refer to this list, which ends with the block. Their items must
        // therefore be clicked inside it, as the loop does.
        QStringList commands;
        Routes().RenameObject = [&commands](TObjectTypeIg, const QString& owner, const QString& name, QString&) {
            commands << "rename " + owner + u'.' + name;
            return false;
        };
        Routes().CopyObject = [&commands](TObjectTypeIg, const QString& owner, const QString& name, bool data) {
            commands << QStringLiteral("copy %1.%2 %3").arg(owner, name).arg(data);
            return false;
        };
        Routes().ShowFrmRecordCount = [&commands](TObjectTypeIg, const QString& owner, const QString& name) {
            commands << "count " + owner + u'.' + name;
        };
        Routes().ShowFrmAnalyzeAdvanced = [&commands](const QString& type, const QString& owner, const QString& name) {
            commands << "analyze " + type + u' ' + owner + u'.' + name;
        };
        Routes().DeleteAllRecordsCmd = [&commands](const QString& type, const QString& owner, const QString& name, bool commit,
                                                   dac::TOraSession* session) {
            commands << QStringLiteral("delete %1 %2.%3 %4 %5").arg(type, owner, name).arg(commit).arg(session != nullptr);
            return false;
        };
        for (const char* name : {"RenameMDIChild1", "CopyObjectMDIChild1", "CopyWithDataMDIChild1", "RecordCountMDIChild1",
                                 "AnalyzeAdvancedMDIChild1", "DeleteAllRecordsMDIChild1"})
            Click(name);
        // One entry per click, in the order of the clicks. The digits are the bool arguments:
        // copying without and with data gives 0 and 1, and the delete is passed commit off and a
        // session that is not null.
        EXPECT_EQ(commands, (QStringList{"rename SCOTT.EMP", "copy SCOTT.EMP 0", "copy SCOTT.EMP 1", "count SCOTT.EMP",
                                         "analyze TABLE SCOTT.EMP", "delete TABLE SCOTT.EMP 0 1"}));
    }
    EXPECT_TRUE(Item("QueryDataMDIChild1")->isEnabled());
    // Tables and synonyms have an editor from here on, which the Open items clicked below need.
    // The right-click on emps further down brings the menu up to date with this.
    Routes().HasObjectEditor = [](TObjectTypeIg kind) { return kind == igTable || kind == igSynonym; };
    // The server's DDL needs a SQL window only.
    EXPECT_EQ(Menu()->findChild<QMenu*>(QStringLiteral("dbmsmetadataMDIChild1"))->menuAction()->isEnabled(),
              UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::NewSQLWindowWithText));
    // Declared in the test's outer scope, so it outlives the clicks that write to it through the
    // two routes below.
    QStringList calls;
    Routes().GlobOpenObjectEditor = [&calls](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&,
                                             const QString&, bool viewOnly) {
        calls << QStringLiteral("open %1 %2.%3 %4").arg(int(kind)).arg(owner, name).arg(viewOnly);
        return true;
    };
    Routes().QueryObject = [&calls](TObjectTypeIg kind, const QString& owner, const QString& name, bool readOnly,
                                    const QString&, const QString&) {
        calls << QStringLiteral("query %1 %2.%3 %4").arg(int(kind)).arg(owner, name).arg(readOnly);
    };
    // Without this preference, the View and ViewData items clicked below would not be on offer.
    Prefs().Set(Pref::CBShowReadOnlyMenuItems, true);
    RightClickOn(QStringLiteral("select * from emps"), QStringLiteral("emps"));
    for (const char* name : {"OpenMDIChild1", "ViewMDIChild1", "QueryDataMDIChild1", "ViewDataMDIChild1", "OpenSynonymMDIChild1"})
        Click(name);
    const QString t = QString::number(int(igTable)), s = QString::number(int(igSynonym));
    // Clicked on the synonym, Open, View and the two query items go to the table behind it,
    // SCOTT.EMP; only OpenSynonym gets SCOTT.EMPS. The last digit tells the read-only variant of
    // an item from the normal one.
    EXPECT_EQ(calls, (QStringList{"open " + t + " SCOTT.EMP 0", "open " + t + " SCOTT.EMP 1", "query " + t + " SCOTT.EMP 0",
                                  "query " + t + " SCOTT.EMP 1", "open " + s + " SCOTT.EMPS 0"}));
}

TEST_F(ObjectMenu, FindUsageGetsTheResolvedObject)
{
    QStringList calls;
    const UObjectsOperations::TFindUsageObject findUsage = UObjectsOperations::FindUsageRoute();
    // TearDown restores Routes() but not this separate route, and the lambda set next refers to a
    // local list, so it must be gone when the test ends.
    const auto restore = qScopeGuard([&findUsage] { UObjectsOperations::FindUsageRoute() = findUsage; });
    UObjectsOperations::FindUsageRoute() = [&calls](TObjectTypeIg kind, const QString& owner, const QString& name, const QString& member,
                                        editor::TSyntaxMemo* editor) {
        calls << QStringLiteral("%1 %2.%3 [%4] %5").arg(int(kind)).arg(owner, name, member).arg(editor != nullptr);
    };
    RightClickOn(QStringLiteral("select * from emp"), QStringLiteral("emp"));
    ASSERT_TRUE(Item("FindUsageMDIChild1")->isEnabled());
    Click("FindUsageMDIChild1");
    // The brackets are empty because a table was clicked and no member of it; the final 1 means
    // that the route was also handed an editor.
    EXPECT_EQ(calls, QStringList{QString::number(int(igTable)) + QStringLiteral(" SCOTT.EMP [] 1")});
}

TEST_F(ObjectMenu, OpenAndQueryAreEnabledForTheKindsThatHaveAWindow)
{
    // An editor class for views only; program windows and the query of rows are built.
    Routes().HasObjectEditor = [](TObjectTypeIg kind) { return kind == igView; };
    Prefs().Set(Pref::CBShowReadOnlyMenuItems, true);
    // The table shows that Open and Query are decided separately: without an editor its rows can
    // still be queried. The package is the opposite, with a window to open but no rows.
    const struct { const char* Text; const char* Word; bool Open; bool Query; } cases[] = {
        {"select * from emp_v", "emp_v", true, true},
        {"select * from emp", "emp", false, true},
        {"begin tools.run; end;", "tools", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        RightClickOn(QLatin1String(c.Text), QLatin1String(c.Word));
        EXPECT_EQ(Item("OpenMDIChild1")->isEnabled(), c.Open);
        EXPECT_EQ(Item("ViewMDIChild1")->isEnabled(), c.Open);
        // The item is hidden for a kind that has no rows, such as the package. That is right only
        // if the case expects no query, which the else branch checks.
        if (Item("QueryDataMDIChild1")->isVisible()) {
            EXPECT_EQ(Item("QueryDataMDIChild1")->isEnabled(), c.Query);
            EXPECT_EQ(Item("ViewDataMDIChild1")->isEnabled(), c.Query);
        } else {
            EXPECT_FALSE(c.Query);
        }
    }
}

TEST_F(ObjectMenu, CreateSynonymOpensTheRoutedEditorForTheObject)
{
    QStringList calls;
    // An empty function means the route is not set. The item must then still be visible, only
    // disabled.
    Routes().CreateNewSynonymForObject = {};
    RightClickOn(QStringLiteral("select * from emp_v"), QStringLiteral("emp_v"));
    EXPECT_TRUE(Item("CreateSynonymMDIChild1")->isVisible());
    EXPECT_FALSE(Item("CreateSynonymMDIChild1")->isEnabled());
    // The right-click after this is needed, as the item's enabled state is compared for a newly
    // shown menu.
    Routes().CreateNewSynonymForObject = [&calls](const QString& owner, const QString& name) { calls << owner + u'.' + name; };
    RightClickOn(QStringLiteral("select * from emp_v"), QStringLiteral("emp_v"));
    EXPECT_TRUE(Item("CreateSynonymMDIChild1")->isEnabled());
    Click("CreateSynonymMDIChild1");
    EXPECT_EQ(calls, QStringList{QStringLiteral("SCOTT.EMP_V")});
}

TEST_F(ObjectMenu, PasteFromHostCodeAndTheGutter)
{
    editor::TSyntaxMemo* e = W->SMSQLWin;
    e->SetText(QString());
    // An assignment whose string is split in two by a + and a line break, with blanks around it.
    // The paste must strip the assignment, the quotes and the +, and join the parts to "select *
    // from emp".
    QGuiApplication::clipboard()->setText(QStringLiteral("  Q.SQL.Text := 'select * ' +\n    'from emp';  "));
    RightClickAt(e, 0);
    Click("PastefromHostMDIChild1");
    // simplified() reduces each run of white space to one blank, so the check does not depend on
    // how the pasted lines are laid out.
    EXPECT_EQ(e->Text().simplified(), QStringLiteral("select * from emp"));
    // An empty clipboard pastes nothing.
    QGuiApplication::clipboard()->clear();
    Click("PastefromHostMDIChild1");
    EXPECT_EQ(e->Text().simplified(), QStringLiteral("select * from emp"));

    // Margin 0 counts as shown when its width is above 0. The state is read and not assumed, so
    // the test works whichever way the window starts.
    const bool shown = e->marginWidth(0) > 0;
    RightClickAt(e, 0);
    EXPECT_EQ(Item("GutterMDIChild1")->isChecked(), shown);
    Click("GutterMDIChild1");
    // One click must turn the state round, whatever it was at first.
    EXPECT_EQ(e->marginWidth(0) > 0, !shown);
}

// Two routes are replaced by recorders, so the texts meant for new windows can be checked without
// opening any. The error-log table is really created and then looked up in the dictionary.
TEST_F(ObjectMenu, ExplainPlanDbmsMetadataAndTheErrorLogTableRunForTheWord)
{
    QStringList explained, windows;
    Routes().NewExplainPlanWindowWithText = [&explained](const QString& text, const QString&) { explained << text; };
    Routes().NewSQLWindowWithText = [&windows](const QString& text, const QString&) { windows << text; };
    // A view's plan: its query, the header made a comment.
    RightClickOn(QStringLiteral("select * from emp_v"), QStringLiteral("emp_v"));
    Click("ExplainPlanMDIChild1");
    ASSERT_EQ(explained.size(), 1);
    // With its first line turned into a comment, the view's source is left as a bare query, which
    // is what a plan can be made for. The line break must follow at once, or the query would be
    // part of the comment.
    EXPECT_TRUE(explained[0].startsWith(QStringLiteral("--CREATE OR REPLACE VIEW EMP_V AS\r\n"))) << explained[0].toStdString();
    EXPECT_FALSE(explained[0].endsWith(u';'));
    // The server's DDL of a table in a new SQL window.
    RightClickOn(QStringLiteral("select * from emp"), QStringLiteral("emp"));
    Click("dbmsmetadataDDLMDIChild1");
    ASSERT_EQ(windows.size(), 1);
    // The start is compared to the letter, with its leading line break, quoted names and tab, as
    // dbms_metadata lays out a table.
    EXPECT_TRUE(windows[0].startsWith(QStringLiteral("\n  CREATE TABLE \"SCOTT\".\"EMP\" \n   (\t\"EMPNO\" NUMBER"))) << windows[0].toStdString();
    // The error-log table, reported.
    Ui.Messages.clear();
    Click("CreatedbmsErrLogTableMDIChild1");
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")).join(u'|'),
              QStringLiteral("The command dbms_errlog.create_error_log('SCOTT.EMP') executed"));
    // dbms_errlog names the table itself when it is given no name: ERR$_ followed by the name of
    // the source table.
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_tables where table_name = 'ERR$_EMP'")), QStringLiteral("1"));
    Ui.Messages.clear();
}
