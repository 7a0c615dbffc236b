#include "platform/grid/DBGridEhExport.h"

#include <QHeaderView>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>

#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"

namespace grid {

namespace {
constexpr qsizetype FlushAt = 64 * 1024;
}

db::TDataSet* TDBGridEhExport::DataSet() const { return FDBGridEh ? FDBGridEh->DataSet() : nullptr; }

db::TField* TDBGridEhExport::FieldOf(const TColumnEh* column) const { return column ? column->Field() : nullptr; }

void TDBGridEhExport::Write(const QString& text)
{
    FBuffer += text;
    if (FBuffer.size() >= FlushAt) Flush();
}

void TDBGridEhExport::Write(QStringView text)
{
    FBuffer += text;
    if (FBuffer.size() >= FlushAt) Flush();
}

void TDBGridEhExport::Flush()
{
    if (FBuffer.isEmpty() || !FStream) return;
    qint64 written;
    if (bUnicode) {
        // QChar is UTF-16 in the machine's order; little-endian is what the files are.
        QByteArray bytes(reinterpret_cast<const char*>(FBuffer.constData()), FBuffer.size() * 2);
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
        written = FStream->write(bytes);
    } else {
        written = FStream->write(FBuffer.toUtf8());
    }
    FBuffer.clear();
    if (written < 0) throw rtl::Exception(FStream->errorString());
}

QString TDBGridEhExport::CellText(const TColumnEh* column) const
{
    db::TDataSet* ds = DataSet();
    db::TField* f = FieldOf(column);
    if (!ds || !f) return QString();
    // The dataset's own text unless the column shows the value its own way.
    if (column->DisplayFormat().isEmpty() && !column->ImageList() && !column->ShowColorValue()
        && column->LookupKeys().isEmpty())
        return ds->RowText(FRow, f, true);
    const int modelColumn = FDBGridEh->ModelColumnOf(column);
    return FDBGridEh->model()->index(FRow, modelColumn).data(Qt::DisplayRole).toString();
}

QVariant TDBGridEhExport::CellValue(const TColumnEh* column) const
{
    db::TDataSet* ds = DataSet();
    db::TField* f = FieldOf(column);
    if (!ds || !f) return QVariant();
    return ds->RowValue(FRow, f);
}

void TDBGridEhExport::CollectRowsAndColumns(bool exportAll)
{
    FRows.clear();
    FExpCols.clear();
    db::TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->ViewRowCount() == 0) return;
    std::vector<TColumnEh*> visible;
    QHeaderView* titles = FDBGridEh->horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        TColumnEh* c = FDBGridEh->ColumnOfModelColumn(logical);
        if (c && c->Visible() && !titles->isSectionHidden(logical)) visible.push_back(c);
    }
    if (exportAll) {
        FExpCols = visible;
        FRows.resize(size_t(ds->ViewRowCount()));
        for (size_t i = 0; i < FRows.size(); ++i) FRows[i] = int(i);
        return;
    }
    // The grid's selection of any kind: rows, a rectangle, columns or all.
    const TDBGridEhSelection& sel = FDBGridEh->Selection();
    if (!sel.IsEmpty()) {
        FRows = sel.ViewRows();
        FExpCols = sel.Columns();
    } else if (const QModelIndex cur = FDBGridEh->currentIndex(); cur.isValid()) {
        FRows.push_back(cur.row());
        if (TColumnEh* c = FDBGridEh->ColumnOfModelColumn(cur.column())) FExpCols.push_back(c);
    } else if (ds->CurrentRow() >= 0) {
        FRows.push_back(ds->CurrentRow());
        if (!visible.empty()) FExpCols.push_back(visible.front());
    }
    std::sort(FRows.begin(), FRows.end());
    FRows.erase(std::unique(FRows.begin(), FRows.end()), FRows.end());
}

void TDBGridEhExport::ExportToStream(QIODevice* stream, bool exportAll)
{
    FStream = stream;
    FBuffer.clear();
    CollectRowsAndColumns(exportAll);
    if (FRows.empty()) return;
    WritePrefix();
    for (int row : FRows) {
        FRow = row;
        WriteRecord();
    }
    WriteSuffix();
    Flush();
}

void TDBGridEhExport::ExportToFile(const QString& fileName, bool exportAll)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    if (bUnicode) file.write("\xFF\xFE", 2);
    ExportToStream(&file, exportAll);
    if (!file.commit())
        throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

QStringList ExportTitles(const std::vector<TColumnEh*>& columns)
{
    QStringList titles;
    titles.reserve(qsizetype(columns.size()));
    for (TColumnEh* c : columns) titles << c->Title().Caption();
    return titles;
}

// ---- CSV

TCsvSettings& CsvSettings()
{
    static TCsvSettings settings;
    return settings;
}

void TDBGridEhExportAsCSV::WriteField(const QString& v, bool first)
{
    if (!first) Write(QStringView(&FSettings.Separator, 1));
    const QChar quote = FSettings.Quote.isNull() ? QChar(u'"') : FSettings.Quote;
    bool needs = false;
    for (QChar c : v)
        if (c == FSettings.Separator || c == quote || c == u'\r' || c == u'\n') { needs = true; break; }
    if (!needs) {
        Write(v);
        return;
    }
    QString q = v;
    q.replace(quote, QString(2, quote));
    Write(QStringView(&quote, 1));
    Write(q);
    Write(QStringView(&quote, 1));
}

void TDBGridEhExportAsCSV::WritePrefix()
{
    FSettings = CsvSettings();
    if (FSettings.Separator.isNull()) FSettings.Separator = u';';
    if (!WriteTitles) return;
    const QStringList titles = ExportTitles(FExpCols);
    for (qsizetype i = 0; i < titles.size(); ++i) WriteField(titles[i], i == 0);
    Write(u"\r\n");
}

void TDBGridEhExportAsCSV::WriteRecord()
{
    bool first = true;
    for (TColumnEh* c : FExpCols) {
        WriteField(CellText(c), first);
        first = false;
    }
    Write(u"\r\n");
}

} // namespace grid
