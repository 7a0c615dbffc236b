// "Print" of the one-record grid: a print preview of the current record's rows as shown (the
// captions and the texts the cells show, hidden rows left out), through the UI service.

#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/Dialogs.h"

void TFrmQuerySelectResult::mPrintVertGrid1Click()
{
    grid::TDBVertGridEh* g = DBVertGridSelectResult;
    const db::TDataSet* ds = g->DataSet();
    if (FRunOwned || !ds || !ds->Active()) return;
    const std::vector<grid::TFieldRowEh*> rows = g->VisibleRows();
    QTextDocument doc;
    doc.setDefaultFont(g->font());
    QTextCursor cursor(&doc);
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    QTextTable* table = cursor.insertTable(std::max<int>(1, int(rows.size())), 2, format);
    QTextCharFormat label;
    label.setFont(g->LabelColFont());
    for (int i = 0; i < int(rows.size()); ++i) {
        table->cellAt(i, 0).firstCursorPosition().insertText(rows[size_t(i)]->Title().Caption(), label);
        table->cellAt(i, 1).firstCursorPosition().insertText(g->CellText(rows[size_t(i)]));
    }
    vcl::UI().PrintPreview(doc, QStringLiteral("Record %1").arg(ds->CurrentRow() + 1));
}
