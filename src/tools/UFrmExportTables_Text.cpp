// The CSV worker, the XML export and the Fields Selection buttons of the Export Tables window.

#include <QFile>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QSaveFile>
#include <QClipboard>
#include <QGuiApplication>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExport.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Forms.h"
#include "tools/UFrmExportTables.h"
#include "tools/UFrmFieldsSelection.h"

namespace {

// Whether the column goes into the XML document: texts, numbers, dates, times and intervals;
// binaries, LOBs and objects do not.
bool IsXMLValueType(db::TFieldType t)
{
    using namespace db;
    // A type that is not listed here falls to the default and is exported as the text its AsString
    // gives.
    switch (t) {
    case ftOraClob: case ftOraBlob: case ftBlob: case ftOraBFile: case ftOraLongRaw: case ftOraRaw: case ftBytes:
    case ftVarBytes: case ftCursor: case ftADT: case ftArray: case ftReference: case ftDataSet: case ftObject:
    case ftOraXML: case ftGraphic: case ftTypedBinary: case ftVariant: case ftUnknown:
        return false;
    default:
        return true;
    }
}

// Leaves out the control characters except tab, line feed and carriage return, the surrogate block
// D800 to DFFF, and FFFE and FFFF. So 0x1F fails, while 0x20 and 0x1F600 pass.
bool IsXMLChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// A value as element text: characters XML 1.0 cannot carry become U+FFFD, the markup
// characters are escaped and a carriage return is kept as a reference (a reader would fold it).
void AppendXMLText(QString& out, const QString& value)
{
    // A first look for a code unit that needs work, so that a value without one is appended
    // without a copy. Surrogates count as such units, because a single unit does not tell a valid
    // pair from a lone half.
    bool plain = true;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u == '>' || u == '"' || u == '\'' || (u >= 0xD800 && u <= 0xDFFF)
            || u >= 0xFFFE) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += value;
        return;
    }
    QString clean;
    clean.reserve(value.size());
    // UTF-32 joins a valid surrogate pair into one code point, so the test below sees whole
    // characters: D83D DE00 becomes 1F600, passes and is written back as two units, while 0x01
    // becomes U+FFFD.
    const QList<uint> ucs = value.toUcs4();
    for (uint c : ucs) {
        if (!IsXMLChar(c)) clean += QChar(0xFFFD);
        else if (c >= 0x10000) clean += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        else clean += QChar(char16_t(c));
    }
    // Unpaired surrogates come from toUcs4 as themselves: replaced above.
    out += UFunc::GetXMLValidString(clean).replace(u'\r', QStringLiteral("&#13;"));
}

// A name made into an XML name: a character a name cannot hold becomes "_".
QString XMLName(const QString& name)
{
    QString n = name;
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        // Each refused character is replaced one for one, so the length stays: "order id#" gives
        // "order_id_". The first position takes no digit, "-" or ".", so "1st" gives "_st".
        const bool ok = c.isLetter() || c == u'_' || (i > 0 && (c.isDigit() || c == u'-' || c == u'.'));
        if (!ok) n[i] = u'_';
    }
    return n.isEmpty() ? QStringLiteral("_") : n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CSV

void TBaseExportTread::AppendToFile(const QString& fileName, const QString& text)
{
    // The file is opened and closed for each piece, and append mode creates it when it is missing.
    // That is how Execute gets a new file with its first flush after it has removed the old one.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
    rtl::WriteAll(f, text.toUtf8(), fileName);
}

// Turns the query's rows into CSV lines and leaves the outcome in members instead of showing it:
// the error text, Cancelled, RCount, RowsInFile and ClipboardText. The Qt clipboard belongs to the
// GUI thread, so its text is just handed over here.
void TCSVExportThread::Execute()
{
    SetErrorMsg(QString());
    RCount = 0;
    const QString sql = QueryText();
    try {
        Cursor->Close();
        Cursor->SetSQL(sql);
        Cursor->Open();
    } catch (const rtl::Exception& e) {
        if (Terminated()) Cancelled = true;
        else SetErrorMsg(e.Message() + QStringLiteral("\r\n\r\n") + sql);
        return;
    }
    // A query the server refuses leaves an old file alone; an opened one replaces it piece by piece.
    if (!ToClipboard && QFile::exists(AFileName) && !QFile::remove(AFileName)) {
        SetErrorMsg(QStringLiteral("Cannot delete file \"%1\".").arg(AFileName));
        return;
    }
    // Without a chosen quote, the double quote still serves for the values that CsvNeedsQuotes
    // picks, since a text holding the delimiter would otherwise split into two columns.
    const QChar quote = sQuote.isEmpty() ? QChar(u'"') : sQuote[0];
    QString lines;
    int pending = 0;
    const auto put = [&lines](QStringView piece) { lines += piece; };
    const auto value = [&](QStringView v, bool first) {
        if (!first) lines += sDelimiter;
        // With a quote every value stands between quotes; without one only a value that needs it.
        if (!sQuote.isEmpty() || grid::CsvNeedsQuotes(v, sDelimiter, quote)) grid::PutCsvQuoted(v, quote, put);
        else lines += v;
    };
    const db::TFields& fields = Cursor->Fields();
    // For the clipboard this does nothing, so lines grows to the whole result. For a file,
    // RowsInFile is set after the append has returned, so a failed write leaves it at the count of
    // the earlier pieces, which the error message quotes.
    const auto flush = [&] {
        if (ToClipboard) return;
        AppendToFile(AFileName, lines);
        lines.clear();
        pending = 0;
        RowsInFile = RCount.load();
    };
    try {
        if (AddFieldNames) {
            for (int i = 0; i < fields.Count(); ++i) value(fields[i]->FieldName(), i == 0);
            lines += QStringLiteral("\r\n");
            ++pending;
        }
        while (!Cursor->Eof()) {
            for (int i = 0; i < fields.Count(); ++i) {
                const db::TField* f = fields[i];
                value(f->IsNull() ? QString() : f->AsString(), i == 0);
            }
            lines += QStringLiteral("\r\n");
            ++pending;
            ++RCount;
            if (pending >= kPieceLines) flush();
            // Tested after a possible flush: a cancel drops the lines gathered since the last
            // piece, while the file keeps the earlier ones and is not compressed.
            if (Terminated()) {
                Cancelled = true;
                return;
            }
            if (RCount % 1000 == 0) ExportedRows();
            Cursor->Next();
        }
        // The last flush runs even when lines is empty, so a query without rows and without a
        // header still leaves an empty file and not a missing one.
        if (ToClipboard) ClipboardText = lines;
        else flush();
    } catch (const rtl::Exception& e) {
        if (Terminated()) {
            Cancelled = true;
            return;
        }
        QString message = e.Message();
        if (!ToClipboard)
            message += QStringLiteral("\r\n\r\nThe file %1 keeps the %2 rows written before.").arg(AFileName).arg(RowsInFile.load());
        SetErrorMsg(message);
        return;
    }
    Cursor->Close();
    // Errors and cancels have returned before this, so a partly written file is not zipped.
    if (!ToClipboard && Compress && QFile::exists(AFileName)) {
        Compressing();
        try {
            UFunc::CreateZipFile(AFileName);
        } catch (const rtl::Exception& e) {
            SetErrorMsg(e.Message());
        }
    }
}

// Checks the choices in this thread and copies them into a new worker, so that Execute works on
// its own members. The checks have no return after ShowError and so count on it not coming back.
void TFrmExportTables::btnExportCSVClick()
{
    CheckOneTable(QStringLiteral("CSV"));
    const bool toClipboard = CBCSVToClipboard->isChecked();
    CheckOutputFile(ECSVOutputFile, toClipboard);
    static const char* const delimiters[] = {"\t", ";", ",", " "};
    // The array goes by the position of the combo box's items: index 0 is the tab, 3 the space, so
    // both lists must keep the same order and length. A typed "|" is not found, d is -1 and the
    // text itself is the delimiter.
    const int d = CBDelimiter->findText(CBDelimiter->currentText(), Qt::MatchExactly);
    const QString delimiter = d >= 0 ? QString::fromLatin1(delimiters[d]) : CBDelimiter->currentText();
    if (delimiter.isEmpty()) UFunc::ShowError(QStringLiteral("Please choose the delimiter."));
    const int q = CBQuote->findText(CBQuote->currentText(), Qt::MatchExactly);
    // The first item stands for no quote. Any other text is the quote itself and may have one
    // character at most, because Execute uses just sQuote[0].
    const QString quote = q == 0 ? QString() : CBQuote->currentText();
    if (quote.size() > 1) UFunc::ShowError(QStringLiteral("Wrong quote char"));
    QString owner, table;
    CurrentTable(owner, table);
    FTableName = UObjectsOperations::GetFullVariantObjName(owner, table, QString());
    FFileName = toClipboard ? QString() : ECSVOutputFile->text();
    auto worker = std::make_unique<TCSVExportThread>(this, QCursor);
    worker->AFileName = FFileName;
    worker->ATableName = FTableName;
    worker->AWhere = WhereText(ECSVWhere);
    worker->SelectList = FSelectedFields;
    worker->ToClipboard = toClipboard;
    worker->Compress = CBCSVCompress->isChecked();
    worker->AddFieldNames = CBCSVAddFieldNames->isChecked();
    worker->sDelimiter = delimiter;
    worker->sQuote = quote;
    StartExportForThread();
    // Connected before the start, so that even a very short run is noticed. The queued connection
    // brings the handler into the window's thread instead of the one that ends.
    connect(worker.get(), &QThread::finished, this, [this] { vcl::RunHandled(this, [this] { OnTerminateBaseExportThread(); }); },
            Qt::QueuedConnection);
    FWorker = std::move(worker);
    FWorker->start();
}

// ---------------------------------------------------------------------------------------------
// XML

void TFrmExportTables::btnExportXMLClick()
{
    CheckOneTable(QStringLiteral("XML"));
    const bool toClipboard = CBXMLToClipboard->isChecked();
    CheckOutputFile(EXMLOutputFile, toClipboard);
    ExportXML(EXMLOutputFile->text(), toClipboard);
    UFunc::ShowInfoMsg(QStringLiteral("Export finished!"));
}

// Writes a root named after the table, an element row_N for each record and the columns inside it.
// With a = 7 and b null, row_1 holds the element a with 7, and an empty element b just when
// CBXMLAddEmptyRecord is ticked.
void TFrmExportTables::ExportXML(const QString& fileName, bool toClipboard)
{
    const bool readable = CBXMLReadable->isChecked();
    const bool emptyRecords = CBXMLAddEmptyRecord->isChecked();
    QString owner, table;
    CurrentTable(owner, table);
    const QString sql = QStringLiteral("select ") + FSelectedFields + QStringLiteral(" from ")
                        + UObjectsOperations::GetFullVariantObjName(owner, table, QString()) + WhereText(EXMLWhere);
    {
        UFrmExportTables::TSQLWaitCursor wait;
        QCursor->Close();
        try {
            QCursor->SetSQL(sql);
            QCursor->Open();
        } catch (const rtl::Exception& e) {
            QCursor->Close();
            UFunc::ShowError(e.Message() + QStringLiteral("\r\n\r\n") + sql);
        }
        // The old file stays until the new one is whole.
        std::unique_ptr<QSaveFile> file;
        if (!toClipboard) {
            file = std::make_unique<QSaveFile>(fileName);
            if (!file->open(QIODevice::WriteOnly)) {
                QCursor->Close();
                UFunc::ShowError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file->errorString()));
            }
        }
        QString doc;
        // Writes doc out once it reaches 262144 characters, or whatever is left when last is true.
        // It is called between rows, so no surrogate pair is split between two UTF-8 conversions.
        // For the clipboard doc keeps everything.
        const auto spill = [&](bool last) {
            if (!file || (!last && doc.size() < 256 * 1024)) return;
            rtl::WriteAll(*file, doc.toUtf8(), fileName);
            doc.clear();
        };
        try {
            const QString root =
                XMLName(UFunc::DeleteKavichki(UFunc::AnsiLowerCaseForObjNameIgnoreCase(table)));
            if (file) rtl::WriteAll(*file, QByteArrayView("\xEF\xBB\xBF", 3), fileName);
            doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<") + root + u'>';
            const db::TFields& fields = QCursor->Fields();
            std::vector<QString> names;
            for (int i = 0; i < fields.Count(); ++i)
                names.push_back(XMLName(UFunc::DeleteKavichki(UFunc::AnsiLowerCaseForObjNameIgnoreCase(fields[i]->FieldName()))));
            qint64 n = 0;
            while (!QCursor->Eof()) {
                const QString row = QString::number(++n);
                if (readable) doc += QStringLiteral("\r\n\t");
                doc += QStringLiteral("<row_") + row + u'>';
                for (int i = 0; i < fields.Count(); ++i) {
                    const db::TField* f = fields[i];
                    // Tested before the null check, so a column of a skipped type gets no empty
                    // element even with emptyRecords.
                    if (!IsXMLValueType(f->DataType())) continue;
                    const bool null = f->IsNull();
                    if (null && !emptyRecords) continue;
                    if (readable) doc += QStringLiteral("\r\n\t\t");
                    const QString& e = names[size_t(i)];
                    if (null) {
                        doc += u'<' + e + QStringLiteral("/>");
                        continue;
                    }
                    doc += u'<' + e + u'>';
                    AppendXMLText(doc, f->AsString());
                    doc += QStringLiteral("</") + e + u'>';
                }
                if (readable) doc += QStringLiteral("\r\n\t");
                doc += QStringLiteral("</row_") + row + u'>';
                spill(false);
                QCursor->Next();
            }
            QCursor->Close();
            if (readable) doc += QStringLiteral("\r\n");
            doc += QStringLiteral("</") + root + u'>';
            if (file) {
                doc += QStringLiteral("\r\n");
                // What is left may be below the threshold, so it is forced out before the commit;
                // a QSaveFile replaces the target just when it is committed.
                spill(true);
                rtl::CommitSaveFile(*file, fileName);
            }
        } catch (const rtl::Exception& e) {
            QCursor->Close();
            if (file) file->cancelWriting();
            UFunc::ShowError(e.Message());
        }
        if (toClipboard) QGuiApplication::clipboard()->setText(doc);
    }
    // Runs after the inner block, when the save file has been committed and destroyed, so the zip
    // reads the new content.
    if (!toClipboard && CBXMLCompress->isChecked() && QFile::exists(fileName)) UFunc::CreateZipFile(fileName);
}

// ---------------------------------------------------------------------------------------------
// Fields Selection

void TFrmExportTables::btnCSVFieldsSelectionClick()
{
    QString owner, table;
    if (!CurrentTable(owner, table)) UFunc::ShowError(QStringLiteral("Tables for export wasn't found."));
    // FSelectedFields is changed in place and serves both exports as their select list. The result
    // is not needed, since Cancel leaves the text as it was.
    UFrmFieldsSelection::ShowFrmFieldsSelection(FSelectedFields, owner, table);
}
