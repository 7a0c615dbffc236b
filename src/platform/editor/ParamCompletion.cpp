#include "platform/editor/ParamCompletion.h"

#include <QTimer>

#include "platform/editor/SyntaxMemo.h"

namespace editor {

TParamCompletion::TParamCompletion(QObject* owner) : QObject(owner), FTimer(new QTimer(this))
{
    Font.Name = QStringLiteral("Arial");
    Font.Size = 10;
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (FPending) ExecuteAtCaret(FPending);
    });
}

bool TParamCompletion::Execute(const QString& FuncName, int aPos)
{
    Variants.clear();
    if (OnGetParams) OnGetParams(this, FuncName, aPos);
    if (Variants.isEmpty() || !Editor) {
        Hide();
        return false;
    }
    Show();
    return true;
}

void TParamCompletion::Show()
{
    Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPSETBACK, vcl::ColorToQColor(Color));
    FTip = Variants.join(u'\n').toUtf8();
    Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW,
                          Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), FTip.constData());
    Follow();
}

bool TParamCompletion::ExecuteAtCaret(TSyntaxMemo* memo)
{
    if (!memo) return false;
    // Only the lines just before the caret are read: a call opened further back has no hint.
    const long caret = memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long back = memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, std::max(0L, caret - kLookBack));
    const long from = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, back);
    const QString text = memo->text(int(from), int(caret));
    // The innermost call still open at the caret.
    int depth = 0, open = -1;
    for (int i = int(text.size()) - 1; i >= 0 && open < 0; --i) {
        const QChar c = text[i];
        if (c == u')') ++depth;
        else if (c == u'(' && depth-- == 0) open = i;
        else if (c == u';') break;
    }
    if (open < 0) return false;
    const QString name = NameBefore(text, open);
    if (name.isEmpty()) return false;
    const long openByte = from + long(QStringView(text).left(open).toUtf8().size());
    // A call without a hint inside a shown one leaves the shown one.
    const QStringList shown = Variants;
    const QPointer<TSyntaxMemo> was = Editor;
    Editor = memo;
    Variants.clear();
    if (OnGetParams) OnGetParams(this, name, memo->ByteToCharPos(openByte));
    if (Variants.isEmpty()) {
        Variants = shown;
        Editor = was;
        return false;
    }
    if (was && was != memo) was->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
    FOpen = openByte;
    Show();
    return true;
}

void TParamCompletion::Hide()
{
    FOpen = -1;
    FHighlighted.clear();
    FTimer->stop();
    if (Editor) Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
}

bool TParamCompletion::Visible() const
{
    return Editor && Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE) != 0;
}

void TParamCompletion::Attach(TSyntaxMemo* memo)
{
    if (!memo || memo->property("paramCompletion").toBool()) return;
    memo->setProperty("paramCompletion", true);
    connect(memo, &QsciScintillaBase::SCN_CHARADDED, this, [this, memo](int ch) { CharAdded(memo, ch); });
    connect(memo, &TSyntaxMemo::CaretPosChanged, this, [this, memo] {
        if (memo == Editor && FOpen >= 0) Follow();
    });
}

void TParamCompletion::CharAdded(TSyntaxMemo* memo, int ch)
{
    if (ch == '(' && AutomaticallyActivated) {
        FPending = memo;
        FTimer->start(std::max(0, Delay));
        return;
    }
    if (memo == Editor && FOpen >= 0) Follow();
}

void TParamCompletion::Follow()
{
    if (!Editor || FOpen < 0) return;
    // The call's text from its "(" to the caret.
    const long caret = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const QString text = caret > FOpen ? Editor->text(int(FOpen), int(caret)) : QString();
    const int index = ParameterAt(text, 0, int(text.size()), Separator.isEmpty() ? QChar(u',') : Separator[0]);
    if (index < 0) {
        Hide();
        return;
    }
    // The parameter in the first line that has that many.
    int lineStart = 0;
    const char sep = Separator.isEmpty() ? ',' : char(Separator[0].toLatin1());
    while (lineStart <= FTip.size()) {
        int lineEnd = FTip.indexOf('\n', lineStart);
        if (lineEnd < 0) lineEnd = int(FTip.size());
        int start = lineStart, n = 0;
        for (int i = lineStart; i < lineEnd && n < index; ++i)
            if (FTip[i] == sep) {
                ++n;
                start = i + 1;
            }
        if (n == index) {
            while (start < lineEnd && FTip[start] == ' ') ++start;
            int end = FTip.indexOf(sep, start);
            if (end < 0 || end > lineEnd) end = lineEnd;
            Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPSETHLT, static_cast<unsigned long>(start), static_cast<long>(end));
            FHighlighted = QString::fromUtf8(FTip.mid(start, end - start));
            return;
        }
        lineStart = lineEnd + 1;
    }
    Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPSETHLT, 0UL, 0L);
    FHighlighted.clear();
}

int TParamCompletion::ParameterAt(const QString& Text, int Open, int Pos, QChar Separator)
{
    if (Open < 0 || Open >= Text.size() || Text[Open] != u'(' || Pos <= Open) return -1;
    int depth = 0, index = 0;
    QChar quote;
    for (int i = Open + 1; i < Pos && i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') quote = c;
        else if (c == u'(') ++depth;
        else if (c == u')' && depth-- == 0) return -1;
        else if (c == Separator && depth == 0) ++index;
    }
    return index;
}

QString TParamCompletion::NameBefore(const QString& Text, int Pos)
{
    int end = std::min(Pos, int(Text.size()));
    while (end > 0 && Text[end - 1].isSpace()) --end;
    int start = end;
    bool quoted = false;
    while (start > 0) {
        const QChar c = Text[start - 1];
        if (c == u'"') quoted = !quoted;
        else if (!quoted && !(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'.')) break;
        --start;
    }
    return Text.mid(start, end - start);
}

} // namespace editor
