#include "platform/editor/KeyMapping.h"

#include <QEvent>
#include <QKeyEvent>

#include "platform/editor/MacroRecorder.h"
#include "platform/editor/SyntaxMemo.h"

namespace editor {

namespace {

using B = QsciScintillaBase;

struct TDefaultCommand {
    const char* Category;
    const char* Name;
    const char* Keys;   // alternatives separated by ";", strokes by ", "
    int Sci;            // the editor message that carries it out; 0: the hook's or ours
};

// Commands carried out here rather than by one editor message.
enum : int {
    ownNone = 0, ownInsertTab = -1, ownMatchingBracket = -2, ownSelectAll = -3,
    ownMacroPlay = -4, ownMacroStart = -5, ownMacroStop = -6, ownMacroCancel = -7, ownLineBreak = -8,
};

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
    {"Navigation", "Page Left", "", 0},
    {"Navigation", "Page Right", "", 0},
    {"Navigation", "Left-up", "", 0},
    {"Navigation", "Move to Position", "", 0},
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
    {"Selection", "Sel Page Left", "", 0},
    {"Selection", "Sel Page Right", "", 0},
    {"Selection", "Sel Left-up", "", 0},
    {"Selection", "Sel Move to Position", "", 0},
    // Navigation with column selection
    {"Column selection", "Col Sel Left", "Shift+Alt+Left", B::SCI_CHARLEFTRECTEXTEND},
    {"Column selection", "Col Sel Right", "Shift+Alt+Right", B::SCI_CHARRIGHTRECTEXTEND},
    {"Column selection", "Col Sel Up", "Shift+Alt+Up", B::SCI_LINEUPRECTEXTEND},
    {"Column selection", "Col Sel Down", "Shift+Alt+Down", B::SCI_LINEDOWNRECTEXTEND},
    {"Column selection", "Col Sel Word Left", "Ctrl+Shift+Alt+Left", 0},
    {"Column selection", "Col Sel Word Right", "Ctrl+Shift+Alt+Right", 0},
    {"Column selection", "Col Sel Page Up", "Shift+Alt+PgUp", B::SCI_PAGEUPRECTEXTEND},
    {"Column selection", "Col Sel Page Down", "Shift+Alt+PgDown", B::SCI_PAGEDOWNRECTEXTEND},
    {"Column selection", "Col Sel Top of Page", "Ctrl+Shift+Alt+PgUp", 0},
    {"Column selection", "Col Sel Bottom of Page", "Ctrl+Shift+Alt+PgDown", 0},
    {"Column selection", "Col Sel Begin of Text", "Ctrl+Shift+Alt+Home", 0},
    {"Column selection", "Col Sel End of Text", "Ctrl+Shift+Alt+End", 0},
    {"Column selection", "Col Sel First Char", "", B::SCI_VCHOMERECTEXTEND},
    {"Column selection", "Col Sel Last Char", "Shift+Alt+End", B::SCI_LINEENDRECTEXTEND},
    {"Column selection", "Col Sel Begin of Line", "", B::SCI_HOMERECTEXTEND},
    {"Column selection", "Col Sel End of Line", "", 0},
    {"Column selection", "Col Sel Page Left", "", 0},
    {"Column selection", "Col Sel Page Right", "", 0},
    {"Column selection", "Col Sel Left-up", "", 0},
    {"Column selection", "Col Sel Move to Position", "", 0},
    // Scrolling
    {"Scrolling", "Scroll Up", "Ctrl+Up", B::SCI_LINESCROLLUP},
    {"Scrolling", "Scroll Down", "Ctrl+Down", B::SCI_LINESCROLLDOWN},
    {"Scrolling", "Scroll Left", "", 0},
    {"Scrolling", "Scroll Right", "", 0},
    {"Scrolling", "Scroll Page Up", "", 0},
    {"Scrolling", "Scroll Page Down", "", 0},
    {"Scrolling", "Scroll Page Left", "", 0},
    {"Scrolling", "Scroll Page Right", "", 0},
    {"Scrolling", "Scroll to Begin", "", 0},
    {"Scrolling", "Scroll to End", "", 0},
    {"Scrolling", "Scroll to Left", "", 0},
    {"Scrolling", "Scroll to Right", "", 0},
    // Standard actions
    {"Standard actions", "Copy", "Ctrl+C;Ctrl+Ins", B::SCI_COPY},
    {"Standard actions", "Cut", "Ctrl+X;Shift+Del", B::SCI_CUT},
    {"Standard actions", "Paste", "Ctrl+V;Shift+Ins", B::SCI_PASTE},
    {"Standard actions", "Undo", "Ctrl+Z;Alt+Backspace", B::SCI_UNDO},
    {"Standard actions", "Redo", "Ctrl+Shift+Z", B::SCI_REDO},
    {"Standard actions", "Select All", "Ctrl+A", ownSelectAll},
    {"Standard actions", "Copy As RTF", "", 0},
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
    {"Inserting text", "Soft Line Break", "", 0},
    {"Inserting text", "Insert Char", "", 0},
    {"Inserting text", "Insert String", "", 0},
    // Indents and tabs
    {"Indents and tabs", "Indent", "Ctrl+Tab", B::SCI_TAB},
    {"Indents and tabs", "Unindent", "Shift+Tab;Shift+Backtab", B::SCI_BACKTAB},
    {"Indents and tabs", "Tab Key", "Tab", B::SCI_TAB},
    {"Indents and tabs", "Insert Tab Char", "Ctrl+I", ownInsertTab},
    // Selection modes
    {"Selection modes", "Toggle Insert Mode", "Ins", B::SCI_EDITTOGGLEOVERTYPE},
    {"Selection modes", "Normal Selection", "Ctrl+O, K", 0},
    {"Selection modes", "Column Selection", "Ctrl+O, C", 0},
    {"Selection modes", "Line Selection", "Ctrl+O, L", 0},
    {"Selection modes", "Mark Selection Start", "Ctrl+K, B", 0},
    {"Selection modes", "Mark Selection End", "Ctrl+K, K", 0},
    {"Selection modes", "Reset Selection", "Esc", B::SCI_CANCEL},
    {"Selection modes", "Insert Mode", "", 0},
    {"Selection modes", "Overwrite Mode", "", 0},
    // Change case
    {"Change case", "Selection Upper Case", "Ctrl+K, N", B::SCI_UPPERCASE},
    {"Change case", "Selection Lower Case", "Ctrl+K, O", B::SCI_LOWERCASE},
    {"Change case", "Word Upper Case", "", 0},
    {"Change case", "Word Lower Case", "", 0},
    {"Change case", "Word Toggle Case", "", 0},
    {"Change case", "Word Title Case", "", 0},
    {"Change case", "Selection Toggle Case", "", 0},
    {"Change case", "Selection Title Case", "", 0},
    // Text folding
    {"Text folding", "Toggle Collapse Nearest", "Ctrl+=", 0},
    {"Text folding", "Toggle Collapse", "", 0},
    {"Text folding", "Collapse", "", 0},
    {"Text folding", "Expand", "", 0},
    {"Text folding", "Full Collapse", "", 0},
    {"Text folding", "Full Expand", "", 0},
    {"Text folding", "Collapse Selection", "", 0},
    {"Text folding", "Collapse in Selection", "", 0},
    {"Text folding", "Expand in Selection", "", 0},
    {"Text folding", "Toggle Folding", "", 0},
    // Bookmarks
    {"Bookmarks", "Goto Bookmark 0", "Ctrl+0", 0}, {"Bookmarks", "Goto Bookmark 1", "Ctrl+1", 0},
    {"Bookmarks", "Goto Bookmark 2", "Ctrl+2", 0}, {"Bookmarks", "Goto Bookmark 3", "Ctrl+3", 0},
    {"Bookmarks", "Goto Bookmark 4", "Ctrl+4", 0}, {"Bookmarks", "Goto Bookmark 5", "Ctrl+5", 0},
    {"Bookmarks", "Goto Bookmark 6", "Ctrl+6", 0}, {"Bookmarks", "Goto Bookmark 7", "Ctrl+7", 0},
    {"Bookmarks", "Goto Bookmark 8", "Ctrl+8", 0}, {"Bookmarks", "Goto Bookmark 9", "Ctrl+9", 0},
    {"Bookmarks", "Toggle Bookmark 0", "Ctrl+Shift+0", 0}, {"Bookmarks", "Toggle Bookmark 1", "Ctrl+Shift+1", 0},
    {"Bookmarks", "Toggle Bookmark 2", "Ctrl+Shift+2", 0}, {"Bookmarks", "Toggle Bookmark 3", "Ctrl+Shift+3", 0},
    {"Bookmarks", "Toggle Bookmark 4", "Ctrl+Shift+4", 0}, {"Bookmarks", "Toggle Bookmark 5", "Ctrl+Shift+5", 0},
    {"Bookmarks", "Toggle Bookmark 6", "Ctrl+Shift+6", 0}, {"Bookmarks", "Toggle Bookmark 7", "Ctrl+Shift+7", 0},
    {"Bookmarks", "Toggle Bookmark 8", "Ctrl+Shift+8", 0}, {"Bookmarks", "Toggle Bookmark 9", "Ctrl+Shift+9", 0},
    // Markers
    {"Markers", "Drop Marker", "Alt+Home", 0},
    {"Markers", "Collect Marker", "Alt+End", 0},
    {"Markers", "Swap Marker", "Shift+Alt+Home", 0},
    {"Markers", "Jump to Matching Bracket", "Ctrl+[", ownMatchingBracket},
    // Macros
    {"Macros", "Play Macro", "", ownMacroPlay},
    {"Macros", "Start Macro Recording", "", ownMacroStart},
    {"Macros", "Stop Macro Recording", "", ownMacroStop},
    {"Macros", "Cancel Macro Recording", "", ownMacroCancel},
    // Miscellaneous
    {"Miscellaneous", "Go to Line Number", "Alt+G", 0},
    {"Miscellaneous", "Show Non Printed", "", 0},
    {"Miscellaneous", "Toggle Word Wrap", "", 0},
    {"Miscellaneous", "Show Line Numbers", "", 0},
    {"Miscellaneous", "Comment Lines", "", 0},
    {"Miscellaneous", "Uncomment Lines", "", 0},
    {"Miscellaneous", "Ascending Sort", "", 0},
    {"Miscellaneous", "Descending Sort", "", 0},
    {"Miscellaneous", "Aligns Tokens", "", 0},
    {"Miscellaneous", "Moves Lines Up", "", B::SCI_MOVESELECTEDLINESUP},
    {"Miscellaneous", "Moves Lines Down", "", B::SCI_MOVESELECTEDLINESDOWN},
    {"Miscellaneous", "Duplicate Line", "", B::SCI_LINEDUPLICATE},
    {"Miscellaneous", "Print All Text", "", 0},
    {"Miscellaneous", "Print Selected Text", "", 0},
    {"Miscellaneous", "Print Preview", "", 0},
    {"Miscellaneous", "Page Setup", "", 0},
    // Search and replace
    {"Search and replace", "Find Current Word Next", "Ctrl+Shift+Down", 0},
    {"Search and replace", "Find Current Word Prior", "Ctrl+Shift+Up", 0},
    {"Search and replace", "Incremental Search", "Ctrl+E", 0},
    {"Search and replace", "Find Dialog", "", 0},
    {"Search and replace", "Find Next", "", 0},
    {"Search and replace", "Find Previous", "", 0},
    {"Search and replace", "Find All", "", 0},
    {"Search and replace", "Find First", "", 0},
    {"Search and replace", "Find Last", "", 0},
    {"Search and replace", "Search Again", "", 0},
    {"Search and replace", "Reset Searches", "", 0},
    {"Search and replace", "Next Search", "", 0},
    {"Search and replace", "Previous Search", "", 0},
    {"Search and replace", "Replace Dialog", "", 0},
    {"Search and replace", "Replace Next", "", 0},
    {"Search and replace", "Replace Previous", "", 0},
    {"Search and replace", "Replace All", "", 0},
    {"Search and replace", "Replace First", "", 0},
    {"Search and replace", "Replace Last", "", 0},
    {"Search and replace", "Replace Again", "", 0},
    // Block operations
    {"Block operations", "Copy Block to End", "", 0},
    {"Block operations", "Cut Block to End", "", 0},
    {"Block operations", "Copy Block to Start", "", 0},
    {"Block operations", "Cut Block to Start", "", 0},
    {"Block operations", "Copy Block Above", "", 0},
    {"Block operations", "Copy Block Below Top", "", 0},
    // Tools
    {"Tools", "Auto Completion", "Ctrl+Space", 0},
    {"Tools", "Code Templates", "Ctrl+J", 0},
    {"Tools", "Code Parameters", "Ctrl+Shift+Space", 0},
    {"Tools", "Select Character", "Ctrl+.", 0},
    {"Tools", "Auto Correct Current Word", "", 0},
    {"Tools", "Auto Correct All Words", "", 0},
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
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys of the map belong to the editor while it has the focus, not to
        // window shortcuts that happen to share them.
        auto* ke = static_cast<QKeyEvent*>(event);
        const QKeyCombination stroke = Normal(ke->keyCombination());
        if (!FPending && WindowShortcutFirst && WindowShortcutFirst(QKeySequence(stroke))) {
            // Not even the editor widget's own bindings may claim it.
            ke->ignore();
            return true;
        }
        if (FPending || FMapping->CommandOfKeys(QKeySequence(stroke)) || FMapping->IsFirstStroke(stroke)) {
            ke->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    return HandleKey(Normal(ke->keyCombination()));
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
    if (!d || d->Sci == ownNone) return;
    switch (d->Sci) {
    case ownInsertTab: FMemo->SetSelText(QStringLiteral("\t")); break;
    case ownMatchingBracket: FMemo->moveToMatchingBrace(); break;
    case ownSelectAll: FMemo->SelectAll(); break;
    case ownLineBreak: {
        // The line breaks at the caret (in place of a selection); the caret stays before the break.
        const QString eol = FMemo->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
            : FMemo->eolMode() == QsciScintilla::EolMac                  ? QStringLiteral("\r")
                                                                         : QStringLiteral("\n");
        FMemo->beginUndoAction();
        FMemo->removeSelectedText();
        FMemo->insert(eol);
        FMemo->endUndoAction();
        break;
    }
    case ownMacroPlay:
    case ownMacroStart:
    case ownMacroStop:
    case ownMacroCancel: RunMacroCommand(d->Sci); break;
    default: FMemo->SendScintilla(static_cast<unsigned int>(d->Sci)); break;
    }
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
