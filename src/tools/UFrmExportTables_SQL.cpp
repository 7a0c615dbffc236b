// The SQL script worker of the Export Tables window and its "Export" button.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSemaphore>
#include <QSpinBox>

#include <memory>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Forms.h"
#include "tools/UFrmExportTables.h"

namespace {

// A text whose lines end with CR LF (the table editor's DDL may end its lines with LF alone).
QString WithCrLf(const QString& text)
{
    // The reserve allows for about one added character in 32. It only saves reallocations; a text
    // with more bare line feeds still comes out whole.
    QString out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The test looks at the input and not at the output, so an existing CR LF is left alone:
        // "a\nb\r\n" becomes "a\r\nb\r\n". A line feed at the very start has nothing before it and
        // gets its CR too.
        if (c == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
        out += c;
    }
    return out;
}

} // namespace

// The worker needs two queries because they have separate jobs: the cursor reads the rows to
// export, and query reads the trigger list.
TSQLExportThread::TSQLExportThread(TFrmExportTables* owner, dac::TOraQuery* cursor, dac::TOraQuery* query)
    : TBaseExportTread(owner, cursor), Query(query)
{
}

// Called on the worker's thread, where controls must not be touched. The text is therefore built
// here and handed over by value to a call queued on the window's thread.
void TSQLExportThread::ShowTableLabel(const QString& Name)
{
    const QString text = AFileName.isEmpty()
                             ? QStringLiteral("Export table ") + Name + QStringLiteral(" to the clipboard")
                             : QStringLiteral("Export table ") + Name + QStringLiteral(" in SQL file: ") + AFileName;
    // The queued call may run late, so it tests that the window still exists before using the
    // label.
    QPointer<TFrmExportTables> w = pOwner;
    QMetaObject::invokeMethod(pOwner, [w, text] {
        if (w) w->LabelInfExporting->setText(text);
    }, Qt::QueuedConnection);
}

// Has the window's thread make the DDL and waits for it. True means sDDLObj holds the new text;
// false means only that the export was broken off; a failure comes as an exception.
bool TSQLExportThread::GetDDLObj(const TTable& Table)
{
    // The answer lives apart from the worker: a break ends the wait, and the window's thread may
    // still finish the call after the worker has gone.
    struct TAnswer {
        // Released after Text or Error is written and acquired before they are read, so the worker
        // does not see a half-written answer.
        QSemaphore Done;
        QString Text, Error;
    };
    auto answer = std::make_shared<TAnswer>();
    // Copies for the queued call: Table is a reference into the worker's list and may be gone when
    // the call runs.
    const QString owner = Table.Owner, name = Table.Name;
    QMetaObject::invokeMethod(pOwner, [answer, owner, name] {
        // An exception cannot pass from the window's thread to the worker, so its text is carried
        // over and thrown again there.
        try {
            answer->Text = UObjectsOperations::GetDDLForObj(igTable, owner, name, QString());
        } catch (const rtl::Exception& e) {
            answer->Error = e.Message();
        } catch (const std::exception& e) {
            answer->Error = QString::fromLocal8Bit(e.what());
        }
        answer->Done.release();
    }, Qt::QueuedConnection);
    // Waits in steps of 50 ms, so a break is noticed soon even if the window's thread does not get
    // to the queued call. A plain acquire would hang if that thread were itself waiting for the
    // worker.
    while (!answer->Done.tryAcquire(1, 50))
        if (Terminated()) return false;
    if (!answer->Error.isEmpty()) throw rtl::Exception(answer->Error);
    // A create block without its statement would drop the table for good.
    if (answer->Text.trimmed().isEmpty())
        throw rtl::Exception(QStringLiteral("The DDL of table %1 could not be made.").arg(Table.FullName));
    sDDLObj = answer->Text;
    return true;
}

// Appends the gathered entries to the file, each followed by CR LF, so an empty entry becomes a
// blank line. The buffer is emptied and the rows are counted only after the write has succeeded;
// RowsInFile therefore speaks of rows really handed to the file.
void TSQLExportThread::FlushBuffer()
{
    if (FBuffer.isEmpty()) return;
    QString text;
    for (const QString& entry : std::as_const(FBuffer)) {
        text += entry;
        text += QStringLiteral("\r\n");
    }
    AppendToFile(AFileName, text);
    FBuffer.clear();
    RowsInFile += FRowsInBuffer;
    FRowsInBuffer = 0;
}

// The thread's main routine: it scripts the tables one after another, then delivers what is still
// in the buffer to the file or the clipboard text. The first error ends the run for the remaining
// tables as well. Results go back through the error message, Cancelled and ClipboardText.
void TSQLExportThread::Execute()
{
    SetErrorMsg(QString());
    FBuffer.clear();
    FTriggers.clear();
    for (size_t i = 0; i < Tables.size() && !Terminated(); ++i) {
        const TTable& t = Tables[i];
        ATableName = t.FullName;
        // The first table needs no update, because the button's handler has put its name into
        // FTableName before the start.
        if (i > 0) ShowTableLabel(t.FullName);
        try {
            ExportScriptTable(t);
        } catch (const rtl::Exception& e) {
            // After a break an exception is taken as a result of breaking off the query, so it is
            // not reported as an error; the loop condition then ends the run.
            if (!Terminated()) {
                SetErrorMsg(e.Message());
                return;
            }
        }
        // Also covers the early returns of ExportScriptTable, which leave a query open. A failure
        // to close is ignored, so it does not hide the result of the table.
        try {
            Cursor->Close();
            Query->Close();
        } catch (const rtl::Exception&) {
        }
    }
    if (Terminated()) Cancelled = true;
    // A break keeps the script so far; an error above has dropped what was not written yet.
    if (ToClipboard) {
        // The clipboard gets the whole script or nothing: after a break ClipboardText is not
        // filled, while a file still receives the entries gathered so far.
        if (!Cancelled) {
            for (const QString& entry : std::as_const(FBuffer)) {
                ClipboardText += entry;
                ClipboardText += QStringLiteral("\r\n");
            }
        }
        FBuffer.clear();
        return;
    }
    try {
        FlushBuffer();
    } catch (const rtl::Exception& e) {
        SetErrorMsg(e.Message());
        return;
    }
    // Reached after a break too, so a partial script is also compressed when the option is on.
    if (Compress && QFile::exists(AFileName)) {
        Compressing();
        try {
            UFunc::CreateZipFile(AFileName);
        } catch (const rtl::Exception& e) {
            SetErrorMsg(e.Message());
        }
    }
}

// Writes one table's part into FBuffer: disabling triggers, drop, create, truncate, delete, the
// inserts with their commits, and enabling the triggers again. Each step is optional except the
// inserts. A return on a break leaves the queries open for Execute to close.
void TSQLExportThread::ExportScriptTable(const TTable& Table)
{
    if (Terminated()) return;
    const QString& T = Table.FullName;
    const QString& D = EndDDL;
    const QString& M = EndDML;
    FTriggers.clear();
    if (DisableTriggers) {
        Query->Close();
        // Owner and name are bound as plain dictionary names, not as FullName, which is the form
        // meant for statement text.
        Query->SetSQL(QStringLiteral("select owner, trigger_name from sys.all_triggers where table_owner = :owner and "
                                     "table_name = :name order by 1, 2"));
        Query->ParamByName(QStringLiteral("owner"))->SetAsString(Table.Owner);
        Query->ParamByName(QStringLiteral("name"))->SetAsString(Table.Name);
        Query->Open();
        if (Terminated()) return;
        while (!Query->Eof()) {
            // The ending " disable" plus EndDDL matters: the last step of this method finds and
            // replaces exactly that tail.
            FTriggers << QStringLiteral("Alter trigger ")
                             + UFunc::GetEngName2(Query->Fields()[0]->AsString(), Query->Fields()[1]->AsString())
                             + QStringLiteral(" disable") + D;
            Query->Next();
        }
        Query->Close();
        // The empty entry after each group becomes a blank line in the script.
        if (!FTriggers.isEmpty()) FBuffer << FTriggers << QString();
    }
    if (DropTables) FBuffer << QStringLiteral("Drop table ") + T + QStringLiteral(" cascade constraints") + D << QString();
    if (CreateTables) {
        // False comes only from a break, so the rest of the table is skipped without an error.
        if (!GetDDLObj(Table)) return;
        FBuffer << WithCrLf(sDDLObj) << QString();
    }
    if (TruncateTables) FBuffer << QStringLiteral("Truncate table ") + T + M << QString();
    // AWhere is either empty or begins with " where ", so it can be added directly. The same
    // condition picks the rows that are read below, so the script deletes and inserts by one rule.
    if (DeleteRecords) FBuffer << QStringLiteral("Delete from ") + T + AWhere + M << QString();

    const QString sql = QStringLiteral("select * from ") + T + AWhere;
    Cursor->Close();
    Cursor->SetSQL(sql);
    try {
        Cursor->Open();
    } catch (const rtl::Exception& e) {
        // After a break the exception passes unchanged, since Execute drops it; otherwise the
        // statement is added so the user can see a mistake in the condition.
        if (Terminated()) throw;
        throw rtl::Exception(e.Message() + QStringLiteral("\r\n\r\n") + sql);
    }
    if (Terminated()) return;
    // Counts per table, so the commit interval starts afresh with each one.
    RCount = 0;

    // The columns written: those whose values have a literal; RAW (read as hexadecimal text)
    // goes back through hextoraw. The others are named in a comment, so nothing is lost unseen.
    const db::TFields& fields = Cursor->Fields();
    const std::vector<dac::TOraColumn>& described = Cursor->DescribedColumns();
    struct TColumn {
        const db::TField* Field;
        db::TFieldType Kind;
    };
    std::vector<TColumn> columns;
    QString names;
    QStringList leftOut;
    for (int i = 0; i < fields.Count(); ++i) {
        const db::TField* f = fields[i];
        if (!IsExportableFieldIg(f)) {
            leftOut << UFunc::GetEngName(f->FieldName());
            continue;
        }
        // Descriptions are matched to fields by position, and the size test covers a field without
        // one. ftInteger serves here as the mark for RAW that AppendValueFromFieldIg receives;
        // other columns pass ftUnknown.
        const bool raw = size_t(i) < described.size() && described[size_t(i)].TypeCode == dac::OraType::RAW;
        columns.push_back({f, raw ? db::ftInteger : db::ftUnknown});
        if (!names.isEmpty()) names += QStringLiteral(", ");
        names += UFunc::GetEngName(f->FieldName());
    }
    if (!leftOut.isEmpty()) {
        FBuffer << (columns.empty() ? QStringLiteral("-- No column of %1 can be written as a literal: %2")
                                    : QStringLiteral("-- Columns of %1 left out (no literal for their type): %2"))
                           .arg(T, leftOut.join(QStringLiteral(", ")))
                << QString();
    }

    // Without a writable column there would be an empty column list, which is no valid insert, so
    // the whole block is skipped.
    if (!columns.empty() && !Cursor->Eof()) {
        if (Terminated()) return;
        // The part common to all rows is built once. HintsStr stands directly before "into", so
        // when it is not empty it must bring its own trailing space.
        const QString header = QStringLiteral("Insert ") + HintsStr + QStringLiteral("into ") + T + QStringLiteral(" (") + names
                               + QStringLiteral(")\r\nvalues (");
        while (!Cursor->Eof()) {
            // Tested between rows only, so a break leaves complete insert statements in the
            // buffer.
            if (Terminated()) return;
            QString line = header;
            for (size_t c = 0; c < columns.size(); ++c) {
                if (c) line += QStringLiteral(", ");
                AppendValueFromFieldIg(line, QString(), columns[c].Field->Value(), Formats, columns[c].Field, columns[c].Kind);
            }
            line += u')';
            line += M;
            FBuffer << line;
            ++FRowsInBuffer;
            const qint64 n = ++RCount;
            if (n % 1000 == 0) ExportedRows();
            // With CommitEvery at 500 and 1200 rows, commits follow rows 500 and 1000, and the one
            // after the loop covers the last 200. A value of 0 leaves only that final commit.
            if (CommitEvery > 0 && n % CommitEvery == 0) FBuffer << QString() << QStringLiteral("Commit") + M << QString();
            // The limit counts entries, blank lines and commits included, not rows. A clipboard
            // script is not flushed, because it has no file and Execute collects it from the
            // buffer at the end.
            if (FBuffer.size() >= kBufferEntries && !ToClipboard) FlushBuffer();
            Cursor->Next();
        }
        FBuffer << QString() << QStringLiteral("Commit") + M << QString();
    }
    Cursor->Close();

    if (DisableTriggers && !FTriggers.isEmpty()) {
        const QString disable = QStringLiteral(" disable") + D;
        // Replaces only the tail, so a trigger with "disable" in its name keeps it. With ";" as
        // EndDDL the last 9 characters, " disable;", become " enable;".
        for (QString& line : FTriggers) line.replace(line.size() - disable.size(), disable.size(), QStringLiteral(" enable") + D);
        FBuffer << FTriggers << QString();
    }
}

// ---------------------------------------------------------------------------------------------
// The button

const QString TFrmExportTables::kNoTableDDL = QStringLiteral("The tables' DDL is not built yet: \"Create tables\" cannot be used.");

// Offers "Create tables" only when a routine for making DDL is registered, and explains in the
// tooltip why it is greyed out otherwise.
void TFrmExportTables::UpdateSQLScriptsCreate()
{
    const bool routed = UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::GetDDLForObj);
    CBSQLScriptsCreateTables->setEnabled(routed);
    CBSQLScriptsCreateTables->setToolTip(routed ? QString() : kNoTableDDL);
}

// Checks the input, copies the settings of the tab into a new worker and starts it. Everything is
// read from the controls here, on the window's thread, because the worker must not touch them
// while it runs.
void TFrmExportTables::btnExportSQLScriptsClick()
{
    if (!MT_ExpTables->Active() || MT_ExpTables->IsEmpty()) UFunc::ShowError(QStringLiteral("Tables for export wasn't found."));
    UDM::CheckMainSessionConn_Abort();
    const bool toClipboard = CBSQLToClipboard->isChecked();
    // Checked again here because disabling the box does not clear a tick it already had.
    if (CBSQLScriptsCreateTables->isChecked() && !UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::GetDDLForObj))
        UFunc::ShowError(kNoTableDDL);
    CheckOutputFile(ESQLScriptOutputFile, toClipboard);
    QString owner, table;
    CurrentTable(owner, table);
    FTableName = UObjectsOperations::GetFullVariantObjName(owner, table, QString());
    FFileName = toClipboard ? QString() : ESQLScriptOutputFile->text();
    // The worker borrows the window's cursor and query, so the window must leave both alone until
    // it has finished.
    auto worker = std::make_unique<TSQLExportThread>(this, QCursor, OraQuery1);
    ForEachSelectedTable([&worker](const QString& o, const QString& t) {
        worker->Tables.push_back({o, t, UObjectsOperations::GetFullVariantObjName(o, t, QString())});
    });
    // The script is appended piece by piece: an old file goes first (a device is no file).
    if (!toClipboard && QFileInfo(FFileName).isFile() && !QFile::remove(FFileName))
        UFunc::ShowError(QStringLiteral("Cannot delete file \"%1\".").arg(FFileName));
    worker->AFileName = FFileName;
    // With no table selected the worker falls back on the current table's name for display, though
    // its list of tables stays empty.
    worker->ATableName = worker->Tables.empty() ? FTableName : worker->Tables.front().FullName;
    worker->ToClipboard = toClipboard;
    worker->Compress = CBSQLScriptsZipFile->isChecked();
    worker->DropTables = CBSQLScriptsDropTables->isChecked();
    worker->CreateTables = CBSQLScriptsCreateTables->isChecked();
    worker->TruncateTables = CBSQLScriptsTruncateTables->isChecked();
    worker->DeleteRecords = CBSQLScriptsDeleteRecords->isChecked();
    worker->DisableTriggers = CBSQLScriptsDisableTriggers->isChecked();
    worker->CommitEvery = SESQLScriptCommitEvery->value();
    worker->HintsStr = UFunc::GetHintsStr(CBSQLHints->currentText());
    // An empty condition gives no clause at all, so the export, and the delete statement if
    // ticked, cover the whole table. The leading space lets the text follow the table name
    // directly.
    worker->AWhere = ESQLScriptWhere->text().isEmpty() ? QString() : QStringLiteral(" where ") + ESQLScriptWhere->text();
    worker->EndDDL = UPreferences::EndDDLChar();
    worker->EndDML = UPreferences::EndDMLChar();
    worker->Formats = TExportDateFormats::FromPreferences();
    if (!worker->Tables.empty()) FTableName = worker->Tables.front().FullName;
    StartExportForThread();
    // Connected before the start, so even a very short run cannot finish unnoticed. The queued
    // connection brings the closing work onto the window's thread.
    connect(worker.get(), &QThread::finished, this, [this] { vcl::RunHandled(this, [this] { OnTerminateBaseExportThread(); }); },
            Qt::QueuedConnection);
    // Ownership passes to the window before the thread starts. The local pointer is empty after
    // the move, so the start has to go through FWorker.
    FWorker = std::move(worker);
    FWorker->start();
}
