// The editors of a script window: their events, keys, zoom, menus and drag and drop.

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QWheelEvent>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFrmGoToLine.h"
#include "core/UCompletionList.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/editor/ParamCompletion.h"
#include "framework/UMDIChildClassesCustom.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace {

// Bounds for the zoom steps, in whichever unit the editor's font uses, points or pixels. They stop
// a step but do not pull a size back: at 40, ZoomIncrease does nothing and ZoomDecrease goes to
// 39.
constexpr int kMinZoomSize = 5;
constexpr int kMaxZoomSize = 32;
// Dynamic property that links SetTextPopupMenu to the context menu handler. The handler reads it
// at the click, so an editor can be marked before or after its events are wired.
const char* const kTextMenuProperty = "kestrinTextMenu";

// QFont reports a point size of -1 when the font was set in pixels, so a positive value tells the
// unit. SetFontSize makes the same test, which lets a size read here be written back in the same
// unit.
int FontSize(const QFont& f)
{
    return f.pointSize() > 0 ? f.pointSize() : f.pixelSize();
}

// Changes a copy of the current font, so family, weight and style survive the zoom.
void SetFontSize(editor::TSyntaxMemo* Editor, int size)
{
    QFont f = Editor->Font();
    if (f.pointSize() > 0) f.setPointSize(size);
    else f.setPixelSize(size);
    Editor->SetFont(f);
}

// The window keys of an editor: the modifiers without the keypad flag, and whether
// the key came from the keypad.
struct TWindowKey {
    // None means that the key is no window key; eventFilter and FormKeyDown then let it through.
    enum { None, ZoomReset, ZoomIn, ZoomOut, LineComments } Kind = None;
};

// The modifiers are compared for equality, so an extra one disqualifies the key: Ctrl+Shift with
// keypad minus gives None. That also keeps Ctrl+Alt+minus (zoom out) apart from Ctrl+minus
// (comments).
TWindowKey WindowKeyOf(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool keypad = mods.testFlag(Qt::KeypadModifier);
    // Qt reports the keypad as a modifier. With the flag removed, Alt+0 works from both the digit
    // row and the keypad, while the plus and minus keys ask for the keypad separately.
    const Qt::KeyboardModifiers base = mods & ~Qt::KeypadModifier;
    TWindowKey k;
    if (e->key() == Qt::Key_0 && base == Qt::AltModifier) k.Kind = TWindowKey::ZoomReset;
    else if (keypad && e->key() == Qt::Key_Plus && base == (Qt::ControlModifier | Qt::AltModifier)) k.Kind = TWindowKey::ZoomIn;
    else if (keypad && e->key() == Qt::Key_Minus && base == (Qt::ControlModifier | Qt::AltModifier)) k.Kind = TWindowKey::ZoomOut;
    else if (keypad && e->key() == Qt::Key_Minus && base == Qt::ControlModifier) k.Kind = TWindowKey::LineComments;
    return k;
}

// Takes Ctrl+G or Alt+G, but not both modifiers together and not with Shift or Meta. The mask
// drops flags such as the keypad one before the comparison.
bool IsGoToLineKey(const QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    return e->key() == Qt::Key_G && (mods == Qt::ControlModifier || mods == Qt::AltModifier);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Menus

void TFrmMDIChildWithScript::CreateEditorMenus()
{
    // Without the data module the items get an empty icon, so the menus can still be built.
    const auto icon = [](int index) { return DM ? DM->ImageList16_Object.Icon(index) : QIcon(); };
    // The object name allows the action to be looked up later among the menu's children.
    const auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };

    PopupMenuGutter = new QMenu(this);
    PopupMenuGutter->setObjectName(QStringLiteral("PopupMenuGutter"));
    // Bookmark items; CreateNavigationMenus gives them their work.
    item(PopupMenuGutter, "pmgSetBookmark1", QStringLiteral("Set Bookmark"));
    item(PopupMenuGutter, "pmgDeleteBookmark1", QStringLiteral("Delete Bookmark"))->setIcon(icon(122));
    item(PopupMenuGutter, "pmgDeleteAllBookmarks1", QStringLiteral("Delete All Bookmarks"))->setIcon(icon(122));
    // addMenu returns the submenu, so the name belongs to the submenu and not to the action that
    // opens it.
    PopupMenuGutter->addMenu(QStringLiteral("Goto Bookmark "))->setObjectName(QStringLiteral("pmgGotoBookmark1"));
    PopupMenuGutter->addSeparator();
    connect(item(PopupMenuGutter, "pmgClearLineStatus1", QStringLiteral("Clear Line Status")), &QAction::triggered,
            this, &TFrmMDIChildWithScript::pmgClearLineStatus1Click);
    connect(PopupMenuGutter, &QMenu::aboutToShow, this, &TFrmMDIChildWithScript::PopupMenuGutterPopup);

    PMForText = new QMenu(this);
    PMForText->setObjectName(QStringLiteral("PMForText"));
    CreateObjectMenuItems();
    // Must follow the creation of the gutter items above, because it gives the bookmark items
    // their work.
    CreateNavigationMenus();
}

// Gives the editor PMForText on a right click in its text. An unmarked editor gets its own
// standard menu instead.
void TFrmMDIChildWithScript::SetTextPopupMenu(editor::TSyntaxMemo* Editor)
{
    Editor->setProperty(kTextMenuProperty, true);
}

void TFrmMDIChildWithScript::pmgClearLineStatus1Click()
{
    // The menu may have been opened over an editor that is not the current one, so the clicked
    // editor has priority. The current one serves when no context menu has been opened yet.
    editor::TSyntaxMemo* e = FMenuSynMemo ? FMenuSynMemo : FCurrentSynMemo;
    if (e) e->ResetLineStates();
}

// ---------------------------------------------------------------------------------------------
// Wiring an editor

void TFrmMDIChildWithScript::InitSynMemoEvents(editor::TSyntaxMemo* Editor, bool SetAnalyzer)
{
    using M = editor::TSyntaxMemo;
    // 1. The shared SQL and PL/SQL analyzer (it colours, folds and marks the text) and styles.
    if (SetAnalyzer && DM) {
        // Skipped when the caller passes false for SetAnalyzer or the data module is absent; the
        // editor then keeps the analyzer and styles it has.
        Editor->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
        for (const editor::TUserStyle& style : DM->UserStyles) Editor->DefineUserStyle(style);
    }

    // 2. Search marks: a light green background.
    Editor->DefineUserStyle({QStringLiteral("StyleSearchMark"), QsciScintilla::FullBoxIndicator,
                             vcl::ColorToQColor(10223515), true});

    // 3. The window's handlers. Painting staples, gutter images, style entries and token
    //    hints ask the window once the editor paints with its analyzer.
    connect(Editor, &M::Enter, this, [this, Editor] { SMSQLWinEnter(Editor); });
    // The lambdas hold the raw Editor pointer. That works because Qt drops the connection when
    // either the editor or the window is destroyed. These connections have no guard, so a second
    // call for the same editor would run the handlers twice.
    connect(Editor, &M::MouseDown, this, [this, Editor](QMouseEvent* e) { SMSQLWinMouseDown(Editor, e); });
    connect(Editor, &M::MouseMove, this, [this, Editor](QMouseEvent* e) { SMSQLWinMouseMove(Editor, e); });
    connect(Editor, &M::MouseEnter, this, [this, Editor] { SMSQLWinMouseEnter(Editor); });
    connect(Editor, &M::MouseLeave, this, [this, Editor] { SMSQLWinMouseLeave(Editor); });
    connect(Editor, &QsciScintilla::selectionChanged, this, [this, Editor] { SMSQLWinSelectionChanged(Editor); });

    // 4. A handler the descendant connected already stays the only one.
    if (!Editor->HasHandler(QMetaMethod::fromSignal(&M::DragOver)))
        connect(Editor, &M::DragOver, this,
                [this, Editor](QDragMoveEvent* e, bool& accept) { SMSQLWinDragOver(Editor, e, accept); });
    // A descendant has to connect its own handler before it calls this method. One connected
    // afterwards would run in addition to the default handler, not in its place.
    if (!Editor->HasHandler(QMetaMethod::fromSignal(&M::DragDrop)))
        connect(Editor, &M::DragDrop, this,
                [this, Editor](QDropEvent* e, bool& handled) { SMSQLWinDragDrop(Editor, e, handled); });
    if (!Editor->HasHandler(QMetaMethod::fromSignal(&M::CaretPosChanged)))
        connect(Editor, &M::CaretPosChanged, this, [this, Editor] { SMSQLWinCaretPosChanged(Editor); });

    // 5. The wheel.
    InitSynMemoEventsMouseWheel(Editor);

    // 6. The user's editor keys (two-stroke keys too), and the gutter and text menus.
    if (DM_Pref && DM_Pref->SyntKeyMapping1 && !KeyDispatcherOf(Editor)) {
        // The condition above looks for a dispatcher among the editor's direct children, so an
        // editor that already has one keeps it and keys are not dispatched twice.
        auto* keys = new editor::TKeyDispatcher(Editor, DM_Pref->SyntKeyMapping1, Editor);
        keys->MacroRecorder = DM_Pref->ecMacroRecorder1;
        keys->AutoReplace = DM_Pref->SyntAutoReplace1;
        // Routes editor commands through the window first; handled is passed by reference so that
        // SMSQLWinExecuteCommand can report back.
        keys->OnBeforeCommand = [this, Editor](int command, bool& handled) {
            SMSQLWinExecuteCommand(Editor, command, handled);
        };
    }
    // The parameter hints open after a typed "(".
    if (DM_Pref && DM_Pref->ParamCompletion1) DM_Pref->ParamCompletion1->Attach(Editor);
    // The window's own keys come before the editor's (installed after the dispatcher,
    // this filter runs first).
    Editor->installEventFilter(this);
    // With this policy Qt emits customContextMenuRequested instead of letting the widget open its
    // own menu. The handler below depends on it.
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this, [this, Editor](const QPoint& pos) {
        int gutter = 0;
        // The gutter is as wide as the margins together. With margins of 40, 16 and 12 pixels the
        // sum is 68: a click at x = 67 opens the gutter menu, one at x = 68 belongs to the text.
        for (int m = 0; m < Editor->margins(); ++m) gutter += Editor->marginWidth(m);
        // Stored before a menu opens, because popup returns at once and the menu actions run
        // later. pmgClearLineStatus1Click reads the editor from here.
        FMenuSynMemo = Editor;
        // Kept in the editor's own coordinates, whereas the menus need the global position
        // computed next.
        FMenuClickPos = pos;
        const QPoint at = Editor->mapToGlobal(pos);
        if (pos.x() < gutter) {
            if (PopupMenuGutter) PopupMenuGutter->popup(at);
        } else if (Editor->property(kTextMenuProperty).toBool()) {
            if (PMForText) PMForText->popup(at);
        }
        else if (QMenu* standard = Editor->createStandardContextMenu()) {
            // A new standard menu is created per click and belongs to the caller. It cannot be
            // deleted after popup, which does not wait, so it deletes itself on closing.
            standard->setAttribute(Qt::WA_DeleteOnClose);
            standard->popup(at);
        }
    });

    // 7. Coding and line breaks.
    InitSynMemoCoding(Editor);

    // 8. Ctrl+click and links, hints, marks, staples, synchronised editing, bookmarks.
    InitSynMemoNavigation(Editor);
}

void TFrmMDIChildWithScript::InitSynMemoEventsMouseWheel(editor::TSyntaxMemo* Editor)
{
    connect(Editor, &editor::TSyntaxMemo::MouseWheel, this,
            [this, Editor](QWheelEvent* e, bool& handled) { SMSQLWinMouseWheel(Editor, e, handled); });
}

editor::TKeyDispatcher* TFrmMDIChildWithScript::KeyDispatcherOf(editor::TSyntaxMemo* Editor) const
{
    // Returns null for a null editor and for one that has no dispatcher. The search stays with
    // direct children, so a dispatcher of a nested widget is not taken for this editor's.
    return Editor ? Editor->findChild<editor::TKeyDispatcher*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Editor events

void TFrmMDIChildWithScript::SMSQLWinEnter(editor::TSyntaxMemo* Editor)
{
    // The switch comes first, so that the editor is already the current one when its caret
    // position is handled.
    SetCurrentSynMemo(Editor);
    SMSQLWinCaretPosChanged(Editor);
}

void TFrmMDIChildWithScript::SMSQLWinSelectionChanged(editor::TSyntaxMemo* Editor)
{
    // Called directly and not through the CaretPosChanged signal, as in SMSQLWinEnter. It
    // therefore runs even for an editor whose descendant connected its own caret handler.
    SMSQLWinCaretPosChanged(Editor);
}

void TFrmMDIChildWithScript::SMSQLWinMouseWheel(editor::TSyntaxMemo* Editor, QWheelEvent* Event, bool& Handled)
{
    // Ctrl alone zooms; the editor's own magnification never does (Ctrl with Shift or Alt
    // does nothing).
    if (!Event->modifiers().testFlag(Qt::ControlModifier)) return;
    // Set before the exact test below, so Ctrl+Shift with the wheel is swallowed here and does not
    // reach the editor's own magnification.
    Handled = true;
    if (Event->modifiers() != Qt::ControlModifier) return;
    // Just the sign counts: a delta of 120 and one of 360 both change the size by one step. A
    // purely horizontal turn gives 0 and changes nothing.
    const int delta = Event->angleDelta().y();
    if (delta > 0) ZoomIncrease(Editor);
    else if (delta < 0) ZoomDecrease(Editor);
}

void TFrmMDIChildWithScript::SMSQLWinDragOver(editor::TSyntaxMemo*, QDragMoveEvent* Event, bool& Accept)
{
    // Written in both cases, so a drag without data or of another type is refused.
    // SMSQLWinDragDrop repeats the test for the drop itself.
    Accept = Event->mimeData() && Event->mimeData()->hasFormat(QLatin1String(UObjectsOperations::ObjectTreeDragType()));
}

void TFrmMDIChildWithScript::SMSQLWinDragDrop(editor::TSyntaxMemo* Editor, QDropEvent* Event, bool& Handled)
{
    // A foreign drop leaves Handled as it came in, and the current editor does not change.
    if (!Event->mimeData() || !Event->mimeData()->hasFormat(QLatin1String(UObjectsOperations::ObjectTreeDragType())))
        return;
    // The drop counts as handled even if no drop menu is routed, so the dragged data is not left
    // to the editor's default treatment.
    Handled = true;
    SetCurrentSynMemo(Editor);
    if (UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::PopupDropMenu))
        UObjectsOperations::Routes().PopupDropMenu(Editor, Editor->mapToGlobal(Event->position().toPoint()));
}

// ---------------------------------------------------------------------------------------------
// Keys and zoom

bool TFrmMDIChildWithScript::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        // The release is reported to the code assistant but not consumed; it continues to the base
        // class.
        if (qobject_cast<editor::TSyntaxMemo*>(watched)) CodeAssistantKeyUp(static_cast<QKeyEvent*>(event));
        return TFrmMDIChild::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return TFrmMDIChild::eventFilter(watched, event);
    auto* memo = qobject_cast<editor::TSyntaxMemo*>(watched);
    if (!memo) return TFrmMDIChild::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the
    // key arrive as a normal KeyPress, which does the work further down. A new window key must
    // therefore be known in both places, or a shortcut elsewhere may take it.
    if (event->type() == QEvent::ShortcutOverride) {
        // These keys belong to the editor, not to shortcuts of other windows.
        if (WindowKeyOf(key).Kind == TWindowKey::None && !UFrmSearchAndReplaceText::IsSearchKey(key)
            && !IsGoToLineKey(key) && !CodeAssistantKey(key))
            return false;
        key->accept();
        return true;
    }
    // The completion list's keys come first: an Escape that closes it goes no further.
    if (CodeAssistantKeyDown(key, memo)) {
        key->accept();
        return true;
    }
    // The search window's keys: Ctrl+F, Ctrl+R, F3, Escape while it shows.
    if (UFrmSearchAndReplaceText::SearchKeyDown(this, memo, key)) return true;
    if (IsGoToLineKey(key)) {
        // A local copy, because the event's key cannot be changed. The dialog call can set it to 0
        // to show that the key was used.
        int k = key->key();
        vcl::RunHandled(this, [&] { UFrmGoToLine::ShowGoToLineDialog(k, key->modifiers(), memo); });
        // If k is still Key_G (71), the result is false and the key travels on to the editor.
        return k == 0;
    }
    return FormKeyDown(key, memo);
}

// Names the keys to claim in the ShortcutOverride stage; it performs no action. Ctrl+Space and F6
// count at any time, the list keys just while the list is visible, so arrows, Enter and Tab
// otherwise keep their usual path.
bool TFrmMDIChildWithScript::CodeAssistantKey(const QKeyEvent* Key) const
{
    const Qt::KeyboardModifiers mods = Key->modifiers() & ~Qt::KeypadModifier;
    // F6 is tested without its modifiers, so Shift+F6 matches as well.
    if ((Key->key() == Qt::Key_Space && mods == Qt::ControlModifier) || Key->key() == Qt::Key_F6) return true;
    return PanelDropDownList->isVisible()
        && (Key->key() == Qt::Key_Escape || Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter
            || Key->key() == Qt::Key_Tab || Key->key() == Qt::Key_Space || Key->key() == Qt::Key_Up
            || Key->key() == Qt::Key_Down);
}

// Returns true when the key was taken. A zoom key is taken even if the zoom preference is off and
// the size stays the same. Without an editor argument the focused editor is used.
bool TFrmMDIChildWithScript::FormKeyDown(QKeyEvent* Key, editor::TSyntaxMemo* Editor)
{
    editor::TSyntaxMemo* e = Editor ? Editor : FocusedSynMemo();
    if (!e) return false;
    switch (WindowKeyOf(Key).Kind) {
    case TWindowKey::None: return false;
    case TWindowKey::ZoomReset: ZoomReset(e); break;
    case TWindowKey::ZoomIn: ZoomIncrease(e); break;
    case TWindowKey::ZoomOut: ZoomDecrease(e); break;
    case TWindowKey::LineComments: {
        // Without an analyzer, or with one that defines no line comment, the SQL marker is used.
        const QString mark = e->SyntAnalyzer() && !e->SyntAnalyzer()->LineComment.isEmpty()
            ? e->SyntAnalyzer()->LineComment : QStringLiteral("--");
        // The selection decides if there is one, otherwise the line with the caret.
        const QString text = e->hasSelectedText() ? e->SelText() : e->LineText(e->CaretPos().Y);
        int i = 0;
        while (i < text.size() && text[i].isSpace()) ++i;
        // The first text after leading white space, line breaks included, chooses the direction
        // for the whole selection. "  -- a" gives i = 2 and removes the comments; "a" followed by
        // a line "-- b" adds them. Blank text leaves an empty view, which does not start with the
        // marker, so comments are added.
        if (QStringView(text).mid(i).startsWith(mark)) UMDIChildClassesCustom::DelSingleLinesCommentCustom(e);
        else UMDIChildClassesCustom::AddSingleLinesCommentCustom(e);
        break;
    }
    }
    Key->accept();
    return true;
}

editor::TSyntaxMemo* TFrmMDIChildWithScript::FocusedSynMemo() const
{
    // Null when the window's focus widget is missing or is not an editor; the callers then do
    // nothing.
    return qobject_cast<editor::TSyntaxMemo*>(focusWidget());
}

void TFrmMDIChildWithScript::ZoomIncrease(editor::TSyntaxMemo* Editor)
{
    if (!Editor) Editor = FocusedSynMemo();
    // The preference switches zooming off for wheel and keys alike, since both end in these zoom
    // methods.
    if (!Editor || !Prefs().Get(Pref::CBUIEditorScrollText)) return;
    const int size = FontSize(Editor->Font());
    if (size < kMaxZoomSize) SetFontSize(Editor, size + 1);
}

void TFrmMDIChildWithScript::ZoomDecrease(editor::TSyntaxMemo* Editor)
{
    if (!Editor) Editor = FocusedSynMemo();
    if (!Editor || !Prefs().Get(Pref::CBUIEditorScrollText)) return;
    const int size = FontSize(Editor->Font());
    // Size 6 becomes 5, and 5 stays.
    if (size > kMinZoomSize) SetFontSize(Editor, size - 1);
}

void TFrmMDIChildWithScript::ZoomReset(editor::TSyntaxMemo* Editor)
{
    if (!Editor) Editor = FocusedSynMemo();
    if (!Editor || !Prefs().Get(Pref::CBUIEditorScrollText)) return;
    // Takes just the size from the preference font; the editor keeps its family and style. The
    // zoom bounds are not applied here.
    SetFontSize(Editor, FontSize(vcl::FontToQFont(Prefs().Font(pfSynMemoDemo))));
}
