// The editors' reading aids on the SQL window's editor: Ctrl+click, the link under Ctrl,
// the alias hint, the marks of a declared variable, staple colours, synchronised ranges,
// bookmarks from the gutter menu and keys, Tab on a selection, and the Zoom submenu.

#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Graphics.h"
#include "support/SQLWindowFixture.h"

namespace {

using B = QsciScintillaBase;

// A program window as far as Ctrl+click asks: one editor, the program window's class name.
class TProgramKindWindow : public TFrmMDIChildWithScript {
public:
    // Memo is built first because InitSynMemoEvents takes it as an argument. It is a child of the
    // window, so deleting the window deletes the editor too.
    explicit TProgramKindWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
    {
        auto* layout = new QVBoxLayout(this);
        Memo = new editor::TSyntaxMemo(this);
        layout->addWidget(Memo);
        FormCreate();
        InitSynMemoEvents(Memo, true);
    }
    QString WindowClassName() const override { return QStringLiteral("TFrmProcWindow"); }
    editor::TSyntaxMemo* Memo;
};

// SetUp swaps two entries of the shared routes table for recording lambdas and opens one SQL
// window, and TearDown undoes both. The helpers address text by character offset and turn that
// into viewport points, so a test can click on a word it found with indexOf.
class EditorNavigation : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before the rest is built on it.
        if (HasFatalFailure()) return;
        DM_Pref = new TDM_Pref();
        // Routes() hands out the shared table itself, so a copy is taken before the entries are
        // replaced. TearDown assigns it back.
        SavedRoutes = UObjectsOperations::Routes();
        // Names resolve to tables here; what opens is recorded.
        UObjectsOperations::Routes().GetObjectTypeFromInputWord =
            [](const QString& word, const QString&, int, QString& owner, QString& name, QString& sub, QString& link, bool,
               editor::TSyntaxMemo*) {
                // The outputs are cleared before the name is looked at, so an unknown word cannot
                // leave the owner or name of an earlier lookup behind.
                owner.clear(), name.clear(), sub.clear(), link.clear();
                // The split gives at least one part even for an empty word, so last() is valid.
                // "scott.emp" becomes SCOTT and EMP, "emp" gets the default owner SCOTT, and
                // "e.ename" ends in ENAME and is unknown.
                const QStringList parts = word.toUpper().split(u'.');
                if (parts.last() != QLatin1String("EMP")) return igUnknown;
                owner = parts.size() > 1 ? parts.first() : QStringLiteral("SCOTT");
                name = parts.last();
                return igTable;
            };
        UObjectsOperations::Routes().GlobOpenObjectEditor = [this](TObjectTypeIg kind, const QString& owner,
                                                                   const QString& name, const QString&, const QString&,
                                                                   bool) {
            // The two-argument arg fills %2 and %3 in one pass. An opened table is recorded as the
            // number of igTable, a blank and SCOTT.EMP, which is the form the click cases compare
            // with.
            Opened << QStringLiteral("%1 %2.%3").arg(int(kind)).arg(owner, name);
            return true;
        };
        W = OpenWindow();
        // Stops before the window pointer is used below when no window could be opened.
        ASSERT_NE(W, nullptr);
        M = W->SMSQLWin;
        M->setFocus();
        // Points are worked out from the laid-out text, so the surrounding sub-window gets a fixed
        // size and the pending events run before a test asks for coordinates.
        if (QWidget* sub = W->parentWidget()) sub->resize(900, 700);
        Settle();
    }
    // The recording lambda holds a pointer to this fixture, so the shared table must be restored
    // before the fixture object dies. DM_Pref is deleted after the base class has closed down, and
    // the global pointer is set to null so that no dangling value stays behind.
    void TearDown() override
    {
        UObjectsOperations::Routes() = SavedRoutes;
        Prefs().Reset();
        TSQLWindowFixture::TearDown();
        delete DM_Pref;
        DM_Pref = nullptr;
    }

    // The analysis is run to its end here, because token lookups, jumps and marks read its result
    // and would otherwise depend on how far it had come.
    void Load(const QString& text)
    {
        M->SetText(text);
        M->SyntResults()->AnalyzeToCompletion();
    }
    // The viewport point in the middle of the character at a position.
    QPoint PointOf(int charPos) const
    {
        // Scintilla counts positions in bytes while the tests count characters, so the offset is
        // converted first. The two differ as soon as the text holds a character outside ASCII.
        const long byte = M->CharToBytePos(charPos);
        const int x = int(M->SendScintilla(B::SCI_POINTXFROMPOSITION, 0L, byte));
        const int y = int(M->SendScintilla(B::SCI_POINTYFROMPOSITION, 0L, byte));
        // Two pixels right of the character's left edge and half a text height down, so the point
        // falls inside this character and not on the border to its neighbour.
        return {x + 2, y + int(M->SendScintilla(B::SCI_TEXTHEIGHT, 0L)) / 2};
    }
    // Takes the editor as a parameter because the program window test clicks in an editor of its
    // own. The position must be scrolled into view, since the click is sent to viewport
    // coordinates.
    void CtrlClick(editor::TSyntaxMemo* m, int charPos)
    {
        const long byte = m->CharToBytePos(charPos);
        const QPoint at(int(m->SendScintilla(B::SCI_POINTXFROMPOSITION, 0L, byte)) + 2,
                        int(m->SendScintilla(B::SCI_POINTYFROMPOSITION, 0L, byte)) + 3);
        QTest::mouseClick(m->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    }
    // The editor tells caret and selection moves as it paints.
    static void Settle() { QCoreApplication::processEvents(); }
    // The caret move is followed by a run of the event loop, so that marks, ranges and extra
    // carets which follow the move are up to date when the test reads them.
    void Caret(int charPos)
    {
        M->SetCaretCharPos(charPos);
        Settle();
    }
    // Lines and columns count from 0. The caret ends at the second pair, which matters for the
    // sync range offered on the caret's line.
    void Select(int l1, int c1, int l2, int c2)
    {
        M->setSelection(l1, c1, l2, c2);
        Settle();
    }
    int TokenOf(int charPos) const { return M->SyntResults()->TokenAt(charPos); }
    // Opens a menu of the editor at a viewport point (gutter or text) and runs one of its items.
    void RunMenuItem(const QPoint& at, const QString& itemName, const QString& subMenu = QString())
    {
        // The signal is emitted by hand, so the handler runs at once and accepts a point that no
        // real mouse could reach, even one below the visible text.
        emit M->customContextMenuRequested(at);
        // GutterPointOfLine gives x = 1, and PointOf adds 2 to the character's left edge, so the
        // limit of 2 tells the two kinds of point apart.
        QMenu* menu = at.x() < 2 ? W->PopupMenuGutter : W->PMForText;
        if (!subMenu.isEmpty()) {
            auto* sub = menu->findChild<QMenu*>(subMenu);
            // In a helper an ASSERT leaves the helper and not the test, so the calling test goes
            // on and its own checks fail as well.
            ASSERT_NE(sub, nullptr) << subMenu.toStdString();
            // The submenu is not opened on screen, so the signal with which it prepares its items
            // has to be sent by hand before one of them is looked up.
            emit sub->aboutToShow();
        }
        auto* a = menu->findChild<QAction*>(itemName);
        ASSERT_NE(a, nullptr) << itemName.toStdString();
        a->trigger();
        menu->hide();
    }
    // Lines count from 0. The x of 1 makes RunMenuItem choose the gutter menu, and the y comes
    // from the line's first position under the present scroll offset.
    QPoint GutterPointOfLine(int line) const
    {
        const long byte = M->SendScintilla(B::SCI_POSITIONFROMLINE, long(line));
        return {1, int(M->SendScintilla(B::SCI_POINTYFROMPOSITION, 0L, byte)) + 3};
    }
    // Reads the texts of the Goto submenu without running an item. It sends no aboutToShow, so the
    // entries must already be there once the gutter menu has been requested.
    QStringList GotoCaptions()
    {
        emit M->customContextMenuRequested(GutterPointOfLine(0));
        QStringList captions;
        for (QAction* a : W->PopupMenuGutter->findChild<QMenu*>(QStringLiteral("pmgGotoBookmark1"))->actions())
            captions << a->text();
        W->PopupMenuGutter->hide();
        return captions;
    }

    // The routes as they were before SetUp replaced two of them.
    UObjectsOperations::TRoutes SavedRoutes;
    // One entry for each call that would have opened an object editor. A test that checks several
    // clicks clears it between them.
    QStringList Opened;
    TFrmSQLWindow* W = nullptr;
    editor::TSyntaxMemo* M = nullptr;
};

} // namespace

TEST_F(EditorNavigation, DottedNamesAndGutterObjectsOfTheSharedRoutines)
{
    Load(QStringLiteral("x := scott.pk.proc(1) + y;"));
    const editor::TSyntResults* R = M->SyntResults();
    const int scott = TokenOf(5), pk = TokenOf(11), proc = TokenOf(14), y = TokenOf(24);
    // Makes sure that the character offsets above really hit the intended tokens: "scott" starts
    // at 5, "pk" at 11 and "proc" at 14.
    ASSERT_EQ(R->TokenText(proc), QStringLiteral("proc"));
    for (int t : {scott, pk, proc}) {
        // Whichever part of scott.pk.proc is asked about, the left end is scott and the right end
        // is proc. The bracket after proc ends the name.
        EXPECT_EQ(UFunc::GetLeftTokenInd(M, t), scott) << t;
        EXPECT_EQ(UFunc::GetRightTokenInd(M, t), proc) << t;
    }
    // A name without dots is its own left and right end.
    EXPECT_EQ(UFunc::GetLeftTokenInd(M, y), y);
    EXPECT_EQ(UFunc::GetRightTokenInd(M, y), y);
    QObject child(M);
    // The editor is found by going up the chain of parents, here over two steps. Both objects live
    // on the stack and die in reverse order, so each leaves its parent before that parent could
    // delete it.
    QObject grandChild(&child);
    QObject stray;
    EXPECT_EQ(UFunc::GetSyntaxMemoFromGutterObject(&grandChild), M);
    EXPECT_EQ(UFunc::GetSyntaxMemoFromGutterObject(&stray), nullptr);
}

TEST_F(EditorNavigation, CtrlClickJumpsToDeclarationsOpensObjectsAndLeavesCommentsAndStringsAlone)
{
    const QString sql = QStringLiteral(
        "select e.ename from scott.emp e where e.empno = 1 -- emp in a comment\n"
        "  and e.ename <> 'emp in a string';");
    // Each case clicks on the first match of ClickAt. The two comment and string cases contain the
    // word emp, which would open the table if it stood in the code.
    const struct {
        const char* Name;
        QString ClickAt;   // the click lands on the first character of this text
        int From;          // searched from here
        QString Opened;    // what opened; empty: nothing
        // The mark "!" means that the click was consumed: the caret stays at the end of the text,
        // where the loop puts it before clicking.
        QString CaretAt;   // where the caret went; empty: the click's place (not aborted)
    } cases[] = {
        {"a table opens in its editor", "emp e", 0, QStringLiteral("%1 SCOTT.EMP").arg(int(igTable)), "!"},
        {"the owner of a dotted name opens it too", "scott.emp", 0, QStringLiteral("%1 SCOTT.EMP").arg(int(igTable)), "!"},
        {"an alias jumps to where it is declared", "e.ename", 0, QString(), "e where"},
        {"an unknown name opens nothing", "ename", 0, QString(), "!"},
        {"a comment is no name", "emp in a comment", 0, QString(), ""},
        {"a string is no name", "emp in a string", 0, QString(), ""},
    };
    for (const auto& c : cases) {
        Load(sql);
        Opened.clear();
        // The caret is parked at the end, away from all the clicked words, so that any movement
        // can be seen.
        M->SetCaretCharPos(sql.size());
        const int at = sql.indexOf(c.ClickAt, c.From);
        CtrlClick(M, at);
        // value(0) gives an empty string when nothing was opened, which equals the empty Opened of
        // such a case, where an index would fail on the empty list.
        EXPECT_EQ(Opened.value(0), c.Opened) << c.Name;
        if (c.CaretAt == QLatin1String("!")) EXPECT_EQ(M->CaretCharPos(), sql.size()) << c.Name << ": the click moved the caret";
        else if (!c.CaretAt.isEmpty()) EXPECT_EQ(M->CaretCharPos(), sql.indexOf(c.CaretAt)) << c.Name;
        else EXPECT_NE(M->CaretCharPos(), sql.size()) << c.Name << ": the click was taken";
        // Ctrl+click must not change the text, whichever way the click was resolved.
        EXPECT_EQ(M->text(), sql) << c.Name;
    }

    // A member of the edited unit named with the unit's name.
    const QString unit = QStringLiteral(
        "create or replace package body pk is\n"
        "  procedure p1 is begin null; end;\n"
        "  procedure p2 is begin pk.p1; end;\n"
        "end;");
    Load(unit);
    M->SetCaretCharPos(unit.size());
    // The search text with its semicolon hits the call pk.p1 and not the header "procedure p1 is".
    // The jump goes to the word "procedure" and not to the name after it.
    CtrlClick(M, unit.indexOf(QLatin1String("p1;")));
    EXPECT_EQ(M->CaretCharPos(), unit.indexOf(QLatin1String("procedure p1")));
    // The member was found in the text itself, so no object editor was asked for.
    EXPECT_TRUE(Opened.isEmpty());

    // A local routine called by its plain name, in a program window; the jump is centred.
    auto* program = new TProgramKindWindow(nullptr);
    program->resize(600, 200);
    program->show();
    QString body = QStringLiteral("create or replace package body pk is\n  procedure p1 is begin null; end;\n");
    // The filler puts over 200 lines between the declaration and the call, far more than a window
    // 200 pixels high can show, so the jump has to scroll.
    for (int i = 0; i < 200; ++i) body += QStringLiteral("  -- filler\n");
    body += QStringLiteral("  procedure p2 is begin p1; end;\nend;");
    program->Memo->SetText(body);
    program->Memo->SyntResults()->AnalyzeToCompletion();
    // With the caret at the end, the last lines with the call are in view and can be clicked,
    // while the declaration is out of view.
    program->Memo->SetCaretCharPos(body.size());
    CtrlClick(program->Memo, body.indexOf(QLatin1String("p1;")));
    EXPECT_EQ(program->Memo->CaretCharPos(), body.indexOf(QLatin1String("procedure p1")));
    EXPECT_EQ(program->Memo->SendScintilla(B::SCI_GETFIRSTVISIBLELINE), 0);
    EXPECT_TRUE(Opened.isEmpty());
    // The window was made without a parent, so the test owns it. Its editor goes with it.
    delete program;
}

TEST_F(EditorNavigation, CtrlShowsTheDottedNameAsALinkAndTheAliasHintNamesItsTable)
{
    const QString sql = QStringLiteral("select e.ename from scott.emp e");
    Load(sql);
    // The move event is built by hand because QTest::mouseMove has no parameter for the modifier
    // keys, and Ctrl is what turns the word into a link.
    const auto moveTo = [this](int charPos, Qt::KeyboardModifiers mods) {
        QMouseEvent move(QEvent::MouseMove, PointOf(charPos), M->viewport()->mapToGlobal(PointOf(charPos)), Qt::NoButton,
                         Qt::NoButton, mods);
        QCoreApplication::sendEvent(M->viewport(), &move);
    };
    const int emp = sql.indexOf(QLatin1String("emp"));
    moveTo(emp, Qt::ControlModifier);
    const int scott = sql.indexOf(QLatin1String("scott"));
    // The pointer is on "emp", but the link covers the whole dotted name: 5 characters, a dot and
    // 3 more make the length 9.
    EXPECT_EQ(M->UserRanges(QStringLiteral("StyleGotoWordInit")), (QList<editor::TUserRange>{{scott, 9}}));
    EXPECT_EQ(M->viewport()->cursor().shape(), Qt::PointingHandCursor);
    moveTo(sql.indexOf(QLatin1String("from")), Qt::ControlModifier);   // a keyword is no link
    EXPECT_TRUE(M->UserRanges(QStringLiteral("StyleGotoWordInit")).isEmpty());
    // -1 means that no token is highlighted, so leaving the name for a keyword resets the state
    // along with the range.
    EXPECT_EQ(W->FHltToken, -1);
    moveTo(emp, Qt::ControlModifier);
    // The pointer stays at the same place and just Ctrl is gone. This alone must remove the link
    // and give the ordinary cursor back.
    moveTo(emp, Qt::NoModifier);
    EXPECT_TRUE(M->UserRanges(QStringLiteral("StyleGotoWordInit")).isEmpty());
    EXPECT_NE(M->viewport()->cursor().shape(), Qt::PointingHandCursor);

    // Offset 7 is the alias before the dot in e.ename. The table it stands for is resolved through
    // the lambda of SetUp, hence the upper case in the hint although the text is in lower case.
    EXPECT_EQ(W->SMSQLWinGetTokenHint(M, TokenOf(7)), QStringLiteral("Alias for table:\r\nSCOTT.EMP"));
    EXPECT_EQ(W->SMSQLWinGetTokenHint(M, TokenOf(9)), QString());   // ename
    EXPECT_EQ(W->SMSQLWinGetTokenHint(M, TokenOf(0)), QString());   // select
}

TEST_F(EditorNavigation, TheCaretOnADeclaredVariableMarksItsUsesOnly)
{
    Prefs().Set(Pref::CBHightlightVariables, true);
    const QString code = QStringLiteral(
        "declare v_sal number;\n"
        "begin\n"
        "  select sal into v_sal from emp;\n"
        "  r.v_sal := V_SAL + 1;\n"
        "end;");
    Load(code);
    // Collects the start of each marked range and leaves out the length, in the order in which the
    // editor holds the ranges.
    const auto marks = [this] {
        QList<int> starts;
        for (const editor::TUserRange& r : M->UserRanges(QStringLiteral("StyleSelectBlock"))) starts << r.Start;
        return starts;
    };
    // indexOf respects case, so the first search finds the use after "into" and the second the
    // upper-case use in the assignment. Neither can hit the declaration.
    const int use1 = code.indexOf(QLatin1String("v_sal from")), use2 = code.indexOf(QLatin1String("V_SAL"));
    // The expected marks leave out two places that also spell the name: the declaration itself and
    // the member in r.v_sal. A caret in the middle of the word counts as being on it.
    const struct {
        const char* Name;
        int Caret;
        QList<int> Marks;
    } cases[] = {
        // The declaration is the text's second token: not marked; the use after "." neither.
        {"a declared variable", use1 + 2, {use1, use2}},
        {"the same in other case", use2, {use1, use2}},
        {"an undeclared column", int(code.indexOf(QLatin1String("sal into"))) + 1, {}},
        {"a member after a dot", int(code.indexOf(QLatin1String("r.v_sal"))) + 3, {}},
        {"a keyword", 1, {}},
    };
    for (const auto& c : cases) {
        Caret(c.Caret);
        EXPECT_EQ(marks(), c.Marks) << c.Name;
    }
    // The caret first goes back to the variable, because the last case left no marks and the
    // selection must have something to clear.
    Caret(use1);
    Select(0, 0, 0, 3);
    EXPECT_TRUE(marks().isEmpty()) << "a selection marks nothing";
    Prefs().Set(Pref::CBHightlightVariables, false);
    Caret(use1);
    EXPECT_TRUE(marks().isEmpty()) << "the preference is off";
}

TEST_F(EditorNavigation, StaplesTakeTheSevenPreferenceColoursByLevel)
{
    const Pref::TKey<int> keys[] = {Pref::PanelColorUISHLC1, Pref::PanelColorUISHLC2, Pref::PanelColorUISHLC3,
                                    Pref::PanelColorUISHLC4, Pref::PanelColorUISHLC5, Pref::PanelColorUISHLC6,
                                    Pref::PanelColorUISHLC7};
    // The colours run from 0x010101 to 0x070707, so a wrong level shows up as a wrong colour.
    // Their three bytes are equal, so the byte order of red and blue plays no part.
    for (int i = 0; i < 7; ++i) Prefs().Set(keys[i], 0x010101 * (i + 1));
    // The hook is called directly below, which needs one to be set.
    ASSERT_TRUE(M->StapleHook);
    // The colours repeat after seven levels. Level 7 takes the first colour again, level 8 the
    // second (0x020202), and 6, 13 and 20 all take the seventh, as 20 % 7 is 6.
    for (int level : {0, 1, 6, 7, 8, 13, 20}) {
        EXPECT_EQ(M->StapleHook(level).color(), vcl::ColorToQColor(0x010101 * (level % 7 + 1))) << level;
        EXPECT_NE(M->StapleHook(level).style(), Qt::NoPen) << level;
    }
    // A negative level has no colour. A pen without a style draws nothing.
    EXPECT_EQ(M->StapleHook(-1).style(), Qt::NoPen);
}

TEST_F(EditorNavigation, MarkerPicturesAreDefinedAtTheFirstBookmark)
{
    Load(QStringLiteral("select 1 from dual\nselect 2 from dual\n"));
    const auto symbol = [&](int marker) { return M->SendScintilla(B::SCI_MARKERSYMBOLDEFINED, marker); };
    // 0 and 9 are the ends of the ten bookmark numbers, 10 and 11 are markers beyond them. None
    // has a picture as long as no bookmark was set.
    for (int n : {0, 9, 10, 11}) EXPECT_NE(symbol(n), long(B::SC_MARK_PIXMAP)) << n;
    RunMenuItem(GutterPointOfLine(1), QStringLiteral("pmgSetBookmark1"));
    // The value is a bit mask with one bit for each marker number, so 1 means that bookmark 0
    // alone is on the line.
    EXPECT_EQ(M->markersAtLine(1), 1u);
    for (int n : {0, 9, 10, 11}) EXPECT_EQ(symbol(n), long(B::SC_MARK_PIXMAP)) << n;
}

TEST_F(EditorNavigation, BookmarksAreSetListedJumpedToAndDeleted)
{
    QString text;
    const QString lines[] = {"    select * from dual",        // 18 characters after the blanks
                             "select * from emp_nineteen",      // 26
                             "",
                             "select 1234567890 x",            // 19
                             "select 12345678901x"};            // 19
    for (const QString& l : lines) text += l + u'\n';
    // The loop starts at 5 because five lines are there already, so the number in the text equals
    // the line's index from 0.
    for (int i = 5; i < 400; ++i) text += QStringLiteral("line %1\n").arg(i);
    Load(text);

    // Ten from the gutter menu on lines 0..9, an eleventh on line 10 does nothing.
    for (int line = 0; line <= 10; ++line) RunMenuItem(GutterPointOfLine(line), QStringLiteral("pmgSetBookmark1"));
    for (int n = 0; n < 10; ++n) EXPECT_EQ(M->SendScintilla(B::SCI_LINEFROMPOSITION, M->CharToBytePos(W->BookmarkCharPos(M, n))), n);
    EXPECT_EQ(M->markersAtLine(10), 0u);
    EXPECT_EQ(M->markersAtLine(3), 1u << 3);

    // The menu offers Delete where a bookmark is, Set elsewhere.
    emit M->customContextMenuRequested(GutterPointOfLine(2));
    EXPECT_FALSE(W->PopupMenuGutter->findChild<QAction*>(QStringLiteral("pmgSetBookmark1"))->isVisible());
    EXPECT_TRUE(W->PopupMenuGutter->findChild<QAction*>(QStringLiteral("pmgDeleteBookmark1"))->isVisible());
    W->PopupMenuGutter->hide();
    const QStringList captions = GotoCaptions();
    // Stops here if entries are missing, because the list is read by index below.
    ASSERT_EQ(captions.size(), 10);
    EXPECT_EQ(captions[0], QStringLiteral("0 - Line 1: select * from dual"));
    EXPECT_EQ(captions[1], QStringLiteral("1 - Line 2: select * from emp..."));
    EXPECT_EQ(captions[2], QStringLiteral("2 - Line 3"));
    EXPECT_EQ(captions[3], QStringLiteral("3 - Line 4: select 1234567890 x"));
    EXPECT_EQ(captions[9], QStringLiteral("9 - Line 10: line 9"));

    // A bookmark moves with its line; Delete frees the one on the menu's line.
    M->setCursorPosition(0, 0);
    M->insert(QStringLiteral("new line\n"));
    EXPECT_EQ(M->SendScintilla(B::SCI_LINEFROMPOSITION, M->CharToBytePos(W->BookmarkCharPos(M, 0))), 1);
    RunMenuItem(GutterPointOfLine(1), QStringLiteral("pmgDeleteBookmark1"));
    EXPECT_EQ(W->BookmarkCharPos(M, 0), -1);

    // From the text menu: the free number 0 at the character under the point.
    M->SetCaretCharPos(0);
    const int target = M->text().indexOf(QLatin1String("line 300"));
    // The clicked character is the first digit of 300, far below the visible part. The bookmark
    // keeps that exact character and not the start of its line.
    RunMenuItem(PointOf(target + 5), QStringLiteral("SetBookmarkMDIChild1"), QStringLiteral("BookmarksMDIChild1"));
    EXPECT_EQ(W->BookmarkCharPos(M, 0), target + 5);

    // Jumps: from the Goto submenu and by Ctrl+0, centred when off screen.
    const int onScreen = int(M->SendScintilla(B::SCI_LINESONSCREEN));
    const auto centred = [&] {
        return int(M->SendScintilla(B::SCI_GETFIRSTVISIBLELINE)) == std::max(0, M->CaretPos().Y - onScreen / 2);
    };
    M->SetCaretCharPos(0);
    RunMenuItem(GutterPointOfLine(0), QStringLiteral("GotoBookmark0"), QStringLiteral("pmgGotoBookmark1"));
    EXPECT_EQ(M->CaretCharPos(), target + 5);
    EXPECT_TRUE(centred());
    // Back to the start, so that the key has to make the same jump again and cannot pass on the
    // result of the menu item.
    M->SetCaretCharPos(0);
    QTest::keyClick(M, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(M->CaretCharPos(), target + 5);
    EXPECT_TRUE(centred());
    // Ctrl+Shift+5 toggles bookmark 5 off on its line and on again at the caret.
    M->SetCaretCharPos(W->BookmarkCharPos(M, 5));
    QTest::keyClick(M, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(W->BookmarkCharPos(M, 5), -1);
    // The caret has not moved between the two presses, so the second press finds no bookmark 5 and
    // sets it at the place where the first one removed it.
    QTest::keyClick(M, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(W->BookmarkCharPos(M, 5), M->CaretCharPos());

    // Delete all asks; No keeps them, Yes clears them.
    Ui.Answer(vcl::mrNo);
    // The answer is queued before the item runs, because the question is asked while the item is
    // being triggered.
    RunMenuItem(GutterPointOfLine(0), QStringLiteral("pmgDeleteAllBookmarks1"));
    EXPECT_NE(W->BookmarkCharPos(M, 3), -1);
    Ui.Answer(vcl::mrYes);
    // The same command from the text menu: 40 pixels further right the point is clearly outside
    // the range that selects the gutter menu.
    RunMenuItem(PointOf(0) + QPoint(40, 0), QStringLiteral("DeleteAllBookmarksMDIChild1"), QStringLiteral("BookmarksMDIChild1"));
    EXPECT_EQ(Ui.Messages.last().Text, QStringLiteral("Delete all bookmarks?"));
    for (int n = 0; n < 10; ++n) EXPECT_EQ(W->BookmarkCharPos(M, n), -1) << n;
    EXPECT_TRUE(GotoCaptions().isEmpty());
}

TEST_F(EditorNavigation, TabIndentsTheSelectedLinesInsteadOfReplacingThem)
{
    M->setIndentationsUseTabs(false);
    // Blanks instead of tab characters and a width of 2 make one Tab exactly the two blanks the
    // test compares with.
    M->setIndentationWidth(2);
    const QString indent = QStringLiteral("  ");
    Load(QStringLiteral("select 1\nfrom dual\nwhere 1 = 1"));
    // The selection begins and ends in the middle of its lines. Both are still indented from their
    // start, and the third line, which it does not touch, stays as it was.
    M->setSelection(0, 2, 1, 3);
    QTest::keyClick(M, Qt::Key_Tab);
    EXPECT_EQ(M->text(), indent + "select 1\n" + indent + "from dual\nwhere 1 = 1");
    // Just the word "where" is selected, so a plain Tab would replace it. The line is indented
    // instead.
    M->setSelection(2, 0, 2, 5);   // within one line
    QTest::keyClick(M, Qt::Key_Tab);
    EXPECT_EQ(M->text(), indent + "select 1\n" + indent + "from dual\n" + indent + "where 1 = 1");
    // One undo takes back the last indent and leaves the earlier one of two lines in place.
    M->undo();
    EXPECT_EQ(M->text(), indent + "select 1\n" + indent + "from dual\nwhere 1 = 1");
}

TEST_F(EditorNavigation, SyncRangesAreMadeEditedAndDroppedWhenTheCaretLeaves)
{
    const QString code = QStringLiteral(
        "v := 1;\n"
        "begin\n"
        "  v := v + 1;\n"
        "  x := V;\n"
        "  y := vv;\n"
        "end;\n"
        "v := 2;");
    Load(code);
    // Describes each gutter object as its line and its hint, so that one comparison covers how
    // many there are, where they stand and what they offer.
    const auto objects = [this] {
        QStringList list;
        for (QObject* o : M->children())
            if (o->objectName() == QLatin1String("SyncGutterObject"))
                list << QStringLiteral("%1 %2").arg(o->property("line").toInt()).arg(o->property("hint").toString());
        return list;
    };
    // The first gutter object or null. The cast gives both returns of the lambda the same type.
    const auto object = [this] {
        for (QObject* o : M->children())
            if (o->objectName() == QLatin1String("SyncGutterObject")) return o;
        return static_cast<QObject*>(nullptr);
    };
    // A selection of lines 1..5 offers a range on the caret's line; three lines apart does not.
    Select(1, 0, 4, 3);
    EXPECT_TRUE(objects().isEmpty());
    Select(1, 0, 5, 4);
    EXPECT_EQ(objects(), QStringList{QStringLiteral("5 Create sync range")});
    // The 4 is the length of "end;", so the range runs from the b of "begin" to just behind that
    // semicolon.
    const int from = code.indexOf(QLatin1String("begin")), to = code.indexOf(QLatin1String("end;")) + 4;
    W->SyncEditClick(object());
    EXPECT_EQ(M->UserRanges(QStringLiteral("StyleSyncEdit")), (QList<editor::TUserRange>{{from, to - from}}));
    // After the click the object has moved from the last line of the selection to the first line
    // of the range, and now offers the removal.
    EXPECT_EQ(objects(), QStringList{QStringLiteral("1 Remove sync range")});

    // The caret on v gives carets to v's other occurrences in the range (case ignored), and
    // typing edits them all.
    Caret(code.indexOf(QLatin1String("v := v")) + 1);
    // Two on the line v := v + 1 and one for the V below it. The longer name vv is another word,
    // and the v on the first and last lines lie outside the range.
    EXPECT_EQ(M->SendScintilla(B::SCI_GETSELECTIONS), 3);
    // The caret stands behind the v, so the letters are appended at all three places: v becomes
    // var, and V keeps its capital and becomes Var.
    QTest::keyClicks(M, QStringLiteral("ar"));
    Settle();
    EXPECT_EQ(M->text(), QStringLiteral("v := 1;\nbegin\n  var := var + 1;\n  x := Var;\n  y := vv;\nend;\nv := 2;"));
    EXPECT_EQ(M->UserRanges(QStringLiteral("StyleSyncEdit")).size(), 1);

    // The caret leaving the range drops it.
    Caret(M->text().size());
    EXPECT_TRUE(M->UserRanges(QStringLiteral("StyleSyncEdit")).isEmpty());
    EXPECT_TRUE(objects().isEmpty());
    // The extra carets go away together with the range, so later typing changes one place.
    EXPECT_EQ(M->SendScintilla(B::SCI_GETSELECTIONS), 1);

    // A click on the remove object without a selection removes it.
    Select(1, 0, 5, 4);
    W->SyncEditClick(object());
    // Drops the selection but stays inside the range, so the next click means removal. The offset
    // from before the typing still fits, because nothing ahead of "begin" was changed.
    Caret(from + 1);
    W->SyncEditClick(object());
    EXPECT_TRUE(M->UserRanges(QStringLiteral("StyleSyncEdit")).isEmpty());
    EXPECT_TRUE(objects().isEmpty());
}

TEST_F(EditorNavigation, TheZoomSubmenuShowsTheSizeAndCtrlShiftWheelDoesNothing)
{
    vcl::TFont font = Prefs().Font(pfSynMemoDemo);
    // A base of 10 points makes one step of a point equal to ten percent.
    font.Size = 10;
    Prefs().Set(Pref::CBUIEditorScrollText, true);
    Prefs().SetFont(pfSynMemoDemo, font);
    const auto size = [this] { return M->Font().pointSize(); };
    // Opens the text menu and sends the submenu's aboutToShow before reading, so the caption
    // reflects the present size and not that of an earlier opening.
    const auto currentValue = [this] {
        emit M->customContextMenuRequested(PointOf(0) + QPoint(40, 0));
        auto* zoom = W->PMForText->findChild<QMenu*>(QStringLiteral("ZoomMDIChild1"));
        emit zoom->aboutToShow();
        W->PMForText->hide();
        return zoom->findChild<QAction*>(QStringLiteral("ZoomCurrentValueMDIChild1"))->text();
    };
    Load(QStringLiteral("select 1 from dual"));
    // Starts from the size in the preferences, whatever the editor had before, so that 10 points
    // count as 100%.
    RunMenuItem(PointOf(0) + QPoint(40, 0), QStringLiteral("ZoomResetTo100MDIChild1"), QStringLiteral("ZoomMDIChild1"));
    ASSERT_EQ(size(), 10);
    EXPECT_EQ(currentValue(), QStringLiteral("Current Value: 100%"));
    RunMenuItem(PointOf(0) + QPoint(40, 0), QStringLiteral("ZoomIncreaseMDIChild1"), QStringLiteral("ZoomMDIChild1"));
    RunMenuItem(PointOf(0) + QPoint(40, 0), QStringLiteral("ZoomIncreaseMDIChild1"), QStringLiteral("ZoomMDIChild1"));
    EXPECT_EQ(size(), 12);
    // Two steps of one point each: 12 of 10 points are 120%. One step back gives 11 points and
    // 110%.
    EXPECT_EQ(currentValue(), QStringLiteral("Current Value: 120%"));
    RunMenuItem(PointOf(0) + QPoint(40, 0), QStringLiteral("ZoomDecreaseMDIChild1"), QStringLiteral("ZoomMDIChild1"));
    EXPECT_EQ(currentValue(), QStringLiteral("Current Value: 110%"));

    for (Qt::KeyboardModifiers mods : {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier}) {
        // An angle delta of 120 is one notch of an ordinary wheel, the least a user can turn.
        QWheelEvent wheel(QPointF(20, 20), M->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(M->viewport(), &wheel);
        EXPECT_EQ(size(), 11);
        // The menu has changed the size of the font itself. Scintilla's own zoom level stays at 0,
        // otherwise it would be added on top of the point size.
        EXPECT_EQ(M->SendScintilla(B::SCI_GETZOOM), 0);
    }
}
