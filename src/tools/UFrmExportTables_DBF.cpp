// The DBF tab of the Export Tables window: the columns to tick and name, their DBF fields from
// the dictionary's types, and the export on the window's thread.

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/DbfTable.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/TextEncoding.h"
#include "tools/UFrmExportTables.h"

namespace {

// CheckDBFFields cuts wider numeric columns to this width, so a NUMBER(38) field, which would need
// 39 places with its sign, gets 20.
constexpr int kNumberWidth = 20;   // the widest numeric field written
// Used where the dictionary gives no usable scale. In a field 20 wide, 10 decimals and the point
// leave 9 places for the sign and the whole digits.
constexpr int kFloatDecimals = 10;

// ExportDBF turns values of these types into decimal text from the double itself; other numeric
// fields go through their string, which keeps digits a double could not hold.
bool IsFloatType(db::TFieldType t) { return t == db::ftFloat || t == db::ftSingle || t == db::ftExtended || t == db::ftCurrency; }

} // namespace

// One ASCII letter and up to nine more letters, digits or underscores, so 1 to 10 characters. An
// empty name fails, and so does one that begins with a digit or an underscore.
bool TFrmExportTables::ValidDBFName(const QString& Name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,9}$"));
    return valid.match(Name).hasMatch();
}

// Rebuilds the field list of the current table from the dictionary, with one row per column and
// each row ticked. Names and ticks the user had set are lost. CheckDBFFields later reads these
// rows, so the units stored in Len, Dec and CharLen must stay as that method expects them.
void TFrmExportTables::btnDBFRefreshFieldsClick()
{
    if (MT_DBF_Fields->Active() && MT_DBF_Fields->RecordCount() > 0) MT_DBF_Fields->EmptyTable();
    CheckOneTable(QStringLiteral("DBF"));
    QString owner, table;
    CurrentTable(owner, table);
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetColumnsForAutoSubstitution")));
    q->ParamByName(QStringLiteral("o"))->SetAsString(owner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(table);
    // The query belongs to the data module and not to this window, so it is closed before the
    // error goes on to the caller.
    try {
        q->Open();
    } catch (...) {
        q->Close();
        throw;
    }
    if (!MT_DBF_Fields->Active()) MT_DBF_Fields->CreateDataSet();
    db::TMemTableEh* mt = MT_DBF_Fields;
    const auto f = [q](const char* name) { return q->FieldByName(QLatin1String(name)); };
    while (!q->Eof()) {
        const QString type = f("DATA_TYPE")->AsString();
        mt->Append();
        mt->FieldByName(QStringLiteral("OriginalFieldName"))->SetAsString(f("COLUMN_NAME")->AsString());
        // Names longer than DBF allows are kept here on purpose of the later check:
        // CUSTOMER_ADDRESS, 16 characters, is listed whole, and CheckDBFFields reports it until
        // the user shortens it. Cutting to 10 here could make two columns share a name.
        mt->FieldByName(QStringLiteral("DBFFieldName"))->SetAsString(f("COLUMN_NAME")->AsString().left(30));
        mt->FieldByName(QStringLiteral("Ch"))->SetAsBoolean(true);
        mt->FieldByName(QStringLiteral("Datatype"))->SetAsString(type);
        // Len has two meanings: the precision in digits for a NUMBER, the length in bytes for
        // other types. CheckDBFFields takes a Len of 0 on a NUMBER as no precision given.
        mt->FieldByName(QStringLiteral("Len"))
            ->SetAsInteger(type == QLatin1String("NUMBER") ? f("DATA_PRECISION")->AsInteger() : f("DATA_LENGTH")->AsInteger());
        // A NUMBER without scale keeps the null: it is not NUMBER(*, 0).
        if (!f("DATA_SCALE")->IsNull()) mt->FieldByName(QStringLiteral("Dec"))->SetAsInteger(f("DATA_SCALE")->AsInteger());
        // Kept beside Len because a field in a one-byte code page is sized by characters, while a
        // UTF-8 field is sized by bytes.
        mt->FieldByName(QStringLiteral("CharLen"))->SetAsInteger(f("CHAR_LENGTH")->AsInteger());
        mt->FieldByName(QStringLiteral("Comment"))->SetAsString(f("COMMENTS")->AsString());
        mt->Post();
        q->Next();
    }
    q->Close();
    mt->First();
}

// Turns the ticked rows into FDbfColumns and returns the matching select list. The two are built
// in step, and ExportDBF pairs cursor fields with DBF fields by position alone. Errors and
// warnings are gathered over the whole list, so the user sees them together and not one per
// attempt.
QString TFrmExportTables::CheckDBFFields(QString* Warnings)
{
    db::TMemTableEh* mt = MT_DBF_Fields;
    mt->CheckBrowseMode();
    FDbfColumns.clear();
    QString errors, warnings;
    QSet<QString> names;
    QStringList select;
    const bool oem = CBDBFOEM->isChecked();
    const auto value = [mt](int row, const char* field) { return mt->RowValue(row, mt->FieldByName(QLatin1String(field))); };
    for (int r = 0; r < mt->ViewRowCount(); ++r) {
        // An unticked row skips the checks too, so a bad or repeated name there does not stop the
        // export.
        if (!value(r, "Ch").toBool()) continue;
        const QString column = value(r, "OriginalFieldName").toString();
        const QString name = value(r, "DBFFieldName").toString().trimmed();
        const QString type = value(r, "Datatype").toString().toUpper();
        const int len = value(r, "Len").toInt();
        const QVariant dec = value(r, "Dec");
        if (name.isEmpty()) {
            errors += QStringLiteral("Field ") + column + QStringLiteral(" don't have dbf field name.\r\n");
            continue;
        }
        // The length is tested first because ValidDBFName would also refuse a long name, but with
        // a less exact message. A row with a bad name still goes through the rest of the loop; the
        // export is stopped by the error shown after it.
        if (name.size() > db::TDbfTable::NameBytes)
            errors += QStringLiteral("Field ") + name + QStringLiteral(" have very long field name (max 10 characters).\r\n");
        else if (!ValidDBFName(name))
            errors += QStringLiteral("Field ") + name
                      + QStringLiteral(" is no DBF field name: letters, digits and \"_\", beginning with a letter.\r\n");
        else if (names.contains(name.toUpper()))
            errors += QStringLiteral("Field ") + name + QStringLiteral(" is named twice (DBF names ignore letter case).\r\n");
        // The upper-case form is stored, so "Amount" and "AMOUNT" clash. The name is entered even
        // when its type is left out further down.
        names.insert(name.toUpper());
        TDbfColumn c;
        c.Column = UFunc::GetEngName(column);
        c.Name = name.toUpper();
        if (type == QLatin1String("NUMBER")) {
            c.Type = 'N';
            if (len > 0) {
                // A negative scale, as in NUMBER(5,-2), rounds to the left of the point and needs
                // no decimals, so it counts as 0.
                const int scale = std::max(dec.isNull() ? 0 : dec.toInt(), 0);
                // One place more for the sign and one for the point when there are decimals:
                // NUMBER(10,2) gives 10 + 1 + 1 = 12, NUMBER(5) gives 6.
                c.Width = std::min(len + 1 + (scale > 0 ? 1 : 0), kNumberWidth);
                // At least one digit and the point must fit before the decimals. NUMBER(38,30) is
                // cut to width 20, so its 30 decimals become 18. With len above 0 the width is at
                // least 2, and this never goes negative.
                c.Decimals = std::min(scale, c.Width - 2);
            } else {
                c.Width = kNumberWidth;
                // Without a precision, a scale of 0 means whole numbers, while a null scale means
                // the column may hold fractions; this is why the refresh keeps the null.
                c.Decimals = !dec.isNull() && dec.toInt() == 0 ? 0 : kFloatDecimals;
            }
        } else if (type == QLatin1String("FLOAT") || type == QLatin1String("BINARY_FLOAT")
                   || type == QLatin1String("BINARY_DOUBLE")) {
            c.Type = 'N';
            c.Width = kNumberWidth;
            c.Decimals = kFloatDecimals;
        } else if (type == QLatin1String("VARCHAR2") || type == QLatin1String("NVARCHAR2") || type == QLatin1String("CHAR")
                   || type == QLatin1String("NCHAR") || type == QLatin1String("VARCHAR")) {
            // UTF-8 takes the column's bytes, a one-byte page its characters.
            const int chars = oem ? value(r, "CharLen").toInt() : len;
            // Only a warning: the field is made as wide as DBF allows, and the export goes on.
            // Type is not set in this branch, so the default of TDbfColumn stands.
            if (chars > db::TDbfTable::MaxWidth)
                warnings += name + QStringLiteral(" field can be set to 254 characters, value may be truncated.\r\n");
            // The lower bound keeps a length of 0 from making a field without width.
            c.Width = std::clamp(chars, 1, db::TDbfTable::MaxWidth);
        } else if (type == QLatin1String("CLOB") || type == QLatin1String("NCLOB") || type == QLatin1String("LONG")) {
            warnings += name + QStringLiteral(" field can be set to 254 characters, value may be truncated.\r\n");
            c.Width = db::TDbfTable::MaxWidth;
        } else if (type == QLatin1String("DATE") || type.startsWith(QLatin1String("TIMESTAMP"))) {
            warnings += name + QStringLiteral(" field keeps the day only: a DBF date has no time of day.\r\n");
            c.Type = 'D';
            // A DBF date is stored as eight digits, year, month and day.
            c.Width = 8;
        } else {
            warnings += column + QStringLiteral(" (") + type + QStringLiteral(") cannot be written to a DBF file and is left out.\r\n");
            // The column enters neither FDbfColumns nor the select list, so the positions of the
            // remaining ones still match.
            continue;
        }
        // These two additions must stay together and in this order of rows; a column in only one
        // of the lists would shift the values after it into the wrong fields.
        FDbfColumns.push_back(c);
        select << c.Column;
    }
    mt->First();
    if (!errors.isEmpty()) UFunc::ShowError(QStringLiteral("Error:\r\n") + errors);
    if (FDbfColumns.empty()) UFunc::ShowError(QStringLiteral("No column is ticked that a DBF file can hold."));
    // A caller that passes Warnings gets the text, even when empty, and shows it itself; otherwise
    // the message comes up here, before the export starts.
    if (Warnings) *Warnings = warnings;
    else if (!warnings.isEmpty()) UFunc::ShowWarningMsg(QStringLiteral("Warning:\r\n") + warnings);
    return select.join(QStringLiteral(", "));
}

void TFrmExportTables::btnExportDBFClick()
{
    CheckOneTable(QStringLiteral("DBF"));
    if (!MT_DBF_Fields->Active() || MT_DBF_Fields->IsEmpty())
        UFunc::ShowError(QStringLiteral("Please click button \"Refresh fields\" before export."));
    CheckOutputFile(EDBFOutputFile, false);
    const QString fileName = EDBFOutputFile->text();
    // CheckDBFFields runs while the arguments are evaluated, so FDbfColumns is filled before
    // ExportDBF starts to read it.
    const qint64 rounded = ExportDBF(fileName, CheckDBFFields());
    QString done = QStringLiteral("Export finished!");
    if (rounded > 0)
        done += QStringLiteral("\r\n%1 values were rounded to the decimals of their DBF field.").arg(rounded);
    UFunc::ShowInfoMsg(done);
}

// Runs the query and writes one DBF record per row, then the code page file and, if ticked, the
// archive. FDbfColumns must already hold the columns of select in the same order. Returns how many
// values lost decimals, which the button reports.
qint64 TFrmExportTables::ExportDBF(const QString& fileName, const QString& select)
{
    QString owner, table;
    CurrentTable(owner, table);
    const QString sql = QStringLiteral("select ") + select + QStringLiteral(" from ")
                        + UObjectsOperations::GetFullVariantObjName(owner, table, QString()) + WhereText(EDBFWhere);
    qint64 rounded = 0;
    {
        // The inner block ends the life of the wait cursor, the DBF table and the save file before
        // the archive is made from the finished file.
        UFrmExportTables::TSQLWaitCursor wait;
        QCursor->Close();
        try {
            QCursor->SetSQL(sql);
            QCursor->Open();
        } catch (const rtl::Exception& e) {
            QCursor->Close();
            UFunc::ShowError(e.Message() + QStringLiteral("\r\n\r\n") + sql);
        }
        db::TDbfTable dbf;
        for (const TDbfColumn& c : FDbfColumns) dbf.FieldDefs().push_back({c.Name, c.Type, c.Width, c.Decimals});
        // This must agree with the box CheckDBFFields read: it sized text fields by characters for
        // the one-byte page and by bytes for UTF-8.
        dbf.SetCodePage(CBDBFOEM->isChecked() ? db::TDbfTable::OemPageOfLanguage(QLocale::system().language())
                                              : db::TDbfCodePage::Utf8);
        // The old file stays until the new one is whole.
        QSaveFile file(fileName);
        // These tell the handler below where a failure happened. A column of -1 means that no
        // single value was being written.
        int row = 0, column = -1;
        try {
            if (!file.open(QIODevice::WriteOnly))
                throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
            dbf.CreateTable(&file, -1, fileName);
            const db::TFields& fields = QCursor->Fields();
            while (!QCursor->Eof()) {
                ++row;
                dbf.Append();
                for (column = 0; column < fields.Count() && column < int(FDbfColumns.size()); ++column) {
                    const db::TField* f = fields[column];
                    // A null is not passed to a setter; the field keeps what Append gave it.
                    if (f->IsNull()) continue;
                    switch (FDbfColumns[size_t(column)].Type) {
                    case 'N': {
                        QString number;
                        if (IsFloatType(f->DataType())) number = db::Decimal::FromDouble(f->AsFloat());
                        else if (!db::Decimal::Normalize(f->AsString(), number)) number.clear();
                        // Both conversions report failure by an empty text. Throwing here lets the
                        // handler add the column and the row to the message.
                        if (number.isEmpty())
                            throw db::TDbfTable::ETooWide(QStringLiteral("the value %1 has no decimal form").arg(f->AsString()));
                        if (dbf.SetNumber(column, number)) ++rounded;
                        break;
                    }
                    case 'D': dbf.SetDate(column, db::TCalendarValue::FromVariant(f->Value()).Date()); break;
                    default: dbf.SetText(column, f->AsString()); break;
                    }
                }
                // After the loop column equals the number of fields. Without this reset, a failure
                // in Post or Next would be blamed on a column and would index past the end of
                // FDbfColumns.
                column = -1;
                dbf.Post();
                QCursor->Next();
            }
            QCursor->Close();
            // The table is finished before the commit, because the commit puts the new file in
            // place of the old one.
            dbf.Close();
            rtl::CommitSaveFile(file, fileName);
            const QByteArray cpg = dbf.CodePageFileText();
            rtl::WriteFileAtomically(db::TDbfTable::CodePageFileName(fileName), [&cpg, &fileName](QIODevice& to) {
                rtl::WriteAll(to, cpg, fileName);
            });
        } catch (const rtl::Exception& e) {
            QCursor->Close();
            // Drops the partly written file, so a failed export leaves an existing file of that
            // name as it was.
            file.cancelWriting();
            if (column >= 0 && row > 0)
                UFunc::ShowError(QStringLiteral("The DBF file was not written: column %1, row %2: %3.")
                                     .arg(FDbfColumns[size_t(column)].Column)
                                     .arg(row)
                                     .arg(e.Message()));
            UFunc::ShowError(e.Message());
        }
    }
    if (CBDBFCompress->isChecked() && QFile::exists(fileName)) UFunc::CreateZipFile(fileName);
    return rounded;
}
