#pragma once
// The grid printer: prints what a grid shows (its model's rows and column
// titles) as a table, in the grid's fonts.

#include <QFont>
#include <QPrinter>

#include <memory>

namespace grid {

class TDBGridEh;

class TPrintDBGridEh {
public:
    TPrintDBGridEh();

    TDBGridEh* DBGridEh = nullptr;
    QFont PageHeaderFont;
    QFont PageFooterFont;
    // Made at first use (asking the print system for its default printer takes time).
    QPrinter& Printer();

    // Renders the grid's model page by page; false when there is no grid.
    bool Print();

private:
    std::unique_ptr<QPrinter> FPrinter;
};

} // namespace grid
