#include "platform/editor/SyntaxMemo.h"

#include <QFontDatabase>
#include <algorithm>

namespace editor {

TSyntaxMemo::TSyntaxMemo(QWidget* parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setEolMode(EolWindows);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    SetFont(font);
}

TSyntaxMemo::~TSyntaxMemo() = default;

void TSyntaxMemo::SetText(const QString& value)
{
    setText(value);
}

int TSyntaxMemo::LinesCount() const
{
    const int n = lines();
    if (n <= 1) return length() == 0 ? 0 : 1;
    // Scintilla counts the empty line after a final line break; a string list does not.
    return LineLength(n - 1) == 0 ? n - 1 : n;
}

int TSyntaxMemo::LineLength(int line) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    return int(SendScintilla(SCI_COUNTCHARACTERS, start, end));
}

QString TSyntaxMemo::LineText(int line) const
{
    if (line < 0 || line >= lines()) return QString();
    QString s = text(line);
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    return s;
}

TPoint TSyntaxMemo::CaretPos() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, pos));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    return TPoint{int(SendScintilla(SCI_COUNTCHARACTERS, start, pos)), line};
}

void TSyntaxMemo::SetCaretPos(const TPoint& pos)
{
    const int line = std::clamp(pos.Y, 0, std::max(0, lines() - 1));
    const int column = std::clamp(pos.X, 0, LineLength(line));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long target = SendScintilla(SCI_POSITIONRELATIVE, start, column);
    SendScintilla(SCI_GOTOPOS, column == 0 ? start : target);
}

void TSyntaxMemo::SetSelText(const QString& value)
{
    if (hasSelectedText()) {
        replaceSelectedText(value);
    } else {
        insert(value);
        SendScintilla(SCI_GOTOPOS, SendScintilla(SCI_GETCURRENTPOS) + long(value.toUtf8().size()));
    }
}

void TSyntaxMemo::SetFont(const QFont& value)
{
    FFont = value;
    setFont(value);
    setMarginsFont(value);
}

} // namespace editor
