#include "tools/UImportRows.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace UImportRows {

namespace {

// A batch ends at this many rows or bytes: its offsets stay 32-bit, and no buffer grows by
// copying hundreds of megabytes.
constexpr qsizetype kBatchRows = 65536;
constexpr qsizetype kBatchBytes = qsizetype(64) << 20;

} // namespace

void TTextRows::SetColumns(int Columns)
{
    if (FRows || FPending) throw rtl::Exception(QStringLiteral("The rows' width is fixed once they hold a row."));
    FColumns = Columns;
}

void TTextRows::AddValue(QByteArrayView Utf8)
{
    if (FColumns <= 0) return;
    if (FPending == 0) {
        const bool full = FBatches.empty() || FRows - FBatches.back().FirstRow >= kBatchRows
                          || FBatches.back().Bytes.size() >= kBatchBytes;
        if (full) {
            TBatch b;
            b.FirstRow = FRows;
            b.Ends.reserve(size_t(qMin<qsizetype>(kBatchRows, 1024) * FColumns));
            FBatches.push_back(std::move(b));
        }
    }
    TBatch& b = FBatches.back();
    if (quint64(b.Bytes.size()) + quint64(Utf8.size()) > 0xFFFFFFFFull)
        throw rtl::Exception(QStringLiteral("A row of the source is too long to import."));
    if (!Utf8.isEmpty()) b.Bytes.append(Utf8.data(), Utf8.size());
    b.Ends.push_back(quint32(b.Bytes.size()));
    if (++FPending == FColumns) {
        FPending = 0;
        ++FRows;
    }
}

void TTextRows::AddRow(const QStringList& Values)
{
    for (int c = 0; c < FColumns; ++c) {
        const QString& v = c < Values.size() ? Values[c] : QString();
        if (v.isEmpty()) AddValue({});
        else AddValue(v.toUtf8());
    }
}

const TTextRows::TBatch& TTextRows::BatchOf(qsizetype Row) const
{
    // Batches are full but the last: the row's batch is found by division, checked against the
    // batch's first row (a batch cut by its bytes holds fewer).
    size_t i = size_t(qMin<qsizetype>(Row / kBatchRows, qsizetype(FBatches.size()) - 1));
    if (FBatches[i].FirstRow > Row || (i + 1 < FBatches.size() && FBatches[i + 1].FirstRow <= Row)) {
        const auto it = std::upper_bound(FBatches.begin(), FBatches.end(), Row,
                                         [](qsizetype r, const TBatch& b) { return r < b.FirstRow; });
        i = size_t(it - FBatches.begin()) - 1;
    }
    return FBatches[i];
}

QByteArrayView TTextRows::Cell(qsizetype Row, int Column) const
{
    if (Row < 0 || Row >= FRows || Column < 0 || Column >= FColumns) return {};
    const TBatch& b = BatchOf(Row);
    const size_t at = size_t(Row - b.FirstRow) * size_t(FColumns) + size_t(Column);
    const quint32 begin = at == 0 ? 0 : b.Ends[at - 1];
    return QByteArrayView(b.Bytes.constData() + begin, qsizetype(b.Ends[at] - begin));
}

QString TTextRows::Value(qsizetype Row, int Column) const
{
    const QByteArrayView v = Cell(Row, Column);
    return v.isEmpty() ? QString() : rtl::Utf8Value(v.data(), v.size());
}

QStringList TTextRows::Row(qsizetype Row) const
{
    QStringList values;
    values.reserve(FColumns);
    for (int c = 0; c < FColumns; ++c) values << Value(Row, c);
    return values;
}

void TTextRows::Clear()
{
    FBatches.clear();
    FRows = 0;
    FPending = 0;
}

} // namespace UImportRows
