#pragma once
// The rows the column picker offers (COLUMN_ID, COLUMN_NAME, COMMENTS): the columns of a table or
// view as the dictionary lists them, or those of a query as the server describes it without
// running it; both read on a worker away from the window's thread.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db { class TMemTableEh; }
namespace dac { class TOraSession; }

namespace UColumnPicker {

// One row a column: its position, its name and its comment.
using TColumnRows = QList<QStringList>;

// Runs Work on a worker while this thread goes on with its events; the error's message, or empty.
QString RunOnWorker(const std::function<void()>& Work);

// The columns of Owner.Name (dictionary spelling) in their order (worker).
TColumnRows ReadTableColumns(dac::TOraSession* Session, const QString& Owner, const QString& Name, const QString& DBLink);
// Whether the text is a query the server may be asked to describe: it parses DDL by running it.
bool IsQueryText(const QString& Text);
// The select list of a query (IsQueryText) as the server describes it, without comments (worker).
TColumnRows DescribeQueryColumns(dac::TOraSession* Session, const QString& Query);
// Puts the rows into Table in place of its rows.
void SetRows(db::TMemTableEh* Table, const TColumnRows& Rows);
// Reads the rows on a worker (Read may raise) and puts them into Table in place of its rows; the
// error's message (Table then empty), or empty.
QString Fill(db::TMemTableEh* Table, const std::function<TColumnRows()>& Read);

} // namespace UColumnPicker
