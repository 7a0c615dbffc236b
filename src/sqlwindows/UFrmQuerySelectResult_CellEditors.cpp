// The result page's cell editors and drop-down lists: a double click (two clicks on one cell
// within 400 ms) or a cell's "..." button opens the value, XML or cursor editor for the
// cell, reading a large value from the provider row the record was read from; "Select
// Dropdown Lists" gives single-column foreign keys a list of up to 500 parent rows.

#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QCoreApplication>

#include "core/UDM.h"
#include "core/UFrmXMLEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "platform/dac/OraCollection.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "sqlwindows/UFrmCursorResult.h"
#include "sqlwindows/UFrmDropDownFromGrid.h"
#include "sqlwindows/UFrmValueEditor.h"

using db::TField;

namespace {

// The last clicked cell, shared by every page and both grids (a field belongs to one page,
// so a double click is only recognised within one). The field is compared, never read.
const void* vField = nullptr;
int vRecNo = 0;
qint64 vCellDblClick = std::numeric_limits<qint64>::min() / 2;

const QString kDropdownColumnInfoSQL = QStringLiteral(
    "select\n"
    "  max(c.column_name) as column_name,\n"
    "  t2.owner,\n"
    "  t2.table_name,\n"
    "  max(c2.column_name) as key_column_name\n"
    "from\n"
    "  sys.all_constraints t,\n"
    "  sys.all_constraints t2,\n"
    "  sys.all_cons_columns c,\n"
    "  sys.all_cons_columns c2\n"
    "where\n"
    "  t.owner = :o\n"
    "  and t.table_name = :n\n"
    "  and t.constraint_type = 'R'\n"
    "  and t2.owner = t.r_owner\n"
    "  and t2.constraint_name = t.r_constraint_name\n"
    "  and c.owner = t.owner\n"
    "  and c.constraint_name = t.constraint_name\n"
    "  and c2.owner = t2.owner\n"
    "  and c2.constraint_name = t2.constraint_name  \n"
    "group by t2.owner, t2.table_name, t.constraint_name\n"
    "having count(*) = 1");

} // namespace

void TFrmQuerySelectResult::SetupCellEditors()
{
    QDropdownColumnInfo = new dac::TOraQuery(this);
    QDropdownColumnInfo->setObjectName(QStringLiteral("QDropdownColumnInfo"));
    QDropdownColumnInfo->SetSQL(kDropdownColumnInfoSQL);
    QCursorDD = new dac::TOraQuery(this);
    QCursorDD->setObjectName(QStringLiteral("QCursor"));
    QCursorDD->SetFetchRows(501);
    QCursorDD->SetSQL(kDropdownColumnInfoSQL);
    DBGridSelectResult->SetOnCellClick([this](grid::TColumnEh* column) {
        DBGridSelectResultCellClick(column->Field(), column->Tag.toInt(),
                                    column->AlwaysShowEditButton() && bool(column->OnEditButtonClick));
    });
    // A one-record row opens as its column would.
    DBVertGridSelectResult->SetOnCellClick([this](grid::TFieldRowEh* row) {
        const grid::TColumnEh* column = row->Field() ? DBGridSelectResult->FindFieldColumn(row->FieldName()) : nullptr;
        DBGridSelectResultCellClick(row->Field(), row->Tag.toInt(),
                                    column && column->AlwaysShowEditButton() && bool(column->OnEditButtonClick));
    });
}

void TFrmQuerySelectResult::DBGridSelectResultCellClick(TField* field, int tag, bool editButtonWithHandler)
{
    Q_UNUSED(tag);
    if (!field || !field->DataSet()) return;
    const qint64 now = TickCount();
    const int recNo = field->DataSet()->RecNo();
    if (now - vCellDblClick < CellDblClickMs && field == vField && recNo == vRecNo) {
        bool opens = editButtonWithHandler;
        switch (field->DataType()) {
        case db::ftString: case db::ftMemo: case db::ftFixedChar: case db::ftFixedWideChar: case db::ftWideMemo:
            opens = true;
            break;
        default:
            break;
        }
        if (opens) OpenFieldEditor(field, tag);
        return;
    }
    vCellDblClick = now;
    vField = field;
    vRecNo = recNo;
}

void TFrmQuerySelectResult::DBGridEh1Columns0EditButtonClick(QObject* sender)
{
    for (QObject* o = sender; o; o = o->parent()) {
        if (auto* g = qobject_cast<grid::TDBGridEh*>(o)) {
            grid::TColumnEh* column = g->ColumnOfModelColumn(g->currentIndex().column());
            if (column && column->Field()) OpenFieldEditor(column->Field(), column->Tag.toInt());
            return;
        }
        if (auto* v = qobject_cast<grid::TDBVertGridEh*>(o)) {
            grid::TFieldRowEh* row = v->SelectedRow();
            if (row && row->Field()) OpenFieldEditor(row->Field(), row->Tag.toInt());
            return;
        }
    }
}

void TFrmQuerySelectResult::SyncPosMTAndDS()
{
    db::TDataSet* p = DataSetDriverEh1->ProviderDataSet();
    if (!p || !p->Active() || !SmartQuery->Active() || SmartQuery->CurrentRow() < 0) return;
    // The provider row this very record was read from (or written to), whatever the sort or filter.
    const db::TBookmark row = DataSetDriverEh1->ProviderRowOf(SmartQuery->Bookmark());
    if (row.IsValid() && p->BookmarkValid(row)) p->GotoBookmark(row);
}

void TFrmQuerySelectResult::OpenFieldEditor(TField* field, int tag)
{
    // While a worker reads, the provider rows are its own.
    if (!field || FRunOwned) return;
    if (!pOraQuery->Active() && !pOraQuery->SQL().trimmed().isEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Please refresh query."));
        return;
    }
    if (!IsPlaceholderType(tag)) {
        UFrmValueEditor::ShowValueEditorForField(field);
        return;
    }
    // The value is read from the server: while a run holds the session, the read waits for it,
    // then opens the same record's value.
    if (FSessionBusy) {
        db::TDataSet* table = field->DataSet();
        const QString name = field->FieldName();
        const db::TBookmark record = table->Active() && table->CurrentRow() >= 0 ? table->Bookmark() : db::TBookmark();
        WaitForSession(QStringLiteral("Read value"), [this, table, name, record, tag] {
            if (!table->Active() || !record.IsValid() || !table->BookmarkValid(record)) return;
            table->GotoBookmark(record);
            if (TField* f = table->FindField(name)) OpenFieldEditor(f, tag);
        });
        return;
    }
    db::TDataSet* p = DataSetDriverEh1->ProviderDataSet();
    // A record the provider does not hold (a new row) has only its memory value.
    const db::TBookmark row = p && p->Active() ? DataSetDriverEh1->ProviderRowOf(SmartQuery->Bookmark()) : db::TBookmark();
    TField* providerField = row.IsValid() && p->BookmarkValid(row) ? p->FindField(field->FieldName()) : nullptr;
    const db::TBookmark remembered = p && p->Active() && p->CurrentRow() >= 0 ? p->Bookmark() : db::TBookmark();
    if (providerField) SyncPosMTAndDS();
    const auto goBack = [&] {
        if (remembered.IsValid() && p->Active() && p->BookmarkValid(remembered)) p->GotoBookmark(remembered);
    };
    try {
        const auto type = db::TFieldType(tag);
        if (type == db::ftOraXML) {
            UFrmXMLEditor::ShowXMLEditor(providerField ? providerField : field, field);
        } else if (type == db::ftCursor) {
            if (providerField) {
                const dac::TOraCursorRef cursor = providerField->Value().value<dac::TOraCursorRef>();
                if (dac::CursorCanFetch(cursor))
                    OpenCursorWindow(providerField);
                else
                    UFunc::ShowErrorMsg(QStringLiteral("Cursor results no longer available.\r\n"
                                                       "Execute the SQL Script again to reopen the cursor."));
            }
        } else if (type == db::ftDataSet) {
            if (providerField) OpenCursorWindow(providerField);
        } else {
            // The database value until the user replaced it in the memory table.
            const QString placeholder = UFunc::GetBlobDisplayText(type);
            const bool untouched = field->AsString().left(30) == placeholder;
            UFrmValueEditor::ShowValueEditorForFieldAndDataType(untouched && providerField ? providerField : field,
                                                                field, type);
        }
    } catch (...) {
        goBack();
        throw;
    }
    goBack();
}

void TFrmQuerySelectResult::OpenCursorWindow(TField* providerField)
{
    UFrmCursorResult::OpenDSCursorViewerForField(providerField, pOraQuery->Session());
}

void TFrmQuerySelectResult::tbSelectDropdownListsClick()
{
    if (WaitForSession(QStringLiteral("Select Dropdown Lists"), [this] { tbSelectDropdownListsClick(); })) return;
    if (pOraQuery->SQLType() != 4) UFunc::ShowError(QStringLiteral("Statement is not \"select\""));
    const std::vector<dac::TOraTableInfo> tables = pOraQuery->TablesInfo();
    if (tables.empty()) UFunc::ShowError(QStringLiteral("Info about table not found"));
    const QString table = tables.front().TableName;
    if (!pOraQuery->Session() || !pOraQuery->Session()->Connected())
        UFunc::ShowError(QStringLiteral("You haven't connected to database"));
    if (table.toUpper() == QLatin1String("DUAL")) return;

    struct TWaitCursor {
        TWaitCursor() { vcl::SetScreenCursor(vcl::crSQLWait); }
        ~TWaitCursor() { vcl::SetScreenCursor(vcl::crDefault); }
    } wait;
    // Owner and table as the dictionary spells them (the logged-on user when none is written).
    const QStringList& written = tables.front().Name;
    const QString owner = written.size() >= 2 ? written.first() : DM->User.toUpper();
    const QString name = written.isEmpty() ? table.toUpper() : written.last();
    QDropdownColumnInfo->SetSession(pOraQuery->Session());
    QCursorDD->SetSession(pOraQuery->Session());
    QDropdownColumnInfo->Close();
    QDropdownColumnInfo->ParamByName(QStringLiteral("o"))->SetValue(owner);
    QDropdownColumnInfo->ParamByName(QStringLiteral("n"))->SetValue(name);
    QDropdownColumnInfo->Open();
    QDropdownColumnInfo->FetchAll();
    const auto closeBoth = [this] {
        for (dac::TOraQuery* q : {QDropdownColumnInfo, QCursorDD}) {
            try {
                q->Close();
            } catch (const std::exception& e) {
                UFunc::ShowErrorMsg(QString::fromUtf8(e.what()));
            }
        }
    };
    if (QDropdownColumnInfo->IsEmpty()) {
        closeBoth();
        UFunc::ShowError(QStringLiteral("Simple foreign keys not found"));
    }
    for (QDropdownColumnInfo->First(); !QDropdownColumnInfo->Eof(); QDropdownColumnInfo->Next()) {
        grid::TColumnEh* column =
            DBGridSelectResult->FindFieldColumn(QDropdownColumnInfo->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString());
        if (!column || !column->Field()) continue;
        const QString keyColumn = QDropdownColumnInfo->FieldByName(QStringLiteral("KEY_COLUMN_NAME"))->AsString();
        QCursorDD->Close();
        QCursorDD->SetSQL(QStringLiteral("select * from ")
                          + UFunc::GetEngName(QDropdownColumnInfo->FieldByName(QStringLiteral("OWNER"))->AsString())
                          + QLatin1Char('.')
                          + UFunc::GetEngName(QDropdownColumnInfo->FieldByName(QStringLiteral("TABLE_NAME"))->AsString())
                          + QStringLiteral(" where rownum < 502 order by ") + UFunc::GetEngName(keyColumn));
        try {
            QCursorDD->Open();
            QCursorDD->FetchAll();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const std::exception&) {
            continue;   // a parent table that cannot be read gets no list
        }
        const int rows = QCursorDD->RecordCount();
        if (rows == 0 || rows > 500 || column->ButtonStyle() != grid::cbsNone) continue;
        auto* form = new TFrmDropDownFromGrid(this);
        form->LoadDataSet(QCursorDD);
        form->KeyField = column->Field();
        form->KeyFieldNameOnDS = keyColumn;
        column->SetDropDownForm(form, [form](const QPoint& at) { form->DropDown(at); });
        column->SetAlwaysShowEditButton(true);
        column->SetButtonStyle(grid::cbsDropDown);
    }
    closeBoth();
}
