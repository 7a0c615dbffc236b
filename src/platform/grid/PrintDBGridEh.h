#pragma once
// The grid printer: prints what a grid shows (its model's rows and column
// titles) as a table, in the grid's fonts.

#include <QFont>
#include <QPrinter>

namespace grid {

class TDBGridEh;

class TPrintDBGridEh {
public:
    TPrintDBGridEh();

    TDBGridEh* DBGridEh = nullptr;
    QFont PageHeaderFont;
    QFont PageFooterFont;
    QPrinter& Printer() { return FPrinter; }

    // Renders the grid's model page by page; false when there is no grid.
    bool Print();

private:
    QPrinter FPrinter;
};

} // namespace grid
