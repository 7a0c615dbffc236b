#pragma once
// The program's code editor over QScintilla. Kept thin on purpose: text, caret,
// selection, read-only and font now; lexers, completion and hints plug in later
// as further members without changing what is here.

#include <QFont>
#include <QString>
#include <Qsci/qsciscintilla.h>

namespace editor {

// A caret position: X the column, Y the line, both counted from 0 in characters.
struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

class TSyntaxMemo : public QsciScintilla {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TSyntaxMemo(QWidget* parent = nullptr);
    ~TSyntaxMemo() override;

    QString Text() const { return text(); }
    void SetText(const QString& value);

    // Lines as a string list counts them: an empty text has none, and a final
    // line break does not begin another line.
    int LinesCount() const;
    // Text of a line counted from 0, without its line break; empty out of range.
    QString LineText(int line) const;

    // The caret, 0-based. Setting it clamps the line to the text and the column
    // to the line's end, clears the selection and scrolls the caret into view.
    TPoint CaretPos() const;
    void SetCaretPos(const TPoint& pos);

    QString SelText() const { return selectedText(); }
    // Replaces the selection (inserts at the caret when nothing is selected).
    void SetSelText(const QString& value);
    void SelectAll() { selectAll(true); }

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }

    QFont Font() const { return FFont; }
    void SetFont(const QFont& value);

private:
    int LineLength(int line) const;   // characters without the line break

    QFont FFont;
};

} // namespace editor
