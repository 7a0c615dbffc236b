#pragma once
// A hex editor of its own (Debian has no Qt hex widget): a scroll area that
// paints only the rows in sight, each row one string of offset, hex pairs and
// characters, so a 100 MB value costs nothing until it is scrolled to. The
// bytes are held as one implicitly shared QByteArray: SetData and Data copy no
// bytes while nothing is edited. A ruler heads the rows; offsets are shown in
// hexadecimal ("0x" and ten digits). The caret stands on a byte and a nibble;
// typing a hex digit inserts a byte in insert mode (the default; the Insert
// key toggles) or overwrites the nibble; Shift with a move selects; Delete and
// Backspace remove the selection or one byte. Bytes per row follow the width
// (BytesPerRow is the least, 16 unless set).

#include <QAbstractScrollArea>
#include <QByteArray>

namespace vcl {

class THexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit THexView(QWidget* parent = nullptr);
    ~THexView() override;

    // Loads the bytes: selection cleared, caret at the start, not modified.
    void SetData(const QByteArray& data);
    const QByteArray& Data() const { return FData; }
    qsizetype DataSize() const { return FData.size(); }

    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    bool ReadOnlyView() const { return FReadOnly; }
    void SetReadOnlyView(bool value) { FReadOnly = value; }
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool value) { FInsertMode = value; }

    int BytesPerRow() const { return FBytesPerRow; }
    void SetBytesPerRow(int value);
    qsizetype CaretOffset() const { return FCaret; }
    void SetCaretOffset(qsizetype offset);
    // The selection as start and length (length 0: none).
    qsizetype SelStart() const;
    qsizetype SelLength() const;
    void SetSelection(qsizetype start, qsizetype length);
    void ClearSelection();

    // The text of one row as painted (offset, hex pairs, characters).
    QString RowText(qsizetype row) const;
    // The rows painted the last time the view was painted (first and count).
    qsizetype LastPaintedFirstRow() const { return FPaintedFirst; }
    int LastPaintedRowCount() const { return FPaintedCount; }

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void UpdateLayout();
    qreal CharWidth() const;
    int RowHeight() const;
    int VisibleRows() const;
    qsizetype RowCount() const;
    void MoveCaret(qsizetype offset, bool select);
    void EnsureCaretVisible();
    void RemoveRange(qsizetype start, qsizetype length);
    void TypeNibble(int value);
    void Edited();

    QByteArray FData;
    int FMinBytesPerRow = 16;
    int FBytesPerRow = 16;
    qsizetype FCaret = 0;
    qsizetype FAnchor = -1;   // selection's other end; -1: none
    bool FLowNibble = false;
    bool FInsertMode = true;
    bool FReadOnly = false;
    bool FModified = false;
    qsizetype FPaintedFirst = 0;
    int FPaintedCount = 0;
};

} // namespace vcl
