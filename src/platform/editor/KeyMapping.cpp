#include "platform/editor/KeyMapping.h"

#include <QEvent>
#include <QKeyEvent>

#include "platform/editor/AutoReplace.h"
#include "platform/editor/MacroRecorder.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/editor/TextSearch.h"

#include <QHash>
#include <algorithm>

namespace editor {

namespace {

using B = QsciScintillaBase;

struct TDefaultCommand {
    const char* Category;
    const char* Name;
    const char* Keys;   // alternatives separated by ";", strokes by ", "
    int Sci;            // the editor message that carries it out; 0: the hook's or ours
};

// Commands carried out here rather than by one editor message. Commands the window carries
// out (search window, go to line, comments, completion, parameter hints, bookmarks) come
// with "ownWindow": the before-command hook runs them; without a window they do nothing.
enum : int {
    ownWindow = 0, ownInsertTab = -1, ownMatchingBracket = -2, ownSelectAll = -3,
    ownMacroPlay = -4, ownMacroStart = -5, ownMacroStop = -6, ownMacroCancel = -7, ownLineBreak = -8,
    ownPageLeft = -9, ownPageRight = -10, ownSelPageLeft = -11, ownSelPageRight = -12,
    ownColWordLeft = -13, ownColWordRight = -14, ownColTopOfPage = -15, ownColBottomOfPage = -16,
    ownColBeginOfText = -17, ownColEndOfText = -18, ownColEndOfLine = -19, ownColPageLeft = -20,
    ownColPageRight = -21, ownScrollLeft = -22, ownScrollRight = -23, ownScrollPageUp = -24,
    ownScrollPageDown = -25, ownScrollPageLeft = -26, ownScrollPageRight = -27, ownScrollToBegin = -28,
    ownScrollToEnd = -29, ownScrollToLeft = -30, ownScrollToRight = -31, ownIndent = -32, ownUnindent = -33,
    ownNormalSelection = -34, ownColumnSelection = -35, ownLineSelection = -36, ownMarkStart = -37,
    ownMarkEnd = -38, ownResetSelection = -39, ownInsertMode = -40, ownOverwriteMode = -41,
    ownWordUpper = -42, ownWordLower = -43, ownWordToggle = -44, ownWordTitle = -45, ownSelToggle = -46,
    ownSelTitle = -47, ownToggleCollapseNearest = -48, ownToggleCollapse = -49, ownCollapse = -50,
    ownExpand = -51, ownFullCollapse = -52, ownFullExpand = -53, ownCollapseInSelection = -54,
    ownExpandInSelection = -55, ownToggleFolding = -56, ownDropMarker = -57, ownCollectMarker = -58,
    ownSwapMarker = -59, ownShowNonPrinted = -60, ownToggleWordWrap = -61, ownShowLineNumbers = -62,
    ownSortAscending = -63, ownSortDescending = -64, ownFindWordNext = -65, ownFindWordPrior = -66,
    ownIncrementalSearch = -67, ownCopyBlockToEnd = -68, ownCutBlockToEnd = -69, ownCopyBlockToStart = -70,
    ownCutBlockToStart = -71, ownCopyBlockAbove = -72, ownAutoCorrectWord = -73, ownAutoCorrectAll = -74,
};

// Every row does what its name says; a command the program has no meaning for (a move to a
// position or an insert that needs an argument, printing from the editor, code templates)
// is not in the map.
const TDefaultCommand kDefaults[] = {
    // Navigation without selection
    {"Navigation", "Left", "Left", B::SCI_CHARLEFT},
    {"Navigation", "Right", "Right", B::SCI_CHARRIGHT},
    {"Navigation", "Up", "Up", B::SCI_LINEUP},
    {"Navigation", "Down", "Down", B::SCI_LINEDOWN},
    {"Navigation", "Word Left", "Ctrl+Left", B::SCI_WORDLEFT},
    {"Navigation", "Word Right", "Ctrl+Right", B::SCI_WORDRIGHT},
    {"Navigation", "Page Up", "PgUp", B::SCI_PAGEUP},
    {"Navigation", "Page Down", "PgDown", B::SCI_PAGEDOWN},
    {"Navigation", "Top of Page", "Ctrl+PgUp", B::SCI_STUTTEREDPAGEUP},
    {"Navigation", "Bottom of Page", "Ctrl+PgDown", B::SCI_STUTTEREDPAGEDOWN},
    {"Navigation", "Begin of Text", "Ctrl+Home", B::SCI_DOCUMENTSTART},
    {"Navigation", "End of Text", "Ctrl+End", B::SCI_DOCUMENTEND},
    {"Navigation", "First Char", "Home", B::SCI_VCHOME},
    {"Navigation", "Last Char", "End", B::SCI_LINEEND},
    {"Navigation", "Begin of Line", "", B::SCI_HOME},
    {"Navigation", "End of Line", "", B::SCI_LINEENDDISPLAY},
    {"Navigation", "Page Left", "", ownPageLeft},
    {"Navigation", "Page Right", "", ownPageRight},
    // Navigation with normal selection
    {"Selection", "Sel Left", "Shift+Left", B::SCI_CHARLEFTEXTEND},
    {"Selection", "Sel Right", "Shift+Right", B::SCI_CHARRIGHTEXTEND},
    {"Selection", "Sel Up", "Shift+Up", B::SCI_LINEUPEXTEND},
    {"Selection", "Sel Down", "Shift+Down", B::SCI_LINEDOWNEXTEND},
    {"Selection", "Sel Word Left", "Ctrl+Shift+Left", B::SCI_WORDLEFTEXTEND},
    {"Selection", "Sel Word Right", "Ctrl+Shift+Right", B::SCI_WORDRIGHTEXTEND},
    {"Selection", "Sel Page Up", "Shift+PgUp", B::SCI_PAGEUPEXTEND},
    {"Selection", "Sel Page Down", "Shift+PgDown", B::SCI_PAGEDOWNEXTEND},
    {"Selection", "Sel Top of Page", "Ctrl+Shift+PgUp", B::SCI_STUTTEREDPAGEUPEXTEND},
    {"Selection", "Sel Bottom of Page", "Ctrl+Shift+PgDown", B::SCI_STUTTEREDPAGEDOWNEXTEND},
    {"Selection", "Sel Begin of Text", "Ctrl+Shift+Home", B::SCI_DOCUMENTSTARTEXTEND},
    {"Selection", "Sel End of Text", "Ctrl+Shift+End", B::SCI_DOCUMENTENDEXTEND},
    {"Selection", "Sel First Char", "Shift+Home", B::SCI_VCHOMEEXTEND},
    {"Selection", "Sel Last Char", "Shift+End", B::SCI_LINEENDEXTEND},
    {"Selection", "Sel Begin of Line", "", B::SCI_HOMEEXTEND},
    {"Selection", "Sel End of Line", "", B::SCI_LINEENDDISPLAYEXTEND},
    {"Selection", "Sel Page Left", "", ownSelPageLeft},
    {"Selection", "Sel Page Right", "", ownSelPageRight},
    // Navigation with column selection
    {"Column selection", "Col Sel Left", "Shift+Alt+Left", B::SCI_CHARLEFTRECTEXTEND},
    {"Column selection", "Col Sel Right", "Shift+Alt+Right", B::SCI_CHARRIGHTRECTEXTEND},
    {"Column selection", "Col Sel Up", "Shift+Alt+Up", B::SCI_LINEUPRECTEXTEND},
    {"Column selection", "Col Sel Down", "Shift+Alt+Down", B::SCI_LINEDOWNRECTEXTEND},
    {"Column selection", "Col Sel Word Left", "Ctrl+Shift+Alt+Left", ownColWordLeft},
    {"Column selection", "Col Sel Word Right", "Ctrl+Shift+Alt+Right", ownColWordRight},
    {"Column selection", "Col Sel Page Up", "Shift+Alt+PgUp", B::SCI_PAGEUPRECTEXTEND},
    {"Column selection", "Col Sel Page Down", "Shift+Alt+PgDown", B::SCI_PAGEDOWNRECTEXTEND},
    {"Column selection", "Col Sel Top of Page", "Ctrl+Shift+Alt+PgUp", ownColTopOfPage},
    {"Column selection", "Col Sel Bottom of Page", "Ctrl+Shift+Alt+PgDown", ownColBottomOfPage},
    {"Column selection", "Col Sel Begin of Text", "Ctrl+Shift+Alt+Home", ownColBeginOfText},
    {"Column selection", "Col Sel End of Text", "Ctrl+Shift+Alt+End", ownColEndOfText},
    {"Column selection", "Col Sel First Char", "", B::SCI_VCHOMERECTEXTEND},
    {"Column selection", "Col Sel Last Char", "Shift+Alt+End", B::SCI_LINEENDRECTEXTEND},
    {"Column selection", "Col Sel Begin of Line", "", B::SCI_HOMERECTEXTEND},
    {"Column selection", "Col Sel End of Line", "", ownColEndOfLine},
    {"Column selection", "Col Sel Page Left", "", ownColPageLeft},
    {"Column selection", "Col Sel Page Right", "", ownColPageRight},
    // Scrolling
    {"Scrolling", "Scroll Up", "Ctrl+Up", B::SCI_LINESCROLLUP},
    {"Scrolling", "Scroll Down", "Ctrl+Down", B::SCI_LINESCROLLDOWN},
    {"Scrolling", "Scroll Left", "", ownScrollLeft},
    {"Scrolling", "Scroll Right", "", ownScrollRight},
    {"Scrolling", "Scroll Page Up", "", ownScrollPageUp},
    {"Scrolling", "Scroll Page Down", "", ownScrollPageDown},
    {"Scrolling", "Scroll Page Left", "", ownScrollPageLeft},
    {"Scrolling", "Scroll Page Right", "", ownScrollPageRight},
    {"Scrolling", "Scroll to Begin", "", ownScrollToBegin},
    {"Scrolling", "Scroll to End", "", ownScrollToEnd},
    {"Scrolling", "Scroll to Left", "", ownScrollToLeft},
    {"Scrolling", "Scroll to Right", "", ownScrollToRight},
    // Standard actions
    {"Standard actions", "Copy", "Ctrl+C;Ctrl+Ins", B::SCI_COPY},
    {"Standard actions", "Cut", "Ctrl+X;Shift+Del", B::SCI_CUT},
    {"Standard actions", "Paste", "Ctrl+V;Shift+Ins", B::SCI_PASTE},
    {"Standard actions", "Undo", "Ctrl+Z;Alt+Backspace", B::SCI_UNDO},
    {"Standard actions", "Redo", "Ctrl+Shift+Z", B::SCI_REDO},
    {"Standard actions", "Select All", "Ctrl+A", ownSelectAll},
    // Deleting text
    {"Deleting text", "Back Delete Char", "Backspace", B::SCI_DELETEBACK},
    {"Deleting text", "Delete Char", "Del", B::SCI_CLEAR},
    {"Deleting text", "Delete Word", "Ctrl+Del", B::SCI_DELWORDRIGHT},
    {"Deleting text", "Back Delete Word", "Ctrl+Backspace", B::SCI_DELWORDLEFT},
    {"Deleting text", "Delete to Line Begin", "Ctrl+B", B::SCI_DELLINELEFT},
    {"Deleting text", "Delete Line", "Ctrl+Y", B::SCI_LINEDELETE},
    {"Deleting text", "Delete to Line End", "", B::SCI_DELLINERIGHT},
    {"Deleting text", "Clear All", "", B::SCI_CLEARALL},
    // Inserting text
    {"Inserting text", "New Line", "Return;Enter", B::SCI_NEWLINE},
    {"Inserting text", "Line Break", "Ctrl+N", ownLineBreak},
    // Indents and tabs
    {"Indents and tabs", "Indent", "Ctrl+Tab", ownIndent},
    {"Indents and tabs", "Unindent", "Shift+Tab;Shift+Backtab", ownUnindent},
    {"Indents and tabs", "Tab Key", "Tab", B::SCI_TAB},
    {"Indents and tabs", "Insert Tab Char", "Ctrl+I", ownInsertTab},
    // Selection modes
    {"Selection modes", "Toggle Insert Mode", "Ins", B::SCI_EDITTOGGLEOVERTYPE},
    {"Selection modes", "Normal Selection", "Ctrl+O, K", ownNormalSelection},
    {"Selection modes", "Column Selection", "Ctrl+O, C", ownColumnSelection},
    {"Selection modes", "Line Selection", "Ctrl+O, L", ownLineSelection},
    {"Selection modes", "Mark Selection Start", "Ctrl+K, B", ownMarkStart},
    {"Selection modes", "Mark Selection End", "Ctrl+K, K", ownMarkEnd},
    {"Selection modes", "Reset Selection", "Esc", ownResetSelection},
    {"Selection modes", "Insert Mode", "", ownInsertMode},
    {"Selection modes", "Overwrite Mode", "", ownOverwriteMode},
    // Change case
    {"Change case", "Selection Upper Case", "Ctrl+K, N", B::SCI_UPPERCASE},
    {"Change case", "Selection Lower Case", "Ctrl+K, O", B::SCI_LOWERCASE},
    {"Change case", "Word Upper Case", "", ownWordUpper},
    {"Change case", "Word Lower Case", "", ownWordLower},
    {"Change case", "Word Toggle Case", "", ownWordToggle},
    {"Change case", "Word Title Case", "", ownWordTitle},
    {"Change case", "Selection Toggle Case", "", ownSelToggle},
    {"Change case", "Selection Title Case", "", ownSelTitle},
    // Text folding
    {"Text folding", "Toggle Collapse Nearest", "Ctrl+=", ownToggleCollapseNearest},
    {"Text folding", "Toggle Collapse", "", ownToggleCollapse},
    {"Text folding", "Collapse", "", ownCollapse},
    {"Text folding", "Expand", "", ownExpand},
    {"Text folding", "Full Collapse", "", ownFullCollapse},
    {"Text folding", "Full Expand", "", ownFullExpand},
    {"Text folding", "Collapse in Selection", "", ownCollapseInSelection},
    {"Text folding", "Expand in Selection", "", ownExpandInSelection},
    {"Text folding", "Toggle Folding", "", ownToggleFolding},
    // Bookmarks
    {"Bookmarks", "Goto Bookmark 0", "Ctrl+0", ownWindow}, {"Bookmarks", "Goto Bookmark 1", "Ctrl+1", ownWindow},
    {"Bookmarks", "Goto Bookmark 2", "Ctrl+2", ownWindow}, {"Bookmarks", "Goto Bookmark 3", "Ctrl+3", ownWindow},
    {"Bookmarks", "Goto Bookmark 4", "Ctrl+4", ownWindow}, {"Bookmarks", "Goto Bookmark 5", "Ctrl+5", ownWindow},
    {"Bookmarks", "Goto Bookmark 6", "Ctrl+6", ownWindow}, {"Bookmarks", "Goto Bookmark 7", "Ctrl+7", ownWindow},
    {"Bookmarks", "Goto Bookmark 8", "Ctrl+8", ownWindow}, {"Bookmarks", "Goto Bookmark 9", "Ctrl+9", ownWindow},
    {"Bookmarks", "Toggle Bookmark 0", "Ctrl+Shift+0", ownWindow}, {"Bookmarks", "Toggle Bookmark 1", "Ctrl+Shift+1", ownWindow},
    {"Bookmarks", "Toggle Bookmark 2", "Ctrl+Shift+2", ownWindow}, {"Bookmarks", "Toggle Bookmark 3", "Ctrl+Shift+3", ownWindow},
    {"Bookmarks", "Toggle Bookmark 4", "Ctrl+Shift+4", ownWindow}, {"Bookmarks", "Toggle Bookmark 5", "Ctrl+Shift+5", ownWindow},
    {"Bookmarks", "Toggle Bookmark 6", "Ctrl+Shift+6", ownWindow}, {"Bookmarks", "Toggle Bookmark 7", "Ctrl+Shift+7", ownWindow},
    {"Bookmarks", "Toggle Bookmark 8", "Ctrl+Shift+8", ownWindow}, {"Bookmarks", "Toggle Bookmark 9", "Ctrl+Shift+9", ownWindow},
    // Markers
    {"Markers", "Drop Marker", "Alt+Home", ownDropMarker},
    {"Markers", "Collect Marker", "Alt+End", ownCollectMarker},
    {"Markers", "Swap Marker", "Shift+Alt+Home", ownSwapMarker},
    {"Markers", "Jump to Matching Bracket", "Ctrl+[", ownMatchingBracket},
    // Macros
    {"Macros", "Play Macro", "", ownMacroPlay},
    {"Macros", "Start Macro Recording", "", ownMacroStart},
    {"Macros", "Stop Macro Recording", "", ownMacroStop},
    {"Macros", "Cancel Macro Recording", "", ownMacroCancel},
    // Miscellaneous
    {"Miscellaneous", "Go to Line Number", "Alt+G", ownWindow},
    {"Miscellaneous", "Show Non Printed", "", ownShowNonPrinted},
    {"Miscellaneous", "Toggle Word Wrap", "", ownToggleWordWrap},
    {"Miscellaneous", "Show Line Numbers", "", ownShowLineNumbers},
    {"Miscellaneous", "Comment Lines", "", ownWindow},
    {"Miscellaneous", "Uncomment Lines", "", ownWindow},
    {"Miscellaneous", "Ascending Sort", "", ownSortAscending},
    {"Miscellaneous", "Descending Sort", "", ownSortDescending},
    {"Miscellaneous", "Moves Lines Up", "", B::SCI_MOVESELECTEDLINESUP},
    {"Miscellaneous", "Moves Lines Down", "", B::SCI_MOVESELECTEDLINESDOWN},
    {"Miscellaneous", "Duplicate Line", "", B::SCI_LINEDUPLICATE},
    // Search and replace
    {"Search and replace", "Find Current Word Next", "Ctrl+Shift+Down", ownFindWordNext},
    {"Search and replace", "Find Current Word Prior", "Ctrl+Shift+Up", ownFindWordPrior},
    {"Search and replace", "Incremental Search", "Ctrl+E", ownIncrementalSearch},
    {"Search and replace", "Find Dialog", "", ownWindow},
    {"Search and replace", "Find Next", "", ownWindow},
    {"Search and replace", "Replace Dialog", "", ownWindow},
    // Block operations
    {"Block operations", "Copy Block to End", "", ownCopyBlockToEnd},
    {"Block operations", "Cut Block to End", "", ownCutBlockToEnd},
    {"Block operations", "Copy Block to Start", "", ownCopyBlockToStart},
    {"Block operations", "Cut Block to Start", "", ownCutBlockToStart},
    {"Block operations", "Copy Block Above", "", ownCopyBlockAbove},
    // Tools
    {"Tools", "Auto Completion", "Ctrl+Space", ownWindow},
    {"Tools", "Code Templates", "Ctrl+J", ownWindow},
    {"Tools", "Code Parameters", "Ctrl+Shift+Space", ownWindow},
    {"Tools", "Auto Correct Current Word", "", ownAutoCorrectWord},
    {"Tools", "Auto Correct All Words", "", ownAutoCorrectAll},
};

const TDefaultCommand* DefaultOf(int command)
{
    constexpr int n = int(sizeof(kDefaults) / sizeof(kDefaults[0]));
    return command >= 1 && command <= n ? &kDefaults[command - 1] : nullptr;
}

// Qt reports Shift+Tab as Backtab and Shift+digit by the digit key with Shift;
// strokes are compared in one normal form.
QKeyCombination Normal(QKeyCombination c)
{
    Qt::KeyboardModifiers m = c.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    int key = int(c.key());
    if (key == Qt::Key_Backtab) { key = Qt::Key_Tab; m |= Qt::ShiftModifier; }
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    return QKeyCombination(m, Qt::Key(key));
}

} // namespace

const QList<TKeyCommand>& TKeyMapping::Made() const
{
    if (FMade) return FCommands;
    FMade = true;
    int number = 0;
    for (const TDefaultCommand& d : kDefaults) {
        TKeyCommand c;
        c.Command = ++number;
        c.Category = QString::fromLatin1(d.Category);
        c.Name = QString::fromLatin1(d.Name);
        for (const QString& k : QString::fromLatin1(d.Keys).split(u';', Qt::SkipEmptyParts)) {
            const QKeySequence seq = QKeySequence::fromString(k, QKeySequence::PortableText);
            if (seq.isEmpty()) continue;
            QList<QKeyCombination> strokes;
            for (int i = 0; i < seq.count(); ++i) strokes << Normal(seq[i]);
            const QKeySequence normal = strokes.size() == 1 ? QKeySequence(strokes[0])
                                                            : QKeySequence(strokes[0], strokes[1]);
            if (!c.Keys.contains(normal)) c.Keys << normal;
        }
        FCommands << c;
    }
    return FCommands;
}

QStringList TKeyMapping::Categories() const
{
    QStringList out;
    for (const TKeyCommand& c : Made())
        if (!out.contains(c.Category)) out << c.Category;
    return out;
}

const TKeyCommand* TKeyMapping::FindCommand(int command) const
{
    for (const TKeyCommand& c : Made())
        if (c.Command == command) return &c;
    return nullptr;
}

const TKeyCommand* TKeyMapping::FindCommand(const QString& name) const
{
    for (const TKeyCommand& c : Made())
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

int TKeyMapping::CommandOfKeys(const QKeySequence& keys) const
{
    for (const TKeyCommand& c : Made())
        for (const QKeySequence& k : c.Keys)
            if (k == keys) return c.Command;
    return 0;
}

bool TKeyMapping::IsFirstStroke(QKeyCombination stroke) const
{
    for (const TKeyCommand& c : Made())
        for (const QKeySequence& k : c.Keys)
            if (k.count() > 1 && k[0] == stroke) return true;
    return false;
}

const TKeyCommand* TKeyMapping::HolderOfStroke(QKeyCombination stroke) const
{
    if (const int alone = CommandOfKeys(QKeySequence(stroke))) return FindCommand(alone);
    for (const TKeyCommand& c : Made())
        for (const QKeySequence& k : c.Keys)
            if (k.count() > 1 && k[0] == stroke) return &c;
    return nullptr;
}

TKeyDispatcher::TKeyDispatcher(TSyntaxMemo* memo, const TKeyMapping* mapping, QObject* parent)
    : QObject(parent ? parent : memo), FMemo(memo), FMapping(mapping)
{
    memo->SendScintilla(QsciScintillaBase::SCI_CLEARALLCMDKEYS);
    memo->installEventFilter(this);
}

TKeyDispatcher::~TKeyDispatcher()
{
    if (FMemo) FMemo->removeEventFilter(this);
}

bool TKeyDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FMemo) return false;
    // Leaving the editor ends an incremental search.
    if (event->type() == QEvent::FocusOut) FSearch.reset();
    if (event->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QKeyCombination stroke = Normal(ke->keyCombination());
        // In an editor the map's keys, and the first strokes of its two-stroke keys, are the
        // editor's, also where a window command shares them; other keys of a window command
        // that can run go to the window, not even to the editor widget's own bindings.
        const bool typing = FSearch && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !ke->text().isEmpty();
        if (FPending || typing || FMapping->HolderOfStroke(stroke)) {
            ke->accept();
            return true;
        }
        if (WindowShortcutFirst && WindowShortcutFirst(QKeySequence(stroke))) {
            ke->ignore();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    if (FSearch && !FPending && SearchKey(ke)) return true;
    return HandleKey(Normal(ke->keyCombination()));
}

bool TKeyDispatcher::TakeMappedKey(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* memo = qobject_cast<TSyntaxMemo*>(watched);
    TKeyDispatcher* d = memo ? memo->findChild<TKeyDispatcher*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!d || d->FMemo != memo) return false;
    const QKeyCombination stroke = Normal(static_cast<QKeyEvent*>(event)->keyCombination());
    if (!d->FPending && !d->FMapping->HolderOfStroke(stroke)) return false;
    return d->eventFilter(watched, event);
}

bool TKeyDispatcher::HandleKey(QKeyCombination stroke)
{
    if (FPending) {
        const QKeyCombination first = *FPending;
        FPending.reset();
        if (const int cmd = FMapping->CommandOfKeys(QKeySequence(first, stroke))) {
            ExecuteCommand(cmd);
            return true;
        }
        // A second stroke that completes nothing is dropped with the first.
        return true;
    }
    if (FMapping->IsFirstStroke(stroke)) {
        FPending = stroke;
        return true;
    }
    if (const int cmd = FMapping->CommandOfKeys(QKeySequence(stroke))) {
        ExecuteCommand(cmd);
        return true;
    }
    return false;
}

void TKeyDispatcher::ExecuteCommand(int command)
{
    bool handled = false;
    if (OnBeforeCommand) OnBeforeCommand(command, handled);
    if (!handled) RunDefault(command);
}

void TKeyDispatcher::RunDefault(int command)
{
    if (!FMemo) return;
    const TDefaultCommand* d = DefaultOf(command);
    if (!d || d->Sci == ownWindow) return;
    if (d->Sci > 0) {
        FMemo->SendScintilla(static_cast<unsigned int>(d->Sci));
        return;
    }
    RunOwn(d->Sci);
}

namespace {

long CurrentPos(TSyntaxMemo* m) { return long(m->SendScintilla(B::SCI_GETCURRENTPOS)); }
int LineOfPos(TSyntaxMemo* m, long pos) { return int(m->SendScintilla(B::SCI_LINEFROMPOSITION, pos)); }
int CaretLine(TSyntaxMemo* m) { return LineOfPos(m, CurrentPos(m)); }

int TextAreaWidth(TSyntaxMemo* m)
{
    int margins = 0;
    for (int i = 0; i < m->margins(); ++i) margins += m->marginWidth(i);
    return std::max(1, m->viewport()->width() - margins);
}

enum class TExtend { None, Stream, Column };

// Runs a plain caret move and extends a normal or a column selection to where it lands, from
// the selection's anchor (or the caret, when nothing is selected).
void MoveAndExtend(TSyntaxMemo* m, TExtend how, const std::function<void()>& move)
{
    const bool rect = m->SendScintilla(B::SCI_SELECTIONISRECTANGLE) != 0;
    const long anchor = rect ? long(m->SendScintilla(B::SCI_GETRECTANGULARSELECTIONANCHOR))
                             : long(m->SendScintilla(B::SCI_GETANCHOR));
    move();
    const long caret = CurrentPos(m);
    if (how == TExtend::Stream) {
        m->SendScintilla(B::SCI_SETSEL, anchor, caret);
    } else if (how == TExtend::Column) {
        m->SendScintilla(B::SCI_SETRECTANGULARSELECTIONANCHOR, anchor);
        m->SendScintilla(B::SCI_SETRECTANGULARSELECTIONCARET, caret);
    }
    m->SendScintilla(B::SCI_SCROLLCARET);
}

void Send(TSyntaxMemo* m, unsigned int message) { m->SendScintilla(message); }

// The caret a page width to the left or right on its line.
void PageSideways(TSyntaxMemo* m, bool right)
{
    const long pos = CurrentPos(m);
    const int x = int(m->SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(m->SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int to = right ? x + TextAreaWidth(m) : x - TextAreaWidth(m);
    const int line = LineOfPos(m, pos);
    long target = long(m->SendScintilla(B::SCI_CHARPOSITIONFROMPOINT, long(to), long(y)));
    target = std::clamp(target, long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(line))),
                        long(m->SendScintilla(B::SCI_GETLINEENDPOSITION, long(line))));
    m->SendScintilla(B::SCI_GOTOPOS, target);
}

void ScrollX(TSyntaxMemo* m, int x)
{
    const int widest = std::max(0, int(m->SendScintilla(B::SCI_GETSCROLLWIDTH)) - TextAreaWidth(m));
    m->SendScintilla(B::SCI_SETXOFFSET, long(std::clamp(x, 0, std::max(widest, 0))));
}

// Replaces a range of bytes with a text as one undo step; the selection is put back where
// it stood when the range kept its length.
void ReplaceBytes(TSyntaxMemo* m, long from, long to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    m->SendScintilla(B::SCI_SETTARGETRANGE, from, to);
    m->SendScintilla(B::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
}

QString TextOfBytes(TSyntaxMemo* m, long from, long to)
{
    return to > from ? m->text(int(from), int(to)) : QString();
}

enum class TCase { Upper, Lower, Toggle, Title };

QString ChangeCase(const QString& text, TCase how)
{
    QString out = text;
    bool wordStart = true;
    for (QChar& c : out) {
        switch (how) {
        case TCase::Upper: c = c.toUpper(); break;
        case TCase::Lower: c = c.toLower(); break;
        case TCase::Toggle: c = c.isUpper() ? c.toLower() : c.toUpper(); break;
        case TCase::Title: c = wordStart ? c.toUpper() : c.toLower(); break;
        }
        wordStart = !(c.isLetterOrNumber() || c == u'_');
    }
    return out;
}

// Changes the case of byte ranges, keeping the selection (a case change keeps the lengths of
// the letters an editor holds, or the selection is clamped).
void ChangeCaseOfRanges(TSyntaxMemo* m, const QList<QPair<long, long>>& ranges, TCase how)
{
    const bool rect = m->SendScintilla(B::SCI_SELECTIONISRECTANGLE) != 0;
    const long anchor = rect ? long(m->SendScintilla(B::SCI_GETRECTANGULARSELECTIONANCHOR))
                             : long(m->SendScintilla(B::SCI_GETANCHOR));
    const long caret = rect ? long(m->SendScintilla(B::SCI_GETRECTANGULARSELECTIONCARET)) : CurrentPos(m);
    m->beginUndoAction();
    for (const auto& [from, to] : ranges) {
        const QString text = TextOfBytes(m, from, to);
        const QString changed = ChangeCase(text, how);
        if (changed != text) ReplaceBytes(m, from, to, changed);
    }
    m->endUndoAction();
    const long length = long(m->SendScintilla(B::SCI_GETLENGTH));
    if (rect) {
        m->SendScintilla(B::SCI_SETRECTANGULARSELECTIONANCHOR, std::min(anchor, length));
        m->SendScintilla(B::SCI_SETRECTANGULARSELECTIONCARET, std::min(caret, length));
    } else {
        m->SendScintilla(B::SCI_SETSEL, std::min(anchor, length), std::min(caret, length));
    }
}

QList<QPair<long, long>> SelectionRanges(TSyntaxMemo* m)
{
    QList<QPair<long, long>> out;
    const int n = int(m->SendScintilla(B::SCI_GETSELECTIONS));
    for (int i = 0; i < n; ++i) {
        const long from = long(m->SendScintilla(B::SCI_GETSELECTIONNSTART, ulong(i)));
        const long to = long(m->SendScintilla(B::SCI_GETSELECTIONNEND, ulong(i)));
        if (to > from) out.append({from, to});
    }
    return out;
}

QPair<long, long> WordAtCaret(TSyntaxMemo* m)
{
    const long pos = CurrentPos(m);
    return {long(m->SendScintilla(B::SCI_WORDSTARTPOSITION, ulong(pos), 1L)),
            long(m->SendScintilla(B::SCI_WORDENDPOSITION, ulong(pos), 1L))};
}

// The selection's whole lines: first and last (a selection that ends at a line's start
// leaves that line out).
QPair<int, int> SelectedLines(TSyntaxMemo* m)
{
    const long start = long(m->SendScintilla(B::SCI_GETSELECTIONSTART));
    const long end = long(m->SendScintilla(B::SCI_GETSELECTIONEND));
    const int first = LineOfPos(m, start);
    int last = LineOfPos(m, end);
    if (last > first && long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(last))) == end) --last;
    return {first, last};
}

bool IsFoldHeader(TSyntaxMemo* m, int line)
{
    return (m->SendScintilla(B::SCI_GETFOLDLEVEL, long(line)) & B::SC_FOLDLEVELHEADERFLAG) != 0;
}

// The block around the caret's line: its own when it begins one, else the one it lies in.
int NearestFoldHeader(TSyntaxMemo* m)
{
    const int line = CaretLine(m);
    if (IsFoldHeader(m, line)) return line;
    return int(m->SendScintilla(B::SCI_GETFOLDPARENT, long(line)));
}

// A caret that a collapse hid goes to the end of the block's first line.
void KeepCaretVisible(TSyntaxMemo* m, int header)
{
    if (m->SendScintilla(B::SCI_GETLINEVISIBLE, long(CaretLine(m)))) return;
    m->SendScintilla(B::SCI_GOTOPOS, long(m->SendScintilla(B::SCI_GETLINEENDPOSITION, long(header))));
}

void FoldLine(TSyntaxMemo* m, int line, int action)
{
    if (line < 0) return;
    m->SendScintilla(B::SCI_FOLDLINE, long(line), long(action));
    KeepCaretVisible(m, line);
}

void FoldLinesOfSelection(TSyntaxMemo* m, int action)
{
    const auto [first, last] = SelectedLines(m);
    for (int line = last; line >= first; --line)
        if (IsFoldHeader(m, line)) m->SendScintilla(B::SCI_FOLDLINE, long(line), long(action));
    KeepCaretVisible(m, std::max(0, int(m->SendScintilla(B::SCI_GETFOLDPARENT, long(CaretLine(m))))));
}

// Selection modes: a column or line mode makes the caret moves extend the selection until
// the normal mode or Escape; the normal mode moves without selecting.
void SetSelectionMode(TSyntaxMemo* m, int mode)
{
    const bool extend = mode != B::SC_SEL_STREAM;
    m->SendScintilla(B::SCI_SETSELECTIONMODE, long(mode));
    if ((m->SendScintilla(B::SCI_GETMOVEEXTENDSSELECTION) != 0) != extend)
        m->SendScintilla(B::SCI_SETSELECTIONMODE, long(mode));   // the message toggles the extending
}

void SortLines(TSyntaxMemo* m, bool ascending)
{
    int first = 0, last = int(m->SendScintilla(B::SCI_GETLINECOUNT)) - 1;
    if (m->hasSelectedText()) std::tie(first, last) = SelectedLines(m);
    if (last <= first) return;
    QStringList lines;
    for (int line = first; line <= last; ++line) lines << m->LineText(line);
    std::stable_sort(lines.begin(), lines.end(), [ascending](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    const QString eol = m->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
        : m->eolMode() == QsciScintilla::EolMac                  ? QStringLiteral("\r")
                                                                 : QStringLiteral("\n");
    const long from = long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(first)));
    const long to = long(m->SendScintilla(B::SCI_GETLINEENDPOSITION, long(last)));
    m->beginUndoAction();
    ReplaceBytes(m, from, to, lines.join(eol));
    m->endUndoAction();
    m->SendScintilla(B::SCI_SETSEL, from, long(m->SendScintilla(B::SCI_GETLINEENDPOSITION, long(last))));
}

// Copies or moves the selection to the text's start or end, or copies it before itself;
// what was put in ends selected.
enum class TBlockTo { End, Start, Above };
void BlockOperation(TSyntaxMemo* m, TBlockTo to, bool cut)
{
    if (!m->hasSelectedText() || m->SendScintilla(B::SCI_SELECTIONISRECTANGLE)) return;
    const long start = long(m->SendScintilla(B::SCI_GETSELECTIONSTART));
    const long end = long(m->SendScintilla(B::SCI_GETSELECTIONEND));
    const QByteArray bytes = m->SelText().toUtf8();
    m->beginUndoAction();
    long at = to == TBlockTo::Start ? 0L : to == TBlockTo::Above ? start : long(m->SendScintilla(B::SCI_GETLENGTH));
    if (cut) {
        m->SendScintilla(B::SCI_DELETERANGE, ulong(start), long(end - start));
        if (at > start) at -= end - start;
    }
    m->SendScintilla(B::SCI_INSERTTEXT, ulong(at), bytes.constData());
    m->endUndoAction();
    m->SendScintilla(B::SCI_SETSEL, at, at + long(bytes.size()));
}

constexpr int kDropMarker = 22;
constexpr int kBlockStartMarker = 23;

} // namespace

QList<int> TKeyDispatcher::Markers() const
{
    QList<int> out;
    if (!FMemo) return out;
    for (const TMarker& mk : FMarkers) {
        const int line = FMemo->markerLine(mk.Handle);
        if (line < 0) continue;
        out << FMemo->ByteToCharPos(long(FMemo->SendScintilla(B::SCI_POSITIONFROMLINE, long(line))))
                   + std::min(mk.Column, int(FMemo->LineText(line).size()));
    }
    return out;
}

bool TKeyDispatcher::RunOwn(int own)
{
    TSyntaxMemo* m = FMemo;
    const auto markerAtCaret = [m](int number) {
        const long pos = CurrentPos(m);
        const int line = LineOfPos(m, pos);
        const long lineStart = long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(line)));
        return TMarker{m->markerAdd(line, number), m->ByteToCharPos(pos) - m->ByteToCharPos(lineStart)};
    };
    const auto markerPos = [m](const TMarker& mk) -> long {
        const int line = m->markerLine(mk.Handle);
        if (line < 0) return -1;
        const long start = long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(line)));
        const long end = long(m->SendScintilla(B::SCI_GETLINEENDPOSITION, long(line)));
        return std::min(end, m->CharToBytePos(m->ByteToCharPos(start) + mk.Column));
    };
    switch (own) {
    case ownInsertTab: m->SetSelText(QStringLiteral("\t")); break;
    case ownMatchingBracket: m->moveToMatchingBrace(); break;
    case ownSelectAll: m->SelectAll(); break;
    case ownLineBreak: {
        // The line breaks at the caret (in place of a selection); the caret stays before the break.
        const QString eol = m->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
            : m->eolMode() == QsciScintilla::EolMac                  ? QStringLiteral("\r")
                                                                     : QStringLiteral("\n");
        m->beginUndoAction();
        m->removeSelectedText();
        m->insert(eol);
        m->endUndoAction();
        break;
    }
    case ownMacroPlay:
    case ownMacroStart:
    case ownMacroStop:
    case ownMacroCancel: RunMacroCommand(own); break;
    case ownPageLeft: PageSideways(m, false); break;
    case ownPageRight: PageSideways(m, true); break;
    case ownSelPageLeft: MoveAndExtend(m, TExtend::Stream, [m] { PageSideways(m, false); }); break;
    case ownSelPageRight: MoveAndExtend(m, TExtend::Stream, [m] { PageSideways(m, true); }); break;
    case ownColWordLeft: MoveAndExtend(m, TExtend::Column, [m] { Send(m, B::SCI_WORDLEFT); }); break;
    case ownColWordRight: MoveAndExtend(m, TExtend::Column, [m] { Send(m, B::SCI_WORDRIGHT); }); break;
    case ownColTopOfPage: MoveAndExtend(m, TExtend::Column, [m] { Send(m, B::SCI_STUTTEREDPAGEUP); }); break;
    case ownColBottomOfPage: MoveAndExtend(m, TExtend::Column, [m] { Send(m, B::SCI_STUTTEREDPAGEDOWN); }); break;
    case ownColBeginOfText: MoveAndExtend(m, TExtend::Column, [m] { Send(m, B::SCI_DOCUMENTSTART); }); break;
    case ownColEndOfText: MoveAndExtend(m, TExtend::Column, [m] { Send(m, B::SCI_DOCUMENTEND); }); break;
    case ownColEndOfLine: MoveAndExtend(m, TExtend::Column, [m] { Send(m, B::SCI_LINEENDDISPLAY); }); break;
    case ownColPageLeft: MoveAndExtend(m, TExtend::Column, [m] { PageSideways(m, false); }); break;
    case ownColPageRight: MoveAndExtend(m, TExtend::Column, [m] { PageSideways(m, true); }); break;
    case ownScrollLeft: m->SendScintilla(B::SCI_LINESCROLL, -1L, 0L); break;
    case ownScrollRight: m->SendScintilla(B::SCI_LINESCROLL, 1L, 0L); break;
    case ownScrollPageUp: m->SendScintilla(B::SCI_LINESCROLL, 0L, -long(m->SendScintilla(B::SCI_LINESONSCREEN))); break;
    case ownScrollPageDown: m->SendScintilla(B::SCI_LINESCROLL, 0L, long(m->SendScintilla(B::SCI_LINESONSCREEN))); break;
    case ownScrollPageLeft: ScrollX(m, int(m->SendScintilla(B::SCI_GETXOFFSET)) - TextAreaWidth(m)); break;
    case ownScrollPageRight: ScrollX(m, int(m->SendScintilla(B::SCI_GETXOFFSET)) + TextAreaWidth(m)); break;
    case ownScrollToBegin: m->SendScintilla(B::SCI_SETFIRSTVISIBLELINE, 0L); break;
    case ownScrollToEnd: {
        const long last = long(m->SendScintilla(B::SCI_VISIBLEFROMDOCLINE, long(m->SendScintilla(B::SCI_GETLINECOUNT)) - 1));
        m->SendScintilla(B::SCI_SETFIRSTVISIBLELINE, std::max(0L, last - long(m->SendScintilla(B::SCI_LINESONSCREEN)) + 1));
        break;
    }
    case ownScrollToLeft: ScrollX(m, 0); break;
    case ownScrollToRight: ScrollX(m, int(m->SendScintilla(B::SCI_GETSCROLLWIDTH))); break;
    case ownIndent:
    case ownUnindent: {
        // The lines of the selection, or the caret's line, move by one indent; the text stays selected.
        const auto [first, last] = SelectedLines(m);
        const bool selected = m->hasSelectedText();
        const long caret = CurrentPos(m);
        const int before = int(m->SendScintilla(B::SCI_GETLINEINDENTPOSITION, long(CaretLine(m))))
                         - int(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(CaretLine(m))));
        m->beginUndoAction();
        for (int line = first; line <= last; ++line) own == ownIndent ? m->indent(line) : m->unindent(line);
        m->endUndoAction();
        if (selected) {
            m->SendScintilla(B::SCI_SETSEL, long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(first))),
                             long(m->SendScintilla(B::SCI_GETLINEENDPOSITION, long(last))));
        } else {
            // The caret keeps its place in the line's text.
            const int after = int(m->SendScintilla(B::SCI_GETLINEINDENTPOSITION, long(CaretLine(m))))
                            - int(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(CaretLine(m))));
            m->SendScintilla(B::SCI_GOTOPOS, std::max(long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(first))),
                                                      caret + (after - before)));
        }
        break;
    }
    case ownNormalSelection: SetSelectionMode(m, B::SC_SEL_STREAM); break;
    case ownColumnSelection: SetSelectionMode(m, B::SC_SEL_RECTANGLE); break;
    case ownLineSelection: SetSelectionMode(m, B::SC_SEL_LINES); break;
    case ownMarkStart:
        if (FBlockStart) m->markerDeleteHandle(FBlockStart->Handle);
        m->markerDefine(QsciScintilla::Invisible, kBlockStartMarker);
        FBlockStart = markerAtCaret(kBlockStartMarker);
        break;
    case ownMarkEnd: {
        if (!FBlockStart) break;
        const long start = markerPos(*FBlockStart);
        if (start < 0) break;
        const long caret = CurrentPos(m);
        const int mode = int(m->SendScintilla(B::SCI_GETSELECTIONMODE));
        if (mode == B::SC_SEL_RECTANGLE) {
            m->SendScintilla(B::SCI_SETRECTANGULARSELECTIONANCHOR, start);
            m->SendScintilla(B::SCI_SETRECTANGULARSELECTIONCARET, caret);
        } else if (mode == B::SC_SEL_LINES) {
            const bool down = caret >= start;
            const int first = LineOfPos(m, down ? start : caret), last = LineOfPos(m, down ? caret : start);
            const long from = long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(first)));
            const long to = long(m->SendScintilla(B::SCI_POSITIONFROMLINE, long(last + 1)));
            m->SendScintilla(B::SCI_SETSEL, down ? from : to, down ? to : from);
        } else {
            m->SendScintilla(B::SCI_SETSEL, start, caret);
        }
        break;
    }
    case ownResetSelection:
        m->SendScintilla(B::SCI_CANCEL);
        SetSelectionMode(m, B::SC_SEL_STREAM);
        m->SendScintilla(B::SCI_SETEMPTYSELECTION, CurrentPos(m));
        break;
    case ownInsertMode: m->SendScintilla(B::SCI_SETOVERTYPE, 0L); break;
    case ownOverwriteMode: m->SendScintilla(B::SCI_SETOVERTYPE, 1L); break;
    case ownWordUpper: ChangeCaseOfRanges(m, {WordAtCaret(m)}, TCase::Upper); break;
    case ownWordLower: ChangeCaseOfRanges(m, {WordAtCaret(m)}, TCase::Lower); break;
    case ownWordToggle: ChangeCaseOfRanges(m, {WordAtCaret(m)}, TCase::Toggle); break;
    case ownWordTitle: ChangeCaseOfRanges(m, {WordAtCaret(m)}, TCase::Title); break;
    case ownSelToggle: ChangeCaseOfRanges(m, SelectionRanges(m), TCase::Toggle); break;
    case ownSelTitle: ChangeCaseOfRanges(m, SelectionRanges(m), TCase::Title); break;
    case ownToggleCollapseNearest: {
        const int header = NearestFoldHeader(m);
        if (header < 0) break;
        const bool expanded = m->SendScintilla(B::SCI_GETFOLDEXPANDED, long(header)) != 0;
        FoldLine(m, header, expanded ? B::SC_FOLDACTION_CONTRACT : B::SC_FOLDACTION_EXPAND);
        break;
    }
    case ownToggleCollapse:
        if (IsFoldHeader(m, CaretLine(m))) FoldLine(m, CaretLine(m), B::SC_FOLDACTION_TOGGLE);
        break;
    case ownCollapse: FoldLine(m, NearestFoldHeader(m), B::SC_FOLDACTION_CONTRACT); break;
    case ownExpand: FoldLine(m, NearestFoldHeader(m), B::SC_FOLDACTION_EXPAND); break;
    case ownFullCollapse:
        // Every block, the nested ones too, from the last.
        for (int line = int(m->SendScintilla(B::SCI_GETLINECOUNT)) - 1; line >= 0; --line)
            if (IsFoldHeader(m, line)) m->SendScintilla(B::SCI_FOLDLINE, long(line), long(B::SC_FOLDACTION_CONTRACT));
        while (!m->SendScintilla(B::SCI_GETLINEVISIBLE, long(CaretLine(m)))) {
            const int parent = int(m->SendScintilla(B::SCI_GETFOLDPARENT, long(CaretLine(m))));
            if (parent < 0) break;
            m->SendScintilla(B::SCI_GOTOPOS, long(m->SendScintilla(B::SCI_GETLINEENDPOSITION, long(parent))));
        }
        break;
    case ownFullExpand: m->SendScintilla(B::SCI_FOLDALL, long(B::SC_FOLDACTION_EXPAND)); break;
    case ownCollapseInSelection: FoldLinesOfSelection(m, B::SC_FOLDACTION_CONTRACT); break;
    case ownExpandInSelection: FoldLinesOfSelection(m, B::SC_FOLDACTION_EXPAND); break;
    case ownToggleFolding:
        if (m->folding() == QsciScintilla::NoFoldStyle) {
            m->setFolding(QsciScintilla::BoxedTreeFoldStyle);
        } else {
            // Folded text is shown again before the fold margin goes.
            m->SendScintilla(B::SCI_FOLDALL, long(B::SC_FOLDACTION_EXPAND));
            m->setFolding(QsciScintilla::NoFoldStyle);
        }
        break;
    case ownDropMarker:
        m->markerDefine(QsciScintilla::RightTriangle, kDropMarker);
        FMarkers.append(markerAtCaret(kDropMarker));
        break;
    case ownCollectMarker: {
        if (FMarkers.isEmpty()) break;
        const TMarker mk = FMarkers.takeLast();
        const long pos = markerPos(mk);
        m->markerDeleteHandle(mk.Handle);
        if (pos >= 0) m->SendScintilla(B::SCI_GOTOPOS, pos);
        break;
    }
    case ownSwapMarker: {
        if (FMarkers.isEmpty()) break;
        const long pos = markerPos(FMarkers.last());
        m->markerDeleteHandle(FMarkers.last().Handle);
        FMarkers.last() = markerAtCaret(kDropMarker);
        if (pos >= 0) m->SendScintilla(B::SCI_GOTOPOS, pos);
        break;
    }
    case ownShowNonPrinted: {
        const bool shown = m->SendScintilla(B::SCI_GETVIEWWS) != B::SCWS_INVISIBLE;
        m->SendScintilla(B::SCI_SETVIEWWS, long(shown ? B::SCWS_INVISIBLE : B::SCWS_VISIBLEALWAYS));
        m->SendScintilla(B::SCI_SETVIEWEOL, long(!shown));
        break;
    }
    case ownToggleWordWrap:
        m->setWrapMode(m->wrapMode() == QsciScintilla::WrapNone ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
        break;
    case ownShowLineNumbers:
        m->setMarginLineNumbers(0, true);
        if (m->marginWidth(0) > 0) m->setMarginWidth(0, 0);
        else m->setMarginWidth(0, QStringLiteral("000000"));
        break;
    case ownSortAscending: SortLines(m, true); break;
    case ownSortDescending: SortLines(m, false); break;
    case ownFindWordNext:
    case ownFindWordPrior: {
        const auto [from, to] = m->hasSelectedText()
            ? QPair<long, long>{long(m->SendScintilla(B::SCI_GETSELECTIONSTART)), long(m->SendScintilla(B::SCI_GETSELECTIONEND))}
            : WordAtCaret(m);
        if (to <= from) break;
        TSearchOptions options;
        options.Text = TextOfBytes(m, from, to);
        options.WholeWords = !m->hasSelectedText();
        const TTextSearch search(m, options);
        if (!search.IsValid()) break;
        const int start = m->ByteToCharPos(from), end = m->ByteToCharPos(to), count = m->CharCount();
        TFoundText found = own == ownFindWordNext ? search.Find(end, count) : search.Find(0, start, true);
        // Past the last one the search goes round.
        if (!found.Found()) found = own == ownFindWordNext ? search.Find(0, start) : search.Find(end, count, true);
        if (found.Found())
            m->SendScintilla(B::SCI_SETSEL, m->CharToBytePos(found.Start), m->CharToBytePos(found.End()));
        break;
    }
    case ownIncrementalSearch:
        if (FSearch) SearchFrom(m->ByteToCharPos(long(m->SendScintilla(B::SCI_GETSELECTIONEND))));
        else FSearch = TIncrementalSearch{m->CaretCharPos(), QString()};
        break;
    case ownCopyBlockToEnd: BlockOperation(m, TBlockTo::End, false); break;
    case ownCutBlockToEnd: BlockOperation(m, TBlockTo::End, true); break;
    case ownCopyBlockToStart: BlockOperation(m, TBlockTo::Start, false); break;
    case ownCutBlockToStart: BlockOperation(m, TBlockTo::Start, true); break;
    case ownCopyBlockAbove: BlockOperation(m, TBlockTo::Above, false); break;
    case ownAutoCorrectWord: {
        // The word (up to the blanks around it) the caret stands in or has just ended.
        const TPoint caret = m->CaretPos();
        const QString line = m->LineText(caret.Y);
        int from = std::min(caret.X, int(line.size())), to = from;
        while (from > 0 && !line[from - 1].isSpace()) --from;
        while (to < line.size() && !line[to].isSpace()) ++to;
        const int lineStart = m->CaretCharPos() - caret.X;
        AutoCorrect(lineStart + from, lineStart + to);
        break;
    }
    case ownAutoCorrectAll: AutoCorrect(0, m->CharCount()); break;
    default: return false;
    }
    return true;
}

void TKeyDispatcher::SearchFrom(int from)
{
    TSyntaxMemo* m = FMemo;
    if (!m || !FSearch) return;
    if (FSearch->Text.isEmpty()) {
        m->SetCaretCharPos(FSearch->From);
        return;
    }
    TSearchOptions options;
    options.Text = FSearch->Text;
    const TTextSearch search(m, options);
    TFoundText found = search.Find(from, m->CharCount());
    if (!found.Found()) found = search.Find(0, from);
    if (found.Found()) {
        m->SendScintilla(B::SCI_SETSEL, m->CharToBytePos(found.Start), m->CharToBytePos(found.End()));
        return;
    }
    // A character that finds nothing is not taken.
    FSearch->Text.chop(1);
}

bool TKeyDispatcher::SearchKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() == Qt::Key_Backspace && !mods) {
        if (!FSearch->Text.isEmpty()) FSearch->Text.chop(1);
        SearchFrom(FSearch->From);
        return true;
    }
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        FSearch.reset();
        return true;
    }
    const QString text = key->text();
    if (!mods && text.size() == 1 && text[0].isPrint()) {
        FSearch->Text += text;
        SearchFrom(FSearch->From);
        return true;
    }
    // Ctrl+E again finds the next one; any other key ends the search and does its own work.
    if (FMapping->CommandOfKeys(QKeySequence(Normal(key->keyCombination())))
        == FMapping->FindCommand(QStringLiteral("Incremental Search"))->Command)
        return false;
    FSearch.reset();
    return false;
}

void TKeyDispatcher::AutoCorrect(int from, int to)
{
    TSyntaxMemo* m = FMemo;
    if (!AutoReplace || !AutoReplace->Enabled || !m || m->isReadOnly() || to <= from) return;
    QHash<QString, QString> rules;
    const Qt::CaseSensitivity cs = AutoReplace->IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const QString& item : AutoReplace->Items) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = item.left(eq);
        rules.insert(cs == Qt::CaseInsensitive ? key.toLower() : key, item.mid(eq + 1));
    }
    if (rules.isEmpty()) return;
    const QString text = m->Text().mid(from, to - from);
    // Words are replaced from the last, so the earlier positions stay good.
    QList<QPair<int, int>> words;
    for (int i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        int j = i;
        while (j < text.size() && !text[j].isSpace()) ++j;
        words.append({i, j});
        i = j;
    }
    // The caret keeps its place in the text; one that stood in or at the end of a replaced
    // word goes to the end of its replacement.
    int caret = m->CaretCharPos();
    const bool selected = m->hasSelectedText();
    bool changed = false;
    m->beginUndoAction();
    for (auto it = words.crbegin(); it != words.crend(); ++it) {
        const QString word = text.mid(it->first, it->second - it->first);
        const auto rule = rules.constFind(cs == Qt::CaseInsensitive ? word.toLower() : word);
        if (rule == rules.cend()) continue;
        // A word typed in capitals keeps them.
        const QString by = AutoReplace->MaintainCase && word == word.toUpper() && word != word.toLower() ? rule->toUpper() : *rule;
        const int start = from + it->first, end = from + it->second;
        ReplaceBytes(m, m->CharToBytePos(start), m->CharToBytePos(end), by);
        if (caret > end) caret += int(by.size()) - (end - start);
        else if (caret > start) caret = start + int(by.size());
        changed = true;
    }
    m->endUndoAction();
    if (changed && !selected) m->SetCaretCharPos(caret);
}

void TKeyDispatcher::RunMacroCommand(int own)
{
    if (!MacroRecorder) return;
    switch (own) {
    case ownMacroStart:
        MacroRecorder->SetSyntMemo(FMemo);
        MacroRecorder->Start();
        break;
    case ownMacroStop: MacroRecorder->Stop(); break;
    case ownMacroCancel: MacroRecorder->Cancel(); break;
    default:   // play the last macro here
        if (MacroRecorder->IsRecording() || MacroRecorder->Count() == 0) return;
        MacroRecorder->SetSyntMemo(FMemo);
        MacroRecorder->Play(MacroRecorder->Count() - 1);
        break;
    }
}

} // namespace editor
