#pragma once
// The import's data statements: one INSERT per source row with the row's values as literals, or
// one INSERT with a bind per taking-part source field for array DML; and the run that executes
// the three scripts on the window's session on a worker.
//
// File content never becomes SQL: a NUMBER column takes a value bare only when it reads as a
// number, anything else is a quoted literal the server converts or refuses for that row. A source
// name that is no valid bind name binds by its position (:P1, :P2, ...).

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

#include "tools/UImportRows.h"

class QObject;
namespace dac { class TOraSession; }

namespace UImportScripts {

struct TMapRow {
    QString Source;
    QString Destination;   // empty: not imported (unless no row has one)
    QString Function;
    QString DataType;      // the destination column's type when matched
};

// What the data statements are made of, fixed for one script or run.
class TDataStatements {
public:
    // Table: the qualified table name; SourceFields: the source's field names in order.
    TDataStatements(const QString& Table, const QVector<TMapRow>& Map, const QStringList& SourceFields, bool ArrayDML);

    // The INSERT of one source row (per-statement mode), without terminator.
    QString Statement(const QStringList& Row) const;
    // The INSERT with binds (array DML).
    QString ArrayStatement() const;
    // Array DML: the binds the statement holds (without ":"), and for each the source field index
    // whose text fills it (-1: no such field, the bind is null).
    const QStringList& BindNames() const { return FBindNames; }
    const QVector<int>& BindFields() const { return FBindFields; }
    // The data script as "Show SQL" shows it.
    QString DataScript(const UImportRows::TTextRows& Rows, int CommitEvery, bool CommitOnlyOnCompletion) const;

    // Whether a value text may stand bare for a NUMBER column.
    static bool ReadsAsNumber(const QString& Value);
    static QString Literal(const QString& Value);
    // The bind name of a source field at (0-based) mapping position Index.
    static QString BindName(const QString& Source, int Index);

private:
    QString Value(int MapIndex, const QStringList& Row) const;
    QString FunctionText(int MapIndex, const QStringList& Row) const;
    QString SourceValue(const QString& Source, int MapIndex, const QStringList& Row) const;

    bool FArrayDML;
    QString FHead;
    QVector<TMapRow> FMap;
    QVector<int> FTaking;         // mapping rows that take part
    QVector<int> FFieldOfMap;     // source field index of each mapping row (-1 none)
    QStringList FSourceFields;
    QStringList FBindNames;
    QVector<int> FBindFields;
};

// One import run's settings and data: built on the window's thread, then owned by the worker.
struct TRunInput {
    QString Initializing;   // scripts split by the program's script parser
    QString Finalizing;
    QString Table;
    QVector<TMapRow> Map;
    QStringList SourceFields;
    UImportRows::TTextRows Rows;   // SourceFields.size() values a row
    bool ArrayDML = true;
    int ArraySize = 5000;
    int CommitEvery = 10000;
    bool CommitOnlyOnCompletion = false;
    bool BreakOnFirstError = true;
};

struct TRunResult {
    int Statements = 0;     // statements run in the three scripts (a batch counts once)
    int Errors = 0;
    QString Log;
    QString BreakMessage;   // the error that broke the run off; empty when it reached its end
    bool Broken = false;
    qint64 RowsCommitted = 0;
    qint64 RowsInserted = 0;
    bool Disabled = false;  // the initializing script disabled constraints or triggers
};

// Runs the import on Session (held for each call; a break of Component ends it): initializing
// script, data, finalizing script. A run that reaches its end commits; a run broken off rolls
// back what was not committed yet.
TRunResult Run(dac::TOraSession* Session, QObject* Component, const TRunInput& Input, const std::atomic<bool>& Stop);

} // namespace UImportScripts
