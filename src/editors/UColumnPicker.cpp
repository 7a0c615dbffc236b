#include "editors/UColumnPicker.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/SysUtils.h"

namespace UColumnPicker {

QString RunOnWorker(const std::function<void()>& Work)
{
    auto error = std::make_shared<QString>();
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([Work, error] {
        try {
            Work();
        } catch (const rtl::Exception& e) {
            *error = e.Message();
        }
    }));
    if (!watcher.isFinished()) loop.exec();
    return *error;
}

TColumnRows ReadTableColumns(dac::TOraSession* Session, const QString& Owner, const QString& Name, const QString& DBLink)
{
    dac::TOraQuery q;
    q.SetSession(Session);
    // Only what the picker shows: the table editor's full column query costs a wide master
    // hundreds of milliseconds for values the picker never reads.
    q.SetSQL(QStringLiteral("select t.column_id, t.column_name, c.comments from sys.all_tab_columns&DBLink t, sys.all_col_comments&DBLink c"
                           " where t.owner = :o and t.table_name = :n and c.owner(+) = :o and c.table_name(+) = :n"
                           " and c.column_name(+) = t.column_name order by t.column_id")
                 .replace(QStringLiteral("&DBLink"), DBLink));
    UDM::SetQueryParams(&q, {QStringLiteral("o"), QStringLiteral("n")}, {Owner, Name});
    q.Open();
    db::TField* id = q.FieldByName(QStringLiteral("COLUMN_ID"));
    db::TField* name = q.FieldByName(QStringLiteral("COLUMN_NAME"));
    db::TField* comments = q.FieldByName(QStringLiteral("COMMENTS"));
    TColumnRows rows;
    for (; !q.Eof(); q.Next()) rows << QStringList{id->AsString(), name->AsString(), comments->AsString()};
    q.Close();
    return rows;
}

bool IsQueryText(const QString& Text)
{
    static const QRegularExpression query(QStringLiteral("^\\s*(\\(\\s*)*(select|with)\\b"), QRegularExpression::CaseInsensitiveOption);
    return query.match(Text).hasMatch();
}

TColumnRows DescribeQueryColumns(dac::TOraSession* Session, const QString& Query)
{
    dac::TOraQuery q;
    q.SetSession(Session);
    q.SetSQL(Query);
    q.Prepare();
    TColumnRows rows;
    for (int i = 0; i < q.FieldDefs().Count(); ++i) rows << QStringList{QString::number(i + 1), q.FieldDefs().Items(i).Name, QString()};
    q.UnPrepare();
    return rows;
}

void SetRows(db::TMemTableEh* Table, const TColumnRows& Rows)
{
    Table->DisableControls();
    Table->EmptyTable();
    db::TField* fields[] = {Table->FieldByName(QStringLiteral("COLUMN_ID")), Table->FieldByName(QStringLiteral("COLUMN_NAME")),
                            Table->FieldByName(QStringLiteral("COMMENTS"))};
    for (const QStringList& r : Rows) {
        Table->Append();
        for (int i = 0; i < 3; ++i) fields[i]->SetAsString(r[i]);
        Table->Post();
    }
    Table->First();
    Table->EnableControls();
}

QString Fill(db::TMemTableEh* Table, const std::function<TColumnRows()>& Read)
{
    auto rows = std::make_shared<TColumnRows>();
    const QString error = RunOnWorker([Read, rows] { *rows = Read(); });
    SetRows(Table, *rows);
    return error;
}

} // namespace UColumnPicker
