#include "platform/grid/PrintDBGridEh.h"

#include <QAbstractItemModel>
#include <QPainter>

#include "platform/grid/DBGridEh.h"

namespace grid {

TPrintDBGridEh::TPrintDBGridEh()
{
    PageHeaderFont.setFamily(QStringLiteral("Tahoma"));
    PageFooterFont.setFamily(QStringLiteral("Tahoma"));
}

QPrinter& TPrintDBGridEh::Printer()
{
    if (!FPrinter) FPrinter = std::make_unique<QPrinter>();
    return *FPrinter;
}

bool TPrintDBGridEh::Print()
{
    if (!DBGridEh || !DBGridEh->model()) return false;
    QAbstractItemModel* m = DBGridEh->model();
    QPainter p;
    QPrinter& printer = Printer();
    if (!p.begin(&printer)) return false;
    p.setFont(DBGridEh->font());
    const QRect page = p.viewport();
    const int lineH = p.fontMetrics().height() + 4;
    const int cols = m->columnCount();
    if (cols == 0) return true;
    const int colW = page.width() / cols;
    auto drawRow = [&](int y, auto textOf) {
        for (int c = 0; c < cols; ++c)
            p.drawText(QRect(c * colW, y, colW - 4, lineH), Qt::AlignLeft | Qt::AlignVCenter, textOf(c));
    };
    int y = 0;
    auto header = [&] {
        p.setFont(DBGridEh->TitleFont());
        drawRow(y, [&](int c) { return m->headerData(c, Qt::Horizontal).toString(); });
        p.setFont(DBGridEh->font());
        y += lineH;
    };
    header();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (y + lineH > page.height()) {
            printer.newPage();
            y = 0;
            header();
        }
        drawRow(y, [&](int c) { return m->index(r, c).data().toString(); });
        y += lineH;
    }
    p.end();
    return true;
}

} // namespace grid
