// The editors' reading aids: Ctrl+click, the link under Ctrl, the alias hint, the marks of
// the variable under the caret, staple colours, synchronised ranges, bookmarks and the
// Zoom submenu.
//
// Marks are user-style indicators: "StyleGotoWordInit" for the link (its whole dotted name),
// "StyleSelectBlock" for the extra range and the variable's uses. They are put on the
// visible lines only, again at each caret move, scroll and link change, so a mark costs
// what the screen shows. Whether a name is declared is looked up in a set of the names the
// analysis's variable and constant ranges begin with, made once per analysis (kept while a
// new one runs), never by walking the ranges at a caret move.
//
// Synchronised ranges are indicators of "StyleSyncEdit" (they move with the text). While
// the caret stands on an identifier inside one, the identifier's other occurrences in it
// (letter case ignored) get carets of their own (multiple selections), so typing edits
// them all; the ranges go when the caret leaves them. The gutter objects that make and
// remove ranges are QObject children of the editor (objectName "SyncGutterObject",
// properties line, image, hint) shown as markers 10 and 11 of the symbol margin; a click
// on them runs SyncEditClick.
//
// Bookmarks 0..9 are markers 0..9 (images 29..38), one per line they stand on, moving with
// it; the column is kept beside (TEditorBookmarks, a child of the editor).

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QToolTip>
#include <array>
#include <functional>

#include "core/UCacheCA.h"
#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_Messages.h"
#include "core/UFrmGoToLine.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "core/UCompletionList.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UMDIChildClassesCustom.h"
#include "framework/UParse.h"
#include "platform/editor/ParamCompletion.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace {

// InitSynMemoNavigation defines kSyncStyle itself; for these two, UpdateNavigationMarks asks the
// editor whether the style exists and does nothing when either is absent.
const QString kLinkStyle = QStringLiteral("StyleGotoWordInit");
const QString kMarkStyle = QStringLiteral("StyleSelectBlock");
const QString kSyncStyle = QStringLiteral("StyleSyncEdit");
constexpr int kBookmarkImage = 29;
constexpr int kMarkerCreateSync = 10;
constexpr int kMarkerRemoveSync = 11;
constexpr int kSymbolMargin = 1;

using B = QsciScintillaBase;

// An editor's marker pictures: pending until its first bookmark or sync marker, then defined.
const char* const kMarkerPictures = "kestrinMarkerPictures";
// A property that was never set reads as 0, so an editor that has not been through
// InitSynMemoNavigation matches neither state and DefineMarkerPictures leaves it alone.
constexpr int kPicturesPending = 1;
constexpr int kPicturesDefined = 2;

// Must run before a marker is added, which is why SynMemoSetBookmark and SMSQLWinGetGutterImage
// call it just ahead of markerAdd. Without DM the state stays pending, so a later call can still
// load the pictures.
void DefineMarkerPictures(editor::TSyntaxMemo* Editor)
{
    if (!DM || Editor->property(kMarkerPictures).toInt() != kPicturesPending) return;
    Editor->setProperty(kMarkerPictures, kPicturesDefined);
    for (int n = 0; n < 10; ++n) Editor->markerDefine(DM->ImageList16_Object.Image(kBookmarkImage + n), n);
    Editor->markerDefine(DM->ImageList16_Object.Image(159), kMarkerCreateSync);
    Editor->markerDefine(DM->ImageList16_Object.Image(160), kMarkerRemoveSync);
}

// The bookmark state of one editor, indexed by bookmark number. Handle holds the marker handle,
// which follows the line as text is edited, and -1 means the number is free. Column is counted in
// characters from the line start. As a child of the editor it is destroyed with it.
class TEditorBookmarks : public QObject {
public:
    explicit TEditorBookmarks(QObject* parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("EditorBookmarks"));
        Handle.fill(-1);
        Column.fill(0);
    }
    std::array<int, 10> Handle;
    std::array<int, 10> Column;
};

// A helper object of a kind of the ones above among the children of an object; nullptr when none.
template <class T>
T* HelperOf(const QObject* Owner)
{
    // Searches direct children only. The helper classes carry no Q_OBJECT macro, so their type is
    // told by dynamic_cast and not by Qt's own meta-object lookup.
    for (QObject* o : Owner->children())
        if (auto* t = dynamic_cast<T*>(o)) return t;
    return nullptr;
}

// Creates the helper on first use, so the result is never null. BookmarkCharPos uses HelperOf
// instead, so that merely asking for a bookmark creates nothing.
TEditorBookmarks* BookmarksOf(editor::TSyntaxMemo* Editor)
{
    auto* b = HelperOf<TEditorBookmarks>(Editor);
    return b ? b : new TEditorBookmarks(Editor);
}

// The names a text declares as variables or constants, made once per analysis.
class TDeclaredNames : public QObject {
public:
    explicit TDeclaredNames(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("DeclaredNames")); }
    // 0 means the set has not been filled yet; DeclaredNames relies on that to accept a partial
    // analysis the first time.
    quint64 Generation = 0;
    // Whether Names came from a finished analysis. A set made from a partial one is rebuilt once
    // the analysis completes, even if the generation number is the same.
    bool Complete = false;
    QSet<QString> Names;
};

// The returned reference points into a helper owned by R: it lives as long as R, and its content
// may be replaced by the next call.
const QSet<QString>& DeclaredNames(editor::TSyntResults* R)
{
    auto* d = HelperOf<TDeclaredNames>(R);
    if (!d) d = new TDeclaredNames(R);
    const bool complete = R->Complete();
    // A running analysis keeps the set of the last whole one.
    const bool stale = d->Generation != R->Generation() || (complete && !d->Complete);
    // Example: the set is from generation 5 and generation 6 is still running. It is stale, but
    // not complete and not 0, so the old names stay; when 6 completes they are replaced. Only a
    // set that was never filled is built from a partial analysis, so that marks can appear before
    // the first one ends.
    if (stale && (complete || d->Generation == 0)) {
        d->Names.clear();
        for (int k = 0; k < R->RangeCount(); ++k) {
            // A range may have no rule. Testing for null first also keeps such a range from
            // matching a UDM rule pointer that is itself null.
            const editor::TSyntBlockRule* rule = R->RangeRule(k);
            // Names are stored in upper case, and UpdateHightLightVariable upper-cases its name
            // before the lookup; the two must stay alike. Each entry is the text of one token, the
            // first of its range.
            if (rule && (rule == UDM::rGlobVariable || rule == UDM::rGlobConst))
                d->Names.insert(R->TokenView(R->Range(k).First).toString().toUpper());
        }
        d->Generation = R->Generation();
        d->Complete = complete;
    }
    return d->Names;
}

bool IsIdentifier(const editor::TSyntResults* R, int Index)
{
    // The range test comes first, so callers can pass the -1 of a failed TokenAt, or an index
    // computed from a neighbour, without checking it.
    return Index >= 0 && Index < R->TokenCount() && R->Token(Index).Type == editor::ttIdentifier;
}

bool IsDot(const editor::TSyntResults* R, int Index)
{
    return Index >= 0 && Index < R->TokenCount() && R->TokenView(Index) == u".";
}

// The text of the dotted name from token First to token Last.
QString DottedText(const editor::TSyntResults* R, int First, int Last)
{
    // Joins the token texts with nothing between them. The result is empty when Last lies before
    // First.
    QString s;
    for (int i = First; i <= Last; ++i) s += R->TokenView(i);
    return s;
}

// Character range of the lines on screen.
void VisibleChars(editor::TSyntaxMemo* Editor, const editor::TSyntResults* R, int& From, int& To)
{
    // Scintilla counts visible lines after folding and wrapping, so they are turned into document
    // lines before they are used with the analysis. The extra line below takes in one that is only
    // partly on screen.
    const long firstVisible = long(Editor->SendScintilla(B::SCI_GETFIRSTVISIBLELINE));
    const long onScreen = long(Editor->SendScintilla(B::SCI_LINESONSCREEN));
    const int firstLine = int(Editor->SendScintilla(B::SCI_DOCLINEFROMVISIBLE, firstVisible));
    const int lastLine = int(Editor->SendScintilla(B::SCI_DOCLINEFROMVISIBLE, firstVisible + onScreen + 1));
    // With no lines the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp does not allow.
    if (R->LineCount() == 0) {
        From = To = 0;
        return;
    }
    From = R->LineStart(std::clamp(firstLine, 0, R->LineCount() - 1));
    // To is exclusive: the start of the line after the last one shown, or the end of the text when
    // there is none. With 100 lines and lastLine 99, the test 100 < 100 fails and the text size is
    // taken.
    To = lastLine + 1 < R->LineCount() ? R->LineStart(lastLine + 1) : int(R->Text().size());
}

int LineOfChar(editor::TSyntaxMemo* Editor, int CharPos)
{
    // Scintilla positions count UTF-8 bytes, while tokens, ranges and carets here count
    // characters. Each crossing goes through CharToBytePos or ByteToCharPos; mixing the two shifts
    // everything after the first non-ASCII character.
    return int(Editor->SendScintilla(B::SCI_LINEFROMPOSITION, Editor->CharToBytePos(CharPos)));
}

int LineStartChar(editor::TSyntaxMemo* Editor, int Line)
{
    return Editor->ByteToCharPos(long(Editor->SendScintilla(B::SCI_POSITIONFROMLINE, long(Line))));
}

// Whether a character lies outside the lines the editor shows (above them, or lower than
// its height less 20 pixels).
bool OutsideView(editor::TSyntaxMemo* Editor, int CharPos)
{
    const long byte = Editor->CharToBytePos(CharPos);
    const int line = LineOfChar(Editor, CharPos);
    // Compared as visible lines, not document lines, because folded text above would make the
    // document numbers differ from what is on screen.
    if (Editor->SendScintilla(B::SCI_VISIBLEFROMDOCLINE, long(line)) < Editor->SendScintilla(B::SCI_GETFIRSTVISIBLELINE))
        return true;
    const int y = int(Editor->SendScintilla(B::SCI_POINTYFROMPOSITION, 0L, byte));
    return y > Editor->viewport()->height() - 20;
}

void ShowGutter(editor::TSyntaxMemo* Editor)
{
    // Only a hidden margin is widened; a width that is already set stays.
    if (Editor->marginWidth(kSymbolMargin) == 0) Editor->setMarginWidth(kSymbolMargin, 16);
}

// Returns a copied list in order of creation. SMSQLWinGetGutterImage compares it index by index
// with what it wants, and the copy lets callers delete the objects while they hold the list.
QList<QObject*> GutterObjects(editor::TSyntaxMemo* Editor)
{
    QList<QObject*> list;
    for (QObject* o : Editor->children())
        if (o->objectName() == QLatin1String("SyncGutterObject")) list << o;
    return list;
}

// The trimmed text of the selection is longer than Len (read from its ends inward).
bool TrimmedSelectionLonger(editor::TSyntaxMemo* Editor, long Len)
{
    long from = long(Editor->SendScintilla(B::SCI_GETSELECTIONSTART));
    long to = long(Editor->SendScintilla(B::SCI_GETSELECTIONEND));
    // The cast to uchar matters: the bytes of non-ASCII letters are 0x80 and above, and as
    // negative chars they would count as blanks and be trimmed away.
    const auto blank = [Editor](long p) { return uchar(Editor->SendScintilla(B::SCI_GETCHARAT, p)) <= ' '; };
    while (from < to && blank(from)) ++from;
    while (to > from && blank(to - 1)) --to;
    // A character takes at least one byte, so a byte length within Len settles the answer without
    // converting. With Len 10, six two-byte letters make 12 bytes and pass this test, but the
    // count below finds 6 characters and returns false.
    if (to - from <= Len) return false;
    // Bytes of UTF-8: count characters only when it matters.
    return Editor->ByteToCharPos(to) - Editor->ByteToCharPos(from) > Len;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Wiring

void TFrmMDIChildWithScript::DefineNavigationMarkers(editor::TSyntaxMemo* Editor)
{
    // May be called repeatedly: after the first successful call the state is no longer pending and
    // nothing is loaded again.
    DefineMarkerPictures(Editor);
}

void TFrmMDIChildWithScript::InitSynMemoNavigation(editor::TSyntaxMemo* Editor)
{
    // Meant to run once for an editor. A second run would connect the handlers below twice and set
    // the pictures back to pending.
    Editor->DefineUserStyle({kSyncStyle, QsciScintilla::BoxIndicator, QColor(0x3C, 0x8C, 0xDC), true});
    // The hook keeps a bare pointer to this window, so the window must still exist whenever the
    // editor draws its staples.
    Editor->StapleHook = [this](int level) { return SMSQLWinBeforeDrawStaple(level); };
    // Several carets that type together: the synchronised ranges.
    Editor->SendScintilla(B::SCI_SETMULTIPLESELECTION, 1L);
    // Without this setting Scintilla types at the main caret only, and the carets added by
    // SyncEditSelections would have no effect on the text.
    Editor->SendScintilla(B::SCI_SETADDITIONALSELECTIONTYPING, 1L);
    // Bookmarks and the sync gutter objects in the symbol margin, which takes their clicks.
    // Their pictures wait for the first such marker (DefineNavigationMarkers): reading them
    // would be the start window's share of the icon theme's first load.
    Editor->setProperty(kMarkerPictures, kPicturesPending);
    // 0xFFF sets bits 0 to 11: the ten bookmarks and the two sync markers. It is or-ed in, so
    // other markers already assigned to this margin remain visible there.
    Editor->setMarginMarkerMask(kSymbolMargin, Editor->marginMarkerMask(kSymbolMargin) | 0xFFF);
    Editor->setMarginSensitivity(kSymbolMargin, true);
    connect(Editor, &QsciScintillaBase::SCN_MARGINCLICK, this, [this, Editor](int position, int, int margin) {
        if (margin != kSymbolMargin) return;
        // The notification gives a byte position in the clicked line; the gutter objects remember
        // line numbers, so the match is made by line. The loop returns right after SyncEditClick,
        // because that call may delete the object it was given.
        const int line = int(Editor->SendScintilla(B::SCI_LINEFROMPOSITION, long(position)));
        for (QObject* o : GutterObjects(Editor))
            if (o->property("line").toInt() == line) return SyncEditClick(o);
    });
    // The alias hint after the mouse rests on a name.
    Editor->SendScintilla(B::SCI_SETMOUSEDWELLTIME, 500L);
    connect(Editor, &QsciScintillaBase::SCN_DWELLSTART, this, [this, Editor](int position, int x, int y) {
        editor::TSyntResults* R = Editor->SyntResults();
        // A negative position means that the mouse is not resting over text.
        if (!R || position < 0) return;
        const int token = R->TokenAt(Editor->ByteToCharPos(position));
        // The global position is recorded before the hint is looked up, so it is set even when no
        // hint results.
        FTokenHintAt = Editor->viewport()->mapToGlobal(QPoint(x, y));
        const QString hint = token >= 0 ? SMSQLWinGetTokenHint(Editor, token) : QString();
        if (!hint.isEmpty()) QToolTip::showText(Editor->viewport()->mapToGlobal(QPoint(x, y)), hint, Editor);
    });
    connect(Editor, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
    // Marks follow the lines on screen.
    connect(Editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this, Editor](int updated) {
        // Uses of the variable and the extra range are drawn for the visible lines only, so a
        // vertical scroll must draw them again. The link needs no redraw here, since it is put on
        // its whole name without clipping to the view.
        if ((updated & B::SC_UPDATE_V_SCROLL) && (!FHightLightVariable.isEmpty() || FHltTokenPoint.x() >= 0))
            UpdateNavigationMarks(Editor);
    });
}

// ---------------------------------------------------------------------------------------------
// Ctrl+click, the link under Ctrl and the hint

void TFrmMDIChildWithScript::SMSQLWinMouseDown(editor::TSyntaxMemo* Editor, QMouseEvent* Event)
{
    // An open list is closed by any mouse press, before the test for Ctrl.
    if (Editor->isListActive()) Editor->cancelList();
    if (!Event->modifiers().testFlag(Qt::ControlModifier)
        || (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton))
        return;
    PanelDropDownList->hide();
    editor::TSyntResults* R = Editor->SyntResults();
    if (!R) return;
    const int pos = Editor->CharAtPoint(Event->position().toPoint(), true);
    const int token = pos >= 0 ? R->TokenAt(pos) : -1;
    if (token < 0) return;
    SetCurrentSynMemo(Editor);
    // Gives the mouse pointer back on every way out from here on, including the early returns and
    // an exception from the lookups.
    struct TCursorBack {
        editor::TSyntaxMemo* E;
        ~TCursorBack() { E->SetMouseCursor(std::nullopt); }
    } cursorBack{Editor};
    if (Editor->hasSelectedText()) {
        const int selFrom = Editor->ByteToCharPos(long(Editor->SendScintilla(B::SCI_GETSELECTIONSTART)));
        const int selTo = Editor->ByteToCharPos(long(Editor->SendScintilla(B::SCI_GETSELECTIONEND)));
        // A press inside the selection is not a jump. The end is exclusive, so a selection of
        // characters 10 to 14 has selTo 15, and a press on character 15 goes on.
        if (pos >= selFrom && pos < selTo) return;
    }
    if (!IsIdentifier(R, token)) return;

    const QString word = R->TokenText(token);
    QString kindWord;
    // Non-empty only when the clicked name directly follows one of these words, that is, when it
    // is a declaration itself. JumpToRoutine then tries the other editor first, which leads from
    // one declaration to its counterpart.
    if (token > 0 && (R->TokenIs(token - 1, "procedure") || R->TokenIs(token - 1, "function")))
        kindWord = R->TokenText(token - 1).toLower();

    // The nearest meaning wins: first an alias in the query, then a routine in the text, then a
    // member of the unit that this script creates, and only then an object found by
    // GetObjectTypeFromInputWord. Changing the order would let an object hide a local name spelled
    // the same.
    QString query;
    int declaration = -1;
    if (UParse::IsAlias(Editor, pos, word, query, declaration)) {
        JumpToDeclaration(Editor, declaration);
        return;
    }
    // The whole dotted name is taken whichever part was clicked, while word stays the clicked
    // part. The two being equal means that the name has no qualifier.
    const QString name = DottedText(R, UFunc::GetLeftTokenInd(Editor, token), UFunc::GetRightTokenInd(Editor, token));
    if (name.isEmpty()) return;
    const QString cls = WindowClassName();
    // An unqualified name is looked up as a routine only in these two window classes; elsewhere it
    // goes straight to the object lookup.
    if ((cls == QLatin1String("TFrmProcWindow") || cls == QLatin1String("TFrmTestWindow"))
        && name.compare(word, Qt::CaseInsensitive) == 0 && JumpToRoutine(Editor, word, kindWord))
        return;
    if (name.compare(word, Qt::CaseInsensitive) != 0) {
        // A qualified name can still mean a routine in this very text. If the script creates
        // SCOTT.PKG, a click on RUN in PKG.RUN or SCOTT.PKG.RUN searches here first. A click on
        // PKG in PKG.RUN does not match, because the comparison then expects PKG.PKG.
        const TOraObjectIg unit = UParse::GetOraObjectIgFromScript(Editor->Text(), false);
        const bool member = !unit.ObjectName.isEmpty()
            && (name.compare(unit.ObjectName + u'.' + word, Qt::CaseInsensitive) == 0
                || name.compare(unit.ObjectOwner + u'.' + unit.ObjectName + u'.' + word, Qt::CaseInsensitive) == 0);
        if (member && JumpToRoutine(Editor, word, kindWord)) return;
    }
    QString owner, objName, subObject, link;
    const TObjectTypeIg kind = UObjectsOperations::GetObjectTypeFromInputWord(
        name, Editor->Text(), pos + 1, owner, objName, subObject, link, false, Editor);
    // Runs for igUnknown as well, and before the object's editor is opened.
    UCacheCA::SaveCodeAssistentDataToCacheOnlyDescription(name, owner, objName, subObject, kind);
    if (kind != igUnknown) UObjectsOperations::GlobOpenObjectEditor(kind, owner, objName, subObject, link, false);
    // Every path that acted on the name ends with AbortMouseDown: the jumps call it themselves,
    // and this call covers the object lookup, whether or not a kind was found.
    Editor->AbortMouseDown();
}

// A routine's declaration: after "procedure" or "function" first in the other page's editor
// (specification and body), then in this one.
bool TFrmMDIChildWithScript::JumpToRoutine(editor::TSyntaxMemo* Editor, const QString& Word, const QString& KindWord)
{
    QString foundKind;
    int position = -1;
    // Without a kind word the click was on a use, not on a declaration, so the other editor is not
    // consulted.
    editor::TSyntaxMemo* other = KindWord.isEmpty() ? nullptr : GetOtherDeclarationSynMemo(Editor);
    if (other && UParse::IsLocalProcedure(other, Word, KindWord, foundKind, position)) {
        // The page is shown first, because an editor on a hidden page cannot hold the keyboard
        // focus. It is made current before its caret moves, so whatever reads FCurrentSynMemo sees
        // the editor jumped to.
        ShowSynMemoPage(other);
        other->setFocus();
        SetCurrentSynMemo(other);
        other->SetCaretCharPos(position);
        other->CenterCaretLine();
        // The press began in the clicked editor, so it is ended there and not in the one jumped
        // to.
        Editor->AbortMouseDown();
        return true;
    }
    if (!UParse::IsLocalProcedure(Editor, Word, KindWord, foundKind, position)) return false;
    JumpToDeclaration(Editor, position);
    return true;
}

editor::TSyntaxMemo* TFrmMDIChildWithScript::GetOtherDeclarationSynMemo(editor::TSyntaxMemo*)
{
    // With no second editor JumpToRoutine goes directly to its search in the clicked one.
    return nullptr;
}

void TFrmMDIChildWithScript::ShowSynMemoPage(editor::TSyntaxMemo*)
{
}

void TFrmMDIChildWithScript::JumpToDeclaration(editor::TSyntaxMemo* Editor, int Position)
{
    // Position counts characters. The line is centred even if it was already visible, unlike the
    // bookmark jumps, which centre only when the target was outside the view.
    Editor->SetCaretCharPos(Position);
    Editor->CenterCaretLine();
    Editor->AbortMouseDown();
}

void TFrmMDIChildWithScript::SMSQLWinMouseMove(editor::TSyntaxMemo* Editor, QMouseEvent* Event)
{
    const QPoint at = Event->position().toPoint();
    int gutter = 0;
    // The widths of all margins add up to the x at which the text begins.
    for (int m = 0; m < Editor->margins(); ++m) gutter += Editor->marginWidth(m);
    if (at.x() < gutter) {
        // The hint of a bookmark or sync object in the gutter.
        const int line = int(Editor->SendScintilla(B::SCI_LINEFROMPOSITION, Editor->SendScintilla(B::SCI_POSITIONFROMPOINT, long(gutter), long(at.y()))));
        QString hint;
        for (QObject* o : GutterObjects(Editor))
            if (o->property("line").toInt() == line) hint = o->property("hint").toString();
        // A sync object's hint goes before a bookmark's, since the loop does not start once hint
        // is filled. Of several bookmarks on the line the lowest number is named.
        for (int n = 0; n < 10 && hint.isEmpty(); ++n) {
            const int p = BookmarkCharPos(Editor, n);
            if (p >= 0 && LineOfChar(Editor, p) == line) hint = QStringLiteral("Bookmark %1").arg(n);
        }
        if (!hint.isEmpty()) QToolTip::showText(Editor->viewport()->mapToGlobal(at), hint, Editor);
    }
    // Stays -1 without Ctrl, so the first mouse move after the key is released takes the link
    // away.
    int token = -1;
    if (Event->modifiers().testFlag(Qt::ControlModifier) && Editor->SyntResults()) {
        const int pos = Editor->CharAtPoint(at, true);
        token = pos >= 0 ? Editor->SyntResults()->TokenAt(pos) : -1;
    }
    SetHltToken(token);
    // Reads FHltToken and not token, because SetHltToken turns a token that is no identifier into
    // -1; the hand pointer thus appears only over a link.
    Editor->SetMouseCursor(FHltToken != -1 ? std::optional<Qt::CursorShape>(Qt::PointingHandCursor) : std::nullopt);
}

void TFrmMDIChildWithScript::SMSQLWinMouseEnter(editor::TSyntaxMemo*)
{
    SetHltToken(-1);
}

void TFrmMDIChildWithScript::SMSQLWinMouseLeave(editor::TSyntaxMemo* Editor)
{
    SetHltToken(-1);
    Editor->SetMouseCursor(std::nullopt);
}

void TFrmMDIChildWithScript::SetHltToken(int Index)
{
    // The index is resolved against the current editor, which becomes the focused one if any
    // editor has the focus.
    if (auto* focused = FocusedSynMemo()) SetCurrentSynMemo(focused);
    editor::TSyntaxMemo* e = FCurrentSynMemo;
    editor::TSyntResults* R = e ? e->SyntResults() : nullptr;
    if (!R) return;
    // Normalising before the comparison makes blanks, operators and keywords all equal to "no
    // link". Moving the mouse among them then returns at the next line and repaints nothing.
    if (!IsIdentifier(R, Index)) Index = -1;
    if (Index == FHltToken) return;
    FHltToken = Index;
    UpdateNavigationMarks(e);
}

void TFrmMDIChildWithScript::SetHltTokenPoint(const QPoint& Range)
{
    // The point carries a character range: x is the first character, y the one after the last, and
    // a negative x means no range.
    if (Range == FHltTokenPoint) return;
    FHltTokenPoint = Range;
    if (FCurrentSynMemo) UpdateNavigationMarks(FCurrentSynMemo);
}

QString TFrmMDIChildWithScript::SMSQLWinGetTokenHint(editor::TSyntaxMemo* Editor, int TokenIndex)
{
    editor::TSyntResults* R = Editor->SyntResults();
    if (!R || !IsIdentifier(R, TokenIndex)) return QString();
    // This runs from the dwell notification, where an exception would pass into Qt's event loop.
    // It is caught here and its message becomes the hint.
    try {
        QString query;
        int declaration = 0;
        if (UParse::IsAlias(Editor, R->Token(TokenIndex).Start, R->TokenText(TokenIndex), query, declaration))
            return QStringLiteral("Alias for table:\r\n") + query;
    } catch (const rtl::Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Marks: the link, the extra range and the variable's uses on the lines on screen

void TFrmMDIChildWithScript::UpdateNavigationMarks(editor::TSyntaxMemo* Editor)
{
    if (!Editor || !Editor->HasUserStyle(kLinkStyle) || !Editor->HasUserStyle(kMarkStyle)) return;
    // Clearing repaints: only when there are marks to clear.
    const char* const shown = "kestrinNavigationMarks";
    // The flag is kept on the editor itself, so each editor remembers whether it may carry marks,
    // whichever one is current.
    if (Editor->property(shown).toBool()) {
        Editor->ClearUserRanges(kLinkStyle);
        Editor->ClearUserRanges(kMarkStyle);
        Editor->setProperty(shown, false);
    }
    editor::TSyntResults* R = Editor->SyntResults();
    if (!R) return;
    // FHltToken is an index into the current editor's analysis and would point at an unrelated
    // token in another one.
    if (Editor == FCurrentSynMemo && IsIdentifier(R, FHltToken)) {
        const int from = R->Token(UFunc::GetLeftTokenInd(Editor, FHltToken)).Start;
        const int to = R->Token(UFunc::GetRightTokenInd(Editor, FHltToken)).End();
        Editor->AddUserRange(from, to - from, kLinkStyle);
        Editor->setProperty(shown, true);
    }
    if (FHltTokenPoint.x() < 0 && FHightLightVariable.isEmpty()) return;
    // Set before it is known whether a mark will be added. A needless flag costs one extra
    // clearing, while a missing one would leave old marks in the text.
    Editor->setProperty(shown, true);
    int visFrom = 0, visTo = 0;
    VisibleChars(Editor, R, visFrom, visTo);
    if (Editor == FCurrentSynMemo && FHltTokenPoint.x() >= 0) {
        // The range is cut to the visible part. For a range of 100 to 900 and a view of 400 to
        // 600, only 400 to 600 is marked.
        const int from = std::max(FHltTokenPoint.x(), visFrom);
        const int to = std::min(FHltTokenPoint.y(), visTo);
        if (to > from) Editor->AddUserRange(from, to - from, kMarkStyle);
    }
    if (FHightLightVariable.isEmpty()) return;
    // Makes sure that tokens exist down to the end of the view before TokenCount is read for the
    // loop bound.
    R->LexTo(visTo);
    const int last = R->TokenCount() - 1;
    // Starting no lower than 2 also keeps the index i - 1 used below valid. TokenAtOrAfter skips
    // the text above the view.
    for (int i = std::max(2, R->TokenAtOrAfter(visFrom)); i < last; ++i) {
        const editor::TSyntToken& t = R->Token(i);
        // Tokens are in text order, so the first one past the view ends the work.
        if (t.Start >= visTo) break;
        // Comparing lengths first spares most tokens the text comparison. A name after a dot is a
        // member of something else: in rec.v_id the v_id is not the variable V_ID.
        if (t.Length != FHightLightVariable.size() || IsDot(R, i - 1)) continue;
        if (R->TokenView(i).compare(FHightLightVariable, Qt::CaseInsensitive) == 0)
            Editor->AddUserRange(t.Start, t.Length, kMarkStyle);
    }
}

void TFrmMDIChildWithScript::UpdateHightLightVariable(editor::TSyntaxMemo* Editor)
{
    editor::TSyntResults* R = Editor ? Editor->SyntResults() : nullptr;
    if (!R || !Prefs().Get(Pref::CBHightlightVariables)) return;
    // The old name decides at the end whether marks may have to be removed, even if no new name is
    // found.
    const QString old = FHightLightVariable;
    FHightLightVariable.clear();
    if (!Editor->hasSelectedText()) {
        const int caret = Editor->CaretCharPos();
        // One character past the caret, so that the token under it exists when it is looked up.
        R->LexTo(caret + 1);
        int token = R->TokenAt(caret);
        // A caret directly behind a name still counts as on it. In "v_id;" with the caret before
        // the semicolon, the token at the caret is the semicolon, and the character before it
        // leads to v_id.
        if (!IsIdentifier(R, token) && caret > 0) token = R->TokenAt(caret - 1);
        if (IsIdentifier(R, token)) {
            const QStringView text = R->TokenView(token);
            if (!text.isEmpty() && text[0] != u'-' && !text[0].isDigit()) {
                const QString name =
                    DottedText(R, UFunc::GetLeftTokenInd(Editor, token), UFunc::GetRightTokenInd(Editor, token)).toUpper();
                // An unchanged name is kept without asking the set, so the marks do not flicker
                // away if the names are rebuilt while the caret stays on it.
                if (name == old || DeclaredNames(R).contains(name)) FHightLightVariable = name;
            }
        }
    }
    // Redraws even when the name is the same, because the edit or move may have shifted the text
    // or the visible lines. The redraw is skipped only when there was no name before and there is
    // none now.
    if (!old.isEmpty() || !FHightLightVariable.isEmpty()) UpdateNavigationMarks(Editor);
}

QPen TFrmMDIChildWithScript::SMSQLWinBeforeDrawStaple(int Level) const
{
    static const Pref::TKey<vcl::TColor> colors[] = {Pref::PanelColorUISHLC1, Pref::PanelColorUISHLC2,
                                                     Pref::PanelColorUISHLC3, Pref::PanelColorUISHLC4,
                                                     Pref::PanelColorUISHLC5, Pref::PanelColorUISHLC6,
                                                     Pref::PanelColorUISHLC7};
    // Must come before the table is read, as a negative level would give a negative index.
    if (Level < 0) return QPen(Qt::NoPen);
    // The colours repeat after seven levels: level 9 gives 9 % 7 = 2, the third entry. The
    // preference is read at each call, so a changed colour applies to the next drawing.
    return QPen(vcl::ColorToQColor(Prefs().Get(colors[Level % 7])));
}

// ---------------------------------------------------------------------------------------------
// Synchronised ranges

void TFrmMDIChildWithScript::SMSQLWinCaretPosChanged(editor::TSyntaxMemo* Editor)
{
    // The order counts. Ranges the caret has left are dropped first, so that the gutter and the
    // extra carets are worked out from what remains. The carets come last, as the steps before
    // them expect the single caret or selection the user made.
    UpdateSyncEditingCount(Editor);
    UpdateHightLightVariable(Editor);
    SMSQLWinGetGutterImage(Editor);
    SyncEditSelections(Editor);
}

void TFrmMDIChildWithScript::UpdateSyncEditingCount(editor::TSyntaxMemo* Editor)
{
    if (!Editor || !Editor->HasUserStyle(kSyncStyle)) return;
    const QList<editor::TUserRange> ranges = Editor->UserRanges(kSyncStyle);
    if (ranges.isEmpty()) return;
    const int caret = Editor->CaretCharPos();
    // Both ends are included: for a range of 20 characters at 100, carets 100 to 120 count as
    // inside, so typing directly behind the last character does not end it. One range holding the
    // caret keeps all the others too.
    for (const editor::TUserRange& r : ranges)
        if (caret >= r.Start && caret <= r.Start + r.Length) return;
    Editor->ClearUserRanges(kSyncStyle);
    SMSQLWinGetGutterImage(Editor);
}

void TFrmMDIChildWithScript::SyncEditSelections(editor::TSyntaxMemo* Editor)
{
    editor::TSyntResults* R = Editor->SyntResults();
    // More than one selection means that the extra carets are already set. Without this test each
    // caret change during synchronised typing would add them again.
    if (!R || Editor->hasSelectedText() || Editor->SendScintilla(B::SCI_GETSELECTIONS) > 1) return;
    const QList<editor::TUserRange> ranges = Editor->UserRanges(kSyncStyle);
    const int caret = Editor->CaretCharPos();
    for (const editor::TUserRange& r : ranges) {
        if (caret < r.Start || caret > r.Start + r.Length) continue;
        // The whole range must be split into tokens before its other occurrences can be found.
        R->LexTo(r.Start + r.Length);
        int token = R->TokenAt(caret);
        if (!IsIdentifier(R, token) && caret > 0) token = R->TokenAt(caret - 1);
        if (!IsIdentifier(R, token)) return;
        const QStringView word = R->TokenView(token);
        // The caret's place within the word is repeated in the others. With the word at 200 and
        // the caret at 203 the offset is 3, so an occurrence at 250 gets its caret at 253. Behind
        // the word the offset is its full length.
        const int offset = caret - R->Token(token).Start;
        // Only tokens lying entirely within the range take part; one that crosses its end is left
        // out.
        for (int i = R->TokenAtOrAfter(r.Start); i < R->TokenCount() && R->Token(i).End() <= r.Start + r.Length; ++i) {
            if (i == token || !IsIdentifier(R, i) || R->TokenView(i).compare(word, Qt::CaseInsensitive) != 0) continue;
            const long at = Editor->CharToBytePos(R->Token(i).Start + offset);
            // Anchor and caret are the same, so this adds a bare caret and selects nothing.
            Editor->SendScintilla(B::SCI_ADDSELECTION, at, at);
        }
        // Scintilla makes each added selection the main one. Selection 0 is the user's own caret
        // and is made main again, so the caret position that other code reads stays where the user
        // put it.
        Editor->SendScintilla(B::SCI_SETMAINSELECTION, 0L);
        // Only the first range that holds the caret is served, even if ranges overlap.
        return;
    }
}

void TFrmMDIChildWithScript::SMSQLWinGetGutterImage(editor::TSyntaxMemo* Editor)
{
    if (!Editor || !Editor->HasUserStyle(kSyncStyle)) return;
    // What the gutter should show: line, image, hint.
    struct TObj {
        int Line, Image;
        QString Hint;
    };
    // The wanted objects are listed first and compared with the existing ones, so most caret moves
    // end without touching a marker.
    QList<TObj> want;
    if (!Editor->ReadOnly() && Editor->hasSelectedText()) {
        int l1, c1, l2, c2;
        Editor->getSelection(&l1, &c1, &l2, &c2);
        if (l2 - l1 > 3 && TrimmedSelectionLonger(Editor, 10))
            want.append({Editor->CaretPos().Y, 159, QStringLiteral("Create sync range")});
    }
    // Offering a new range takes precedence: while it is shown, the objects for removing existing
    // ranges are not.
    if (want.isEmpty())
        for (const editor::TUserRange& r : Editor->UserRanges(kSyncStyle))
            want.append({LineOfChar(Editor, r.Start), 160, QStringLiteral("Remove sync range")});
    QList<QObject*> have = GutterObjects(Editor);
    // The comparison goes by index, which works because the objects were created in the order of
    // the list. The hint is not compared, as it follows from the image.
    bool same = have.size() == want.size();
    for (int i = 0; same && i < want.size(); ++i)
        same = have[i]->property("line").toInt() == want[i].Line && have[i]->property("image").toInt() == want[i].Image;
    if (same) return;
    // Deletes at once, not later through the event loop, so pointers to gutter objects held by a
    // caller are invalid after this point.
    qDeleteAll(have);
    Editor->markerDeleteAll(kMarkerCreateSync);
    Editor->markerDeleteAll(kMarkerRemoveSync);
    for (const TObj& w : want) {
        // The editor must be the parent, since GutterObjects finds these objects among its
        // children.
        auto* o = new QObject(Editor);
        o->setObjectName(QStringLiteral("SyncGutterObject"));
        o->setProperty("line", w.Line);
        o->setProperty("image", w.Image);
        o->setProperty("hint", w.Hint);
        DefineMarkerPictures(Editor);
        Editor->markerAdd(w.Line, w.Image == 159 ? kMarkerCreateSync : kMarkerRemoveSync);
    }
}

void TFrmMDIChildWithScript::SyncEditClick(QObject* Sender)
{
    editor::TSyntaxMemo* Editor = UFunc::GetSyntaxMemoFromGutterObject(Sender);
    if (!Editor) return;
    if (Editor->hasSelectedText()) {
        const int from = Editor->ByteToCharPos(long(Editor->SendScintilla(B::SCI_GETSELECTIONSTART)));
        const int to = Editor->ByteToCharPos(long(Editor->SendScintilla(B::SCI_GETSELECTIONEND)));
        Editor->AddUserRange(from, to - from, kSyncStyle);
        // Setting the caret to where it already is drops the selection. Otherwise
        // SMSQLWinGetGutterImage would go on offering to create a range instead of showing the
        // removal of the new one.
        Editor->SetCaretCharPos(Editor->CaretCharPos());
    } else {
        const int line = Sender->property("line").toInt();
        const QList<editor::TUserRange> ranges = Editor->UserRanges(kSyncStyle);
        // The style can only be cleared as a whole here, so the ranges are copied beforehand and
        // those starting on other lines are put back.
        Editor->ClearUserRanges(kSyncStyle);
        for (const editor::TUserRange& r : ranges)
            if (LineOfChar(Editor, r.Start) != line) Editor->AddUserRange(r.Start, r.Length, kSyncStyle);
    }
    // This may delete Sender, so nothing after it may use that object.
    SMSQLWinGetGutterImage(Editor);
}

// ---------------------------------------------------------------------------------------------
// Editor commands

void TFrmMDIChildWithScript::SMSQLWinExecuteCommand(editor::TSyntaxMemo* Editor, int Command, bool& Handled)
{
    const editor::TKeyCommand* c = DM_Pref && DM_Pref->SyntKeyMapping1 ? DM_Pref->SyntKeyMapping1->FindCommand(Command) : nullptr;
    // Handled is left as it came for any command not carried out here, so the caller can tell
    // which ones remain to be done.
    if (!c) return;
    const QString& name = c->Name;
    // The commands the window carries out for its editors.
    const std::pair<const char*, std::function<void()>> windowCommands[] = {
        {"Go to Line Number", [Editor] { UFrmGoToLine::ShowGoToLineDlg(Editor); }},
        {"Comment Lines", [Editor] { UMDIChildClassesCustom::AddSingleLinesCommentCustom(Editor); }},
        {"Uncomment Lines", [Editor] { UMDIChildClassesCustom::DelSingleLinesCommentCustom(Editor); }},
        {"Find Dialog", [this, Editor] { UFrmSearchAndReplaceText::CreateSearchWindow(this, Editor); }},
        {"Replace Dialog", [this, Editor] { UFrmSearchAndReplaceText::CreateSearchWindow(this, Editor); }},
        {"Find Next", [this, Editor] { UFrmSearchAndReplaceText::FindNextF3(this, Editor); }},
        {"Auto Completion", [this, Editor] {
             Editor->setFocus();
             GetAutoCompleteList();
         }},
        {"Code Templates", [this, Editor] {
             Editor->setFocus();
             GetCodeTemplatesList();
         }},
        {"Code Parameters", [Editor] {
             if (DM_Pref && DM_Pref->ParamCompletion1) DM_Pref->ParamCompletion1->ExecuteAtCaret(Editor);
         }},
    };
    for (const auto& [command, run] : windowCommands) {
        // Commands are recognised by their exact name in the key mapping; renaming one there
        // without changing this table would disconnect it.
        if (name != QLatin1String(command)) continue;
        vcl::RunHandled(this, run);
        Handled = true;
        return;
    }
    if (name == QLatin1String("Tab Key") && Editor->hasSelectedText()) {
        // Indent selection: the selected lines move right, the text stays.
        int l1, c1, l2, c2;
        Editor->getSelection(&l1, &c1, &l2, &c2);
        if (l2 > l1 && c2 == 0) --l2;
        // Groups the lines into one step, so that a single undo takes the whole indentation back.
        Editor->beginUndoAction();
        for (int line = l1; line <= l2; ++line) Editor->indent(line);
        Editor->endUndoAction();
        // Indenting shifts the columns, so the lines are selected anew from start to end. Pressing
        // Tab again then indents the same lines once more.
        Editor->setSelection(l1, 0, l2, Editor->LineText(l2).size());
        Handled = true;
        return;
    }
    if (name.startsWith(QLatin1String("Goto Bookmark "))) {
        // The number is the last character of the command's name: "Goto Bookmark 7" gives 7.
        const int n = name.right(1).toInt();
        const int pos = BookmarkCharPos(Editor, n);
        // For a bookmark that is not set the command counts as not handled.
        if (pos < 0) return;
        // Asked before the caret moves, because the answer must describe the view as it was before
        // the jump.
        const bool outside = OutsideView(Editor, pos);
        Editor->SetCaretCharPos(pos);
        if (outside) Editor->CenterCaretLine();
        Handled = true;
        return;
    }
    if (name.startsWith(QLatin1String("Toggle Bookmark "))) {
        const int n = name.right(1).toInt();
        ShowGutter(Editor);
        const int pos = BookmarkCharPos(Editor, n);
        const int caret = Editor->CaretCharPos();
        auto* b = BookmarksOf(Editor);
        // Toggling on the bookmark's own line removes it. On another line SynMemoSetBookmark moves
        // it there, so one number never stands in two places.
        if (pos >= 0 && LineOfChar(Editor, pos) == LineOfChar(Editor, caret)) {
            Editor->markerDeleteHandle(b->Handle[size_t(n)]);
            b->Handle[size_t(n)] = -1;
        } else {
            SynMemoSetBookmark(Editor, n, caret);
        }
        Handled = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

void TFrmMDIChild::SynMemoSetBookmark(editor::TSyntaxMemo* Editor, int Number, int CharPos)
{
    // Number indexes the fixed arrays of ten, so it is checked before anything else uses it.
    if (!Editor || Number < 0 || Number > 9) return;
    auto* b = BookmarksOf(Editor);
    // The old marker must go before its handle is overwritten, or it would stay in the margin with
    // nothing left to remove it by.
    if (b->Handle[size_t(Number)] >= 0) Editor->markerDeleteHandle(b->Handle[size_t(Number)]);
    const int line = LineOfChar(Editor, CharPos);
    b->Column[size_t(Number)] = CharPos - LineStartChar(Editor, line);
    DefineMarkerPictures(Editor);
    // Scintilla's handle stays with the line through edits, so no line number has to be stored. A
    // failed markerAdd returns -1, which reads as not set.
    b->Handle[size_t(Number)] = Editor->markerAdd(line, Number);
}

int TFrmMDIChildWithScript::BookmarkCharPos(editor::TSyntaxMemo* Editor, int Number)
{
    // The one place where a bookmark number becomes a position; -1 covers a bad number, an unset
    // bookmark and a marker that no longer exists.
    if (!Editor || Number < 0 || Number > 9) return -1;
    auto* b = HelperOf<TEditorBookmarks>(Editor);
    if (!b || b->Handle[size_t(Number)] < 0) return -1;
    const int line = Editor->markerLine(b->Handle[size_t(Number)]);
    if (line < 0) return -1;
    // The line may have become shorter since the bookmark was set: a column of 30 in a line that
    // now has 12 characters gives 12, not a position in a later line.
    return LineStartChar(Editor, line) + std::min(b->Column[size_t(Number)], int(Editor->LineText(line).size()));
}

int TFrmMDIChildWithScript::LineUnderMenuPoint(editor::TSyntaxMemo* Editor) const
{
    // A negative y stands for a menu opened by the keyboard, in which case the caret's line is
    // used. Both branches give byte positions, which the next call expects.
    const long pos = FMenuClickPos.y() < 0 ? long(Editor->SendScintilla(B::SCI_GETCURRENTPOS))
                                           : long(Editor->SendScintilla(B::SCI_POSITIONFROMPOINT, long(FMenuClickPos.x()), long(FMenuClickPos.y())));
    return int(Editor->SendScintilla(B::SCI_LINEFROMPOSITION, pos));
}

void TFrmMDIChildWithScript::SetBookmark(QMenu*)
{
    editor::TSyntaxMemo* e = MenuSynMemo();
    if (!e) return;
    // Returns the lowest free number, or -1 when all ten are in use: with 0, 1 and 3 set it gives
    // 2.
    const auto GetMaxBookmark = [e] {
        for (int n = 0; n < 10; ++n)
            if (BookmarkCharPos(e, n) < 0) return n;
        return -1;
    };
    const int n = GetMaxBookmark();
    if (n < 0) return;
    int margins = 0;
    for (int m = 0; m < e->margins(); ++m) margins += e->marginWidth(m);
    // A menu opened by the keyboard sets it at the caret.
    const int pos = FMenuClickPos.y() < 0 ? e->CaretCharPos() : e->CharAtPoint(QPoint(std::max(FMenuClickPos.x(), margins), FMenuClickPos.y()), false);
    // A point with no character under it may give a negative position; the bookmark then goes to
    // the start of the text.
    SynMemoSetBookmark(e, n, std::max(0, pos));
    ShowGutter(e);
}

void TFrmMDIChildWithScript::DeleteBookmark(QMenu*)
{
    editor::TSyntaxMemo* e = MenuSynMemo();
    if (!e) return;
    const int line = LineUnderMenuPoint(e);
    auto* b = BookmarksOf(e);
    // The loop does not stop at the first hit, so all bookmarks standing on the line are removed.
    for (int n = 0; n < 10; ++n) {
        const int pos = BookmarkCharPos(e, n);
        if (pos < 0 || LineOfChar(e, pos) != line) continue;
        e->markerDeleteHandle(b->Handle[size_t(n)]);
        b->Handle[size_t(n)] = -1;
    }
    e->viewport()->update();
}

void TFrmMDIChildWithScript::DeleteAllBookmarks()
{
    // The current editor comes first because this may be run without a menu having been opened
    // over one. The question is asked only when there is an editor to act on.
    editor::TSyntaxMemo* e = FCurrentSynMemo ? FCurrentSynMemo : MenuSynMemo();
    if (!e || !UFunc::UserQ(QStringLiteral("Delete all bookmarks?"))) return;
    auto* b = BookmarksOf(e);
    for (int n = 0; n < 10; ++n) {
        if (b->Handle[size_t(n)] >= 0) e->markerDeleteHandle(b->Handle[size_t(n)]);
        b->Handle[size_t(n)] = -1;
    }
}

void TFrmMDIChildWithScript::InitGotoBookmark(QMenu* MenuItem)
{
    // The entries show line numbers and text, which change with editing, so the submenu is filled
    // anew each time.
    MenuItem->clear();
    editor::TSyntaxMemo* e = MenuSynMemo();
    if (!e) return;
    for (int n = 0; n < 10; ++n) {
        const int pos = BookmarkCharPos(e, n);
        if (pos < 0) continue;
        const int line = LineOfChar(e, pos);
        QString text = e->LineText(line);
        int i = 0;
        while (i < text.size() && text[i].isSpace()) ++i;
        text = text.mid(i);
        // Keeps the text to 20 characters at most: 19 stay whole, while "select * from emp where"
        // is cut to 17 and becomes "select * from emp...".
        if (text.size() >= 20) text = text.left(17) + QStringLiteral("...");
        // Lines are counted from 0 inside the editor and from 1 for the user.
        QString caption = QStringLiteral("%1 - Line %2").arg(n).arg(line + 1);
        // The text is appended after the arg() calls, so a "%1" in the user's line is not taken
        // for a placeholder.
        if (!text.isEmpty()) caption += QStringLiteral(": ") + text;
        QAction* a = MenuItem->addAction(caption);
        a->setObjectName(QStringLiteral("GotoBookmark%1").arg(n));
        if (DM) a->setIcon(DM->ImageList16_Object.Icon(kBookmarkImage + n));
        // Keeps the number and not the position, which is looked up again when the entry is chosen
        // and so follows any change to the text.
        connect(a, &QAction::triggered, this, [e, n] {
            const int p = BookmarkCharPos(e, n);
            if (p < 0) return;
            const bool outside = OutsideView(e, p);
            e->SetCaretCharPos(p);
            if (outside) e->CenterCaretLine();
        });
    }
}

// Whether the line the menu opened on has a bookmark (Set and Delete show by it).
bool TFrmMDIChildWithScript::MenuLineHasBookmark() const
{
    editor::TSyntaxMemo* e = MenuSynMemo();
    if (!e) return false;
    const int line = LineUnderMenuPoint(e);
    for (int n = 0; n < 10; ++n) {
        const int pos = BookmarkCharPos(e, n);
        if (pos >= 0 && LineOfChar(e, pos) == line) return true;
    }
    return false;
}

void TFrmMDIChildWithScript::PopupMenuGutterPopup()
{
    // Worked out once before the items are set, so that exactly one of Set and Delete is visible.
    // Items are found by object name, and one that is absent is skipped.
    const bool onLine = MenuLineHasBookmark();
    const auto act = [this](const char* name) { return PopupMenuGutter->findChild<QAction*>(QLatin1String(name)); };
    if (QAction* a = act("pmgSetBookmark1")) a->setVisible(!onLine);
    if (QAction* a = act("pmgDeleteBookmark1")) a->setVisible(onLine);
    // Filled now, before the user can open the submenu.
    if (auto* m = PopupMenuGutter->findChild<QMenu*>(QStringLiteral("pmgGotoBookmark1"))) InitGotoBookmark(m);
}

void TFrmMDIChildWithScript::BookmarksMDIChild1Click()
{
    // Runs from the submenu's aboutToShow. findChild searches all levels, so items inside the
    // submenu are found from the top menu.
    const bool onLine = MenuLineHasBookmark();
    if (auto* a = PMForText->findChild<QAction*>(QStringLiteral("SetBookmarkMDIChild1"))) a->setVisible(!onLine);
    if (auto* a = PMForText->findChild<QAction*>(QStringLiteral("DeleteBookmarkMDIChild1"))) a->setVisible(onLine);
    if (auto* m = PMForText->findChild<QMenu*>(QStringLiteral("GotoBookmarkMDIChild1"))) InitGotoBookmark(m);
}

// ---------------------------------------------------------------------------------------------
// Menus

void TFrmMDIChildWithScript::CreateNavigationMenus()
{
    const auto icon = [](int index) { return DM ? DM->ImageList16_Object.Icon(index) : QIcon(); };
    const auto find = [this](const char* name) { return PopupMenuGutter->findChild<QAction*>(QLatin1String(name)); };
    // The gutter menu must already hold these actions when this method runs; with a null sender no
    // connection would be made.
    connect(find("pmgSetBookmark1"), &QAction::triggered, this, &TFrmMDIChildWithScript::pmgSetBookmark1Click);
    connect(find("pmgDeleteBookmark1"), &QAction::triggered, this, &TFrmMDIChildWithScript::pmgDeleteBookmark1Click);
    connect(find("pmgDeleteAllBookmarks1"), &QAction::triggered, this, &TFrmMDIChildWithScript::pmgDeleteAllBookmarks1Click);

    const auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        // The object name is what the popup handlers search for later, so it must match the string
        // used there.
        a->setObjectName(QLatin1String(name));
        return a;
    };
    // At the object menu's place for them (after Gutter), else at the end.
    QAction* before = nullptr;
    const QList<QAction*> items = PMForText->actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->objectName() == QLatin1String("NavigationSeparatorMDIChild1")) before = i + 1 < items.size() ? items[i + 1] : nullptr;
    if (!before) PMForText->addSeparator();
    auto* bookmarks = new QMenu(QStringLiteral("Bookmarks"), PMForText);
    // Both submenus are inserted before the same entry, so Bookmarks comes first and Zoom directly
    // after it.
    PMForText->insertMenu(before, bookmarks);
    bookmarks->setObjectName(QStringLiteral("BookmarksMDIChild1"));
    connect(bookmarks, &QMenu::aboutToShow, this, &TFrmMDIChildWithScript::BookmarksMDIChild1Click);
    connect(item(bookmarks, "SetBookmarkMDIChild1", QStringLiteral("Set Bookmark")), &QAction::triggered, this,
            &TFrmMDIChildWithScript::SetBookmarkMDIChild1Click);
    QAction* del = item(bookmarks, "DeleteBookmarkMDIChild1", QStringLiteral("Delete Bookmark"));
    del->setIcon(icon(122));
    connect(del, &QAction::triggered, this, &TFrmMDIChildWithScript::DeleteBookmarkMDIChild1Click);
    QAction* delAll = item(bookmarks, "DeleteAllBookmarksMDIChild1", QStringLiteral("Delete All Bookmarks"));
    delAll->setIcon(icon(122));
    connect(delAll, &QAction::triggered, this, &TFrmMDIChildWithScript::DeleteAllBookmarksMDIChild1Click);
    bookmarks->addMenu(QStringLiteral("Goto Bookmark"))->setObjectName(QStringLiteral("GotoBookmarkMDIChild1"));

    auto* zoom = new QMenu(QStringLiteral("Zoom"), PMForText);
    PMForText->insertMenu(before, zoom);
    zoom->setObjectName(QStringLiteral("ZoomMDIChild1"));
    connect(zoom, &QMenu::aboutToShow, this, &TFrmMDIChildWithScript::ZoomMDIChild1Click);
    // The caption is a placeholder that ZoomMDIChild1Click replaces each time the submenu opens;
    // the entry is for reading only and therefore disabled.
    item(zoom, "ZoomCurrentValueMDIChild1", QStringLiteral("Current Value: 100%"))->setEnabled(false);
    zoom->addSeparator();
    connect(item(zoom, "ZoomIncreaseMDIChild1", QStringLiteral("Increase (Ctrl+Alt+Plus)")), &QAction::triggered, this,
            &TFrmMDIChildWithScript::ZoomIncreaseMDIChild1Click);
    connect(item(zoom, "ZoomDecreaseMDIChild1", QStringLiteral("Decrease (Ctrl+Alt+Minus)")), &QAction::triggered, this,
            &TFrmMDIChildWithScript::ZoomDecreaseMDIChild1Click);
    QAction* reset = item(zoom, "ZoomResetTo100MDIChild1", QStringLiteral("Reset"));
    reset->setShortcut(QKeySequence(Qt::ALT | Qt::Key_0));
    reset->setShortcutContext(Qt::WidgetShortcut);   // the editor's own key does the work
    connect(reset, &QAction::triggered, this, &TFrmMDIChildWithScript::ZoomResetTo100MDIChild1Click);
}

void TFrmMDIChildWithScript::ZoomMDIChild1Click()
{
    editor::TSyntaxMemo* e = MenuSynMemo();
    // A font set in pixels reports a point size of -1, so its pixel size is used instead.
    const auto size = [](const QFont& f) { return f.pointSize() > 0 ? f.pointSize() : f.pixelSize(); };
    const int defaultSize = size(vcl::FontToQFont(Prefs().Font(pfSynMemoDemo)));
    const int current = e ? size(e->Font()) : defaultSize;
    // Each size step counts as 10 percent, not as a ratio. With a default of 10, a current size of
    // 12 gives 100 - (10 - 12) * 10 = 120, and 8 gives 80. Without an editor both sizes are equal
    // and it shows 100.
    if (auto* a = PMForText->findChild<QAction*>(QStringLiteral("ZoomCurrentValueMDIChild1")))
        a->setText(QStringLiteral("Current Value: %1%").arg(100 - (defaultSize - current) * 10));
}
