#pragma once
// The import's source rows as text, packed: a million rows of a file must not cost a QString a
// value. Rows go into batches, each one UTF-8 buffer with the end of every value in it (Columns()
// values a row); a value is made a QString only when it is read. An empty value is null (the
// import writes no empty text).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

namespace UImportRows {

class TTextRows {
public:
    explicit TTextRows(int Columns = 0) : FColumns(Columns) {}

    int Columns() const { return FColumns; }
    // Only while no row is held.
    void SetColumns(int Columns);
    qsizetype RowCount() const { return FRows; }
    bool IsEmpty() const { return FRows == 0; }

    // The next value of the row being built: a row ends after Columns() values.
    void AddValue(QByteArrayView Utf8);
    // A whole row of values (missing ones null, extra ones dropped).
    void AddRow(const QStringList& Values);

    // The value's UTF-8 bytes (empty for null).
    QByteArrayView Cell(qsizetype Row, int Column) const;
    QString Value(qsizetype Row, int Column) const;
    QStringList Row(qsizetype Row) const;
    void Clear();

private:
    struct TBatch {
        qsizetype FirstRow = 0;
        QByteArray Bytes;
        std::vector<quint32> Ends;   // of each value, Columns() a row
    };
    const TBatch& BatchOf(qsizetype Row) const;

    int FColumns = 0;
    qsizetype FRows = 0;
    int FPending = 0;   // values of the row being built
    std::vector<TBatch> FBatches;
};

} // namespace UImportRows
