#include "platform/grid/DBGridEhExport.h"

#include <QHeaderView>
#include <QIODevice>
#include <algorithm>

#include "platform/grid/DBGridEh.h"

namespace grid {

void TDBGridEhExport::Write(const QString& text) { FStream->write(text.toUtf8()); }

void TDBGridEhExport::ExportToStream(QIODevice* stream, bool selectedOnly)
{
    FStream = stream;
    FColumns.clear();
    QHeaderView* titles = FGrid->horizontalHeader();
    QAbstractItemModel* model = FGrid->model();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        TColumnEh* c = FGrid->ColumnOfModelColumn(logical);
        if (c && c->Visible() && !titles->isSectionHidden(logical)) FColumns.push_back(c);
    }
    std::vector<int> rows;
    if (selectedOnly) {
        for (const QModelIndex& i : FGrid->selectionModel()->selectedRows()) rows.push_back(i.row());
        if (rows.empty() && FGrid->currentIndex().isValid()) rows.push_back(FGrid->currentIndex().row());
        std::sort(rows.begin(), rows.end());
    } else {
        rows.resize(size_t(model->rowCount()));
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);
    }
    WritePrefix();
    QStringList values;
    for (int row : rows) {
        values.clear();
        for (TColumnEh* c : FColumns) values << model->index(row, FGrid->ModelColumnOf(c)).data(Qt::DisplayRole).toString();
        WriteRecord(values);
    }
    WriteSuffix();
}

namespace {
QString CsvField(const QString& v)
{
    if (!v.contains(u',') && !v.contains(u'"') && !v.contains(u'\r') && !v.contains(u'\n')) return v;
    QString q = v;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
} // namespace

void TDBGridEhExportAsCSV::WritePrefix()
{
    QStringList titles;
    for (TColumnEh* c : FColumns) titles << c->Title().Caption();
    WriteRecord(titles);
}

void TDBGridEhExportAsCSV::WriteRecord(const QStringList& values)
{
    QString line;
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0) line += u',';
        line += CsvField(values[i]);
    }
    Write(line + QStringLiteral("\r\n"));
}

} // namespace grid
