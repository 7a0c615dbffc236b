// The editor's edits as Scintilla announces them: taken from the event before each edit and
// finished, as Scintilla's own event after it would have done, once the edit is made.

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <utility>

#include "platform/editor/SyntLexer.h"
#include "platform/editor/SyntaxMemo.h"

namespace editor {

namespace {

const QEvent::Type kFinishEdits = QEvent::Type(QEvent::registerEventType());

// Scintilla's event after an edit costs QScintilla a count of the characters before it: typing
// is told at once only this near the start.
constexpr long kTypedNearBytes = 2L << 20;

} // namespace

void TSyntaxMemo::keyPressEvent(QKeyEvent* e)
{
    using Base = QsciScintillaBase;
    const QString text = e->text();
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool typing = plain && ((!text.isEmpty() && text[0] >= u' ' && text[0] != u'\x7f') || e->key() == Qt::Key_Backspace ||
                                  e->key() == Qt::Key_Delete);
    const long mask = long(Base::SendScintilla(SCI_GETMODEVENTMASK));
    if (!typing || !FSyntLexer || (mask & SC_MOD_INSERTTEXT) || Base::SendScintilla(SCI_GETCURRENTPOS) > kTypedNearBytes) {
        QsciScintilla::keyPressEvent(e);
        return;
    }
    FinishEdits();
    Base::SendScintilla(SCI_SETMODEVENTMASK, mask | SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT);
    // A handler of the typed character may close the editor.
    const QPointer<TSyntaxMemo> self(this);
    QsciScintilla::keyPressEvent(e);
    if (self) Base::SendScintilla(SCI_SETMODEVENTMASK, mask);
}

void TSyntaxMemo::EditComing(int position, int type, const char* text, int length)
{
    using Base = QsciScintillaBase;
    // With every event switched on (an assistive tool listens) Scintilla tells the edit itself.
    if (Base::SendScintilla(SCI_GETMODEVENTMASK) & SC_MOD_INSERTTEXT) return;
    // The edit before this one is made by now.
    FinishEdit();
    FEdit.Pending = true;
    FEdit.Type = type;
    FEdit.Position = position;
    FEdit.Length = length;
    FEdit.DocLength = long(Base::SendScintilla(SCI_GETLENGTH));
    FEdit.Lines = long(Base::SendScintilla(SCI_GETLINECOUNT));
    FEdit.LineStatesOff = FLineStatesOff;
    // What a deletion takes is gone once it is made (a user's deletion announces no text).
    if (type & SC_MOD_BEFOREDELETE) {
        const char* bytes = text ? text : reinterpret_cast<const char*>(Base::SendScintilla(SCI_GETRANGEPOINTER, long(position), long(length)));
        FEdit.Deleted = QByteArray(bytes, length);
    }
    // At the latest the event loop finishes it.
    if (!FFinishPosted) {
        FFinishPosted = true;
        QCoreApplication::postEvent(this, new QEvent(kFinishEdits));
    }
}

void TSyntaxMemo::FinishEdits()
{
    if (!FEdit.Pending) return;
    // An edit announced and not yet made leaves the document's length as it was.
    const long made = FEdit.DocLength + (FEdit.Type & SC_MOD_BEFOREINSERT ? FEdit.Length : -FEdit.Length);
    if (long(QsciScintillaBase::SendScintilla(SCI_GETLENGTH)) == made) FinishEdit();
}

void TSyntaxMemo::FinishEdit()
{
    using Base = QsciScintillaBase;
    if (!FEdit.Pending) return;
    FEdit.Pending = false;
    const bool insert = FEdit.Type & SC_MOD_BEFOREINSERT;
    // The event Scintilla would have sent: the inserted bytes lie in the document, the deleted
    // ones were kept.
    const QByteArray deleted = std::exchange(FEdit.Deleted, QByteArray());
    const char* text = insert ? reinterpret_cast<const char*>(Base::SendScintilla(SCI_GETRANGEPOINTER, FEdit.Position, FEdit.Length))
                              : deleted.constData();
    const int type = (insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT) | (FEdit.Type & (SC_PERFORMED_USER | SC_PERFORMED_UNDO | SC_PERFORMED_REDO));
    const int linesAdded = int(long(Base::SendScintilla(SCI_GETLINECOUNT)) - FEdit.Lines);
    const bool statesOff = std::exchange(FLineStatesOff, FEdit.LineStatesOff);
    emit SCN_MODIFIED(int(FEdit.Position), type, text, int(FEdit.Length), linesAdded, 0, 0, 0, 0, 0);
    FLineStatesOff = statesOff;
}

bool TSyntaxMemo::event(QEvent* e)
{
    if (e->type() == kFinishEdits) {
        FFinishPosted = false;
        FinishEdits();
        return true;
    }
    const bool result = QsciScintilla::event(e);
    FinishEdits();
    return result;
}

bool TSyntaxMemo::viewportEvent(QEvent* e)
{
    // Painting (and the styling it asks for) sees the finished edit; a key, click or drop
    // that edited is finished before it returns.
    FinishEdits();
    const bool result = QsciScintilla::viewportEvent(e);
    FinishEdits();
    return result;
}

// QsciScintilla's editing slots: each edit is finished before the caller goes on.

void TSyntaxMemo::append(const QString& text)
{
    QsciScintilla::append(text);
    FinishEdits();
}

void TSyntaxMemo::clear()
{
    QsciScintilla::clear();
    FinishEdits();
}

void TSyntaxMemo::cut()
{
    QsciScintilla::cut();
    FinishEdits();
}

void TSyntaxMemo::paste()
{
    QsciScintilla::paste();
    FinishEdits();
}

void TSyntaxMemo::insert(const QString& text)
{
    QsciScintilla::insert(text);
    FinishEdits();
}

void TSyntaxMemo::insertAt(const QString& text, int line, int index)
{
    QsciScintilla::insertAt(text, line, index);
    FinishEdits();
}

void TSyntaxMemo::undo()
{
    QsciScintilla::undo();
    FinishEdits();
}

void TSyntaxMemo::redo()
{
    QsciScintilla::redo();
    FinishEdits();
}

void TSyntaxMemo::removeSelectedText()
{
    QsciScintilla::removeSelectedText();
    FinishEdits();
}

void TSyntaxMemo::replaceSelectedText(const QString& text)
{
    QsciScintilla::replaceSelectedText(text);
    FinishEdits();
}

void TSyntaxMemo::setText(const QString& text)
{
    QsciScintilla::setText(text);
    FinishEdits();
}

void TSyntaxMemo::replace(const QString& replaceStr)
{
    QsciScintilla::replace(replaceStr);
    FinishEdits();
}

void TSyntaxMemo::indent(int line)
{
    QsciScintilla::indent(line);
    FinishEdits();
}

void TSyntaxMemo::unindent(int line)
{
    QsciScintilla::unindent(line);
    FinishEdits();
}

void TSyntaxMemo::setIndentation(int line, int indentation)
{
    QsciScintilla::setIndentation(line, indentation);
    FinishEdits();
}

} // namespace editor
