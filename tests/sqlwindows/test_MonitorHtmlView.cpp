// The Monitor tab's HTML view: what a report reads as, a large table shown a screen at a time,
// and selection and copy.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "sqlwindows/UFrameMonitor_HtmlView.h"

namespace {

TEST(MonitorHtmlView, ReportsReadAsTheirShownText)
{
    struct Case { const char* Html; const char* Text; } cases[] = {
        {"<p>a  b\n c</p><p>d</p>", "a b c\nd"},
        {"<p>&lt;x&gt; &amp; &#65;&#x42; &quot;q&quot; &bogus; a&nbsp;&nbsp;b &#x1F600;</p>", "<x> & AB \"q\" &bogus; a  b \U0001F600"},
        {"<html><head><title>T</title><style>p { color: red }</style></head><body><script>alert('<p>x</p>')</script>"
         "<!-- <p>hidden</p> --><p>shown</p></body></html>", "shown"},
        {"<!DOCTYPE html><h1>Title</h1>line1<br>line2<br/><b>bold</b> word", "Title\nline1\nline2\nbold word"},
        {"<pre>a  b\r\n  c</pre>after", "a  b\n  c\nafter"},
        {"<p><a href=\"http://x/?a>b\">link</a> 1 < 2 <3</p>", "link 1 < 2 <3"},
        {"<table><tr><th>A</th><th>B</th></tr>\n<tr><td> 1 </td><td>2</td></tr></table>", "A\tB\n1\t2"},
        {"<table><tr><td>1<td>2<tr><td>3</table>after", "1\t2\n3\nafter"},
        {"<table><caption>Plan</caption><tr><td>x<table><tr><td>y</td><td>w</td></tr></table></td><td>z</td></tr></table>",
         "Plan\nx y w\tz"},
        {"<table><tr><td>a<br>b<p>c</p></td><td></td></tr><tr></tr></table>", "a\nb\nc\t"},
        {"", ""},
    };
    for (const Case& c : cases) {
        TMonitorHtmlViewer v;
        const QString html = QString::fromUtf8(c.Html);
        v.setHtml(html);
        EXPECT_EQ(v.toPlainText(), QString::fromUtf8(c.Text)) << c.Html;
        EXPECT_EQ(v.toHtml(), html);
    }
}

TEST(MonitorHtmlView, CellsKeepTheirColumnsSpansAndAlignment)
{
    const THtmlReportLines r = THtmlReportLines::Parse(QStringLiteral(
        "<table><tr><th colspan=\"2\">Plan</th><th>Rows</th></tr><tr><td>1</td><td>SELECT</td><td align=right>10</td></tr></table>"));
    ASSERT_EQ(r.Lines.size(), 2u);
    ASSERT_EQ(r.Tables.size(), 1u);
    EXPECT_EQ(r.Tables[0].Columns, 3);
    struct Want { int Column, Span, Flags; const char* Text; } want[] = {
        {0, 2, THtmlReportLines::fHeader | THtmlReportLines::fCenter, "Plan"}, {2, 1, THtmlReportLines::fHeader | THtmlReportLines::fCenter, "Rows"},
        {0, 1, 0, "1"}, {1, 1, 0, "SELECT"}, {2, 1, THtmlReportLines::fRight, "10"},
    };
    ASSERT_EQ(r.Cells.size(), std::size(want));
    for (size_t i = 0; i < r.Cells.size(); ++i) {
        EXPECT_EQ(r.Cells[i].Column, want[i].Column) << i;
        EXPECT_EQ(r.Cells[i].Span, want[i].Span) << i;
        EXPECT_EQ(r.Cells[i].Flags, want[i].Flags) << i;
        EXPECT_EQ(r.CellText(r.Cells[i]), QString::fromUtf8(want[i].Text)) << i;
    }
}

class MonitorHtmlViewShown : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString html = QStringLiteral("<html><body><h2>Report</h2><table><tr><th>Id</th><th>Operation</th><th>Rows</th></tr>");
        for (int i = 0; i < kRows; ++i) html += QStringLiteral("<tr><td>%1</td><td>TABLE ACCESS FULL</td><td>%2</td></tr>").arg(i).arg(i * 10);
        html += QStringLiteral("</table></body></html>");
        V.resize(500, 300);
        V.setHtml(html);
        V.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&V));
    }

    static constexpr int kRows = 30000;
    TMonitorHtmlViewer V;
};

TEST_F(MonitorHtmlViewShown, ALargeTableScrollsToItsLastRow)
{
    ASSERT_EQ(V.lineCount(), kRows + 2);
    // Rows lie one under another, each column at one place.
    EXPECT_EQ(V.cellRect(3, 1).top(), V.cellRect(2, 1).bottom() + 1);
    EXPECT_EQ(V.cellRect(3, 1).left(), V.cellRect(2, 1).left());
    EXPECT_GT(V.cellRect(2, 1).left(), V.cellRect(2, 0).right());
    QScrollBar* bar = V.verticalScrollBar();
    bar->setValue(bar->maximum());
    const QRect last = V.cellRect(kRows + 1, 2);
    EXPECT_GT(last.top(), 0);
    EXPECT_LE(last.bottom(), V.viewport()->height());
    // A click in the last row's cell selects it.
    QTest::mouseClick(V.viewport(), Qt::LeftButton, {}, last.center());
    EXPECT_EQ(V.selectedText(), QString::number((kRows - 1) * 10));
}

TEST_F(MonitorHtmlViewShown, SelectionRunsFromCellToCellAndCopies)
{
    QTest::mouseClick(V.viewport(), Qt::LeftButton, {}, V.cellRect(2, 1).center());
    QTest::mouseClick(V.viewport(), Qt::LeftButton, Qt::ShiftModifier, V.cellRect(3, 0).center());
    EXPECT_EQ(V.selectedText(), QStringLiteral("TABLE ACCESS FULL\t0\n1"));
    // Backwards, from the paragraph above into the header row.
    QTest::mouseClick(V.viewport(), Qt::LeftButton, {}, V.cellRect(1, 1).center());
    QTest::mouseClick(V.viewport(), Qt::LeftButton, Qt::ShiftModifier, V.cellRect(0, 0).center());
    EXPECT_EQ(V.selectedText(), QStringLiteral("Report\nId\tOperation"));
    V.setFocus();
    QTest::keyClick(&V, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), QStringLiteral("Report\nId\tOperation"));
    EXPECT_EQ(copied->html(), QStringLiteral("<p>Report</p><table border=\"1\"><tr><th>Id</th><th>Operation</th></tr></table>"));
    QTest::keyClick(&V, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(V.selectedText(), V.toPlainText());
    EXPECT_TRUE(V.toPlainText().endsWith(QStringLiteral("\n%1\tTABLE ACCESS FULL\t%2").arg(kRows - 1).arg((kRows - 1) * 10)));
}

} // namespace
