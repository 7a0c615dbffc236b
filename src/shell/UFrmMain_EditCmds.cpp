// The Edit menu and the editing commands of the main window: they act on the active editor
// (GetGlobActiveSynMemo) and do nothing without one unless said otherwise. Commands over a
// selection change it in one edit, so a large one is one undo step and one repaint.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include <memory>

#include "KestrinVersion.h"
#include "core/UDM_Dlg.h"
#include "core/UFrmGoToLine.h"
#include "core/UFrmXMLEditor.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Strings.h"
#include "core/UPreferences.h"
#include "core/UCopyAsLiteral.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"
#include "core/UObjectsOperations.h"
#include "sqlwindows/UFrmSQLWindow.h"

namespace {

using Sci = QsciScintillaBase;

// The object name is the handle the rest of the code works with: CreateEditMenu fetches these
// actions with findChild and Edit1Click looks them up by the same text, so a renamed action has to
// be renamed there too. The owner deletes the action.
QAction* NewAction(QObject* owner, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The menu and its entry in the parent are two objects. The entry gets the name plus "Item", as in
// "Selection1Item", so a search for "Selection1" finds the menu itself.
QMenu* NewSubmenu(QMenu* parent, const char* name, const QString& caption)
{
    auto* m = new QMenu(caption, parent);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    parent->addMenu(m);
    return m;
}

// A null memo gives false, so callers can pass the result of GetGlobActiveSynMemo without a check
// of their own.
bool Writable(editor::TSyntaxMemo* memo) { return memo && !memo->isReadOnly(); }

// The selection in bytes of the document.
std::pair<long, long> Selection(editor::TSyntaxMemo* memo)
{
    // The first value is the smaller one, whichever end the caret is at; both are equal when
    // nothing is selected.
    return {long(memo->SendScintilla(Sci::SCI_GETSELECTIONSTART)), long(memo->SendScintilla(Sci::SCI_GETSELECTIONEND))};
}

// Selects from..to after a command changed the selected text: the caret stays at the end of
// the selection it was at, and the view stays where the user was reading (selecting scrolls
// to the caret, which in a big selection would jump, and style all the text up to there).
struct TSelectionView {
    // Must be built before the text is changed, because it reads the scroll position and the
    // selection as they are at that moment. With an empty selection the caret and the anchor are
    // equal and CaretAtStart is false.
    explicit TSelectionView(editor::TSyntaxMemo* memo)
        : Top(long(memo->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE))), X(long(memo->SendScintilla(Sci::SCI_GETXOFFSET))),
          CaretAtStart(memo->SendScintilla(Sci::SCI_GETCURRENTPOS) < memo->SendScintilla(Sci::SCI_GETANCHOR))
    {
    }
    // Top counts lines as displayed and X is a scroll offset in pixels; neither is a position in
    // the text, so an edit does not shift them.
    long Top, X;
    bool CaretAtStart;
};

// from and to are byte positions in the changed text, with from the smaller one; the swap for a
// caret at the start is done here.
void Reselect(editor::TSyntaxMemo* memo, long from, long to, const TSelectionView& before)
{
    // SCI_SETSEL takes the anchor first and the caret second, so passing to before from puts the
    // caret at the start.
    if (before.CaretAtStart) memo->SendScintilla(Sci::SCI_SETSEL, to, from);
    else memo->SendScintilla(Sci::SCI_SETSEL, from, to);
    // Has to come after SCI_SETSEL, which scrolls to the caret and would undo a view restored
    // earlier.
    memo->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, before.Top);
    memo->SendScintilla(Sci::SCI_SETXOFFSET, before.X);
}

// Replaces the selection by text in one edit and selects the new text.
void ReplaceSelection(editor::TSyntaxMemo* memo, const QString& text)
{
    // Only the start is needed: the text before it does not change, and the new end follows from
    // the length of the new text.
    const long start = Selection(memo).first;
    const TSelectionView view(memo);
    // Scintilla counts in bytes, so the length is taken from the UTF-8 form: "é1" is two
    // characters but three bytes, and the selection must end at start + 3.
    const QByteArray bytes = text.toUtf8();
    // The replacement goes through Scintilla's target, which is separate from the selection. The
    // length is passed explicitly, so the text does not end at a zero byte.
    memo->SendScintilla(Sci::SCI_TARGETFROMSELECTION);
    memo->SendScintilla(Sci::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
    Reselect(memo, start, start + long(bytes.size()), view);
}

// Indents (or unindents) the lines of the selection, or the caret's line, by one indent step,
// built from the document's own buffer and put in place in one edit. Blank lines stay as they are.
void IndentLines(editor::TSyntaxMemo* memo, bool indent)
{
    // Works in three steps: find the lines, build their new text in memory while tracking the
    // caret's column, then hand the whole block to ReplaceLines. A null or read-only memo is left
    // alone.
    if (!Writable(memo)) return;
    const auto [selStart, selEnd] = Selection(memo);
    const bool selected = selEnd > selStart;
    const long first = memo->SendScintilla(Sci::SCI_LINEFROMPOSITION, selStart);
    long last = memo->SendScintilla(Sci::SCI_LINEFROMPOSITION, selEnd);
    // A selection that ends at the start of a line does not take that line.
    if (selected && last > first && selEnd == memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, last)) --last;
    // An indentation width of 0 means in QScintilla that the tab width is used.
    const int width = memo->indentationWidth() > 0 ? memo->indentationWidth() : memo->tabWidth();
    const QByteArray step = memo->indentationsUseTabs() ? QByteArray("\t") : QByteArray(width, ' ');
    const long caret = memo->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long caretLine = memo->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
    // The caret is remembered as a byte offset within its line, since the line's start can move
    // but its number cannot: no line is added or removed.
    long caretColumn = caret - memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, caretLine);

    // This points into Scintilla's own buffer and is valid only until the document changes, so the
    // loop below only reads and the edit waits until text is complete.
    const auto* doc = static_cast<const char*>(memo->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    const long from = memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, first);
    // The line end of the last line is not part of the block, so whatever follows it stays
    // untouched.
    const long to = memo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, last);
    QByteArray text;
    // Room for the largest possible result, with a step added to each line, so that appending does
    // not reallocate. Unindenting can only shorten the text.
    text.reserve(qsizetype(to - from) + (indent ? qsizetype(last - first + 1) * step.size() : 0));
    QList<int> changed;
    for (long line = first; line <= last; ++line) {
        const long start = memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const long end = memo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        // Every line but the last is copied up to the start of the next one, so its line end comes
        // along unchanged, be it CR, LF or both.
        const long next = line < last ? memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, line + 1) : end;
        long removed = 0;
        if (indent) {
            // Only a line with no bytes before its line end is skipped; one that holds just spaces
            // is indented like the others.
            if (end > start) {
                text += step;
                changed << int(line);
                // Keeps the caret at the same character: at column 3, with a step of four spaces,
                // it moves to 7.
                if (line == caretLine) caretColumn += step.size();
            }
        } else {
            // Up to one step of leading blanks; a tab is a whole step.
            int column = 0;
            // With a width of 4, six leading spaces lose four and keep two, while two spaces and a
            // tab are all removed: column goes 1, 2, then 4 at the tab. The first other character
            // ends the loop.
            while (start + removed < end && column < width) {
                const char c = doc[start + removed];
                if (c == '\t') column = width;
                else if (c == ' ') ++column;
                else break;
                // removed counts bytes and column counts width; they differ once a tab is taken.
                ++removed;
            }
            if (removed > 0) {
                changed << int(line);
                // A caret inside the removed blanks would get a negative column: at column 2 with
                // four removed it goes to 0, the start of the line.
                if (line == caretLine) caretColumn = std::max(0L, caretColumn - removed);
            }
        }
        text += QByteArrayView(doc + start + removed, next - start - removed);
    }
    // Nothing to change, such as unindenting lines that start with text, means no edit and so no
    // empty undo step.
    if (changed.isEmpty()) return;
    const TSelectionView view(memo);
    memo->ReplaceLines(int(first), int(last), text, changed);
    // The new selection covers first to last as whole lines, even if the old one began or ended
    // inside a line, so the command can be repeated on the same lines.
    if (selected) {
        Reselect(memo, long(memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, first)), long(memo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, last)),
                 view);
    } else {
        // The line's start is asked for again after the edit and the corrected column added to it.
        memo->SendScintilla(Sci::SCI_GOTOPOS, memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, caretLine) + caretColumn);
    }
}

// Letters are a to z and A to Z only. The underscore, the quote, # and $ pass as well, but
// CamelCase changes only a to z, so they come out as they went in.
bool IsCamelLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u == u'"' || u == u'#' || u == u'$';
}

// The folder the mailed scripts are written to: the program's own, readable by the user only.
QString MailFolder()
{
    return UFunc::OwnTempFolder(QStringLiteral("mail"));
}

// A window caption as a file name: characters a name cannot hold become "_".
QString CaptionAsFileName(const QString& caption)
{
    QString name = caption;
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c)) c = u'_';
    return name.trimmed().isEmpty() ? QStringLiteral("script") : name;
}

} // namespace

namespace UFrmMain {

// Lowers the whole text, then raises each letter that starts a word: "my_table iD" becomes
// "My_Table Id". Letters outside a to z are lowered but never raised, and quoted text is treated
// like any other.
QString CamelCase(const QString& Text)
{
    QString r = Text.toLower();
    // The letters are changed in place, so the length stays that of the lowered text.
    QChar* p = r.data();
    for (qsizetype i = 0; i < r.size(); ++i) {
        if (!IsCamelLetter(p[i])) continue;
        // Words start only at the beginning of the text or after a tab, a line end, a space or
        // "_". After other characters a letter stays small: "a.b" gives "A.b", and "name" in
        // quotes is unchanged because the quote comes before the n.
        const bool wordStart = i == 0 || p[i - 1] == u'\t' || p[i - 1] == u'\n' || p[i - 1] == u'\r'
            || p[i - 1] == u' ' || p[i - 1] == u'_';
        if (wordStart && p[i] >= u'a' && p[i] <= u'z') p[i] = QChar(p[i].unicode() - (u'a' - u'A'));
    }
    return r;
}

} // namespace UFrmMain

// Creates the actions and connects them in two ways: handled runs a method of this class, onMemo
// passes the active editor to a function. It has to run before CreateEditMenu, which finds most of
// these actions by name and puts them in the menu.
void TFrmMain::CreateEditActions()
{
    const auto handled = [this](QAction* a, void (TFrmMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    // The editor is looked up when the action is triggered, not when it is created, so one action
    // serves whichever window is active then. Without an editor op is not called.
    const auto onMemo = [this](QAction* a, std::function<void(editor::TSyntaxMemo*)> op) {
        connect(a, &QAction::triggered, this, [this, op] {
            vcl::RunHandled(this, [this, op] {
                if (editor::TSyntaxMemo* memo = GetGlobActiveSynMemo()) op(memo);
            });
        });
    };
    QAction* indent = NewAction(this, "IndentAction", QStringLiteral("Indent"));
    QAction* unindent = NewAction(this, "UnindentAction", QStringLiteral("UnIndent"));
    QAction* upper = NewAction(this, "UppercaseAction", QStringLiteral("UPPERCASE"));
    QAction* lower = NewAction(this, "LowercaseAction", QStringLiteral("lowercase"));
    QAction* camel = NewAction(this, "CamelCaseAction", QStringLiteral("Camel Case"));
    QAction* colorMark = NewAction(this, "ColorMarkAction", QStringLiteral("Color Mark"));
    QAction* logging = NewAction(this, "DBMSOutputAction", QStringLiteral("Add for logging"));
    QAction* xml = NewAction(this, "actFormatterXML", QStringLiteral("XML formatter"));
    QAction* json = NewAction(this, "actFormatterJSON", QStringLiteral("JSON formatter"));
    QAction* selectAll = NewAction(this, "actSelectAll", QStringLiteral("Select All"));
    QAction* clear = NewAction(this, "actClear", QStringLiteral("Clear"));
    QAction* gotoLine = NewAction(this, "actGotoLine", QStringLiteral("Goto line"));
    QAction* explainPlan = NewAction(this, "actExplainPlan", QStringLiteral("Explain Plan"));
    // The completion list of the active window, for its editor in use.
    onMemo(NewAction(this, "actCodeAssistant", QStringLiteral("Code Assistant")), [this](editor::TSyntaxMemo* m) {
        // The editor takes the focus before the window is asked for its list, since the action can
        // be triggered while another control has it.
        if (TFrmMDIChild* w = ActiveMDIChild()) {
            m->setFocus();
            w->GetAutoCompleteList();
        }
    });
    QAction* printScreen = NewAction(this, "actPrintScreen", QStringLiteral("Print Screen"));
    QAction* formatter = NewAction(this, "actFormatter", QStringLiteral("PL/SQL Formatter"));
    QAction* print = NewAction(this, "Print1", QStringLiteral("Print"));
    NewEmailAction = NewAction(this, "NewEmailAction", QStringLiteral("Email ..."));
    NewAction(this, "ChangePassword1", QStringLiteral("Change Password"));
    NewAction(this, "SessionInfo1", QStringLiteral("Session Info"));

    onMemo(indent, [](editor::TSyntaxMemo* m) { IndentLines(m, true); });
    onMemo(unindent, [](editor::TSyntaxMemo* m) { IndentLines(m, false); });
    // Scintilla changes the case in place and keeps the selection; the view is put back.
    const auto changeCase = [](editor::TSyntaxMemo* m, int message) {
        // Only Top and X are used from the view here; the selection needs no help because changing
        // the case leaves it as it was.
        const TSelectionView view(m);
        m->SendScintilla(message);
        m->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, view.Top);
        m->SendScintilla(Sci::SCI_SETXOFFSET, view.X);
    };
    onMemo(upper, [changeCase](editor::TSyntaxMemo* m) { changeCase(m, Sci::SCI_UPPERCASE); });
    onMemo(lower, [changeCase](editor::TSyntaxMemo* m) { changeCase(m, Sci::SCI_LOWERCASE); });
    onMemo(selectAll, [](editor::TSyntaxMemo* m) { m->SelectAll(); });
    onMemo(clear, [](editor::TSyntaxMemo* m) {
        // SCI_CLEARALL removes the whole text, whatever is selected.
        if (Writable(m)) m->SendScintilla(Sci::SCI_CLEARALL);
    });
    onMemo(gotoLine, [](editor::TSyntaxMemo* m) { UFrmGoToLine::ShowGoToLineDlg(m); });
    onMemo(explainPlan, [](editor::TSyntaxMemo* m) { UObjectsOperations::NewExplainPlanWndFromSynMemo(m, QString()); });
    // Offered while the active window has an editor (UpdateMainActionsState).
    gotoLine->setEnabled(false);
    explainPlan->setEnabled(false);
    handled(camel, &TFrmMain::CamelCaseActionExecute);
    handled(colorMark, &TFrmMain::ColorMarkActionExecute);
    handled(logging, &TFrmMain::DBMSOutputActionExecute);
    handled(xml, &TFrmMain::actFormatterXMLExecute);
    handled(json, &TFrmMain::actFormatterJSONExecute);
    handled(printScreen, &TFrmMain::tbPrintScreenClick);
    // Needs neither an editor nor a window, so it is connected directly, without the two helpers
    // above.
    connect(formatter, &QAction::triggered, this, [] { UFunc::ShowInfoMsg(QStringLiteral("Coming Soon!")); });
    handled(print, &TFrmMain::Print1Click);
    handled(NewEmailAction, &TFrmMain::NewEmailActionExecute);
    // Offered by the active window when it prints (UpdateMainActionsState).
    print->setEnabled(false);
}

// Fills Edit1, which must exist by now, as must the actions made by CreateEditActions and the two
// comment actions made by CreateEditorCommands: findChild gives null for a name not created yet,
// and the entry would be absent. New entries are made by item; the shared actions are only added.
void TFrmMain::CreateEditMenu()
{
    QMenu* e = Edit1;
    // Returns the action so the caller can go on to disable it, make it checkable or give it a
    // Tag.
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, auto&& run) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] { vcl::RunHandled(this, run); });
        return a;
    };
    // Turns a QScintilla method into a function for item. The active editor is fetched on each
    // run, and without one nothing happens.
    const auto onMemo = [this](void (QsciScintilla::*op)()) {
        return [this, op] {
            if (editor::TSyntaxMemo* memo = GetGlobActiveSynMemo()) (memo->*op)();
        };
    };
    item(e, "Undo1", QStringLiteral("Undo"), onMemo(&QsciScintilla::undo));
    item(e, "Redo1", QStringLiteral("Redo"), onMemo(&QsciScintilla::redo));
    e->addSeparator();
    e->addAction(findChild<QAction*>(QStringLiteral("actFormatter")));
    item(e, "PLSQLFormatterOptions1", QStringLiteral("PL/SQL Formatter Options"), [] {})->setEnabled(false);
    e->addSeparator();

    QMenu* encoding = NewSubmenu(e, "FileEncoding1", QStringLiteral("File Encoding"));
    QMenu* format = NewSubmenu(e, "FileFormat1", QStringLiteral("File Format"));
    const struct {
        QMenu* Menu;
        const char* Name;
        const char* Caption;
        // A value of the coding or of the format enumeration. The two are told apart only by Menu,
        // which decides below whether SetEncoding or SetFormat receives it.
        int Tag;
    } values[] = {
        {encoding, "ANSI1", "ANSI", editor::tcAnsi},
        {encoding, "UTF81", "UTF-8", editor::tcUTF8},
        {encoding, "Unicode1", "Unicode", editor::tcUnicode},
        {encoding, "SwappedUnicode1", "Swapped Unicode", editor::tcSwapUnicode},
        {format, "Default1", "Default", editor::tfDefault},
        {format, "WindowsCRNL1", "Windows (CR/NL)", editor::tfCR_NL},
        {format, "UnixNL1", "Unix (NL)", editor::tfNL},
        {format, "MacintoshCR1", "Macintosh (CR)", editor::tfCR},
    };
    for (const auto& v : values) {
        // Copied so that the handlers capture a plain number: values is local and gone by the time
        // an item is clicked.
        const int tag = v.Tag;
        QAction* a = v.Menu == encoding ? item(v.Menu, v.Name, QString::fromLatin1(v.Caption), [this, tag] { SetEncoding(tag); })
                                        : item(v.Menu, v.Name, QString::fromLatin1(v.Caption), [this, tag] { SetFormat(tag); });
        // Read back by offer below to compare the item with the editor's current value.
        a->setProperty("Tag", tag);
    }
    // Every item but the current value is offered.
    const auto offer = [this](QMenu* menu, bool coding) {
        editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
        for (QAction* a : menu->actions()) {
            // In a UTF-8 document the UTF-8 item is off and the other three are on. Without an
            // editor all items are off.
            const int current = !memo ? -1 : coding ? int(memo->TextCoding()) : int(memo->TextFormat());
            a->setEnabled(memo && current != a->property("Tag").toInt());
        }
    };
    // Worked out each time the submenu opens, so it reflects the editor active at that moment and
    // any change made since.
    connect(encoding, &QMenu::aboutToShow, this, [offer, encoding] { offer(encoding, true); });
    connect(format, &QMenu::aboutToShow, this, [offer, format] { offer(format, false); });
    e->addSeparator();

    item(e, "Cut1", QStringLiteral("Cut"), [this] {
        // Only an editor that has the focus in the active window gives up its selection.
        TFrmMDIChild* active = ActiveMDIChild();
        // focusWidget is asked of the child window, and the cast accepts any QScintilla editor in
        // it. If a grid or an input field has the focus there, nothing is cut.
        if (auto* memo = active ? qobject_cast<QsciScintilla*>(active->focusWidget()) : nullptr) memo->cut();
    });
    item(e, "Copy1", QStringLiteral("Copy"), [this] {
        TFrmMDIChild* active = ActiveMDIChild();
        if (auto* memo = active ? qobject_cast<QsciScintilla*>(active->focusWidget()) : nullptr) memo->copy();
    });
    // Goes through a method, unlike Cut and Copy, because pasting also works without an editor.
    item(e, "Paste1", QStringLiteral("Paste"), [this] { Paste1Click(); });
    e->addAction(findChild<QAction*>(QStringLiteral("actClear")));
    e->addAction(findChild<QAction*>(QStringLiteral("actSelectAll")));
    QMenu* special = NewSubmenu(e, "SpecialCopy1", QStringLiteral("Special Copy"));
    // Each language item differs only in the conversion function it hands to SpecialCopy.
    item(special, "gmSpecialCopy_CSharp", QStringLiteral("C#"), [this] { SpecialCopy(USpecialCopy::SpecialCopy_CSharp); });
    item(special, "gmSpecialCopy_CPlusPlus", QStringLiteral("C++"), [this] { SpecialCopy(USpecialCopy::SpecialCopy_CPlusPlus); });
    item(special, "gmSpecialCopy_Delphi", QStringLiteral("Delphi"), [this] { SpecialCopy(USpecialCopy::SpecialCopy_Delphi); });
    item(special, "gmSpecialCopy_Java", QStringLiteral("Java"), [this] { SpecialCopy(USpecialCopy::SpecialCopy_Java); });
    item(special, "gmSpecialCopy_PLSQL", QStringLiteral("PL\\SQL"), [this] { SpecialCopy(USpecialCopy::SpecialCopy_PLSQL); });
    item(special, "gmSpecialCopy_VisualBasic", QStringLiteral("Visual Basic"),
         [this] { SpecialCopy(USpecialCopy::SpecialCopy_VisualBasic); });
    QMenu* selection = NewSubmenu(e, "Selection1", QStringLiteral("Selection"));
    // These are the same action objects the toolbar and keys use, so enabling one in Edit1Click
    // takes effect everywhere at once.
    for (const char* name : {"UppercaseAction", "LowercaseAction", "CamelCaseAction", "IndentAction", "UnindentAction",
                             "SelectionCommentAction", "SelectionUnCommentAction", "ColorMarkAction"})
        selection->addAction(findChild<QAction*>(QString::fromLatin1(name)));
    QAction* special1 = item(e, "ShowSpecialCharacters1", QStringLiteral("Show Special Characters"), [this] {
        editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
        // Looked up by name because the action is still being created while this function is
        // written into it. Qt switches the check mark before it emits triggered, so isChecked
        // below is already the new state.
        auto* a = findChild<QAction*>(QStringLiteral("ShowSpecialCharacters1"));
        if (!memo) return;
        memo->setWhitespaceVisibility(a->isChecked() ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
        memo->setEolVisibility(a->isChecked());
    });
    special1->setCheckable(true);
    // The logging line and the formatters of XML and JSON, which have toolbar buttons too.
    e->addSeparator();
    e->addActions({findChild<QAction*>(QStringLiteral("DBMSOutputAction")), findChild<QAction*>(QStringLiteral("actFormatterXML")),
                   findChild<QAction*>(QStringLiteral("actFormatterJSON"))});
    // Undo, the selection and the clipboard can change without a window being activated, so the
    // states are refreshed each time the menu opens as well.
    connect(e, &QMenu::aboutToShow, this, [this] { vcl::RunHandled(this, [this] { Edit1Click(); }); });
    // The editing actions follow the active window at once, so their buttons and keys do too.
    connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { Edit1Click(); });
    // Sets the starting states, before any window has been activated.
    Edit1Click();
}

namespace {

// The Edit menu's items by name, found once: the states are set at every window activation, and a
// search of the main window's children by name walks thousands of objects.
QObject* EditItem(QObject* owner, const char* name)
{
    // The cache serves one owner at a time: a call with another owner empties it, so that objects
    // of one window are not returned for another.
    static const QObject* cachedFor = nullptr;
    static QHash<QByteArray, QPointer<QObject>> items;
    if (cachedFor != owner) {
        cachedFor = owner;
        items.clear();
    }
    // A QPointer turns null when its object is deleted, so the next call searches again and does
    // not return a dangling pointer. A name that was not found is also searched for again.
    QPointer<QObject>& item = items[QByteArray(name)];
    if (!item) item = owner->findChild<QObject*>(QString::fromLatin1(name));
    return item;
}

} // namespace

// Sets what the Edit menu offers from the active editor. It runs at the end of CreateEditMenu,
// when the menu opens and at each window activation, and needs the menu to be built, since the
// item for special characters is used without a null check.
void TFrmMain::Edit1Click()
{
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    const bool has = memo != nullptr;
    // A submenu is switched through its menuAction, the entry shown in the parent menu. The menu
    // has to be tested first, and a name that matches neither type is passed over.
    const auto set = [this](const char* name, bool enabled) {
        QObject* o = EditItem(this, name);
        if (auto* menu = qobject_cast<QMenu*>(o)) menu->menuAction()->setEnabled(enabled);
        else if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(enabled);
    };
    set("Undo1", has && memo->isUndoAvailable());
    set("Redo1", has && memo->isRedoAvailable());
    for (const char* name : {"Cut1", "Copy1", "actClear", "actSelectAll", "Selection1", "ShowSpecialCharacters1",
                             "UppercaseAction", "LowercaseAction", "CamelCaseAction", "IndentAction", "UnindentAction",
                             "ColorMarkAction"})
        set(name, has);
    // The clipboard is asked only without an editor: each ask is a round trip to the display.
    set("Paste1", has || [] {
        // mimeData can be null, so it is tested before its text is asked for.
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        return clip && clip->hasText();
    }());
    // setChecked emits toggled but not triggered, so showing the editor's state here does not run
    // the item's handler and change the editor.
    qobject_cast<QAction*>(EditItem(this, "ShowSpecialCharacters1"))
        ->setChecked(has && memo->whitespaceVisibility() != QsciScintilla::WsInvisible);
    set("SpecialCopy1", has && memo->hasSelectedText());
}

// Pastes into the active editor; without one it opens a new SQL window owned by the main window
// and pastes there, which is why Paste1 stays enabled when the clipboard holds text.
void TFrmMain::Paste1Click()
{
    if (editor::TSyntaxMemo* memo = GetGlobActiveSynMemo()) {
        memo->paste();
        return;
    }
    auto* w = new TFrmSQLWindow(this);
    w->SetPanelCaption(QStringLiteral("New"), false);
    w->show();
    w->SMSQLWin->setFocus();
    w->SMSQLWin->paste();
}

// Tag is one of the coding values set up in CreateEditMenu. Choosing the current coding returns at
// once, so the window is not marked as needing a save for nothing.
void TFrmMain::SetEncoding(int Tag)
{
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    if (!memo || int(memo->TextCoding()) == Tag) return;
    // The text stays as it is; the next save writes it in the new coding (the window needs
    // saving: QScintilla's own modified flag can only be cleared).
    memo->SetTextCoding(editor::TTextCoding(Tag));
    if (auto* script = qobject_cast<TFrmMDIChildWithScript*>(ActiveMDIChild())) script->SetNeedSave(true);
}

// Works like SetEncoding, for the kind of line end: an unchanged format returns early, a changed
// one marks the script window as needing a save.
void TFrmMain::SetFormat(int Tag)
{
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    if (!memo || int(memo->TextFormat()) == Tag) return;
    memo->SetTextFormat(editor::TTextFormat(Tag));
    if (auto* script = qobject_cast<TFrmMDIChildWithScript*>(ActiveMDIChild())) script->SetNeedSave(true);
}

// Convert receives the selected text and its result replaces the clipboard's content; the document
// is not changed. Edit1Click offers the submenu only while text is selected.
void TFrmMain::SpecialCopy(QString (*Convert)(const QString&))
{
    if (editor::TSyntaxMemo* memo = GetGlobActiveSynMemo()) QGuiApplication::clipboard()->setText(Convert(memo->SelText()));
}

// The converted text is put back through ReplaceSelection, so it stays selected and a single undo
// restores the old case.
void TFrmMain::CamelCaseActionExecute()
{
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    if (!Writable(memo) || !memo->hasSelectedText()) return;
    ReplaceSelection(memo, UFrmMain::CamelCase(memo->SelText()));
}

// Adds a marked range over the selection without touching the text, so a read-only editor is
// accepted too.
void TFrmMain::ColorMarkActionExecute()
{
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    if (!memo) return;
    const auto [from, to] = Selection(memo);
    // Selection gives bytes while the range is in characters, so both ends are converted and the
    // length is their difference. With one "é" before it, a selection of bytes 3 to 6 in otherwise
    // plain text becomes start 2, length 3.
    const int start = memo->ByteToCharPos(from);
    memo->AddUserRange(start, memo->ByteToCharPos(to) - start, QStringLiteral("StyleColorMark"));
}

void TFrmMain::DBMSOutputActionExecute()
{
    // The text to insert comes from the preferences. If it is blank the message is shown even
    // without an editor, as it is checked first.
    QString text = Prefs().Get(Pref::SynMemoAddToLog);
    if (text.trimmed().isEmpty())
        UFunc::ShowErrorMsg(QStringLiteral("Please set a script for this button.\r\nTools -> Preferences -> Output"));
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    if (text.trimmed().isEmpty() || !Writable(memo)) return;
    static const QString kMarker = QStringLiteral("<cursor>");
    // The position is taken before the markers are removed. All of them go, but the later ones
    // stand after the first, so its index stays right: "log(<cursor>);" gives 4 and the text
    // "log();".
    const qsizetype marker = text.indexOf(kMarker);
    if (marker >= 0) text.remove(kMarker);
    // Read before the insertion, which moves the caret. It is a character position, like marker
    // and the size of text.
    const int caret = memo->CaretCharPos();
    // Dropping the selection first makes SetSelText insert at the caret; otherwise it would
    // overwrite the selected text.
    memo->SendScintilla(Sci::SCI_SETEMPTYSELECTION, memo->SendScintilla(Sci::SCI_GETCURRENTPOS));
    memo->SetSelText(text);
    // The caret goes where the first marker stood, else after the text.
    memo->SetCaretCharPos(caret + int(marker >= 0 ? marker : text.size()));
}

namespace {

// Formats the selection, or the whole text without one; a text the formatter refuses stays.
void FormatText(editor::TSyntaxMemo* memo, bool (*format)(const QString&, QString&))
{
    // Also turns away a null memo, so the two callers below pass the active editor unchecked.
    if (!Writable(memo)) return;
    const bool selected = memo->hasSelectedText();
    const QString source = selected ? memo->SelText() : memo->Text();
    QString result = source;
    // A refused text and one that is already formatted both end here, before the selection is
    // touched, so neither leaves an undo step.
    if (!format(source, result) || result == source) return;
    // ReplaceSelection works on the selection, so the whole text is selected first when there was
    // none.
    if (!selected) memo->SelectAll();
    ReplaceSelection(memo, result);
    // ReplaceSelection leaves the new text selected. After formatting the whole document that
    // selection is dropped and the caret goes to the top; a formatted part stays selected.
    if (!selected) memo->SendScintilla(Sci::SCI_GOTOPOS, 0L);
}

} // namespace

void TFrmMain::actFormatterXMLExecute()
{
    FormatText(GetGlobActiveSynMemo(), UFrmXMLEditor::FormatXMLText);
}

void TFrmMain::actFormatterJSONExecute()
{
    FormatText(GetGlobActiveSynMemo(), UFunc::FormatJson);
}

// Asks the window again whether it can print, since the action's enabled state was set earlier.
// The printer preferences are set up before PrintPage is called.
void TFrmMain::Print1Click()
{
    TFrmMDIChild* active = ActiveMDIChild();
    if (!active || !active->CanPrint()) return;
    DM_Dlg->InitSyntPrinterPreference();
    active->PrintPage();
}

void TFrmMain::tbPrintScreenClick()
{
    // The screen the main window is on, as the system's Print Screen key would copy it.
    QScreen* s = screen();
    if (!s) return;
    // Window 0 stands for the whole screen, so everything visible on it is in the picture, not
    // just the main window.
    QGuiApplication::clipboard()->setImage(s->grabWindow(0).toImage());
}

// Saves the active editor's text to a file in the mail folder, then passes subject, body and the
// file's path to SendEMail. Both an editor and an active window are needed, as the window's
// caption names the file: "Test: a" gives "Test_ a.sql". Windows with the same caption share one
// path.
void TFrmMain::NewEmailActionExecute()
{
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    TFrmMDIChild* active = ActiveMDIChild();
    if (!memo || !active) return;
    const QString file = MailFolder() + u'/' + CaptionAsFileName(active->windowTitle()) + QStringLiteral(".sql");
    memo->SaveToFile(file);
    // Eight line ends leave seven blank lines between the two sentences.
    QString body = QStringLiteral("See attachment") + QString(8, u'\n') + QStringLiteral("generated Kestrin for Oracle");
    const QString web = QStringLiteral(KESTRIN_WEB_ADDRESS);
    if (!web.isEmpty()) body += u'\n' + web;
    // Each entry is a key, "=" and a value in one string.
    UFunc::SendEMail({QStringLiteral("subject=Script for "), QStringLiteral("body=") + body,
                      QStringLiteral("attachment0=") + file});
}
