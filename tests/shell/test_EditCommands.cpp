// The Edit menu on the active editor: its enabled states, Paste without a window, the case
// commands and indent as one undo step, Camel Case, the logging line, the formatters, encoding
// and line format, Special Copy, Print and the mailed script.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrlQuery>

#include "MainWindowFixture.h"
#include "core/UDM_Dlg.h"
#include "core/UFrmChangePassword.h"
#include "core/UFrmSessionInfo.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"

using namespace mainwindowtest;

namespace {

class EditCommands : public TMainWindowFixture {
protected:
    static bool Enabled(const char* name)
    {
        if (auto* m = FrmMain->findChild<QMenu*>(QString::fromLatin1(name))) return m->menuAction()->isEnabled();
        return Item(name)->isEnabled();
    }
    static void OpenEdit() { emit Menu("Edit1")->aboutToShow(); }
    // Selects characters from..to of the text.
    static void Select(editor::TSyntaxMemo* m, int from, int to)
    {
        m->SendScintilla(QsciScintillaBase::SCI_SETSEL, m->CharToBytePos(from), m->CharToBytePos(to));
    }
};

TEST_F(EditCommands, EnabledStatesFollowTheActiveEditorItsHistoryAndSelection)
{
    const char* const always[] = {"Cut1", "Copy1", "actClear", "actSelectAll", "Selection1", "ShowSpecialCharacters1",
                                  "IndentAction", "UppercaseAction", "CamelCaseAction"};
    const struct {
        const char* When;
        bool Window;
        const char* Text;   // typed (an undo step) when not null
        bool Select;
        bool Clipboard;
        bool Editor, Undo, Paste, Special;
    } cases[] = {
        {"no window, empty clipboard", false, nullptr, false, false, false, false, false, false},
        {"no window, text on the clipboard", false, nullptr, false, true, false, false, true, false},
        {"a new window", true, nullptr, false, false, true, false, true, false},
        {"typed text", true, "select 1", false, false, true, true, true, false},
        {"a selection", true, "select 1", true, false, true, true, true, true},
    };
    TFrmSQLWindow* w = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.When);
        QGuiApplication::clipboard()->setText(c.Clipboard ? QStringLiteral("x") : QString());
        if (!c.Clipboard) QGuiApplication::clipboard()->clear();
        if (c.Window && !w) w = OpenWindow();
        if (c.Text) {
            w->SMSQLWin->SetText(QString());
            w->SMSQLWin->insert(QString::fromLatin1(c.Text));
        }
        if (c.Select) w->SMSQLWin->SelectAll();
        OpenEdit();
        for (const char* name : always) EXPECT_EQ(Enabled(name), c.Editor) << name;
        EXPECT_EQ(Enabled("Undo1"), c.Undo);
        EXPECT_FALSE(Enabled("Redo1"));
        EXPECT_EQ(Enabled("Paste1"), c.Paste);
        EXPECT_EQ(Enabled("SpecialCopy1"), c.Special);
        // The SQL window does not print.
        EXPECT_FALSE(Item("Print1")->isEnabled());
    }
    Item("Undo1")->trigger();
    OpenEdit();
    EXPECT_TRUE(Enabled("Redo1"));
}

TEST_F(EditCommands, PasteWithoutAWindowOpensANewSQLWindowWithTheText)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("select 42 from dual"));
    OpenEdit();
    Item("Paste1")->trigger();
    const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 1);
    auto* w = qobject_cast<TFrmSQLWindow*>(subs[0]->widget());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SMSQLWin->Text(), "select 42 from dual");
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("New"))) << w->windowTitle().toStdString();
    // With a window the editor pastes.
    w->SMSQLWin->SetCaretCharPos(0);
    Item("Paste1")->trigger();
    EXPECT_EQ(w->SMSQLWin->Text(), "select 42 from dualselect 42 from dual");
}

TEST_F(EditCommands, CamelCaseUpperCasesWordStartsAndIsOneUndoStep)
{
    const struct {
        const char* Text;
        int From, To;   // the selection
        const char* Expected;
    } cases[] = {
        {"MY_TABLE_NAME", 0, 13, "My_Table_Name"},
        {"select a.col_x from t", 0, 21, "Select A.col_X From T"},
        {"\"MY COL\"\tX\r\nnext#LINE", 0, 21, "\"my Col\"\tX\r\nNext#line"},
        {"abcDEF ghi", 3, 10, "abcDef Ghi"},
        {"ÉCOLE_ÉTÉ été", 0, 13, "école_été été"},
        {"x", 0, 0, "x"},
    };
    TFrmSQLWindow* w = OpenWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        m->SetText(QString());
        m->insert(text);
        Select(m, c.From, c.To);
        Item("CamelCaseAction")->trigger();
        EXPECT_EQ(m->Text(), QString::fromUtf8(c.Expected));
        if (m->Text() == text) continue;
        m->undo();
        EXPECT_EQ(m->Text(), text);
    }
    EXPECT_EQ(UFrmMain::CamelCase(QStringLiteral("A_B c")), "A_B C");
}

TEST_F(EditCommands, CaseAndIndentChangeTheSelectedLinesInOneUndoStep)
{
    TFrmSQLWindow* w = OpenWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    const QString step = m->indentationsUseTabs() ? QStringLiteral("\t") : QString(m->indentationWidth(), u' ');
    const QString text = QStringLiteral("select a\n\nfrom t\nwhere 1 = 1");
    const struct {
        const char* Action;
        int From, To;
        QString Expected;
    } cases[] = {
        {"UppercaseAction", 0, 14, QStringLiteral("SELECT A\n\nFROM t\nwhere 1 = 1")},
        {"LowercaseAction", 0, 1, text},
        {"IndentAction", 2, 14, step + "select a\n\n" + step + "from t\nwhere 1 = 1"},
        {"IndentAction", 12, 12, QStringLiteral("select a\n\n") + step + "from t\nwhere 1 = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        m->SetText(QString());
        m->insert(text);
        Select(m, c.From, c.To);
        Item(c.Action)->trigger();
        EXPECT_EQ(m->Text(), c.Expected);
        if (QLatin1String(c.Action) == QLatin1String("IndentAction")) {
            Item("UnindentAction")->trigger();
            EXPECT_EQ(m->Text(), text);
            m->undo();
            EXPECT_EQ(m->Text(), c.Expected);
        }
        if (c.Expected == text) continue;
        m->undo();
        EXPECT_EQ(m->Text(), text);
    }
}

TEST_F(EditCommands, ABigSelectionKeepsItsCaretEndAndTheViewStays)
{
    TFrmSQLWindow* w = OpenWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    QString text;
    for (int i = 0; i < 3000; ++i) text += QStringLiteral("select col_%1 from my_table\n").arg(i);
    for (const char* action : {"IndentAction", "UppercaseAction", "CamelCaseAction"}) {
        for (const bool caretAtStart : {true, false}) {
            SCOPED_TRACE(std::string(action) + (caretAtStart ? " caret at start" : " caret at end"));
            m->SetText(text);
            const long end = long(m->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
            m->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 1000L);
            if (caretAtStart) m->SendScintilla(QsciScintillaBase::SCI_SETANCHOR, end), m->SendScintilla(QsciScintillaBase::SCI_SETCURRENTPOS, 0L);
            else m->SendScintilla(QsciScintillaBase::SCI_SETANCHOR, 0L), m->SendScintilla(QsciScintillaBase::SCI_SETCURRENTPOS, end);
            ASSERT_EQ(m->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 1000);
            Item(action)->trigger();
            EXPECT_NE(m->Text(), text);
            EXPECT_EQ(m->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 1000);
            const long caret = long(m->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
            const long anchor = long(m->SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
            EXPECT_EQ(caret < anchor, caretAtStart);
            EXPECT_EQ(std::min(caret, anchor), 0);
        }
    }
}

TEST_F(EditCommands, AddForLoggingPutsTheCaretAtTheMarker)
{
    TFrmSQLWindow* w = OpenWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    const struct {
        const char* Script;   // nullptr: the default
        const char* Before;
        int Caret;
        const char* After;
        int CaretAfter;
    } cases[] = {
        {nullptr, "", 0, "dbms_output.put_line('' || );", 27},
        {"log;", "ab", 1, "alog;b", 5},
        {"a<cursor>b<cursor>c", "xy", 2, "xyabc", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.After);
        if (c.Script) Prefs().Set(Pref::SynMemoAddToLog, QString::fromLatin1(c.Script));
        m->SetText(QString::fromLatin1(c.Before));
        m->SetCaretCharPos(c.Caret);
        Item("DBMSOutputAction")->trigger();
        EXPECT_EQ(m->Text(), QString::fromLatin1(c.After));
        EXPECT_EQ(m->CaretCharPos(), c.CaretAfter);
    }
    Prefs().Set(Pref::SynMemoAddToLog, QStringLiteral(" \n "));
    m->SetText(QStringLiteral("kept"));
    Item("DBMSOutputAction")->trigger();
    EXPECT_EQ(m->Text(), "kept");
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{"Please set a script for this button.\r\nTools -> Preferences -> Output"});
}

TEST_F(EditCommands, FormattersChangeTheSelectionOrTheWholeTextOnlyWhenItParses)
{
    TFrmSQLWindow* w = OpenWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    const struct {
        const char* Action;
        const char* Text;
        int From, To;   // the selection; From == To: none
        const char* Expected;
        int Errors;
    } cases[] = {
        {"actFormatterXML", "<a><b/></a>", 0, 0, "<a>\n  <b/>\n</a>", 0},
        {"actFormatterXML", "x = '<a><b/></a>'", 5, 16, "x = '<a>\n  <b/>\n</a>'", 0},
        {"actFormatterXML", "x = '<a><b></a>'", 5, 15, "x = '<a><b></a>'", 1},
        {"actFormatterJSON", "{\"a\":[1,2]}", 0, 0, "{\n  \"a\": [\n    1,\n    2\n  ]\n}", 0},
        {"actFormatterJSON", "v := '{\"a\":1}';", 6, 13, "v := '{\n  \"a\": 1\n}';", 0},
        {"actFormatterJSON", "{\"a\":}", 0, 0, "{\"a\":}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Ui.Messages.clear();
        m->SetText(QString::fromLatin1(c.Text));
        Select(m, c.From, c.To);
        Item(c.Action)->trigger();
        EXPECT_EQ(m->Text(), QString::fromLatin1(c.Expected));
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), c.Errors);
    }
}

TEST_F(EditCommands, EncodingAndFormatOfferTheOtherValuesAndMarkTheWindow)
{
    TFrmSQLWindow* w = OpenWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    m->SetTextCoding(editor::tcUTF8);
    m->SetTextFormat(editor::tfDefault);
    w->SetNeedSave(false);
    const struct {
        const char* Menu;
        const char* Current;
        const char* Choice;
    } cases[] = {{"FileEncoding1", "UTF-8", "ANSI"}, {"FileFormat1", "Default", "Unix (NL)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Menu);
        QMenu* menu = Menu(c.Menu);
        emit menu->aboutToShow();
        QAction* choice = nullptr;
        for (QAction* a : menu->actions()) {
            EXPECT_EQ(a->isEnabled(), a->text() != QLatin1String(c.Current)) << a->text().toStdString();
            if (a->text() == QLatin1String(c.Choice)) choice = a;
        }
        ASSERT_TRUE(choice);
        choice->trigger();
        EXPECT_TRUE(w->FNeedSave);
        w->SetNeedSave(false);
        emit menu->aboutToShow();
        EXPECT_FALSE(choice->isEnabled());
    }
    EXPECT_EQ(m->TextCoding(), editor::tcAnsi);
    EXPECT_EQ(m->TextFormat(), editor::tfNL);
    // The text itself waits for the save.
    EXPECT_EQ(m->Text(), QString());
}

TEST_F(EditCommands, SpecialCopyAndShowSpecialCharactersActOnTheEditor)
{
    TFrmSQLWindow* w = OpenWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    m->SetText(QStringLiteral("select 'a'\nfrom t"));
    m->SelectAll();
    Item("gmSpecialCopy_PLSQL")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "'select ''a''' || chr(10) ||\r\n'from t';\r\n");
    Item("gmSpecialCopy_CSharp")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "\"select 'a'\\n\" +\r\n\"from t\";\r\n");

    QAction* special = Item("ShowSpecialCharacters1");
    special->trigger();
    EXPECT_EQ(m->whitespaceVisibility(), QsciScintilla::WsVisible);
    EXPECT_TRUE(m->eolVisibility());
    OpenEdit();
    EXPECT_TRUE(special->isChecked());
    special->trigger();
    EXPECT_EQ(m->whitespaceVisibility(), QsciScintilla::WsInvisible);
    EXPECT_FALSE(m->eolVisibility());
}

TEST_F(EditCommands, EmailSavesTheScriptUnderACaptionThatIsAFileNameAndMailsIt)
{
    TFrmSQLWindow* w = OpenWindow();
    w->SMSQLWin->SetText(QStringLiteral("select 1 from dual"));
    w->SetPanelCaption(QStringLiteral("/home/u/my: script.sql"), true);
    FrmMain->NewEmailAction->trigger();
    ASSERT_EQ(Ui.OpenedUrls.size(), 1);
    const QUrl url = Ui.OpenedUrls[0];
    EXPECT_EQ(url.scheme(), "mailto");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), "Script for ");
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("See attachment\n\n\n\n\n\n\n\ngenerated Kestrin for Oracle")));
    QString file = query.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
    ASSERT_TRUE(file.startsWith(u'"') && file.endsWith(u'"')) << file.toStdString();
    file = file.mid(1, file.size() - 2);
    const QFileInfo info(file);
    ASSERT_TRUE(info.exists()) << file.toStdString();
    QString expected = w->windowTitle() + QStringLiteral(".sql");
    for (QChar& c : expected)
        if (QStringView(u"/\\:*?\"<>|").contains(c)) c = u'_';
    EXPECT_EQ(info.fileName(), expected);
    EXPECT_TRUE(w->windowTitle().contains(u'/'));
    EXPECT_TRUE(info.absolutePath().startsWith(QDir::tempPath() + QStringLiteral("/kestrin-mail-")));
    EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("select 1 from dual"));
    QFile::remove(file);
}

// A window whose pages print.
class TPrintingWindow : public TTestScript {
public:
    using TTestScript::TTestScript;
    bool CanPrint() const override { return true; }
    void PrintPage() override { ++Pages; }
    int Pages = 0;
};

TEST_F(EditCommands, PrintIsOfferedForAWindowThatPrintsAndPrintScreenCopiesTheScreen)
{
    DM_Dlg = new TDM_Dlg();
    Prefs().Set(Pref::CBShowPrintDialog, false);
    QAction* print = Item("Print1");
    auto* tbPrint = FrmMain->findChild<QToolButton*>(QStringLiteral("tbPrint"));
    ASSERT_TRUE(tbPrint);
    EXPECT_FALSE(print->isEnabled());
    auto* printing = new TPrintingWindow(QStringLiteral("Printing"), Log);
    // Made by the base's creation, which activated the window before this class was complete.
    printing->FormActivate();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(tbPrint->isEnabled());
    tbPrint->click();
    EXPECT_EQ(printing->Pages, 1);
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_TRUE(w);
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(tbPrint->isEnabled());

    QGuiApplication::clipboard()->clear();
    Item("actPrintScreen")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    delete DM_Dlg;
    DM_Dlg = nullptr;
}

TEST_F(EditCommands, SessionInfoShowsTheActiveWindowsSessionAndChangePasswordItsDialog)
{
    QString shown;
    Ui.OnDialog([&](QDialog* d) { shown = d->metaObject()->className(); });
    Item("SessionInfo1")->trigger();
    EXPECT_EQ(shown, "TFrmSessionInfo");
    Ui.OnDialog([&](QDialog* d) { shown = d->metaObject()->className(); });
    Item("ChangePassword1")->trigger();
    EXPECT_EQ(shown, "TFrmChangePassword");
}

} // namespace
