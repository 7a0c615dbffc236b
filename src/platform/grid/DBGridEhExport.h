#pragma once
// Grid export: the rows of a grid (all, or the selected ones) written to a
// device as the grid shows them (visible columns in their order, shown
// texts). A format writes a prefix, one record per row and a suffix; CSV
// (RFC 4180: comma, quotes doubled, CR LF, a title line first, UTF-8) is here.

#include <QString>
#include <QStringList>
#include <vector>

class QIODevice;

namespace grid {

class TDBGridEh;
class TColumnEh;

class TDBGridEhExport {
public:
    explicit TDBGridEhExport(TDBGridEh* grid) : FGrid(grid) {}
    virtual ~TDBGridEhExport() = default;
    // Writes the rows to the open device; selectedOnly with no selection writes the current row.
    void ExportToStream(QIODevice* stream, bool selectedOnly);

protected:
    virtual void WritePrefix() {}
    // The shown texts of one row, one per exported column.
    virtual void WriteRecord(const QStringList& values) = 0;
    virtual void WriteSuffix() {}
    void Write(const QString& text);

    TDBGridEh* FGrid;
    QIODevice* FStream = nullptr;
    std::vector<TColumnEh*> FColumns;   // visible, in shown order
};

class TDBGridEhExportAsCSV : public TDBGridEhExport {
public:
    using TDBGridEhExport::TDBGridEhExport;

protected:
    void WritePrefix() override;
    void WriteRecord(const QStringList& values) override;
};

} // namespace grid
