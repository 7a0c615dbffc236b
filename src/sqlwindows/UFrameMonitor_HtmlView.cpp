#include "sqlwindows/UFrameMonitor_HtmlView.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

namespace {

using TCell = THtmlReportLines::TCell;
using TLine = THtmlReportLines::TLine;

constexpr int kMargin = 4;      // around the page
constexpr int kPadX = 4;        // inside a cell
constexpr int kPadY = 1;
constexpr int kMaxCell = 600;   // a longer cell wraps within this width
constexpr int kWrapped = 1 << 24;
constexpr int kGap = 6;

enum TTag { tOther, tTable, tTr, tTd, tTh, tBr, tBlock, tHeading, tPre, tSkip };

TTag TagOf(QStringView name)
{
    static const struct { QLatin1StringView Name; TTag Tag; } kTags[] = {
        {QLatin1StringView("td"), tTd}, {QLatin1StringView("tr"), tTr}, {QLatin1StringView("th"), tTh},
        {QLatin1StringView("br"), tBr}, {QLatin1StringView("p"), tBlock}, {QLatin1StringView("div"), tBlock},
        {QLatin1StringView("table"), tTable}, {QLatin1StringView("li"), tBlock}, {QLatin1StringView("ul"), tBlock},
        {QLatin1StringView("ol"), tBlock}, {QLatin1StringView("hr"), tBlock}, {QLatin1StringView("caption"), tBlock},
        {QLatin1StringView("center"), tBlock}, {QLatin1StringView("dl"), tBlock}, {QLatin1StringView("dt"), tBlock},
        {QLatin1StringView("dd"), tBlock}, {QLatin1StringView("blockquote"), tBlock}, {QLatin1StringView("form"), tBlock},
        {QLatin1StringView("body"), tBlock}, {QLatin1StringView("pre"), tPre}, {QLatin1StringView("script"), tSkip},
        {QLatin1StringView("style"), tSkip}, {QLatin1StringView("title"), tSkip}, {QLatin1StringView("head"), tSkip},
        {QLatin1StringView("object"), tSkip}, {QLatin1StringView("noscript"), tSkip},
    };
    if (name.size() == 2 && (name[0] == u'h' || name[0] == u'H') && name[1] >= u'1' && name[1] <= u'6') return tHeading;
    for (const auto& t : kTags)
        if (name.compare(t.Name, Qt::CaseInsensitive) == 0) return t.Tag;
    return tOther;
}

// The value of an attribute in a tag's attribute text; empty when absent.
QStringView Attribute(QStringView attrs, QLatin1StringView name)
{
    for (qsizetype i = 0; i < attrs.size();) {
        while (i < attrs.size() && !attrs[i].isLetter()) ++i;
        const qsizetype begin = i;
        while (i < attrs.size() && (attrs[i].isLetterOrNumber() || attrs[i] == u'-' || attrs[i] == u':')) ++i;
        const QStringView attr = attrs.sliced(begin, i - begin);
        while (i < attrs.size() && attrs[i].isSpace()) ++i;
        if (i >= attrs.size() || attrs[i] != u'=') continue;
        ++i;
        while (i < attrs.size() && attrs[i].isSpace()) ++i;
        qsizetype vb = i, ve = i;
        if (i < attrs.size() && (attrs[i] == u'"' || attrs[i] == u'\'')) {
            const QChar q = attrs[i];
            vb = ++i;
            while (i < attrs.size() && attrs[i] != q) ++i;
            ve = i++;
        } else {
            while (i < attrs.size() && !attrs[i].isSpace()) ++i;
            ve = i;
        }
        if (attr.compare(name, Qt::CaseInsensitive) == 0) return attrs.sliced(vb, ve - vb);
    }
    return {};
}

// A character reference at html[i] ('&'): its characters and its length, or 0 when it is none.
int Entity(QStringView html, qsizetype i, char32_t& ch)
{
    static const struct { QLatin1StringView Name; char16_t Ch; } kNamed[] = {
        {QLatin1StringView("amp"), u'&'},     {QLatin1StringView("lt"), u'<'},      {QLatin1StringView("gt"), u'>'},
        {QLatin1StringView("quot"), u'"'},    {QLatin1StringView("apos"), u'\''},   {QLatin1StringView("nbsp"), u' '},
        {QLatin1StringView("copy"), u'\xA9'}, {QLatin1StringView("reg"), u'\xAE'},  {QLatin1StringView("deg"), u'\xB0'},
        {QLatin1StringView("middot"), u'\xB7'}, {QLatin1StringView("ndash"), u'\x2013'}, {QLatin1StringView("mdash"), u'\x2014'},
        {QLatin1StringView("hellip"), u'\x2026'}, {QLatin1StringView("laquo"), u'\xAB'}, {QLatin1StringView("raquo"), u'\xBB'},
    };
    const qsizetype end = html.indexOf(u';', i + 1);
    if (end < 0 || end - i > 10) return 0;
    const QStringView name = html.sliced(i + 1, end - i - 1);
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.sliced(2).toUInt(&ok, 16)
                                                                                    : name.sliced(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF) return 0;
        ch = code;
        return int(end - i + 1);
    }
    for (const auto& e : kNamed)
        if (name == e.Name) {
            ch = e.Ch;
            return int(end - i + 1);
        }
    return 0;
}

// Reads the report in one pass: text runs go to the buffer, and a run ends as a paragraph line
// or a cell of the open row. Tables inside a cell give their text to that cell.
class TParser {
public:
    explicit TParser(THtmlReportLines& r) : R(r) {}

    void Run(QStringView html)
    {
        for (qsizetype i = 0; i < html.size();) {
            const QChar c = html[i];
            if (c == u'<') {
                i = Tag(html, i);
            } else if (c == u'&') {
                char32_t ch = 0;
                const int n = Entity(html, i, ch);
                if (n == 0) {
                    Put(c);
                    ++i;
                    continue;
                }
                if (ch == u' ' && html[i + 1] == u'n') {
                    Space = false;   // a kept space
                    Put(QChar(u' '));
                } else if (ch > 0xFFFF) {
                    Put(QChar(QChar::highSurrogate(ch)));
                    R.Text += QChar(QChar::lowSurrogate(ch));
                } else {
                    Put(QChar(char16_t(ch)));
                }
                i += n;
            } else {
                if (Pre > 0 && c == u'\n') Break();
                else if (Pre > 0 && c == u'\r') {}
                else if (Pre == 0 && c.isSpace()) Space = true;
                else Put(c);
                ++i;
            }
        }
        while (Depth > 0) EndTable();
        Flush();
    }

private:
    qsizetype Tag(QStringView html, qsizetype i)
    {
        if (html.sliced(i).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", i + 4);
            return end < 0 ? html.size() : end + 3;
        }
        qsizetype j = i + 1;
        const bool closing = j < html.size() && html[j] == u'/';
        if (closing) ++j;
        const qsizetype nameBegin = j;
        while (j < html.size() && html[j].isLetterOrNumber()) ++j;
        const bool declaration = !closing && j == nameBegin && j < html.size() && (html[j] == u'!' || html[j] == u'?');
        if ((j == nameBegin || !html[nameBegin].isLetter()) && !declaration) {   // a lone '<' is text
            Put(html[i]);
            return i + 1;
        }
        const QStringView name = html.sliced(nameBegin, j - nameBegin);
        // The tag ends at the first '>' outside quotes.
        qsizetype end = j;
        for (QChar quote; end < html.size(); ++end) {
            const QChar ch = html[end];
            if (!quote.isNull()) {
                if (ch == quote) quote = QChar();
            } else if (ch == u'"' || ch == u'\'') {
                quote = ch;
            } else if (ch == u'>') {
                break;
            }
        }
        const qsizetype next = std::min(end + 1, html.size());
        if (declaration) return next;
        const TTag tag = TagOf(name);
        if (tag == tSkip) {
            if (closing || (end > 0 && html[end - 1] == u'/')) return next;
            // Nothing of a script, style sheet or the head is shown.
            const qsizetype close = html.indexOf(QStringLiteral("</") + name.toString(), next, Qt::CaseInsensitive);
            if (close < 0) return html.size();
            const qsizetype gt = html.indexOf(u'>', close);
            return gt < 0 ? html.size() : gt + 1;
        }
        Element(tag, closing, html.sliced(j, end - j));
        return next;
    }

    void Element(TTag tag, bool closing, QStringView attrs)
    {
        const bool nested = Depth > 1;
        switch (tag) {
        case tTable:
            if (closing) {
                if (Depth > 0) EndTable();
            } else {
                if (Depth == 0) {
                    Flush();
                    R.Tables.emplace_back();
                } else {
                    Space = true;
                }
                ++Depth;
            }
            break;
        case tTr:
            if (Depth == 0) Break();
            else if (nested) Space = true;
            else if (closing) EndRow();
            else StartRow();
            break;
        case tTd:
        case tTh:
            if (Depth == 0) Space = true;
            else if (nested) Space = true;
            else if (closing) EndCell();
            else StartCell(tag == tTh, attrs);
            break;
        case tBr:
            Break();
            break;
        case tBlock:
        case tPre:
            if (tag == tPre) Pre = std::max(0, Pre + (closing ? -1 : 1));
            Break();
            break;
        case tHeading:
            Break();
            Heading = !closing;
            break;
        default:
            break;
        }
    }

    void Put(QChar c)
    {
        if (Depth == 1 && !InCell) {
            // Text between a row's cells makes a cell of its own.
            if (InRow) StartCell(false, {});
        }
        if (Space && R.Text.size() > RunBegin && R.Text.back() != u'\n') R.Text += u' ';
        Space = false;
        R.Text += c;
    }

    // A line break: a new paragraph, or a new line inside a cell.
    void Break()
    {
        Space = false;
        if (InCell) {
            if (R.Text.size() > RunBegin && R.Text.back() != u'\n') {
                R.Text += u'\n';
                CellFlags |= THtmlReportLines::fBreaks;
            }
        } else {
            Flush();
        }
    }

    // Ends the paragraph being read.
    void Flush()
    {
        Space = false;
        if (InCell) return;
        if (R.Text.size() > RunBegin) {
            TCell cell;
            cell.Begin = RunBegin;
            cell.Length = int(R.Text.size() - RunBegin);
            cell.Flags = Heading ? THtmlReportLines::fHeading : 0;
            R.Lines.push_back({int(R.Cells.size()), 1, -1});
            R.Cells.push_back(cell);
        }
        RunBegin = R.Text.size();
    }

    void StartRow()
    {
        EndRow();
        Flush();
        InRow = true;
        Column = 0;
        Row = {int(R.Cells.size()), 0, int(R.Tables.size()) - 1};
    }

    void EndRow()
    {
        EndCell();
        if (!InRow) return;
        InRow = false;
        if (Row.CellCount > 0) R.Lines.push_back(Row);
        RunBegin = R.Text.size();
    }

    void StartCell(bool header, QStringView attrs)
    {
        if (!InRow) StartRow();
        EndCell();
        Flush();
        InCell = true;
        Space = false;
        RunBegin = R.Text.size();
        CellFlags = header ? THtmlReportLines::fHeader : 0;
        const QStringView align = Attribute(attrs, QLatin1StringView("align"));
        if (align.compare(QLatin1StringView("right"), Qt::CaseInsensitive) == 0) CellFlags |= THtmlReportLines::fRight;
        else if (align.compare(QLatin1StringView("center"), Qt::CaseInsensitive) == 0 || (header && align.isEmpty()))
            CellFlags |= THtmlReportLines::fCenter;
        Span = std::clamp(Attribute(attrs, QLatin1StringView("colspan")).toInt(), 1, 1000);
    }

    void EndCell()
    {
        if (!InCell) return;
        InCell = false;
        Space = false;
        while (R.Text.size() > RunBegin && R.Text.back() == u'\n') R.Text.chop(1);
        TCell cell;
        cell.Begin = RunBegin;
        cell.Length = int(R.Text.size() - RunBegin);
        cell.Column = quint16(std::min(Column, 65535));
        cell.Span = quint16(Span);
        cell.Flags = CellFlags;
        R.Cells.push_back(cell);
        ++Row.CellCount;
        Column += Span;
        THtmlReportLines::TTable& table = R.Tables.back();
        table.Columns = std::min(std::max(table.Columns, Column), 65535);
        RunBegin = R.Text.size();
    }

    void EndTable()
    {
        if (Depth == 1) EndRow();
        else Space = true;
        --Depth;
    }

    THtmlReportLines& R;
    qsizetype RunBegin = 0;
    bool Space = false;
    bool Heading = false;
    int Pre = 0;
    int Depth = 0;
    bool InRow = false;
    bool InCell = false;
    int Column = 0;
    int Span = 1;
    quint8 CellFlags = 0;
    TLine Row;
};

int StyleOf(quint8 flags)
{
    return flags & THtmlReportLines::fHeading ? 2 : flags & THtmlReportLines::fHeader ? 1 : 0;
}

} // namespace

THtmlReportLines THtmlReportLines::Parse(const QString& html)
{
    THtmlReportLines r;
    r.Text.reserve(html.size());
    TParser(r).Run(html);
    r.Text.squeeze();
    return r;
}

// ---- the view

TMonitorHtmlViewer::TMonitorHtmlViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    FTops.assign(1, 0);
    Measure();
}

void TMonitorHtmlViewer::setHtml(const QString& html)
{
    FHtml = html;
    FReport = THtmlReportLines::Parse(html);
    FAnchor = FCursor = TPos();
    Measure();
    viewport()->update();
}

void TMonitorHtmlViewer::Measure()
{
    FFonts[0] = font();
    FFonts[1] = font();
    FFonts[1].setBold(true);
    FFonts[2] = FFonts[1];
    if (font().pointSizeF() > 0) FFonts[2].setPointSizeF(font().pointSizeF() * 1.2);
    else FFonts[2].setPixelSize(font().pixelSize() * 6 / 5);
    const QFontMetrics metrics[3] = {QFontMetrics(FFonts[0]), QFontMetrics(FFonts[1]), QFontMetrics(FFonts[2])};
    FLineHeight = metrics[0].height();
    for (auto& t : FReport.Tables) t.Lefts.assign(size_t(t.Columns) + 1, 0);
    // Column widths: each column as wide as its widest cell, up to kMaxCell; spanning cells
    // widen the last column they span when they need more.
    // A report repeats many of its texts (operations, units, small numbers): each is shaped once.
    QHash<QStringView, int> known[3];
    known[0].reserve(1024);
    // Numbers are most of the distinct texts, and digits are not kerned: a number's width is the
    // sum of its characters' advances (a pixel more for rounding), with no shaping.
    static constexpr char16_t kNumeric[] = u"0123456789.,-+%:";
    constexpr int kNumerics = int(std::size(kNumeric)) - 1;
    qreal advances[3][kNumerics];
    for (int style = 0; style < 3; ++style) {
        const QFontMetricsF m(FFonts[style]);
        for (int k = 0; k < kNumerics; ++k) advances[style][k] = m.horizontalAdvance(QChar(kNumeric[k]));
    }
    auto numberWidth = [&](QStringView v, int style) {
        qreal w = 0;
        for (const QChar ch : v) {
            const char16_t u = ch.unicode();
            const int k = u >= u'0' && u <= u'9' ? u - u'0' : u == u'.' ? 10 : u == u',' ? 11 : u == u'-' ? 12 : u == u'+' ? 13 : u == u'%' ? 14 : u == u':' ? 15 : -1;
            if (k < 0) return -1;
            w += advances[style][k];
        }
        return int(std::ceil(w)) + 1;
    };
    auto widthOf = [&](TCell& c) {
        const int style = StyleOf(c.Flags);
        const QStringView view = QStringView(FReport.Text).sliced(c.Begin, c.Length);
        if (!(c.Flags & THtmlReportLines::fBreaks) && (c.Width = numberWidth(view, style)) >= 0) return;
        const auto it = known[style].constFind(view);
        if (it != known[style].cend()) {
            c.Width = *it;
            return;
        }
        const QString text = FReport.CellText(c);
        const QFontMetrics& m = metrics[style];
        c.Width = c.Flags & THtmlReportLines::fBreaks ? m.boundingRect(QRect(0, 0, kWrapped, kWrapped), 0, text).width()
                                                      : m.horizontalAdvance(text);
        known[style].insert(view, c.Width);
    };
    std::vector<int> widths;
    for (const TLine& line : FReport.Lines) {
        TCell* cells = FReport.Cells.data() + line.FirstCell;
        for (int k = 0; k < line.CellCount; ++k) widthOf(cells[k]);
        if (line.Table < 0) continue;
        auto& lefts = FReport.Tables[size_t(line.Table)].Lefts;
        // Lefts holds the widths until they are summed below.
        for (int k = 0; k < line.CellCount; ++k)
            if (cells[k].Span == 1) lefts[cells[k].Column] = std::max(lefts[cells[k].Column], std::min(cells[k].Width, kMaxCell));
    }
    for (const TLine& line : FReport.Lines) {
        if (line.Table < 0) continue;
        auto& lefts = FReport.Tables[size_t(line.Table)].Lefts;
        for (int k = 0; k < line.CellCount; ++k) {
            const TCell& c = FReport.Cells[size_t(line.FirstCell + k)];
            if (c.Span == 1) continue;
            const int last = std::min<int>(c.Column + c.Span, int(lefts.size()) - 1) - 1;
            int have = (last - c.Column) * (2 * kPadX + 1);
            for (int col = c.Column; col <= last; ++col) have += lefts[size_t(col)];
            const int need = std::min(c.Width, kMaxCell * c.Span);
            if (need > have) lefts[size_t(last)] += need - have;
        }
    }
    FContentWidth = 0;
    for (auto& t : FReport.Tables) {
        int x = 0;
        for (auto& w : t.Lefts) {
            const int width = w;
            w = x;
            x += width + 2 * kPadX + 1;
        }
        FContentWidth = std::max(FContentWidth, t.Lefts.back());
    }
    FLaidOutWidth = -1;
    Relayout();
}

int TMonitorHtmlViewer::ParagraphWidth() const
{
    return std::max(100, viewport()->width() - 2 * kMargin);
}

void TMonitorHtmlViewer::Relayout()
{
    // Table rows keep their heights; paragraphs wrap to the view's width.
    const int width = ParagraphWidth();
    FLaidOutWidth = width;
    const QFontMetrics metrics[3] = {QFontMetrics(FFonts[0]), QFontMetrics(FFonts[1]), QFontMetrics(FFonts[2])};
    const int lines = int(FReport.Lines.size());
    FTops.resize(size_t(lines) + 1);
    FTops[0] = 0;
    for (int i = 0; i < lines; ++i) {
        const TLine& line = FReport.Lines[size_t(i)];
        int height = FLineHeight;
        for (int k = 0; k < line.CellCount; ++k) {
            const TCell& c = FReport.Cells[size_t(line.FirstCell + k)];
            const QFontMetrics& m = metrics[StyleOf(c.Flags)];
            height = std::max(height, m.height());
            const int room = line.Table < 0 ? width : CellRect(line, c, 0, 0).width() - 2 * kPadX;
            if (c.Width <= room && !(c.Flags & THtmlReportLines::fBreaks)) continue;
            height = std::max(height, m.boundingRect(QRect(0, 0, room, kWrapped), Qt::TextWordWrap, FReport.CellText(c)).height());
        }
        FTops[size_t(i) + 1] = FTops[size_t(i)] + Gap(i) + height + 2 * kPadY + (line.Table < 0 ? 2 : 1);
    }
    UpdateScrollBars();
}

int TMonitorHtmlViewer::Gap(int line) const
{
    if (line <= 0) return 0;
    const TLine& l = FReport.Lines[size_t(line)];
    if (l.Table != FReport.Lines[size_t(line) - 1].Table) return kGap;
    return l.Table < 0 && FReport.Cells[size_t(l.FirstCell)].Flags & THtmlReportLines::fHeading ? kGap : 0;
}

void TMonitorHtmlViewer::UpdateScrollBars()
{
    const QSize page = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, FTops.back() + 2 * kMargin - page.height()));
    verticalScrollBar()->setPageStep(page.height());
    verticalScrollBar()->setSingleStep(FLineHeight + 2 * kPadY + 1);
    horizontalScrollBar()->setRange(0, std::max(0, FContentWidth + 2 * kMargin - page.width()));
    horizontalScrollBar()->setPageStep(page.width());
    horizontalScrollBar()->setSingleStep(20);
}

QRect TMonitorHtmlViewer::CellRect(const TLine& line, const TCell& cell, int top, int height) const
{
    const auto& lefts = FReport.Tables[size_t(line.Table)].Lefts;
    const int first = std::min<int>(cell.Column, int(lefts.size()) - 1);
    const int last = std::min<int>(cell.Column + cell.Span, int(lefts.size()) - 1);
    return QRect(lefts[size_t(first)], top, lefts[size_t(last)] - lefts[size_t(first)], height);
}

QRect TMonitorHtmlViewer::cellRect(int line, int cell) const
{
    if (line < 0 || line >= lineCount()) return {};
    const TLine& l = FReport.Lines[size_t(line)];
    if (cell < 0 || cell >= l.CellCount) return {};
    const int top = FTops[size_t(line)] + Gap(line), height = FTops[size_t(line) + 1] - top;
    const QRect r = l.Table < 0 ? QRect(0, top, FLaidOutWidth, height) : CellRect(l, FReport.Cells[size_t(l.FirstCell + cell)], top, height);
    return r.translated(kMargin - horizontalScrollBar()->value(), kMargin - verticalScrollBar()->value());
}

int TMonitorHtmlViewer::LineAt(int y) const
{
    // The line whose band holds y (content coordinates), clamped to the lines there are.
    const auto it = std::upper_bound(FTops.begin(), FTops.end(), y);
    return std::clamp(int(it - FTops.begin()) - 1, 0, std::max(0, lineCount() - 1));
}

void TMonitorHtmlViewer::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int dx = kMargin - horizontalScrollBar()->value();
    const int dy = kMargin - verticalScrollBar()->value();
    const int bottom = viewport()->height();
    const QPalette& pal = palette();
    const QColor grid(0xC0, 0xC0, 0xC0), header(0xE8, 0xE8, 0xE8);
    TPos from = FAnchor, to = FCursor;
    if (Before(to, from)) std::swap(from, to);
    auto selected = [&](int line, int cell) {
        const TPos at{line, cell};
        return from.Line >= 0 && !Before(at, from) && !Before(to, at);
    };
    for (int i = lineCount() > 0 ? LineAt(-dy) : 0; i < lineCount() && FTops[size_t(i)] + dy < bottom; ++i) {
        const TLine& line = FReport.Lines[size_t(i)];
        const int top = FTops[size_t(i)] + Gap(i) + dy;
        const int height = FTops[size_t(i) + 1] + dy - top;
        for (int k = 0; k < line.CellCount; ++k) {
            const TCell& c = FReport.Cells[size_t(line.FirstCell + k)];
            QRect r = line.Table < 0 ? QRect(0, top, FLaidOutWidth, height - 1) : CellRect(line, c, top, height);
            r.translate(dx, 0);
            if (r.left() > viewport()->width()) break;
            if (r.right() < 0) continue;
            const bool sel = selected(i, k);
            if (sel) p.fillRect(r, pal.color(QPalette::Highlight));
            else if (c.Flags & THtmlReportLines::fHeader) p.fillRect(r, header);
            if (line.Table >= 0) {
                p.setPen(grid);
                p.drawRect(r);
            }
            p.setFont(FFonts[StyleOf(c.Flags)]);
            p.setPen(pal.color(sel ? QPalette::HighlightedText : QPalette::Text));
            int align = Qt::AlignTop | Qt::TextWordWrap;
            align |= c.Flags & THtmlReportLines::fRight ? Qt::AlignRight : c.Flags & THtmlReportLines::fCenter ? Qt::AlignHCenter : Qt::AlignLeft;
            p.drawText(r.adjusted(line.Table < 0 ? 0 : kPadX, kPadY, line.Table < 0 ? 0 : -kPadX, 0), align, FReport.CellText(c));
        }
    }
}

void TMonitorHtmlViewer::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    if (ParagraphWidth() != FLaidOutWidth) Relayout();
    else UpdateScrollBars();
}

void TMonitorHtmlViewer::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) Measure();
}

TMonitorHtmlViewer::TPos TMonitorHtmlViewer::PosAt(const QPoint& point) const
{
    if (lineCount() == 0) return {};
    const int y = point.y() - kMargin + verticalScrollBar()->value();
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    TPos pos;
    pos.Line = y < 0 ? 0 : LineAt(y);
    const TLine& line = FReport.Lines[size_t(pos.Line)];
    if (line.Table >= 0)
        while (pos.Cell + 1 < line.CellCount && CellRect(line, FReport.Cells[size_t(line.FirstCell + pos.Cell)], 0, 0).right() < x)
            ++pos.Cell;
    return pos;
}

void TMonitorHtmlViewer::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    const TPos at = PosAt(e->position().toPoint());
    if (!(e->modifiers() & Qt::ShiftModifier) || FAnchor.Line < 0) FAnchor = at;
    FCursor = at;
    viewport()->update();
}

void TMonitorHtmlViewer::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton) || FAnchor.Line < 0) return QAbstractScrollArea::mouseMoveEvent(e);
    // Dragging past an edge scrolls that way.
    const QPoint pt = e->position().toPoint();
    if (pt.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (pt.y() > viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    FCursor = PosAt(pt);
    viewport()->update();
}

void TMonitorHtmlViewer::keyPressEvent(QKeyEvent* e)
{
    if (e == QKeySequence::Copy) copy();
    else if (e == QKeySequence::SelectAll) selectAll();
    else if (e == QKeySequence::MoveToStartOfDocument) verticalScrollBar()->setValue(0);
    else if (e == QKeySequence::MoveToEndOfDocument) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else QAbstractScrollArea::keyPressEvent(e);
}

void TMonitorHtmlViewer::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, [this] { copy(); });
    QAction* allAction = menu.addAction(tr("Select All"));
    allAction->setShortcut(QKeySequence::SelectAll);
    connect(allAction, &QAction::triggered, this, [this] { selectAll(); });
    menu.exec(e->globalPos());
}

void TMonitorHtmlViewer::select(int fromLine, int fromCell, int toLine, int toCell)
{
    const int last = lineCount() - 1;
    if (last < 0) return;
    auto clamp = [&](int line, int cell) {
        TPos p;
        p.Line = std::clamp(line, 0, last);
        p.Cell = std::clamp(cell, 0, FReport.Lines[size_t(p.Line)].CellCount - 1);
        return p;
    };
    FAnchor = clamp(fromLine, fromCell);
    FCursor = clamp(toLine, toCell);
    viewport()->update();
}

void TMonitorHtmlViewer::selectAll()
{
    select(0, 0, lineCount() - 1, INT_MAX);
}

QString TMonitorHtmlViewer::TextOf(const TPos& a, const TPos& b, bool html) const
{
    QString r;
    bool inTable = false;
    for (int i = a.Line; i <= b.Line; ++i) {
        const TLine& line = FReport.Lines[size_t(i)];
        const int first = i == a.Line ? a.Cell : 0;
        const int last = i == b.Line ? std::min(b.Cell, line.CellCount - 1) : line.CellCount - 1;
        if (html) {
            if (inTable != (line.Table >= 0)) r += inTable ? QLatin1String("</table>") : QLatin1String("<table border=\"1\">");
            inTable = line.Table >= 0;
            r += inTable ? QLatin1String("<tr>") : QLatin1String("<p>");
        } else if (i > a.Line) {
            r += u'\n';
        }
        for (int k = first; k <= last; ++k) {
            const TCell& c = FReport.Cells[size_t(line.FirstCell + k)];
            if (!html) {
                if (k > first) r += u'\t';
                r += QStringView(FReport.Text).sliced(c.Begin, c.Length);
                continue;
            }
            const QString escaped = FReport.CellText(c).toHtmlEscaped();
            if (!inTable) {
                r += escaped;
                continue;
            }
            const QLatin1String tag(c.Flags & THtmlReportLines::fHeader ? "th" : "td");
            r += u'<';
            r += tag;
            if (c.Span > 1) r += QStringLiteral(" colspan=\"%1\"").arg(c.Span);
            r += u'>';
            r += escaped;
            r += QLatin1String("</");
            r += tag;
            r += u'>';
        }
        r += inTable ? QLatin1String("</tr>") : html ? QLatin1String("</p>") : QLatin1String("");
    }
    if (html && inTable) r += QLatin1String("</table>");
    return r;
}

QString TMonitorHtmlViewer::toPlainText() const
{
    if (lineCount() == 0) return QString();
    return TextOf({0, 0}, {lineCount() - 1, INT_MAX}, false);
}

QString TMonitorHtmlViewer::selectedText() const
{
    if (!hasSelection()) return QString();
    TPos a = FAnchor, b = FCursor;
    if (Before(b, a)) std::swap(a, b);
    return TextOf(a, b, false);
}

void TMonitorHtmlViewer::copy() const
{
    if (!hasSelection()) return;
    TPos a = FAnchor, b = FCursor;
    if (Before(b, a)) std::swap(a, b);
    auto* data = new QMimeData;
    data->setText(TextOf(a, b, false));
    data->setHtml(TextOf(a, b, true));
    QApplication::clipboard()->setMimeData(data);
}
