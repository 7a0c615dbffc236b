#pragma once
// A minimal writer of Access (Jet 4) database files, for tests of what reads them: no tool of
// the system writes one. It writes what mdbtools' description of the format says a reader
// needs: the database page (its masked header), the catalog table MSysObjects on page 2, and per
// table a definition page, its rows on data pages and its page usage maps. No indexes, no
// properties, no long values; text is stored as uncompressed UCS-2.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

namespace testsupport {

struct TMdbColumn {
    // Ole (long binary) is written as null only: the catalog's property column.
    enum TKind { Text, Long, Double, DateTime, Ole };
    QString Name;
    TKind Kind = Text;
};

struct TMdbTable {
    QString Name;
    QVector<TMdbColumn> Columns;
    // One value a column: a null QVariant is null; else a QString, an int, a double or a
    // QDateTime as the column's kind says.
    QVector<QVariantList> Rows;
    bool System = false;   // flagged as a system table in the catalog
};

// The file's bytes; empty when a table's rows do not fit the writer's limits (a row longer than
// a page, more than 255 rows a page). Version is the header's format code: 1 for Jet 4 (.mdb),
// 2 for the format of Access 2007 (.accdb), whose pages keep Jet 4's layout.
QByteArray MdbFile(const QVector<TMdbTable>& Tables, int Version = 1);

} // namespace testsupport
