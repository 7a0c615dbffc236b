#pragma once
// The Monitor tab's HTML view. A monitoring report can be megabytes of one table, and a rich-text
// document builds and lays out every cell of such a table before it shows a line (seconds for
// 2 MB). This view reads the report once into lines over one text buffer (a paragraph is a line
// of one cell, a table row a line of its cells), sizes each table's columns once, and paints only
// the lines in sight. It shows paragraphs, headings, preformatted lines and tables (header cells,
// spans, alignment); it runs no scripts, loads no images or style sheets and follows no links.
// A selection runs from cell to cell over whole lines; Copy puts it on the clipboard as
// tab-separated text and as an HTML table. The report itself is kept as given (toHtml).

#include <QAbstractScrollArea>

#include <vector>

// A report read into lines of cells; each cell's text is a range of Text.
struct THtmlReportLines {
    enum : quint8 { fHeader = 1, fHeading = 2, fRight = 4, fCenter = 8, fBreaks = 16 };
    struct TCell {
        qsizetype Begin = 0;
        int Length = 0;
        int Width = 0;        // the text's own width, set by the view
        quint16 Column = 0;
        quint16 Span = 1;
        quint8 Flags = 0;
    };
    struct TLine {
        int FirstCell = 0;
        int CellCount = 0;
        int Table = -1;       // -1: a paragraph
    };
    struct TTable {
        int Columns = 0;
        std::vector<int> Lefts;   // each column's left edge, and the table's right edge last; set by the view
    };
    QString Text;
    std::vector<TCell> Cells;
    std::vector<TLine> Lines;
    std::vector<TTable> Tables;

    static THtmlReportLines Parse(const QString& html);
    QString CellText(const TCell& c) const { return QString::fromRawData(Text.constData() + c.Begin, c.Length); }
};

class TMonitorHtmlViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TMonitorHtmlViewer(QWidget* parent = nullptr);

    void setHtml(const QString& html);
    const QString& toHtml() const { return FHtml; }
    // Lines joined by new lines, a row's cells by tabs.
    QString toPlainText() const;
    int lineCount() const { return int(FReport.Lines.size()); }

    bool hasSelection() const { return FAnchor.Line >= 0; }
    QString selectedText() const;
    // Selects from one cell (line, index of the cell in its line) to another.
    void select(int fromLine, int fromCell, int toLine, int toCell);
    void selectAll();
    void copy() const;
    // Where a cell is in the viewport.
    QRect cellRect(int line, int cell) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct TPos {
        int Line = -1;
        int Cell = 0;
    };
    static bool Before(const TPos& a, const TPos& b) { return a.Line < b.Line || (a.Line == b.Line && a.Cell < b.Cell); }
    void Measure();
    void Relayout();
    void UpdateScrollBars();
    int ParagraphWidth() const;
    // The space above a line: between a table and what is not of it, and above a heading.
    int Gap(int line) const;
    int LineAt(int y) const;
    TPos PosAt(const QPoint& viewportPoint) const;
    QRect CellRect(const THtmlReportLines::TLine& line, const THtmlReportLines::TCell& cell, int top, int height) const;
    // The text of lines from..to, the first from its cell a, the last up to its cell b.
    QString TextOf(const TPos& a, const TPos& b, bool html) const;

    QString FHtml;
    THtmlReportLines FReport;
    std::vector<int> FTops;   // each line's top, and the bottom last
    int FLineHeight = 0;
    QFont FFonts[3];          // text, header cells, headings
    int FContentWidth = 0;
    int FLaidOutWidth = -1;
    TPos FAnchor, FCursor;
};
